#include <gtest/gtest.h>

#include "core/gen/gen_random.h"

namespace quarrow {
namespace {

template <int32_t Bound>
void expectSameAsNextInt(int64_t seed) {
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

} // namespace
} // namespace quarrow
