/*
 * Fills player records for the three ways a player comes into being, gives the eye and look
 * direction for rays, and steps the timers kept in the record. The timers that are drawn save last
 * tick's value before changing it, so each must be stepped once per tick. Loading sets current and
 * previous values alike, so that nothing appears to move from an old place.
 */
#include "core/player/player.h"

#include <algorithm>
#include <cmath>

#include "core/registry/block_table.h"
#include "core/registry/item_table.h"
#include "core/saturate.h"
#include "core/stream/level_file.h"
#include "core/world/world.h"

namespace quarrow {

namespace {

constexpr double kSneakEyeDrop = 0.2;
// The share of the offset kept each tick, not the share lost.
constexpr double kEyeOffsetDecay = 0.4;
constexpr float kPortalStep = 0.0125f; // full after 80 ticks
constexpr float kPortalFade = 0.05f;
constexpr int32_t kPortalCrossCooldown = 10;
constexpr int32_t kSwingTicks = 6;
constexpr int32_t kMaxSleepTimer = 100;
constexpr int32_t kWakeFadeEnd = 109;
constexpr float kDegToRad = 3.1415927f / 180.0f;

// A saved slot number: 0..35 storage and hotbar, 103..100 armour.
std::optional<size_t> inventoryIndex(uint8_t slotNumber) {
    if (slotNumber < kInventorySlots) return slotNumber;
    // Armour runs backwards: 103 takes the first index after storage and 100 the fourth.
    if (slotNumber >= 100 && slotNumber <= 103) return static_cast<size_t>(kInventorySlots + (103 - slotNumber));
    return std::nullopt;
}

// A stored key renames the id onto this registry; an unknown key empties the slot.
std::optional<uint16_t> savedId(const SavedSlot& s) { return resolveStoredItemId(s.itemId, s.registryKey); }

} // namespace

std::shared_ptr<PlayerEntity> newClientPlayer() {
    auto player = std::make_shared<PlayerEntity>();
    player->base.pos = player->base.prevPos = kNewClientPlayerPos;
    player->name.assign(kSinglePlayerName);
    return player;
}

void loadPlayerFromLevel(PlayerEntity& p, const LevelPlayer& saved) {
    p.base.pos = p.base.prevPos = saved.position;
    p.base.motion = saved.motion;
    p.yaw = p.prevYaw = p.bodyYaw = p.prevBodyYaw = saved.yaw;
    p.pitch = p.prevPitch = saved.pitch;
    p.base.onGround = saved.onGround;
    p.fallDistance = saved.fallDistance;
    p.fire = saved.fire;
    p.air = saved.air;
    p.health = p.prevHealth = saved.health;
    p.hurtTime = saved.hurtTime;
    p.deathTime = saved.deathTime;
    p.sleepTimer = saved.sleepTimer;
    p.spawnPoint = saved.spawnPoint;
    // A player saved asleep is loaded as sleeping with a wake already requested. The bed is worked
    // out from the position, raised a little before rounding down: y 63.9 gives cell 64.
    if (saved.sleeping) {
        p.sleeping = true;
        p.wakeRequested = true;
        p.bedPosition =
            BlockPos{floorToInt(saved.position.x), floorToInt(saved.position.y + 0.2), floorToInt(saved.position.z)};
    }
    // Emptied first, so slots that are absent or skipped below stay empty. If two entries name one
    // slot, the later one stays.
    p.inventory = {};
    for (const SavedSlot& s : saved.inventory) {
        const auto index = inventoryIndex(s.slotNumber);
        const auto id = savedId(s);
        // An id without a row in the block or item table could never be drawn or used.
        if (!index || !id || !isKnownItemId(*id) || s.itemCount == 0) continue;
        p.inventory[*index] = ItemStack::of(*id, s.itemCount, s.itemDamage);
    }
}

std::shared_ptr<PlayerEntity> newServerPlayer(const World& world, std::string_view name) {
    auto player = std::make_shared<PlayerEntity>();
    // The half block puts the player in the middle of the spawn column.
    const Vec3 at{world.spawnX + 0.5, static_cast<double>(world.spawnY), world.spawnZ + 0.5};
    player->base.pos = player->base.prevPos = at;
    player->name.assign(name);
    return player;
}

Vec3 eyePoint(const PlayerEntity& p) {
    return {p.base.pos.x, p.base.pos.y + kPlayerEyeHeight - p.stepOffset, p.base.pos.z};
}

// Each component in single precision, then widened.
Vec3 lookDirection(const PlayerEntity& p) {
    const float yaw = p.yaw * kDegToRad, pitch = p.pitch * kDegToRad;
    // Yaw 0 looks along +z and yaw 90 along -x; a positive pitch looks down.
    return {-std::sin(yaw) * std::cos(pitch), -std::sin(pitch), std::cos(yaw) * std::cos(pitch)};
}

void updateEyeOffset(PlayerEntity& p) {
    p.prevStepOffset = p.stepOffset;
    // After sneaking ends the offset fades 0.2, 0.08, 0.032 and so on. While sneaking, the maximum
    // below holds it at the full drop.
    p.stepOffset *= kEyeOffsetDecay;
    if (p.base.sneaking) p.stepOffset = std::max(p.stepOffset, kSneakEyeDrop);
}

bool updatePortalTime(PlayerEntity& p) {
    p.prevPortalTime = p.portalTime;
    bool crossed = false;
    if (p.inPortal) {
        // The flag lasts one tick: unless it is set again before the next call, that call counts
        // as outside the portal.
        p.inPortal = false;
        p.portalTime += kPortalStep;
        // 80 float steps of 0.0125 sum to just under 1: half a step of slack
        // makes the 80th tick the full one.
        if (p.portalTime >= 1.0f - kPortalStep / 2) {
            p.portalTime = 1.0f;
            p.portalCooldown = kPortalCrossCooldown;
            crossed = true;
        }
    } else {
        // Fading is four times as fast as filling, so a full portal clears in about 20 ticks.
        p.portalTime = std::max(p.portalTime - kPortalFade, 0.0f);
    }
    if (p.portalCooldown > 0) --p.portalCooldown;
    return crossed;
}

void updateArmSwing(PlayerEntity& p) {
    p.prevSwingFraction = p.swingFraction;
    if (p.swinging) {
        // Progress climbs to 7 before this test resets it, so the fraction peaks at 7 * 0.125 =
        // 0.875 and never reaches 1.
        if (p.swingProgress > kSwingTicks) {
            p.swingProgress = 0;
            p.swinging = false;
        } else {
            ++p.swingProgress;
        }
    } else {
        p.swingProgress = 0;
    }
    p.swingFraction = static_cast<float>(p.swingProgress) * 0.125f;
}

void updateSleepTimer(PlayerEntity& p) {
    if (p.sleeping) {
        p.sleepTimer = std::min(p.sleepTimer + 1, kMaxSleepTimer);
    } else if (p.sleepTimer > 0 && ++p.sleepTimer >= kWakeFadeEnd) {
        // After waking, the timer counts on from where sleep left it. From 100 it runs to 108 and
        // the ninth tick clears it.
        p.sleepTimer = 0;
    }
}

} // namespace quarrow
