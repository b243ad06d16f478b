// The achievements screen: the sixteen achievements as icons on a map of
// underground blocks, joined to their parents by lines, inside the panel
// of "achievement/bg.png", with a tooltip that gives an achievement's
// description or what it requires. The map is dragged with the left button
// (dragAchievementsMap, screen_text.h) and eased toward where it was
// dragged once a tick; the block of each tile depends only on its place,
// so the map looks the same on every visit.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "client/gui/screen_text.h"
#include "client/gui/widgets.h"
#include "core/player/stats.h"

namespace quarrow {

inline constexpr double kAchievementsStartX = -82, kAchievementsStartY = -70;

// The panel's corner and the map window's, from the frame's scale.
struct AchievementsLayout {
    float px = 0, py = 0;     // the 256 x 202 panel
    float mapX = 0, mapY = 0; // the 224 x 155 map window
};
AchievementsLayout achievementsLayout(const GuiScale& scale);

// The drawn view: floor of the shown position, within the map's bounds.
struct MapView {
    int32_t x = 0, y = 0;
};
MapView achievementsMapView(const AchievementsView& view);

// The block shown in the background tile of row `tileRow` and column
// `tileColumn` (in 16-pixel tiles from the map's origin), and its tile in
// "terrain.png".
uint8_t achievementsMapBlock(int32_t tileRow, int32_t tileColumn);
uint8_t achievementsMapTile(uint8_t block);

enum class AchievementState : uint8_t { Taken, Available, Locked };
AchievementState achievementState(const StatMap& map, uint8_t index);
bool achievementTaken(const StatMap& map, uint8_t index);
// sin(2 pi (t mod 600) / 600), t in milliseconds.
double achievementPulse(double ms);

// The hovered achievement's tooltip, as drawn.
struct AchievementTooltip {
    uint8_t index = 0;
    bool visible = false; // no parent, or its parent taken; otherwise "Requires '...'"
    bool taken = false;   // shown only when visible: "Taken!" under the text
    std::string_view title;
    WrappedText lines;
    float width = 0;  // the title's width, at least 120
    float height = 0; // 8 a line, at least 8, 12 more when taken
};
std::optional<uint8_t> achievementAt(const AchievementsLayout& layout, MapView view, GuiPoint point);
AchievementTooltip achievementTooltip(const GlyphWidths& widths, const StatMap& map, uint8_t index,
                                      std::string_view inventoryKey);

Button achievementsDoneButton(const GuiScale& scale);

void drawAchievementsScreen(const ScreenContext& context, const AchievementsView& view, const StatMap& map, double ms,
                            std::string_view inventoryKey);

} // namespace quarrow
