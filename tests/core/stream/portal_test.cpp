#include <gtest/gtest.h>

#include "core/gen/terrain_generator.h"
#include "core/records/player_entity.h"
#include "core/registry/block_ids.h"
#include "core/stream/portal.h"
#include "core/world/world.h"

namespace quarrow {
namespace {

void put(World& w, BlockPos p, uint8_t id) {
    Chunk* c = &getOrCreateChunk(w, p.x >> 4, p.z >> 4);
    c->setBlockId(blockIndexOf(p), id);
}

void loadArea(World& w, int fromChunk, int toChunk) {
    for (int cx = fromChunk; cx <= toChunk; ++cx)
        for (int cz = fromChunk; cz <= toChunk; ++cz) getOrCreateChunk(w, cx, cz);
}

void portalColumn(World& w, int x, int z, int bottom, int top) {
    for (int y = bottom; y <= top; ++y) put(w, {x, y, z}, block::kPortal);
}

TEST(FindPortal, MeasuresFromTheBottomOfTheColumn) {
    World w;
    portalColumn(w, 3, 3, 40, 42);
    auto at = findPortal(w, {3.5, 42.5, 3.5});
    ASSERT_TRUE(at.has_value());
    EXPECT_EQ(*at, (Vec3{3.5, 40.5, 3.5}));
    EXPECT_FALSE(findPortal(w, {300, 40, 300}).has_value()); // beyond 128 blocks
}

TEST(FindPortal, TiesGoToTheSmallerXThenZ) {
    World w;
    portalColumn(w, 8, 0, 40, 40);
    portalColumn(w, 0, 0, 40, 40);
    portalColumn(w, 4, -4, 40, 40);
    // (0,0) and (8,0) are both 4 away from x = 4.5, z = 0.5; (4,-4) is 4.5 away.
    auto at = findPortal(w, {4.5, 40.5, 0.5});
    ASSERT_TRUE(at.has_value());
    EXPECT_EQ(*at, (Vec3{0.5, 40.5, 0.5}));
    World w2;
    portalColumn(w2, 0, 8, 40, 40);
    portalColumn(w2, 0, 0, 40, 40);
    at = findPortal(w2, {0.5, 40.5, 4.5});
    ASSERT_TRUE(at.has_value());
    EXPECT_EQ(*at, (Vec3{0.5, 40.5, 0.5}));
}

TEST(FindPortal, ScansOnlyLoadedChunksAndSeesAcrossChunkBorders) {
    World w;
    portalColumn(w, -1, -1, 50, 52); // chunk (-1, -1)
    auto at = findPortal(w, {20.5, 60, 20.5});
    ASSERT_TRUE(at.has_value());
    EXPECT_EQ(*at, (Vec3{-0.5, 50.5, -0.5}));
}

TEST(PortalArrival, StepsIntoAnExistingPortal) {
    World w;
    loadArea(w, -2, 2);
    portalColumn(w, 5, 5, 40, 42);
    PlayerEntity player;
    player.base.pos = {2.3, 64, 7.9};
    player.base.motion = {0.4, -0.2, 0.1};
    ASSERT_TRUE(arriveThroughPortal(w, player).has_value());
    EXPECT_EQ(player.base.pos, (Vec3{5.5, 40.5, 5.5}));
    EXPECT_EQ(player.base.prevPos, player.base.pos);
    EXPECT_EQ(player.base.motion, (Vec3{}));
    EXPECT_EQ(blockIdAt(w, {2, 64, 7}), 0); // nothing was built
}

TEST(PortalArrival, StandsOnTheSeamOfATwoWidePortal) {
    World w;
    loadArea(w, -1, 1);
    portalColumn(w, 10, 5, 40, 42);
    portalColumn(w, 11, 5, 40, 42);
    PlayerEntity player;
    player.base.pos = {10.7, 40.2, 5.5};
    ASSERT_TRUE(arriveThroughPortal(w, player).has_value());
    EXPECT_EQ(player.base.pos, (Vec3{11.0, 40.5, 5.5}));
    World wz;
    loadArea(wz, -1, 1);
    portalColumn(wz, 3, 7, 40, 42);
    portalColumn(wz, 3, 8, 40, 42);
    player.base.pos = {3.5, 41, 7.2};
    ASSERT_TRUE(arriveThroughPortal(wz, player).has_value());
    EXPECT_EQ(player.base.pos, (Vec3{3.5, 40.5, 8.0}));
}

void expectFrame(World& w, int x, int y, int z, int wx, int wz) {
    for (int i = 0; i <= 3; ++i) {
        for (int h = -1; h <= 3; ++h) {
            bool edge = i == 0 || i == 3 || h == -1 || h == 3;
            BlockPos cell{x + (i - 1) * wx, y + h, z + (i - 1) * wz};
            EXPECT_EQ(blockIdAt(w, cell), edge ? block::kObsidian : block::kPortal)
                << cell.x << "," << cell.y << "," << cell.z;
        }
    }
}

TEST(PortalArrival, BuildsAPlatformAtTheClampsWhenNothingQualifies) {
    struct Case {
        double playerY;
        int platformY;
    };
    for (Case c : {Case{20.0, 70}, Case{125.0, 118}, Case{90.7, 90}}) {
        World w; // loaded but empty: no floor anywhere within 16 blocks
        loadArea(w, -2, 2);
        PlayerEntity player;
        player.base.pos = {4.5, c.playerY, 4.5};
        ASSERT_TRUE(arriveThroughPortal(w, player).has_value());
        const int y = c.platformY;
        // Obsidian floor: three rows across, two cells along the width (z).
        for (int r = -1; r <= 1; ++r)
            for (int i = 0; i <= 1; ++i) EXPECT_EQ(blockIdAt(w, {4 - r, y - 1, 4 + i}), block::kObsidian) << r << i;
        expectFrame(w, 4, y, 4, 0, 1);
        EXPECT_EQ(player.base.pos, (Vec3{4.5, y + 0.5, 5.0})) << c.playerY; // on the seam of the new portal
        EXPECT_EQ(player.base.prevPos, player.base.pos);
    }
}

// Eight times a nether position near its edge lies far beyond the
// overworld's: the arrival is at the overworld's corner instead, searched
// and built in the chunks inside it.
TEST(PortalArrival, ArrivalBeyondTheWorldsEdgeIsAtTheEdge) {
    constexpr double kLimit = 1 << 25;
    World w;
    w.generator = makeTerrainGenerator(initTerrainGenerator(Dimension::Overworld, 99));
    PlayerEntity player;
    player.base.pos = {8 * kLimit, 64, -8 * kLimit - 0.5};
    ASSERT_TRUE(arriveThroughPortal(w, player).has_value());
    EXPECT_LE(player.base.pos.x, kLimit);
    EXPECT_GE(player.base.pos.x, kLimit - kPortalSearchRadius);
    EXPECT_GE(player.base.pos.z, -kLimit);
    EXPECT_LE(player.base.pos.z, -kLimit + kPortalSearchRadius);
    EXPECT_EQ(player.base.prevPos, player.base.pos);
    EXPECT_TRUE(findPortal(w, player.base.pos).has_value());
    for (const auto& [key, chunk] : w.chunks) {
        EXPECT_LE(chunk->cx, (1 << 21) + 1);
        EXPECT_GE(chunk->cz, -(1 << 21) - 1);
    }
}

TEST(PortalArrival, BuildsOnTheNearestSiteOfAFloor) {
    World w;
    loadArea(w, -2, 2);
    for (int x = -20; x <= 20; ++x)
        for (int z = -20; z <= 20; ++z) put(w, {x, 30, z}, block::kStone);
    PlayerEntity player;
    player.base.pos = {0.5, 31, 0.5};
    ASSERT_TRUE(arriveThroughPortal(w, player).has_value());
    auto at = findPortal(w, player.base.pos);
    ASSERT_TRUE(at.has_value());
    EXPECT_EQ(player.base.pos, *at);
    EXPECT_DOUBLE_EQ(player.base.pos.y, 31.5); // the portal stands on the floor's site at y 31
    int portals = 0;
    for (int x = -3; x <= 3; ++x)
        for (int z = -3; z <= 3; ++z)
            for (int y = 31; y <= 33; ++y) portals += blockIdAt(w, {x, y, z}) == block::kPortal;
    EXPECT_EQ(portals, 6);
}

TEST(PortalSite, AFailedFirstOrientationEndsTheCandidate) {
    // A floor strip along x: a portal fits only along x (orientation 1), and
    // orientation 0 fails at its very first cell, so with orientation 0 tried
    // first no candidate ever reaches orientation 1.
    World w;
    loadArea(w, -3, 3);
    for (int x = -20; x <= 20; ++x) put(w, {x, 30, 0}, block::kStone);
    PortalSite fromZero = findPortalSite(w, {0.5, 31, 0.5}, 0, 2, 1);
    EXPECT_FALSE(fromZero.found);
    PortalSite fromOne = findPortalSite(w, {0.5, 31, 0.5}, 1, 2, 1);
    ASSERT_TRUE(fromOne.found);
    EXPECT_EQ(fromOne.orientation, 1);
    EXPECT_EQ(fromOne.y, 31);
    EXPECT_EQ(fromOne.z, 0);
    EXPECT_EQ(fromOne.x, 0);
    EXPECT_DOUBLE_EQ(fromOne.distanceSq, 0.25); // measured from the cell's centre, y 31.5
}

TEST(PortalSite, NeedsFourCellsOfHeadroom) {
    World w;
    loadArea(w, -2, 2);
    for (int x = -20; x <= 20; ++x)
        for (int z = -20; z <= 20; ++z) {
            put(w, {x, 30, z}, block::kStone);
            put(w, {x, 34, z}, block::kStone); // a ceiling three cells up: no room under it
        }
    PortalSite site = findPortalSite(w, {0.5, 31, 0.5}, 0, 4, 3);
    ASSERT_TRUE(site.found);
    EXPECT_EQ(site.y, 35); // only the ceiling's roof qualifies
    put(w, {0, 34, 0}, 0); // a hole in the ceiling is not enough either
    EXPECT_EQ(findPortalSite(w, {0.5, 31, 0.5}, 0, 4, 3).y, 35);
}

} // namespace
} // namespace quarrow
