/*
 * Draws in layers, each over the last: the tints first, then, if hudShown agrees, the hotbar,
 * crosshair, status icons, item stacks and sleep fade. What to show is worked out by statusIcons,
 * portalOverlayAlpha and sleepFadeAlpha from plain values alone, without drawing. The draw
 * functions gather those values from the app, turn the results into quads in builders on the
 * context's memory, and submit them with the texture they belong to.
 */
#include "client/app/hud.h"

#include <algorithm>
#include <cmath>

#include "client/app/app_state.h"
#include "client/app/screen_dispatch.h"
#include "client/gui/item_icons.h"
#include "client/render/camera.h"
#include "client/render/screen_overlays.h"
#include "core/entity/combat.h"
#include "core/entity/movement.h"
#include "core/registry/block_ids.h"
#include "core/world/light.h"

namespace quarrow {

namespace {

constexpr float kSheet = 256;
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kHeartSeedFactor = 312871;
constexpr int32_t kLowHealth = 4;  // at or below, the hearts shake
constexpr int32_t kBlinkHurt = 10; // a hurt time from here blinks
constexpr size_t kAirBubbles = 10; // a full breath
constexpr float kSleepFadeAlpha = 220;

// Turns texel positions on a 256-wide sheet into 0..1 coordinates: a 9-wide icon at u 52 spans
// 52/256 to 61/256.
UvRect sheetRect(float u, float v, float w, float h) {
    return {u / kSheet, v / kSheet, (u + w) / kSheet, (v + h) / kSheet};
}

void addSheetQuad(MeshBuilder& b, const GuiScale& s, float x, float y, float w, float h, UvRect uv) {
    addGuiQuad(b, s, {x, y, x + w, y + h}, uv, kWhite);
}

bool cameraInWater(AppState& app) {
    const Vec3 c = cameraPoint(app);
    return isPointInLiquid(app.world, Material::Water, c.x, c.y, c.z);
}

// The tint is a half-transparent grey as bright as the light around the player, sampled at 0.66 of
// the body height and not at the camera. The mask keeps the table index within 0..15. A brightness
// of 0.5 gives 127 per channel, so 0x807F7F7F.
uint32_t waterOverlayColor(AppState& app) {
    const PlayerEntity& p = *app.player;
    const BlockPos at{int32_t(std::floor(p.base.pos.x)), int32_t(std::floor(p.base.pos.y + p.base.height * 0.66)),
                      int32_t(std::floor(p.base.pos.z))};
    const float brightness = app.world.brightness[effectiveLightValueAt(app.world, at) & 15];
    const auto b = static_cast<uint32_t>(std::clamp(brightness, 0.0f, 1.0f) * 255);
    return 0x80000000u | b << 16 | b << 8 | b;
}

// The head slot comes directly after the kInventorySlots main slots. The isItem test is needed
// because the id is compared with a block's.
bool wearsPumpkin(const PlayerEntity& p) {
    const ItemStack& head = p.inventory[kInventorySlots];
    return head.present && !head.isItem && head.id == block::kPumpkin;
}

void drawScreenTints(AppState& app, const ScreenContext& c) {
    const PlayerEntity& p = *app.player;
    if (cameraInWater(app) && !p.sleeping) {
        // Turning the view slides the texture, one whole tile for each 64 units of yaw or pitch,
        // while four tiles span the screen.
        const float u = -p.yaw / 64, v = p.pitch / 64;
        drawScreenOverlay(c.memory, c.shader, c.texture(TextureId::Water).id,
                          {Float2{u + 4, v + 4}, Float2{u, v + 4}, Float2{u, v}, Float2{u + 4, v}},
                          waterOverlayColor(app), KeepDepthWrites::Yes);
    }
    // The mask belongs to the player's own eyes, so third person and the free camera go without
    // it.
    if (wearsPumpkin(p) && !app.overlays.thirdPerson && !app.actions.freeCamera.on) {
        drawScreenOverlay(c.memory, c.shader, c.texture(TextureId::PumpkinBlur).id,
                          {Float2{0, 1}, Float2{1, 1}, Float2{1, 0}, Float2{0, 0}}, kWhite, KeepDepthWrites::No);
    }
    if (const std::optional<uint8_t> alpha =
            portalOverlayAlpha(p.prevPortalTime, p.portalTime, app.timer.partialTick)) {
        // The portal tile, column 14 of row 0.
        drawScreenOverlay(c.memory, c.shader, c.texture(TextureId::Terrain).id,
                          {Float2{0.875f, 0.0625f}, Float2{0.9375f, 0.0625f}, Float2{0.9375f, 0}, Float2{0.875f, 0}},
                          uint32_t(*alpha) << 24 | 0xFFFFFF, KeepDepthWrites::No);
    }
}

void drawHotbar(const AppState& app, const ScreenContext& c, float cx, float h) {
    MeshBuilder b(c.memory);
    addSheetQuad(b, c.scale, cx - 91, h - 22, 182, 22, sheetRect(0, 0, 182, 22));
    // The selection frame is 24 wide around slots 20 apart, so it starts one unit left of the bar:
    // slot 3 puts it at cx - 32. It is added after the bar to lie on top.
    addSheetQuad(b, c.scale, cx - 92 + 20 * float(app.player->selectedSlot), h - 23, 24, 22, sheetRect(0, 22, 24, 22));
    drawTexturedBuilder(b, c.shader, c.texture(TextureId::Gui).id);
}

void drawStatusIcons(AppState& app, const ScreenContext& c, float cx, float h) {
    const PlayerEntity& p = *app.player;
    const StatusValues values{.health = p.health,
                              .prevHealth = p.prevHealth,
                              .hurtTime = p.hurtTime,
                              .armor = totalArmor(p.inventory),
                              .air = p.air,
                              .inWater = cameraInWater(app),
                              .tickCount = app.world.tickCount};
    const HudIcons icons = statusIcons(values, cx, h);
    MeshBuilder b(c.memory);
    for (size_t i = 0; i < icons.count; ++i) {
        const HudIcon& icon = icons.icons[i];
        addSheetQuad(b, c.scale, icon.x, icon.y, 9, 9, sheetRect(icon.u, icon.v, 9, 9));
    }
    drawTexturedBuilder(b, c.shader, c.texture(TextureId::Icons).id);
}

// Slots match drawHotbar's 20-unit spacing, inset by 3: slot 0 starts at cx - 88 and slot 8 at cx
// + 72. A change to the bar's position has to be made in both.
void drawHotbarStacks(const AppState& app, const ScreenContext& c, float cx, float h) {
    ItemStackBuilders builders(c.memory);
    for (int i = 0; i < kHotbarSlots; ++i) {
        const ItemStack& stack = app.player->inventory[size_t(i)];
        if (stack.present) drawItemStack(builders, c.font, stack, cx - 91 + 3 + 20 * float(i), h - 22 + 3, c.scale);
    }
    drawItemStackBuilders(builders, c);
}

void drawSleepFade(const AppState& app, const ScreenContext& c) {
    const std::optional<uint8_t> alpha = sleepFadeAlpha(app.player->sleepTimer);
    if (!alpha) return;
    MeshBuilder b(c.memory);
    addSolidRect(b, c.scale, {0, 0, c.scale.widthCeil, c.scale.heightCeil}, uint32_t(*alpha) << 24 | 0x101020);
    drawTexturedBuilder(b, c.shader, c.texture(TextureId::Gui).id);
}

void drawHud(AppState& app, const ScreenContext& c) {
    const GuiPass pass;
    // Whole units keep the layout off half positions: a width of 427 gives a centre of 213.
    const float cx = std::floor(c.scale.widthCeil * 0.5f), h = c.scale.heightCeil;
    drawHotbar(app, c, cx, h);
    drawCrosshair(c, cx, std::floor(h * 0.5f));
    drawStatusIcons(app, c, cx, h);
    drawHotbarStacks(app, c, cx, h);
    // Last, so that the fade darkens the rest of the HUD as well.
    drawSleepFade(app, c);
}

} // namespace

void HudIcons::add(HudIcon icon) {
    QUARROW_CHECK(count < icons.size(), "the HUD has room for every icon it draws");
    icons[count++] = icon;
}

// Only the low 32 bits of the tick count matter. Tick 10000 gives 3128710000, which reads as
// -1166257296.
int64_t heartJitterSeed(uint64_t tickCount) {
    // Formed unsigned, so the wrap is defined, then read as signed 32 bits.
    const uint32_t product = static_cast<uint32_t>(tickCount) * kHeartSeedFactor;
    return static_cast<int64_t>(static_cast<int32_t>(product));
}

HudIcons statusIcons(const StatusValues& v, float cx, float height) {
    HudIcons out;
    // Seeded by the tick, so all frames drawn within one tick show the hearts in the same places.
    GameRandom jitter(heartJitterSeed(v.tickCount));
    // The integer division switches the blink every three ticks of hurt time: 15 to 17 blink, 12
    // to 14 do not, 10 and 11 do, and below 10 it stays off.
    const bool blink = v.hurtTime >= kBlinkHurt && (v.hurtTime / 3) % 2 == 1;
    for (int32_t i = 0; i < 10; ++i) {
        // Each icon stands for two points and k is its odd one: below the value the icon is full,
        // equal to it half, above it empty. A health of 7 gives three full hearts, a half one at k
        // = 7 and six empty.
        const int32_t k = 2 * i + 1;
        if (v.armor > 0) {
            const uint8_t u = k < v.armor ? 34 : k == v.armor ? 25 : 16;
            // Armour fills from the right, starting at cx + 82, and mirrors the hearts, which
            // start at the left end of the bar.
            out.add({cx + 91 - 9 - 8 * float(i), height - 32, u, 9});
        }
        float y = height - 32;
        // Each heart takes its own number from the generator, in order, so an extra draw in this
        // loop would change the pattern.
        if (v.health <= kLowHealth) y += float(jitter.next(1));
        const float x = cx - 91 + 8 * float(i);
        out.add({x, y, uint8_t(blink ? 25 : 16), 0});
        if (blink) {
            // The previous health lies under the current one, so what was just lost shows through.
            // Going from 10 to 7, the fifth heart shows only this layer and the fourth has a
            // current half over it.
            if (k < v.prevHealth) out.add({x, y, 70, 0});
            else if (k == v.prevHealth) out.add({x, y, 79, 0});
        }
        if (k < v.health) out.add({x, y, 52, 0});
        else if (k == v.health) out.add({x, y, 61, 0});
    }
    if (v.inWater) {
        // Air is 0..300; a larger value from a file still shows one breath.
        const auto n = static_cast<size_t>(std::clamp(std::ceil(double(v.air) * 10 / 300), 0.0, double(kAirBubbles)));
        // Two units behind n, so the last bubble changes its icon shortly before it disappears: at
        // 271 or 272 air n is 10 but full is 9, and at 270 the tenth is gone.
        const double full = std::ceil((double(v.air) - 2) * 10 / 300);
        for (size_t i = 0; i < n; ++i) {
            out.add({cx - 91 + 8 * float(i), height - 41, uint8_t(double(i) < full ? 16 : 25), 18});
        }
    }
    return out;
}

std::optional<uint8_t> portalOverlayAlpha(float prevPortalTime, float portalTime, float partialTick) {
    float t = prevPortalTime + (portalTime - prevPortalTime) * partialTick;
    if (!(t > 0)) return std::nullopt;
    // Even the first touch shows a fifth of the tint.
    if (t < 1) t = t * t * t * t * 0.8f + 0.2f;
    t = std::clamp(t, 0.0f, 1.0f);
    return static_cast<uint8_t>(t * 255);
}

// Rises over the timer's first 100 ticks and falls over the next 10. Both 50 and 105 give half
// strength, alpha 110; from 110 on there is none.
std::optional<uint8_t> sleepFadeAlpha(int32_t sleepTimer) {
    if (sleepTimer <= 0) return std::nullopt;
    float f = float(sleepTimer) / 100;
    if (f > 1) f = 1 - float(sleepTimer - 100) / 10;
    if (!(f > 0)) return std::nullopt;
    return static_cast<uint8_t>(f * kSleepFadeAlpha);
}

bool hudShown(AppState& app) {
    if (!app.overlays.hudHidden) return true;
    const OpenGameScreens open = openGameScreens(app);
    const OverlayFlags& o = app.overlays;
    return open.inventory || open.crafting || open.furnace || open.chest || open.dispenser || open.minecartChest ||
           open.signEditor || o.paused || o.gameOver || o.optionsOpen || app.chatInput.open != 0;
}

void drawGameOverlaysAndHud(AppState& app, const ScreenContext& context) {
    // Not subject to hudShown: hiding the HUD leaves the water, pumpkin and portal tints in place.
    drawScreenTints(app, context);
    if (hudShown(app)) drawHud(app, context);
}

} // namespace quarrow
