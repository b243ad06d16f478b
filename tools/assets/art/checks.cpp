// The generator's own check of its art, run before anything is written: a
// broken built-in image would otherwise only show when the client starts,
// where it ends the program.
#include <set>

#include "art.h"
#include "client/gui/font_widths.h"
#include "client/render/builtin_images.h"
#include "core/registry/block_table.h"
#include "core/registry/item_table.h"
#include "tile_lists.h"

namespace quarrow::art {

namespace {

// Measures finished images against the tables and tile lists the client shares, and gathers each
// breach as a line of text instead of stopping at the first. checkArt runs the size check first,
// because the later checks read fixed positions, then the required pixels, the tiles and the
// texts. The checks share one problems vector and only append to it, so an empty result means the
// art passed. The small tile helpers address a 16 by 16 grid by tile number, and a pixel with any
// alpha above zero counts as drawn.
bool tileVisible(const Canvas& atlas, int tile) {
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if (atlas.at((tile % 16) * 16 + x, (tile / 16) * 16 + y).a != 0) return true;
    return false;
}

// Fully transparent pixels are skipped, so leftover colour under zero alpha does not fail a tile,
// and an empty tile counts as grey.
bool tileGrey(const Canvas& atlas, int tile) {
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const Rgba p = atlas.at((tile % 16) * 16 + x, (tile / 16) * 16 + y);
            if (p.a != 0 && (p.r != p.g || p.g != p.b)) return false;
        }
    return true;
}

// Each comparison adds 0 or 1, so a faint pixel counts as much as a solid one and the result lies
// in 0..256.
int opaqueCount(const Canvas& atlas, int tile) {
    int n = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) n += atlas.at((tile % 16) * 16 + x, (tile / 16) * 16 + y).a != 0;
    return n;
}

// Compares both ways: each table row must have an image of its size, and each image must have a
// row. The names seen on the first pass are what the second pass tests against.
void checkSizes(const Art& art, std::vector<std::string>& problems) {
    std::set<std::string> expected;
    auto want = [&](const BuiltinImageSize& row) {
        expected.insert(std::string(row.name));
        for (const NamedImage& n : art.images)
            if (n.name == row.name) {
                if (n.image.width() != row.width || n.image.height() != row.height)
                    problems.push_back(n.name + " is " + std::to_string(n.image.width()) + "x" +
                                       std::to_string(n.image.height()) + ", its row says " +
                                       std::to_string(row.width) + "x" + std::to_string(row.height));
                // Leaving at the first match keeps the "is missing" message below for rows that
                // found no image.
                return;
            }
        problems.push_back(std::string(row.name) + " is missing");
    };
    for (const BuiltinImageSize& row : kTextureImageSizes) want(row);
    for (const BuiltinImageSize& row : kProgramImageSizes) want(row);
    for (const NamedImage& n : art.images)
        if (!expected.count(n.name)) problems.push_back(n.name + " has no row");
}

void checkRequiredPixels(const Art& art, std::vector<std::string>& problems) {
    // rgb() fills in alpha 255, so this comparison also rejects a white texel that is partly
    // transparent.
    if (art.image("gui/gui.png").at(kGuiWhiteTexelX, kGuiWhiteTexelY) != rgb(0xffffff))
        problems.push_back("gui/gui.png: the white texel is not opaque white");
    const Canvas& logo = art.image("title/vremun.png");
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            if (logo.at(x, y).a != 255) problems.push_back("title/vremun.png: the top-left texels are not opaque");
    const Canvas& items = art.image("gui/items.png");
    int markers = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const Rgba p = items.at(96 + x, 64 + y); // tile 70, the clock
            // A marker pixel has equal, non-zero red and blue and no green, whatever its
            // brightness. runningItems in the contact sheets replaces pixels by the same test, so
            // the two must change together.
            markers += p.b != 0 && p.r == p.b && p.g == 0;
        }
    if (markers == 0) problems.push_back("gui/items.png: the clock has no dial window");
    for (Rgba p : art.image(kClockDialImage.name).pixels())
        if (p.a != 255) {
            problems.push_back("the clock dial is not opaque");
            break;
        }
}

void checkTiles(const Art& art, std::vector<std::string>& problems) {
    const Canvas& terrain = art.image("terrain.png");
    const Canvas& items = art.image("gui/items.png");
    for (int tile : usedTerrainTiles())
        if (!tileVisible(terrain, tile)) problems.push_back("terrain.png: tile " + std::to_string(tile) + " is empty");
    for (int tile : usedItemTiles())
        if (!tileVisible(items, tile)) problems.push_back("gui/items.png: icon " + std::to_string(tile) + " is empty");
    // These tiles get their colour by multiplication with a tint, so a hue of their own would mix
    // into the result.
    for (int tile : kTintedTerrainTiles)
        if (!tileGrey(terrain, tile))
            problems.push_back("terrain.png: tinted tile " + std::to_string(tile) + " is not grey");
    // Tiles 240 to 249 are the crack stages, and each must cover strictly more pixels than the one
    // before. Equal coverage is a problem too: 40 pixels followed by 40 is reported.
    for (int k = 241; k < 250; ++k)
        if (opaqueCount(terrain, k) <= opaqueCount(terrain, k - 1))
            problems.push_back("terrain.png: crack stage " + std::to_string(k) + " covers no more than the last");
}

void checkTexts(const Art& art, std::vector<std::string>& problems) {
    const Canvas& sheet = art.image(kFontSheetImage.name);
    const std::vector<uint8_t> rgba = sheet.rgbaBytes();
    // Widths are measured from the drawn sheet itself, so changing a glyph can alter the results
    // for the sample strings and the splash lines below.
    const GlyphWidths widths = measureGlyphWidths(rgba, uint32_t(sheet.width()), uint32_t(sheet.height()));
    const std::pair<std::string_view, uint64_t> measures[] = {{"Done", 24}, {"Quit Game", 46}, {"!", 2}, {" ", 4}};
    for (auto [text, width] : measures)
        if (textWidth(widths, text) != width)
            problems.push_back("font: \"" + std::string(text) + "\" is not " + std::to_string(width) + " wide");
    if (widths[0] != 1) problems.push_back("font: byte 0 has a glyph");
    // A measured width of 1 stands for an empty cell, as the test of byte 0 shows, so a printable
    // glyph needs at least 2. The space, byte 32, is left out because it has no pixels to find.
    for (int b = 33; b < 127; ++b)
        if (widths[size_t(b)] < 2) problems.push_back("font: byte " + std::to_string(b) + " has no glyph");
    for (const NamedText& t : art.texts) {
        std::vector<std::string_view> lines;
        std::string_view rest = t.text;
        // A final newline adds no extra line: "a\nb\n" gives two lines, while "a\n\nb" gives three
        // with an empty one in the middle. The pieces are views into t.text, so no text is copied.
        while (!rest.empty()) {
            const size_t end = rest.find('\n');
            lines.push_back(rest.substr(0, end));
            rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        }
        for (std::string_view line : lines) {
            // Both bounds are needed because char may be signed or not: a byte above 127 is either
            // negative and below 32, or above 126.
            for (char ch : line)
                if (ch < 32 || ch > 126)
                    problems.push_back(t.name + ": a byte outside 32..126 in \"" + std::string(line) + "\"");
            if (line.empty()) problems.push_back(t.name + ": an empty line");
            if (t.name == kSplashTextName && textWidth(widths, line) > kMaxSplashWidth)
                problems.push_back(t.name + ": \"" + std::string(line) + "\" is too wide to fit the title");
        }
        if (t.name == kSplashTextName && lines.size() != kSplashLineCount)
            problems.push_back(t.name + ": " + std::to_string(lines.size()) + " lines");
    }
}

} // namespace

// Returns one message for each problem found, in the order of the checks.
std::vector<std::string> checkArt(const Art& art) {
    std::vector<std::string> problems;
    checkSizes(art, problems);
    if (!problems.empty()) return problems; // the pixel checks assume the sizes
    checkRequiredPixels(art, problems);
    checkTiles(art, problems);
    checkTexts(art, problems);
    return problems;
}

} // namespace quarrow::art
