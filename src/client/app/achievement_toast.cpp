/*
 * Places and draws the achievement panel, and connects the core's grant callback to the toast
 * record in the application state. A grant writes that record with a start time from the app's
 * clock; each later draw derives the panel's position from the same clock, so no animation state
 * is stored between frames. Panel, texts and icon are built as separate meshes because they use
 * different textures, and they are drawn in that order so the later ones lie on top.
 */
#include "client/app/achievement_toast.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "client/app/app_state.h"
#include "client/app/frame.h"
#include "client/gui/item_icons.h"
#include "client/gui/screen_text.h"
#include "core/player/stats.h"

namespace quarrow {

namespace {

// In a texture 256 units wide the panel spans u from 96 to 96 + 160 = 256, exactly up to the right
// edge.
constexpr float kPanelU = 96, kPanelV = 202; // the panel's place on "achievement/bg.png"
// Text starts 30 units into the 160-unit panel, so full lines end 10 units before its right edge.
constexpr uint32_t kWrapWidth = 120;
constexpr uint32_t kTitleColor = 0xFFFFFF00;
constexpr uint32_t kTextColor = 0xFFFFFFFF;

void drawPanel(const ScreenContext& c, ToastPlace at) {
    MeshBuilder panel(c.memory);
    addGuiQuad(panel, c.scale, {at.x, at.y, at.x + kToastWidth, at.y + kToastHeight},
               {kPanelU / 256, kPanelV / 256, (kPanelU + kToastWidth) / 256, (kPanelV + kToastHeight) / 256},
               0xFFFFFFFF);
    drawTexturedBuilder(panel, c.shader, c.texture(TextureId::AchievementBg).id);
}

// A hint fills the panel with its wrapped lines at 7, 15, 23 and so on below the top, without the
// title line.
void addTexts(MeshBuilder& text, const AppState& app, const ScreenContext& c, ToastPlace at) {
    const AchievementToast& toast = app.achievementToast;
    if (toast.isHint) {
        const WrappedText lines = toastHintLines(c.font.widths, toast.index, app.options);
        for (size_t i = 0; i < lines.lineCount; ++i) {
            drawShadowedText(text, c.font, lines.line(i), at.x + 30, at.y + 7 + 8 * float(i), kTextColor, c.scale);
        }
        return;
    }
    drawShadowedText(text, c.font, "Achievement get!", at.x + 30, at.y + 7, kTitleColor, c.scale);
    drawShadowedText(text, c.font, achievementTable[toast.index].title, at.x + 30, at.y + 18, kTextColor, c.scale);
}

} // namespace

WrappedText toastHintLines(const GlyphWidths& widths, uint8_t index, const Options& options) {
    std::array<char, 512> buffer;
    const std::string key = inventoryKeyName(options);
    return wrapText(widths, achievementDescription(buffer, index, key), kWrapWidth);
}

std::optional<ToastPlace> toastPlace(const AchievementToast& toast, double nowMs, float guiWidth) {
    if (!toast.present) return std::nullopt;
    const double t = (nowMs - toast.startMs) / kToastMs;
    // Only an earned toast expires here; a hint stays placed for as long as it is present.
    if (!toast.isHint && (t < 0 || t > 1)) return std::nullopt;
    // p rises from 0 to 1 at half time and falls back, so one formula serves both slides. At 187.5
    // ms, p is 0.125 and drop is 0.5^4 = 0.0625, which puts y at -2.25; from 375 ms on y is 0.
    double p = 2 * t;
    if (p > 1) p = 2 - p;
    // A hint no longer re-armed leaves upward, quickly, as p goes below 0.
    const double drop = std::pow(std::max(0.0, 1 - 4 * p), 4);
    return ToastPlace{guiWidth - kToastWidth, static_cast<float>(-36 * drop)};
}

void drawAchievementToast(AppState& app, const ScreenContext& c) {
    const AchievementToast& toast = app.achievementToast;
    const std::optional<ToastPlace> at = toastPlace(toast, double(clockMs(app)), c.scale.widthCeil);
    if (!at) return;
    // The index selects a table row in the text and icon code below, so it is checked before
    // either reads it.
    QUARROW_CHECK(toast.index < kAchievementCount, "the toast shows a row of the achievement table");
    const GuiPass pass;
    drawPanel(c, *at);
    MeshBuilder text(c.memory);
    addTexts(text, app, c, *at);
    drawTexturedBuilder(text, c.shader, c.font.texture);
    const ItemRef icon = achievementTable[toast.index].icon;
    ItemStackBuilders stack(c.memory);
    drawItemStack(stack, c.font, ItemStack{icon.id, icon.isItem, 0, 1, true}, at->x + 8, at->y + 8, c.scale);
    drawTexturedBuilder(stack.blocks, c.shader, c.texture(TextureId::Terrain).id);
    drawTexturedBuilder(stack.items, c.shader, c.texture(TextureId::Items).id);
}

void installAchievementGrants(AppState& app) {
    // The callback keeps a reference to app, so app must outlive it. A key absent from the table
    // fails the check.
    app.actions.containers.stats.grantAchievement = [&app](std::string_view key) -> Result<void> {
        const std::optional<uint8_t> index = findAchievementByKey(key);
        QUARROW_CHECK(index.has_value(), "the container code grants achievements of the table");
        grantAchievement(app.stats, app.achievementToast, *index, double(clockMs(app)));
        return kOk;
    };
}

} // namespace quarrow
