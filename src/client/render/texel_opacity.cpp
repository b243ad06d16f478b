#include "client/render/texel_opacity.h"

#include <algorithm>
#include <cmath>

namespace quarrow {

namespace {

// The texels from the one holding `low` to the one holding `high`, as a
// half-open range within 0..size; clamped sampling gives an edge texel to
// coordinates outside 0..1, and a range never comes out empty.
std::array<uint32_t, 2> texelSpan(float low, float high, uint32_t size) {
    const float s = float(size);
    const auto clampTo = [&](float v) { return v >= 0 ? std::min(v, s) : 0.0f; }; // not a number gives 0
    uint32_t first = uint32_t(std::floor(clampTo(low * s)));
    uint32_t end = uint32_t(std::ceil(clampTo(high * s)));
    first = std::min(first, size - 1);
    end = std::max(end, first + 1);
    return {first, end};
}

} // namespace

bool TexelOpacity::opaque(const std::array<Float2, 4>& uvs) const {
    if (width == 0 || height == 0) return false;
    float u0 = uvs[0].u, u1 = uvs[0].u, v0 = uvs[0].v, v1 = uvs[0].v;
    for (const Float2& p : uvs) {
        u0 = std::min(u0, p.u);
        u1 = std::max(u1, p.u);
        v0 = std::min(v0, p.v);
        v1 = std::max(v1, p.v);
    }
    const auto [x0, x1] = texelSpan(u0, u1, width);
    const auto [y0, y1] = texelSpan(v0, v1, height);
    const size_t row = size_t(width) + 1;
    const auto at = [&](uint32_t x, uint32_t y) { return seeThrough[size_t(y) * row + x]; };
    return at(x1, y1) - at(x0, y1) - at(x1, y0) + at(x0, y0) == 0;
}

TexelOpacity texelOpacity(std::span<const uint8_t> rgba, uint32_t width, uint32_t height) {
    TexelOpacity t;
    if (width == 0 || height == 0 || rgba.size() < size_t(width) * height * 4) return t;
    t.width = width;
    t.height = height;
    const size_t row = size_t(width) + 1;
    t.seeThrough.assign(row * (size_t(height) + 1), 0);
    for (uint32_t y = 0; y < height; ++y) {
        uint32_t inRow = 0;
        for (uint32_t x = 0; x < width; ++x) {
            inRow += rgba[(size_t(y) * width + x) * 4 + 3] < 255 ? 1 : 0;
            t.seeThrough[(size_t(y) + 1) * row + x + 1] = t.seeThrough[size_t(y) * row + x + 1] + inRow;
        }
    }
    return t;
}

} // namespace quarrow
