// Opening a container window. Every window gets a fresh id so that a click
// meant for a window that has since closed is recognised and ignored.
#include "server/container_windows.h"

#include "core/blocks/tile_entity.h"
#include "core/player/block_activation.h"
#include "core/registry/block_ids.h"
#include "core/world/world.h"
#include "server/connection.h"
#include "server/server_limits.h"
#include "server/server_tick.h"

namespace quarrow {

namespace {

// Ids run from 1 to this value and then start again at 1; 0 stands for the player's own inventory.
constexpr uint8_t kLastWindowId = 100;

// Forgets what was sent for the window before, because the client has not yet seen any bar of the
// new one.
void resetFurnaceBars(WindowState& w) { w.sentFurnaceProgress.fill(kFurnaceBarNotSent); }

// The records the window shows, looked up and never created; none when
// its target is gone.
std::optional<WindowContents> windowContents(Connection& c, World& world) {
    const WindowTarget& t = c.window.target;
    switch (t.kind) {
    // Both crafting grids live in the connection's window state and not in the world, so these two
    // kinds cannot be gone.
    case WindowKind::Inventory: return WindowContents{t.kind, {}, {}, c.window.inventoryGrid.data()};
    case WindowKind::CraftingTable: return WindowContents{t.kind, {}, {}, c.window.tableGrid.data()};
    case WindowKind::Chest: {
        ChestTile* first = findTile(world.chestTiles, t.position);
        if (first == nullptr) return std::nullopt;
        // Losing the second half is not an error: its span stays empty and the window goes on with
        // the first half's slots.
        ChestTile* second = t.hasSecond ? findTile(world.chestTiles, t.secondPosition) : nullptr;
        std::span<ItemStack> secondSlots;
        if (second != nullptr) secondSlots = second->slots;
        return WindowContents{t.kind, first->slots, secondSlots, nullptr};
    }
    case WindowKind::Furnace: {
        FurnaceTile* furnace = findTile(world.furnaceTiles, t.position);
        if (furnace == nullptr) return std::nullopt;
        return WindowContents{t.kind, furnace->slots, {}, nullptr};
    }
    case WindowKind::Dispenser: {
        DispenserTile* dispenser = findTile(world.dispenserTiles, t.position);
        if (dispenser == nullptr) return std::nullopt;
        return WindowContents{t.kind, dispenser->slots, {}, nullptr};
    }
    case WindowKind::StorageMinecart: {
        MinecartEntity* cart = world.entities.find<MinecartEntity>(t.minecartId);
        // The id must still name a chest cart; a cart of another kind counts as gone.
        if (cart == nullptr || cart->kind != MinecartKind::Chest) return std::nullopt;
        return WindowContents{t.kind, cart->slots, {}, nullptr};
    }
    }
    return std::nullopt;
}

// The point that reach is measured to: the centre of the block, or where the cart is now, since it
// may have rolled away. None for the own inventory, which has no place, and for a cart that no
// longer exists.
std::optional<Vec3> targetPoint(const WindowTarget& t, World& world) {
    switch (t.kind) {
    case WindowKind::Inventory: return std::nullopt;
    case WindowKind::CraftingTable:
    case WindowKind::Chest:
    case WindowKind::Furnace:
    case WindowKind::Dispenser: return blockCentre(t.position);
    case WindowKind::StorageMinecart: {
        const MinecartEntity* cart = world.entities.find<MinecartEntity>(t.minecartId);
        if (cart == nullptr) return std::nullopt;
        return cart->base.pos;
    }
    }
    return std::nullopt;
}

} // namespace

SlotList containerSlotList(Connection& c, World& world) {
    if (!c.player) return {};
    const std::optional<WindowContents> contents = windowContents(c, world);
    if (!contents) return {};
    return windowSlotList(*contents, *c.player);
}

Result<void> openWindowFor(Connection& c, World& world, const WindowTarget& target, WindowType type,
                           std::string_view title) {
    WindowState& w = c.window;
    // The target goes in first because containerSlotList reads it from the connection, not from an
    // argument.
    w.target = target;
    // 41 gives 42, and 100 gives 1, so the counter never yields 0, the id of the own inventory.
    w.windowCounter = w.windowCounter < kLastWindowId ? static_cast<uint8_t>(w.windowCounter + 1) : 1;
    w.windowId = w.windowCounter;
    resetFurnaceBars(w);
    const SlotList list = containerSlotList(c, world);
    // A target that is gone yields an empty list. The window falls back to id 0, but the counter
    // keeps its step, so the id just taken is skipped.
    if (list.count == 0) {
        w.target = {};
        w.windowId = 0;
        return kOk;
    }
    // Announces the container's own slots, without the player's rows that follow them in the list.
    // This packet has to precede the items, which refer to the window it opens.
    const OpenWindowPacket open{w.windowId, type, std::string(title), static_cast<uint8_t>(list.containerSlotCount)};
    if (auto r = sendPacket(c, open); !r) return r;
    return sendWindowItems(c, world);
}

// Must name the same blocks as the switch in openBlockWindow; one listed here alone would open
// nothing there and still return kOk.
bool opensWindow(uint8_t blockId) {
    switch (blockId) {
    case block::kDispenser:
    case block::kChest:
    case block::kWorkbench:
    case block::kFurnace:
    case block::kBurningFurnace: return true;
    default: return false;
    }
}

Result<void> openBlockWindow(Connection& c, World& world, BlockPos pos) {
    switch (blockIdAt(world, pos)) {
    case block::kDispenser:
        // Called for its effect on the world: the record has to exist before openWindowFor, whose
        // lookup creates none. The furnace and chest cases do the same.
        dispenserAt(world, pos);
        return openWindowFor(c, world, {WindowKind::Dispenser, pos, {}, false, 0}, WindowType::Dispenser, "Trap");
    case block::kChest: return openChestWindow(c, world, pos);
    case block::kWorkbench:
        return openWindowFor(c, world, {WindowKind::CraftingTable, pos, {}, false, 0}, WindowType::CraftingTable,
                             "Crafting");
    case block::kFurnace:
    case block::kBurningFurnace:
        furnaceAt(world, pos);
        return openWindowFor(c, world, {WindowKind::Furnace, pos, {}, false, 0}, WindowType::Furnace, "Furnace");
    default: return kOk;
    }
}

// The clicked chest's slots come first, its neighbour's after them.
Result<void> openChestWindow(Connection& c, World& world, BlockPos pos) {
    if (isChestBlocked(world, pos)) return kOk;
    const ChestPair pair = findChestPartner(world, pos);
    WindowTarget target{WindowKind::Chest, pos, {}, false, 0};
    if (pair.second) {
        target.hasSecond = true;
        // The pair may hold the clicked chest in either place. With the pair A and B, a click on B
        // makes A the second half, and a click on A makes B the second.
        target.secondPosition = pair.first == pos ? *pair.second : pair.first;
    }
    chestAt(world, pos);
    if (target.hasSecond) chestAt(world, target.secondPosition);
    return openWindowFor(c, world, target, WindowType::Chest, target.hasSecond ? "Large chest" : "Chest");
}

// The cart is found by its id, so the position stays empty. Nothing is created here: if the cart
// is gone, openWindowFor falls back to the own inventory.
Result<void> openStorageMinecartWindow(Connection& c, World& world, uint32_t minecartId) {
    return openWindowFor(c, world, {WindowKind::StorageMinecart, {}, {}, false, minecartId}, WindowType::Chest,
                         "Minecart");
}

bool windowWithinReach(const Connection& c, World& world) {
    if (!c.player) return false;
    if (c.window.target.kind == WindowKind::Inventory) return true;
    const std::optional<Vec3> at = targetPoint(c.window.target, world);
    // A missing point counts as out of reach. Both sides are squares, which spares the root.
    return at && squaredDistance(c.player->base.pos, *at) <= kBlockReachSquared;
}

} // namespace quarrow
