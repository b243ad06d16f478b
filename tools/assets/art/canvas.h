// The art generator's drawing kit: an RGBA canvas, colour arithmetic, seeded
// noise that tiles, and small pixel maps written as text. Everything is
// integer or plain float arithmetic in a fixed order, so the same source
// draws the same bytes on every run.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quarrow::art {

struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    friend constexpr bool operator==(const Rgba&, const Rgba&) = default;
};

constexpr Rgba rgb(uint32_t hex, uint8_t alpha = 255) {
    return {uint8_t(hex >> 16), uint8_t(hex >> 8), uint8_t(hex), alpha};
}
inline constexpr Rgba kClear{0, 0, 0, 0};

// Scales red, green and blue by f (alpha kept), clamped to 0..255.
Rgba shade(Rgba c, float f);
// Linear mix from a (t = 0) to b (t = 1), alpha included.
Rgba mix(Rgba a, Rgba b, float t);
Rgba withAlpha(Rgba c, uint8_t alpha);
// The grey of the colour's luminance, alpha kept.
Rgba toGrey(Rgba c);

class Canvas {
public:
    Canvas() = default;
    Canvas(int width, int height, Rgba fill = kClear);

    int width() const { return w_; }
    int height() const { return h_; }
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < w_ && y < h_; }
    Rgba at(int x, int y) const { return inside(x, y) ? px_[size_t(y) * size_t(w_) + size_t(x)] : kClear; }
    // Wraps the coordinates into the canvas (for tiles that repeat).
    Rgba wrapped(int x, int y) const;
    void set(int x, int y, Rgba c) {
        if (inside(x, y)) px_[size_t(y) * size_t(w_) + size_t(x)] = c;
    }
    // Source-over compositing of c onto the pixel.
    void blend(int x, int y, Rgba c);
    void fill(int x, int y, int w, int h, Rgba c);
    void blendRect(int x, int y, int w, int h, Rgba c);
    void frame(int x, int y, int w, int h, Rgba c);
    // Copies src (all of it, or the given source rectangle) with its alpha as is.
    void paste(const Canvas& src, int x, int y);
    void paste(const Canvas& src, int sx, int sy, int w, int h, int x, int y);
    // Composites src over this canvas.
    void over(const Canvas& src, int x, int y);
    Canvas crop(int x, int y, int w, int h) const;
    Canvas scaled(int factor) const;

    std::span<const Rgba> pixels() const { return px_; }
    std::vector<uint8_t> rgbaBytes() const;

private:
    int w_ = 0, h_ = 0;
    std::vector<Rgba> px_;
};

// A 16 by 16 tile of an atlas of 16 by 16 tiles.
inline void putTile(Canvas& atlas, int tile, const Canvas& art) {
    atlas.paste(art, (tile % 16) * 16, (tile / 16) * 16);
}
inline Canvas tileOf(const Canvas& atlas, int tile) { return atlas.crop((tile % 16) * 16, (tile / 16) * 16, 16, 16); }

// Integer hash of a seed and coordinates; the base of every noise below.
uint32_t hash3(uint32_t seed, int32_t x, int32_t y);
// 0 <= value < 1, one value per integer point.
float hashUnit(uint32_t seed, int32_t x, int32_t y);

// Smooth value noise in 0..1 with cells of `cell` pixels that repeats every
// `period` pixels (period a multiple of cell; 0 for no repeat).
float valueNoise(uint32_t seed, float x, float y, int cell, int period);
// The same with cells of cellX by cellY pixels repeating every periodX by
// periodY pixels: stretched noise for grain, bark and streaks.
float valueNoiseXY(uint32_t seed, float x, float y, int cellX, int cellY, int periodX, int periodY);
// Sum of octaves of value noise from `cell` down to 1 pixel, normalised to 0..1.
float fbm(uint32_t seed, float x, float y, int cell, int period, float persistence = 0.5f);

// Cellular noise for stones and pebbles: the nearest and second nearest
// feature points of a jittered grid that repeats every `period` pixels.
struct CellSample {
    float d1 = 0, d2 = 0; // distances to the nearest and the second nearest point
    uint32_t id = 0;      // a stable number of the nearest cell
};
CellSample cellNoise(uint32_t seed, float x, float y, int cell, int period);

// A small deterministic generator for choices inside the painters.
class Dice {
public:
    explicit Dice(uint32_t seed) : state_(seed * 2654435761u + 0x9E3779B9u) {}
    uint32_t next();
    int below(int n) { return int(next() % uint32_t(n)); }
    float unit() { return float(next() >> 8) * (1.0f / 16777216.0f); }
    int range(int lo, int hi) { return lo + below(hi - lo + 1); } // inclusive

private:
    uint32_t state_;
};

// A pixel map: rows of characters, each looked up in the palette; '.' and
// ' ' are transparent. Rows may be shorter than the widest one.
using Palette = std::initializer_list<std::pair<char, Rgba>>;
void drawMap(Canvas& c, int x, int y, std::initializer_list<std::string_view> rows, Palette palette);
// The same map, flipped left to right.
void drawMapMirrored(Canvas& c, int x, int y, std::initializer_list<std::string_view> rows, Palette palette);

// Shapes, with coverage sampled at pixel centres.
void fillEllipse(Canvas& c, float cx, float cy, float rx, float ry, Rgba colour);
void fillCircle(Canvas& c, float cx, float cy, float r, Rgba colour);
void drawLine(Canvas& c, int x0, int y0, int x1, int y1, Rgba colour);
void fillPolygon(Canvas& c, std::initializer_list<std::pair<float, float>> points, Rgba colour);

// Icon finishing, the same for every sprite so that they read as one set:
// a dark outline around the opaque shape, a highlight on its upper-left
// edges and a shadow on its lower-right edges (the light comes from the
// upper left everywhere).
void outlineSprite(Canvas& c, int x, int y, int w, int h, float darkness = 0.35f);
void edgeShade(Canvas& c, int x, int y, int w, int h, float light = 1.18f, float dark = 0.78f);

// Recolours every pixel of the rectangle through f(x, y, pixel).
template <typename F> void recolour(Canvas& c, int x, int y, int w, int h, F f) {
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i) c.set(i, j, f(i, j, c.at(i, j)));
}

} // namespace quarrow::art
