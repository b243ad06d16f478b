/*
 * Moves items from the player's inventory into the world's item entities, either one of the
 * selected stack or a whole slot flung in a random direction. Both ways spawn the item first,
 * shrink or empty the slot afterwards, and use the world's shared random generator.
 */
#include "core/player/player_drops.h"

#include <cstdlib>
#include <numbers>

#include "core/blocks/inventory.h"
#include "core/log.h"
#include "core/random.h"
#include "core/records/entity_store.h"
#include "core/records/player_entity.h"
#include "core/sine_table.h"
#include "core/world/world.h"

namespace quarrow {

namespace {

constexpr double kDropHeight = kPlayerEyeHeight - 0.18; // a little below the eye

} // namespace

Result<void> dropSelectedItem(World& world, PlayerEntity& player) {
    ItemStack& slot = player.inventory[player.selectedSlot];
    if (!slot.present) return kOk;
    ItemStack one = slot;
    one.count = 1;
    dropPlayerItem(world.entities, player, one, world.random);
    if (--slot.count == 0) slot = kEmptyStack;
    return kOk;
}

Result<void> dropSlot(World& world, PlayerEntity& player, int slot) {
    if (slot < 0 || slot >= kPlayerSlots) {
        logError("a dropped slot lies outside the player's inventory");
        std::abort();
    }
    ItemStack& stack = player.inventory[static_cast<size_t>(slot)];
    if (!stack.present) return kOk;
    GameRandom& r = world.random;
    // The default scatter motion is drawn and replaced.
    r.nextFloat();
    // These draws must stay: every later value from the shared generator depends on how many came
    // before.
    r.nextFloat();
    const auto bob = static_cast<float>(r.nextDouble() * 2.0 * std::numbers::pi);
    const float s = r.nextFloat() * 0.5f;
    const float theta = r.nextFloat() * 2.0f * std::numbers::pi_v<float>;
    const Vec3 at{player.base.pos.x, player.base.pos.y + kDropHeight, player.base.pos.z};
    // Sine and cosine form a vector of length 1, so s alone sets the sideways speed: a draw of 0.6
    // gives 0.3.
    const Vec3 motion{-tableSin(theta) * s, 0.2, tableCos(theta) * s};
    world.entities.items.push_back(newItemEntity(at, stack, motion, bob, kPlayerDropPickupDelay));
    // Cleared last, because stack refers to the slot itself and the entity is built from it.
    stack = kEmptyStack;
    return kOk;
}

} // namespace quarrow
