// The screen text helpers: wrapping, the small formatters and the drag of
// the achievements map.
#include "client/gui/screen_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quarrow {
namespace {

// Every byte 6 units wide but the blank, 4.
GlyphWidths testWidths() {
    GlyphWidths w{};
    w.fill(6);
    // The narrower blank makes sums tell blanks from letters: "ab cd" is 4 * 6 + 4 = 28 units, and
    // 32 with a blank after it.
    w[' '] = 4;
    return w;
}

// Goes by lineCount and not by content, so a line that is empty but counted appears as an empty
// string.
std::vector<std::string> linesOf(const WrappedText& t) {
    std::vector<std::string> out;
    for (size_t i = 0; i < t.lineCount; ++i) out.emplace_back(t.line(i));
    return out;
}

// The blank at the end of a result is part of the text: "hello world" goes in as 11 bytes and
// comes back as 12. Empty lines and lines of blanks give no line, so "a\n\nb" has two lines, not
// three.
TEST(WrapText, WordsShareALineWhileTheyStayNarrowerThanIt) {
    using Lines = std::vector<std::string>;
    const struct {
        std::string text;
        uint32_t maxWidth;
        Lines lines;
    } cases[] = {
        {"", 100, {}},
        {"a\n\nb", 100, {"a ", "b "}},
        {"b\n", 100, {"b "}},
        {"   ", 100, {}},
        {"a  b", 100, {"a  b "}},
        {"hello world", 100, {"hello world "}},
        {"ab cd", 30, {"ab cd"}},        // 28 units; the trailing blank would pass 30 and is dropped
        {"ab cde", 30, {"ab ", "cde "}}, // 34 units: the second word goes on
        // A word exactly as wide as the line: its blank is split off and dropped.
        {"aaaaa b", 30, {"aaaaa", "b "}},
        // A word wider than the line is broken between its bytes.
        {"aaaaaaaaaaaa", 30, {"aaaaa", "aaaaa", "aa "}},
        // A single byte wider than the line goes out whole.
        {"ab", 3, {"ab "}},
    };
    for (const auto& c : cases) EXPECT_EQ(linesOf(wrapText(testWidths(), c.text, c.maxWidth)), c.lines) << c.text;
}

TEST(WrapText, SixteenLinesAnd512BytesAtMost) {
    std::string seventeen;
    for (int i = 0; i < 17; ++i) seventeen += std::string(1, char('a' + i)) + "\n";
    const WrappedText many = wrapText(testWidths(), seventeen, 100);
    EXPECT_EQ(many.lineCount, 16u);
    EXPECT_EQ(many.line(15), "p ") << "the 17th line is the one dropped";

    // Each line takes 101 bytes with its blank, so seven would need 707. The width is set far too
    // large to matter, which leaves the 512 bytes as the only limit.
    std::string hundreds;
    for (int i = 0; i < 7; ++i) hundreds += std::string(100, char('a' + i)) + "\n";
    const WrappedText cut = wrapText(testWidths(), hundreds, 100000);
    ASSERT_EQ(cut.lineCount, 7u);
    EXPECT_EQ(cut.line(4), std::string(100, 'e') + " ");
    EXPECT_EQ(cut.line(5), std::string(7, 'f')) << "505 bytes used, 7 left";
    EXPECT_EQ(cut.line(6), "") << "a later line is empty but counted";

    const WrappedText huge = wrapText(testWidths(), std::string(600, 'z'), 100000);
    ASSERT_EQ(huge.lineCount, 1u);
    // The word is cut one byte early so that its blank still fits, 511 + 1 = 512, unlike the sixth
    // line above, which ends without one.
    EXPECT_EQ(huge.line(0), std::string(511, 'z') + " ");
}

TEST(ScreenText, TheArgumentOfADescription) {
    // One buffer serves all the calls, so each result is compared before the next call can
    // overwrite it.
    std::array<char, 512> buffer;
    EXPECT_EQ(achievementDescription(buffer, 0, "E"), "Press 'E' to open your inventory.");
    EXPECT_EQ(replaceArgument(buffer, "Ends with %1$s", "Q"), "Ends with Q");
    EXPECT_EQ(replaceArgument(buffer, "No mark here", "Q"), "No mark here");
    EXPECT_EQ(replaceArgument(buffer, "%1$s%1$s", "Q"), "Q%1$s") << "only the first";
    EXPECT_EQ(replaceArgument(buffer, "a %1$s", std::string(600, 'x')), "a %1$s") << "too long: unchanged";
}

TEST(ScreenText, KeyNamesOptionValuesAndLabels) {
    Options options;
    // The default code is 101, a small e, but the name is shown as a capital. A code of 0 has no
    // name and gives question marks.
    EXPECT_EQ(inventoryKeyName(options), "E");
    options.keys[size_t(KeyBinding::Inventory)] = 0;
    EXPECT_EQ(inventoryKeyName(options), "???");

    std::array<char, 64> value;
    // Zero shows as OFF, not as a percentage. 0.004 is above zero, so it stays a percentage, and
    // its 0.4 is shown as 0%.
    const struct {
        float v;
        std::string_view text;
    } values[] = {{1.0f, "Music: 100%"}, {0.0f, "Music: OFF"}, {0.5f, "Music: 50%"}, {0.004f, "Music: 0%"}};
    for (const auto& c : values) EXPECT_EQ(optionValueText(value, "Music: ", c.v), c.text) << c.v;

    std::array<char, 64> label;
    EXPECT_EQ(formatSelectedLabel(label, "W").value(), "> W <");
    // The label is exactly 5 bytes and needs no room for a terminator. With 4 bytes it fails
    // instead of being cut.
    EXPECT_EQ(formatSelectedLabel(std::span<char>(label).first(5), "W").value(), "> W <");
    EXPECT_EQ(formatSelectedLabel(std::span<char>(label).first(4), "W").error(), Error::NoSpaceLeft);
}

TEST(ScreenText, NumbersWithTwoDecimals) {
    std::array<char, 96> size;
    EXPECT_EQ(formatWorldSizeText(size, "World", 1.5f).value(), "World (1.50 MB)");
    EXPECT_EQ(formatWorldSizeText(size, "World", 0).value(), "World (0.00 MB)");
    // " (0.00 MB)" takes 10 bytes, so a name of 86 fills the 96 exactly and one of 87 does not
    // fit.
    EXPECT_EQ(formatWorldSizeText(size, std::string(86, 'n'), 0).value().size(), 96u);
    EXPECT_EQ(formatWorldSizeText(size, std::string(87, 'n'), 0).error(), Error::NoSpaceLeft);
    std::array<char, 32> meters;
    EXPECT_EQ(formatMeters(meters, 12.345).value(), "12.35 m");
    // 21 digits and ".00 m" make 26 of the 32 bytes; 1e300 has 301 digits before its point.
    EXPECT_EQ(formatMeters(meters, 1e20).value(), "100000000000000000000.00 m");
    EXPECT_EQ(formatMeters(meters, 1e300).error(), Error::NoSpaceLeft);
}

TEST(ScreenText, TheDeleteWarningFitsANameOf57Bytes) {
    std::array<char, 96> buffer;
    EXPECT_EQ(deleteWorldWarningText(buffer, "").value(), "'' will be lost forever! (A long time!)");
    // The fixed words and quotes take 39 bytes, which leaves 96 - 39 = 57 for the name.
    const auto fits = deleteWorldWarningText(buffer, std::string(57, 'n'));
    ASSERT_TRUE(fits.has_value());
    EXPECT_EQ(fits->size(), 96u);
    EXPECT_EQ(deleteWorldWarningText(buffer, std::string(58, 'n')).error(), Error::NoSpaceLeft);
}

TEST(AchievementsMap, TheDragFollowsTheMouseInsideTheMapAndTheTargetStaysInBounds) {
    // 854 x 480 at scale 2: the map's area runs from (93, 36), 224 by 155 units.
    const GuiScale s = computeGuiScale(WindowSize{854, 480}, 0);
    AchievementsView view;
    view.targetX = view.targetY = 10;
    // Mouse positions are in window pixels, twice the units at this scale. The point (100, 50)
    // lies inside the area, as a drag has to start there.
    dragAchievementsMap(view, 2 * 100, 2 * 50, s, true);
    EXPECT_TRUE(view.dragging) << "the first step only starts the drag";
    EXPECT_EQ(view.targetX, 10);
    // The map moves with the mouse, so the target goes the opposite way: 4 units right turns 10
    // into 6, and 3 units up turns 10 into 13. The shown and previous positions are set as well,
    // so the map does not trail behind the mouse.
    dragAchievementsMap(view, 2 * 104, 2 * 47, s, true);
    EXPECT_EQ(view.targetX, 6);
    EXPECT_EQ(view.targetY, 13);
    EXPECT_EQ(view.shownX, 6);
    EXPECT_EQ(view.previousY, 13);

    // Both targets lie so far out that the last mouse step cannot matter: the result is the bounds
    // themselves.
    view.targetX = 500;
    view.targetY = -1000;
    dragAchievementsMap(view, 0, 0, s, true); // held outside the map
    EXPECT_TRUE(view.dragging);
    EXPECT_EQ(view.targetX, 114);
    EXPECT_EQ(view.targetY, -232);
    view.targetX = 114.5;
    dragAchievementsMap(view, 0, 0, s, true);
    EXPECT_EQ(view.targetX, 114.5) << "between 114 and 115 it stays";
    // Letting go of the button ends the drag even with the mouse outside the map.
    dragAchievementsMap(view, 0, 0, s, false);
    EXPECT_FALSE(view.dragging);
}

} // namespace
} // namespace quarrow
