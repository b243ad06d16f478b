// What a hit does beyond the health of its target: armour and its wear,
// item durability, tamed wolves rallied to their owner, a player's hit on
// a mob, boat or minecart, and a monster's pending melee hit reaching its
// target player. damageMob and damagePlayer themselves are declared low
// (records/damage.h) so that block code deals its hits the same way.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "core/entity/movement.h"
#include "core/records/entity_base.h"
#include "core/records/mob_record.h"
#include "core/records/player_entity.h"
#include "core/registry/block_ids.h"
#include "core/registry/item_stack.h"
#include "core/types.h"

namespace quarrow {

class GameRandom;
struct EntityStore;
struct MobActContext;
struct World;

inline constexpr int32_t kMaxArmor = 20;
inline constexpr int32_t kArmorDivisor = 25;       // a hit costs (25 - armour) / 25 of its amount
inline constexpr int32_t kVehicleBreaksAbove = 40; // damage past this wrecks a boat or minecart
inline constexpr int32_t kVehicleHitTime = 10;     // ticks a hit vehicle rocks
inline constexpr int32_t kVehicleDamagePerPoint = 10;
inline constexpr int32_t kCactusBreaksAbove = 30;

// What the player can pick and hit, numbered as the crosshair reports it.
enum class TargetKind : uint8_t { Mob = 0, Painting = 1, Boat = 2, Minecart = 3, Player = 4 };

struct EntityTarget {
    EntityId entityId = 0;
    TargetKind kind = TargetKind::Mob;
    friend constexpr bool operator==(const EntityTarget&, const EntityTarget&) = default;
};

// The durability of an item stack: the item's own maximum, else the rule
// of its tool material or armour slot and material; none for blocks and
// items that do not wear.
std::optional<uint16_t> maxDamageOf(const ItemStack& stack);

// Adds wear; a stack worn past its maximum loses one item (a count of 0
// stays 0) and starts again undamaged.
void damageItem(ItemStack& stack, int32_t amount);

// The armour value 0..20 of the four armour slots, smaller as they wear.
int32_t totalArmor(const PlayerInventory& inventory);

// Wears every armour piece by the whole amount and takes the armour-reduced
// health, carrying the fraction of a point in the player's remainder.
void applyArmor(PlayerEntity& player, int32_t amount);

// A monster's attack damage at the world's difficulty: nothing in
// peaceful, a third plus one on easy, half as much again on hard.
int32_t scaleByDifficulty(int32_t damage, uint8_t difficulty);

// The world's player-versus-player rule.
bool playersMayFight(const World& world);

// What tamed wolves are set on: a mob of the mob list, or a player.
struct WolfTarget {
    EntityId id = 0;
    std::optional<MobKind> mobKind; // none: a player
};

enum class SittingWolves : bool { Join = false, StayPut = true };

// Tamed wolves of the owner within 16 blocks (4 up and down) that have no
// target take this one. Ghasts, creepers and the owner's own wolves rally
// nobody; a player target only when players may fight each other.
void alertWolves(EntityStore& store, Vec3 ownerPos, EntityId ownerId, const WolfTarget& target, bool pvp,
                 SittingWolves sitting);

// A boat or minecart rocks at a hit and takes 10 damage a point.
template <typename Vehicle> void rockVehicle(Vehicle& v, int32_t points) {
    v.rockingDirection = -v.rockingDirection;
    v.timeSinceHit = kVehicleHitTime;
    v.damage = static_cast<int32_t>(v.damage + int64_t{points} * kVehicleDamagePerPoint);
}

// Cactus in a vehicle's box hits it for a point each tick; one whose damage
// was already past 30 breaks. A mirrored vehicle is left to its server.
template <typename Vehicle> void scrapeOnCactus(Vehicle& v, World& world) {
    if (v.base.remote || v.dead || countBlocksInBox(world, v.base.box(), block::kCactus) == 0) return;
    if (v.damage > kCactusBreaksAbove) v.dead = true;
    rockVehicle(v, 1);
}

// A hit on the entity the player picked: a mob through its kind's hurt
// operation, a boat or minecart in its damage fields. True when something
// was hit.
bool attackEntity(World& world, EntityTarget target, int32_t amount, const DamageSource& source, GameRandom& random);

// Deals a monster's pending melee hit to its target player, once.
void applyPendingAttack(TargetReaction& reaction, MobBase& mob, const MobActContext& context);

} // namespace quarrow
