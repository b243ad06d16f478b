/*
 * Moves item counts between stacks and throws stacks into the world. Both insertion routines top
 * up matching stacks before using an empty slot, and both rely on sameItem and maxStackOf to
 * decide what may join. mergeIntoSlots changes the caller's stack in place, whereas
 * addToPlayerInventory leaves its argument alone and returns the remainder. dropPlayerItem removes
 * nothing from the player, so clearing the source slot is up to the caller.
 */
#include "core/blocks/inventory.h"

#include <algorithm>
#include <numbers>

#include "core/random.h"
#include "core/records/entity_store.h"
#include "core/registry/item_table.h"
#include "core/sine_table.h"

namespace quarrow {

namespace {
inline constexpr double kThrowEyeDrop = 1.62 - 0.18; // items leave a little below the eye
} // namespace

int maxStackOf(const ItemStack& stack) { return maxStackSizeOf(stack.ref()); }

bool sameItem(const ItemStack& a, const ItemStack& b) {
    if (a.isItem != b.isItem || a.damage != b.damage) return false;
    if (a.isItem) return a.id == b.id;
    return (a.id & 0xff) == (b.id & 0xff);
}

void mergeIntoSlots(std::span<ItemStack* const> destinations, ItemStack& stack) {
    if (!stack.present || stack.count == 0) return;
    const int max = maxStackOf(stack);
    // Items that stack to 1 skip the matching pass and go straight to an empty slot.
    if (max > 1) {
        for (ItemStack* dest : destinations) {
            if (stack.count == 0) break;
            if (dest == nullptr || !dest->present || !sameItem(*dest, stack)) continue;
            // Summed as int, since two byte counts can exceed 255. With a limit of 64, 50 + 30
            // leaves 64 in the slot and 16 in the stack.
            int total = dest->count + stack.count;
            if (total <= max) {
                dest->count = static_cast<uint8_t>(total);
                stack.count = 0;
            } else if (dest->count < max) {
                stack.count = static_cast<uint8_t>(total - max);
                dest->count = static_cast<uint8_t>(max);
            }
        }
    }
    if (stack.count > 0) {
        for (ItemStack* dest : destinations) {
            if (dest == nullptr || dest->present) continue;
            *dest = stack;
            stack.count = 0;
            break;
        }
    }
    // A used-up stack is reset whole, so no item id lingers with a count of 0.
    if (stack.count == 0) stack = kEmptyStack;
}

int addToPlayerInventory(std::span<ItemStack, kPlayerSlots> inventory, const ItemStack& stack) {
    if (!stack.present || stack.count == 0) return 0;
    const int max = maxStackOf(stack);
    int left = stack.count;
    // Each round fills one slot. Adding 40 to a slot of 50 with a limit of 64 moves 14, and the
    // next round puts the other 26 into another slot.
    while (left > 0) {
        ItemStack* target = nullptr;
        for (int i = 0; i < kInventorySlots && target == nullptr; ++i) {
            ItemStack& s = inventory[static_cast<size_t>(i)];
            if (s.present && sameItem(s, stack) && s.count < max) target = &s;
        }
        for (int i = 0; i < kInventorySlots && target == nullptr; ++i) {
            ItemStack& s = inventory[static_cast<size_t>(i)];
            if (!s.present) target = &s;
        }
        // What earlier rounds placed stays in the inventory; only the rest is reported.
        if (target == nullptr) return left;
        if (!target->present) {
            *target = stack;
            // An empty slot takes on the item with count 0, so the transfer below works the same
            // for new and matching slots.
            target->count = 0;
        }
        int moved = std::min(max - target->count, left);
        target->count = static_cast<uint8_t>(target->count + moved);
        left -= moved;
    }
    return 0;
}

void dropPlayerItem(EntityStore& store, const PlayerEntity& player, const ItemStack& stack, GameRandom& random) {
    constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
    constexpr float kDegToRad = std::numbers::pi_v<float> / 180.0f;
    const Vec3 at = player.base.pos;
    // The default scatter motion is drawn and replaced by the throw.
    random.nextFloat();
    random.nextFloat();
    const auto bob = static_cast<float>(random.nextDouble() * 2.0 * std::numbers::pi);
    ItemEntity item = newItemEntity({at.x, at.y + kThrowEyeDrop, at.z}, stack, {}, bob, kPlayerDropPickupDelay);
    float theta = random.nextFloat() * kTwoPi;
    float spread = random.nextFloat() * 0.02f;
    // Drawn into separate variables to fix the order of the draws, which a single expression would
    // leave open.
    float a = random.nextFloat();
    float b = random.nextFloat();
    float yaw = player.yaw * kDegToRad;
    float pitch = player.pitch * kDegToRad;
    // Looking level at yaw 0 throws at about 0.3 along z with a lift of 0.1. The scatter adds
    // under 0.02 sideways and under 0.1 up or down.
    item.base.motion.x = -tableSin(yaw) * tableCos(pitch) * 0.3f + tableCos(theta) * spread;
    item.base.motion.y = -tableSin(pitch) * 0.3f + 0.1f + (a - b) * 0.1f;
    item.base.motion.z = tableCos(yaw) * tableCos(pitch) * 0.3f + tableSin(theta) * spread;
    store.items.push_back(item);
}

} // namespace quarrow
