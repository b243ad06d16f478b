// The block mesher's full-cube path, read back quad by quad: culling,
// lighting (flat and smooth), shades, tiles by id and metadata, partial
// heights, the grass overlay and chest fronts.
#include <algorithm>
#include <set>

#include <gtest/gtest.h>

#include "client/render/block_mesher.h"
#include "client/render/builtin_images.h"
#include "client/render/chunk_visibility.h"
#include "client/render/png_image.h"
#include "core/registry/block_ids.h"
#include "mesher_fixture.h"

namespace quarrow::test {
namespace {

using namespace block;

// The default settings light each face flatly and draw leaves and grass the plain way; the two
// below each turn one option on.
constexpr MeshSettings kFlat{};
constexpr MeshSettings kFancy{.fancyGraphics = true};
constexpr MeshSettings kSmooth{.ao = true};

// Light level to brightness, indexed 0 to 15; expected colours are built from it, so the tests do
// not spell out the curve.
const std::array<float, 16> kBrightness = brightnessTable(Dimension::Overworld);

TEST(BlockMesher, TopOfTheWorldIsLitBySkyAndTheBottomByNothing) {
    BlockWorld w;
    w.around(0, 0);
    w.world().skyDarkening = 4;
    w.set({3, 127, 3}, kStone);
    w.set({5, 0, 5}, kStone);
    const auto top = quadsOfFace(w.mesh({3, 127, 3}), 1);
    ASSERT_EQ(top.size(), 1u);
    // The cell above y 127 is outside the world and counts as full sky light, 15, less the
    // darkening of 4, which leaves 11.
    EXPECT_EQ(top[0].colors[0], litWhite(kBrightness[11]));
    const auto bottom = quadsOfFace(w.mesh({5, 0, 5}), 0);
    ASSERT_EQ(bottom.size(), 1u);
    // Below y 0 the light is 0, and downward faces are shaded by 0.5.
    EXPECT_EQ(bottom[0].colors[2], litWhite(0.5f * kBrightness[0]));
    EXPECT_EQ(bottom[0].corners[0].y, 0.0f);
}

TEST(BlockMesher, FaceTowardAnAbsentChunkIsDrawnInTheDark) {
    BlockWorld w;
    w.chunk(0, 0); // nothing around it
    // At x 15 the block touches the chunk's east border, so its face 5 looks into a chunk that
    // does not exist.
    w.set({15, 64, 8}, kStone);
    const auto quads = w.mesh({15, 64, 8});
    EXPECT_EQ(quads.size(), 6u);
    const auto east = quadsOfFace(quads, 5);
    ASSERT_EQ(east.size(), 1u);
    EXPECT_EQ(east[0].colors[0], litWhite(0.6f * kBrightness[0]));
    // The opposite face looks into the block's own chunk and gets full sky light with the same 0.6
    // shade, so the darkness to the east comes from the absent chunk.
    EXPECT_EQ(quadsOfFace(quads, 4)[0].colors[0], litWhite(0.6f * kBrightness[15]));
    EXPECT_EQ(east[0].corners[0].x, 16.0f); // column-local: the chunk's far edge
}

// Whether the face of the first block toward the second is drawn.
TEST(BlockMesher, SharedFacesByNeighbour) {
    struct Case {
        uint8_t id, neighbour;
        bool fancy, drawn;
    };
    // Glass, ice and slabs drop the face toward their own kind, but glass keeps it toward ice.
    // Leaves drop it toward leaves only with the fancy option off. Stone hides every neighbour's
    // face listed here, while leaves do not hide stone's face even with the option off.
    const Case cases[] = {
        {kGlass, kGlass, true, false},  {kGlass, kIce, true, true},       {kIce, kIce, true, false},
        {kLeaves, kLeaves, true, true}, {kLeaves, kLeaves, false, false}, {kSlab, kSlab, true, false},
        {kSlab, kStone, true, false},   {kStone, kGlass, true, true},     {kStone, kLeaves, false, true},
        {kStone, kStone, true, false},  {kGlass, kStone, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.id) << " beside " << int(c.neighbour) << " fancy " << c.fancy);
        BlockWorld w;
        w.around(0, 0);
        w.set({4, 64, 4}, c.id);
        w.set({5, 64, 4}, c.neighbour);
        // The neighbour stands at x + 1, so the shared side is face 5.
        const auto east = quadsOfFace(w.mesh({4, 64, 4}, c.fancy ? kFancy : kFlat), 5);
        EXPECT_EQ(east.size(), c.drawn ? 1u : 0u);
    }
}

TEST(BlockMesher, LeafTilesFollowTheFancyOption) {
    struct Case {
        uint8_t metadata;
        bool fancy;
        int tile;
    };
    // In each pair the plain tile is the one after the fancy tile, 53 after 52 and 133 after 132.
    // Metadata 5 draws like 1, so bit 2 has no say in the tile.
    const Case cases[] = {{0, true, 52},   {0, false, 53}, {1, true, 132},
                          {1, false, 133}, {5, true, 132}, {2, true, 52}};
    for (const Case& c : cases) {
        BlockWorld w;
        w.around(0, 0);
        w.set({4, 64, 4}, kLeaves, c.metadata);
        const auto quads = w.mesh({4, 64, 4}, c.fancy ? kFancy : kFlat);
        ASSERT_EQ(quads.size(), 6u);
        for (const RecordedQuad& q : quads) EXPECT_EQ(q.tile, c.tile) << int(c.metadata) << c.fancy;
    }
}

TEST(BlockMesher, SlabKeepsItsTopUnderAnOpaqueBlockAndShowsTheLowerHalfOfItsSides) {
    BlockWorld w;
    w.around(0, 0);
    w.set({4, 64, 4}, kSlab);
    // The stone above would hide a full block's top, but the slab's top lies half a block below it
    // and has to stay.
    w.set({4, 65, 4}, kStone);
    w.light({4, 64, 4}, 0, 0);
    w.light({4, 65, 4}, 0, 0);
    const auto quads = w.mesh({4, 64, 4});
    const auto top = quadsOfFace(quads, 1);
    ASSERT_EQ(top.size(), 1u);
    for (const Float3& c : top[0].corners) EXPECT_EQ(c.y, 64.5f);
    EXPECT_EQ(top[0].tile, 6);
    const auto side = quadsOfFace(quads, 2);
    ASSERT_EQ(side.size(), 1u);
    EXPECT_EQ(side[0].tile, 5);
    // Tile 5 is in the atlas's first row, v from 0 to 1/16. The lower half of a side therefore
    // runs from 1/16 up to 1/32, which keeps the texture from being squeezed into half the height.
    EXPECT_FLOAT_EQ(side[0].uvs[0].v, 1.0f / 16);             // the tile's bottom edge
    EXPECT_FLOAT_EQ(side[0].uvs[1].v, 1.0f / 16 - 0.5f / 16); // half way up
    // Flat light of a partial top comes from the block's own cell, which a
    // slab takes from around it: the slab's cell and the stone above are
    // dark, the cells beside it are not.
    EXPECT_EQ(top[0].colors[0], litWhite(kBrightness[15]));
}

TEST(BlockMesher, GlowstoneIsLitByItsOwnLightOnEveryFace) {
    for (bool smooth : {false, true}) {
        BlockWorld w;
        w.around(0, 0);
        // With no sky light around it, any brightness on the faces must come from the glowstone
        // itself; smooth lighting must not blend it with the dark cells either.
        w.skyLightEverywhere(0);
        w.set({4, 64, 4}, kGlowstone);
        LightCache cache;
        // The cache serves smooth lighting, so the flat pass gets none.
        const auto quads = w.mesh({4, 64, 4}, smooth ? kSmooth : kFlat, {}, smooth ? &cache : nullptr);
        ASSERT_EQ(quads.size(), 6u);
        for (const RecordedQuad& q : quads) {
            const float shade = kFaceTable[static_cast<size_t>(q.face)].shade;
            for (const auto& color : q.colors) EXPECT_EQ(color, litWhite(shade * kBrightness[15])) << smooth;
        }
    }
}

TEST(BlockMesher, GrassSidesBySnowAndFancyOption) {
    struct Case {
        uint8_t above;
        bool fancy;
        int sideTile;
        size_t quads;
    };
    const Case cases[] = {
        {kAir, true, 3, 10},       // four sides carry the overlay
        {kAir, false, 3, 6},       // plain sides in white
        {kSnowLayer, true, 68, 6}, // snowy sides, no overlay
        {kSnowBlock, true, 68, 5}, // the top is hidden too
    };
    ColorMaps maps;
    // Every entry has the same colour, so the result does not depend on which one the mesher looks
    // up; the three bytes are red, green and blue.
    for (size_t i = 0; i < kColorMapEntries; ++i) maps.grass.insert(maps.grass.end(), {10, 200, 30});
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.above) << " fancy " << c.fancy);
        BlockWorld w;
        w.around(0, 0);
        w.set({4, 64, 4}, kGrass);
        w.set({4, 65, 4}, c.above);
        const auto quads = w.mesh({4, 64, 4}, c.fancy ? kFancy : kFlat, maps);
        EXPECT_EQ(quads.size(), c.quads);
        const auto sides = quadsOfFace(quads, 3);
        ASSERT_FALSE(sides.empty());
        EXPECT_EQ(sides[0].tile, c.sideTile);
        // The side's own quad stays untinted even with the overlay on; the grass colour goes on
        // the second quad.
        EXPECT_EQ(sides[0].colors[0], litWhite(0.8f * kBrightness[15])); // white
        // Two quads on one side mean fancy grass: the plain side comes first, then the overlay on
        // exactly the same corners, so the order in the mesh decides which lies on top.
        if (sides.size() == 2) {
            EXPECT_EQ(sides[1].tile, 38);
            EXPECT_EQ(sides[1].corners, sides[0].corners);
            // Green is the channel to check: shade times brightness times 200/255, scaled to a
            // byte and cut to a whole number.
            EXPECT_EQ(sides[1].colors[0][1], static_cast<uint8_t>(0.8f * kBrightness[15] * (200 / 255.0f) * 255.0f));
        }
        if (c.above == kAir) {
            const auto top = quadsOfFace(quads, 1);
            ASSERT_EQ(top.size(), 1u);
            // The top is tinted with the fancy option off as well.
            EXPECT_EQ(top[0].colors[0][0], static_cast<uint8_t>(kBrightness[15] * (10 / 255.0f) * 255.0f));
        }
    }
}

// A chest with a chest at z+1 and stone at x-1 shows its front on face 5,
// and the partner the other half of it.
TEST(BlockMesher, DoubleChestFrontsMatch) {
    BlockWorld w;
    w.around(0, 0);
    w.set({4, 64, 4}, kChest);
    w.set({4, 64, 5}, kChest);
    w.set({3, 64, 4}, kStone);
    // Gives the tile of the first quad on the face, or -1 when that face is not drawn, which
    // matches no expected tile.
    const auto tileOf = [&](BlockPos p, int face) {
        for (const RecordedQuad& q : w.mesh(p)) {
            if (q.face == face) return q.tile;
        }
        return -1;
    };
    // Seen from +x, the chest at z 5 is on the left. It gets 41 and its partner 42, neighbours in
    // the atlas, so the halves join up.
    EXPECT_EQ(tileOf({4, 64, 4}, 5), 42);
    EXPECT_EQ(tileOf({4, 64, 5}, 5), 41);
    // The back uses the tiles one row further down: from -x, z 5 is on the right, and 42 + 16 is
    // 58.
    EXPECT_EQ(tileOf({4, 64, 5}, 4), 58);
    EXPECT_EQ(tileOf({4, 64, 4}, 1), 25);
    EXPECT_EQ(tileOf({4, 64, 4}, 2), 26);
    // Alone with stone on its x-1 side, a chest faces +x.
    BlockWorld single;
    single.around(0, 0);
    single.set({4, 64, 4}, kChest);
    single.set({3, 64, 4}, kStone);
    EXPECT_EQ(quadsOfFace(single.mesh({4, 64, 4}), 5)[0].tile, 27);
    EXPECT_EQ(quadsOfFace(single.mesh({4, 64, 4}), 3)[0].tile, 26);
}

TEST(BlockMesher, TilesByIdAndMetadata) {
    struct Case {
        uint8_t id, metadata;
        std::array<int, 6> tiles;
    };
    // The tiles are listed by face number: bottom, top, -z, +z, -x, +x. A dispenser with metadata
    // 4 has its front, 46, on face 4, while 9 names no side and leaves every side plain. Pumpkin 7
    // has no face tile either, so the value is not wrapped round to a valid direction.
    const Case cases[] = {
        {kLog, 0, {21, 21, 20, 20, 20, 20}},
        {kLog, 2, {21, 21, 117, 117, 117, 117}},
        {kWool, 0, {64, 64, 64, 64, 64, 64}},
        {kWool, 14, {129, 129, 129, 129, 129, 129}},
        {kWool, 1, {210, 210, 210, 210, 210, 210}},
        {kDispenser, 4, {62, 62, 45, 45, 46, 45}},
        {kDispenser, 9, {62, 62, 45, 45, 45, 45}},
        {kFurnace, 0, {62, 62, 45, 44, 45, 45}},
        {kBurningFurnace, 5, {62, 62, 45, 45, 45, 61}},
        {kPumpkin, 1, {102, 102, 118, 118, 119, 118}},
        {kJackOLantern, 2, {102, 102, 120, 118, 118, 118}},
        {kPumpkin, 7, {102, 102, 118, 118, 118, 118}},
        {kDoubleSlab, 1, {208, 176, 192, 192, 192, 192}},
        {kDoubleSlab, 9, {6, 6, 5, 5, 5, 5}},
        {kFarmland, 0, {2, 87, 2, 2, 2, 2}},
        {kFarmland, 3, {2, 86, 2, 2, 2, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.id) << ":" << int(c.metadata));
        BlockWorld w;
        w.around(0, 0);
        w.set({4, 64, 4}, c.id, c.metadata);
        const auto quads = w.mesh({4, 64, 4});
        ASSERT_EQ(quads.size(), 6u);
        // Quads may come in any order, since each is looked up by its own face number.
        for (const RecordedQuad& q : quads) EXPECT_EQ(q.tile, c.tiles[static_cast<size_t>(q.face)]) << q.face;
    }
}

TEST(BlockMesher, CactusPullsItsSidesInward) {
    BlockWorld w;
    w.around(0, 0);
    w.set({4, 64, 4}, kCactus);
    const auto quads = w.mesh({4, 64, 4});
    // The sides stand 1/16 in from the cell's edge, 4 + 0.0625 and 5 - 0.0625, while the top still
    // reaches the full width at x 5.
    EXPECT_EQ(quadsOfFace(quads, 4)[0].corners[0].x, 4.0625f);
    EXPECT_EQ(quadsOfFace(quads, 3)[0].corners[0].z, 4.9375f);
    EXPECT_EQ(quadsOfFace(quads, 1)[0].corners[0].x, 5.0f);
}

// A corner whose two side cells both occlude takes the first side's light
// in place of the diagonal cell's.
TEST(BlockMesher, SmoothLightCornerSkipsTheDiagonalBehindTwoOccluders) {
    BlockWorld w;
    w.around(0, 0);
    w.set({4, 64, 4}, kStone);
    // Over the top face's corner 2 (x 0, z 0): stone at x-1 and z-1 in the layer above.
    w.set({3, 65, 4}, kStone);
    w.set({4, 65, 3}, kStone);
    // Each cell set to stone is also made dark by hand, so that the corner sums below have known
    // terms.
    w.light({3, 65, 4}, 0, 0);
    w.light({4, 65, 3}, 0, 0);
    LightCache cache;
    ChunkCache c = buildChunkCache(w.world(), 0, 0);
    // The cache is reset before use and then attached by pointer, so it has to outlive the
    // sampling.
    cache.reset();
    c.lightCache = &cache;
    const std::array<float, 4> corners = smoothFaceLight(c, 1, {4, 64, 4}, 0);
    const float b15 = kBrightness[15], b0 = kBrightness[0];
    // The corner averages four cells: the lit one above the block, the two dark sides and the
    // diagonal. The diagonal is itself lit and would make two bright terms; replaced by the first
    // side's value, it leaves one.
    EXPECT_FLOAT_EQ(corners[2], 0.25f * (b15 + b0 + b0 + b0));
    EXPECT_FLOAT_EQ(corners[0], b15);
    EXPECT_FLOAT_EQ(corners[1], 0.25f * (b15 + b15 + b0 + b15)); // corner (1, 0): z-1 side dark
    EXPECT_EQ(lightSample(c, {3, 65, 4}).occluder, true);
    EXPECT_EQ(lightSample(c, {4, 66, 4}).occluder, false);
}

TEST(BlockMesher, SlabsAndStairsTakeTheLightAroundThem) {
    BlockWorld w;
    w.around(0, 0);
    // With the sky dark everywhere, the levels set by hand below are the whole light in the test.
    w.skyLightEverywhere(0);
    w.set({4, 64, 4}, kWoodStairs);
    w.light({4, 64, 4}, 0, 0);
    w.light({4, 64, 5}, 0, 9);
    w.light({4, 63, 4}, 0, 14); // below does not count
    ChunkCache c = buildChunkCache(w.world(), 0, 0);
    // The stairs' own cell holds 0, so the 9 is taken from the neighbour at z + 1; the raw reading
    // next to it shows that the stored level is unchanged.
    EXPECT_EQ(renderLightAt(c, {4, 64, 4}), 9);
    EXPECT_EQ(rawLightAt(c, {4, 64, 4}), 0);
    // Heights outside the world have fixed levels: 15 above the top and 0 below the bottom.
    EXPECT_EQ(rawLightAt(c, {4, 128, 4}), 15);
    EXPECT_EQ(rawLightAt(c, {4, -1, 4}), 0);
}

TEST(BlockMesher, OverrideTileAndDrawAllFaces) {
    BlockWorld w;
    w.around(0, 0);
    w.set({4, 64, 4}, kStone);
    // Stone on all six sides hides every face, so the ordinary mesh is empty and any quad after
    // that is owed to drawAllFaces.
    for (auto p : {BlockPos{3, 64, 4}, BlockPos{5, 64, 4}, BlockPos{4, 63, 4}, BlockPos{4, 65, 4}, BlockPos{4, 64, 3},
                   BlockPos{4, 64, 5}}) {
        w.set(p, kStone);
    }
    EXPECT_TRUE(w.mesh({4, 64, 4}).empty());
    const auto quads = w.mesh({4, 64, 4}, {.overrideTile = 243, .overrideTileOn = true, .drawAllFaces = true});
    ASSERT_EQ(quads.size(), 6u);
    for (const RecordedQuad& q : quads) EXPECT_EQ(q.tile, 243);
}

TEST(BlockMesher, ShadeAndAnaglyphArithmetic) {
    // The packed value reads alpha, blue, green, red from the high byte down: red 255 is the final
    // FF, green 128 the 80 before it, and alpha is full.
    EXPECT_EQ(shadeColor(1.0f, {255, 128, 0}), 0xFF0080FFu);
    // Half of 255 is 127.5, cut down to 127, or 7F.
    EXPECT_EQ(shadeColor(0.5f, {255, 255, 255}), 0xFF7F7F7Fu);
    // Pure green spreads into red as 59 hundredths and stays in green as 70 hundredths: 150.45 and
    // 178.5, cut to 150 and 178. White must come through unchanged.
    EXPECT_EQ(anaglyphMix(Rgb{0, 255, 0}), (Rgb{150, 178, 0}));
    EXPECT_EQ(anaglyphMix(Rgb{255, 255, 255}), (Rgb{255, 255, 255}));
}

TEST(BlockMesher, SignsAndMovingPistonsGiveNoQuads) {
    BlockWorld w;
    w.around(0, 0);
    for (uint8_t id : {kSignPost, kWallSign, kMovingPiston}) {
        w.set({4, 64, 4}, id);
        EXPECT_TRUE(w.mesh({4, 64, 4}).empty()) << int(id);
    }
}

} // namespace
} // namespace quarrow::test

namespace quarrow::test {
namespace {

// Line-of-sight culling takes opaque cubes to hide what lies behind them:
// every tile they are drawn with is opaque in the built-in atlas.
TEST(BlockMesher, OpaqueCubesWearOpaqueTiles) {
    const auto bytes = findEmbeddedFile(builtinImages(), "terrain.png");
    ASSERT_TRUE(bytes.has_value());
    const auto atlas = decodePng(*bytes);
    ASSERT_TRUE(atlas.has_value());
    std::set<int> tiles;
    for (int id = 1; id < 256; ++id) {
        if (!isOpaqueCube(static_cast<uint8_t>(id))) continue;
        for (uint8_t metadata = 0; metadata < 16; ++metadata) {
            // Some blocks choose tiles by what stands beside them, as double chests do, so each id
            // and metadata is meshed with three different neighbours.
            for (uint8_t beside : {block::kAir, block::kChest, block::kStone}) {
                BlockWorld w;
                w.around(0, 0);
                w.set({4, 64, 4}, static_cast<uint8_t>(id), metadata);
                w.set({4, 64, 5}, beside);
                for (const RecordedQuad& q : w.mesh({4, 64, 4}, {.fancyGraphics = true})) {
                    if (q.tile != 38) tiles.insert(q.tile); // the grass overlay lies over an opaque tile
                }
            }
        }
    }
    // Guards the loops below, which would pass without checking anything if no tiles had been
    // collected.
    EXPECT_GT(tiles.size(), 50u);
    const std::span<const uint8_t> listed = opaqueCubeTiles();
    // A binary search finds a tile only if opaqueCubeTiles is in ascending order, so new entries
    // must keep that order.
    for (int tile : tiles) EXPECT_TRUE(std::binary_search(listed.begin(), listed.end(), tile)) << "unlisted " << tile;
    EXPECT_TRUE(opaqueCubeTilesAreOpaque(atlas->pixels, atlas->width, atlas->height));
    Image seeThrough = *atlas;
    // Row 5, column 20 of a 256-wide atlas with four bytes per texel; column 20 falls in the
    // second tile of the first row, and the + 3 picks alpha.
    seeThrough.pixels[(size_t{5} * 256 + 20) * 4 + 3] = 25; // one texel of stone (tile 1) the alpha test drops
    EXPECT_FALSE(opaqueCubeTilesAreOpaque(seeThrough.pixels, 256, 256));
    Image glass = *atlas;
    // Row 51 and column 19 lie in tile row 3, column 1, and 3 * 16 + 1 is 49.
    glass.pixels[(size_t{48} + 3) * 256 * 4 + (16 + 3) * 4 + 3] = 0; // tile 49: glass is no opaque cube
    EXPECT_TRUE(opaqueCubeTilesAreOpaque(glass.pixels, 256, 256));
    for (int tile : tiles) {
        int transparent = 0;
        for (uint32_t y = 0; y < 16; ++y) {
            for (uint32_t x = 0; x < 16; ++x) {
                // The low four bits of a tile number are its column and the rest its row, so tile
                // 17 starts at texel (16, 16). Alpha up to 25 counts as transparent, the same
                // limit as in the altered stone above.
                transparent += atlas->pixel((tile & 15) * 16 + x, (tile >> 4) * 16 + y)[3] <= 25 ? 1 : 0;
            }
        }
        EXPECT_EQ(transparent, 0) << "tile " << tile;
    }
}

} // namespace
} // namespace quarrow::test
