// The title logo (the word QUARROW in grass-topped stone letters, in two
// halves of 155 by 44 as the title screen cuts it), the start-up logo and
// the window icon, which are built from the block atlas itself.
#include <cmath>

#include "palette.h"
#include "sheets.h"

namespace quarrow::art {

Canvas isoBlock(const Canvas& atlas, int topTile, int leftTile, int rightTile, int size, Rgba topTint) {
    const float w = float(size), side = std::round(w * 0.56f);
    const int height = int(w * 0.5f + side);
    Canvas out(size, height);
    auto sample = [&](int tile, float u, float v) {
        const int tx = std::clamp(int(u * 16.0f), 0, 15), ty = std::clamp(int(v * 16.0f), 0, 15);
        return atlas.at((tile % 16) * 16 + tx, (tile / 16) * 16 + ty);
    };
    auto tint = [](Rgba p, Rgba t) {
        return Rgba{uint8_t(p.r * t.r / 255), uint8_t(p.g * t.g / 255), uint8_t(p.b * t.b / 255), p.a};
    };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < size; ++x) {
            const float px = float(x) + 0.5f, py = float(y) + 0.5f;
            // Top face: the diamond between (0, w/4), (w/2, 0), (w, w/4) and (w/2, w/2).
            const float dx = px, dy = py - w * 0.25f;
            const float u = dx / w + 2.0f * dy / w, v = dx / w - 2.0f * dy / w;
            if (u >= 0 && u < 1 && v >= 0 && v < 1) {
                out.set(x, y, tint(sample(topTile, v, 1.0f - u), topTint));
                continue;
            }
            if (px < w * 0.5f) { // the left face
                const float a = px / (w * 0.5f), b = (py - w * 0.25f - a * w * 0.25f) / side;
                if (b >= 0 && b < 1) out.set(x, y, shade(sample(leftTile, a, b), 0.86f));
            } else { // the right face
                const float a = (px - w * 0.5f) / (w * 0.5f), b = (py - w * 0.5f + a * w * 0.25f) / side;
                if (b >= 0 && b < 1) out.set(x, y, shade(sample(rightTile, a, b), 0.68f));
            }
        }
    return out;
}

namespace {

// Letters of five by seven cells.
struct Letter {
    char c;
    std::string_view rows[7];
};
constexpr Letter kLetters[] = {
    {'Q', {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"}},
    {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'W', {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "##.##", "#...#"}},
};

const Letter& letter(char c) {
    for (const Letter& l : kLetters)
        if (l.c == c) return l;
    return kLetters[0];
}

// The word in stone blocks of 7 by 6 pixels with a 2-pixel drop to the lower
// right; a block with open sky above it wears a fringe of grass.
Canvas word(const Canvas& terrain, std::string_view text, int width) {
    constexpr int cw = 7, ch = 6, gap = 10, depth = 2;
    Canvas out(width, 44);
    const int total = int(text.size()) * 5 * cw + int(text.size() - 1) * gap + depth;
    const int left = (width - total) / 2;
    auto filled = [&](const Letter& l, int col, int row) {
        return row >= 0 && row < 7 && col >= 0 && col < 5 && l.rows[row][size_t(col)] == '#';
    };
    const Rgba shadowTone = rgb(0x25272d);
    for (size_t k = 0; k < text.size(); ++k) {
        const Letter& l = letter(text[k]);
        const int x0 = left + int(k) * (5 * cw + gap);
        // The drop shadow first, then the faces over it.
        for (int row = 0; row < 7; ++row)
            for (int col = 0; col < 5; ++col)
                if (filled(l, col, row))
                    for (int d = 1; d <= depth; ++d) out.fill(x0 + col * cw + d, row * ch + d, cw, ch, shadowTone);
        for (int row = 0; row < 7; ++row)
            for (int col = 0; col < 5; ++col) {
                if (!filled(l, col, row)) continue;
                for (int j = 0; j < ch; ++j)
                    for (int i = 0; i < cw; ++i) {
                        const int x = x0 + col * cw + i, y = row * ch + j;
                        Rgba p = terrain.at(16 + (x % 16), (y + 5 * int(k)) % 16); // cobblestone, tile 16
                        p = shade(p, 1.1f);
                        if (j == 0 && !filled(l, col, row - 1)) p = shade(p, 1.25f);
                        if (i == 0 && !filled(l, col - 1, row)) p = shade(p, 1.15f);
                        if (j == ch - 1 && !filled(l, col, row + 1)) p = shade(p, 0.7f);
                        if (i == cw - 1 && !filled(l, col + 1, row)) p = shade(p, 0.8f);
                        out.set(x, y, p);
                    }
                if (!filled(l, col, row - 1)) { // grass on top
                    for (int i = 0; i < cw; ++i) {
                        const int x = x0 + col * cw + i, y = row * ch;
                        const int hang = 1 + int(hashUnit(44, x, row) * 2.4f);
                        for (int j = 0; j < hang; ++j) out.set(x, y + j, kGrassGreen.at(0.85f - 0.3f * float(j)));
                    }
                }
            }
    }
    outlineSprite(out, 0, 0, width, 44, 0.3f);
    return out;
}

Canvas titleLogo(const Canvas& terrain) {
    const Canvas full = word(terrain, "QUARROW", 310);
    Canvas sheet(256, 256);
    sheet.paste(full, 0, 0, 155, 44, 0, 0);
    sheet.paste(full, 155, 0, 155, 44, 0, 45);
    return sheet;
}

// Drawn over the whole window at start-up: its texel (1, 1) colours the
// screen around it, so the image is opaque to its edges.
Canvas startupLogo(const Canvas& terrain, const Canvas& font) {
    Canvas c(128, 128);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            const float dx = float(x) - 63.5f, dy = float(y) - 56.0f;
            const float glow = std::max(0.0f, 1.0f - std::sqrt(dx * dx + dy * dy) / 70.0f);
            c.set(x, y, mix(rgb(0x161a22), rgb(0x2c3446), glow * glow));
        }
    c.over(isoBlock(terrain, 0, 3, 3, 48, rgb(0x7bb04a)), 40, 26);
    // The name in the game's own font at twice its size.
    const std::string_view name = "QUARROW";
    const int advance = 6 * 2, left = (128 - int(name.size()) * advance + 2) / 2;
    for (size_t k = 0; k < name.size(); ++k) {
        const int gx = (uint8_t(name[k]) % 16) * 8, gy = (uint8_t(name[k]) / 16) * 8;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                if (font.at(gx + x, gy + y).a) {
                    c.fill(left + int(k) * advance + x * 2 + 1, 88 + y * 2 + 1, 2, 2, rgb(0x0a0c10));
                    c.fill(left + int(k) * advance + x * 2, 88 + y * 2, 2, 2, rgb(0xeef1f5));
                }
    }
    return c;
}

Canvas windowIcon(const Canvas& terrain) {
    Canvas c(96, 96);
    const Canvas block = isoBlock(terrain, 0, 3, 3, 86, rgb(0x7bb04a));
    c.over(block, 5, (96 - block.height()) / 2);
    outlineSprite(c, 0, 0, 96, 96, 0.3f);
    return c;
}

} // namespace

std::vector<NamedImage> makeLogoImages(const Canvas& terrain) {
    const Canvas font = makeFontSheet();
    std::vector<NamedImage> out;
    out.push_back({"title/shlogo.png", titleLogo(terrain)});
    out.push_back({"title/vremun.png", startupLogo(terrain, font)});
    out.push_back({"icon/window.png", windowIcon(terrain)});
    return out;
}

} // namespace quarrow::art
