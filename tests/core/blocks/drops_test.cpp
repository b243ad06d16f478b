/*
 * Checks blockDrops, which turns a block id, its metadata and a random source into one item stack.
 * Two things matter: the stack returned, and how far the random source moves, because later draws
 * from the same source depend on it. The random tests run a second generator from the same state
 * beside the one handed to blockDrops and compare the two. The remaining tests use tables of
 * blocks whose result does not depend on a draw.
 */
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "core/blocks/block_drops.h"

namespace quarrow {
namespace {

// The two builders differ only in the second field, which tells an item from a block, so equal ids
// of the two kinds never compare equal.
ItemStack block(uint16_t id, uint8_t count, uint16_t damage = 0) { return {id, false, damage, count, true}; }
ItemStack item(uint16_t id, uint8_t count, uint16_t damage = 0) { return {id, true, damage, count, true}; }

// The bounded draws each block makes, in order; every other block makes none.
const std::map<int, std::vector<int32_t>> kDraws = {
    {13, {10}}, {18, {20}}, {21, {5}}, {31, {8}}, {73, {2}}, {74, {2}}, {89, {3}},
};

TEST(BlockDrops, EveryBlockAdvancesTheRandomByExactlyItsDraws) {
    for (int id = 0; id < 256; ++id) {
        const auto it = kDraws.find(id);
        for (int metadata = 0; metadata < 16; ++metadata) {
            for (int64_t seed : {0, 1, 77, 123456789}) {
                // For one seed each id and metadata pair gets its own start, as metadata stays
                // below 16. The 64-bit seed also keeps 123456789 * 31 from overflowing an int.
                GameRandom used(seed * 31 + id * 16 + metadata);
                // Copied before the call, so both generators start from the same state.
                GameRandom expected = used;
                (void)blockDrops(static_cast<uint8_t>(id), static_cast<uint8_t>(metadata), used);
                if (it != kDraws.end()) {
                    for (int32_t bound : it->second) {
                        (void)expected.nextInt(bound);
                    }
                }
                ASSERT_EQ(used.state, expected.state) << "id " << id << " metadata " << metadata;
            }
        }
    }
}

// Replays the draw the block will make and checks the stack built from it.
TEST(BlockDrops, RandomDropsFollowTheirDraw) {
    struct Case {
        uint8_t id, metadata;
        int32_t bound;
        // A plain function pointer; the lambdas in the table convert to it because they capture
        // nothing.
        ItemStack (*expect)(int32_t draw, uint8_t metadata);
    };
    // Leaves (18) pass on their metadata without the 8 bit: 11 gives damage 3 and 9 gives 1. Where
    // the count varies the draw is added to a base, so 89 with bound 3 gives 2 to 4.
    const Case cases[] = {
        {13, 0, 10, [](int32_t d, uint8_t) { return d == 0 ? item(318, 1) : block(13, 1); }},
        {18, 0, 20, [](int32_t d, uint8_t) { return d == 0 ? block(6, 1, 0) : kEmptyStack; }},
        {18, 11, 20, [](int32_t d, uint8_t) { return d == 0 ? block(6, 1, 3) : kEmptyStack; }},
        {18, 9, 20, [](int32_t d, uint8_t) { return d == 0 ? block(6, 1, 1) : kEmptyStack; }},
        {21, 0, 5, [](int32_t d, uint8_t) { return item(351, static_cast<uint8_t>(4 + d), 4); }},
        {31, 0, 8, [](int32_t d, uint8_t) { return d == 0 ? item(295, 1) : kEmptyStack; }},
        {73, 0, 2, [](int32_t d, uint8_t) { return item(331, static_cast<uint8_t>(4 + d)); }},
        {74, 5, 2, [](int32_t d, uint8_t) { return item(331, static_cast<uint8_t>(4 + d)); }},
        {89, 0, 3, [](int32_t d, uint8_t) { return item(348, static_cast<uint8_t>(2 + d)); }},
    };
    for (const Case& c : cases) {
        int hits = 0;
        // Unsigned, so the multiplication below wraps instead of overflowing. With the largest
        // bound, 20, about 400 / 20 = 20 draws should be zero.
        for (uint64_t i = 0; i < 400; ++i) {
            // Spread seeds: neighbouring small seeds share their first top bits.
            const auto seed = static_cast<int64_t>(i * 0x9E3779B97F4A7C15ull);
            GameRandom used(seed);
            GameRandom replay(seed);
            const int32_t draw = replay.nextInt(c.bound);
            hits += draw == 0;
            EXPECT_EQ(blockDrops(c.id, c.metadata, used), c.expect(draw, c.metadata))
                << "id " << int(c.id) << " seed " << seed;
        }
        EXPECT_GT(hits, 0) << int(c.id); // the rare branch was reached
    }
}

TEST(BlockDrops, FixedDrops) {
    struct Case {
        uint8_t id, metadata;
        ItemStack drop;
    };
    // Pairs of rows pin the edges. Beds and doors (26, 64, 71) drop nothing when the 8 bit is set,
    // so a two-part block drops once. Crop 59 drops only at exactly 7: both 6 and 15 give nothing.
    const Case cases[] = {
        {1, 0, block(4, 1)},      {67, 3, block(4, 1)},     {53, 2, block(5, 1)},     {2, 0, block(3, 1)},
        {60, 7, block(3, 1)},     {16, 0, item(263, 1)},    {17, 2, block(17, 1, 2)}, {35, 14, block(35, 1, 14)},
        {43, 1, block(44, 2, 1)}, {44, 2, block(44, 1, 2)}, {26, 3, item(355, 1)},    {26, 11, kEmptyStack},
        {64, 1, item(324, 1)},    {64, 8, kEmptyStack},     {71, 2, item(330, 1)},    {71, 9, kEmptyStack},
        {30, 0, item(287, 1)},    {55, 15, item(331, 1)},   {56, 0, item(264, 1)},    {59, 7, item(296, 1)},
        {59, 6, kEmptyStack},     {59, 15, kEmptyStack},    {61, 4, block(61, 1)},    {62, 5, block(61, 1)},
        {63, 6, item(323, 1)},    {68, 2, item(323, 1)},    {75, 1, block(76, 1)},    {76, 3, block(76, 1)},
        {80, 0, item(332, 4)},    {82, 0, item(337, 4)},    {83, 0, item(338, 1)},    {93, 6, item(356, 1)},
        {94, 1, item(356, 1)},    {86, 3, block(86, 1)},    {91, 2, block(91, 1)},    {4, 0, block(4, 1)},
        {150, 9, block(150, 1)},  {54, 3, block(54, 1)},
    };
    for (const Case& c : cases) {
        // None of these ids is in kDraws, so the seed has no influence on the result.
        GameRandom random(5);
        EXPECT_EQ(blockDrops(c.id, c.metadata, random), c.drop) << int(c.id) << ":" << int(c.metadata);
    }
}

TEST(BlockDrops, BlocksThatDropNothing) {
    for (uint8_t id : {0, 8, 9, 10, 11, 20, 32, 34, 36, 47, 51, 52, 78, 79, 90, 92}) {
        for (uint8_t metadata : {0, 5, 15}) {
            GameRandom random(9);
            // The cast makes the id print as a number; a uint8_t would print as a character.
            EXPECT_EQ(blockDrops(id, metadata, random), kEmptyStack) << int(id);
        }
    }
}

} // namespace
} // namespace quarrow
