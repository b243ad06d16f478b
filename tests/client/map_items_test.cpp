// Carried maps in single player: the marker of each, and the stripe the
// selected one draws from the blocks around the player.
#include "client/app/map_items.h"

#include <gtest/gtest.h>

#include <memory>

#include "client/app/app_state.h"
#include "client/weather_fixture.h"
#include "core/registry/item_ids.h"

namespace quarrow::test {
namespace {

class MapItemsTest : public ::testing::Test {
protected:
    MapItemsTest() {
        makeChunks(app->world, -4, 4, -4, 4, 64);
        app->player->base.pos = {8.5, 64, 8.5};
        app->player->base.entityId = 7;
        app->player->selectedSlot = 0;
    }

    // A map of id in the slot, centred on (x, z), at the scale.
    MapData& carry(int slot, uint16_t id, int32_t x, int32_t z, uint8_t scale = 0,
                   Dimension dimension = Dimension::Overworld) {
        app->player->inventory[static_cast<size_t>(slot)] = {item::kMap, true, id, 1, true};
        MapData& map = **getMapData(app->world, id);
        map.xCenter = x;
        map.zCenter = z;
        map.scale = scale;
        map.dimension = dimension;
        return map;
    }
    uint8_t pixel(const MapData& map, int x, int z) { return map.colors[static_cast<size_t>(z * kMapSize + x)]; }
    void tick(int n = 1) {
        for (int i = 0; i < n; ++i) ASSERT_TRUE(tickMapItems(*app).has_value());
    }

    std::unique_ptr<AppState> app = std::make_unique<AppState>();
};

TEST_F(MapItemsTest, MarkersAndRedrawsByWhereTheMapIs) {
    struct Case {
        const char* name;
        int slot;
        Dimension dimension;
        int32_t centreX;
        bool marker, redrawn;
    };
    const Case cases[] = {
        {"selected", 0, Dimension::Overworld, 8, true, true},
        {"carried but not selected: the marker only", 5, Dimension::Overworld, 8, true, false},
        {"another dimension's: neither", 0, Dimension::Nether, 8, false, false},
        {"more than 64 pixels away: no marker", 0, Dimension::Overworld, 8 + 70, false, true},
    };
    uint16_t id = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app->player->inventory = {};
        MapData& map = carry(c.slot, id++, c.centreX, 8, 0, c.dimension);
        tick();
        EXPECT_EQ(map.decorations.size(), c.marker ? 1u : 0u);
        EXPECT_EQ(map.updateCounter, c.redrawn ? 1 : 0);
        ASSERT_EQ(app->mapViewers[map.mapId].size(), 1u); // the entry stays
        EXPECT_EQ(app->mapViewers[map.mapId][0].entityId, 7);
    }
}

TEST_F(MapItemsTest, TheMarkerFollowsThePlayerAndLeavesWhenDead) {
    MapData& map = carry(3, 1, 0, 0, 1);
    app->player->base.pos = {20, 64, -8};
    app->player->yaw = 90;
    tick();
    ASSERT_EQ(map.decorations.size(), 1u);
    EXPECT_EQ(map.decorations[0].x, 20);
    EXPECT_EQ(map.decorations[0].z, -7); // int(-7.5) truncates toward zero
    EXPECT_EQ(map.decorations[0].rotation, 4);
    app->player->health = 0;
    tick();
    EXPECT_TRUE(map.decorations.empty());
    EXPECT_TRUE(app->mapViewers[1].empty());
}

// A nether map draws its pattern everywhere, so every written pixel shows:
// at scale 1 the disc has radius 32 pixels, drawn whole in sixteen passes.
TEST_F(MapItemsTest, TheDiscsEdgeRingIsCheckered) {
    app->currentDimension = Dimension::Nether;
    MapData& map = carry(0, 1, 8, 8, 1, Dimension::Nether);
    tick(16);
    const int px = 64, pz = 64;
    int ringOdd = 0, ringEven = 0, innerBlank = 0, outside = 0;
    for (int x = 0; x < kMapSize; ++x) {
        for (int z = 0; z < kMapSize; ++z) {
            const int d2 = (x - px) * (x - px) + (z - pz) * (z - pz);
            const bool drawn = pixel(map, x, z) != 0;
            if (d2 >= 32 * 32) outside += drawn;
            else if (d2 > 30 * 30) ((x + z) & 1 ? ringOdd : ringEven) += drawn;
            else innerBlank += !drawn;
        }
    }
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(ringEven, 0);
    EXPECT_GT(ringOdd, 100);
    EXPECT_EQ(innerBlank, 0);
    EXPECT_TRUE(map.modified);
}

// Row -1 is read for the shading of row 0 and never written: a cliff just
// north of the picture darkens its first row.
TEST_F(MapItemsTest, RowMinusOneShadesRowZero) {
    MapData& map = carry(0, 1, 8, 8 + 64, 0); // picture rows 0..127 are z 8..135, the player at row 0
    for (int32_t x = -64; x < 64; ++x) {
        for (int y = 64; y < 100; ++y) chunkAt(app->world, {x, y, 7})->setBlockId(blockIndexOf({x, y, 7}), 1);
    }
    for (int32_t cx = -4; cx <= 3; ++cx) recomputeHeightMap(*getChunk(app->world, cx, 0));
    tick(16);
    // Stone is colour 11; lower than the row before it, so the darker shade 0.
    EXPECT_EQ(pixel(map, 64, 0) >> 2, 11);
    EXPECT_EQ(pixel(map, 64, 0) & 3, 0);
    EXPECT_EQ(pixel(map, 64, 1) & 3, 1); // flat on from there
}

} // namespace
} // namespace quarrow::test
