/*
 * Covers the small shared helpers that world code builds on: the sine table, saturating
 * conversions, chunk keys, boxes, block positions, error names, contract checks and log lines.
 * Much of it concerns edges where plain C++ would be undefined or would round the wrong way, such
 * as NaN, values outside the integer range and negative coordinates. Expected values are exact, so
 * a rewrite for speed must give the same bits.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>

#include "core/error.h"
#include "core/log.h"
#include "core/random.h"
#include "core/saturate.h"
#include "core/sine_table.h"
#include "core/types.h"

namespace quarrow {
namespace {

// A full turn is 65536 entries, so 16384 is a quarter and 8192 an eighth of it.
TEST(SineTable, EntriesAtKnownAngles) {
    const auto& t = sineTable();
    EXPECT_EQ(t[0], 0.0f);
    EXPECT_EQ(t[16384], 1.0f);
    // Not zero: the sine of the nearest double to pi is about 1.2e-16, and the table keeps that.
    EXPECT_EQ(t[32768], static_cast<float>(std::sin(3.141592653589793)));
    EXPECT_EQ(t[49152], -1.0f);
    EXPECT_EQ(t[8192], static_cast<float>(std::sin(3.141592653589793 / 4)));
}

TEST(SineTable, IndexRule) {
    EXPECT_EQ(tableSin(0.0f), 0.0f);
    // Cosine reads the same table a quarter turn further on, at entry 16384.
    EXPECT_EQ(tableCos(0.0f), 1.0f);
    // pi/2 * 10430.378 truncates to 16383, one entry short of the peak.
    EXPECT_EQ(tableSin(1.5707964f), sineTable()[16383]);
    // Negative angles wrap through the 16-bit mask.
    EXPECT_EQ(tableSin(-1.5707964f), sineTable()[static_cast<uint32_t>(-16383) & 0xffff]);
    EXPECT_EQ(tableSin(std::numeric_limits<float>::quiet_NaN()), 0.0f);
    // Not the entry for cosine of zero: the quarter turn is added before the conversion to an
    // integer, so NaN swallows it.
    EXPECT_EQ(tableCos(std::numeric_limits<float>::quiet_NaN()), sineTable()[0]); // NaN indexes entry 0
    // Saturation at +-2^31: the largest int masks to 0xffff, the smallest to 0.
    EXPECT_EQ(tableSin(1e30f), sineTable()[0xffff]);
    EXPECT_EQ(tableSin(-1e30f), sineTable()[0]);
}

TEST(Saturate, FloatToIntIsDefinedEverywhere) {
    EXPECT_EQ(saturatingCast<int32_t>(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(saturatingCast<int32_t>(3e9), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(saturatingCast<int32_t>(-3e9), std::numeric_limits<int32_t>::min());
    // The largest int32 has no exact float and rounds up to 2^31, so a range check in float must
    // already saturate at this value.
    EXPECT_EQ(saturatingCast<int32_t>(2147483648.0f), std::numeric_limits<int32_t>::max());
    // The cast cuts towards zero, while the floor on the next line goes down; for negative
    // fractions the two differ by one.
    EXPECT_EQ(saturatingCast<int32_t>(-2.9), -2);
    EXPECT_EQ(floorToInt(-2.1), -3);
    EXPECT_EQ(floorDiv(-1, 16), -1);
    EXPECT_EQ(floorMod(-1, 16), 15);
    EXPECT_EQ(floorDiv(-16, 16), -1);
    // Plain division would give -1 here. Rounding down keeps block -17 out of the chunk that holds
    // -16 to -1.
    EXPECT_EQ(floorDiv(-17, 16), -2);
}

// The floor by truncation must give what the floor of the library gives,
// saturated, at every edge: fractions below zero, the ends of the range and
// just past them, values too large to hold a fraction, NaN and infinities.
template <typename Int, typename Float> void expectFloorsAgree(std::initializer_list<Float> values) {
    for (const Float v : values) {
        EXPECT_EQ(floorToInt<Int>(v), saturatingCast<Int>(std::floor(v))) << static_cast<double>(v);
        // Each value is tried with both signs, so the lists need no negative entries. The smallest
        // positive number matters most here: its negative must floor to -1, not 0.
        EXPECT_EQ(floorToInt<Int>(-v), saturatingCast<Int>(std::floor(-v))) << -static_cast<double>(v);
    }
}

TEST(Saturate, FloorByTruncationAgreesWithTheLibrary) {
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    // Near the ends, 4503599627370495.5 is the largest double with a fraction, and
    // 9223372036854774784 is the last one below 2^63, where the 64-bit result begins to saturate.
    const std::initializer_list<double> doubles = {0.0,
                                                   0.5,
                                                   1.0,
                                                   1.0 - 1e-16,
                                                   std::nextafter(1.0, 2.0),
                                                   4.9e-324,
                                                   2.1,
                                                   15.999999999,
                                                   16.0,
                                                   2147483646.5,
                                                   2147483647.0,
                                                   2147483647.5,
                                                   2147483648.0,
                                                   2147483648.5,
                                                   4503599627370495.5,
                                                   9007199254740993.0,
                                                   9223372036854774784.0,
                                                   9223372036854775808.0,
                                                   1e300,
                                                   inf,
                                                   nan};
    expectFloorsAgree<int32_t, double>(doubles);
    expectFloorsAgree<int64_t, double>(doubles);
    const float finf = std::numeric_limits<float>::infinity(), fnan = std::numeric_limits<float>::quiet_NaN();
    // The same edges for float: 8388607.5 is the largest with a fraction, and 2147483520 is the
    // last one below 2^31.
    const std::initializer_list<float> floats = {0.0f,          0.25f,         1.0f,         std::nextafter(1.0f, 0.0f),
                                                 1e-45f,        8388607.5f,    16777217.0f,  2147483520.0f,
                                                 2147483648.0f, 9.2233715e18f, 9.223372e18f, 3e38f,
                                                 finf,          fnan};
    expectFloorsAgree<int32_t, float>(floats);
    expectFloorsAgree<int64_t, float>(floats);
    // Steps of 1/64 hit whole numbers exactly, and the tiny term moves some of them just off. For
    // i = -64 the remainder is -1, so v lies just below -1 and floors to -2; as a float it rounds
    // back to -1 and floors to -1.
    for (int i = -4000; i <= 4000; ++i) {
        const double v = i / 64.0 + (i % 3) * 1e-12;
        EXPECT_EQ(floorToInt(v), saturatingCast<int32_t>(std::floor(v))) << v;
        EXPECT_EQ(floorToInt(static_cast<float>(v)), saturatingCast<int32_t>(std::floor(static_cast<float>(v)))) << v;
    }
}

TEST(ChunkKey, NegativeChunks) {
    EXPECT_EQ(chunkCoord(-1), -1);
    EXPECT_EQ(chunkCoord(-16), -1);
    EXPECT_EQ(chunkCoord(-17), -2);
    // x fills the low 32 bits and z the high ones. A negative x must be cut to 32 bits first, or
    // its sign would spill into z.
    EXPECT_EQ(chunkKey(-1, 0), 0x00000000FFFFFFFFull);
    EXPECT_EQ(chunkKey(0, -1), 0xFFFFFFFF00000000ull);
    EXPECT_EQ(chunkKey(3, -2), 0xFFFFFFFE00000003ull);
    EXPECT_EQ(chunkKeyX(chunkKey(-5, 7)), -5);
    EXPECT_EQ(chunkKeyZ(chunkKey(-5, 7)), 7);
}

// Sharing a face is not an overlap, so boxes that rest against each other do not count as
// colliding.
TEST(Box, TouchingBoxesDoNotIntersect) {
    Box a{0, 0, 0, 1, 1, 1};
    EXPECT_FALSE(a.intersects({1, 0, 0, 2, 1, 1}));
    EXPECT_TRUE(a.intersects({0.999, 0, 0, 2, 1, 1}));
}

// Facing codes above 5 step like 5, as facing blocks read metadata 6 and 7.
TEST(BlockPos, FacingStepByCode) {
    const BlockPos steps[] = {{0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1},
                              {-1, 0, 0}, {1, 0, 0}, {1, 0, 0},  {1, 0, 0}};
    // The table index is the facing code itself; the cast to int in the message prints it as a
    // number.
    for (uint8_t facing = 0; facing < std::size(steps); ++facing) {
        EXPECT_EQ(facingStep(facing), steps[facing]) << int{facing};
    }
    EXPECT_EQ(facingStep(255), (BlockPos{1, 0, 0}));
    EXPECT_EQ((BlockPos{3, 4, 5} - facingStep(1)), below(BlockPos{3, 4, 5}));
}

TEST(Errors, NamesAreTheErrorsOwn) {
    EXPECT_EQ(errorName(Error::SaveInUse), "SaveInUse");
    EXPECT_EQ(errorName(Error::StringTooLong), "StringTooLong");
    EXPECT_EQ(errorName(Error::OutOfMemory), "OutOfMemory");
    EXPECT_EQ(errorName(Error::BadPathName), "BadPathName");
}

// A broken caller contract stops the program and says which.
TEST(CheckDeathTest, BrokenContractStopsWithItsMessage) {
    // The death test runs the call in a separate process, so the abort does not end the other
    // tests, and its pattern must match what was written to stderr.
    GameRandom random(1);
    EXPECT_DEATH(random.nextInt(0), "check failed: nextInt bound must be positive");
}

// The level is lower case, and the newline belongs to the line, so writers need not add one.
TEST(Log, LineIsLevelColonBlankMessage) {
    EXPECT_EQ(formatLogLine(LogLevel::Warning, "disk full"), "warning: disk full\n");
    EXPECT_EQ(formatLogLine(LogLevel::Error, "SaveInUse"), "error: SaveInUse\n");
    EXPECT_EQ(formatLogLine(LogLevel::Info, "ready"), "info: ready\n");
}

} // namespace
} // namespace quarrow
