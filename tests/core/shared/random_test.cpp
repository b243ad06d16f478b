// Reference values come from tools/random_vectors.py (big-integer Python).
#include <gtest/gtest.h>

#include <cmath>

#include "core/random.h"

namespace quarrow {
namespace {

// A bound of 1 has one possible answer but must still use up a draw, or later values would shift.
// The last check reads the fourth draw.
TEST(GameRandom, NextIntOfOneDrawsOnceAndGivesZero) {
    GameRandom r(12345);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(r.nextInt(1), 0);
    EXPECT_EQ(r.next(32), -355989640);
}

// The result comes from the top bits: the first draw for seed 42 is 3124862261 unsigned, and
// divided by 2^28 that gives 11.
TEST(GameRandom, NextIntPowerOfTwoPath) {
    GameRandom r(42);
    for (int expected : {11, 0, 10, 0, 4}) EXPECT_EQ(r.nextInt(16), expected);
}

TEST(GameRandom, NextIntWithNegativeSeedAndLargeBound) {
    GameRandom r(-8000000000LL);
    for (int expected : {329565587, 385168943, 313317408, 420003157, 593310660, 397707495, 759162465, 777477692}) {
        EXPECT_EQ(r.nextInt(1000000001), expected);
    }
}

// Just one whole range of 2^30 + 1 fits into 31 bits, so nearly half the draws are thrown away and
// repeated.
TEST(GameRandom, NextIntRejectsTheTopPartialRange) {
    GameRandom r(1);
    for (int expected : {215764588, 880641847, 874970313, 446064254, 77814904, 714504434}) {
        EXPECT_EQ(r.nextInt((1 << 30) + 1), expected);
    }
    // The state shows how many draws the rejections took.
    EXPECT_EQ(r.state, 93651525288237ull);
}

// The halves are added, not joined, so a negative second draw lowers the upper half by one.
TEST(GameRandom, NextLongSignExtendsTheSecondDraw) {
    GameRandom r(0);
    for (int64_t expected :
         {-4962768465676381896LL, 4437113781045784766LL, -6688467811848818630LL, -8292973307042192125LL}) {
        EXPECT_EQ(r.nextLong(), expected);
    }
}

// A float takes one draw and a double two, so the second double lies close to the third float.
TEST(GameRandom, NextFloatAndNextDouble) {
    GameRandom f(7);
    for (float expected : {0.7306990027427673f, 0.6385376453399658f, 0.7491695880889893f}) {
        EXPECT_EQ(f.nextFloat(), expected);
    }
    GameRandom d(7);
    for (double expected : {0.7306990420600421, 0.7491696031336331, 0.34830970303125697}) {
        EXPECT_EQ(d.nextDouble(), expected);
    }
}

TEST(GameRandom, NextGaussianKeepsTheSecondValueOfAPair) {
    GameRandom r(99);
    EXPECT_DOUBLE_EQ(r.nextGaussian(), 1.2948166272574204);
    EXPECT_TRUE(r.haveNextGaussian);
    EXPECT_DOUBLE_EQ(r.nextGaussian(), -0.8890594164103023);
    EXPECT_FALSE(r.haveNextGaussian);
    EXPECT_DOUBLE_EQ(r.nextGaussian(), 0.23432196963807342);
    EXPECT_DOUBLE_EQ(r.nextGaussian(), 0.27245230229217654);
    // Shows that the saved values cost no extra draws.
    EXPECT_EQ(r.next(32), -998345856);
}

// A leftover saved value would otherwise come out first after reseeding.
TEST(GameRandom, SetSeedForgetsTheSavedGaussian) {
    GameRandom r(99);
    r.nextGaussian();
    r.setSeed(99);
    EXPECT_FALSE(r.haveNextGaussian);
    EXPECT_DOUBLE_EQ(r.nextGaussian(), 1.2948166272574204);
}

} // namespace
} // namespace quarrow
