// The title screen's layout, hit test and splash line, without a window.
#include "client/gui/title_screen.h"

#include <gtest/gtest.h>

namespace quarrow {
namespace {

TEST(TitleScreen, ButtonAtTheEdgesOfItsRectangles) {
    // 854 x 480 at scale 2: W 427, H 240, so X = 113 and T = 108.
    const GuiScale s = computeGuiScale(WindowSize{854, 480}, 0);
    ASSERT_EQ(s.scale, 2);
    const struct {
        float x, y; // GUI units
        std::optional<TitleButton> hit;
    } cases[] = {
        {113, 108, TitleButton::Singleplayer},
        {312.5f, 127.5f, TitleButton::Singleplayer},
        {313, 110, std::nullopt}, // the right edge is outside, on the first three buttons
        {313, 135, std::nullopt},
        {313, 160, std::nullopt},
        {112.5f, 110, std::nullopt},
        {150, 128, std::nullopt}, // the gap under a button
        {150, 132, TitleButton::Multiplayer},
        {150, 156, TitleButton::TexturePacks},
        {150, 178, std::nullopt},         // T + 70: between the packs button and the bottom pair
        {113, 192, TitleButton::Options}, // the bottom pair is hit outside the column's rows
        {210.5f, 211.5f, TitleButton::Options},
        {211, 200, std::nullopt}, // between the two half buttons
        {214.5f, 200, std::nullopt},
        {215, 192, TitleButton::Quit},
        {312.5f, 211.5f, TitleButton::Quit},
        {313, 200, std::nullopt},
        {200, 212, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(titleButtonAt(c.x * 2, c.y * 2, s), c.hit) << c.x << "," << c.y;
    }
}

TEST(TitleScreen, ButtonsOfASmallScreenStayAboveTheMakerLine) {
    const auto buttons = titleButtons(computeGuiScale(WindowSize{320, 240}, 0));
    EXPECT_EQ(buttons[0].y, 108);
    EXPECT_EQ(buttons[3].y, 192);
    EXPECT_EQ(buttons[3].width, 98);
    EXPECT_EQ(buttons[4].x, 162);
    EXPECT_LE(buttons[4].y + kButtonHeight, 230);
}

TEST(TitleScreen, SplashLinesAreTheBuiltInOnesAndDatesReplaceTheDraw) {
    ASSERT_EQ(splashLines().size(), 226u);
    const struct {
        std::optional<MonthDay> date;
        std::string_view line; // empty: the drawn line
    } cases[] = {
        {MonthDay{12, 24}, "Merry X-mas!"},
        {MonthDay{1, 1}, "Happy new year!"},
        {MonthDay{11, 9}, "Happy birthday, ul!"},
        {MonthDay{6, 1}, "Happy birthday, Tarvo!"},
        {MonthDay{12, 25}, ""},
        {std::nullopt, ""},
    };
    for (const auto& c : cases) {
        GameRandom random(12345), reference(12345);
        const std::string_view drawn = splashLines()[size_t(reference.nextInt(226))];
        EXPECT_EQ(pickSplashText(random, c.date), c.line.empty() ? drawn : c.line);
        EXPECT_EQ(random.nextLong(), reference.nextLong()) << "the draw is taken on every date";
    }
}

TEST(TitleScreen, SplashSizePulsesTwiceASecondAndShrinksLongLines) {
    EXPECT_FLOAT_EQ(splashScale(68, 0), 1.8f);
    EXPECT_FLOAT_EQ(splashScale(68, 7000), 1.8f);
    EXPECT_FLOAT_EQ(splashScale(68, 250), 1.7f);
    EXPECT_FLOAT_EQ(splashScale(68, 750), 1.7f);
    EXPECT_FLOAT_EQ(splashScale(168, 1000), 0.9f);
}

} // namespace
} // namespace quarrow
