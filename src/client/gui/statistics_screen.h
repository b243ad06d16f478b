// The statistics screen: the 23 general counters, and the Blocks and Items
// tables with three sortable columns each, in a scrolling list between the
// bands at 32 and H - 64, with the tab buttons and "Done" below. The row
// lists are the screen's own, made when it opens; the counters are read
// from the stat map every frame.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "client/gui/widgets.h"
#include "core/player/stats.h"

namespace quarrow {

enum class StatsTab : uint8_t { General, Blocks, Items };
inline constexpr size_t kStatsTabs = 3;

struct StatSortOrder {
    uint8_t column = 0; // 0..2
    SortDirection direction = SortDirection::Descending;
    friend bool operator==(const StatSortOrder&, const StatSortOrder&) = default;
};

struct StatsScreenState {
    std::array<std::optional<StatSortOrder>, kStatsTabs> sortOrders{}; // the General entry stays empty
    std::optional<uint8_t> pressedColumn;                              // drawn sunken while the button is held
    std::vector<ItemRef> blockRows;
    std::vector<ItemRef> itemRows;
    std::array<float, kStatsTabs> scroll{}; // GUI units, one per tab
    StatsTab tab = StatsTab::General;
    bool scrollDrag = false; // the scroll bar follows the mouse

    const std::vector<ItemRef>& rows(StatsTab t) const { return t == StatsTab::Items ? itemRows : blockRows; }
    std::vector<ItemRef>& rows(StatsTab t) { return t == StatsTab::Items ? itemRows : blockRows; }
};

// The statistic kind and header icon of a table column.
struct StatColumn {
    StatKind kind;
    float iconU; // on "gui/slot.png", v 18
};
StatColumn statColumn(StatsTab tab, uint8_t column);

// The list's scrolling: 10 units a general row, 20 a table row under a
// 20-unit header, in a view of H - 96 units.
ListScroll statsListScroll(StatsTab tab, size_t rows, float heightCeil);
ListScroll statsListScroll(const StatsScreenState& state, float heightCeil);
float clampStatsScroll(const GuiScale& scale, const StatsScreenState& state, float scroll);

// The buttons, in click order: "Done", "General", "Blocks", "Items"; the
// two tables' buttons are enabled only when they have rows.
enum class StatsButton : uint8_t { Done, General, Blocks, Items };
std::array<Button, 4> statsButtons(const GuiScale& scale, const StatsScreenState& state);

// The column header under the point on a table tab, none elsewhere.
std::optional<uint8_t> statsHeaderAt(const GuiScale& scale, const StatsScreenState& state, GuiPoint point);
bool onStatsScrollBar(const GuiScale& scale, const StatsScreenState& state, GuiPoint point);

// The sort order after a click on a column's header: none or another
// column starts descending, descending turns ascending, ascending ends it.
std::optional<StatSortOrder> nextSortOrder(std::optional<StatSortOrder> order, uint8_t column);
// The tab's rows in its order (by id without one), stably.
void sortStatRows(StatsScreenState& state, StatsTab tab, const StatMap& map);

// The tooltip under the point on a table tab: a row's name over its icon,
// else a column's title over its header; none on the General tab.
std::optional<std::string_view> statsTooltipText(const GuiScale& scale, const StatsScreenState& state, GuiPoint point);

void drawStatisticsScreen(const ScreenContext& context, const StatsScreenState& state, const StatMap& map);

} // namespace quarrow
