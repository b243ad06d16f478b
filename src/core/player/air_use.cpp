/*
 * Turns a use of the held item into its effects: healing, a launched entity, a sound, a statistic
 * and a smaller stack. useItemInAir picks the branch from the held stack, while useFishingRod
 * looks for a live hook of the player's and either reels it in or casts another. Launches share
 * lookOf and launchPoint, so they leave from the same side of the eye. The world's random
 * generator is shared by sounds, headings and catches, so the order of draws is part of the
 * behaviour.
 */
#include "core/player/air_use.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/entity/fishing_hooks.h"
#include "core/entity/projectile_aim.h"
#include "core/player/attack_dig.h"
#include "core/player/held_item.h"
#include "core/player/stats.h"
#include "core/random.h"
#include "core/records/entity_store.h"
#include "core/records/player_entity.h"
#include "core/registry/item_ids.h"
#include "core/registry/item_table.h"
#include "core/sine_table.h"
#include "core/world/world.h"

namespace quarrow {

namespace {

constexpr float kDegToRad = 3.1415927f / 180.0f;
constexpr float kLaunchSideways = 0.16f; // launches start this far to the side of the eye
// Written as double{0.1f}, this and the rise below keep the float's rounding (about 0.1000000015)
// when added to double positions.
constexpr double kLaunchDrop = double{0.1f};
constexpr double kProjectileRise = double{0.12f};
constexpr float kCastPower = 0.4f;
constexpr double kCastSpread = 0.0075;
constexpr double kCatchPull = 0.1;
constexpr double kCatchLift = 0.08;
constexpr int32_t kCatchWear = 1;
constexpr int32_t kSnaggedWear = 2; // reeling a hook off a block strains the rod

struct Look {
    float sinYaw, cosYaw, sinPitch, cosPitch;
    Vec3 direction() const { return {double{-sinYaw * cosPitch}, double{-sinPitch}, double{cosYaw * cosPitch}}; }
};

// The look from the sine table, as launches take it.
Look lookOf(const PlayerEntity& p) {
    const float yaw = p.yaw * kDegToRad, pitch = p.pitch * kDegToRad;
    return {tableSin(yaw), tableCos(yaw), tableSin(pitch), tableCos(pitch)};
}

// Beside the eye, lowered a little; projectiles start a little higher.
Vec3 launchPoint(const PlayerEntity& p, const Look& look, double rise) {
    // At yaw 0 the look runs toward +z and cosYaw is 1, so the point lies 0.16 toward -x. With the
    // rise of 0.12 a projectile starts 0.02 above the eye; the hook, with rise 0, starts 0.1 below
    // it.
    const Vec3 b = p.base.pos;
    return {b.x - double{look.cosYaw * kLaunchSideways}, b.y + kPlayerEyeHeight - p.stepOffset + rise - kLaunchDrop,
            b.z - double{look.sinYaw * kLaunchSideways}};
}

Vec3 eyeOf(const PlayerEntity& p) {
    return {p.base.pos.x, p.base.pos.y + kPlayerEyeHeight - p.stepOffset, p.base.pos.z};
}

void consumeOne(ItemStack& held) {
    // The last one leaves kEmptyStack behind, so no stack with a count of 0 stays in the slot.
    if (held.count <= 1) {
        held = kEmptyStack;
    } else {
        --held.count;
    }
}

void countUse(StatMap& stats, uint16_t itemId) { incrementStat(stats, StatKey::used({itemId, true}), 1); }

void eat(PlayerEntity& player, uint8_t food) {
    ItemStack& held = player.inventory[player.selectedSlot];
    // Healing stops at kPlayerMaxHealth. At zero health nothing is healed, but the food is still
    // used up below.
    if (player.health > 0) {
        player.health = std::min(player.health + food, kPlayerMaxHealth);
        player.hurtResistance = kEatingResistance;
    }
    // Stew is not counted down: the slot's contents are replaced by one bowl.
    if (held.id == item::kMushroomStew) {
        held = ItemStack::of(item::kBowl, 1);
    } else {
        consumeOne(held);
    }
}

// The first arrow stack of the 36 storage slots feeds the bow.
void shootBow(World& world, PlayerEntity& player, StatMap& stats) {
    auto slots = std::span(player.inventory).first(kInventorySlots);
    auto arrows = std::find_if(slots.begin(), slots.end(),
                               [](const ItemStack& s) { return s.present && s.isItem && s.id == item::kArrow; });
    // Without an arrow the bow does nothing: no draw, no sound, no statistic.
    if (arrows == slots.end()) return;
    consumeOne(*arrows);
    // The pitch draw comes before the draws for the arrow's heading. Pitch runs from 1.25 at f = 0
    // down to about 0.83 as f nears 1.
    const float f = world.random.nextFloat();
    playSound(world, "random.bow", eyeOf(player), 1.0f, 1.0f / (f * 0.4f + 0.8f));
    shootArrow(world.entities.arrows, player, world.random);
    countUse(stats, item::kBow);
}

void throwHeld(World& world, PlayerEntity& player, StatMap& stats) {
    // Read before consumeOne, which may empty the slot; the id is still needed for the snowball
    // flag and the statistic.
    const uint16_t id = player.heldStack().id;
    consumeOne(player.inventory[player.selectedSlot]);
    const float f = world.random.nextFloat();
    playSound(world, "random.bow", eyeOf(player), 0.5f, 0.4f / (f * 0.4f + 0.8f));
    const Look look = lookOf(player);
    ThrowableEntity t;
    t.base = newEntityBase(launchPoint(player, look, kProjectileRise), kThrowableSize, kThrowableSize);
    t.shooterId = player.base.entityId;
    t.isSnowball = id == item::kSnowball;
    t.fromPlayer = true;
    setThrowableHeading(t, look.direction(), kLaunchSpeed, kLaunchSpread, world.random);
    world.entities.throwables.push_back(t);
    countUse(stats, id);
}

// The catch flies from the hook toward the player, higher the longer the line.
void landCatch(World& world, const PlayerEntity& player, const FishingHookEntity& hook, CatchScatter scatter) {
    const Vec3 p = player.base.pos, h = hook.base.pos;
    const double dx = p.x - h.x, dy = p.y - h.y, dz = p.z - h.z;
    const double distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    // A tenth of the offset per axis, plus a lift from the square root of the distance: a hook 9
    // blocks away adds 3 * 0.08 = 0.24 upward.
    const Vec3 motion{dx * kCatchPull, dy * kCatchPull + std::sqrt(distance) * kCatchLift, dz * kCatchPull};
    GameRandom& r = world.random;
    // The two results are unused, but the draws move the generator on, so the bob angle below
    // depends on whether they were made.
    if (scatter == CatchScatter::Drawn) {
        r.nextFloat(); // a dropped item's scatter, which the pull replaces
        r.nextFloat();
    }
    const auto bob = static_cast<float>(r.nextDouble() * 2.0 * std::numbers::pi);
    world.entities.items.push_back(newItemEntity(h, ItemStack::of(item::kRawFish, 1), motion, bob, 0));
}

void reelIn(World& world, PlayerEntity& player, StatMap& stats, size_t index, CatchScatter scatter) {
    std::vector<FishingHookEntity>& hooks = world.entities.fishingHooks;
    // A reference into the vector: all that is read from the hook, including by landCatch, has to
    // come before swapRemove.
    FishingHookEntity& hook = hooks[index];
    hook.dead = true;
    // A catch overrides the snag, so a hook that is in the ground with a fish on it costs 1 wear,
    // not 2. An empty reel from open water costs 0.
    int32_t wear = hook.inGround ? kSnaggedWear : 0;
    if (hook.ticksCatchable > 0) {
        landCatch(world, player, hook, scatter);
        incrementStat(stats, StatKey::general(GeneralStat::FishCaught), 1);
        wear = kCatchWear;
    }
    swapRemove(hooks, index);
    damageHeldItem(player, wear, &stats);
}

void cast(World& world, const PlayerEntity& player) {
    const Look look = lookOf(player);
    FishingHookEntity hook;
    hook.base = newEntityBase(launchPoint(player, look, 0), kHookSize, kHookSize, 0, StepSounds::Yes);
    hook.base.entityId = world.entities.takeEntityId();
    hook.ownerId = player.base.entityId;
    Vec3 v{double{-look.sinYaw * look.cosPitch * kCastPower}, double{-look.sinPitch * kCastPower},
           double{look.cosYaw * look.cosPitch * kCastPower}};
    // Dividing by the length cancels kCastPower apart from rounding, leaving a unit direction.
    // Each axis then gets its own Gaussian nudge, drawn in x, y, z order, and the sum is scaled to
    // kLaunchSpeed.
    const double length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    GameRandom& r = world.random;
    v.x = (v.x / length + r.nextGaussian() * kCastSpread) * kLaunchSpeed;
    v.y = (v.y / length + r.nextGaussian() * kCastSpread) * kLaunchSpeed;
    v.z = (v.z / length + r.nextGaussian() * kCastSpread) * kLaunchSpeed;
    hook.base.motion = v;
    // Angles follow the motion after the spread, with signs opposite to the player's: a player at
    // yaw 90 looks toward -x, which gives the hook about -90, and upward motion gives a positive
    // pitch. Setting the previous angles too means the hook starts without a turn.
    hook.yaw = hook.prevYaw = static_cast<float>(std::atan2(v.x, v.z) * 180.0 / std::numbers::pi);
    hook.pitch = hook.prevPitch =
        static_cast<float>(std::atan2(v.y, std::sqrt(v.x * v.x + v.z * v.z)) * 180.0 / std::numbers::pi);
    world.entities.fishingHooks.push_back(hook);
}

} // namespace

void shootArrow(std::vector<ArrowEntity>& arrows, const PlayerEntity& player, GameRandom& random) {
    // Adds just the arrow; the ammunition, sound and statistic are shootBow's part.
    const Look look = lookOf(player);
    ArrowEntity arrow;
    arrow.base = newEntityBase(launchPoint(player, look, kProjectileRise), kArrowSize, kArrowSize);
    arrow.fromPlayer = true;
    arrow.shooterId = player.base.entityId;
    setProjectileHeading(arrow, look.direction(), kLaunchSpeed, kLaunchSpread, random);
    arrows.push_back(arrow);
}

Result<void> useItemInAir(World& world, PlayerEntity& player, StatMap& stats) {
    // The isItem test has to come before any comparison of ids, because blocks and items are told
    // apart by that flag and not by the number alone.
    const ItemStack held = player.heldStack();
    if (!held.present || !held.isItem) return kOk;
    // Food is tested first, so an item with a food value never reaches the switch.
    if (const auto food = itemInfo(held.id).foodValue) {
        eat(player, *food);
        return kOk;
    }
    switch (held.id) {
    case item::kBow: shootBow(world, player, stats); break;
    case item::kSnowball:
    case item::kEgg: throwHeld(world, player, stats); break;
    default: break;
    }
    return kOk;
}

Result<void> useFishingRod(World& world, PlayerEntity& player, StatMap& stats, CatchScatter scatter) {
    std::vector<FishingHookEntity>& hooks = world.entities.fishingHooks;
    // Hooks are matched by owner, so those of other players are left alone, and a hook already
    // marked dead does not stop a new cast. The held item is not looked at here: the caller
    // decides that the rod is in use.
    const auto own = std::find_if(hooks.begin(), hooks.end(), [&](const FishingHookEntity& h) {
        return !h.dead && h.ownerId == player.base.entityId;
    });
    if (own != hooks.end()) {
        reelIn(world, player, stats, static_cast<size_t>(own - hooks.begin()), scatter);
    } else {
        cast(world, player);
    }
    player.swingProgress = -1;
    player.swinging = true;
    return kOk;
}

} // namespace quarrow
