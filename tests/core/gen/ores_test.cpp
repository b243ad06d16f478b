/*
 * Grows single ore veins in artificial worlds and checks which blocks they replace, how far they
 * reach and how much randomness they use. The replacement tests take a snapshot, run
 * generateOreVein and look only at the cells that changed since. The last test builds the same
 * world twice, runs the scalar form in one and the wide form in the other, and compares them chunk
 * by chunk.
 */
#include <gtest/gtest.h>

#include "core/gen/gen_blocks.h"
#include "core/gen/ore_veins.h"
#include "core/gen/wide_forms.h"
#include "gen_test_world.h"

namespace quarrow {
namespace {

using namespace gen;
using gentest::addChunks;
using gentest::changesSince;
using gentest::snapshot;

// A checkerboard of stone and dirt with air pockets, so a vein meets all three.
uint8_t mixedBlock(BlockPos p) {
    // The cast keeps the remainder from going negative west and north of the origin: at (-1, 0, 0)
    // the sum is -7, which wraps to 4294967289 and leaves 4, an air cell.
    unsigned v = static_cast<unsigned>(p.x * 7 + p.y * 3 + p.z * 5) % 5u;
    return v < 2 ? kStone : v < 4 ? kDirt : kAir;
}

void buildMixedWorld(World& w) {
    addChunks(w, -1, -1, 2, 2);
    // Chunks -1 to 2 cover the blocks from -16 to 47 on both axes.
    for (int x = -16; x < 48; ++x) {
        for (int z = -16; z < 48; ++z) {
            for (int y = 0; y < kWorldHeight; ++y) gentest::put(w, {x, y, z}, mixedBlock({x, y, z}));
        }
    }
}

struct VeinCase {
    uint8_t replaced, newId;
    int size;
    int y;
};

TEST(OreVein, ReplacesOnlyItsTargetWithinTwoToFourBlocksAboveThePoint) {
    const VeinCase cases[] = {
        {kStone, kCoalOre, 16, 40}, {kStone, kIronOre, 8, 20},  {kStone, kDiamondOre, 7, 3},
        {kDirt, kClay, 32, 60},     {kStone, kGravel, 32, 120},
    };
    for (const VeinCase& c : cases) {
        for (int64_t seed : {1, 42, 1000}) {
            SCOPED_TRACE(::testing::Message() << "size " << c.size << " seed " << seed);
            World w;
            buildMixedWorld(w);
            auto before = snapshot(w);
            GameRandom r(seed);
            generateOreVein(w, r, {10, c.y, 12}, c.replaced, c.newId, c.size);
            auto changes = changesSince(w, before);
            // Keeps the loop below from passing merely because nothing changed.
            EXPECT_FALSE(changes.empty());
            // Half width is at most (1 + size / 8) / 2 around a line 2..4 above y.
            double reach = (1.0 + c.size / 8.0) / 2.0;
            for (const auto& ch : changes) {
                EXPECT_EQ(ch.before, c.replaced);
                EXPECT_EQ(ch.after, c.newId);
                // For size 16 at y 40 the reach is 1.5, so changes must lie between 39.5 and 45.5,
                // that is in rows 40 to 45. The extra 1 is there because a block's y is its lower
                // edge, and a block can reach up into the vein from below.
                EXPECT_GE(ch.pos.y, c.y + 2 - reach - 1);
                EXPECT_LE(ch.pos.y, c.y + 4 + reach);
            }
        }
    }
}

TEST(OreVein, VeinThroughAirAndDirtOnlyLeavesThemAlone) {
    World w;
    addChunks(w, -1, -1, 2, 2, [](int y) { return y < 30 ? kDirt : kAir; });
    auto before = snapshot(w);
    GameRandom r(3);
    // From y 28 the line runs somewhere between 30 and 32 with a reach of 1.5, right at the border
    // where dirt gives way to air.
    generateOreVein(w, r, {8, 28, 8}, kStone, kCoalOre, 16);
    EXPECT_TRUE(changesSince(w, before).empty());
}

TEST(OreVein, DrawsAFloatTwoHeightsAndOneDoublePerStep) {
    for (int size : {0, 1, 7, 32}) {
        World w;
        addChunks(w, 0, 0, 1, 1, [](int) { return kStone; });
        GameRandom r(77);
        generateOreVein(w, r, {8, 50, 8}, kStone, kCoalOre, size);
        GameRandom ref(77);
        ref.nextFloat();
        ref.nextInt(3);
        ref.nextInt(3);
        // The steps run from 0 to size inclusive, so size 0 still draws one double and size 32
        // draws 33.
        for (int i = 0; i <= size; ++i) ref.nextDouble();
        EXPECT_EQ(r.state, ref.state) << size;
    }
}

// The wide form (where the processor has it) changes the same cells and
// flags as the scalar one: veins across chunk borders, next to a chunk that
// is not held, at the top and bottom of the world, and too big for it.
TEST(OreVein, WideFormChangesTheSameCells) {
    const bool was = useWideForms(true);
    if (!useWideForms(true)) GTEST_SKIP() << "no wide form on this processor";
    struct Case {
        BlockPos pos;
        int size;
    };
    // The last size, 300, gives a half width of up to (1 + 37.5) / 2 = 19.25 and is the one too
    // big for the wide form.
    const Case cases[] = {{{7, 40, 7}, 32}, {{-9, 60, 3}, 16}, {{20, 125, -12}, 32},
                          {{0, -3, 0}, 8},  {{3, 50, 19}, 7},  {{-2, 70, -2}, 300}};
    for (const Case& c : cases) {
        for (int64_t seed : {5, 77, 901}) {
            SCOPED_TRACE(::testing::Message() << "size " << c.size << " seed " << seed);
            World worlds[2];
            for (int form = 0; form < 2; ++form) {
                World& w = worlds[form];
                buildMixedWorld(w);
                w.chunks.erase(chunkKey(1, -1)); // a hole the vein may reach
                // The cached pointer may still refer to the chunk just erased, so it has to go as
                // well.
                w.lastChunk = nullptr;
                useWideForms(form == 1);
                GameRandom r(seed);
                generateOreVein(w, r, c.pos, kStone, kCoalOre, c.size);
            }
            for (auto& [key, chunk] : worlds[0].chunks) {
                const Chunk& other = *worlds[1].chunks.at(key);
                // Compared inside EXPECT_TRUE so that a failure prints the chunk's coordinates
                // instead of two whole block arrays.
                EXPECT_TRUE(chunk->blocks == other.blocks) << chunkKeyX(key) << "," << chunkKeyZ(key);
                EXPECT_EQ(chunk->modified, other.modified) << chunkKeyX(key) << "," << chunkKeyZ(key);
            }
        }
    }
    useWideForms(was);
}

} // namespace
} // namespace quarrow
