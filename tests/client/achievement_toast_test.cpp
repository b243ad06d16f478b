// Where the achievement toast stands over its three seconds, and the
// hint's text.
#include "client/app/achievement_toast.h"

#include <gtest/gtest.h>

#include "core/player/stats.h"

namespace quarrow {
namespace {

// Checks toastPlace and toastHintLines at hand-picked times, window widths and glyph widths; time
// enters only as the milliseconds passed in, so no clock has to run.
constexpr double kStart = 10'000;

TEST(AchievementToast, SlidesDownStaysAndLeavesUpward) {
    const AchievementToast toast{.startMs = kStart, .index = 3, .present = true, .isHint = false};
    const struct {
        double t; // of the three seconds
        std::optional<float> y;
    } cases[] = {
        {-0.01, std::nullopt}, {0, -36.0f},   {1.0 / 16, -2.25f}, {0.125, 0.0f},
        {0.5, 0.0f},           {0.875, 0.0f}, {1, -36.0f},        {1.1, std::nullopt},
    };
    // At 1/16 the slide in is half done and the toast is 36 * (1/2)^4 = 2.25 units above its
    // resting place. It leaves to the same -36 it came from.
    for (const auto& c : cases) {
        const std::optional<ToastPlace> at = toastPlace(toast, kStart + c.t * kToastMs, 427);
        ASSERT_EQ(at.has_value(), c.y.has_value()) << c.t;
        if (!at) continue;
        EXPECT_FLOAT_EQ(at->y, *c.y) << c.t;
        EXPECT_FLOAT_EQ(at->x, 427 - 160);
    }
    EXPECT_FLOAT_EQ(toastPlace(toast, kStart + 1500, 320)->x, 160) << "its right edge on the window's";
    EXPECT_FALSE(toastPlace(AchievementToast{}, kStart, 427)) << "no toast started yet";
}

TEST(AchievementToast, AHintNoLongerReArmedGoesFarAboveTheWindow) {
    AchievementToast hint{};
    showInventoryHint(StatMap{}, hint, kStart);
    ASSERT_TRUE(hint.isHint);
    EXPECT_FLOAT_EQ(toastPlace(hint, kStart, 427)->y, 0) << "re-armed every tick it stays down";
    // For a hint the fourth power goes on growing past the end: at 1.1 its base is 1 + 8 * 0.1 =
    // 1.8, and -36 * 1.8^4 is about -377.9.
    const auto late = toastPlace(hint, hint.startMs + 1.1 * kToastMs, 427);
    ASSERT_TRUE(late.has_value());
    EXPECT_NEAR(late->y, -377.9f, 0.1f);
}

TEST(AchievementToast, HintNamesTheInventoryKeyOrThreeQuestionMarks) {
    GlyphWidths widths;
    // At 6 units a glyph, 120 units hold 20: the first line takes 19 and the next word no longer
    // fits.
    widths.fill(6);
    Options unbound;
    unbound.keys[size_t(KeyBinding::Inventory)] = 0;
    const WrappedText lines = toastHintLines(widths, achievement::kOpenInventory, unbound);
    ASSERT_EQ(lines.lineCount, 2u) << "wrapped at 120 units";
    EXPECT_TRUE(lines.line(0).starts_with("Press '\?\?\?' to open")) << lines.line(0);
    EXPECT_TRUE(lines.line(1).starts_with("your inventory.")) << lines.line(1);
}

} // namespace
} // namespace quarrow
