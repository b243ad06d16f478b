// Which texture rectangles are wholly opaque, by the texels the quad samples.
#include <array>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "client/render/texel_opacity.h"

namespace quarrow {
namespace {

std::array<Float2, 4> rect(float u0, float v0, float u1, float v1) {
    return {{{u1, v0}, {u0, v0}, {u0, v1}, {u1, v1}}};
}

TEST(TexelOpacity, ARectangleIsOpaqueWhenEveryTexelItSamplesIs) {
    // 4 x 2, opaque but for the texel at column 2 of the lower row.
    std::vector<uint8_t> rgba(4 * 2 * 4, 255);
    rgba[(1 * 4 + 2) * 4 + 3] = 254;
    const TexelOpacity t = texelOpacity(rgba, 4, 2);
    const float nan = std::nanf("");
    struct Case {
        const char* name;
        std::array<Float2, 4> uvs;
        bool opaque;
    };
    const Case cases[] = {
        {"the left half", rect(0, 0, 0.5f, 1), true},
        {"the see-through texel alone", rect(0.5f, 0.5f, 0.75f, 1), false},
        {"the upper row", rect(0, 0, 1, 0.5f), true},
        {"the whole image", rect(0, 0, 1, 1), false},
        {"a sliver inside the texel", rect(0.6f, 0.6f, 0.6f, 0.9f), false},
        {"beyond the right edge, clamped", rect(1, 0, 1.5f, 1), true},
        {"before the left edge, clamped", rect(-1, 0.5f, 0, 1), true},
        {"not a number, as 0", rect(nan, 0, nan, 0.5f), true},
    };
    for (const Case& c : cases) EXPECT_EQ(t.opaque(c.uvs), c.opaque) << c.name;
    EXPECT_FALSE(TexelOpacity{}.opaque(rect(0, 0, 1, 1)));                              // nothing known
    EXPECT_FALSE(texelOpacity(std::vector<uint8_t>(8), 4, 2).opaque(rect(0, 0, 1, 1))); // too few bytes
}

} // namespace
} // namespace quarrow
