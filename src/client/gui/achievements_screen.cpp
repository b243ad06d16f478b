/*
 * Draws a pannable map of achievements and works out which one the mouse is over. For a frame,
 * drawAchievementsScreen derives one layout, one whole-pixel view and one pulse value, then passes
 * them to the background, line, icon and hit-test steps, so what is drawn and what can be hovered
 * agree. The map goes first under a scissor, the panel image over it, and the button, title and
 * tooltip last. Progress is read from the StatMap and never written here; the other helpers are
 * functions of their arguments and the achievement table.
 */
#include "client/gui/achievements_screen.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "client/gui/gui_draw.h"
#include "client/gui/item_icons.h"
#include "client/render/gl_procs.h"
#include "core/random.h"
#include "core/registry/block_ids.h"

namespace quarrow {

namespace {

constexpr float kMapWidth = 224, kMapHeight = 155;
constexpr float kTile = 16, kSheet = 256;
constexpr float kCellPitch = 24; // map pixels between two table columns or rows
constexpr float kFrame = 26;
constexpr uint32_t kWhite = 0xFFFFFFFF;

// The map's tiles, lines and icons only inside the map window: the panel
// covers the tiles' overhang, but a line to a far parent or an icon at the
// edge would reach past the panel.
class MapWindowClip {
public:
    // GL measures scissor boxes from the bottom-left corner while GUI units run down from the top,
    // so the box's y is the window height minus the map's lower edge. With scale 2, height 240 and
    // mapY 36, that is 480 - (36 + 155) * 2 = 98.
    MapWindowClip(const GuiScale& s, const AchievementsLayout& l) {
        const float windowHeight = s.height * s.scale;
        gl().Enable(GL_SCISSOR_TEST);
        gl().Scissor(int(std::lround(l.mapX * s.scale)),
                     int(std::lround(windowHeight - (l.mapY + kMapHeight) * s.scale)),
                     int(std::lround(kMapWidth * s.scale)), int(std::lround(kMapHeight * s.scale)));
    }
    // Switches the test off and does not restore an earlier state, so clips cannot be nested.
    // Meshes have to be drawn, not just built, while the object lives.
    ~MapWindowClip() { gl().Disable(GL_SCISSOR_TEST); }
    // A copy's destructor would switch the scissor off while the first clip is still in use.
    MapWindowClip(const MapWindowClip&) = delete;
    MapWindowClip& operator=(const MapWindowClip&) = delete;
};

uint32_t greyArgb(uint32_t grey) { return 0xFF000000u | grey << 16 | grey << 8 | grey; }

// Fills the window with whole 16-unit tiles, starting up to 15 units outside its left and top
// edges so that panning by single units leaves no gap.
void drawMapBackground(const ScreenContext& c, const AchievementsLayout& l, MapView v) {
    // achievementsMapView keeps x at -136 or more and y at -232 or more, so these start at 152 and
    // 56. Below zero, / and % would round toward zero and the tiles would jump.
    const int32_t x0 = v.x + 288, y0 = v.y + 288;
    const int32_t cb = x0 / 16, rb = y0 / 16, ox = x0 % 16, oy = y0 % 16; // x0 and y0 are positive
    MeshBuilder builder(c.memory);
    for (int32_t k = 0; 16 * k - oy < int32_t(kMapHeight); ++k) {
        const int32_t row = rb + k;
        // Deeper rows are darker: row 0 has level 0.6, and row 25 has 0.3, which gives grey 76.
        // The clamp keeps the grey within a byte.
        const float level = std::clamp(float(row) / -25.0f * 0.3f + 0.6f, 0.0f, 1.0f);
        const uint32_t grey = uint32_t(level * 255);
        for (int32_t j = 0; 16 * j - ox < int32_t(kMapWidth); ++j) {
            const uint8_t tile = achievementsMapTile(achievementsMapBlock(row, cb + j));
            const float x = l.mapX + float(16 * j - ox), y = l.mapY + float(16 * k - oy);
            // The tile number counts along rows of sixteen: tile 33 is column 1, row 2, so its
            // corner is at (16, 32) in the sheet.
            const float u = kTile * float(tile % 16) / kSheet, t = kTile * float(tile / 16) / kSheet;
            addGuiQuad(builder, c.scale, {x, y, x + kTile, y + kTile}, {u, t, u + kTile / kSheet, t + kTile / kSheet},
                       greyArgb(grey));
        }
    }
    drawTexturedBuilder(builder, c.shader, c.texture(TextureId::Terrain).id);
}

// The order of the tests matters: a taken achievement has a steady grey line whatever its parent's
// state. The pulse shows only on a line whose parent is taken and whose child is not, switching
// between opaque and half-transparent green.
uint32_t lineColor(const StatMap& map, uint8_t index, uint8_t parent, double pulse) {
    if (achievementTaken(map, index)) return 0xFF707070;
    if (achievementTaken(map, parent)) return pulse > 0.6 ? 0xFF00FF00 : 0x8200FF00;
    return 0xFF000000;
}

void drawLines(const ScreenContext& c, const AchievementsLayout& l, MapView v, const StatMap& map, double pulse) {
    MeshBuilder builder(c.memory);
    // The offset of 11 is the middle of the 22-unit square that achievementAt tests, so lines meet
    // at the icons' centres.
    const auto centre = [&](const AchievementInfo& a) {
        return std::pair{l.mapX + kCellPitch * float(a.column) - float(v.x) + 11,
                         l.mapY + kCellPitch * float(a.row) - float(v.y) + 11};
    };
    for (size_t i = 0; i < kAchievementCount; ++i) {
        const AchievementInfo& a = achievementTable[i];
        if (!a.parent) continue;
        const auto [cx, cy] = centre(a);
        const auto [qx, qy] = centre(achievementTable[*a.parent]);
        const uint32_t color = lineColor(map, uint8_t(i), *a.parent, pulse);
        // The join is an L with its corner in the parent's column and the child's row. For a
        // parent at column 0, row 0 and a child at column 2, row 3, the horizontal part runs along
        // row 3 and the vertical part down column 0. min and max allow a parent on either side;
        // the extra 1 makes the two parts meet at the corner.
        addSolidRect(builder, c.scale, {std::min(qx, cx), cy, std::max(qx, cx) + 1, cy + 1}, color);
        addSolidRect(builder, c.scale, {qx, std::min(cy, qy), qx + 1, std::max(cy, qy) + 1}, color);
    }
    drawPlainMesh(builder, c.shader);
}

// The map position of an achievement less the view, when the icon is near
// enough to the window to be drawn.
std::optional<std::pair<float, float>> iconPlace(const AchievementInfo& a, MapView v) {
    // The result is relative to the window's corner, so callers add mapX and mapY. The frame
    // reaches from x - 2 to x + 24, which is why an icon left of -24 has nothing to show.
    const float x = kCellPitch * float(a.column) - float(v.x), y = kCellPitch * float(a.row) - float(v.y);
    if (x < -24 || x > kMapWidth || y < -24 || y > kMapHeight) return std::nullopt;
    return std::pair{x, y};
}

// Darkens only the vertices appended since `from`, so icons already in the same mesh keep their
// colours. A channel of 255 becomes 25; the fourth, alpha, is left alone.
void dimVertices(MeshBuilder& builder, size_t from) {
    for (size_t i = from; i < builder.vertices.size(); ++i) {
        for (size_t ch = 0; ch < 3; ++ch)
            builder.vertices[i].color[ch] = uint8_t(float(builder.vertices[i].color[ch]) * 0.1f);
    }
}

// Collects the visible icons into one mesh per texture, then draws frames before icons so that the
// icons lie on top.
void drawIcons(const ScreenContext& c, const AchievementsLayout& l, MapView v, const StatMap& map, double pulse) {
    MeshBuilder frames(c.memory);
    ItemStackBuilders icons(c.memory);
    for (size_t i = 0; i < kAchievementCount; ++i) {
        const AchievementInfo& a = achievementTable[i];
        const auto at = iconPlace(a, v);
        if (!at) continue;
        const AchievementState state = achievementState(map, uint8_t(i));
        // Only an available achievement blinks, between 204 and 153, in step with its line because
        // both use the same pulse and threshold.
        const uint32_t grey = state == AchievementState::Taken    ? 255
                              : state == AchievementState::Locked ? 76
                              : pulse > 0.6                       ? 204
                                                                  : 153;
        const float x = l.mapX + at->first, y = l.mapY + at->second;
        // The frames lie in the panel's own image, just below its 202 rows: the plain one at u 0,
        // the special one beside it at 26.
        const float u = a.special ? 26 : 0;
        addGuiQuad(frames, c.scale, {x - 2, y - 2, x - 2 + kFrame, y - 2 + kFrame},
                   {u / kSheet, 202 / kSheet, (u + kFrame) / kSheet, (202 + kFrame) / kSheet}, greyArgb(grey));
        // These sizes have to be taken before drawItemStack appends, since they mark where this
        // icon's vertices begin. Both meshes are marked, so it does not matter which one the icon
        // goes into.
        const size_t blocksFrom = icons.blocks.vertices.size(), itemsFrom = icons.items.vertices.size();
        drawItemStack(icons, c.font, ItemStack{a.icon.id, a.icon.isItem, 0, 1, true}, x + 3, y + 3, c.scale);
        if (state == AchievementState::Locked) {
            dimVertices(icons.blocks, blocksFrom);
            dimVertices(icons.items, itemsFrom);
        }
    }
    drawTexturedBuilder(frames, c.shader, c.texture(TextureId::AchievementBg).id);
    drawTexturedBuilder(icons.blocks, c.shader, c.texture(TextureId::Terrain).id);
    drawTexturedBuilder(icons.items, c.shader, c.texture(TextureId::Items).id);
}

void drawPanel(const ScreenContext& c, const AchievementsLayout& l) {
    MeshBuilder builder(c.memory);
    addGuiQuad(builder, c.scale, {l.px, l.py, l.px + 256, l.py + 202}, {0, 0, 1, 202 / kSheet}, kWhite);
    drawTexturedBuilder(builder, c.shader, c.texture(TextureId::AchievementBg).id);
}

uint32_t titleColor(bool visible, bool special) {
    if (visible) return special ? 0xFFFFFF80 : 0xFFFFFFFF;
    return special ? 0xFF808040 : 0xFF808080;
}

// Only fills the two meshes; the caller draws `sheet` before `text`, which puts the words on the
// box. With two lines and taken, height is 28: the lines start at y + 8 and y + 16, "Taken!" at y
// + 28, and the box ends at y + 39.
void drawTooltip(MeshBuilder& sheet, MeshBuilder& text, const ScreenContext& c, const AchievementTooltip& tip,
                 GuiPoint p) {
    addSolidRect(sheet, c.scale, {p.x + 9, p.y - 7, p.x + 9 + tip.width + 6, p.y - 7 + tip.height + 18}, 0xC0000000);
    // This local hides the lineColor function for the rest of the body.
    const uint32_t lineColor = tip.visible ? 0xFFA0A0A0 : 0xFF705050;
    for (size_t i = 0; i < tip.lines.lineCount; ++i)
        drawText(text, c.font, tip.lines.line(i), p.x + 12, p.y + 8 + 8 * float(i), lineColor, c.scale);
    if (tip.taken) drawShadowedText(text, c.font, "Taken!", p.x + 12, p.y + tip.height, 0xFF9090FF, c.scale);
    const bool special = achievementTable[tip.index].special;
    drawShadowedText(text, c.font, tip.title, p.x + 12, p.y - 4, titleColor(tip.visible, special), c.scale);
}

} // namespace

// Flooring keeps the panel on whole units: a width of 427 gives px 85 and mapX 101.
AchievementsLayout achievementsLayout(const GuiScale& s) {
    const float px = std::floor((s.widthCeil - 256) / 2), py = std::floor((s.heightCeil - 202) / 2);
    return {px, py, px + 16, py + 17};
}

// floor rather than a cast, since a cast would round negative positions toward zero: -82.5 becomes
// -83. The result stays within -136 to 114 and -232 to 66, which drawMapBackground relies on for
// its divisions.
MapView achievementsMapView(const AchievementsView& view) {
    int32_t x = std::max(int32_t(std::floor(view.shownX)), -136);
    int32_t y = std::max(int32_t(std::floor(view.shownY)), -232);
    if (x >= 115) x = 114;
    if (y >= 67) y = 66;
    return {x, y};
}

uint8_t achievementsMapBlock(int32_t row, int32_t column) {
    if (row == 35) return block::kBedrock;
    // Seeded by the column alone, so each row of a column starts from the same sequence and the
    // choice differs only through `row`. The sum is unsigned because signed overflow is undefined.
    GameRandom random(int64_t(int32_t(uint32_t(1234) + uint32_t(column))));
    (void)random.nextInt();
    // Half of the row is a fixed part, so deeper rows move toward higher values: row 10 spans 5 to
    // 15, which can hold coal and iron, while 22 is first reached at row 15 and bedrock at row 26.
    // The discarded draw above and the order of the draws are part of the pattern; changing either
    // changes the map.
    const int32_t v = random.nextInt(row + 1) + row / 2;
    if (v > 37) return block::kBedrock;
    if (v == 8) return block::kCoalOre;
    if (v == 10) return block::kIronOre;
    if (v == 22) return random.nextInt(2) == 1 ? block::kRedstoneOre : block::kDiamondOre;
    if (v > 4) return block::kStone;
    if (v <= 0) return block::kSand;
    return block::kDirt;
}

uint8_t achievementsMapTile(uint8_t b) {
    switch (b) {
    case block::kStone: return 1;
    case block::kDirt: return 2;
    case block::kBedrock: return 17;
    case block::kSand: return 18;
    case block::kIronOre: return 33;
    case block::kCoalOre: return 34;
    case block::kDiamondOre: return 50;
    case block::kRedstoneOre: return 51;
    default: return 1;
    }
}

// An achievement with no entry in the map counts as zero, hence not taken.
bool achievementTaken(const StatMap& map, uint8_t index) {
    return map.find(StatKey::achievement(index)).value_or(0) > 0;
}

// Looks at the direct parent only, and a taken achievement stays Taken even when its parent is
// not.
AchievementState achievementState(const StatMap& map, uint8_t index) {
    if (achievementTaken(map, index)) return AchievementState::Taken;
    const std::optional<uint8_t> parent = achievementTable[index].parent;
    if (parent && !achievementTaken(map, *parent)) return AchievementState::Locked;
    return AchievementState::Available;
}

// Reducing the time first keeps the sine's argument small however long the clock has run. The
// value is 1 at 150 ms and -1 at 450 ms, and stays above 0.6 for about 177 ms of each 600.
double achievementPulse(double ms) { return std::sin(2 * std::numbers::pi * std::fmod(ms, 600.0) / 600); }

std::optional<uint8_t> achievementAt(const AchievementsLayout& l, MapView v, GuiPoint p) {
    // Icons continue under the panel's border, so a point outside the window has to be refused
    // before the icons are tried.
    if (p.x < l.mapX || p.x >= l.mapX + kMapWidth || p.y < l.mapY || p.y >= l.mapY + kMapHeight) return std::nullopt;
    for (size_t i = 0; i < kAchievementCount; ++i) {
        const auto at = iconPlace(achievementTable[i], v);
        if (!at) continue;
        const float x = l.mapX + at->first, y = l.mapY + at->second;
        // Cells are 24 apart and the square spans 22, so neighbours do not overlap. If two entries
        // shared a cell, the earlier one in the table would win.
        if (p.x >= x && p.x <= x + 22 && p.y >= y && p.y <= y + 22) return uint8_t(i);
    }
    return std::nullopt;
}

AchievementTooltip achievementTooltip(const GlyphWidths& widths, const StatMap& map, uint8_t index,
                                      std::string_view inventoryKey) {
    const AchievementInfo& a = achievementTable[index];
    AchievementTooltip tip;
    tip.index = index;
    tip.title = a.title;
    // When this is false there is a parent, which is what makes the later dereference of a.parent
    // valid.
    tip.visible = !a.parent || achievementTaken(map, *a.parent);
    tip.taken = tip.visible && achievementTaken(map, index);
    std::array<char, 512> buffer;
    std::string_view text;
    if (tip.visible) {
        text = achievementDescription(buffer, index, inventoryKey);
    } else {
        text = replaceArgument(buffer, "Requires '%1$s'", achievementTable[*a.parent].title);
    }
    // The width is settled before wrapping because it is also the wrap limit: a title wider than
    // 120 gives the text longer lines.
    tip.width = std::max(float(textWidth(widths, a.title)), 120.0f);
    tip.lines = wrapText(widths, text, uint32_t(tip.width));
    tip.height = std::max(8 * float(tip.lines.lineCount), 8.0f) + (tip.taken ? 12 : 0);
    return tip;
}

// Placed from the screen's centre, like the panel: at 427 x 240 its corner is (237, 194), inside a
// panel that ends at y 221.
Button achievementsDoneButton(const GuiScale& s) {
    return {"Done", std::floor(s.widthCeil / 2) + 24, std::floor(s.heightCeil / 2) + 74, 80, true};
}

void drawAchievementsScreen(const ScreenContext& c, const AchievementsView& view, const StatMap& map, double ms,
                            std::string_view inventoryKey) {
    const AchievementsLayout l = achievementsLayout(c.scale);
    const MapView v = achievementsMapView(view);
    const double pulse = achievementPulse(ms);
    const GuiPass pass;
    drawScreenBackground(c, InGame::Yes);
    {
        // The clip has to end before the panel is drawn, because the panel reaches beyond the map
        // window on all sides.
        const MapWindowClip clip(c.scale, l);
        drawMapBackground(c, l, v);
        drawLines(c, l, v, map, pulse);
        drawIcons(c, l, v, map, pulse);
    }
    drawPanel(c, l);

    MeshBuilder sheet(c.memory), text(c.memory);
    const GuiPoint mouse = mouseGuiPoint(c.mouseX, c.mouseY, c.scale);
    const Button done = achievementsDoneButton(c.scale);
    drawButton(sheet, text, c.font, done, buttonHovered(done, mouse), c.scale);
    drawText(text, c.font, "Achievements", l.px + 15, l.py + 5, 0xFF404040, c.scale);
    // Uses the same layout and view as the icons above, so the tooltip belongs to the icon seen
    // under the mouse.
    if (const auto hovered = achievementAt(l, v, mouse))
        drawTooltip(sheet, text, c, achievementTooltip(c.font.widths, map, *hovered, inventoryKey), mouse);
    drawTexturedBuilder(sheet, c.shader, c.texture(TextureId::Gui).id);
    drawTexturedBuilder(text, c.shader, c.font.texture);
}

} // namespace quarrow
