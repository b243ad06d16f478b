/*
 * Software drawing on an RGBA pixel grid: colour arithmetic, copying and compositing, seeded
 * noise, and shapes, text maps and sprite shading. Shapes and maps end in `blend`, so translucent
 * colours mix with what is there, while fills and pastes replace pixels. The noise functions build
 * on one integer hash of seed and cell, so equal arguments give equal results and no state is kept
 * between calls; only `Dice` carries state. Given a period, noise wraps its cells so that the
 * result can tile.
 */
#include "canvas.h"

#include <algorithm>
#include <cmath>

namespace quarrow::art {

namespace {

// Adding a half before the cut to an integer rounds to nearest: 127.6 becomes 128.1 and then 128.
// Clamping first keeps the conversion in range.
uint8_t clampByte(float v) { return uint8_t(std::clamp(v + 0.5f, 0.0f, 255.0f)); }

float smooth(float t) { return t * t * (3.0f - 2.0f * t); }

// The remainder takes the sign of `v`, so negatives are lifted: -1 with period 16 gives 15. A
// period of zero or less means no wrapping, which the noise functions use.
int wrapInt(int v, int period) {
    if (period <= 0) return v;
    const int m = v % period;
    return m < 0 ? m + period : m;
}

} // namespace

// Alpha is kept; factors above 1 brighten until a channel stops at 255.
Rgba shade(Rgba c, float f) { return {clampByte(c.r * f), clampByte(c.g * f), clampByte(c.b * f), c.a}; }

Rgba mix(Rgba a, Rgba b, float t) {
    return {clampByte(a.r + (b.r - a.r) * t), clampByte(a.g + (b.g - a.g) * t), clampByte(a.b + (b.b - a.b) * t),
            clampByte(a.a + (b.a - a.a) * t)};
}

Rgba withAlpha(Rgba c, uint8_t alpha) { return {c.r, c.g, c.b, alpha}; }

Rgba toGrey(Rgba c) {
    const uint8_t v = clampByte(0.299f * c.r + 0.587f * c.g + 0.114f * c.b);
    return {v, v, v, c.a};
}

Canvas::Canvas(int width, int height, Rgba fill) : w_(width), h_(height), px_(size_t(width) * size_t(height), fill) {}

Rgba Canvas::wrapped(int x, int y) const { return at(wrapInt(x, w_), wrapInt(y, h_)); }

// Source-over for colours not premultiplied by alpha: 200 at alpha 128 over an opaque 100 gives
// about 150. The early return for alpha 0 also keeps `oa` above zero for the division.
void Canvas::blend(int x, int y, Rgba c) {
    if (!inside(x, y) || c.a == 0) return;
    Rgba& d = px_[size_t(y) * size_t(w_) + size_t(x)];
    if (c.a == 255 || d.a == 0) {
        d = c;
        return;
    }
    const float sa = c.a / 255.0f, da = d.a / 255.0f;
    const float oa = sa + da * (1 - sa);
    auto ch = [&](uint8_t s, uint8_t t) { return clampByte((s * sa + t * da * (1 - sa)) / oa); };
    d = {ch(c.r, d.r), ch(c.g, d.g), ch(c.b, d.b), clampByte(oa * 255)};
}

void Canvas::fill(int x, int y, int w, int h, Rgba c) {
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i) set(i, j, c);
}

void Canvas::blendRect(int x, int y, int w, int h, Rgba c) {
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i) blend(i, j, c);
}

// The corners are covered twice, which is why this fills instead of blending: a translucent colour
// would come out denser there.
void Canvas::frame(int x, int y, int w, int h, Rgba c) {
    fill(x, y, w, 1, c);
    fill(x, y + h - 1, w, 1, c);
    fill(x, y, 1, h, c);
    fill(x + w - 1, y, 1, h, c);
}

void Canvas::paste(const Canvas& src, int x, int y) { paste(src, 0, 0, src.w_, src.h_, x, y); }

// Transparent source pixels are copied too, unlike in `over`. Positions outside the source leave
// the target as it was.
void Canvas::paste(const Canvas& src, int sx, int sy, int w, int h, int x, int y) {
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            if (src.inside(sx + i, sy + j)) set(x + i, y + j, src.at(sx + i, sy + j));
}

void Canvas::over(const Canvas& src, int x, int y) {
    for (int j = 0; j < src.h_; ++j)
        for (int i = 0; i < src.w_; ++i) blend(x + i, y + j, src.at(i, j));
}

Canvas Canvas::crop(int x, int y, int w, int h) const {
    Canvas out(w, h);
    out.paste(*this, x, y, w, h, 0, 0);
    return out;
}

// Integer division repeats each pixel `factor` times both ways: at factor 2, columns 4 and 5 both
// read column 2.
Canvas Canvas::scaled(int factor) const {
    Canvas out(w_ * factor, h_ * factor);
    for (int y = 0; y < out.h_; ++y)
        for (int x = 0; x < out.w_; ++x) out.set(x, y, at(x / factor, y / factor));
    return out;
}

std::vector<uint8_t> Canvas::rgbaBytes() const {
    std::vector<uint8_t> out;
    out.reserve(px_.size() * 4);
    for (const Rgba& p : px_) out.insert(out.end(), {p.r, p.g, p.b, p.a});
    return out;
}

// The casts make the arithmetic unsigned, where overflow wraps by definition, so negative
// coordinates are fine.
uint32_t hash3(uint32_t seed, int32_t x, int32_t y) {
    uint32_t h = seed * 0x27D4EB2Du ^ uint32_t(x) * 0x9E3779B1u ^ uint32_t(y) * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

// Dropping eight bits leaves 24, which a float holds exactly, so the result stays below 1.
float hashUnit(uint32_t seed, int32_t x, int32_t y) { return float(hash3(seed, x, y) >> 8) * (1.0f / 16777216.0f); }

// Blends the hashed values of the four surrounding grid corners. With period 16 and cell 4 there
// are 4 cells: x 15 lies between corners 3 and 4, and 4 wraps to 0, so the edges meet. The period
// must be a multiple of the cell size for that.
float valueNoiseXY(uint32_t seed, float x, float y, int cellX, int cellY, int periodX, int periodY) {
    const float fx = x / float(cellX), fy = y / float(cellY);
    const int x0 = int(std::floor(fx)), y0 = int(std::floor(fy));
    const float tx = smooth(fx - float(x0)), ty = smooth(fy - float(y0));
    const int cellsX = periodX > 0 ? periodX / cellX : 0, cellsY = periodY > 0 ? periodY / cellY : 0;
    auto v = [&](int i, int j) { return hashUnit(seed, wrapInt(i, cellsX), wrapInt(j, cellsY)); };
    const float a = v(x0, y0) + (v(x0 + 1, y0) - v(x0, y0)) * tx;
    const float b = v(x0, y0 + 1) + (v(x0 + 1, y0 + 1) - v(x0, y0 + 1)) * tx;
    return a + (b - a) * ty;
}

float valueNoise(uint32_t seed, float x, float y, int cell, int period) {
    return valueNoiseXY(seed, x, y, cell, cell, period, period);
}

// Halves the cell each round with a new seed, so cell 8 sums sizes 8, 4, 2 and 1. Dividing by the
// total weight, 1.875 at persistence 0.5, brings the sum back to the range of one layer.
float fbm(uint32_t seed, float x, float y, int cell, int period, float persistence) {
    float sum = 0, weight = 1, total = 0;
    for (int c = cell, octave = 0; c >= 1; c /= 2, ++octave) {
        sum += valueNoise(seed + uint32_t(octave) * 101u, x, y, c, period) * weight;
        total += weight;
        weight *= persistence;
    }
    return sum / total;
}

CellSample cellNoise(uint32_t seed, float x, float y, int cell, int period) {
    const int cells = period > 0 ? period / cell : 0;
    const int cx = int(std::floor(x / float(cell))), cy = int(std::floor(y / float(cell)));
    CellSample best{1e9f, 1e9f, 0};
    for (int j = cy - 1; j <= cy + 1; ++j) {
        for (int i = cx - 1; i <= cx + 1; ++i) {
            // The hash takes wrapped cells but the position below uses the unwrapped ones, so
            // distances stay right across a tile's edge.
            const int wi = wrapInt(i, cells), wj = wrapInt(j, cells);
            const float px = (float(i) + 0.15f + 0.7f * hashUnit(seed, wi, wj)) * float(cell);
            const float py = (float(j) + 0.15f + 0.7f * hashUnit(seed + 7u, wi, wj)) * float(cell);
            const float d = std::sqrt((px - x) * (px - x) + (py - y) * (py - y));
            if (d < best.d1) {
                // The old nearest becomes the second nearest, so it must be saved before `d1` is
                // overwritten.
                best.d2 = best.d1;
                best.d1 = d;
                best.id = hash3(seed + 13u, wi, wj);
            } else if (d < best.d2) {
                best.d2 = d;
            }
        }
    }
    return best;
}

// A state of zero would stay zero for good, since each step only combines the state with shifts of
// itself.
uint32_t Dice::next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
}

namespace {

void drawMapImpl(Canvas& c, int x, int y, std::initializer_list<std::string_view> rows, Palette palette,
                 bool mirrored) {
    // The widest row sets the mirror axis for all rows: with width 4, a row of two characters
    // lands at x + 3 and x + 2.
    size_t widest = 0;
    for (std::string_view row : rows) widest = std::max(widest, row.size());
    int j = 0;
    for (std::string_view row : rows) {
        for (size_t i = 0; i < row.size(); ++i) {
            const char k = row[i];
            // Blank characters, and those the palette lacks, draw nothing but still take up their
            // column.
            if (k == '.' || k == ' ') continue;
            for (const auto& [key, colour] : palette) {
                if (key != k) continue;
                const int px = mirrored ? x + int(widest - 1 - i) : x + int(i);
                c.blend(px, y + j, colour);
                break;
            }
        }
        ++j;
    }
}

} // namespace

void drawMap(Canvas& c, int x, int y, std::initializer_list<std::string_view> rows, Palette palette) {
    drawMapImpl(c, x, y, rows, palette, false);
}

void drawMapMirrored(Canvas& c, int x, int y, std::initializer_list<std::string_view> rows, Palette palette) {
    drawMapImpl(c, x, y, rows, palette, true);
}

void fillEllipse(Canvas& c, float cx, float cy, float rx, float ry, Rgba colour) {
    const int x0 = int(std::floor(cx - rx)), x1 = int(std::ceil(cx + rx));
    const int y0 = int(std::floor(cy - ry)), y1 = int(std::ceil(cy + ry));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            // Tested at the pixel's centre: with centre 4 and radius 2, columns 2 to 5 can be
            // filled, as 6.5 is already outside.
            const float dx = (float(x) + 0.5f - cx) / rx, dy = (float(y) + 0.5f - cy) / ry;
            if (dx * dx + dy * dy <= 1.0f) c.blend(x, y, colour);
        }
}

void fillCircle(Canvas& c, float cx, float cy, float r, Rgba colour) { fillEllipse(c, cx, cy, r, r, colour); }

void drawLine(Canvas& c, int x0, int y0, int x1, int y1, Rgba colour) {
    const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        c.blend(x0, y0, colour);
        if (x0 == x1 && y0 == y1) break;
        // Taken once for both tests, so that a diagonal step judges x and y by the same error.
        // From (0, 0) to (3, 1) this draws (0, 0), (1, 0), (2, 1), (3, 1).
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

void fillPolygon(Canvas& c, std::initializer_list<std::pair<float, float>> points, Rgba colour) {
    std::vector<std::pair<float, float>> p(points);
    float minY = 1e9f, maxY = -1e9f;
    for (auto [px, py] : p) {
        minY = std::min(minY, py);
        maxY = std::max(maxY, py);
    }
    for (int y = int(std::floor(minY)); y <= int(std::ceil(maxY)); ++y) {
        const float sy = float(y) + 0.5f;
        std::vector<float> xs;
        for (size_t i = 0; i < p.size(); ++i) {
            auto [ax, ay] = p[i];
            auto [bx, by] = p[(i + 1) % p.size()];
            // One end counts when it lies on the scan line and the other does not, so a corner
            // shared by two edges is not counted twice. Level edges never pass, which keeps the
            // divisor from being zero.
            if ((ay <= sy && by > sy) || (by <= sy && ay > sy)) xs.push_back(ax + (sy - ay) / (by - ay) * (bx - ax));
        }
        std::sort(xs.begin(), xs.end());
        // Crossings pair up as enter and leave. The first pixel is the one whose centre is not
        // left of the crossing: 2.3 starts at 2, 2.6 at 3.
        for (size_t i = 0; i + 1 < xs.size(); i += 2)
            for (int x = int(std::ceil(xs[i] - 0.5f)); float(x) + 0.5f <= xs[i + 1]; ++x) c.blend(x, y, colour);
    }
}

void outlineSprite(Canvas& c, int x, int y, int w, int h, float darkness) {
    // Neighbours are read from this copy; otherwise fresh outline pixels would count as sprite and
    // the outline would spread.
    const Canvas before = c.crop(x, y, w, h);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            if (before.at(i, j).a != 0) continue;
            // The darkest opaque neighbour gives the outline its hue.
            Rgba best{};
            int bestLum = 1 << 30;
            for (auto [di, dj] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}}) {
                const Rgba n = before.at(i + di, j + dj);
                if (n.a < 128) continue;
                const int lum = n.r * 3 + n.g * 6 + n.b;
                if (lum < bestLum) {
                    bestLum = lum;
                    best = n;
                }
            }
            if (bestLum != 1 << 30) c.set(x + i, y + j, withAlpha(shade(best, darkness), 255));
        }
}

void edgeShade(Canvas& c, int x, int y, int w, int h, float light, float dark) {
    const Canvas before = c.crop(x, y, w, h);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            const Rgba p = before.at(i, j);
            if (p.a == 0) continue;
            // Light comes from the upper left. A pixel open on both a lit and a shadowed side, as
            // in a line one pixel wide, keeps its colour.
            const bool lit = before.at(i - 1, j).a == 0 || before.at(i, j - 1).a == 0;
            const bool shadowed = before.at(i + 1, j).a == 0 || before.at(i, j + 1).a == 0;
            if (lit && !shadowed) c.set(x + i, y + j, shade(p, light));
            if (shadowed && !lit) c.set(x + i, y + j, shade(p, dark));
        }
}

} // namespace quarrow::art
