/*
 * Edits the selected hotbar stack in place, through a reference into the player's inventory, and
 * keeps the matching statistics. A slot whose last item goes is set to kEmptyStack, so these calls
 * leave no stack with a count of 0.
 */
#include "core/player/held_item.h"

#include "core/entity/combat.h"
#include "core/player/stats.h"
#include "core/records/player_entity.h"

namespace quarrow {

void consumeHeldItem(PlayerEntity& player) {
    ItemStack& held = player.inventory[player.selectedSlot];
    if (!held.present) return;
    if (held.count <= 1) {
        held = kEmptyStack;
    } else {
        --held.count;
    }
}

void replaceHeldItem(PlayerEntity& player, const ItemStack& stack) { player.inventory[player.selectedSlot] = stack; }

void countItemUse(StatMap& stats, ItemRef item) { incrementStat(stats, StatKey::used(statItemRef(item)), 1); }

void damageHeldItem(PlayerEntity& player, int32_t amount, StatMap* stats) {
    ItemStack& held = player.inventory[player.selectedSlot];
    if (amount == 0 || !held.present) return;
    // Taken before the wear, because held may be emptied below while the broken statistic still
    // has to name the item.
    const ItemRef item = held.ref();
    if (stats != nullptr) countItemUse(*stats, item);
    damageItem(held, amount);
    if (held.count != 0) return;
    held = kEmptyStack;
    if (stats != nullptr) incrementStat(*stats, StatKey::broken(statItemRef(item)), 1);
}

} // namespace quarrow
