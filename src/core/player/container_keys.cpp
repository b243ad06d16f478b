/*
 * Changes which screen the client's session holds open, and on closing hands loose stacks back to
 * the world. Opening the inventory turns into a close when anything is open already. Closing takes
 * one of two paths: with a connection the local state is cleared and no stack is dropped, without
 * one the cursor and both grids are emptied.
 */
#include "core/player/container_keys.h"

#include "core/blocks/inventory.h"
#include "core/player/player_actions.h"
#include "core/world/world.h"

namespace quarrow {

namespace {

void clearScreens(ClientActionState& client, const ScreenHooks& hooks) {
    client.inventoryOpen = false;
    ContainerSession& s = client.containers;
    s.craftingTableOpen = false;
    s.openFurnace.reset();
    s.openChest.reset();
    s.openDispenser.reset();
    s.openMinecartId = 0;
    // Calling an empty std::function throws, so an unset hook is skipped. It runs last and finds
    // the screens already closed.
    if (hooks.updateMouseCapture) hooks.updateMouseCapture();
}

// The slot empties only once the stack is on its way and counted.
Result<void> dropWhole(PlayerActions& a, ItemStack& slot) {
    if (!slot.present) return kOk;
    const ItemStack stack = slot;
    dropPlayerItem(a.world.entities, a.player, stack, a.world.random);
    slot = kEmptyStack;
    const ContainerStatsHook& stats = a.client.containers.stats;
    // The statistic grows by one for the stack, whatever its count: 64 items in a cell add 1.
    return stats.addItemsDropped ? stats.addItemsDropped(1) : kOk;
}

} // namespace

bool anyScreenOpen(const PlayerActions& a) {
    const ClientActionState& c = a.client;
    const ContainerSession& s = c.containers;
    return c.inventoryOpen || s.craftingTableOpen || s.openFurnace || s.openChest || s.openDispenser ||
           s.openMinecartId != 0 || c.signEditor;
}

Result<void> openInventoryScreen(PlayerActions& a, const ScreenHooks& hooks) {
    if (anyScreenOpen(a)) return closeContainerScreen(a, hooks);
    a.client.inventoryOpen = true;
    const ContainerStatsHook& stats = a.client.containers.stats;
    if (stats.grantAchievement) {
        if (auto r = stats.grantAchievement("openInventory"); !r) return r;
    }
    if (hooks.updateMouseCapture) hooks.updateMouseCapture();
    return kOk;
}

Result<void> closeContainerScreen(PlayerActions& a, const ScreenHooks& hooks) {
    ContainerSession& s = a.client.containers;
    if (s.connection) {
        ContainerConnection& link = *s.connection;
        if (link.playing) {
            // Read before closeServerWindow changes the link, so that the message names the window
            // that was open; 0 is sent when no id was held.
            const uint8_t windowId = link.openWindowId.value_or(0);
            closeServerWindow(link);
            if (hooks.sendCloseWindow) hooks.sendCloseWindow(windowId);
        }
        clearScreens(a.client, hooks);
        return kOk;
    }
    clearScreens(a.client, hooks);
    // The first failure returns, which leaves the stacks not yet reached in their cells while the
    // screens are already closed.
    if (auto r = dropWhole(a, s.cursor); !r) return r;
    for (ItemStack& cell : s.inventoryGrid) {
        if (auto r = dropWhole(a, cell); !r) return r;
    }
    for (ItemStack& cell : s.tableGrid) {
        if (auto r = dropWhole(a, cell); !r) return r;
    }
    return kOk;
}

} // namespace quarrow
