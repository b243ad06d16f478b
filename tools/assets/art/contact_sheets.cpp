// Contact sheets: the art laid out at twice its size (mob skins at four
// times) on a dark checkerboard, with the grey tiles tinted as the game
// tints them, so that a person can judge whether it reads as a game.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <tuple>

#include "art.h"
#include "model_preview.h"
#include "sheets.h"

namespace quarrow::art {

namespace {

// Turns the finished art into a handful of PNG sheets. writeContactSheets tints a copy of the
// terrain, lays out atlases and loose images, renders the mob models from box tables, builds a
// small block scene and saves each result. Sheets start from an opaque checker canvas and take
// images by compositing, so transparent parts show the pattern. The source art is only read;
// tinting and the clock and compass work on copies.
constexpr Rgba kMeadowTint = rgb(0x7bb04a), kFoliageTint = rgb(0x5aa02c), kSpruceTint = rgb(0x619961);

Canvas checker(int w, int h) {
    Canvas c(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) c.set(x, y, ((x / 8 + y / 8) & 1) ? rgb(0x2a2a30) : rgb(0x34343b));
    return c;
}

// The products are computed as int, so 255 * 255 does not overflow, and the division rounds down.
// Grey 128 under kMeadowTint (123, 176, 74) becomes (61, 88, 37), while white becomes the tint
// itself.
Rgba multiply(Rgba p, Rgba tint) {
    return {uint8_t(p.r * tint.r / 255), uint8_t(p.g * tint.g / 255), uint8_t(p.b * tint.b / 255), p.a};
}

Canvas tintedTerrain(const Canvas& atlas) {
    Canvas t = atlas;
    auto tintTile = [&](int tile, Rgba tint) {
        recolour(t, (tile % 16) * 16, (tile / 16) * 16, 16, 16, [&](int, int, Rgba p) { return multiply(p, tint); });
    };
    // These tile numbers are written out here, separate from the list the checks use, so a newly
    // tinted tile must be added here to show its colour on the sheets.
    for (int tile : {0, 38, 39, 56}) tintTile(tile, kMeadowTint);
    for (int tile : {52, 53}) tintTile(tile, kFoliageTint);
    for (int tile : {132, 133}) tintTile(tile, kSpruceTint);
    for (int tile : {164, 165}) tintTile(tile, rgb(0xe0301c));
    return t;
}

// The items as the game shows them once it runs: the dial turning in the
// clock's window (here at noon) and the compass needle pointing up.
Canvas runningItems(const Canvas& items, const Canvas& dial) {
    Canvas t = items;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const Rgba p = t.at(96 + x, 64 + y);
            // Keeps the case and hands of the clock: only the marker pixels are replaced by the
            // dial.
            if (!(p.b != 0 && p.r == p.b && p.g == 0)) continue;
            const float u = -0.5f + float(x) / 15.0f, v = -0.5f + float(y) / 15.0f;
            // The minus sign before u mirrors the dial left to right. At x = 0 the product is 16,
            // which the mask wraps to column 0; x = 1 gives 14 and x = 8 gives 7. The mask also
            // wraps y = 15 to row 0.
            const Rgba d = dial.at(int(16.0f * (0.5f - u)) & 15, int(16.0f * (0.5f + v)) & 15);
            // The marker's red value acts as brightness: 255 shows the dial colour unchanged and
            // 128 about halves it, so shading painted into the window survives. Alpha comes from
            // the dial.
            t.set(96 + x, 64 + y, {uint8_t(d.r * p.r / 255), uint8_t(d.g * p.r / 255), uint8_t(d.b * p.r / 255), d.a});
        }
    // Steps of 0.3 pixel truncate to columns 7, 8 and 9, giving a short bar without gaps. The loop
    // after it crosses column 8 and overwrites the middle pixel.
    for (int k = -4; k <= 4; ++k) t.set(96 + int(8.5f + 0.3f * float(k)), 48 + 7, rgb(0x646464));
    for (int j = -8; j <= 16; ++j)
        t.set(96 + 8, 48 + int(7.5f + 0.15f * float(j)), j >= 0 ? rgb(0xff1414) : rgb(0x646464));
    return t;
}

// An atlas of 16 by 16 tiles, each tile scaled and set apart by a gap.
Canvas atlasSheet(const Canvas& atlas, int scale) {
    // n serves as both the column and the row count, so the atlas must be square. With 16 tiles a
    // side at scale 2, a cell is 32 pixels and the sheet is 16 * 34 + 2 = 546 pixels wide and
    // high.
    const int cell = 16 * scale, gap = 2, n = atlas.width() / 16;
    Canvas out = checker(n * (cell + gap) + gap, n * (cell + gap) + gap);
    const Canvas big = atlas.scaled(scale);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            out.over(big.crop(i * cell, j * cell, cell, cell), gap + i * (cell + gap), gap + j * (cell + gap));
    return out;
}

// Images in rows, each scaled, wrapping at `width` pixels.
Canvas montage(const std::vector<const Canvas*>& images, int scale, int width) {
    // Works in two passes, because the canvas height is known only once each image has its place:
    // the first records positions, the second draws.
    const int gap = 8;
    int x = gap, y = gap, rowH = 0, height = gap;
    std::vector<std::pair<int, int>> at;
    for (const Canvas* c : images) {
        const int w = c->width() * scale, h = c->height() * scale;
        // The test x > gap keeps an image wider than the sheet from wrapping when it already
        // starts a row, which would leave an empty row above it. At width 1600, images 512 wide
        // start at 8, 528 and 1048, and the fourth wraps.
        if (x + w + gap > width && x > gap) {
            x = gap;
            y += rowH + gap;
            rowH = 0;
        }
        at.push_back({x, y});
        x += w + gap;
        rowH = std::max(rowH, h);
        height = std::max(height, y + h + gap);
    }
    Canvas out = checker(width, height);
    for (size_t i = 0; i < images.size(); ++i) out.over(images[i]->scaled(scale), at[i].first, at[i].second);
    return out;
}

// The images whose names start with one of the prefixes; atlases with a
// sheet of their own and the smooth colour maps are left out.
std::vector<const Canvas*> imagesWithPrefix(const Art& art, std::initializer_list<std::string_view> prefixes) {
    // The result follows the order of the prefixes, then that of art.images, and a name matching
    // two prefixes would appear twice. The pointers refer into art, which must outlive the list.
    std::vector<const Canvas*> out;
    for (std::string_view p : prefixes)
        for (const NamedImage& n : art.images)
            if (n.name.starts_with(p) && n.name != "gui/items.png" && !n.name.ends_with("_colors.png"))
                out.push_back(&n.image);
    return out;
}

bool save(const Canvas& c, const std::filesystem::path& path) {
    const std::vector<uint8_t> png = encodePng(c);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
    // fclose comes first in the condition so that the file is closed even after a short write. Its
    // result counts because buffered data may fail to reach the disk only at that point.
    return std::fclose(f) == 0 && ok;
}

// The box tables of the mob models, as the renderer's model tables give
// them, in the pose the models take standing still.
constexpr float kQuarter = 1.5707964f;
using Boxes = std::vector<PreviewBox>;

// Takes the values in the order the tables use and passes them on in PreviewBox order, where
// inflate and mirror come before the position. Putting them last here lets plain rows leave them
// and the rotations out; a mirrored row must spell out the values before it.
PreviewBox box(float ox, float oy, float oz, float sx, float sy, float sz, float tu, float tv, float px, float py,
               float pz, float rx = 0, float ry = 0, float rz = 0, float inflate = 0, bool mirror = false) {
    return {ox, oy, oz, sx, sy, sz, tu, tv, inflate, mirror, px, py, pz, rx, ry, rz};
}

// Overwrites the inflate of each box and does not add to it, so apply it before joining boxes that
// carry values of their own.
Boxes inflated(Boxes b, float by) {
    for (PreviewBox& x : b) x.inflate = by;
    return b;
}

// Builds the four legs as pairs at -px and px, the back pair first. In the tables py is usually
// minus sy, as with 6 and -6 for the pig; the fleece differs because it covers just part of the
// leg.
Boxes quadrupedLegs(float sy, float px, float py, float front, float back, float tv = 16) {
    Boxes b;
    for (auto [x, z] : {std::pair{-px, back}, {px, back}, {-px, front}, {px, front}})
        b.push_back(box(-2, 0, -2, 4, sy, 4, 0, tv, x, py, z));
    return b;
}

Boxes join(Boxes a, const Boxes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The body is listed with its long side, 16, as height and then given a quarter turn to lie along
// the animal. The other four-legged tables do the same.
Boxes pigBoxes() {
    return join({box(-4, -4, -8, 8, 8, 8, 0, 0, 0, -12, -6), box(-5, -10, -7, 10, 16, 8, 28, 8, 0, -13, 2, kQuarter)},
                quadrupedLegs(6, 3, -6, -5, 7));
}
// The two small 1 by 3 by 1 boxes repeat the head's position, and the last box repeats the body's
// position and turn. Moving the head or body means changing those rows too.
Boxes cowBoxes() {
    return join({box(-4, -4, -6, 8, 8, 6, 0, 0, 0, -20, -8), box(-5, -5, -4, 1, 3, 1, 22, 0, 0, -20, -8),
                 box(4, -5, -4, 1, 3, 1, 22, 0, 0, -20, -8), box(-6, -10, -7, 12, 18, 10, 18, 4, 0, -19, 2, kQuarter),
                 box(-2, 2, -8, 4, 6, 1, 52, 0, 0, -19, 2, kQuarter)},
                quadrupedLegs(12, 4, -12, -6, 7));
}
Boxes sheepBoxes() {
    return join({box(-3, -4, -6, 6, 6, 8, 0, 0, 0, -18, -8), box(-4, -10, -7, 8, 16, 6, 28, 8, 0, -19, 2, kQuarter)},
                quadrupedLegs(12, 3, -12, -5, 7));
}
// Uses the positions of sheepBoxes with larger inflate values, so that the fleece encloses the
// body as a second layer. The legs are 6 long against the sheep's 12. A change to the sheep's pose
// has to be repeated here.
Boxes fleeceBoxes() {
    // The legs are inflated before the join, since doing it afterwards would replace the 0.6 and
    // 1.75 of the head and body.
    Boxes legs = inflated(quadrupedLegs(6, 3, -12, -5, 7), 0.5f);
    return join({box(-3, -4, -4, 6, 6, 6, 0, 0, 0, -18, -8, 0, 0, 0, 0.6f),
                 box(-4, -10, -7, 8, 16, 6, 28, 8, 0, -19, 2, kQuarter, 0, 0, 1.75f)},
                legs);
}
Boxes chickenBoxes() {
    return {box(-2, -6, -2, 4, 6, 3, 0, 0, 0, -9, -4),  box(-2, -4, -4, 4, 2, 2, 14, 0, 0, -9, -4),
            box(-1, -2, -3, 2, 2, 2, 14, 4, 0, -9, -4), box(-3, -4, -3, 6, 8, 6, 0, 9, 0, -8, 0, kQuarter),
            box(-1, 0, -3, 3, 5, 3, 26, 0, -2, -5, 1),  box(-1, 0, -3, 3, 5, 3, 26, 0, 1, -5, 1),
            box(0, 0, -3, 1, 4, 6, 24, 13, -4, -11, 0), box(-1, 0, -3, 1, 4, 6, 24, 13, 4, -11, 0)};
}
Boxes creeperBoxes() {
    Boxes b = {box(-4, -8, -4, 8, 8, 8, 0, 0, 0, -20, 0), box(-4, 0, -2, 8, 12, 4, 16, 16, 0, -20, 0)};
    // Gives the same four boxes as quadrupedLegs(6, 2, -8, -4, 4) would.
    for (auto [x, z] : {std::pair{-2.0f, 4.0f}, {2.0f, 4.0f}, {-2.0f, -4.0f}, {2.0f, -4.0f}})
        b.push_back(box(-2, 0, -2, 4, 6, 4, 0, 16, x, -8, z));
    return b;
}
// Both variants list the body, two legs, two arms and the head in that order, and armourBoxes
// picks boxes by these indices. The thin one has limbs 2 wide where the other has 4, and mirrors
// the limbs on the positive side. The arms tilt by -0.3 and 0.2, so they swing in opposite
// directions.
Boxes bipedBoxes(bool thin = false) {
    if (thin)
        return {box(-4, 0, -2, 8, 12, 4, 16, 16, 0, -24, 0),
                box(-1, 0, -1, 2, 12, 2, 0, 16, -2, -12, 0),
                box(-1, 0, -1, 2, 12, 2, 0, 16, 2, -12, 0, 0, 0, 0, 0, true),
                box(-1, -2, -1, 2, 12, 2, 40, 16, -5, -22, 0, -0.3f),
                box(-1, -2, -1, 2, 12, 2, 40, 16, 5, -22, 0, 0.2f, 0, 0, 0, true),
                box(-4, -8, -4, 8, 8, 8, 0, 0, 0, -24, 0)};
    return {box(-4, 0, -2, 8, 12, 4, 16, 16, 0, -24, 0),        box(-2, 0, -2, 4, 12, 4, 0, 16, -2, -12, 0),
            box(-2, 0, -2, 4, 12, 4, 0, 16, 2, -12, 0),         box(-3, -2, -2, 4, 12, 4, 40, 16, -5, -22, 0, -0.3f),
            box(-1, -2, -2, 4, 12, 4, 40, 16, 5, -22, 0, 0.2f), box(-4, -8, -4, 8, 8, 8, 0, 0, 0, -24, 0)};
}
Boxes wolfBoxes() {
    return {
        box(-3, -3, -2, 6, 6, 4, 0, 0, -1, -10.5f, -7),        box(-4, -2, -3, 6, 9, 6, 18, 14, 0, -10, 2, kQuarter),
        box(-1, 0, -1, 2, 8, 2, 0, 18, -2.5f, -8, 7),          box(-1, 0, -1, 2, 8, 2, 0, 18, 0.5f, -8, 7),
        box(-1, 0, -1, 2, 8, 2, 0, 18, -2.5f, -8, -4),         box(-1, 0, -1, 2, 8, 2, 0, 18, 0.5f, -8, -4),
        box(-3, -5, 0, 2, 2, 1, 16, 14, -1, -10.5f, -7),       box(1, -5, 0, 2, 2, 1, 16, 14, -1, -10.5f, -7),
        box(-2, 0, -5, 3, 3, 4, 0, 10, -0.5f, -10.5f, -7),     box(-1, 0, -1, 2, 8, 2, 9, 18, -1, -12, 8, 0.6283f),
        box(-4, -3, -3, 8, 6, 7, 21, 0, -1, -10, -3, kQuarter)};
}
// Each leg row holds the z position and the rotations about y and z. Rows come in pairs with
// opposite signs: even ones extend from -4 towards negative x, odd ones from 4 towards positive x,
// so the two sides mirror each other.
Boxes spiderBoxes() {
    Boxes b = {box(-4, -4, -8, 8, 8, 8, 32, 4, 0, -9, -3), box(-3, -3, -3, 6, 6, 6, 0, 0, 0, -9, 0),
               box(-5, -4, -6, 10, 8, 12, 0, 12, 0, -9, 9)};
    const float legs[8][3] = {{2, 0.785f, -0.785f},   {2, -0.785f, 0.785f},    {1, 0.3927f, -0.5812f},
                              {1, -0.3927f, 0.5812f}, {0, -0.3927f, -0.5812f}, {0, 0.3927f, 0.5812f},
                              {-1, -0.785f, -0.785f}, {-1, 0.785f, 0.785f}};
    for (int k = 0; k < 8; ++k)
        b.push_back(box(k % 2 ? -1.0f : -15.0f, -1, -1, 16, 2, 2, 18, 0, k % 2 ? 4.0f : -4.0f, -9, legs[k][0], 0,
                        legs[k][1], legs[k][2]));
    return b;
}
Boxes ghastBoxes() {
    Boxes b = {box(-8, -8, -8, 16, 16, 16, 0, 0, 0, -16, 0)};
    // Each row is a length, then x and z; the differing lengths give the tentacles an uneven lower
    // edge.
    const float tentacles[9][3] = {{8, -3.75f, -5}, {13, 1.25f, -5}, {9, 6.25f, -5}, {11, -6.25f, 0}, {11, -1.25f, 0},
                                   {10, 3.75f, 0},  {12, -3.75f, 5}, {9, 1.25f, 5},  {12, 6.25f, 5}};
    for (const auto& t : tentacles) b.push_back(box(-1, 0, -1, 2, t[0], 2, 0, 0, t[1], -9, t[2], 0.4f));
    return b;
}
// The 6 wide cube fits inside the 8 wide shell that mobPreviews adds as its own layer: it spans 17
// to 23 in height within 16 to 24, which leaves a margin of 1 on each side.
Boxes slimeCore() {
    return {box(-3, 17, -3, 6, 6, 6, 0, 16, 0, -24, 0), box(-3.25f, 18, -3.5f, 2, 2, 2, 32, 0, 0, -24, 0),
            box(1.25f, 18, -3.5f, 2, 2, 2, 32, 4, 0, -24, 0), box(0, 21, -3.5f, 1, 1, 1, 32, 8, 0, -24, 0)};
}
Boxes squidBoxes() {
    Boxes b = {box(-6, -8, -6, 12, 16, 12, 0, 0, 0, -16, 0)};
    for (int k = 0; k < 8; ++k) {
        // Steps of an eighth of a turn place the arms on a circle of radius 5. The turn kQuarter -
        // a keeps each arm's tilt in line with its place on the circle: k = 0 sits at x = 5 with a
        // quarter turn, k = 2 at z = 5 with about none.
        const float a = float(k) * 0.7853982f;
        b.push_back(box(-1, 0, -1, 2, 18, 2, 48, 0, 5 * std::cos(a), -9, 5 * std::sin(a), 0.3f, kQuarter - a));
    }
    return b;
}
Boxes armourBoxes(bool legs) {
    Boxes b = bipedBoxes();
    Boxes out;
    for (size_t i = 0; i < b.size(); ++i) {
        // Indices 0 to 2 are the body and both legs in bipedBoxes, so reordering that table would
        // put this layer on the wrong parts. Leg armour is inflated by 0.5 and the rest by 1.0,
        // which keeps it beneath the outer layer.
        const bool want = legs ? (i == 0 || i == 1 || i == 2) : true;
        if (want) {
            b[i].inflate = legs ? 0.5f : 1.0f;
            out.push_back(b[i]);
        }
    }
    return out;
}

Canvas mobPreviews(const Art& art) {
    auto tex = [&](std::string_view n) { return &art.image(n); };
    // Each inner list is one model, with the base skin first and its overlays after it. Layers
    // hold pointers to images in art, which therefore has to stay alive while they render.
    const std::vector<std::vector<PreviewLayer>> models = {
        {{tex("mob/char.png"), bipedBoxes()}},
        {{tex("mob/char.png"), bipedBoxes()},
         {tex("armor/iron_2.png"), armourBoxes(true)},
         {tex("armor/iron_1.png"), armourBoxes(false)}},
        {{tex("mob/char.png"), bipedBoxes()},
         {tex("armor/gold_2.png"), armourBoxes(true)},
         {tex("armor/diamond_1.png"), armourBoxes(false)}},
        {{tex("mob/zombie.png"), bipedBoxes()}},
        {{tex("mob/pigzombie.png"), bipedBoxes()}},
        {{tex("mob/skeleton.png"), bipedBoxes(true)}},
        {{tex("mob/creeper.png"), creeperBoxes()}},
        {{tex("mob/pig.png"), pigBoxes()}, {tex("mob/saddle.png"), inflated(pigBoxes(), 0.5f)}},
        {{tex("mob/cow.png"), cowBoxes()}},
        {{tex("mob/sheep.png"), sheepBoxes()}, {tex("mob/sheep_fur.png"), fleeceBoxes()}},
        {{tex("mob/chicken.png"), chickenBoxes()}},
        {{tex("mob/wolf.png"), wolfBoxes()}},
        {{tex("mob/wolf_tame.png"), wolfBoxes()}},
        {{tex("mob/spider.png"), spiderBoxes()}, {tex("mob/spider_eyes.png"), spiderBoxes(), true}},
        {{tex("mob/slime.png"), slimeCore()},
         {tex("mob/slime.png"), {box(-4, 16, -4, 8, 8, 8, 0, 0, 0, -24, 0)}, true}},
        {{tex("mob/ghast.png"), ghastBoxes()}},
        {{tex("mob/ghast_fire.png"), ghastBoxes()}},
        {{tex("mob/squid.png"), squidBoxes()}},
    };
    const int size = 160, perRow = 9;
    // The row count is rounded up: 18 models at 9 a row give (18 + 8) / 9 = 2 rows, so the canvas
    // is 1440 by 320.
    Canvas out = checker(perRow * size, int((models.size() + perRow - 1) / perRow) * size);
    for (size_t i = 0; i < models.size(); ++i)
        out.over(renderModel(models[i], size, 35.0f), int(i % perRow) * size, int(i / perRow) * size);
    return out;
}

// A small island of blocks drawn from the atlas as the title and icons draw
// blocks: a quick look at whether the tiles sit well together.
Canvas scene(const Art& art) {
    const Canvas atlas = tintedTerrain(art.image("terrain.png"));
    constexpr int n = 16, s = 32, side = 18, top = 8;
    // A topTile of -1 marks an empty cell, which the drawing loop skips. Tile 0 is a real tile, so
    // zero cannot serve for that.
    struct Block {
        int topTile = -1, leftTile = 0, rightTile = 0;
        bool sprite = false;
    };
    std::vector<Block> world(size_t(n * n * top));
    // There is no range check, so callers must keep x and z in 0..15 and y in 0..7.
    auto at = [&](int x, int y, int z) -> Block& { return world[size_t((y * n + z) * n + x)]; };
    auto cube = [](int t, int side2) { return Block{t, side2, side2, false}; };
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x) {
            // The two waves add between -3 and 3, so the raw height is 1 to 7 and the clamp cuts
            // it to 6. That leaves the upper two of the eight layers free of ground.
            const int h = std::clamp(
                4 + int(std::round(1.6f * std::sin(float(x) * 0.5f + 1.0f) + 1.4f * std::cos(float(z) * 0.45f))), 1, 6);
            for (int y = 0; y < h; ++y) {
                // Later rules override earlier ones, so their order matters. In a column of height
                // 6, layers 0 to 2 keep tile 1 or its replacements, 3 and 4 become tile 2, and 5
                // gets tile 0 on top. At height 3 the surface is tile 18, at 1 or 2 it is tile 19.
                Block b = cube(1, 1);
                if (y == 0 && (x + z) % 5 == 0) b = cube(16, 16);
                if (y == 1 && x == 2 && z > 9) b = cube(34, 34);
                if (y == 0 && x == 5 && z == 14) b = cube(33, 33);
                if (y >= h - 3) b = cube(2, 2);
                if (y == h - 1) b = h <= 3 ? cube(18, 18) : Block{0, 3, 3, false};
                if (h <= 2 && y == h - 1) b = cube(13 + 6, 19);
                at(x, y, z) = b;
            }
            // Low columns are filled up to layer 2, which gives them one level surface: height 1
            // gets two blocks, height 3 none.
            if (h <= 3)
                for (int y = h; y < 3; ++y) at(x, y, z) = cube(205, 205);
        }
    // A tree, a small hut and some plants.
    for (int y = 4; y < 8; ++y) at(4, y, 4) = Block{21, 20, 20, false};
    for (int dz = -2; dz <= 2; ++dz)
        for (int dx = -2; dx <= 2; ++dx)
            for (int y = 6; y < 8; ++y)
                if ((dx || dz || y == 7) && std::abs(dx) + std::abs(dz) < 4) at(4 + dx, y, 4 + dz) = cube(52, 52);
    for (int x = 9; x < 13; ++x)
        for (int z = 9; z < 13; ++z)
            for (int y = 5; y < 7; ++y)
                if (x == 9 || x == 12 || z == 9 || z == 12)
                    at(x, y, z) = (x == 12 && z == 10 && y == 5) ? cube(49, 49) : cube(4, 4);
    for (int x = 9; x < 13; ++x)
        for (int z = 9; z < 13; ++z) at(x, 7, z) = cube(16, 16);
    // Replaces a wall block, so it must follow the wall loop. Larger x is drawn nearer the front,
    // which puts this wall on the visible side.
    at(12, 5, 11) = Block{25, 26, 27, false};
    for (auto [x, z, t] :
         {std::tuple{7, 6, 12}, {8, 2, 13}, {6, 11, 39}, {2, 7, 39}, {7, 9, 39}, {13, 6, 15}, {3, 2, 80}})
        for (int y = top - 1; y > 0; --y)
            if (at(x, y - 1, z).topTile == 0) {
                // The search runs from the top down and stops at the first cell above a block
                // whose top is tile 0. A column without such a block gets no plant.
                at(x, y, z) = Block{t, 0, 0, true};
                break;
            }
    Canvas out = checker(n * s + 16, n * s / 2 + top * side + 40);
    const int ox = n * s / 2, oy = top * side;
    // Draws from back to front: a larger x + z lies nearer the viewer, and within one diagonal the
    // lower layers come first, so nearer and higher blocks cover those behind. Blocks of one
    // diagonal and layer stand s pixels apart and do not overlap.
    for (int sum = 0; sum < 2 * n; ++sum)
        for (int y = 0; y < top; ++y)
            for (int x = 0; x < n; ++x) {
                const int z = sum - x;
                if (z < 0 || z >= n) continue;
                const Block& b = at(x, y, z);
                if (b.topTile < 0) continue;
                // One step in x moves 16 right and 8 down, one in z 16 left and 8 down, one layer
                // 18 up. For x = 3, z = 1, y = 2 this gives sx = 256 + 32 - 16 = 272 and sy = 144
                // + 32 - 36 = 140.
                const int sx = ox + (x - z) * s / 2 - s / 2, sy = oy + (x + z) * s / 4 - y * side;
                if (b.sprite) {
                    // Doubling the 16 pixel tile matches the block width of 32, and the lift of 8
                    // is a quarter of that width.
                    out.over(tileOf(atlas, b.topTile).scaled(2), sx, sy - 8);
                } else {
                    out.over(isoBlock(atlas, b.topTile, b.leftTile, b.rightTile, s), sx, sy);
                }
            }
    return out;
}

} // namespace

bool writeContactSheets(const Art& art, const std::string& dir) {
    std::error_code ec;
    // The error code keeps a failure from throwing and is not looked at; if the directory cannot
    // be used, the first save returns false.
    std::filesystem::create_directories(dir, ec);
    const std::filesystem::path d(dir);
    const Canvas terrain = tintedTerrain(art.image("terrain.png"));
    const Canvas gui =
        montage(imagesWithPrefix(art, {"gui/", "title/", "achievement/", "pack/", "icon/", "font/"}), 2, 1600);
    const Canvas skins = montage(imagesWithPrefix(art, {"mob/", "armor/"}), 4, 1440);
    const Canvas previews = mobPreviews(art);
    // The previews are 9 * 160 = 1440 wide and the skins are laid out to the same width. If size
    // or perRow changes in mobPreviews, this width and the montage's must follow.
    Canvas mobs = checker(1440, previews.height() + skins.height());
    mobs.paste(previews, 0, 0);
    mobs.paste(skins, 0, previews.height());
    const Canvas misc =
        montage(imagesWithPrefix(art, {"particles", "art/", "item/", "terrain/", "environment/", "misc/"}), 2, 1600);
    // The chain stops at the first failed save, so the sheets after it are not written and files
    // already saved stay in place.
    return save(atlasSheet(terrain, 2), d / "art-terrain.png") &&
           save(atlasSheet(runningItems(art.image("gui/items.png"), art.image("misc/clock_dial.png")), 2),
                d / "art-items.png") &&
           save(gui, d / "art-gui.png") && save(mobs, d / "art-mobs.png") && save(misc, d / "art-misc.png") &&
           save(scene(art), d / "art-scene.png");
}

} // namespace quarrow::art
