#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/random.h"
#include "core/saturate.h"
#include "core/world/collision.h"
#include "core/world/ray_trace.h"
#include "core/world/world.h"

namespace quarrow {
namespace {

void put(World& w, BlockPos p, uint8_t id, uint8_t meta = 0) {
    Chunk* c = &getOrCreateChunk(w, p.x >> 4, p.z >> 4);
    int i = blockIndexOf(p);
    c->setBlockId(i, id);
    setNibble(c->metadata, i, meta);
}

void loadChunks(World& w, int from, int to) {
    for (int cx = from; cx <= to; ++cx)
        for (int cz = from; cz <= to; ++cz) getOrCreateChunk(w, cx, cz);
}

struct ShapeCase {
    uint8_t id, meta;
    ShapeBox box;
};

TEST(BlockShape, TableRows) {
    const ShapeCase cases[] = {
        {1, 0, {0, 0, 0, 1, 1, 1}},
        {44, 0, {0, 0, 0, 1, 0.5f, 1}},    // slab: partial height
        {60, 0, {0, 0, 0, 1, 0.9375f, 1}}, // farmland shape (not its collision)
        {78, 3, {0, 0, 0, 1, 0.125f, 1}},  // snow layer
        {26, 0, {0, 0, 0, 1, 0.5625f, 1}},
        {66, 3, {0, 0, 0, 1, 0.625f, 1}},    // sloped rail
        {27, 11, {0, 0, 0, 1, 0.125f, 1}},   // powered bit makes it flat
        {33, 0, {0, 0, 0, 1, 1, 1}},         // retracted piston
        {33, 8 | 4, {0.25f, 0, 0, 1, 1, 1}}, // extended west
        {29, 8 | 7, {0, 0, 0, 0.75f, 1, 1}}, // facing 7 counts as east
        {34, 1, {0, 0.75f, 0, 1, 1, 1}},
        {50, 9, {0, 0.2f, 0.35f, 0.3f, 0.8f, 0.65f}}, // only m & 7 counts
        {75, 5, {0.4f, 0, 0.4f, 0.6f, 0.6f, 0.6f}},
        {64, 0, {0, 0, 0, 0.1875f, 1, 1}}, // k = 1
        {71, 4, {0, 0, 0, 1, 1, 0.1875f}}, // k = (4 + 1 + 1) & 3 = 2
        {65, 4, {0.875f, 0, 0, 1, 1, 1}},
        {65, 0, {0, 0, 0, 1, 1, 1}},
        {68, 3, {0, 0.28125f, 0, 1, 0.78125f, 0.125f}},
        {69, 11, {0.3125f, 0.2f, 0.0f, 0.6875f, 0.8f, 0.375f}},
        {70, 1, {0.0625f, 0, 0.0625f, 0.9375f, 0.03125f, 0.9375f}},
        {72, 0, {0.0625f, 0, 0.0625f, 0.9375f, 0.0625f, 0.9375f}},
        {77, 8 | 2, {0.9375f, 0.375f, 0.3125f, 1, 0.625f, 0.6875f}},
        {77, 4, {0.3125f, 0.375f, 0.875f, 0.6875f, 0.625f, 1}},
        {90, 0, {0.375f, 0, 0, 0.625f, 1, 1}},
        {92, 3, {7.0f / 16, 0, 0.0625f, 0.9375f, 0.5f, 0.9375f}},
        {96, 0, {0, 0, 0, 1, 0.1875f, 1}},
        {96, 4 | 2, {0.8125f, 0, 0, 1, 1, 1}},
        {200, 0, {0, 0, 0, 1, 1, 1}}, // default row
    };
    for (const ShapeCase& c : cases) {
        EXPECT_EQ(blockShapeBounds(c.id, c.meta), c.box) << "id " << int(c.id) << " meta " << int(c.meta);
    }
}

std::vector<Box> boxesAround(World& w, BlockPos p) {
    std::vector<Box> out;
    getCollidingBoxes(w, {p.x + 0.1, p.y + 0.1, p.z + 0.1, p.x + 0.9, p.y + 0.9, p.z + 0.9}, out);
    return out;
}

struct CollisionCase {
    uint8_t id, meta;
    std::vector<Box> boxes; // relative to the block at (0, 10, 0)
};

TEST(CollidingBoxes, PerBlockRules) {
    const Box cube{0, 10, 0, 1, 11, 1};
    const CollisionCase cases[] = {
        {60, 0, {cube}},                                            // farmland collides as a full cube
        {92, 0, {{1.0 / 16, 10, 0.0625, 0.9375, 10.4375, 0.9375}}}, // cake lower than its shape
        {88, 0, {{0, 10, 0, 1, 10.875, 1}}},
        {81, 0, {{0.0625, 10, 0.0625, 0.9375, 10.9375, 0.9375}}},
        {65, 2, {{0, 10, 0.875, 1, 11, 1}}}, // ladder collides
        {44, 0, {{0, 10, 0, 1, 10.5, 1}}},
        {53, 0, {{0, 10, 0, 0.5, 10.5, 1}, {0.5, 10, 0, 1, 11, 1}}},
        {34, 4, {{0, 10, 0, 0.25, 11, 1}, {0.25, 10.375, 0.25, 1, 10.625, 0.75}}},
        {30, 0, {}},
        {70, 0, {}},
        {72, 0, {}},
        {78, 0, {}},
        {50, 5, {}},
        {66, 0, {}},
        {37, 0, {}},
        {55, 0, {}},
        {63, 0, {}},
        {68, 2, {}},
        {9, 0, {}},
        {90, 0, {}},
        {36, 0, {}}, // moving piston without a record
    };
    for (const CollisionCase& c : cases) {
        World w;
        put(w, {0, 10, 0}, c.id, c.meta);
        EXPECT_EQ(boxesAround(w, {0, 10, 0}), c.boxes) << "id " << int(c.id);
    }
}

TEST(CollidingBoxes, FenceBelowTheQueryReachesIntoIt) {
    World w;
    put(w, {0, 9, 0}, 85);
    std::vector<Box> out;
    getCollidingBoxes(w, {0.2, 10.2, 0.2, 0.8, 11.8, 0.8}, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], (Box{0, 9, 0, 1, 10.5, 1}));
}

TEST(CollidingBoxes, MovingPistonBlockIsDrawnBackAlongItsFacing) {
    World w;
    put(w, {0, 10, 0}, 36);
    w.pistonMoves[{0, 10, 0}] = PistonMove{0.25f, 0.5f, 1, 0, 5, true, false};
    EXPECT_EQ(boxesAround(w, {0, 10, 0}), (std::vector<Box>{{-0.75, 10, 0, 0.25, 11, 1}}));
    w.pistonMoves[{0, 10, 0}] = PistonMove{0.25f, 0.5f, 1, 0, 5, false, false};
    EXPECT_EQ(boxesAround(w, {0, 10, 0}), (std::vector<Box>{{0.75, 10, 0, 1.75, 11, 1}}));
    w.pistonMoves[{0, 10, 0}] = PistonMove{0.25f, 0.5f, 37, 0, 5, true, false}; // a flower has no box
    EXPECT_TRUE(boxesAround(w, {0, 10, 0}).empty());
}

TEST(CollidingBoxes, LargeQueryGetsEveryBoxInVisitingOrder) {
    World w;
    for (int x = 0; x < 5; ++x)
        for (int y = 1; y < 5; ++y)
            for (int z = 0; z < 5; ++z) put(w, {x, y, z}, 1);
    std::vector<Box> out;
    EXPECT_EQ(getCollidingBoxes(w, {0, 1.5, 0, 4.5, 4.5, 4.5}, out), 100u); // no cap at 64
    ASSERT_EQ(out.size(), 100u);
    EXPECT_EQ(out[0], (Box{0, 1, 0, 1, 2, 1}));
    EXPECT_EQ(out[1], (Box{0, 1, 1, 1, 2, 2})); // z innermost
    EXPECT_EQ(out[5], (Box{0, 2, 0, 1, 3, 1})); // then y
    EXPECT_EQ(out[99], (Box{4, 4, 4, 5, 5, 5}));
}

// Short queries read their columns' chunks once per x, long ones per block;
// both skip a chunk not held and keep the order.
TEST(CollidingBoxes, ColumnsAcrossChunkEdgesShortAndLong) {
    World w;
    for (int z = -20; z < 16; ++z) put(w, {1, 5, z}, 1); // chunk z 1 (blocks 16..31) is not held
    put(w, {1, 5, 32}, 1);
    struct Case {
        double minZ, maxZ;
        int firstZ, lastZ;
        size_t count;
    };
    const Case cases[] = {
        {14.2, 17.5, 14, 15, 2},    // short, up to the missing chunk
        {-3.5, 2.5, -4, 2, 7},      // short, across the edge at 0
        {-20.0, 33.5, -20, 32, 37}, // long, over the missing chunk
    };
    for (const Case& c : cases) {
        std::vector<Box> out;
        getCollidingBoxes(w, {1.2, 5.2, c.minZ, 1.8, 5.8, c.maxZ}, out);
        ASSERT_EQ(out.size(), c.count) << c.minZ;
        EXPECT_EQ(out.front(), (Box{1, 5, double(c.firstZ), 2, 6, c.firstZ + 1.0})) << c.minZ;
        EXPECT_EQ(out.back(), (Box{1, 5, double(c.lastZ), 2, 6, c.lastZ + 1.0})) << c.minZ;
        for (size_t i = 1; i < out.size(); ++i) EXPECT_LT(out[i - 1].minZ, out[i].minZ) << c.minZ;
    }
}

// The boxes of one block: a query whose y range is inverted reads the layer
// below its bottom alone, so it covers exactly the cell (x, y, z).
std::vector<Box> boxesOfCell(World& w, int x, int y, int z) {
    std::vector<Box> out;
    getCollidingBoxes(w, {x + 0.5, y + 1.0, z + 0.5, x + 0.5, y + 0.5, z + 0.5}, out);
    return out;
}

// The query walks only the heights between the lowest and highest block of
// each column that may give a box; it must give what a walk of every cell in
// x, y, z order gives, at the floor and the ceiling of the world and wholly
// past them, across chunk edges and beside a chunk not held.
TEST(CollidingBoxes, SkippingAirGivesWhatEveryCellGives) {
    World w;
    GameRandom random(7);
    // air, stone, water, tall grass, fence, slab, stairs, lava, torch
    const uint8_t ids[] = {0, 0, 0, 0, 1, 9, 31, 85, 44, 53, 11, 50};
    for (int cx = -1; cx <= 1; ++cx) {
        for (int cz = -1; cz <= 0; ++cz) {
            if (cx != 0 || cz != -1) getOrCreateChunk(w, cx, cz); // chunk (0, -1) is not held
        }
    }
    for (int x = -6; x < 22; ++x) {
        for (int z = -6; z < 10; ++z) {
            for (int y = 0; y < kWorldHeight; ++y) {
                if (y >= 12 && y < 116) continue;
                const uint8_t id = ids[random.nextInt(sizeof ids)];
                if (id != 0 && chunkAt(w, {x, y, z}) != nullptr)
                    put(w, {x, y, z}, id, static_cast<uint8_t>(random.nextInt(4)));
            }
        }
    }
    for (int i = 0; i < 400; ++i) {
        const double x = random.nextDouble() * 30 - 8, z = random.nextDouble() * 18 - 8;
        const double y = i % 2 == 0 ? random.nextDouble() * 26 - 14 : random.nextDouble() * 26 + 114;
        const Box q{x, y, z, x + random.nextDouble() * 5, y + random.nextDouble() * 12, z + random.nextDouble() * 5};
        std::vector<Box> expected;
        for (int bx = floorToInt(q.minX); bx <= floorToInt(q.maxX); ++bx) {
            for (int by = std::max(floorToInt(q.minY) - 1, 0); by <= std::min(floorToInt(q.maxY), 127); ++by) {
                for (int bz = floorToInt(q.minZ); bz <= floorToInt(q.maxZ); ++bz) {
                    const std::vector<Box> cell = boxesOfCell(w, bx, by, bz);
                    expected.insert(expected.end(), cell.begin(), cell.end());
                }
            }
        }
        std::vector<Box> out{Box{}}; // appends after what is there
        EXPECT_EQ(getCollidingBoxes(w, q, out), expected.size()) << i;
        expected.insert(expected.begin(), Box{});
        EXPECT_EQ(out, expected) << i;
    }
}

TEST(LiquidQueries, NegativeMinimumLooksOneBlockFurther) {
    World w;
    put(w, {-2, 10, 0}, 10);
    EXPECT_TRUE(isLiquidInBox(w, {-0.5, 10.2, 0.2, 0.5, 10.8, 0.8}));
    EXPECT_FALSE(isLiquidInBox(w, {0.5, 10.2, 0.2, 1.5, 10.8, 0.8}));
    put(w, {1, 10, 0}, 9);
    EXPECT_TRUE(isLiquidInBox(w, {0.5, 10.2, 0.2, 1.5, 10.8, 0.8}));
}

TEST(LiquidQueries, WaterSurfaceByLevel) {
    struct Case {
        uint8_t id, meta;
        double bottom;
        bool inWater;
    };
    const Case cases[] = {
        {9, 4, 10.6, false}, {9, 4, 10.5, true},
        {8, 0, 10.99, true}, {8, 8 | 7, 10.99, true}, // falling water counts as full
        {8, 7, 10.2, false}, {11, 0, 10.1, false},    // lava is not water
    };
    for (const Case& c : cases) {
        World w;
        put(w, {0, 10, 0}, c.id, c.meta);
        EXPECT_EQ(isBoxInWater(w, {0.2, c.bottom, 0.2, 0.8, c.bottom + 0.3, 0.8}), c.inWater)
            << int(c.id) << "/" << int(c.meta) << " at " << c.bottom;
    }
}

constexpr RayBlocks kVisible = RayBlocks::Visible;
constexpr RayLiquids kPass = RayLiquids::PassThrough;

TEST(RayTrace, EntersByTheFaceTowardTheStart) {
    struct Case {
        Vec3 start, dir;
        BlockPos hitPos;
        uint8_t face;
        double distance;
    };
    const Case cases[] = {
        {{0.5, 10.5, 0.5}, {1, 0, 0}, {3, 10, 0}, 4, 2.5},  {{6.5, 10.5, 0.5}, {-1, 0, 0}, {3, 10, 0}, 5, 2.5},
        {{3.5, 14.5, 0.5}, {0, -1, 0}, {3, 10, 0}, 1, 3.5}, {{3.5, 5.5, 0.5}, {0, 1, 0}, {3, 10, 0}, 0, 4.5},
        {{3.5, 10.5, -3.5}, {0, 0, 1}, {3, 10, 0}, 2, 3.5}, {{3.5, 10.5, 4.5}, {0, 0, -1}, {3, 10, 0}, 3, 3.5},
    };
    for (const Case& c : cases) {
        World w;
        loadChunks(w, -1, 0);
        put(w, {3, 10, 0}, 1);
        BlockHit hit = rayTraceBlocks(w, c.start, c.dir, 20, kVisible, kPass);
        ASSERT_TRUE(hit.present);
        EXPECT_EQ(hit.pos, c.hitPos);
        EXPECT_EQ(hit.face, c.face);
        EXPECT_DOUBLE_EQ(hit.distance, c.distance);
    }
}

TEST(RayTrace, StartInsideReportsExitFaceAtDistanceZero) {
    World w;
    put(w, {0, 10, 0}, 1);
    BlockHit up = rayTraceBlocks(w, {0.5, 10.5, 0.5}, {0, 1, 0}, 5, kVisible, kPass);
    EXPECT_EQ(up, (BlockHit{0, {0, 10, 0}, 1, true}));
    BlockHit west = rayTraceBlocks(w, {0.5, 10.5, 0.5}, {-1, 0, 0}, 5, kVisible, kPass);
    EXPECT_EQ(west, (BlockHit{0, {0, 10, 0}, 4, true}));
}

TEST(RayTrace, TiesStepXBeforeYBeforeZ) {
    // From the centre of a block along (1, 1, 1) every plane is met at once:
    // the first step goes along x, so (1, 0, 0) is tested before (0, 1, 0).
    World w;
    put(w, {1, 10, 0}, 1);
    put(w, {0, 11, 0}, 1);
    put(w, {0, 10, 1}, 1);
    double k = 1 / std::sqrt(3.0);
    BlockHit hit = rayTraceBlocks(w, {0.5, 10.5, 0.5}, {k, k, k}, 5, kVisible, kPass);
    ASSERT_TRUE(hit.present);
    EXPECT_EQ(hit.pos, (BlockPos{1, 10, 0}));
    EXPECT_EQ(hit.face, 4);

    World w2;
    put(w2, {0, 11, 0}, 1);
    put(w2, {0, 10, 1}, 1);
    hit = rayTraceBlocks(w2, {0.5, 10.5, 0.5}, {0, k * std::sqrt(1.5), k * std::sqrt(1.5)}, 5, kVisible, kPass);
    ASSERT_TRUE(hit.present);
    EXPECT_EQ(hit.pos, (BlockPos{0, 11, 0})); // y before z
}

TEST(RayTrace, WhichBlocksStopIt) {
    struct Case {
        uint8_t id, meta;
        RayBlocks blocks;
        RayLiquids liquids;
        bool hit;
    };
    const Case cases[] = {
        {51, 0, kVisible, kPass, false},                 // fire
        {9, 0, kVisible, kPass, false},                  // liquids pass
        {9, 0, kVisible, RayLiquids::HitSources, true},  // a source stops it
        {8, 3, kVisible, RayLiquids::HitSources, false}, // flowing does not
        {37, 0, kVisible, kPass, true},                  // a flower is visible
        {37, 0, RayBlocks::Collidable, kPass, false},    // but has no collision
        {65, 0, RayBlocks::Collidable, kPass, true},     // ladders collide
        {70, 0, RayBlocks::Collidable, kPass, false},
        {63, 0, RayBlocks::Collidable, kPass, false},
    };
    for (const Case& c : cases) {
        World w;
        put(w, {0, 10, 0}, c.id, c.meta);
        BlockHit hit = rayTraceBlocks(w, {0.5, 12.5, 0.5}, {0, -1, 0}, 5, c.blocks, c.liquids);
        EXPECT_EQ(hit.present, c.hit) << int(c.id);
    }
}

TEST(LineOfSight, BlocksBetweenThePointsAndNotAtTheFarOne) {
    struct Case {
        const char* name;
        uint8_t id;
        RayBlocks blocks;
        Vec3 to;
        bool seen;
    };
    const Case cases[] = {
        {"stone between", 1, kVisible, {0.5, 8.5, 0.5}, false},
        {"stone between, for bodies too", 1, RayBlocks::Collidable, {0.5, 8.5, 0.5}, false},
        {"a flower is seen", 37, kVisible, {0.5, 8.5, 0.5}, false},
        {"a flower stops no body", 37, RayBlocks::Collidable, {0.5, 8.5, 0.5}, true},
        {"water never blocks", 9, kVisible, {0.5, 8.5, 0.5}, true},
        {"the block under the feet", 1, kVisible, {0.5, 11, 0.5}, true},
        {"the block under the feet, for bodies", 1, RayBlocks::Collidable, {0.5, 11, 0.5}, true},
        {"the same point", 1, kVisible, {0.5, 12.5, 0.5}, true},
    };
    for (const Case& c : cases) {
        World w;
        put(w, {0, 10, 0}, c.id);
        EXPECT_EQ(lineOfSight(w, {0.5, 12.5, 0.5}, c.to, c.blocks), c.seen) << c.name;
    }
}

TEST(RayTrace, UsesTheShapeNotTheCell) {
    World w;
    put(w, {0, 10, 0}, 60); // farmland: selected at 0.9375
    BlockHit hit = rayTraceBlocks(w, {0.5, 12.5, 0.5}, {0, -1, 0}, 5, kVisible, kPass);
    ASSERT_TRUE(hit.present);
    EXPECT_DOUBLE_EQ(hit.distance, 12.5 - 10.9375);
    // A ray passing over a torch's thin shape misses it.
    World w2;
    put(w2, {0, 10, 0}, 50, 5);
    EXPECT_FALSE(rayTraceBlocks(w2, {0.05, 10.5, -2}, {0, 0, 1}, 5, kVisible, kPass).present);
}

TEST(RayTrace, PassesUnloadedChunksAndStopsAtTheLimit) {
    World w;
    put(w, {0, 2, 0}, 1);
    // Straight down through a chunk that is not held: air all the way.
    EXPECT_FALSE(rayTraceBlocks(w, {40.5, 120.5, 40.5}, {0, -1, 0}, 200, kVisible, kPass).present);
    // Sideways out of an unloaded chunk into a loaded block.
    BlockHit hit = rayTraceBlocks(w, {-20.5, 2.5, 0.5}, {1, 0, 0}, 200, kVisible, kPass);
    ASSERT_TRUE(hit.present);
    EXPECT_EQ(hit.pos, (BlockPos{0, 2, 0}));
    EXPECT_FALSE(rayTraceBlocks(w, {-20.5, 2.5, 0.5}, {1, 0, 0}, 19, kVisible, kPass).present);
    EXPECT_FALSE(rayTraceBlocks(w, {-20.5, 2.5, 0.5}, {0, 0, 0}, 100, kVisible, kPass).present);
    // 200 blocks examined at most, whatever the distance.
    put(w, {201, 2, 0}, 1);
    EXPECT_FALSE(rayTraceBlocks(w, {1.5, 2.5, 0.5}, {1, 0, 0}, 1000, kVisible, kPass).present);
    put(w, {200, 2, 0}, 1);
    EXPECT_TRUE(rayTraceBlocks(w, {1.5, 2.5, 0.5}, {1, 0, 0}, 1000, kVisible, kPass).present);
}

} // namespace
} // namespace quarrow
