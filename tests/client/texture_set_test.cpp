// The texture table and the image helpers that need no GL: the anaglyph
// mix, the colour maps and the icon tiles.
#include "client/render/texture_set.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "art.h"
#include "client/render/png_image.h"

namespace quarrow {
namespace {

// The texture table is compared with its ids and file names, and the image helpers run on built-in
// PNGs. Icon tiles and colour maps are checked against decodePng, so the expected bytes are taken
// from the same image at positions worked out by hand. Bad input must come back as an error value,
// and the colour map tells a file it cannot decode from one of the wrong size.
TEST(TextureTable, RowsFollowTheirIdsAndSampleAsNamed) {
    // A row can be found by using its id as the index only while this order holds; one inserted
    // out of place would give later ids the wrong file.
    for (size_t i = 0; i < kTextureCount; ++i) EXPECT_EQ(size_t(kTextureRows[i].id), i) << "row " << i;
    for (const TextureRow& row : kTextureRows) {
        const std::string_view name = textureFileName(row.id);
        const bool repeats = name == "gui/background.png" || name == "environment/clouds.png" ||
                             name == "environment/rain.png" || name == "environment/snow.png" ||
                             name == "misc/water.png";
        const TextureSampling expected = name == "misc/pumpkinblur.png" ? TextureSampling::LinearClamp
                                         : repeats                      ? TextureSampling::NearestRepeat
                                                                        : TextureSampling::NearestClamp;
        EXPECT_EQ(row.sampling, expected) << name;
    }
    EXPECT_EQ(textureFileName(TextureId::Terrain), "terrain.png");
    EXPECT_EQ(textureFileName(TextureId::Icons), "gui/icons.png");
    EXPECT_EQ(textureFileName(TextureId::StartupLogo), "title/vremun.png");
    EXPECT_EQ(textureFileName(TextureId::Player), "mob/char.png");
    EXPECT_EQ(textureFileName(TextureId::Shadow), "misc/shadow.png");
}

TEST(TextureImages, AnaglyphMixesByTheFixedWeights) {
    using Px = std::array<uint8_t, 4>;
    const std::pair<Px, Px> cases[] = {
        {{0, 255, 0, 128}, {150, 178, 0, 128}},
        {{255, 0, 0, 255}, {76, 76, 76, 255}},
        {{0, 0, 255, 7}, {28, 0, 178, 7}},
        {{255, 255, 255, 255}, {255, 255, 255, 255}},
    };
    // Red is 0.30 R + 0.59 G + 0.11 B, green 0.30 R + 0.70 G and blue 0.30 R + 0.70 B, cut to
    // whole numbers: pure green gives 150.45 and 178.5, so 150 and 178. Alpha passes through.
    for (const auto& [in, out] : cases) EXPECT_EQ(anaglyphMix(in), out);
}

TEST(TextureImages, IconTileIsTheSixteenSquareAtItsCell) {
    const auto items = builtinImage("gui/items.png");
    const auto decoded = decodePng(items);
    ASSERT_TRUE(decoded.has_value());
    // Sixteen tiles make a row, so 54 = 3 * 16 + 6 gives x = 6 * 16 = 96 and y = 3 * 16 = 48.
    for (auto [index, x0, y0] : {std::array<uint32_t, 3>{54, 96, 48}, {70, 96, 64}}) {
        std::array<uint8_t, kIconTileBytes> tile{};
        ASSERT_TRUE(extractIconTile(items, uint8_t(index), tile).has_value());
        for (uint32_t r = 0; r < 16; ++r) {
            const uint8_t* row = decoded->pixel(x0, y0 + r);
            EXPECT_TRUE(std::equal(row, row + 64, tile.begin() + r * 64)) << "tile " << index << " row " << r;
        }
    }
    // A tile beyond a small image is refused, not read past its end.
    std::array<uint8_t, kIconTileBytes> tile{};
    EXPECT_EQ(extractIconTile(builtinImage("gui/slot.png"), 200, tile),
              Result<void>(std::unexpected(Error::DamagedData)));
}

TEST(TextureImages, ColourMapIsTheRgbOfA256Square) {
    auto grass = decodeColorMap(builtinImage(kGrassColorMapImage.name));
    ASSERT_TRUE(grass.has_value());
    ASSERT_EQ(grass->size(), ColorMaps::kBytes);
    const auto image = decodePng(builtinImage(kGrassColorMapImage.name));
    const uint8_t* p = image->pixel(17, 200);
    // Rows hold 256 pixels of three bytes each; x and y differ, so swapped axes would read another
    // place.
    const size_t at = (200 * 256 + 17) * 3;
    EXPECT_EQ((std::array<uint8_t, 3>{(*grass)[at], (*grass)[at + 1], (*grass)[at + 2]}),
              (std::array<uint8_t, 3>{p[0], p[1], p[2]}));

    // This is a valid PNG one pixel too narrow, so it decodes and then fails on its size; the
    // three loose bytes below fail sooner.
    const auto narrow = art::encodePng(art::Canvas(255, 256, art::rgb(0x336699)));
    EXPECT_EQ(decodeColorMap(narrow).error(), Error::UnexpectedColorTableSize);
    EXPECT_EQ(decodeColorMap(std::vector<uint8_t>{1, 2, 3}).error(), Error::DamagedData);
}

} // namespace
} // namespace quarrow
