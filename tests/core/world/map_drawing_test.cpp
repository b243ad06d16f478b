#include <gtest/gtest.h>

#include <vector>

#include "core/world/map_drawing.h"
#include "core/world/world.h"

namespace quarrow {
namespace {

MapData mapAt(int32_t x, int32_t z, uint8_t scale, Dimension dimension) {
    MapData map;
    map.xCenter = x;
    map.zCenter = z;
    map.scale = scale;
    map.dimension = dimension;
    return map;
}

TEST(MapDrawing, MarkersShowTheCarriersTurnedTheHoldersWay) {
    struct Case {
        const char* name;
        MapData map;
        Dimension holder;
        std::vector<Vec3> carriers;
        std::vector<MapDecoration> markers;
    };
    MapData spinning = mapAt(8, 8, 3, Dimension::Nether);
    spinning.updateCounter = 25; // k = 2: (2 * (2 * 108401 + 121)) >> 15 is 13
    const Case cases[] = {
        {"at the centre, yaw 90 is a quarter turn",
         mapAt(8, 8, 3, Dimension::Overworld),
         Dimension::Overworld,
         {{8.5, 64, 8.5}},
         {{0, 0, 0, 4}}},
        {"in carrier order, one beyond 64 pixels left out",
         mapAt(8, 8, 3, Dimension::Overworld),
         Dimension::Overworld,
         {{8 + 8 * 70, 64, 8}, {8 - 8 * 10, 64, 8 + 8 * 20.25}, {8, 64, 8}},
         {{0, -19, 41, 4}, {0, 0, 0, 4}}},
        {"another dimension's map shows nobody",
         mapAt(8, 8, 3, Dimension::Overworld),
         Dimension::Nether,
         {{8, 64, 8}},
         {}},
        {"a nether map's needle spins with its counter", spinning, Dimension::Nether, {{8, 64, 8}}, {{0, 0, 0, 13}}},
    };
    for (Case c : cases) {
        SCOPED_TRACE(c.name);
        c.map.decorations = {{0, 1, 1, 1}}; // the last holder's markers go
        rebuildMapMarkers(c.map, 90.0f, c.holder, c.carriers);
        ASSERT_EQ(c.map.decorations.size(), c.markers.size());
        for (size_t i = 0; i < c.markers.size(); ++i) {
            const MapDecoration& got = c.map.decorations[i];
            const MapDecoration& want = c.markers[i];
            EXPECT_EQ(std::tuple(got.kind, got.x, got.z, got.rotation),
                      std::tuple(want.kind, want.x, want.z, want.rotation));
        }
    }
}

// What a pass reports changed is what it drew: the columns of the counter's
// residue, each with the first and last row it wrote.
TEST(MapDrawing, ARedrawReportsTheRowsItChanged) {
    World world;
    MapData map = mapAt(8, 8, 0, Dimension::Nether);
    const MapRedraw redraw = redrawMapStripe(world, map, {8.5, 64, 8.5});
    EXPECT_EQ(map.updateCounter, 1);
    EXPECT_TRUE(map.modified);
    ASSERT_EQ(redraw.count, 8u);
    for (size_t i = 0; i < redraw.count; ++i) {
        const ChangedColumn& c = redraw.columns[i];
        EXPECT_EQ(c.column, 1 + 16 * static_cast<int>(i));
        int first = -1, last = -1;
        for (int z = 0; z < kMapSize; ++z) {
            if (map.colors[static_cast<size_t>(z * kMapSize + c.column)] == 0) continue;
            if (first < 0) first = z;
            last = z;
        }
        EXPECT_EQ(std::pair(c.lowest, c.highest), std::pair(first, last)) << c.column;
    }
    const MapRedraw again = redrawMapStripe(world, map, {8.5, 64, 8.5});
    EXPECT_EQ(again.count, 8u); // the next residue, still blank

    MapData drawn = map;
    drawn.updateCounter = 0;
    drawn.modified = false;
    EXPECT_EQ(redrawMapStripe(world, drawn, {8.5, 64, 8.5}).count, 0u); // the same pixels again
    EXPECT_FALSE(drawn.modified);
}

} // namespace
} // namespace quarrow
