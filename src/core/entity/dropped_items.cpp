/*
 * Runs one tick for the items in world.entities.items: updateItem moves and harms an item,
 * pickedUpWhole offers it to the players, and despawns decides whether it goes for age or lost
 * health. fireTicks ties burn to touchFireAndWater: above 0 the item burns, and -1 means it can
 * catch fire afresh. An item out of health stays in the list until the end of its turn, so a
 * player can still take it in its last tick. The steps draw from one GameRandom, so their order
 * decides the results.
 */
#include "core/entity/dropped_items.h"

#include "core/blocks/inventory.h"
#include "core/blocks/random_ticks.h"
#include "core/entity/movement.h"
#include "core/entity/survival.h"
#include "core/random.h"
#include "core/records/entity_store.h"
#include "core/records/player_entity.h"
#include "core/registry/block_ids.h"
#include "core/registry/block_table.h"
#include "core/registry/item_ids.h"
#include "core/saturate.h"
#include "core/world/world.h"

namespace quarrow {

namespace {

constexpr float kAirFriction = 0.98f;
constexpr float kMissingGroundFriction = 0.588f; // slipperiness 0.6 of an absent block, times the air friction

BlockPos floored(Vec3 p) { return {floorToInt(p.x), floorToInt(p.y), floorToInt(p.z)}; }

// Costs one health whenever fireTicks is a multiple of 20, so 40 ticks of fire cost 2. Lava hurts
// on top of that in each tick of contact and sets the burning time anew.
void burn(ItemEntity& item, World& world) {
    if (item.fireTicks > 0) {
        if (item.fireTicks % 20 == 0) --item.health;
        --item.fireTicks;
    }
    if (boxTouchesLava(world, item.base.box())) {
        item.health -= kLavaDamage;
        item.fireTicks = kLavaFireTicks;
    }
}

// Lava just below throws the item up with a fizz; all five draws happen
// with or without a sound hook.
void floatOnLava(ItemEntity& item, World& world, GameRandom& random) {
    const Vec3 p = item.base.pos;
    const uint8_t id = blockIdAt(world, {floorToInt(p.x), floorToInt(p.y + 0.125), floorToInt(p.z)});
    if (id != block::kFlowingLava && id != block::kStillLava) return;
    // Separate declarators fix the order of the draws; calls inside one arithmetic expression
    // could run in either order.
    const float f1 = random.nextFloat(), f2 = random.nextFloat();
    const float f3 = random.nextFloat(), f4 = random.nextFloat();
    // Replaces the motion outright, including the gravity just added, so updateItem has to add
    // gravity before this step.
    item.base.motion = {(f1 - f2) * 0.2f, 0.2, (f3 - f4) * 0.2f};
    const float f5 = random.nextFloat();
    playSound(world, "random.fizz", p, 0.4f, 2.0f + f5 * 0.4f);
}

void touchFireAndWater(ItemEntity& item, World& world, GameRandom& random) {
    if (countBlocksInBox(world, item.base.box(), block::kCactus) != 0) --item.health;
    const bool touching = boxTouchesFireOrLava(world, item.base.box());
    const bool wet = item.base.inWater || isRainingAt(world, floored(item.base.pos));
    if (touching) --item.health;
    if (touching && !wet) {
        // The first contact jumps from -1 to kTouchFireTicks. Later ones add back the 1 that burn
        // takes off per tick, so the fire does not run down while contact lasts.
        item.fireTicks = item.fireTicks == -1 ? kTouchFireTicks : item.fireTicks + 1;
        return;
    }
    // A wet item touching fire also gets here: it has lost health above but does not catch fire.
    if (!touching && item.fireTicks <= 0) item.fireTicks = -1;
    if (wet && item.fireTicks > 0) {
        item.fireTicks = -1;
        const float a = random.nextFloat(), b = random.nextFloat();
        playSound(world, "random.fizz", item.base.pos, 0.7f, 1.6f + (a - b) * 0.4f);
    }
}

void slide(ItemEntity& item, World& world) {
    Vec3& m = item.base.motion;
    if (!item.base.onGround) {
        m = {m.x * double{kAirFriction}, m.y * double{kAirFriction}, m.z * double{kAirFriction}};
        return;
    }
    const Vec3 p = item.base.pos;
    const uint8_t below = blockIdAt(world, {floorToInt(p.x), floorToInt(p.y) - 1, floorToInt(p.z)});
    const float f = below == 0 ? kMissingGroundFriction : blockInfo(below).slipperiness * kAirFriction;
    m = {m.x * double{f}, m.y * double{kAirFriction} * -0.5, m.z * double{f}};
}

// An item's update but its pickup and removal: burning, the pickup delay,
// gravity, lava, the move, fire and water, sliding and its age.
void updateItem(ItemEntity& item, World& world, GameRandom& random) {
    item.base.prevPos = item.base.pos;
    burn(item, world);
    if (item.pickupDelay > 0) --item.pickupDelay;
    item.base.motion.y -= 0.04;
    floatOnLava(item, world, random);
    moveEntity(item.base, world);
    touchFireAndWater(item, world, random);
    slide(item, world);
    ++item.age;
}

// The player's box grown by 1 along x and z.
Box pickupBox(const PlayerEntity& p) {
    const Box b = p.base.box();
    return {b.minX - 1, b.minY, b.minZ - 1, b.maxX + 1, b.maxY, b.maxZ + 1};
}

enum class Taken : bool { Part, Whole };

// The part of the stack that fits goes into the inventory, with the pop
// sound, the pickup effect and, for the whole stack, the pickup event.
std::optional<Taken> offer(ItemEntity& item, PlayerEntity& player, World& world, GameRandom& random) {
    // updateItem counts the delay down to 0 and leaves a negative one as it is, so a delay below 0
    // bars pickup.
    if (item.base.remote || player.health <= 0 || item.pickupDelay != 0) return std::nullopt;
    if (!item.base.box().intersects(pickupBox(player))) return std::nullopt;
    // The inventory is filled by this call already, so the stack's count must drop to what is
    // left, or the same items would exist twice.
    const int left = addToPlayerInventory(player.inventory, item.stack);
    if (left >= item.stack.count) return std::nullopt;
    if (!item.stack.isItem && item.stack.id == block::kLog) player.pendingAchievements |= kPendingMineWood;
    if (item.stack.isItem && item.stack.id == item::kLeather) player.pendingAchievements |= kPendingKillCow;
    const float a = random.nextFloat(), b = random.nextFloat();
    playSound(world, "random.pop", item.base.pos, 0.2f, ((a - b) * 0.7f + 1.0f) * 2.0f);
    item.stack.count = static_cast<uint8_t>(left);
    EntityStore& store = world.entities;
    store.pickupEffects.push_back({item, 0});
    if (left != 0) return Taken::Part;
    store.pickupEvents.push_back({item.base.entityId, player.base.entityId});
    return Taken::Whole;
}

// A partial pickup does not end the round: if a stack of 10 meets a player with room for 4, the
// next player is offered the other 6. Null entries are skipped.
bool pickedUpWhole(ItemEntity& item, std::span<PlayerEntity* const> players, World& world, GameRandom& random) {
    for (PlayerEntity* player : players) {
        if (player != nullptr && offer(item, *player, world, random) == Taken::Whole) return true;
    }
    return false;
}

bool despawns(const ItemEntity& item) { return !item.base.remote && (item.age >= kItemDespawnAge || item.health <= 0); }

} // namespace

Result<void> tickItemEntities(World& world, std::span<PlayerEntity* const> players, GameRandom& random) {
    std::vector<ItemEntity>& items = world.entities.items;
    if (players.empty()) return kOk;
    for (size_t i = 0; i < items.size();) {
        ItemEntity& item = items[i];
        updateItem(item, world, random);
        if (pickedUpWhole(item, players, world, random) || despawns(item)) {
            // Another item may now sit at index i, so i stays put to give that one its turn. The
            // reference item must not be used after this.
            swapRemove(items, i);
            continue;
        }
        ++i;
    }
    return kOk;
}

} // namespace quarrow
