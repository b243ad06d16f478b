// Block tints from the colour maps and fixed colours, the tint of a block in
// the world, and the sprite tiles of cross-shaped blocks.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "client/render/block_tint.h"
#include "core/registry/block_ids.h"
#include "core/world/world.h"

namespace quarrow {
namespace {

using namespace block;

// Every entry names its own column and row.
ColorMaps indexedMaps() {
    ColorMaps maps;
    for (size_t i = 0; i < kColorMapEntries; ++i) {
        // The position can be read back from the colour: entry 191 * 256 + 127 holds column 127
        // and row 191.
        const auto column = static_cast<uint8_t>(i % 256), row = static_cast<uint8_t>(i / 256);
        // The third byte, 1 for grass and 2 for foliage, shows when the wrong map was read.
        maps.grass.insert(maps.grass.end(), {column, row, 1});
        maps.foliage.insert(maps.foliage.end(), {column, row, 2});
    }
    return maps;
}

TEST(BlockTint, ColourMapEntryByClimate) {
    const ColorMaps maps = indexedMaps();
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double temperature, humidity;
        uint8_t column, row;
    };
    // Temperature picks the column, humidity times temperature the row, both counted down from
    // 255. For 0.5 and 0.5 that is 0.5 * 255 = 127 and (1 - 0.25) * 255 = 191, fractions cut off.
    // Values outside 0 to 1 are clamped, and NaN counts as 0.5, so NaN with humidity 1 gives row
    // 127.
    const Case cases[] = {
        {1, 1, 0, 0},        {0, 0, 255, 255}, {0, 1, 255, 255},    {0.5, 0.5, 127, 191}, {2, 1, 0, 0},
        {-1, 0.3, 255, 255}, {1, -5, 0, 255},  {kNaN, 1, 127, 127}, {1, kNaN, 0, 127},    {kNaN, kNaN, 127, 191},
    };
    for (const Case& c : cases) {
        const Rgb rgb = colorMapEntry(maps.grass, c.temperature, c.humidity);
        EXPECT_EQ(rgb[0], c.column) << c.temperature << " " << c.humidity;
        EXPECT_EQ(rgb[1], c.row) << c.temperature << " " << c.humidity;
    }
    // An empty map gives white instead of being indexed.
    EXPECT_EQ(colorMapEntry({}, 0.5, 0.5), kWhite);
}

TEST(BlockTint, FaceColoursById) {
    const ColorMaps maps = indexedMaps();
    const Rgb grass = colorMapEntry(maps.grass, 0.5, 0.5), foliage = colorMapEntry(maps.foliage, 0.5, 0.5);
    struct Case {
        uint8_t id, metadata;
        int face;
        Rgb color;
    };
    // Grass is tinted on its top face alone. Leaves have fixed colours for bits 1 and 2 of the
    // metadata, and 3, with both set, takes that of 1. Tall grass of metadata 0 stays white.
    const Case cases[] = {
        {kGrass, 0, 1, grass},
        {kGrass, 0, 2, kWhite},
        {kGrass, 0, 0, kWhite},
        {kLeaves, 0, 3, foliage},
        {kLeaves, 1, 3, {0x61, 0x99, 0x61}},
        {kLeaves, 3, 3, {0x61, 0x99, 0x61}},
        {kLeaves, 2, 0, {0x80, 0xA7, 0x55}},
        {kTallGrass, 0, 2, kWhite},
        {kTallGrass, 1, 2, grass},
        {kTallGrass, 2, 5, grass},
        {kRedstoneWire, 7, 1, {0x80, 0, 0}},
        {kStone, 0, 1, kWhite},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(blockFaceColor(maps, c.id, c.metadata, c.face, 0.5, 0.5), c.color)
            << int(c.id) << ":" << int(c.metadata) << " face " << c.face;
    }
    EXPECT_EQ(blockFaceColor({}, kGrass, 0, 1, 0.5, 0.5), kWhite);
}

TEST(BlockTint, TintOfABlockInTheWorld) {
    const ColorMaps maps = indexedMaps();
    World world;
    // Negative coordinates round down: x -13 is -16 + 3, hence chunk -1, column 3, and z 37 is 2 *
    // 16 + 5.
    Chunk& chunk = getOrCreateChunk(world, -1, 2);
    chunk.temperature[static_cast<size_t>(columnIndex(3, 5))] = 1.0f;
    chunk.humidity[static_cast<size_t>(columnIndex(3, 5))] = 1.0f;
    const BlockPos at{-13, 70, 37}; // column (3, 5) of chunk (-1, 2)
    // Just the metadata is stored, no block id, because blockTint is given the id by its caller.
    setNibble(chunk.metadata, blockIndexOf(at), 2);
    EXPECT_EQ(blockTint(world, maps, kLeaves, at), (Rgb{0x80, 0xA7, 0x55}));
    EXPECT_EQ(blockTint(world, maps, kTallGrass, at), colorMapEntry(maps.grass, 1, 1));
    // The climate belongs to the whole column, so height 200 still reads temperature and humidity
    // 1.
    EXPECT_EQ(blockTint(world, maps, kLeaves, {-13, 200, 37}), colorMapEntry(maps.foliage, 1, 1)); // metadata 0
    EXPECT_EQ(blockTint(world, maps, kGrass, at), kWhite);              // grass particles stay untinted
    EXPECT_EQ(blockTint(world, maps, kLeaves, {100, 64, 100}), kWhite); // not loaded
}

TEST(BlockTint, SpriteTiles) {
    struct Case {
        uint8_t id, metadata, tile;
    };
    // Saplings use the low two bits: 7 gives 3, which falls back to tile 15, and 5 gives 1, tile
    // 63. Blocks without a sprite and unknown ids give 0.
    const Case cases[] = {
        {kSapling, 0, 15},   {kSapling, 1, 63},   {kSapling, 2, 79},       {kSapling, 7, 15},     {kSapling, 5, 63},
        {kWeb, 0, 11},       {kTallGrass, 0, 39}, {kTallGrass, 1, 39},     {kTallGrass, 2, 56},   {kDeadBush, 0, 55},
        {kDandelion, 0, 13}, {kRose, 0, 12},      {kBrownMushroom, 0, 29}, {kRedMushroom, 0, 28}, {kReed, 0, 73},
        {kStone, 0, 0},      {150, 3, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(spriteTextureIndex(c.id, c.metadata), c.tile) << int(c.id);
}

} // namespace
} // namespace quarrow
