/*
 * Handles the clicks and state changes of the statistics and achievements screens, working on the
 * records and open flags in AppState. A click is first turned from window pixels into GUI units
 * and then tested against the screen's parts. Opening a screen resets its record before raising
 * its flag, so nothing carries over from the last visit. The achievements map moves in steps:
 * easeAchievementsView brings the shown position closer to the target on each call.
 */
#include "client/app/statistics_menus.h"

#include "client/app/app_state.h"
#include "client/app/input_events.h"
#include "client/gui/achievements_screen.h"
#include "client/gui/statistics_screen.h"

namespace quarrow {

namespace {

GuiScale eventGuiScale(const AppState& app) { return windowGuiScale(app.window, app.options.guiScale); }
GuiPoint eventMouse(const AppState& app, const GuiScale& s) {
    return mouseGuiPoint(app.mousePosition[0], app.mousePosition[1], s);
}

void sortByHeader(AppState& app, uint8_t column) {
    StatsScreenState& s = app.statsScreen;
    s.pressedColumn = column;
    // Each tab keeps its own order, so sorting the blocks leaves the order of the items alone. The
    // reference lets the next order replace the old one in place before the rows are sorted.
    std::optional<StatSortOrder>& order = s.sortOrders[size_t(s.tab)];
    order = nextSortOrder(order, column);
    sortStatRows(s, s.tab, app.stats);
}

} // namespace

void openStatisticsScreen(AppState& app) {
    StatTableRows rows = statTableRows(app.stats);
    app.statsScreen = StatsScreenState{};
    app.statsScreen.blockRows = std::move(rows.blocks);
    app.statsScreen.itemRows = std::move(rows.items);
    app.overlays.statisticsOpen = true;
}

void closeStatisticsScreen(AppState& app) {
    app.statsScreen = StatsScreenState{};
    app.overlays.statisticsOpen = false;
}

void statisticsScreenClick(AppState& app) {
    const GuiScale scale = eventGuiScale(app);
    const GuiPoint mouse = eventMouse(app, scale);
    StatsScreenState& s = app.statsScreen;
    // The scroll bar is tested first and ends the click, so a press there starts a drag without a
    // sound or a sort.
    if (onStatsScrollBar(scale, s, mouse)) {
        s.scrollDrag = true;
        return;
    }
    const auto buttons = statsButtons(scale, s);
    for (size_t i = 0; i < buttons.size(); ++i) {
        if (!buttonHovered(buttons[i], mouse)) continue;
        playClickSound(app.sound.get());
        // The position in the array is the button's identity, so statsButtons must return them in
        // the order of the enum.
        switch (static_cast<StatsButton>(i)) {
        case StatsButton::Done: closeStatisticsScreen(app); return;
        case StatsButton::General: s.tab = StatsTab::General; return;
        case StatsButton::Blocks: s.tab = StatsTab::Blocks; return;
        case StatsButton::Items: s.tab = StatsTab::Items; return;
        }
    }
    if (const auto column = statsHeaderAt(scale, s, mouse)) {
        playClickSound(app.sound.get());
        sortByHeader(app, *column);
    }
}

void openAchievementsScreen(AppState& app) {
    AchievementsView& v = app.achievementsView;
    v = AchievementsView{};
    // Shown, previous and target start equal, so the map opens at rest instead of gliding in.
    v.shownX = v.previousX = v.targetX = kAchievementsStartX;
    v.shownY = v.previousY = v.targetY = kAchievementsStartY;
    app.overlays.achievementsOpen = true;
}

Result<void> achievementsScreenClick(AppState& app) {
    const GuiScale scale = eventGuiScale(app);
    // Any other press only starts a drag.
    if (!buttonHovered(achievementsDoneButton(scale), eventMouse(app, scale))) return kOk;
    playClickSound(app.sound.get());
    app.overlays.achievementsOpen = false;
    return togglePause(app);
}

void easeAchievementsView(AppState& app) {
    AchievementsView& v = app.achievementsView;
    v.previousX = v.shownX;
    v.previousY = v.shownY;
    const double dx = v.targetX - v.shownX, dy = v.targetY - v.shownY;
    // Squared distance: closer than 2 units snaps to the target, which ends the approach. From 100
    // units away the distance left is 15, then 2.25, then 0.3375, and the fourth call snaps.
    if (dx * dx + dy * dy < 4) {
        v.shownX = v.targetX;
        v.shownY = v.targetY;
    } else {
        v.shownX += dx * 0.85;
        v.shownY += dy * 0.85;
    }
}

} // namespace quarrow
