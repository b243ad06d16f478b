/*
 * Checks chunk lighting first against levels worked out by hand, then against a separate flood
 * over all held chunks. The smaller tests write ids with put, call relightChunk and read the
 * nibbles back; put does not queue a relight, so the caller has to ask for one. The later tests
 * edit through setBlockAndMetadata, let relightChangedPositions work off world.changedPositions,
 * and compare each held chunk with referenceLight after every step.
 */
#include "core/registry/block_ids.h"
#include "core/world/light.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>

#include "core/blocks/block_update.h"
#include "core/world/world.h"

namespace quarrow {
namespace {

// Writes a block straight into its chunk, as generators do.
void put(World& world, BlockPos p, uint8_t id, uint8_t meta = 0) {
    Chunk* c = chunkAt(world, p);
    // A fatal assertion returns from put alone: a missing chunk is reported as a failure, but the
    // calling test runs on.
    ASSERT_NE(c, nullptr);
    c->setBlockId(blockIndexOf(p), id);
    setNibble(c->metadata, blockIndexOf(p), meta);
}

// This reader and the next follow chunkAt's pointer directly, so the chunk at p must be held.
uint8_t skyAt(World& world, BlockPos p) { return chunkAt(world, p)->skyLightAt(blockIndexOf(p)); }
uint8_t blockLightAt(World& world, BlockPos p) { return chunkAt(world, p)->blockLightAt(blockIndexOf(p)); }

// y1 is included, and cx and cz count chunks: cx = -1 covers x from -16 to -1.
void fillLayer(World& world, int cx, int cz, int y0, int y1, uint8_t id) {
    for (int x = 0; x < 16; ++x)
        for (int z = 0; z < 16; ++z)
            for (int y = y0; y <= y1; ++y) put(world, {cx * 16 + x, y, cz * 16 + z}, id);
}

TEST(LightTables, OpacityAndEmissionByBlock) {
    struct Case {
        uint8_t id, opacity, emission;
    };
    // Opacity and emission are independent: glowstone lets no light in (255) yet emits 15, while a
    // torch has opacity 0 and emits 14.
    const Case cases[] = {
        {0, 0, 0},
        {block::kStone, 255, 0},
        {8, 3, 0},
        {block::kStillWater, 3, 0},
        {79, 3, 0},
        {10, 255, 15},
        {block::kStillLava, 255, 15},
        {block::kSlab, 255, 0},
        {block::kWoodStairs, 255, 0},
        {60, 255, 0},
        {67, 255, 0},
        {block::kLeaves, 1, 0},
        {30, 1, 0},
        {block::kGlass, 0, 0},
        {block::kTorch, 0, 14},
        {51, 0, 15},
        {block::kGlowstone, 255, 15},
        {95, 255, 15},
        {62, 255, 13},
        {90, 0, 11},
        {74, 255, 9},
        {94, 0, 9},
        {76, 0, 7},
        {75, 0, 0},
        {200, 255, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(blockLightOpacity(c.id), c.opacity) << int(c.id);
        EXPECT_EQ(blockLightEmission(c.id), c.emission) << int(c.id);
    }
}

TEST(HeightMap, TopCellIsNeverExamined) {
    Chunk chunk(0, 0);
    chunk.setBlockId(blockIndex(0, 127, 0), block::kStone); // only block of its column
    chunk.setBlockId(blockIndex(1, 126, 0), block::kStone);
    chunk.setBlockId(blockIndex(2, 40, 0), block::kLeaves);
    chunk.setBlockId(blockIndex(3, 40, 0), block::kGlass); // opacity 0 does not count
    // The stored height is one above the highest block that counts, with the search starting at y
    // 126: stone at 126 gives 127, leaves at 40 give 41, and a column holding only a block at 127
    // gives 0.
    recomputeHeightMap(chunk);
    EXPECT_EQ(chunk.heightMap[columnIndex(0, 0)], 0);
    EXPECT_EQ(chunk.heightMap[columnIndex(1, 0)], 127);
    EXPECT_EQ(chunk.heightMap[columnIndex(2, 0)], 41);
    EXPECT_EQ(chunk.heightMap[columnIndex(3, 0)], 0);
    EXPECT_TRUE(chunk.modified);
}

TEST(RelightChunk, ColumnWithOnlyTopBlockIsSkyLitFromTheBottom) {
    World world;
    getOrCreateChunk(world, 0, 0);
    put(world, {5, 127, 5}, block::kStone);
    relightChunk(world, 0, 0);
    // The column's height is 0, so the cells under the block count as open to the sky and get the
    // full 15.
    for (int y = 0; y < 127; ++y) EXPECT_EQ(skyAt(world, {5, y, 5}), 15) << y;
}

TEST(RelightChunk, AirChunkIsFullySkyLit) {
    World world;
    getOrCreateChunk(world, 2, -3);
    relightChunk(world, 2, -3);
    Chunk* c = getChunk(world, 2, -3);
    for (uint8_t h : c->heightMap) EXPECT_EQ(h, 0);
    // The fatal form stops at the first wrong cell instead of reporting thousands of them.
    for (int i = 0; i < kChunkBlocks; ++i) ASSERT_EQ(c->skyLightAt(i), 15) << i;
    EXPECT_TRUE(c->modified);
}

TEST(RelightChunk, MissingChunkIsLeftAlone) {
    World world;
    relightChunk(world, 7, 7);
    // Relighting must not create the chunk it fails to find.
    EXPECT_TRUE(world.chunks.empty());
}

TEST(RelightChunk, SkyLightLosesThreePerWaterCell) {
    World world;
    getOrCreateChunk(world, 0, 0);
    fillLayer(world, 0, 0, 0, 59, block::kStone);
    fillLayer(world, 0, 0, 60, 63, block::kStillWater);
    relightChunk(world, 0, 0);
    // Water has an opacity above 0 and so counts for the height map: the top water cell at 63
    // gives 64. From the 15 above it, each water cell takes 3, leaving 12, 9, 6 and 3, and the
    // stone gets nothing.
    EXPECT_EQ(getChunk(world, 0, 0)->heightMap[columnIndex(8, 8)], 64);
    EXPECT_EQ(skyAt(world, {8, 64, 8}), 15);
    EXPECT_EQ(skyAt(world, {8, 63, 8}), 12);
    EXPECT_EQ(skyAt(world, {8, 62, 8}), 9);
    EXPECT_EQ(skyAt(world, {8, 61, 8}), 6);
    EXPECT_EQ(skyAt(world, {8, 60, 8}), 3);
    EXPECT_EQ(skyAt(world, {8, 59, 8}), 0);
}

TEST(RelightChunk, LightNeverEntersLavaSlabsOrStairs) {
    World world;
    getOrCreateChunk(world, 0, 0);
    // Stone up to the top keeps the sky out, so the tunnel is lit by its own emitters alone.
    fillLayer(world, 0, 0, 0, 127, block::kStone);
    for (int x = 4; x <= 10; ++x) put(world, {x, 20, 8}, 0); // a sealed tunnel
    put(world, {7, 20, 8}, block::kGlowstone);
    put(world, {8, 20, 8}, block::kSlab);
    put(world, {6, 20, 8}, block::kStillLava);
    put(world, {5, 20, 8}, block::kWoodStairs);
    relightChunk(world, 0, 0);
    EXPECT_EQ(blockLightAt(world, {7, 20, 8}), 15);
    EXPECT_EQ(blockLightAt(world, {8, 20, 8}), 0);  // slab stays dark
    EXPECT_EQ(blockLightAt(world, {9, 20, 8}), 0);  // and light does not pass it
    EXPECT_EQ(blockLightAt(world, {6, 20, 8}), 15); // lava only by its own emission
    EXPECT_EQ(blockLightAt(world, {5, 20, 8}), 0);  // stairs stay dark even beside lava
    EXPECT_EQ(skyAt(world, {4, 20, 8}), 0);
}

TEST(RelightChunk, NeighbourBorderLightIsPulledIn) {
    World world;
    getOrCreateChunk(world, 0, 0);
    getOrCreateChunk(world, 1, 0);
    fillLayer(world, 0, 0, 0, 127, block::kStone);
    fillLayer(world, 1, 0, 0, 127, block::kStone);
    // The tunnel runs from x 10 to 25 and so crosses the seam between the chunks at x 16.
    for (int x = 10; x <= 25; ++x) put(world, {x, 30, 3}, 0);
    put(world, {14, 30, 3}, block::kTorch);
    relightChunk(world, 0, 0);
    EXPECT_EQ(blockLightAt(world, {15, 30, 3}), 13);
    EXPECT_EQ(blockLightAt(world, {16, 30, 3}), 0); // not yet relit
    // The second relight picks up the 13 stored at x 15 across the border and carries it on,
    // losing 1 per air cell: 12 at x 16, and 14 - 11 = 3 at x 25.
    relightChunk(world, 1, 0);
    EXPECT_EQ(blockLightAt(world, {16, 30, 3}), 12);
    EXPECT_EQ(blockLightAt(world, {25, 30, 3}), 3);
}

TEST(LightValue, OutsideTheHeightRangeAndDarkening) {
    World world;
    world.skyDarkening = 4;
    // Above the world the sky level is a full 15 less the darkening, here 15 - 4 = 11; below the
    // world it is 0.
    EXPECT_EQ(lightValueAt(world, {0, 200, 0}), 11);
    EXPECT_EQ(lightValueAt(world, {0, -1, 0}), 0);
    EXPECT_EQ(lightValueAt(world, {0, 64, 0}), 0); // chunk not held
    world.skyDarkening = 11;
    EXPECT_EQ(lightValueAt(world, {0, 128, 0}), 4);

    getOrCreateChunk(world, 0, 0);
    fillLayer(world, 0, 0, 0, 59, block::kStone);
    put(world, {3, 60, 3}, block::kTorch);
    relightChunk(world, 0, 0);
    // The value is the larger of darkened sky and block light. At (3, 60, 4) the torch gives 14 -
    // 1 = 13 against 15 - 11 = 4; ten steps from the torch both come to 4.
    EXPECT_EQ(lightValueAt(world, {8, 60, 8}), 4);  // darkened sky
    EXPECT_EQ(lightValueAt(world, {3, 60, 4}), 13); // block light wins
}

TEST(LightValue, SlabTakesTheLightAroundIt) {
    World world;
    getOrCreateChunk(world, 0, 0);
    fillLayer(world, 0, 0, 0, 64, block::kStone);
    put(world, {8, 64, 8}, block::kSlab); // open sky above, stone on every side
    relightChunk(world, 0, 0);
    // The slab's own cell is dark because light does not enter it. The effective value looks at
    // the cells around it and finds 15 in the open cell above; darkening by 5 then leaves 10.
    EXPECT_EQ(lightValueAt(world, {8, 64, 8}), 0);
    EXPECT_EQ(effectiveLightValueAt(world, {8, 64, 8}), 15);
    world.skyDarkening = 5;
    EXPECT_EQ(effectiveLightValueAt(world, {8, 64, 8}), 10);
    EXPECT_EQ(effectiveLightValueAt(world, {8, 65, 8}), 10); // not a slab: its own light

    put(world, {9, 127, 9}, block::kSlab); // above the top cell is the open sky
    world.skyDarkening = 2;
    EXPECT_EQ(effectiveLightValueAt(world, {9, 127, 9}), 13);
}

// Light as one flood over every held chunk at once: what seamless chunk
// relighting has to agree with.
std::map<ChunkKey, std::pair<NibbleArray, NibbleArray>> referenceLight(World& world) {
    // The first array of each pair holds sky light and the second block light. Both start at zero
    // because the flood only ever raises a level.
    std::map<ChunkKey, std::pair<NibbleArray, NibbleArray>> out;
    for (auto& [key, chunk] : world.chunks) {
        // This rewrites the height maps of the world passed in, and must come before the seeding
        // below, which reads them to tell which cells see the sky.
        recomputeHeightMap(*chunk);
        out[key] = {NibbleArray{}, NibbleArray{}};
    }
    // The light lost on entering a cell, where 0 means that light cannot enter at all. Air and
    // glass, with opacity 0, still cost 1, or light would spread without end.
    auto cost = [](uint8_t id) -> int {
        switch (id) {
        case 8:
        case 9:
        case 79: return 3;
        case 10:
        case 11:
        case 44:
        case 53:
        case 60:
        case 67: return 0;
        case 18:
        case 30: return 1;
        default: return blockLightOpacity(id) == 255 ? 0 : 1;
        }
    };
    for (int kind = 0; kind < 2; ++kind) {
        std::deque<BlockPos> queue;
        auto light = [&](BlockPos p) -> NibbleArray* {
            // The shift rounds down for negative coordinates too, so x = -1 falls in chunk -1. A
            // null result marks the edge of the flood: a chunk not held, or a y outside the world.
            auto it = out.find(chunkKey(p.x >> 4, p.z >> 4));
            if (it == out.end() || !inHeightRange(p.y)) return nullptr;
            return kind == 0 ? &it->second.first : &it->second.second;
        };
        for (auto& [key, chunk] : world.chunks) {
            for (int x = 0; x < 16; ++x)
                for (int z = 0; z < 16; ++z)
                    for (int y = 0; y < 128; ++y) {
                        const BlockPos p{chunk->cx * 16 + x, y, chunk->cz * 16 + z};
                        // Sources get their level whatever their cost, which is how glowstone and
                        // lava hold 15 although no light enters them. Sky sources are the cells at
                        // or above the column's height; water below it is reached by the flood.
                        const int level = kind == 0 ? (y >= chunk->heightMap[columnIndex(x, z)] ? 15 : 0)
                                                    : blockLightEmission(chunk->blockAt(blockIndex(x, y, z)));
                        if (level == 0) continue;
                        setNibble(*light(p), blockIndexOf(p), static_cast<uint8_t>(level));
                        queue.push_back(p);
                    }
        }
        while (!queue.empty()) {
            const BlockPos p = queue.front();
            queue.pop_front();
            // The level is read when the cell is taken out, not when it was queued, so a cell
            // raised in between spreads its higher level.
            const int level = getNibble(*light(p), blockIndexOf(p));
            for (int f = 0; f < 6; ++f) {
                const BlockPos n = faceNeighbor(p, f);
                NibbleArray* target = light(n);
                if (target == nullptr) continue;
                const int c = cost(blockIdAt(world, n));
                // Skips closed cells, steps that would leave nothing (level 3 into water costs 3),
                // and cells already as bright. Since a cell is queued again only when its level
                // rises, and no level passes 15, the loop ends.
                if (c == 0 || c >= level || getNibble(*target, blockIndexOf(n)) >= level - c) continue;
                setNibble(*target, blockIndexOf(n), static_cast<uint8_t>(level - c));
                queue.push_back(n);
            }
        }
    }
    return out;
}

void expectMatchesReference(World& world, const char* step) {
    auto reference = referenceLight(world);
    for (auto& [key, light] : reference) {
        // The reference has one entry for each held chunk, so this lookup finds its key.
        Chunk* c = world.chunks.at(key).get();
        // Mismatches are summed per chunk, which keeps a lighting error to one message for each
        // kind of light.
        int skyMismatches = 0, blockMismatches = 0;
        for (int i = 0; i < kChunkBlocks; ++i) {
            skyMismatches += c->skyLightAt(i) != getNibble(light.first, i);
            blockMismatches += c->blockLightAt(i) != getNibble(light.second, i);
        }
        EXPECT_EQ(skyMismatches, 0) << step << " chunk " << c->cx << "," << c->cz;
        EXPECT_EQ(blockMismatches, 0) << step << " chunk " << c->cx << "," << c->cz;
    }
}

// Four chunks of flat stone with a roof that spans the seams.
void buildSeamWorld(World& world) {
    for (int cx = 0; cx <= 1; ++cx)
        for (int cz = 0; cz <= 1; ++cz) {
            getOrCreateChunk(world, cx, cz);
            fillLayer(world, cx, cz, 0, 59, block::kStone);
        }
    // The roof covers x and z from 6 to 26, so it shades cells on both sides of the seams at 16.
    for (int x = 6; x <= 26; ++x)
        for (int z = 6; z <= 26; ++z) put(world, {x, 64, z}, block::kStone);
    // put leaves no record of a change, so one position in each chunk is queued by hand to have
    // all four relit.
    for (int cx = 0; cx <= 1; ++cx)
        for (int cz = 0; cz <= 1; ++cz) world.changedPositions.push_back({cx * 16 + 8, 60, cz * 16 + 8});
    relightChangedPositions(world);
}

TEST(RelightChangedPositions, TorchNearBorderLightsAndLeavesTheNeighbourAsAFullRelight) {
    struct Case {
        const char* name;
        BlockPos pos;
        uint8_t id;
    };
    const Case cases[] = {
        {"torch at local x 14", {14, 60, 3}, block::kTorch},
        {"torch at local x 1 of the second chunk", {17, 60, 3}, block::kTorch},
        {"torch at a corner", {14, 60, 14}, block::kTorch},
        {"glowstone under the roof", {13, 63, 20}, block::kGlowstone},
        {"hole in the roof", {12, 64, 12}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        buildSeamWorld(world);
        // Checking the untouched world first ties a later mismatch to the edit.
        expectMatchesReference(world, "built");
        // Read before the edit, since this id is put back in the second half; for the hole in the
        // roof it is stone.
        const uint8_t before = blockIdAt(world, c.pos);
        ASSERT_TRUE(setBlockAndMetadata(world, c.pos, c.id, 0));
        relightChangedPositions(world);
        // The relight must use up the queue, or the next call would work through old positions
        // again.
        EXPECT_TRUE(world.changedPositions.empty());
        expectMatchesReference(world, "placed");
        ASSERT_TRUE(setBlockAndMetadata(world, c.pos, before, 0));
        relightChangedPositions(world);
        expectMatchesReference(world, "removed");
    }
}

TEST(RelightChangedPositions, RemovedTorchLeavesNoLightBehind) {
    World world;
    buildSeamWorld(world);
    ASSERT_TRUE(setBlockAndMetadata(world, {14, 60, 3}, block::kTorch, 0));
    relightChangedPositions(world);
    // The light crosses the seam at full strength less one per step: x 16 is two steps from the
    // torch and x 25 eleven, giving 12 and 3.
    EXPECT_EQ(blockLightAt(world, {16, 60, 3}), 12);
    EXPECT_EQ(blockLightAt(world, {25, 60, 3}), 3);
    ASSERT_TRUE(setBlockAndMetadata(world, {14, 60, 3}, 0, 0));
    relightChangedPositions(world);
    // The torch lit this row from x 1 to x 27, so going over both chunks covers each cell it
    // reached there.
    for (int x = 0; x < 32; ++x) EXPECT_EQ(blockLightAt(world, {x, 60, 3}), 0) << x;
}

// Edits anywhere in a 3 x 3 of chunks with hills, caves, water, leaves and
// emitters, each followed by the relight step, keep the light equal to one
// flood over all chunks: darkening and refill leave nothing stale behind.
TEST(RelightChangedPositions, RandomEditsKeepTheLightOfOneFlood) {
    World world;
    uint32_t state = 12345;
    auto next = [&](uint32_t bound) {
        // The seed is fixed, so a failing edit comes up again on a rerun. The multiplication wraps
        // as unsigned arithmetic does, and the low 8 bits are dropped because they repeat soonest
        // in such a generator.
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % bound;
    };
    for (int cx = -1; cx <= 1; ++cx) {
        for (int cz = -1; cz <= 1; ++cz) {
            getOrCreateChunk(world, cx, cz);
            for (int x = 0; x < 16; ++x) {
                for (int z = 0; z < 16; ++z) {
                    const int wx = cx * 16 + x, wz = cz * 16 + z;
                    // The remainder takes the sign of its left side, so heights run from 52 to 68:
                    // at x = z = -16, -160 % 9 is -7 and the height is 53.
                    const int height = 60 + (wx * 7 + wz * 3) % 9;
                    for (int y = 0; y < height; ++y) {
                        const bool cave = y > 40 && y < 52 && (wx + y + wz) % 5 == 0;
                        put(world, {wx, y, wz}, cave ? 0 : block::kStone);
                    }
                    // Water is a single layer at y 63, with air beneath it where the ground is
                    // lower.
                    if (height < 63) put(world, {wx, 63, wz}, block::kStillWater);
                    if ((wx * 5 + wz * 11) % 37 == 0) put(world, {wx, height, wz}, block::kTorch);
                }
            }
            world.changedPositions.push_back({cx * 16 + 8, 64, cz * 16 + 8});
        }
    }
    relightChangedPositions(world);
    expectMatchesReference(world, "built");
    // Most edits fall beside a seam (x or z near 0 or 16), where stale light
    // would bounce; every other edit takes back the one before it.
    const uint8_t kinds[] = {
        0,           block::kStone, block::kTorch, block::kGlowstone, block::kStillWater, block::kLeaves, block::kGlass,
        block::kSlab};
    // Gives -3 to 2 or 13 to 18, which is three cells on either side of one of the two seams.
    auto nearSeam = [&] { return (next(2) == 0 ? 0 : 16) + static_cast<int>(next(6)) - 3; };
    BlockPos last{};
    uint8_t lastBefore = 0;
    for (int edit = 0; edit < 40; ++edit) {
        // Odd edits keep these values and so undo the previous edit; even ones replace them below.
        BlockPos p = last;
        uint8_t id = lastBefore;
        if (edit % 2 == 0) {
            // One coordinate in three is drawn from the whole width of the three chunks, -16 to
            // 31; y runs from 40 to 69, which takes in caves, water and hilltops.
            p = {next(3) == 0 ? static_cast<int>(next(48)) - 16 : nearSeam(), 40 + static_cast<int>(next(30)),
                 next(3) == 0 ? static_cast<int>(next(48)) - 16 : nearSeam()};
            id = kinds[next(std::size(kinds))];
            last = p;
            lastBefore = blockIdAt(world, p);
        }
        ASSERT_TRUE(setBlockAndMetadata(world, p, id, 0));
        relightChangedPositions(world);
        SCOPED_TRACE(::testing::Message()
                     << "edit " << edit << ": " << int(id) << " at " << p.x << "," << p.y << "," << p.z);
        expectMatchesReference(world, "edited");
        // The comparison does not stop the test by itself, and later edits would build on light
        // that is already wrong, so the loop ends at the first edit that fails.
        if (HasFailure()) break;
    }
}

} // namespace
} // namespace quarrow
