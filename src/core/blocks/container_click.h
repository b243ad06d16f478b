// Mouse clicks on the slots of an open container screen: the hit test, the
// slot list of each screen, the rules that move stacks between a slot and
// the cursor, crafting and furnace results, and the window-click report a
// client on a server sends afterwards.
//
// The core knows nothing of the client or the network: the part of the
// client's state that a click reads and writes is gathered in
// ContainerSession, and the report is left in it as a plain record for the
// connection code to encode.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

#include "core/blocks/server_window.h"
#include "core/error.h"
#include "core/gui_scale.h"
#include "core/registry/item_kinds.h"
#include "core/registry/item_stack.h"
#include "core/types.h"

namespace quarrow {

struct ContainerSession;
struct MinecartEntity;
struct PlayerEntity;
struct World;

enum class SlotKind : uint8_t {
    Plain = 0,
    Armor = 1,
    CraftingCell = 2,
    CraftingOutput = 3,
    FurnaceOutput = 4,
    ContainerStorage = 5,
};

struct SlotRef {
    ItemStack* stack = nullptr; // none for the crafting output
    SlotKind kind = SlotKind::Plain;
    std::optional<ArmorSlot> armorSlot; // armour entries only
};

inline constexpr size_t kMaxSlotEntries = 90; // a double chest and the player's 36
inline constexpr int kOutsideSlot = -999;
inline constexpr int kPanelWidth = 176;

struct SlotList {
    std::array<SlotRef, kMaxSlotEntries> entries{};
    size_t count = 0;
    ItemStack* grid = nullptr; // the crafting grid's cells, row by row
    int gridCells = 0;
    int gridWidth = 0;
    int containerSlotCount = 0; // leading entries a shift-click from the inventory fills
    std::optional<uint16_t> newMapId;

    void append(SlotRef ref) {
        if (count < kMaxSlotEntries) entries[count++] = ref;
    }
};

void appendCraftingSlots(SlotList& list, ItemStack* cells, int cellCount, int width);

// The screens a container window shows, each with its own slot layout.
enum class WindowKind : uint8_t {
    Inventory = 0,
    CraftingTable = 1,
    Chest = 2,
    Furnace = 3,
    Dispenser = 4,
    StorageMinecart = 5,
};

// What an open window shows, its records already found: the slots of the
// chest (both halves of a double chest), dispenser, furnace (input, fuel,
// output) or storage minecart, or the crafting grid of the inventory (4
// cells) or of the crafting table (9).
struct WindowContents {
    WindowKind kind = WindowKind::Inventory;
    std::span<ItemStack> storage;
    std::span<ItemStack> secondStorage;
    ItemStack* grid = nullptr;
};

// The window's slots in the order its screen lays them out and the wire
// numbers them: the window's own, then the player's storage rows and hotbar.
SlotList windowSlotList(const WindowContents& window, PlayerEntity& player);

// The screen that is open, its records looked up afresh from the
// selections in the order furnace, chest, dispenser, storage minecart,
// crafting table, inventory: a record gone since is never read.
WindowContents openWindowContents(ContainerSession& session, World& world);

// Where a slot's stack lives.
enum class SlotSource : uint8_t {
    Inventory = 0,      // the player's 36 slots, hotbar first
    CraftingGrid = 1,   // the screen's grid, row by row
    CraftingResult = 2, // index 0
    Armor = 3,          // 0..3, the player's slots 36..39
    FurnaceInput = 4,   // index 0
    FurnaceFuel = 5,    // index 1
    FurnaceOutput = 6,  // index 2
    Chest = 7,          // 0..53; 27 and up is a large chest's second half
    Dispenser = 8,
    StorageMinecart = 9,
};

// One slot of a screen: its 16 x 16 icon corner relative to the panel's
// top-left corner, in scaled units.
struct SlotPlacement {
    uint64_t index = 0;
    float x = 0;
    float y = 0;
    SlotSource source = SlotSource::Inventory;
};

// A screen's slots in the order of its slot list (and of the window slots a
// server numbers), with the panel height the screen centres.
struct SlotLayout {
    std::array<SlotPlacement, kMaxSlotEntries> entries{};
    size_t count = 0;
    float panelHeight = 166;

    void append(SlotPlacement p) {
        if (count < kMaxSlotEntries) entries[count++] = p;
    }
    std::span<const SlotPlacement> placements() const { return {entries.data(), count}; }
};

inline constexpr float kPanelHeight = 166;

// The player's storage rows then the hotbar, rows from y = top, hotbar at hotbarY.
void playerInventoryLayout(SlotLayout& layout, float top, float hotbarY);
SlotLayout inventoryLayout();
SlotLayout craftingTableLayout();
SlotLayout furnaceLayout();
SlotLayout dispenserLayout();
// 3 to 6 rows of the chest or storage minecart, the player's block below them.
SlotLayout chestSlots(int rows, SlotSource source);
// The layout of a window: a chest with a second half takes six rows.
SlotLayout windowLayout(const WindowContents& window);

// The slot a placement shows; none for the crafting result, which
// findRecipe gives, or for an index its source does not have.
ItemStack* placementSlot(const WindowContents& window, PlayerEntity& player, const SlotPlacement& placement);

enum class MouseButton : uint8_t { Left, Right };
enum class ClickMode : uint8_t { Normal, Shift };

// What a client on a server reports after each click.
struct WindowClickRecord {
    uint8_t windowId = 0;
    int16_t slot = 0;
    bool rightButton = false;
    uint16_t actionNumber = 0;
    bool shift = false;
    ItemStack item; // the cursor after the click; absent when empty
};

// The client's connection as far as clicks are concerned.
struct ContainerConnection {
    bool playing = false; // reports are sent only in the play state
    std::optional<uint8_t> openWindowId;
    ServerWindow window;        // what the server's open window shows
    uint16_t actionCounter = 0; // incremented before each report
    ItemStack cursor;
    std::array<ItemStack, 4> inventoryGrid{};
    std::array<ItemStack, 9> tableGrid{};
    std::optional<WindowClickRecord> outgoing; // taken and encoded by the connection code
};

// The statistics and achievements a click counts; installed by the client's
// statistics code, each slot optional.
struct ContainerStatsHook {
    std::function<Result<void>(ItemRef item, int32_t amount)> addCrafted;
    std::function<Result<void>(int32_t amount)> addItemsDropped;
    std::function<Result<void>(std::string_view achievementKey)> grantAchievement;
};

// The part of the client's state that container clicks read and write.
struct ContainerSession {
    ItemStack cursor;
    std::array<ItemStack, 4> inventoryGrid{};
    std::array<ItemStack, 9> tableGrid{};
    bool craftingTableOpen = false;
    uint32_t openMinecartId = 0; // entity id of the open storage minecart, 0 for none
    std::optional<BlockPos> openChest;
    std::optional<BlockPos> openDispenser;
    std::optional<BlockPos> openFurnace;
    float mouseX = 0; // window pixels
    float mouseY = 0;
    std::optional<WindowSize> window;
    uint32_t guiScaleOption = 0;
    Dimension dimension = Dimension::Overworld;
    std::optional<ContainerConnection> connection; // absent in single player
    ContainerStatsHook stats;
};

// The storage minecart of that id while it lives; none for id 0.
MinecartEntity* openStorageMinecart(World& world, uint32_t entityId);

// The slot list of the screen that is open, in the order the screens lay
// their slots out.
SlotList buildSlotList(ContainerSession& session, World& world, PlayerEntity& player);

// One click of the mouse on an open container screen.
Result<void> containerSlotClick(ContainerSession& session, World& world, PlayerEntity& player,
                                std::span<const SlotPlacement> slotPositions, MouseButton button, float panelHeight,
                                ClickMode mode);

// A press on the open screen: its layout, found from the same records as
// its slot list, goes to containerSlotClick.
Result<void> containerScreenClick(ContainerSession& session, World& world, PlayerEntity& player, MouseButton button,
                                  ClickMode mode);

// The first placement whose 18 x 18 square (the icon and a one-unit border)
// holds the point (dx, dy) from the panel's corner; drawing and clicks share it.
std::optional<size_t> placementAt(std::span<const SlotPlacement> placements, float dx, float dy);

// The entry under the mouse (window pixels of the session), kOutsideSlot
// outside the panel, or nothing on the panel between slots.
std::optional<int> slotHitTest(const ContainerSession& session, std::span<const SlotPlacement> placements,
                               float panelHeight);

// The entry a click applies to (or kOutsideSlot), applied to a slot list
// already built; containerSlotClick is the hit test, this and the report.
Result<void> applySlotClick(ContainerSession& session, World& world, PlayerEntity& player, SlotList& list, int entry,
                            MouseButton button, ClickMode mode);

} // namespace quarrow
