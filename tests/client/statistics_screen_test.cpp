// The statistics and achievements screens without a window: the value
// texts, the tables' rows and their sorting by clicks, the tabs, the
// scrolling, the achievements map's tooltips and its easing, and how the
// screens close.
#include "client/gui/statistics_screen.h"

#include "client/app/statistics_menus.h"
#include "client/gui/achievements_screen.h"
#include "client/gui/screen_text.h"
#include "client/input_fixture.h"
#include "core/registry/block_ids.h"

namespace quarrow::test {
namespace {

// The scale is 2, so the tests give positions in units and double them to get window pixels.
const GuiScale kScale2 = computeGuiScale(WindowSize{854, 480}, 0); // 427 x 240: b 213, X 105

TEST(StatValueText, NumbersDistancesAndTimes) {
    const struct {
        // No value at all is written as "-", which differs from a count of 0.
        std::optional<int32_t> value;
        // A larger unit takes over only above half of it: 50 cm stays, 51 cm becomes 0.51 m.
        // Twenty ticks make a second, so 600 ticks stay 30.0 s, while 620 are 31 s, or 0.52 of a
        // minute. 1,036,800 ticks are 14.4 hours, or 0.60 of a day.
        StatUnit unit;
        std::string_view text;
    } cases[] = {
        {50, StatUnit::Centimetres, "50 cm"},
        {51, StatUnit::Centimetres, "0.51 m"},
        {50'000, StatUnit::Centimetres, "500.00 m"},
        {50'001, StatUnit::Centimetres, "0.50 km"},
        {-7, StatUnit::Centimetres, "-7 cm"},
        {600, StatUnit::Ticks, "30.0 s"},
        {1, StatUnit::Ticks, "0.05 s"},
        {620, StatUnit::Ticks, "0.52 m"},
        {72'000, StatUnit::Ticks, "1.00 h"},
        {1'036'800, StatUnit::Ticks, "0.60 d"},
        {1'234'567, StatUnit::Count, "1,234,567"},
        {-1000, StatUnit::Count, "-1,000"},
        {999, StatUnit::Count, "999"},
        {INT32_MIN, StatUnit::HitPoints, "-2,147,483,648"},
        {std::nullopt, StatUnit::Count, "-"},
    };
    std::array<char, 64> buffer;
    // All cases share one buffer, so each text is compared before the next call can write over it.
    for (const auto& c : cases) EXPECT_EQ(statValueText(buffer, c.value, c.unit), c.text) << c.text;
}

TEST(StatTableRows, EachListedIdOnceAscending) {
    StatMap map;
    incrementStat(map, StatKey::mined(block::kStone), 3);
    incrementStat(map, StatKey::used({block::kStone, false}), 1);
    incrementStat(map, StatKey::mined(block::kDirt), 1);
    incrementStat(map, StatKey::mined(block::kBedrock), 1); // no mine statistic
    incrementStat(map, StatKey::used({block::kLog, false}), -2);
    incrementStat(map, StatKey::crafted({280, true}), 4);
    incrementStat(map, StatKey::broken({257, true}), 1);
    incrementStat(map, StatKey::general(GeneralStat::Jumps), 9);
    const StatTableRows rows = statTableRows(map);
    // Stone was both mined and used but gets one row. The log's count of -2 earns none, and
    // neither does bedrock.
    EXPECT_EQ(rows.blocks, (std::vector<ItemRef>{{block::kStone, false}, {block::kDirt, false}}));
    // 280 was counted before 257, yet the rows go by id. The count of jumps belongs to no item and
    // adds no row.
    EXPECT_EQ(rows.items, (std::vector<ItemRef>{{257, true}, {280, true}}));
}

class StatsScreen : public InputTest {
protected:
    // The game is paused first, so that a test can tell a close that goes back to the pause screen
    // from one that ends the pause too.
    void open() {
        enterGame();
        app.overlays.paused = true;
        openStatisticsScreen(app);
    }
    // Takes a position in units and sends a whole click. The move comes first, so that the pointer
    // is already in place when the button goes down.
    void pressAt(float x, float y) {
        handle(motionEvent(2 * x, 2 * y));
        handle(buttonEvent(EventTag::MouseButtonDown, kMouseLeft));
        handle(buttonEvent(EventTag::MouseButtonUp, kMouseLeft));
    }
    void pressButton(StatsButton b) {
        // The buttons are worked out afresh for each press, because which are enabled depends on
        // the screen's state. The enum's order must match the order of the array.
        const Button button = statsButtons(kScale2, app.statsScreen)[size_t(b)];
        pressAt(button.x + 1, button.y + 1);
    }
    // The header cell of column c on a table at scroll 0.
    void pressHeader(uint8_t c) { pressAt(105 + 97 + 50 * float(c) + 2, 45); }
};

TEST_F(StatsScreen, EmptyTablesAreDisabledAndTheirButtonsDoNothing) {
    open();
    EXPECT_FALSE(statsButtons(kScale2, app.statsScreen)[size_t(StatsButton::Blocks)].enabled);
    pressButton(StatsButton::Blocks);
    pressButton(StatsButton::Items);
    // Neither disabled button may switch the tab, though both got a full click.
    EXPECT_EQ(app.statsScreen.tab, StatsTab::General);
    // 4 of the 144 units are not usable for rows, so the furthest scroll is 230 - 140 = 90 and the
    // 100 asked for is cut to it.
    EXPECT_EQ(clampStatsScroll(kScale2, app.statsScreen, 100), 90) << "230 rows' units in a 144-unit view";
    pressButton(StatsButton::Done);
    EXPECT_FALSE(app.overlays.statisticsOpen);
    EXPECT_TRUE(app.overlays.paused) << "Done goes back to the pause screen";
}

TEST_F(StatsScreen, ThreeClicksOnAHeaderAndRowsWithoutAValueLast) {
    // Stone and dirt are crafted by no recipe: "-" in the crafted column.
    incrementStat(app.stats, StatKey::mined(block::kDirt), 5);
    incrementStat(app.stats, StatKey::mined(block::kStone), 1);
    incrementStat(app.stats, StatKey::crafted({block::kWorkbench, false}), 2);
    incrementStat(app.stats, StatKey::crafted({block::kTorch, false}), 7);
    open();
    pressButton(StatsButton::Blocks);
    ASSERT_EQ(app.statsScreen.tab, StatsTab::Blocks);
    // Rows that fit are centred by a negative scroll: (100 - 140) / 2 = -20.
    EXPECT_EQ(clampStatsScroll(kScale2, app.statsScreen, 0), -20) << "100 units in 140: half the spare above";
    EXPECT_FALSE(onStatsScrollBar(kScale2, app.statsScreen, {213 + 127, 100}));
    // pressHeader aims at the header's place at scroll 0; the centring would leave it 20 units
    // lower. Index 1 is the blocks table, here and in sortOrders.
    app.statsScreen.scroll[1] = 0;
    // A copy, because the clicks below reorder the screen's own rows.
    const std::vector<ItemRef> byId = app.statsScreen.blockRows;
    const ItemRef stone{block::kStone, false}, dirt{block::kDirt, false}, torch{block::kTorch, false},
        bench{block::kWorkbench, false};
    EXPECT_EQ(byId, (std::vector<ItemRef>{stone, dirt, torch, bench}));

    pressHeader(0); // crafted
    EXPECT_EQ(app.statsScreen.sortOrders[1], (StatSortOrder{0, SortDirection::Descending}));
    // Torches were crafted 7 times and workbenches 2. Stone and dirt have no value to compare, so
    // they follow in id order.
    EXPECT_EQ(app.statsScreen.blockRows, (std::vector<ItemRef>{torch, bench, stone, dirt}));
    pressHeader(0);
    EXPECT_EQ(app.statsScreen.sortOrders[1], (StatSortOrder{0, SortDirection::Ascending}));
    // Only the rows with a value turn round; a plain reversal would have put stone and dirt on
    // top.
    EXPECT_EQ(app.statsScreen.blockRows, (std::vector<ItemRef>{bench, torch, stone, dirt}));
    pressHeader(0);
    // The third click takes the sorting off and brings back the order by id.
    EXPECT_EQ(app.statsScreen.sortOrders[1], std::nullopt);
    EXPECT_EQ(app.statsScreen.blockRows, byId);
    pressHeader(0);
    pressHeader(2); // mined
    // A click on another column starts at descending again instead of carrying on the first
    // column's cycle.
    EXPECT_EQ(app.statsScreen.sortOrders[1], (StatSortOrder{2, SortDirection::Descending}));
    // Dirt was mined 5 times, stone once.
    EXPECT_EQ(app.statsScreen.blockRows.front(), dirt);
    EXPECT_FALSE(app.statsScreen.pressedColumn.has_value()) << "the release lets the header up";

    EXPECT_EQ(statsTooltipText(kScale2, app.statsScreen, {105 + 97 + 5, 45}), "Times Crafted");
    EXPECT_EQ(statsTooltipText(kScale2, app.statsScreen, {105 + 45, 60}), "Dirt") << "the first row's icon";
    // This point lies between the icon and the first column, where nothing has a tooltip.
    EXPECT_EQ(statsTooltipText(kScale2, app.statsScreen, {105 + 80, 60}), std::nullopt);

    press(kKeyEscape);
    EXPECT_FALSE(app.overlays.statisticsOpen);
    EXPECT_FALSE(app.overlays.paused) << "Escape closes the pause screen too";
    // Closing drops the rows, so code that runs after the close can't count on them.
    EXPECT_TRUE(app.statsScreen.blockRows.empty());
}

TEST_F(StatsScreen, AchievementsOpenAtTheirPlaceEaseAndCloseWithTheGame) {
    enterGame();
    app.overlays.paused = true;
    openAchievementsScreen(app);
    EXPECT_EQ(achievementsMapView(app.achievementsView).x, -82);
    EXPECT_EQ(achievementsMapView(app.achievementsView).y, -70);
    app.achievementsView.targetX = -82 + 100;
    easeAchievementsView(app);
    // One step covers 85 percent of the way that is left: 100 units to go, 85 done.
    EXPECT_DOUBLE_EQ(app.achievementsView.shownX, -82 + 85);
    // The place before the step is kept beside the new one.
    EXPECT_DOUBLE_EQ(app.achievementsView.previousX, -82);
    // Shown is now at -82 + 85, so just 1 unit is left, and the step goes the whole way instead of
    // 0.85 of it.
    app.achievementsView.targetX = -82 + 86;
    easeAchievementsView(app);
    EXPECT_DOUBLE_EQ(app.achievementsView.shownX, -82 + 86) << "within 2 it jumps";

    const AchievementsLayout l = achievementsLayout(kScale2);
    EXPECT_EQ(l.px, 85);
    EXPECT_EQ(l.py, 19);
    pressAt(l.mapX + 50, l.mapY + 50);
    EXPECT_TRUE(app.overlays.achievementsOpen) << "a press in the map only drags";
    const Button done = achievementsDoneButton(kScale2);
    EXPECT_EQ(done.x, 237);
    EXPECT_EQ(done.y, 194);
    // 2 * 237 + 1 = 475 pixels is 237.5 units, just inside the button's left edge.
    handle(motionEvent(2 * done.x + 1, 2 * done.y + 1));
    handle(buttonEvent(EventTag::MouseButtonDown, kMouseLeft));
    // The press alone closes this screen, with no release sent, and unlike Done on the statistics
    // screen it ends the pause as well.
    EXPECT_FALSE(app.overlays.achievementsOpen);
    EXPECT_FALSE(app.overlays.paused);
}

TEST(AchievementTooltips, RequiresTakenAndTheWidth) {
    GlyphWidths widths;
    // With every glyph 6 wide the wrapping can be worked out by hand: "Requires 'Taking " is 17
    // glyphs or 102 units, and the next word would bring it to 162, past the width of 120.
    widths.fill(6);
    StatMap map;
    const AchievementTooltip locked = achievementTooltip(widths, map, achievement::kMineWood, "E");
    EXPECT_FALSE(locked.visible);
    EXPECT_EQ(locked.lines.line(0), "Requires 'Taking ") << "a wrapped line keeps its blank";
    EXPECT_EQ(locked.lines.line(1), "Inventory' ");
    EXPECT_EQ(locked.width, 120) << "a narrow title still gives 120";
    // Two lines of 8, with no title shown and nothing added for Taken!.
    EXPECT_EQ(locked.height, 16);
    EXPECT_EQ(achievementState(map, achievement::kMineWood), AchievementState::Locked);

    // Taking this one achievement changes two tooltips: its own now says it is taken, and the one
    // that requires it opens up.
    incrementStat(map, StatKey::achievement(achievement::kOpenInventory), 1);
    const AchievementTooltip taken = achievementTooltip(widths, map, achievement::kOpenInventory, "E");
    EXPECT_TRUE(taken.visible && taken.taken);
    // The key's name passed in ends up in the text.
    EXPECT_EQ(taken.lines.line(0), "Press 'E' to open ");
    EXPECT_EQ(taken.height, 8 * float(taken.lines.lineCount) + 12) << "Taken! adds 12";
    // The same call as at the start of the test; only the map has changed, so the state comes from
    // the counts on each call.
    const AchievementTooltip open = achievementTooltip(widths, map, achievement::kMineWood, "E");
    EXPECT_TRUE(open.visible && !open.taken);
    EXPECT_EQ(achievementState(map, achievement::kMineWood), AchievementState::Available);
}

TEST(AchievementsMap, TheSameBlocksOnEveryVisit) {
    EXPECT_EQ(achievementsMapBlock(35, 7), block::kBedrock);
    // Asks twice for a spread of places, rows 3 to 38 by fives and columns 0 to 18 by threes. A
    // random generator carried over from one call to the next would make the answers differ.
    for (int32_t row = 3; row < 40; row += 5) {
        for (int32_t column = 0; column < 20; column += 3)
            EXPECT_EQ(achievementsMapBlock(row, column), achievementsMapBlock(row, column));
    }
    EXPECT_EQ(achievementsMapTile(block::kRedstoneOre), 51);
}

} // namespace
} // namespace quarrow::test
