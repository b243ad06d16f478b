/*
 * Turns a mouse click on a container window into changes of item stacks. openWindowContents finds
 * what the session has open, and from it come a SlotLayout with screen positions and a SlotList
 * with pointers to the live stacks. slotHitTest yields an index into the layout that is then used
 * in the list, so both must be built in the same order. applySlotClick sends the click to the
 * outside, shift or normal handling, which edits stacks in place, and reportClick afterwards
 * records the outcome for a session that has a connection.
 */
#include "core/blocks/container_click.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/blocks/inventory.h"
#include "core/blocks/recipes.h"
#include "core/blocks/tile_entity.h"
#include "core/records/player_entity.h"
#include "core/registry/block_ids.h"
#include "core/registry/item_ids.h"
#include "core/registry/item_table.h"
#include "core/world/map_data.h"
#include "core/world/world.h"

namespace quarrow {

namespace {

// shiftDestinations counts this many entries back from the end of the list to find the player's
// slots, so it must match what appendPlayerSlots adds.
inline constexpr int kPlayerEntries = 36;

} // namespace

void appendCraftingSlots(SlotList& list, ItemStack* cells, int cellCount, int width) {
    list.grid = cells;
    list.gridCells = cellCount;
    list.gridWidth = width;
    // The output entry has no stack, because the result is worked out from the grid when needed.
    // Code that follows entry pointers must allow for null here.
    list.append({nullptr, SlotKind::CraftingOutput, std::nullopt});
    for (int i = 0; i < cellCount; ++i) list.append({&cells[i], SlotKind::CraftingCell, std::nullopt});
}

namespace {

void appendStorage(SlotList& list, std::span<ItemStack> slots) {
    for (ItemStack& s : slots) list.append({&s, SlotKind::ContainerStorage, std::nullopt});
}

// The main rows come first and slots 0 to 8 last, the order playerInventoryLayout uses.
// shiftDestinations also relies on the last nine entries being the hotbar.
void appendPlayerSlots(SlotList& list, PlayerEntity& player) {
    for (int i = 9; i < kInventorySlots; ++i)
        list.append({&player.inventory[static_cast<size_t>(i)], SlotKind::Plain, std::nullopt});
    for (int i = 0; i < 9; ++i) list.append({&player.inventory[static_cast<size_t>(i)], SlotKind::Plain, std::nullopt});
}

} // namespace

MinecartEntity* openStorageMinecart(World& world, uint32_t entityId) {
    if (entityId == 0) return nullptr;
    MinecartEntity* cart = world.entities.find<MinecartEntity>(entityId);
    return cart != nullptr && cart->kind == MinecartKind::Chest ? cart : nullptr;
}

// The first selection that resolves wins, in the order tested here. One that no longer resolves
// falls through, down to the player's own inventory. The returned spans and grid pointers refer to
// the live storage, so edits through them take effect directly.
WindowContents openWindowContents(ContainerSession& session, World& world) {
    if (FurnaceTile* furnace = furnaceAtSelection(world, session.openFurnace)) {
        return {WindowKind::Furnace, furnace->slots, {}, nullptr};
    }
    if (auto chest = chestAtSelection(world, session.openChest)) {
        std::span<ItemStack> second;
        // Stays empty for a single chest, which is how windowLayout tells three rows from six.
        if (chest->second != nullptr) second = chest->second->slots;
        return {WindowKind::Chest, chest->first->slots, second, nullptr};
    }
    if (DispenserTile* dispenser = dispenserAtSelection(world, session.openDispenser)) {
        return {WindowKind::Dispenser, dispenser->slots, {}, nullptr};
    }
    if (MinecartEntity* cart = openStorageMinecart(world, session.openMinecartId)) {
        return {WindowKind::StorageMinecart, cart->slots, {}, nullptr};
    }
    if (session.craftingTableOpen) return {WindowKind::CraftingTable, {}, {}, session.tableGrid.data()};
    return {WindowKind::Inventory, {}, {}, session.inventoryGrid.data()};
}

void playerInventoryLayout(SlotLayout& layout, float top, float hotbarY) {
    for (int i = 9; i < kInventorySlots; ++i) {
        // Slot 20 gives k = 11, so column 2 and row 1: x is 8 + 36 = 44 and y is top + 18. The row
        // division is done on integers before the conversion to float.
        const int k = i - 9;
        layout.append({uint64_t(i), 8.0f + 18 * float(k % 9), top + 18 * float(k / 9), SlotSource::Inventory});
    }
    for (int i = 0; i < 9; ++i) layout.append({uint64_t(i), 8.0f + 18 * float(i), hotbarY, SlotSource::Inventory});
}

namespace {

void appendGrid(SlotLayout& layout, int cells, int width, float left, float top, SlotSource source) {
    for (int i = 0; i < cells; ++i) {
        layout.append({uint64_t(i), left + 18 * float(i % width), top + 18 * float(i / width), source});
    }
}

} // namespace

// Result, grid, armour, then player slots: the same sequence windowSlotList builds for this
// window. Moving one entry here without the other would send clicks to the wrong stack.
SlotLayout inventoryLayout() {
    SlotLayout l;
    l.append({0, 144, 36, SlotSource::CraftingResult});
    appendGrid(l, 4, 2, 88, 26, SlotSource::CraftingGrid);
    for (int a = 0; a < kArmorSlots; ++a) l.append({uint64_t(a), 8, 8.0f + 18 * float(a), SlotSource::Armor});
    playerInventoryLayout(l, 84, 142);
    return l;
}

SlotLayout craftingTableLayout() {
    SlotLayout l;
    l.append({0, 124, 35, SlotSource::CraftingResult});
    appendGrid(l, 9, 3, 30, 17, SlotSource::CraftingGrid);
    playerInventoryLayout(l, 84, 142);
    return l;
}

SlotLayout furnaceLayout() {
    SlotLayout l;
    // The indices are positions in the furnace's storage, which windowSlotList appends in the same
    // order: input, fuel, output.
    l.append({0, 56, 17, SlotSource::FurnaceInput});
    l.append({1, 56, 53, SlotSource::FurnaceFuel});
    l.append({2, 116, 35, SlotSource::FurnaceOutput});
    playerInventoryLayout(l, 84, 142);
    return l;
}

SlotLayout dispenserLayout() {
    SlotLayout l;
    appendGrid(l, 9, 3, 62, 17, SlotSource::Dispenser);
    playerInventoryLayout(l, 84, 142);
    return l;
}

SlotLayout chestSlots(int rows, SlotSource source) {
    // Row counts outside 3 to 6 are brought into that range before any size is derived from them.
    rows = std::clamp(rows, 3, 6);
    SlotLayout l;
    l.panelHeight = float(114 + 18 * rows);
    appendGrid(l, 9 * rows, 9, 8, 18, source);
    // The player's slots move with the row count. Three rows shift by -18, putting them at y 85
    // and 143 in a panel 168 high; six rows shift by 36, giving 139 and 197 in a panel 222 high.
    const float shift = 18 * float(rows - 4);
    playerInventoryLayout(l, 103 + shift, 161 + shift);
    return l;
}

SlotLayout windowLayout(const WindowContents& window) {
    switch (window.kind) {
    case WindowKind::Inventory: return inventoryLayout();
    case WindowKind::CraftingTable: return craftingTableLayout();
    case WindowKind::Furnace: return furnaceLayout();
    case WindowKind::Dispenser: return dispenserLayout();
    case WindowKind::Chest: return chestSlots(window.secondStorage.empty() ? 3 : 6, SlotSource::Chest);
    case WindowKind::StorageMinecart: return chestSlots(3, SlotSource::StorageMinecart);
    }
    return inventoryLayout();
}

// Finds the stack by the placement's source and index instead of its position in a slot list. The
// result is null when the source does not belong to the open window or the index is past its end.
ItemStack* placementSlot(const WindowContents& w, PlayerEntity& player, const SlotPlacement& p) {
    const auto at = [&p](std::span<ItemStack> slots) -> ItemStack* {
        return p.index < slots.size() ? &slots[p.index] : nullptr;
    };
    // Windows without a grid get 0 cells, so no grid index can be in range for them.
    const int gridCells = w.kind == WindowKind::Inventory ? 4 : w.kind == WindowKind::CraftingTable ? 9 : 0;
    switch (p.source) {
    case SlotSource::Inventory: return at(std::span(player.inventory).first(kInventorySlots));
    case SlotSource::Armor: return at(std::span(player.inventory).subspan(kInventorySlots, kArmorSlots));
    case SlotSource::CraftingGrid:
        return w.grid != nullptr ? at(std::span(w.grid, static_cast<size_t>(gridCells))) : nullptr;
    // The result is computed from the grid and has no stored stack to point at.
    case SlotSource::CraftingResult: return nullptr;
    case SlotSource::FurnaceInput:
    case SlotSource::FurnaceFuel:
    case SlotSource::FurnaceOutput: return w.kind == WindowKind::Furnace ? at(w.storage) : nullptr;
    case SlotSource::Chest:
        if (w.kind != WindowKind::Chest) return nullptr;
        // Indices run on from the first chest into the second: with 27 slots in the first, index
        // 30 is slot 3 of the second. The unsigned subtraction below cannot wrap, as smaller
        // indices have returned here.
        if (p.index < w.storage.size()) return &w.storage[p.index];
        return p.index - w.storage.size() < w.secondStorage.size() ? &w.secondStorage[p.index - w.storage.size()]
                                                                   : nullptr;
    case SlotSource::Dispenser: return w.kind == WindowKind::Dispenser ? at(w.storage) : nullptr;
    case SlotSource::StorageMinecart: return w.kind == WindowKind::StorageMinecart ? at(w.storage) : nullptr;
    }
    return nullptr;
}

SlotList windowSlotList(const WindowContents& window, PlayerEntity& player) {
    SlotList list;
    switch (window.kind) {
    case WindowKind::Inventory:
        appendCraftingSlots(list, window.grid, 4, 2);
        for (int a = 0; a < kArmorSlots; ++a) {
            // Armour is kept in the player's inventory array directly after the kInventorySlots
            // ordinary slots, and the loop counter doubles as the ArmorSlot value.
            list.append({&player.inventory[static_cast<size_t>(kInventorySlots + a)], SlotKind::Armor,
                         static_cast<ArmorSlot>(a)});
        }
        break;
    case WindowKind::CraftingTable: appendCraftingSlots(list, window.grid, 9, 3); break;
    case WindowKind::Furnace:
        QUARROW_CHECK(window.storage.size() == 3, "a furnace window holds input, fuel and output");
        list.append({&window.storage[0], SlotKind::Plain, std::nullopt});
        list.append({&window.storage[1], SlotKind::Plain, std::nullopt});
        list.append({&window.storage[2], SlotKind::FurnaceOutput, std::nullopt});
        // The count says how many leading entries belong to the container; a shift-click on a
        // player slot sends items to those. The crafting windows do not set it.
        list.containerSlotCount = 3;
        break;
    case WindowKind::Chest:
    case WindowKind::Dispenser:
    case WindowKind::StorageMinecart:
        appendStorage(list, window.storage);
        appendStorage(list, window.secondStorage);
        list.containerSlotCount = static_cast<int>(window.storage.size() + window.secondStorage.size());
        break;
    }
    // Added last for each window kind, which lets shift-clicks locate these slots from the end of
    // the list.
    appendPlayerSlots(list, player);
    return list;
}

SlotList buildSlotList(ContainerSession& session, World& world, PlayerEntity& player) {
    return windowSlotList(openWindowContents(session, world), player);
}

namespace {

bool singlePlayer(const ContainerSession& s) { return !s.connection.has_value(); }

int slotLimit(const SlotRef& slot, const ItemStack& stack) {
    return slot.kind == SlotKind::Armor ? 1 : maxStackOf(stack);
}

// Among blocks only a pumpkin passes, and only as a helmet. An item passes when its armour slot
// equals the one this entry stands for.
bool fitsArmorSlot(const SlotRef& slot, const ItemStack& stack) {
    if (!slot.armorSlot) return false;
    if (!stack.isItem) return stack.id == block::kPumpkin && *slot.armorSlot == ArmorSlot::Helmet;
    const ItemInfo& info = itemInfo(stack.id);
    return info.armor.has_value() && info.armor->slot == *slot.armorSlot;
}

// n must not exceed the count, which is an unsigned byte and would wrap. A stack brought to zero
// becomes the empty stack, so no id or damage lingers in the slot.
void lower(ItemStack& s, int n) {
    s.count = static_cast<uint8_t>(s.count - n);
    if (s.count == 0) s = kEmptyStack;
}

// Crafted statistics count a block under the id the block list shows.
ItemRef statItem(const ItemStack& s) { return statItemRef(s.ref()); }

// An empty name stands for no achievement, and grant accepts it as a success that does nothing.
std::string_view craftingAchievement(const ItemStack& r) {
    if (!r.isItem) {
        if (r.id == block::kWorkbench) return "buildWorkBench";
        if (r.id == block::kFurnace) return "buildFurnace";
        return {};
    }
    switch (r.id) {
    case item::kWoodSword: return "buildSword";
    case item::kWoodPickaxe: return "buildPickaxe";
    case item::kStonePickaxe: return "buildBetterPickaxe";
    case item::kWoodHoe: return "buildHoe";
    case item::kBread: return "makeBread";
    case item::kCake: return "bakeCake";
    default: return {};
    }
}

std::string_view furnaceAchievement(const ItemStack& r) {
    if (!r.isItem) return {};
    if (r.id == item::kIronIngot) return "acquireIron";
    if (r.id == item::kCookedFish) return "cookFish";
    return {};
}

Result<void> grant(ContainerSession& s, std::string_view key) {
    if (key.empty() || !s.stats.grantAchievement) return kOk;
    return s.stats.grantAchievement(key);
}

Result<void> addCrafted(ContainerSession& s, const ItemStack& item, int amount) {
    if (amount <= 0 || !s.stats.addCrafted) return kOk;
    return s.stats.addCrafted(statItem(item), amount);
}

// Looked up afresh from the grid at each call and stored nowhere, so it follows the cells as they
// change.
std::optional<ItemStack> craftingResult(const SlotList& list) {
    if (list.grid == nullptr) return std::nullopt;
    std::optional<ItemStack> r =
        findRecipe(std::span<const ItemStack>(list.grid, static_cast<size_t>(list.gridCells)), list.gridWidth);
    // A map's damage field carries its map id. Without newMapId the recipe's own damage value
    // stays.
    if (r && r->isItem && r->id == item::kMap && list.newMapId) r->damage = *list.newMapId;
    return r;
}

// One item leaves each occupied cell, however many the recipe yields.
void consumeGridOnce(SlotList& list) {
    for (int i = 0; i < list.gridCells; ++i) {
        ItemStack& cell = list.grid[i];
        if (cell.present) lower(cell, 1);
    }
}

Result<void> clickOutside(ContainerSession& s, World& world, PlayerEntity& player, MouseButton button) {
    if (!s.cursor.present) return kOk;
    ItemStack thrown = s.cursor;
    // A right click throws one item; otherwise the whole cursor stack goes.
    if (button == MouseButton::Right) thrown.count = 1;
    lower(s.cursor, thrown.count);
    dropPlayerItem(world.entities, player, thrown, world.random);
    // Without a connection the throw counts as one drop, whatever the size of the stack.
    if (singlePlayer(s) && s.stats.addItemsDropped) return s.stats.addItemsDropped(1);
    return kOk;
}

void clickStackSlot(ContainerSession& s, const SlotRef& slot, MouseButton button) {
    ItemStack& stack = *slot.stack;
    ItemStack& cursor = s.cursor;
    const bool left = button == MouseButton::Left;
    if (stack.present && !cursor.present) {
        // A right click takes the larger half: from 5 items 3 go to the cursor and 2 stay. The
        // whole stack is copied first, then the count is corrected.
        int n = left ? stack.count : (stack.count + 1) / 2;
        cursor = stack;
        cursor.count = static_cast<uint8_t>(n);
        lower(stack, n);
    } else if (stack.present && sameItem(stack, cursor)) {
        // With a limit of 64, a slot holding 60 and a cursor holding 10, a left click moves 4 and
        // leaves 6. The lower bound of 0 keeps a stack above its limit from yielding a negative
        // move.
        int room = std::max(0, slotLimit(slot, stack) - stack.count);
        int n = std::min(left ? int{cursor.count} : 1, room);
        stack.count = static_cast<uint8_t>(stack.count + n);
        lower(cursor, n);
    } else if (stack.present) {
        // Different items trade places whichever button is used, except that an armour slot
        // refuses a stack that does not fit it.
        if (slot.kind == SlotKind::Armor && !fitsArmorSlot(slot, cursor)) return;
        std::swap(stack, cursor);
    } else if (cursor.present) {
        if (slot.kind == SlotKind::Armor && !fitsArmorSlot(slot, cursor)) return;
        // An armour slot has a limit of 1, so a left click with several pieces puts down one and
        // keeps the rest on the cursor.
        int n = std::min(left ? int{cursor.count} : 1, slotLimit(slot, cursor));
        stack = cursor;
        stack.count = static_cast<uint8_t>(n);
        lower(cursor, n);
    }
}

// Puts `taken` on the cursor when the cursor is empty or holds the same item
// with room for all of it.
bool takeOntoCursor(ItemStack& cursor, const ItemStack& taken) {
    if (!cursor.present) {
        cursor = taken;
        return true;
    }
    // Takes the whole amount or nothing: with a limit of 64, a cursor of 60 accepts 4 but not 5.
    // On refusal both stacks stay as they were.
    if (sameItem(cursor, taken) && cursor.count + taken.count <= maxStackOf(cursor)) {
        cursor.count = static_cast<uint8_t>(cursor.count + taken.count);
        return true;
    }
    return false;
}

Result<void> clickCraftingOutput(ContainerSession& s, SlotList& list) {
    std::optional<ItemStack> r = craftingResult(list);
    // The result must reach the cursor before ingredients are spent; a refusal leaves the grid
    // untouched.
    if (!r || !takeOntoCursor(s.cursor, *r)) return kOk;
    consumeGridOnce(list);
    // The crafted count is kept here just without a connection, whereas the achievement is
    // requested in both cases.
    if (singlePlayer(s)) {
        if (auto e = addCrafted(s, *r, r->count); !e) return e;
    }
    return grant(s, craftingAchievement(*r));
}

Result<void> clickFurnaceOutput(ContainerSession& s, const SlotRef& slot, MouseButton button) {
    ItemStack& stack = *slot.stack;
    if (!stack.present) return kOk;
    ItemStack taken = stack;
    // A right click takes the larger half, 2 of 3. The output slot is reduced only after the
    // cursor has accepted that amount.
    taken.count = static_cast<uint8_t>(button == MouseButton::Left ? stack.count : (stack.count + 1) / 2);
    if (!takeOntoCursor(s.cursor, taken)) return kOk;
    lower(stack, taken.count);
    if (auto e = addCrafted(s, taken, taken.count); !e) return e;
    return grant(s, furnaceAchievement(taken));
}

Result<void> normalClick(ContainerSession& s, SlotList& list, const SlotRef& slot, MouseButton button) {
    switch (slot.kind) {
    case SlotKind::CraftingOutput: return clickCraftingOutput(s, list);
    case SlotKind::FurnaceOutput: return clickFurnaceOutput(s, slot, button);
    case SlotKind::Plain:
    case SlotKind::Armor:
    case SlotKind::CraftingCell:
    case SlotKind::ContainerStorage:
        if (slot.stack != nullptr) clickStackSlot(s, slot, button);
        return kOk;
    }
    return kOk;
}

using Destinations = std::vector<ItemStack*>;

// Covers from up to but not including to. Null stacks are skipped, which keeps the crafting output
// out of the destinations, and the order here is the order in which slots are offered to
// mergeIntoSlots.
void appendRange(Destinations& out, const SlotList& list, size_t from, size_t to, bool reverse) {
    if (from >= to) return;
    for (size_t k = 0; k < to - from; ++k) {
        size_t i = reverse ? to - 1 - k : from + k;
        if (list.entries[i].stack != nullptr) out.push_back(list.entries[i].stack);
    }
}

Destinations shiftDestinations(const SlotList& list, size_t entry) {
    Destinations out;
    const size_t n = list.count;
    // For a single chest of 27 slots the list has 63 entries and the player's part starts at 27.
    // The inventory window has 45 entries and the part starts at 9.
    const size_t playerStart = n >= kPlayerEntries ? n - kPlayerEntries : 0;
    const SlotKind kind = list.entries[entry].kind;
    if (entry < playerStart) {
        // Outputs and container storage fill the player's slots from the last hotbar slot
        // backwards. Crafting cells and armour go forwards, starting with the main rows.
        bool reverse =
            kind == SlotKind::CraftingOutput || kind == SlotKind::FurnaceOutput || kind == SlotKind::ContainerStorage;
        appendRange(out, list, playerStart, n, reverse);
    } else if (list.containerSlotCount != 0) {
        // With a container open, a player slot sends its items into the container and not to
        // another part of the inventory.
        appendRange(out, list, 0, std::min<size_t>(static_cast<size_t>(list.containerSlotCount), n), false);
    } else if (entry < n - 9) {
        // Without container slots, items move between main rows and hotbar. In the 45-entry
        // inventory window, entry 12 goes to entries 36 to 44 and entry 40 goes to entries 9 to
        // 35.
        appendRange(out, list, n - 9, n, false);
    } else {
        appendRange(out, list, playerStart, n - 9, false);
    }
    return out;
}

// Crafts once, and only when the whole result fits: the ingredients are
// never spent for items that would have nowhere to go.
Result<void> shiftCraftingOutput(ContainerSession& s, SlotList& list, const Destinations& dest) {
    std::optional<ItemStack> r = craftingResult(list);
    if (!r) return kOk;
    std::vector<ItemStack> saved;
    saved.reserve(dest.size());
    // mergeIntoSlots changes the destinations as it goes, so copies are needed to undo a partial
    // fit.
    for (ItemStack* d : dest) saved.push_back(*d);
    ItemStack moving = *r;
    mergeIntoSlots(dest, moving);
    // Something left over means the result did not fit. If 4 items find room for 3, those 3 are
    // taken back and the grid keeps its ingredients.
    if (moving.present) {
        for (size_t i = 0; i < dest.size(); ++i) *dest[i] = saved[i];
        return kOk;
    }
    consumeGridOnce(list);
    if (singlePlayer(s)) {
        if (auto e = addCrafted(s, *r, r->count); !e) return e;
    }
    return grant(s, craftingAchievement(*r));
}

Result<void> shiftClick(ContainerSession& s, SlotList& list, size_t entry) {
    const SlotRef& slot = list.entries[entry];
    Destinations dest = shiftDestinations(list, entry);
    // Handled before the stack test below, because the crafting output has no stack and would be
    // turned away there.
    if (slot.kind == SlotKind::CraftingOutput) return shiftCraftingOutput(s, list, dest);
    if (slot.stack == nullptr || !slot.stack->present) return kOk;
    ItemStack moving = *slot.stack;
    const int before = moving.count;
    mergeIntoSlots(dest, moving);
    // With 10 items before and 4 left, 6 moved. An empty remainder counts as 0, so all 10 moved.
    const int moved = before - (moving.present ? moving.count : 0);
    // Kept from before the overwrite: once everything has moved, the slot no longer tells which
    // item to count or reward.
    ItemStack original = *slot.stack;
    *slot.stack = moving;
    if (slot.kind == SlotKind::FurnaceOutput && moved > 0) {
        if (auto e = addCrafted(s, original, moved); !e) return e;
        return grant(s, furnaceAchievement(original));
    }
    return kOk;
}

// A map on offer in single player is started, centred on the player, in the client's dimension.
Result<void> prepareNewMap(ContainerSession& s, World& world, PlayerEntity& player, SlotList& list) {
    if (!singlePlayer(s) || list.grid == nullptr) return kOk;
    std::optional<ItemStack> r = craftingResult(list);
    if (!r || !r->isItem || r->id != item::kMap) return kOk;
    auto id = startNewMap(world, player.base.pos, s.dimension);
    if (!id) return std::unexpected(id.error());
    list.newMapId = *id;
    return kOk;
}

void copyToConnection(ContainerSession& s) {
    ContainerConnection& c = *s.connection;
    c.cursor = s.cursor;
    c.inventoryGrid = s.inventoryGrid;
    c.tableGrid = s.tableGrid;
}

// Runs after the click has been applied, so the recorded item is what the cursor holds afterwards.
// The counter is raised before use, and window id 0 stands in when no window id is set. A
// connection that is not yet playing gets the copied state but no click record.
void reportClick(ContainerSession& s, int entry, MouseButton button, ClickMode mode) {
    if (!s.connection) return;
    ContainerConnection& c = *s.connection;
    if (c.playing) {
        WindowClickRecord rec;
        rec.windowId = c.openWindowId.value_or(0);
        rec.slot = static_cast<int16_t>(entry);
        rec.rightButton = button == MouseButton::Right;
        rec.shift = mode == ClickMode::Shift;
        rec.actionNumber = ++c.actionCounter;
        rec.item = s.cursor;
        c.outgoing = rec;
    }
    copyToConnection(s);
}

} // namespace

std::optional<size_t> placementAt(std::span<const SlotPlacement> placements, float dx, float dy) {
    for (size_t i = 0; i < placements.size(); ++i) {
        const SlotPlacement& p = placements[i];
        // The box spans 18 units, one beyond the slot's left and top edges. A slot at x 8 covers 7
        // up to 25 and its neighbour at 26 starts at 25, so adjoining slots leave no gap and do
        // not overlap.
        if (p.x - 1 <= dx && dx < p.x + 17 && p.y - 1 <= dy && dy < p.y + 17) return i;
    }
    return std::nullopt;
}

// Has three outcomes: a slot index, no value for a spot on the panel between slots, and
// kOutsideSlot beyond the panel, which throws the cursor stack.
std::optional<int> slotHitTest(const ContainerSession& s, std::span<const SlotPlacement> positions, float panelHeight) {
    GuiScale g = computeGuiScale(s.window, s.guiScaleOption);
    float left = std::floor((g.widthCeil - kPanelWidth) * 0.5f);
    // The panel is centred and rounded down to a whole unit. With a height of 240 and a panel of
    // 168, top is 36; at scale 2 a mouse y of 140 then becomes 70 - 36 = 34.
    float top = std::floor((g.heightCeil - panelHeight) * 0.5f);
    float mx = s.mouseX / g.scale - left;
    float my = s.mouseY / g.scale - top;
    if (std::optional<size_t> i = placementAt(positions, mx, my)) return static_cast<int>(*i);
    if (mx >= 0 && mx < kPanelWidth && my >= 0 && my < panelHeight) return std::nullopt;
    return kOutsideSlot;
}

Result<void> applySlotClick(ContainerSession& s, World& world, PlayerEntity& player, SlotList& list, int entry,
                            MouseButton button, ClickMode mode) {
    if (entry == kOutsideSlot) return clickOutside(s, world, player, button);
    // An entry that the list does not hold is ignored with success, which also protects the
    // indexing in both click handlers.
    if (entry < 0 || static_cast<size_t>(entry) >= list.count) return kOk;
    size_t i = static_cast<size_t>(entry);
    if (mode == ClickMode::Shift) return shiftClick(s, list, i);
    return normalClick(s, list, list.entries[i], button);
}

Result<void> containerSlotClick(ContainerSession& s, World& world, PlayerEntity& player,
                                std::span<const SlotPlacement> slotPositions, MouseButton button, float panelHeight,
                                ClickMode mode) {
    SlotList list = buildSlotList(s, world, player);
    std::optional<int> entry =
        slotHitTest(s, slotPositions.first(std::min(slotPositions.size(), list.count)), panelHeight);
    if (!entry) return kOk;
    if (auto e = prepareNewMap(s, world, player, list); !e) return e;
    // An error here returns before reportClick, so no click record is written and the connection's
    // copies are not refreshed.
    if (auto e = applySlotClick(s, world, player, list, *entry, button, mode); !e) return e;
    reportClick(s, *entry, button, mode);
    return kOk;
}

Result<void> containerScreenClick(ContainerSession& s, World& world, PlayerEntity& player, MouseButton button,
                                  ClickMode mode) {
    // Layout and slot list both come from openWindowContents on the same session, which keeps
    // their indices in step.
    const SlotLayout layout = windowLayout(openWindowContents(s, world));
    return containerSlotClick(s, world, player, layout.placements(), button, layout.panelHeight, mode);
}

} // namespace quarrow
