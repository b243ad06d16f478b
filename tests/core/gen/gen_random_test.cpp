#include <gtest/gtest.h>

#include "core/gen/gen_random.h"
#include "core/gen/wide_forms.h"

namespace quarrow {
namespace {

template <int32_t Bound> void expectSameAsNextInt(int64_t seed) {
    GameRandom a(seed), b(seed);
    for (int i = 0; i < 20000; ++i) ASSERT_EQ(nextIntBelow<Bound>(a), b.nextInt(Bound)) << Bound << " draw " << i;
    EXPECT_EQ(a.state, b.state);
}

TEST(GenRandom, FixedBoundDrawsEqualNextInt) {
    for (int64_t seed : {0LL, 1LL, -123456789LL, 0x7FFFFFFFFFFFLL}) {
        expectSameAsNextInt<5>(seed);
        expectSameAsNextInt<4>(seed);
        expectSameAsNextInt<1>(seed);
        // A bound just above 2^30 rejects about half of all draws.
        expectSameAsNextInt<(1 << 30) + 1>(seed);
    }
}

// A state whose steps-th next 31-bit draw is the given one: the jump of that
// many steps inverted modulo 2^48.
uint64_t stateBefore(uint64_t bits31, int steps = 1) {
    const uint64_t multiplier = detail::kJump.multipliers[static_cast<size_t>(steps)];
    uint64_t inverse = multiplier; // Newton's iteration for the inverse modulo 2^64
    for (int i = 0; i < 6; ++i) inverse *= 2 - multiplier * inverse;
    const uint64_t next = (bits31 << 17) | 0x1234;
    return ((next - detail::kJump.addends[static_cast<size_t>(steps)]) * inverse) & GameRandom::kMask;
}

TEST(GenRandom, SkippedDrawsLeaveTheStateOfTheDrawsTheyReplace) {
    struct Case {
        uint64_t state;
        int count;
    };
    const Case cases[] = {
        {GameRandom(1).state, 0},
        {GameRandom(1).state, 123},
        {GameRandom(-77).state, 256},
        {GameRandom(99).state, 1000}, // more than one jump
        // nextInt(5) draws again after 2147483645..2147483647: first, third and last of a run.
        {stateBefore(2147483645), 1},
        {stateBefore(2147483647), 5},
        {stateBefore(2147483646), 123},
        {stateBefore(2147483646, 77), 123}, // deep in a run
        {stateBefore(2147483645, 200), 200},
    };
    const bool wasWide = useWideForms(false);
    for (bool wide : {false, true}) {
        useWideForms(wide);
        for (const Case& c : cases) {
            SCOPED_TRACE(wide ? "wide" : "scalar");
            GameRandom skipped, drawn;
            skipped.state = drawn.state = c.state;
            skipIntsBelow<5>(skipped, c.count);
            for (int i = 0; i < c.count; ++i) (void)nextIntBelow<5>(drawn);
            EXPECT_EQ(skipped.state, drawn.state) << c.count;
            GameRandom quarters, reference;
            quarters.state = reference.state = c.state;
            skipIntsBelow<4>(quarters, c.count);
            for (int i = 0; i < c.count; ++i) (void)nextIntBelow<4>(reference);
            EXPECT_EQ(quarters.state, reference.state) << c.count;
        }
    }
    useWideForms(wasWide);
    // The crafted states do draw again, where they are meant to.
    GameRandom r;
    r.state = stateBefore(2147483645, 77);
    for (int i = 0; i < 76; ++i) (void)r.next(31);
    const uint64_t before = r.state;
    (void)r.nextInt(5);
    GameRandom one;
    one.state = before;
    (void)one.next(31);
    EXPECT_NE(r.state, one.state);
}

} // namespace
} // namespace quarrow
