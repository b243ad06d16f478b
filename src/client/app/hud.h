// What a player sees over the world: the full-screen tints (under water,
// behind a pumpkin, in a portal), then the HUD: the hotbar and its
// selection, the crosshair, armour, hearts that blink when hurt and shake
// when low, air bubbles under water, the hotbar's stacks and the fade of
// falling asleep. F1 hides the HUD while no screen or chat line is open.
// Laid out in GUI units from the bottom centre of the window.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "client/gui/screen_context.h"

namespace quarrow {

struct AppState;

// A 9 x 9 icon of "gui/icons.png" at (x, y), its texture rectangle at (u, v).
struct HudIcon {
    float x = 0, y = 0;
    uint8_t u = 0, v = 0;
    friend constexpr bool operator==(const HudIcon&, const HudIcon&) = default;
};

// Ten armour icons, three layers of ten hearts and ten bubbles at most.
inline constexpr size_t kMaxHudIcons = 50;
struct HudIcons {
    std::array<HudIcon, kMaxHudIcons> icons{};
    size_t count = 0;
    void add(HudIcon icon);
};

struct StatusValues {
    int32_t health = 20, prevHealth = 20;
    int32_t hurtTime = 0;
    int32_t armor = 0; // totalArmor, 0..20
    int32_t air = 300;
    bool inWater = false;   // the camera point is inside water
    uint64_t tickCount = 0; // the world's, for the shake of low hearts
};
// The armour, heart and air icons in drawing order; cx is floor(W / 2).
HudIcons statusIcons(const StatusValues& values, float cx, float height);

// The low hearts' generator seed: the tick count times 312871 wrapped to 32
// bits and read as a signed value.
int64_t heartJitterSeed(uint64_t tickCount);

// The portal tint's alpha, none while the portal time is 0.
std::optional<uint8_t> portalOverlayAlpha(float prevPortalTime, float portalTime, float partialTick);
// The sleep fade's alpha, none when there is nothing to draw.
std::optional<uint8_t> sleepFadeAlpha(int32_t sleepTimer);

// F1 hides the HUD (and the debug overlay and chat lines with it) only
// while no screen, container or chat line is open.
bool hudShown(AppState& app);

// The tints and, unless hidden, the HUD; the frame calls it in game after
// the scene and before the screen.
void drawGameOverlaysAndHud(AppState& app, const ScreenContext& context);

} // namespace quarrow
