// The texture set as start-up loads it, with and without a texture pack,
// read back through drawn quads; the GUI's crosshair and font on top.
#include <string>

#include "art.h"
#include "client/app/frame.h"
#include "client/gui/font_widths.h"
#include "client/render/png_image.h"
#include "client/render/screen_overlays.h"
#include "client/render/texture_set.h"
#include "client/zip_fixture.h"
#include "client_gl/client_harness.h"

namespace quarrow::test {
namespace {

// Start-up's textures are checked by drawing them into an offscreen target and comparing the
// pixels with the source image decoded separately, or by asking GL for their state. Packs and
// options are written before start(), because the texture set is loaded there; a different pack
// therefore needs a new harness. start() also provides the GL context that the drawing helpers and
// queries depend on. One test calls loadTextureSet again with an image source that fails partway,
// to check that the unfinished set is cleaned up while the one in use survives.
struct Point2 {
    int x, y;
};

// A tile of a 256-pixel sheet is 256 / 16 = 16 pixels wide, so each target pixel shows exactly one
// texel.
constexpr int kTarget = 16;
// The colour packTerrain gives tile 0. The rest of that sheet is grey, so sampling the wrong tile
// shows up as a mismatch.
constexpr std::array<uint8_t, 4> kMagenta = {255, 0, 255, 255};

// The sheet holds 16 tiles a side whatever its size: tile 0 is 16 pixels wide at 256 and 32 at
// 512. It has one flat colour, so the same expected pixel holds for both sizes.
std::vector<uint8_t> packTerrain(int size) {
    art::Canvas terrain(size, size, art::rgb(0x808080));
    terrain.fill(0, 0, size / 16, size / 16, art::rgb(0xFF00FF)); // tile 0
    return art::encodePng(terrain);
}

// Tile 0 of a texture drawn over a 16 x 16 target; pixel (x, y) from the
// bottom shows the tile's column x and row 15 - y at 256 pixels a side.
std::array<uint8_t, 4> drawnTile0(const AppState& app, const Texture& texture, int x, int y) {
    OffscreenTarget target(kTarget, kTarget);
    MeshBuilder quad;
    constexpr float t = 1.0f / 16;
    // The corners fill clip space from -1 to 1. The v coordinate is t at the bottom and 0 at the
    // top, which puts image row 0 at the top of the target. White vertex colours leave the texels
    // unchanged.
    addQuad(quad, {Float3{-1, -1, 0}, Float3{1, -1, 0}, Float3{1, 1, 0}, Float3{-1, 1, 0}},
            {Float2{0, t}, Float2{t, t}, Float2{t, 0}, Float2{0, 0}}, {~0u, ~0u, ~0u, ~0u});
    drawTexturedBuilder(quad, app.shader, texture.id);
    return readPixel(x, y);
}

// Here y counts from the top of the image, while readPixel counts from the bottom, so callers pass
// 15 - y for a tile in row 0 of the sheet.
std::array<uint8_t, 4> builtinTexel(std::string_view name, uint32_t x, uint32_t y) {
    const auto image = decodePng(builtinImage(name));
    const uint8_t* p = image->pixel(x, y);
    return {p[0], p[1], p[2], p[3]};
}

struct PackCase {
    const char* name;
    // The value of the skin option. It need not match packPath: the cases that name a different
    // file rely on that.
    const char* skin;
    const char* packPath; // where the test puts the archive, under the base folder
    std::vector<ZipEntry> entries;
    bool packTerrain;      // tile 0 comes from the pack
    uint32_t terrainWidth; // as loaded
};

std::vector<PackCase> packCases() {
    const ZipEntry terrain{.name = "terrain.png", .data = packTerrain(256)};
    // Method 8 is deflate in the ZIP format, so this case also covers unpacking a compressed
    // entry.
    ZipEntry deflatedBig{.name = "terrain.png", .data = packTerrain(512), .method = 8};
    ZipEntry unsupported = terrain;
    unsupported.method = 12;
    const ZipEntry textItems{.name = "gui/items.png", .data = bytesOf("not an image, only a note\n")};
    // Where packTerrain is false, the width of 256 is that of the built-in sheet. In the
    // "../x.zip" case the archive does exist at the place the path leads to, so the built-in tile
    // shows that the name was refused and not merely that no file was found.
    return {
        {"TerrainReplacesTile0", "pack.zip", "texturepacks/pack.zip", {textItems, terrain}, true, 256},
        {"LargerTerrainIsUsedAsItIs", "big.zip", "texturepacks/big.zip", {deflatedBig}, true, 512},
        {"UnsupportedMethodKeepsTheBuiltin", "odd.zip", "texturepacks/odd.zip", {unsupported}, false, 256},
        {"SkinOutsideTheFolderIsNotRead", "../x.zip", "x.zip", {terrain}, false, 256},
        {"MissingPackIsTheBuiltinSet", "gone.zip", "texturepacks/other.zip", {terrain}, false, 256},
    };
}

class TexturePack : public ::testing::TestWithParam<PackCase> {};

TEST_P(TexturePack, ReplacesOnlyTheImagesItHoldsThatDecode) {
    const PackCase& c = GetParam();
    ClientHarness client;
    client.writeFile("options.txt", std::string("fpsLimit:0\nskin:") + c.skin + "\n");
    const auto archive = buildZip(c.entries);
    // Building the string from iterators keeps the zero bytes of the archive, where a C string
    // would end at the first one.
    client.writeFile(c.packPath, std::string(archive.begin(), archive.end()));
    // The capture must begin before start(), since the pack is read during it.
    CaptureLog log;
    ASSERT_EQ(client.start(), AppResult::Continue);
    EXPECT_EQ(log.text(), "") << "a pack's trouble is not reported";
    const AppState& app = client.app();

    const Texture& terrain = app.textures[TextureId::Terrain];
    EXPECT_EQ(terrain.width, c.terrainWidth);
    // The points run along and down the tile: target rows 12, 8 and 0 from the bottom are image
    // rows 3, 7 and 15.
    for (auto [x, y] : {std::pair{3, 12}, {8, 8}, {15, 0}}) {
        const auto expected = c.packTerrain ? kMagenta : builtinTexel("terrain.png", uint32_t(x), uint32_t(15 - y));
        EXPECT_EQ(drawnTile0(app, terrain, x, y), expected) << x << "," << y;
    }
    // The text file under the items' name leaves the built-in items image.
    const Texture& items = app.textures[TextureId::Items];
    EXPECT_EQ(items.width, 256u);
    // Target row 9 from the bottom is image row 15 - 9 = 6, hence texel (5, 6).
    EXPECT_EQ(drawnTile0(app, items, 5, 9), builtinTexel("gui/items.png", 5, 6));
}

INSTANTIATE_TEST_SUITE_P(Cases, TexturePack, ::testing::ValuesIn(packCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// A pack whose stone lets light through keeps the terrain from taking
// opaque cubes to hide what lies behind them.
TEST(TextureSet, SeeThroughOpaqueCubesAreNoticed) {
    // The opaque pack is the control: it shows that the flag turns false because of the clear tile
    // and not because a pack is in use.
    for (const bool seeThrough : {false, true}) {
        ClientHarness client;
        client.writeFile("options.txt", "fpsLimit:0\nskin:pack.zip\n");
        art::Canvas terrain(256, 256, art::rgb(0x808080));
        // The colour stays the same grey and only alpha drops to 0, so alpha alone can make the
        // difference. Tile 1 begins at x = 16.
        if (seeThrough) terrain.fill(16, 0, 16, 16, art::rgb(0x808080, 0)); // tile 1, stone
        const auto archive = buildZip({ZipEntry{.name = "terrain.png", .data = art::encodePng(terrain)}});
        client.writeFile("texturepacks/pack.zip", std::string(archive.begin(), archive.end()));
        ASSERT_EQ(client.start(), AppResult::Continue);
        EXPECT_EQ(client.app().textures.opaqueCubesOpaque, !seeThrough);
    }
    ClientHarness builtin;
    ASSERT_EQ(builtin.start(), AppResult::Continue);
    EXPECT_TRUE(builtin.app().textures.opaqueCubesOpaque);
}

TEST(TextureSet, BuiltinSetSamplesAsEachRowSays) {
    ClientHarness client;
    ASSERT_EQ(client.start(), AppResult::Continue);
    const GlProcs& g = gl();
    for (const TextureRow& row : kTextureRows) {
        const Texture& texture = client.app().textures[row.id];
        ASSERT_EQ(g.IsTexture(texture.id), GL_TRUE) << textureFileName(row.id);
        EXPECT_EQ(texture.width, kTextureImageSizes[size_t(row.id)].width);
        EXPECT_EQ(texture.height, kTextureImageSizes[size_t(row.id)].height);
        // GetTexParameteriv reads from the texture bound to the target, so each one is bound
        // before the queries.
        g.BindTexture(GL_TEXTURE_2D, texture.id);
        GLint minFilter = 0, magFilter = 0, wrapS = 0, wrapT = 0;
        g.GetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
        g.GetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
        g.GetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrapS);
        g.GetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrapT);
        // LinearClamp gives linear filtering with clamping, NearestRepeat gives nearest with
        // repeat, and any other sampling value is expected to be nearest with clamping.
        const GLint filter = row.sampling == TextureSampling::LinearClamp ? GL_LINEAR : GL_NEAREST;
        const GLint wrap = row.sampling == TextureSampling::NearestRepeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
        EXPECT_EQ(minFilter, filter) << textureFileName(row.id);
        EXPECT_EQ(magFilter, filter) << textureFileName(row.id);
        EXPECT_EQ(wrapS, wrap) << textureFileName(row.id);
        EXPECT_EQ(wrapT, wrap) << textureFileName(row.id);
    }
    EXPECT_EQ(client.app().colorMaps.grass.size(), ColorMaps::kBytes);
    EXPECT_EQ(client.app().colorMaps.foliage.size(), ColorMaps::kBytes);
}

// Each texture stays bound after it is made, so the source of row i sees the
// texture of row i - 1; the row "mob/wolf.png" does not decode.
std::vector<uint32_t> gMadeBeforeFailure;
// Serves as the image source for loadTextureSet and notes the bound texture on each call. A
// binding of 0 is left out, as at the first row, where nothing has been made yet.
std::span<const uint8_t> failingAtWolf(std::string_view name) {
    GLint bound = 0;
    gl().GetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    if (bound != 0) gMadeBeforeFailure.push_back(uint32_t(bound));
    // Static because the returned span only points at the bytes, which must outlive this call.
    static const std::vector<uint8_t> junk = bytesOf("no image");
    return name == "mob/wolf.png" ? std::span<const uint8_t>(junk) : builtinImage(name);
}

TEST(TextureSet, FailingBuiltinRowDeletesEveryTextureTheLoadMade) {
    ClientHarness client;
    ASSERT_EQ(client.start(), AppResult::Continue);
    // Start-up may leave a texture bound. Without this the first call would record it as made by
    // the load, and the count and the deletion check below would go wrong.
    gl().BindTexture(GL_TEXTURE_2D, 0);
    gMadeBeforeFailure.clear();
    CaptureLog log;
    auto set = loadTextureSet(std::nullopt, false, failingAtWolf);
    ASSERT_FALSE(set.has_value());
    EXPECT_EQ(set.error(), Error::DamagedData);
    EXPECT_NE(log.text().find("mob/wolf.png"), std::string::npos);
    // The call for row 0 records nothing and each later call records one texture, so by the wolf's
    // row the count equals its index. This relies on rows being loaded in TextureId order.
    ASSERT_EQ(gMadeBeforeFailure.size(), size_t(TextureId::Wolf));
    for (uint32_t id : gMadeBeforeFailure) EXPECT_EQ(gl().IsTexture(id), GL_FALSE) << id;
    // The set in use is untouched.
    EXPECT_EQ(gl().IsTexture(client.app().textures[TextureId::Wolf].id), GL_TRUE);
}

TEST(Font, AnaglyphModeKeepsTheWidths) {
    ClientHarness client;
    client.writeFile("options.txt", "fpsLimit:0\nanaglyph3d:true\n");
    ASSERT_EQ(client.start(), AppResult::Continue);
    const auto sheet = decodePng(builtinImage(kFontSheetImage.name));
    // The expected widths are measured on the sheet as decoded, without any anaglyph change of
    // colour, so equality shows that the mode does not affect the layout of text.
    EXPECT_EQ(client.app().font.widths, measureGlyphWidths(sheet->pixels, sheet->width, sheet->height));
    EXPECT_EQ(gl().IsTexture(client.app().font.texture), GL_TRUE);
}

// The crosshair's white texels turn a white background black and a black
// one white; its transparent texels leave the background alone.
TEST(Crosshair, InvertsWhatLiesBehindIt) {
    ClientHarness client;
    ASSERT_EQ(client.start(), AppResult::Continue);
    AppState& app = client.app();
    const auto icons = decodePng(builtinImage("gui/icons.png"));
    std::optional<Point2> white, clear;
    // The search ends after the row in which both kinds have been found. Each keeps its first
    // match in row order.
    for (uint32_t y = 0; y < 16 && !(white && clear); ++y)
        for (uint32_t x = 0; x < 16; ++x) {
            const uint8_t* p = icons->pixel(x, y);
            if (!white && p[3] == 255 && p[0] == 255 && p[1] == 255 && p[2] == 255) white = Point2{int(x), int(y)};
            if (!clear && p[3] == 0) clear = Point2{int(x), int(y)};
        }
    ASSERT_TRUE(white && clear) << "the crosshair icon has white and clear texels";

    constexpr int kSize = 64;
    const GuiScale scale = computeGuiScale(WindowSize{kSize, kSize}, 0); // one pixel a unit
    // Both backgrounds are needed: a crosshair simply painted white would pass over black and fail
    // only over white.
    for (uint8_t behind : {uint8_t(255), uint8_t(0)}) {
        OffscreenTarget target(kSize, kSize);
        const ScreenContext context = screenContext(app, scale);
        {
            // The pass and the background builder end with this block, before any pixel is read
            // back.
            GuiPass pass;
            MeshBuilder background(context.memory);
            // Multiplying by 0x010101 copies the byte into all three colour channels: 255 gives
            // 0xFFFFFF and 0 gives 0, with alpha kept at full.
            addSolidRect(background, scale, {0, 0, kSize, kSize}, 0xFF000000u | behind * 0x010101u);
            drawTexturedBuilder(background, context.shader, context.texture(TextureId::Gui).id);
            // The icon starts 7 units left of and above the given centre, 32 - 7 = 25. Its top row
            // is therefore read at y = 63 - 25 = 38 from the bottom.
            drawCrosshair(context, 32, 32);
        }
        // Icon texel (x, y) covers GUI pixel (25 + x, 25 + y) from the top.
        auto at = [&](Point2 t) { return readPixel(25 + t.x, kSize - 1 - (25 + t.y)); };
        const uint8_t inverted = uint8_t(255 - behind);
        EXPECT_EQ(at(*white), (std::array<uint8_t, 4>{inverted, inverted, inverted, 255})) << int(behind);
        EXPECT_EQ(at(*clear), (std::array<uint8_t, 4>{behind, behind, behind, 255})) << int(behind);
    }
}

} // namespace
} // namespace quarrow::test
