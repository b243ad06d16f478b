#include <gtest/gtest.h>

#include <vector>

#include "core/world/chunk.h"
#include "core/world/light.h"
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

// One world drawn by the server's rules and by the client's: the same bytes
// wherever no coloured block stands in the height-map cell and no liquid
// tops the column; a flower there, and a pool's depth, are where they part.
TEST(MapDrawing, ServerAndClientRulesDrawTheSameColumns) {
    World world;
    for (int32_t cx = -1; cx <= 1; ++cx) {
        for (int32_t cz = -1; cz <= 1; ++cz) {
            Chunk& c = getOrCreateChunk(world, cx, cz);
            for (int x = 0; x < 16; ++x) {
                for (int z = 0; z < 16; ++z) {
                    const int top = 60 + (x * 3 + z) % 7; // hills, for every shade
                    for (int y = 0; y < top; ++y) c.setBlockId(blockIndex(x, y, z), y + 1 == top ? 2 : 1);
                }
            }
        }
    }
    const BlockPos flower{3, 0, 4}, pool{10, 0, 12};
    Chunk& home = *getChunk(world, 0, 0);
    const int flowerY = 60 + (3 * 3 + 4) % 7, poolTop = 60 + (10 * 3 + 12) % 7;
    home.setBlockId(blockIndex(flower.x, flowerY, flower.z), 37);
    for (int y = poolTop - 4; y < poolTop; ++y) home.setBlockId(blockIndex(pool.x, y, pool.z), 9);
    for (const auto& [key, chunk] : world.chunks) recomputeHeightMap(*chunk);

    MapData server = mapAt(8, 8, 0, Dimension::Overworld), client = server;
    for (int i = 0; i < 16; ++i) {
        redrawMapStripe(world, server, {8.5, 64, 8.5}, kServerMapRules);
        redrawMapStripe(world, client, {8.5, 64, 8.5}, kClientMapRules);
    }
    const auto at = [](const MapData& m, BlockPos p) {
        return m.colors[static_cast<size_t>((p.z - 8 + 64) * kMapSize + p.x - 8 + 64)];
    };
    int compared = 0;
    for (int32_t x = -16; x < 32; ++x) {
        for (int32_t z = -16; z < 32; ++z) {
            const BlockPos p{x, 0, z};
            // The pixels after a differing one take its height for their shade.
            if ((x == flower.x && (z == flower.z || z == flower.z + 1)) || (x == pool.x && z == pool.z)) continue;
            ASSERT_EQ(at(server, p), at(client, p)) << x << " " << z;
            ASSERT_NE(at(server, p), 0) << x << " " << z;
            ++compared;
        }
    }
    EXPECT_EQ(compared, 48 * 48 - 3);
    EXPECT_EQ(at(server, flower) >> 2, 1); // grass under the flower
    EXPECT_EQ(at(client, flower) >> 2, 7); // the flower itself
    EXPECT_EQ(at(server, pool) >> 2, 12);
    EXPECT_EQ(at(client, pool) >> 2, 12);
    // Four blocks of water on an even checker square: depth 4 for the
    // server (0.4, light), 5 counted with the top for the client (0.5, mid).
    EXPECT_EQ(((pool.x + pool.z) & 1), 0);
    EXPECT_EQ(at(server, pool) & 3, 2);
    EXPECT_EQ(at(client, pool) & 3, 1);
}

} // namespace
} // namespace quarrow
