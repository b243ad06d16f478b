// The steps of a tick, in their order. Those of later parts of the client
// are not here yet; the blank lines are where their order puts them.
#include "client/app/client_tick.h"

#include <algorithm>
#include <cmath>

#include "client/app/ambient_effects.h"
#include "client/app/app_state.h"
#include "client/app/autosave.h"
#include "client/app/block_breaking.h"
#include "client/app/chunk_loading.h"
#include "client/app/connected_step.h"
#include "client/app/dimension_change.h"
#include "client/app/frame.h"
#include "client/app/input_events.h"
#include "client/app/local_player.h"
#include "client/app/map_items.h"
#include "client/app/particle_update.h"
#include "client/app/server_windows.h"
#include "client/app/sound_engine.h"
#include "core/entity/bed_rest.h"
#include "core/entity/world_effects.h"
#include "core/player/attack_dig.h"
#include "core/player/container_keys.h"
#include "core/player/player.h"
#include "core/player/player_drops.h"
#include "core/registry/block_ids.h"
#include "core/saturate.h"
#include "core/tick/world_tick.h"
#include "core/world/light.h"

namespace quarrow {

namespace {

constexpr float kDegToRad = 3.1415927f / 180.0f;
constexpr uint64_t kAttackRepeatTicks = 5;
constexpr float kEquipStep = 0.4f;
constexpr float kEquipSwap = 0.1f; // below this raise the view shows the newly selected stack
constexpr uint8_t kNightDarkening = 3;
constexpr double kFreeCameraSpeed = 0.5;

// The fog follows the light at the player's feet, brighter the shorter the view.
void smoothFogBrightness(AppState& app) {
    const Vec3 at = app.player->base.pos;
    const uint8_t light = effectiveLightValueAt(app.world, {floorToInt(at.x), floorToInt(at.y), floorToInt(at.z)}) & 15;
    const float b = app.world.brightness[light];
    const float f = static_cast<float>(~app.options.viewDistance & 3) / 3.0f;
    app.prevFogBrightness = app.fogBrightness;
    app.fogBrightness += (f + (1 - f) * b - app.fogBrightness) * 0.1f;
}

bool sleepsInBed(World& world, const PlayerEntity& p) {
    if (!p.bedPosition || p.bedPosition->y >= kWorldHeight) return false;
    const BlockPos bed = *p.bedPosition;
    return getChunk(world, bed.x >> 4, bed.z >> 4) != nullptr && blockIdAt(world, bed) == block::kBed;
}

// A sleeper wakes when asked, at daybreak in a bed, or at once without one.
Result<void> tickSleep(AppState& app) {
    PlayerEntity& p = *app.player;
    World& world = app.world;
    const bool wasSleeping = p.sleeping;
    updateSleepTimer(p);
    if (!wasSleeping || app.server) return kOk; // a server wakes its sleepers itself
    if (p.wakeRequested) {
        p.wakeRequested = false;
        TRY(wakeUpPlayer(p, world, WakeImmediately::Yes, SetSpawn::No));
    } else if (sleepsInBed(world, p)) {
        if (world.skyDarkening > kNightDarkening) return kOk;
        TRY(wakeUpPlayer(p, world, WakeImmediately::No, SetSpawn::Yes));
    } else {
        TRY(wakeUpPlayer(p, world, WakeImmediately::Yes, SetSpawn::No));
    }
    return drainWorldEffects(world);
}

// The free camera flies with the movement keys, whatever is open.
void moveFreeCamera(AppState& app) {
    FreeCamera& c = app.actions.freeCamera;
    if (!c.on) return;
    c.prevPos = c.pos;
    c.prevYaw = c.yaw;
    c.prevPitch = c.pitch;
    const HeldMovementKeys& k = app.movementKeys;
    const double forward = double(k.forward) - double(k.back), strafe = double(k.left) - double(k.right);
    const double up = double(k.jump) - double(k.sneak);
    const double a = c.yaw * kDegToRad, p = c.pitch * kDegToRad;
    Vec3 v{strafe * std::cos(a) - forward * std::sin(a) * std::cos(p), up - forward * std::sin(p),
           forward * std::cos(a) * std::cos(p) + strafe * std::sin(a)};
    const double length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (length == 0) return;
    if (length > 1) v = {v.x / length, v.y / length, v.z / length};
    c.pos = {c.pos.x + v.x * kFreeCameraSpeed, c.pos.y + v.y * kFreeCameraSpeed, c.pos.z + v.z * kFreeCameraSpeed};
}

// Death opens the game-over screen once; the player's 40 slots scatter then.
Result<void> noticeDeath(AppState& app) {
    PlayerEntity& p = *app.player;
    if (p.health > 0 || app.overlays.gameOver) return kOk;
    app.overlays.gameOver = true;
    for (PlayerEntry& entry : app.world.players) entry.active = false;
    if (containerOverlayOpen(app) || app.actions.signEditor) TRY(closeContainerScreens(app));
    app.movementKeys = {};
    app.attackHeld = false;
    app.actions.dig = {};
    TRY(updateMouseCapture(app));
    if (app.server) return kOk; // the server drops the slots and counts the death
    for (int slot = 0; slot < kPlayerSlots; ++slot) TRY(dropSlot(app.world, p, slot));
    incrementStat(app.stats, StatKey::general(GeneralStat::NumberOfDeaths), 1);
    return kOk;
}

Result<void> repeatHeldAttack(AppState& app) {
    if (!app.attackHeld || app.world.tickCount - app.attackRepeatTick < kAttackRepeatTicks) return kOk;
    PlayerActions actions = playerActions(app);
    TRY(attackOrDig(actions));
    app.attackRepeatTick = app.world.tickCount;
    return kOk;
}

bool sameShownStack(const ItemStack& a, const ItemStack& b) {
    if (!a.present || !b.present) return a.present == b.present;
    const auto id = [](const ItemStack& s) { return s.isItem ? s.id : uint16_t(s.id & 0xFF); };
    return a.isItem == b.isItem && id(a) == id(b) && a.damage == b.damage;
}

// The held item sinks out of view and the newly selected one rises.
void raiseHeldItem(AppState& app) {
    const ItemStack& selected = app.player->heldStack();
    app.prevEquipProgress = app.equipProgress;
    const float target = sameShownStack(selected, app.shownItem) ? 1.0f : 0.0f;
    app.equipProgress += std::clamp(target - app.equipProgress, -kEquipStep, kEquipStep);
    if (app.equipProgress < kEquipSwap) app.shownItem = selected;
}

} // namespace

Result<void> clientTick(AppState& app) {
    PlayerEntity& p = *app.player;
    World& world = app.world;
    smoothFogBrightness(app);
    if (app.sound) tickMusic(app.sound.get());
    tickChat(app.chat, app.chatInput);
    if (app.actions.signEditor) ++app.actions.signEditor->ticks;
    TRY(tickSleep(app));
    moveFreeCamera(app);
    const Vec3 oldPos = p.base.pos;
    const bool wasInWater = p.base.inWater;
    updateLocalPlayer(app);
    countMovementStats(app, oldPos);
    const double nowMs = double(clockMs(app));
    grantPendingAchievements(app.stats, app.achievementToast, p.pendingAchievements, nowMs);
    showInventoryHint(app.stats, app.achievementToast, nowMs);
    TRY(noticeDeath(app));
    playerWaterEffects(app, wasInWater);
    if (app.actions.clickCooldown != 0) --app.actions.clickCooldown;
    TRY(repeatHeldAttack(app));
    updateArmSwing(p);
    if (!app.server) TRY(tickMapItems(app));
    raiseHeldItem(app);
    TRY(updateBlockBreaking(app));
    if (app.server) {
        TRY(connectedWorldStep(app));
        if (!app.server) return kOk; // the connection ended: back at the title
    } else {
        world.difficulty = app.options.difficulty & 3;
        TRY(tickWorld(world));
        // The change of dimension hands over to the loading screen: the tick ends.
        if (updatePortalTimer(app, PortalMode::SinglePlayer) == PortalEvent::Travel) return changeDimensionLocal(app);
    }
    ++app.renderTicks;
    tickParticles(world);
    tickPickupEffects(world);
    TRY(tickAmbientEffects(app));
    if (app.server) return loadChunksAroundViewer(app);
    // Before a world opens, its generator serves only the sky's colour.
    if (!worldOpen(app)) return kOk;
    TRY(loadChunksAroundViewer(app));
    return autosaveTick(app);
}

} // namespace quarrow
