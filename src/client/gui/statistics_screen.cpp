/*
 * Works out where the scrolled rows, column headers and buttons stand, draws them, and answers
 * which of them lies under a point. The row and header hit tests take their edges from the same
 * layout as the drawing, so a change to a position has to be made on both sides. Row lists and
 * sort orders come in with the screen state, while the counter values are looked up in the stat
 * map as the rows are drawn. A frame goes from back to front: background, rows, bands, then the
 * widgets and the tooltip.
 */
#include "client/gui/statistics_screen.h"

#include <algorithm>
#include <cmath>

#include "client/gui/gui_draw.h"
#include "client/gui/item_icons.h"
#include "client/gui/screen_text.h"
#include "core/registry/item_table.h"

namespace quarrow {

namespace {

constexpr float kBackgroundTile = 32;
constexpr float kSlotSheet = 128; // "gui/slot.png"
constexpr float kCell = 18;
constexpr float kGeneralRow = 10, kTableRow = 20, kTableHeader = 20;
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kOddRow = 0xFF909090;

// Here b is the middle of the screen in whole units, x the rows' left edge and top the y of the
// list's first unit, which moves up as the list scrolls. At W 427, H 240 and scroll 50 they are b
// 213, x 105, top -14 and bottom 176.
struct StatsLayout {
    float w, h, b, x, top, bottom;
};
StatsLayout statsLayout(const GuiScale& s, const StatsScreenState& state) {
    const float b = std::floor(s.widthCeil / 2);
    return {s.widthCeil, s.heightCeil, b, b - 108, 36 - state.scroll[size_t(state.tab)], s.heightCeil - 64};
}

// Alternates by row index and not by screen position, so a row keeps its shade while it scrolls.
uint32_t rowColor(size_t i) { return i % 2 == 0 ? kWhite : kOddRow; }

void addSlotSprite(MeshBuilder& sheet, const GuiScale& s, float x, float y, float u, float v) {
    addGuiQuad(sheet, s, {x, y, x + kCell, y + kCell},
               {u / kSlotSheet, v / kSlotSheet, (u + kCell) / kSlotSheet, (v + kCell) / kSlotSheet}, kWhite);
}

void drawRightAligned(MeshBuilder& text, const Font& font, std::string_view t, float right, float y, uint32_t color,
                      const GuiScale& s) {
    drawText(text, font, t, right - float(textWidth(font.widths, t)), y, color, s);
}

// Adding the scroll to v makes the pattern travel with the rows: 32 units of scroll shift it by
// exactly one tile. Coordinates above 1 rely on the texture repeating.
void drawListBackground(const ScreenContext& c, const StatsLayout& l, float scroll) {
    MeshBuilder builder(c.memory);
    addGuiQuad(builder, c.scale, {0, kListTop, l.w, l.bottom},
               {0, (kListTop + scroll) / kBackgroundTile, l.w / kBackgroundTile, (l.bottom + scroll) / kBackgroundTile},
               0xFF202020);
    drawTexturedBuilder(builder, c.shader, c.texture(TextureId::Background).id);
}

void drawGeneralRows(MeshBuilder& text, const ScreenContext& c, const StatsLayout& l, const StatMap& map) {
    for (size_t i = 0; i < generalStatTable.size(); ++i) {
        const float y = l.top + kGeneralRow * float(i);
        // Skips rows outside the list but keeps those that cross an edge. At scroll 50 row 3 (y
        // 16) is dropped, while row 4 (y 26) stays because y + 6 reaches 32.
        if (y > l.bottom || y + 6 < kListTop) continue;
        const GeneralStatInfo& row = generalStatTable[i];
        drawText(text, c.font, row.label, l.x + 2, y + 1, rowColor(i), c.scale);
        std::array<char, 64> buffer;
        // A counter the map doesn't hold is shown as zero, so the row is still drawn.
        const int32_t value = map.find(StatKey::general(row.stat)).value_or(0);
        drawRightAligned(text, c.font, statValueText(buffer, value, row.unit), l.x + 215, y + 1, rowColor(i), c.scale);
    }
}

// The header hangs from l.top and so scrolls away with the rows. The arrow of the sorted column
// goes into the 18 units left of its icon, at 79 against 97.
void drawTableHeader(MeshBuilder& sheet, const ScreenContext& c, const StatsLayout& l, const StatsScreenState& state) {
    const std::optional<StatSortOrder> order = state.sortOrders[size_t(state.tab)];
    for (uint8_t col = 0; col < 3; ++col) {
        const float x = l.x + 97 + 50 * float(col), y = l.top + 1;
        // An empty pressedColumn equals no column, so nothing is drawn sunken then. A pressed
        // header takes the other frame sprite and its icon moves 1 unit right and down.
        const bool pressed = state.pressedColumn == col;
        addSlotSprite(sheet, c.scale, x, y, 0, pressed ? 0 : kCell);
        const float shift = pressed ? 1 : 0;
        addSlotSprite(sheet, c.scale, x + shift, y + shift, statColumn(state.tab, col).iconU, kCell);
        if (order && order->column == col) {
            const float u = order->direction == SortDirection::Descending ? 18 : 36;
            addSlotSprite(sheet, c.scale, l.x + 79 + 50 * float(col), y, u, 0);
        }
    }
}

// The slot frame is 18 units wide, so the item goes 1 unit inside it, at 42 and y + 2. Numbers end
// at 115 + 50 * col, the right edge of that column's header sprite (97 + 18).
void drawTableRows(MeshBuilder& sheet, ItemStackBuilders& icons, const ScreenContext& c, const StatsLayout& l,
                   const StatsScreenState& state, const StatMap& map) {
    const std::vector<ItemRef>& rows = state.rows(state.tab);
    for (size_t r = 0; r < rows.size(); ++r) {
        const float y = l.top + kTableHeader + kTableRow * float(r);
        if (y > l.bottom || y + 16 < kListTop) continue;
        addSlotSprite(sheet, c.scale, l.x + 41, y + 1, 0, 0);
        drawItemStack(icons, c.font, ItemStack{rows[r].id, rows[r].isItem, 0, 1, true}, l.x + 42, y + 2, c.scale);
        for (uint8_t col = 0; col < 3; ++col) {
            std::array<char, 64> buffer;
            const auto value = statValue(map, StatKey::ofItem(statColumn(state.tab, col).kind, rows[r]));
            drawRightAligned(icons.text, c.font, statValueText(buffer, value, StatUnit::Count),
                             l.x + 115 + 50 * float(col), y + 5, rowColor(r), c.scale);
        }
    }
}

// The list's rows, flushed sprites first, then block and item icons, then
// the plain quads and the text.
void drawList(const ScreenContext& c, const StatsLayout& l, const StatsScreenState& state, const StatMap& map) {
    // The General tab writes to icons.text and leaves the sprite builder empty, which lets both
    // kinds of tab share the flushes below.
    MeshBuilder sheet(c.memory);
    ItemStackBuilders icons(c.memory);
    if (state.tab == StatsTab::General) {
        drawGeneralRows(icons.text, c, l, map);
    } else {
        drawTableHeader(sheet, c, l, state);
        drawTableRows(sheet, icons, c, l, state, map);
    }
    drawTexturedBuilder(sheet, c.shader, c.texture(TextureId::Slot).id);
    drawItemStackBuilders(icons, c);
}

// The box is 6 units wider than the text and starts 3 units left of it. For a 40-unit name it runs
// from p.x + 9 to p.x + 55, with the text at p.x + 12.
void drawTooltip(MeshBuilder& sheet, MeshBuilder& text, const ScreenContext& c, std::string_view tip, GuiPoint p) {
    const float w = float(textWidth(c.font.widths, tip));
    addSolidRect(sheet, c.scale, {p.x + 9, p.y - 15, p.x + 9 + w + 6, p.y - 15 + 14}, 0xC0000000);
    drawShadowedText(text, c.font, tip, p.x + 12, p.y - 12, kWhite, c.scale);
}

std::string_view rowName(ItemRef r) { return itemDisplayName(ItemStack{r.id, r.isItem, 0, 1, true}); }

} // namespace

// The same column number means different statistics on the two tables: column 0 is Crafted for
// blocks but Broken for items. Drawing, sorting and tooltips look the column up here, which keeps
// them in agreement. A column above 2 or the General tab fails the check.
StatColumn statColumn(StatsTab tab, uint8_t column) {
    constexpr StatColumn kBlocks[3] = {{StatKind::Crafted, 18}, {StatKind::Used, 36}, {StatKind::Mined, 54}};
    constexpr StatColumn kItems[3] = {{StatKind::Broken, 72}, {StatKind::Crafted, 18}, {StatKind::Used, 36}};
    QUARROW_CHECK(column < 3 && tab != StatsTab::General, "the tables have three columns");
    return tab == StatsTab::Items ? kItems[column] : kBlocks[column];
}

// The 96 units taken off are the 32 above the list and the 64 below it. Five table rows give a
// content of 20 + 100 = 120 units, and 23 general rows give 230.
ListScroll statsListScroll(StatsTab tab, size_t rows, float heightCeil) {
    const float content = tab == StatsTab::General ? kGeneralRow * float(rows) : kTableHeader + kTableRow * float(rows);
    return {.content = content, .view = heightCeil - 96};
}

ListScroll statsListScroll(const StatsScreenState& state, float heightCeil) {
    const size_t rows = state.tab == StatsTab::General ? kGeneralStatCount : state.rows(state.tab).size();
    return statsListScroll(state.tab, rows, heightCeil);
}

// The limits are those of state.tab, so the scroll passed in has to belong to that tab.
float clampStatsScroll(const GuiScale& scale, const StatsScreenState& state, float scroll) {
    return clampListScroll(statsListScroll(state, scale.heightCeil), scroll);
}

std::array<Button, 4> statsButtons(const GuiScale& s, const StatsScreenState& state) {
    // The three tab buttons are 100 wide with gaps of 8: b - 154 to b - 54, b - 46 to b + 54, b +
    // 62 to b + 162.
    const float b = std::floor(s.widthCeil / 2), h = s.heightCeil;
    return {Button{"Done", b + 4, h - 28, 150, true}, Button{"General", b - 154, h - 52, 100, true},
            Button{"Blocks", b - 46, h - 52, 100, !state.blockRows.empty()},
            Button{"Items", b + 62, h - 52, 100, !state.itemRows.empty()}};
}

std::optional<uint8_t> statsHeaderAt(const GuiScale& s, const StatsScreenState& state, GuiPoint p) {
    if (state.tab == StatsTab::General) return std::nullopt;
    const StatsLayout l = statsLayout(s, state);
    if (p.y < kListTop || p.y > l.bottom || p.x < l.b - 110 || p.x > l.b + 110) return std::nullopt;
    // The first row starts at 36 + 20 = 56 less the scroll, so from there down the point belongs
    // to the rows and not to the header.
    if (p.y + state.scroll[size_t(state.tab)] - 56 >= 0) return std::nullopt;
    const float d = p.x - (l.b - 110);
    for (uint8_t col = 0; col < 3; ++col) {
        // The 36 units take in the arrow's place as well as the icon. Column 0 answers from b - 31
        // up to, but not including, b + 5.
        const float start = 79 + 50 * float(col);
        if (d >= start && d < start + 36) return col;
    }
    return std::nullopt;
}

bool onStatsScrollBar(const GuiScale& s, const StatsScreenState& state, GuiPoint p) {
    // The bar's left edge has to equal the one drawStatisticsScreen passes to drawListScrollBar,
    // or the bar would be grabbed beside where it is drawn.
    return onScrollBar(statsListScroll(state, s.heightCeil), std::floor(s.widthCeil / 2) + 124, p);
}

std::optional<StatSortOrder> nextSortOrder(std::optional<StatSortOrder> order, uint8_t column) {
    if (!order || order->column != column) return StatSortOrder{column, SortDirection::Descending};
    if (order->direction == SortDirection::Descending) return StatSortOrder{column, SortDirection::Ascending};
    return std::nullopt;
}

// Sorts by the counters as they stand at the call; counters that change later alter the numbers
// shown but not the order until this runs again. Pass a table tab: for General, rows() would hand
// over the block list, and a set order would fail the check in statColumn.
void sortStatRows(StatsScreenState& state, StatsTab tab, const StatMap& map) {
    std::vector<ItemRef>& rows = state.rows(tab);
    const std::optional<StatSortOrder> order = state.sortOrders[size_t(tab)];
    if (!order) {
        std::stable_sort(rows.begin(), rows.end(), [](ItemRef a, ItemRef b) { return a.id < b.id; });
        return;
    }
    const StatKind kind = statColumn(tab, order->column).kind;
    // Being stable, the sort leaves rows that compare equal in the order the previous sort gave
    // them.
    std::stable_sort(rows.begin(), rows.end(),
                     [&](ItemRef a, ItemRef b) { return statRowBefore(map, kind, order->direction, a, b); });
}

std::optional<std::string_view> statsTooltipText(const GuiScale& s, const StatsScreenState& state, GuiPoint p) {
    if (state.tab == StatsTab::General) return std::nullopt;
    const StatsLayout l = statsLayout(s, state);
    if (p.y < kListTop || p.y > l.bottom) return std::nullopt;
    const std::vector<ItemRef>& rows = state.rows(state.tab);
    const float offset = p.y + state.scroll[size_t(state.tab)] - 56;
    // The test for a negative offset must come before the cast to size_t, which is undefined for
    // negative values. At scroll 40 a point at y 100 has offset 84 and so lies in row 4.
    if (p.x >= l.b - 110 && p.x <= l.b + 110 && offset >= 0 && size_t(std::floor(offset / kTableRow)) < rows.size()) {
        if (p.x >= l.x + 40 && p.x <= l.x + 60) return rowName(rows[size_t(std::floor(offset / kTableRow))]);
        // Inside a row but off its icon the search ends here, so no column title shows up over the
        // numbers.
        return std::nullopt;
    }
    for (uint8_t col = 0; col < 3; ++col) {
        const float left = l.x + 97 + 50 * float(col);
        if (p.x >= left && p.x <= left + 18) return statColumnHeader(statColumn(state.tab, col).kind);
    }
    return std::nullopt;
}

void drawStatisticsScreen(const ScreenContext& c, const StatsScreenState& state, const StatMap& map) {
    const StatsLayout l = statsLayout(c.scale, state);
    const float scroll = state.scroll[size_t(state.tab)];
    const GuiPass pass;
    drawListBackground(c, l, scroll);
    drawList(c, l, state, map);
    // Rows are culled whole, so one at an edge can stick out of the list; the bands come after the
    // rows to cover that part.
    drawListBands(c, l.bottom);

    MeshBuilder sheet(c.memory), text(c.memory);
    drawListShadows(sheet, c.scale, l.bottom);
    drawListScrollBar(sheet, c.scale, statsListScroll(state, l.h), scroll, l.b + 124);
    const GuiPoint mouse = mouseGuiPoint(c.mouseX, c.mouseY, c.scale);
    for (const Button& button : statsButtons(c.scale, state))
        drawButton(sheet, text, c.font, button, buttonHovered(button, mouse), c.scale);
    drawShadowedText(text, c.font, "Statistics", centredTextX(c.font, "Statistics", l.b), 20, kWhite, c.scale);
    // Added after the buttons, so the box lies over them within the same draw.
    if (const auto tip = statsTooltipText(c.scale, state, mouse)) drawTooltip(sheet, text, c, *tip, mouse);
    drawTexturedBuilder(sheet, c.shader, c.texture(TextureId::Gui).id);
    drawTexturedBuilder(text, c.shader, c.font.texture);
}

} // namespace quarrow
