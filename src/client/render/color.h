// Colours as three floats 0..1, the form fog, tints and the clear colour take.
#pragma once

namespace quarrow {

struct Color3 {
    float r = 0, g = 0, b = 0;
    friend constexpr bool operator==(const Color3&, const Color3&) = default;
};

// The red and cyan glasses' mix, in floats.
constexpr Color3 anaglyphMix(Color3 c) {
    return {(c.r * 30.0f + c.g * 59.0f + c.b * 11.0f) / 100.0f, (c.r * 30.0f + c.g * 70.0f) / 100.0f,
            (c.r * 30.0f + c.b * 70.0f) / 100.0f};
}

} // namespace quarrow
