/*
 * Checks how a window size and a scale option become a whole-number interface scale and a size in
 * scaled units. The scale grows while the scaled window stays at least 320 by 240; option 0 sets
 * no limit and a higher one caps the growth.
 */
#include "core/gui_scale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace quarrow {
namespace {

TEST(GuiScale, LargestFactorKeepingTheMinimumSize) {
    struct Case {
        std::optional<WindowSize> window;
        uint32_t option;
        float scale, width, height;
    };
    // For 639 x 480, a scale of 2 would leave 319.5 units of width, so it stays 1.
    const Case cases[] = {
        {WindowSize{854, 480}, 0, 2, 427, 240},
        {std::nullopt, 0, 2, 427, 240}, // unknown size counts as 854 x 480
        {WindowSize{1920, 1080}, 0, 4, 480, 270},
        {WindowSize{1920, 1080}, 3, 3, 640, 360},
        {WindowSize{1920, 1080}, 9, 4, 480, 270}, // an option above the fit is not reached
        {WindowSize{639, 480}, 0, 1, 639, 480},
        {WindowSize{300, 200}, 0, 1, 300, 200}, // at least 1
        {WindowSize{855, 481}, 2, 2, 427.5f, 240.5f},
        {WindowSize{320, 240}, 0, 1, 320, 240},
        {WindowSize{640, 480}, 0, 2, 320, 240},
        {WindowSize{1920, 1080}, 2, 2, 960, 540},
        {WindowSize{1366, 768}, 0, 3, 1366.0f / 3, 256}, // layouts use 456, a unit stays 3 pixels
        {WindowSize{0, 0}, 0, 1, 1, 1},                  // minimised
    };
    for (const Case& c : cases) {
        GuiScale g = computeGuiScale(c.window, c.option);
        EXPECT_EQ(g.scale, c.scale);
        EXPECT_EQ(g.width, c.width);
        EXPECT_EQ(g.height, c.height);
        // Exact sizes keep their fraction: 855 / 2 is 427.5, and its rounded-up partner is 428.
        EXPECT_EQ(g.widthCeil, std::ceil(c.width));
        EXPECT_EQ(g.heightCeil, std::ceil(c.height));
    }
}

} // namespace
} // namespace quarrow
