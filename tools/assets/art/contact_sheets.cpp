// Contact sheets: the art laid out at twice its size (mob skins at four
// times) on a dark checkerboard, with the grey tiles tinted as the game
// tints them, so that a person can judge whether it reads as a game.
#include <cstdio>
#include <filesystem>

#include "art.h"
#include "sheets.h"

namespace quarrow::art {

namespace {

constexpr Rgba kMeadowTint = rgb(0x7bb04a), kFoliageTint = rgb(0x5aa02c), kSpruceTint = rgb(0x619961);

Canvas checker(int w, int h) {
    Canvas c(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) c.set(x, y, ((x / 8 + y / 8) & 1) ? rgb(0x2a2a30) : rgb(0x34343b));
    return c;
}

Rgba multiply(Rgba p, Rgba tint) {
    return {uint8_t(p.r * tint.r / 255), uint8_t(p.g * tint.g / 255), uint8_t(p.b * tint.b / 255), p.a};
}

Canvas tintedTerrain(const Canvas& atlas) {
    Canvas t = atlas;
    auto tintTile = [&](int tile, Rgba tint) {
        recolour(t, (tile % 16) * 16, (tile / 16) * 16, 16, 16, [&](int, int, Rgba p) { return multiply(p, tint); });
    };
    for (int tile : {0, 38, 39, 56}) tintTile(tile, kMeadowTint);
    for (int tile : {52, 53}) tintTile(tile, kFoliageTint);
    for (int tile : {132, 133}) tintTile(tile, kSpruceTint);
    for (int tile : {164, 165}) tintTile(tile, rgb(0xe0301c));
    return t;
}

// An atlas of 16 by 16 tiles, each tile scaled and set apart by a gap.
Canvas atlasSheet(const Canvas& atlas, int scale) {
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
    const int gap = 8;
    int x = gap, y = gap, rowH = 0, height = gap;
    std::vector<std::pair<int, int>> at;
    for (const Canvas* c : images) {
        const int w = c->width() * scale, h = c->height() * scale;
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

std::vector<const Canvas*> imagesWithPrefix(const Art& art, std::initializer_list<std::string_view> prefixes) {
    std::vector<const Canvas*> out;
    for (std::string_view p : prefixes)
        for (const NamedImage& n : art.images)
            if (n.name.starts_with(p)) out.push_back(&n.image);
    return out;
}

bool save(const Canvas& c, const std::filesystem::path& path) {
    const std::vector<uint8_t> png = encodePng(c);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
    return std::fclose(f) == 0 && ok;
}

} // namespace

bool writeContactSheets(const Art& art, const std::string& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    const std::filesystem::path d(dir);
    const Canvas terrain = tintedTerrain(art.image("terrain.png"));
    const Canvas gui =
        montage(imagesWithPrefix(art, {"gui/", "title/", "achievement/", "pack/", "icon/", "font/"}), 2, 1600);
    const Canvas mobs = montage(imagesWithPrefix(art, {"mob/", "armor/"}), 4, 1600);
    const Canvas misc =
        montage(imagesWithPrefix(art, {"particles", "art/", "item/", "terrain/", "environment/", "misc/"}), 2, 1600);
    return save(atlasSheet(terrain, 2), d / "art-terrain.png") &&
           save(atlasSheet(art.image("gui/items.png"), 2), d / "art-items.png") && save(gui, d / "art-gui.png") &&
           save(mobs, d / "art-mobs.png") && save(misc, d / "art-misc.png");
}

} // namespace quarrow::art
