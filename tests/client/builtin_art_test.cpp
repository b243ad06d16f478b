// The asset check: the art the client carries decodes at the sizes the
// loaders expect, holds the pixels the renderer relies on, and is exactly
// what the generator draws, every time it draws it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "art.h"
#include "client/app/embedded_files.h"
#include "client/gui/font_widths.h"
#include "client/render/builtin_images.h"
#include "client/render/png_image.h"
#include "tile_lists.h"

namespace quarrow {
namespace {

// Decodes a built-in image by name for the tests below. A missing or undecodable file is recorded
// with ADD_FAILURE and an empty image comes back, since gtest's ASSERT macros need a function that
// returns void.
Image builtinImage(std::string_view name) {
    const auto bytes = findEmbeddedFile(builtinImages(), name);
    if (!bytes) {
        ADD_FAILURE() << name << " is not built in";
        return {};
    }
    auto image = decodePng(*bytes);
    if (!image) {
        ADD_FAILURE() << name << ": " << errorName(image.error());
        return {};
    }
    // The image sits inside the decode result, so it has to be moved out explicitly; a plain
    // return would copy the pixels.
    return std::move(*image);
}

// One 16 by 16 tile of an atlas that holds 16 tiles to a row, numbered from the top left. It keeps
// a reference, so the atlas must outlive the view.
struct TileView {
    const Image& atlas;
    int tile;

    // x and y run from 0 to 15 within the tile. Tile 70 is in column 6 of row 4, so its (0, 0) is
    // atlas pixel (96, 64).
    const uint8_t* at(int x, int y) const {
        return atlas.pixel(uint32_t((tile % 16) * 16 + x), uint32_t((tile / 16) * 16 + y));
    }
    // Counts the pixels whose alpha is not zero, from 0 to 256; a faint pixel counts as much as a
    // solid one.
    int opaque() const {
        int n = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) n += at(x, y)[3] != 0;
        return n;
    }
};

// Checks both directions: a table row without its image fails in builtinImage, and an image
// without a row leaves the row count short of the number of embedded images.
TEST(BuiltinArt, EveryImageDecodesAtItsTableSize) {
    size_t rows = 0;
    auto check = [&](const BuiltinImageSize& row) {
        const Image image = builtinImage(row.name);
        EXPECT_EQ(image.width, row.width) << row.name;
        EXPECT_EQ(image.height, row.height) << row.name;
        ++rows;
    };
    for (const BuiltinImageSize& row : kTextureImageSizes) check(row);
    for (const BuiltinImageSize& row : kProgramImageSizes) check(row);
    EXPECT_EQ(builtinImages().size(), rows) << "every built-in image has a row";
}

TEST(BuiltinArt, SolidRectanglesSampleOpaqueWhite) {
    const Image gui = builtinImage("gui/gui.png");
    const uint8_t* p = gui.pixel(kGuiWhiteTexelX, kGuiWhiteTexelY);
    EXPECT_EQ((std::vector<int>{p[0], p[1], p[2], p[3]}), (std::vector<int>{255, 255, 255, 255}));
}

TEST(BuiltinArt, StartupLogoIsOpaqueAtItsTopLeft) {
    // The logo screen clears nothing: texel (1, 1) colours the whole window.
    const Image logo = builtinImage("title/vremun.png");
    // Only alpha is checked, over the 2 by 2 block around that texel; the colour may be anything.
    for (uint32_t y = 0; y < 2; ++y)
        for (uint32_t x = 0; x < 2; ++x) EXPECT_EQ(logo.pixel(x, y)[3], 255) << x << "," << y;
}

TEST(BuiltinArt, ClockShowsTheDialThroughMarkerPixels) {
    const Image items = builtinImage("gui/items.png");
    const TileView clock{items, 70};
    int markers = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const uint8_t* p = clock.at(x, y);
            // A marker is a shade of magenta: red equal to blue, neither zero, and no green. (200,
            // 0, 200) counts, black and grey do not. The bool adds 0 or 1.
            markers += p[2] != 0 && p[0] == p[2] && p[1] == 0;
        }
    EXPECT_GT(markers, 20);
    const Image dial = builtinImage(kClockDialImage.name);
    // Pixels are four bytes each, so alpha is byte 3 of every group; 256 texels make 16 by 16, one
    // for each pixel of the clock's tile.
    for (uint32_t i = 0; i < 256; ++i) ASSERT_EQ(dial.pixels[i * 4 + 3], 255) << "the dial shows whole";
}

TEST(BuiltinArt, FontWidthsFollowTheGlyphs) {
    const Image sheet = builtinImage(kFontSheetImage.name);
    const GlyphWidths widths = measureGlyphWidths(sheet.pixels, sheet.width, sheet.height);
    // The one-character NUL string needs its explicit length: built from the literal alone it
    // would end at the NUL and be the same as the empty case, which has width 0 instead of 1.
    const std::pair<std::string_view, uint64_t> cases[] = {
        {"Done", 24}, {"Quit Game", 46}, {"!", 2}, {std::string_view("\0", 1), 1}, {" ", 4}, {"", 0}};
    for (auto [text, width] : cases) EXPECT_EQ(textWidth(widths, text), width) << '"' << text << '"';
}

TEST(BuiltinArt, EveryUsedTileAndIconHasPixels) {
    const Image terrain = builtinImage("terrain.png"), items = builtinImage("gui/items.png");
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    for (int tile : art::usedTerrainTiles())
        EXPECT_GT((TileView{terrain, tile}.opaque()), 0) << "terrain tile " << tile;
    for (int tile : art::usedItemTiles()) EXPECT_GT((TileView{items, tile}.opaque()), 0) << "item icon " << tile;
}

// A tint multiplies the channels, so a texel that already leans to one colour would shift the
// result; red, green and blue must be equal.
TEST(BuiltinArt, TintedTilesAreGrey) {
    const Image terrain = builtinImage("terrain.png");
    for (int tile : art::kTintedTerrainTiles) {
        const TileView view{terrain, tile};
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const uint8_t* p = view.at(x, y);
                // A fully transparent texel shows no colour, so whatever its channels hold does
                // not matter.
                if (p[3] == 0) continue;
                ASSERT_TRUE(p[0] == p[1] && p[1] == p[2]) << "tile " << tile << " at " << x << "," << y;
            }
    }
}

// Tiles 240 to 249 are crack stages 0 to 9. Coverage has to grow strictly: starting from 0, the
// first stage needs at least one pixel and two equal stages in a row fail.
TEST(BuiltinArt, CrackStagesCoverMoreStageByStage) {
    const Image terrain = builtinImage("terrain.png");
    int last = 0;
    for (int tile = 240; tile < 250; ++tile) {
        const int covered = TileView{terrain, tile}.opaque();
        EXPECT_GT(covered, last) << "stage " << tile - 240;
        last = covered;
    }
    EXPECT_GT(last, 40) << "the last stage is broken across the tile";
}

// Splits text at newlines into views of the same memory, so the text must outlive them. A final
// newline adds no empty line, but a blank line inside does: "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string_view> lines(std::string_view text) {
    std::vector<std::string_view> out;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        // Without a newline, end is npos and substr takes all that is left, which makes the last
        // line.
        out.push_back(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    }
    return out;
}

// Views the embedded bytes as characters without copying. A missing file gives an empty view and
// no failure here; the callers notice it by the line count, the search or the comparison.
std::string_view builtinText(std::string_view name) {
    const auto bytes = findEmbeddedFile(builtinTexts(), name);
    if (!bytes) return {};
    return {reinterpret_cast<const char*>(bytes->data()), bytes->size()};
}

TEST(BuiltinArt, SplashLinesAreShowableText) {
    const std::vector<std::string_view> splashes = lines(builtinText(kSplashTextName));
    ASSERT_EQ(splashes.size(), kSplashLineCount);
    const Image sheet = builtinImage(kFontSheetImage.name);
    const GlyphWidths widths = measureGlyphWidths(sheet.pixels, sheet.width, sheet.height);
    for (std::string_view line : splashes) {
        EXPECT_FALSE(line.empty());
        // The range is printable ASCII. A byte above 127 fails whether char is signed, where it is
        // negative, or unsigned, where it exceeds 126.
        for (char c : line) EXPECT_TRUE(c >= 32 && c <= 126) << '"' << line << '"';
        EXPECT_LE(textWidth(widths, line), kMaxSplashWidth) << '"' << line << '"';
    }
    const std::string_view maker = builtinText(kMakerTextName);
    EXPECT_NE(maker.find("Quarrow"), std::string_view::npos);
    // The maker text is a single line without even a closing newline.
    EXPECT_EQ(maker.find('\n'), std::string_view::npos);
}

TEST(BuiltinArt, GeneratorDrawsTheSameBytesEveryTime) {
    const art::Art first = art::generateArt(), second = art::generateArt();
    // checkArt returns a list of complaints, so an empty list means the art passed.
    EXPECT_TRUE(art::checkArt(first).empty());
    ASSERT_EQ(first.images.size(), second.images.size());
    for (size_t i = 0; i < first.images.size(); ++i) {
        const std::vector<uint8_t> a = art::encodePng(first.images[i].image),
                                   b = art::encodePng(second.images[i].image);
        EXPECT_EQ(a, b) << first.images[i].name;
        // What the client carries is what the generator draws now.
        const auto built = findEmbeddedFile(builtinImages(), first.images[i].name);
        ASSERT_TRUE(built) << first.images[i].name;
        // The form of std::equal with both ends compares lengths too, so a built-in file that is
        // longer or shorter than the generated one fails.
        EXPECT_TRUE(std::equal(a.begin(), a.end(), built->begin(), built->end())) << first.images[i].name;
    }
    for (size_t i = 0; i < first.texts.size(); ++i) EXPECT_EQ(first.texts[i].text, builtinText(first.texts[i].name));
}

// The build stops on art the client could not use: each spoiled copy of the
// art draws the complaint named beside it.
TEST(BuiltinArt, GeneratorRefusesBrokenArt) {
    const art::Art good = art::generateArt();
    // Each change is made to a fresh copy, so one spoiled case does not carry over into the next.
    auto spoil = [&](auto change) {
        art::Art copy = good;
        change(copy);
        return art::checkArt(copy);
    };
    // The reference return type lets a case assign to or draw on the canvas inside the copy. For
    // an unknown name it records a failure and falls back on the first image, so that there is
    // something to refer to.
    auto image = [](art::Art& a, std::string_view name) -> art::Canvas& {
        for (art::NamedImage& n : a.images)
            if (n.name == name) return n.image;
        ADD_FAILURE() << name;
        return a.images.front().image;
    };
    // Each change breaks one rule. Stage 245 becomes a copy of 244, so coverage stops growing;
    // pixel (72, 56) is inside tile 3 * 16 + 4 = 52 and turns green; one added line makes 227.
    const std::pair<std::string, std::function<void(art::Art&)>> cases[] = {
        {"terrain.png is 255x256", [&](art::Art& a) { image(a, "terrain.png") = art::Canvas(255, 256); }},
        {"white texel",
         [&](art::Art& a) { image(a, "gui/gui.png").set(kGuiWhiteTexelX, kGuiWhiteTexelY, art::rgb(0xfefefe)); }},
        {"top-left texels", [&](art::Art& a) { image(a, "title/vremun.png").set(1, 1, art::kClear); }},
        {"crack stage 245",
         [&](art::Art& a) { art::putTile(image(a, "terrain.png"), 245, art::tileOf(image(a, "terrain.png"), 244)); }},
        {"tinted tile 52",
         [&](art::Art& a) { image(a, "terrain.png").set(4 * 16 + 8, 3 * 16 + 8, art::rgb(0x40a040)); }},
        {"227 lines", [&](art::Art& a) { a.texts[0].text += "One more!\n"; }},
    };
    for (const auto& [complaint, change] : cases) {
        const std::vector<std::string> problems = spoil(change);
        ASSERT_FALSE(problems.empty()) << complaint;
        // The complaint has to come first in the list; the text beside the case need only be part
        // of it.
        EXPECT_NE(problems.front().find(complaint), std::string::npos) << complaint << " / " << problems.front();
    }
}

} // namespace
} // namespace quarrow
