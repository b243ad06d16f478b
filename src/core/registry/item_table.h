// The item registry: one static, read-only row per item id 256..2303
// (row = id - 256). Ids the game does not define, and every id outside that
// range, read the default row, so an id from a file or a peer never indexes
// past the table.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/registry/item_kinds.h"
#include "core/registry/item_stack.h"

namespace quarrow {

inline constexpr uint16_t kFirstItemId = 256;
inline constexpr size_t kItemTableSize = 2048;
inline constexpr uint16_t kLastItemId = kFirstItemId + kItemTableSize - 1; // 2303

struct ToolClass {
    ToolKind kind;
    ToolMaterial material;
    friend constexpr bool operator==(const ToolClass&, const ToolClass&) = default;
};

struct ArmorClass {
    ArmorSlot slot;
    ArmorMaterial material;
    friend constexpr bool operator==(const ArmorClass&, const ArmorClass&) = default;
};

struct ItemInfo {
    std::string_view registryName; // e.g. "shovel_iron"
    std::string_view displayName;  // empty for coal and dye: itemDisplayName builds those
    std::optional<std::string_view> recordTitle;
    std::optional<uint16_t> maxDamage; // durability; damage counts up to it
    std::optional<uint8_t> icon;       // tile in the item atlas
    std::optional<ToolClass> tool;
    std::optional<ArmorClass> armor;
    std::optional<uint8_t> placesBlock;
    std::optional<BucketContent> bucketContent;
    std::optional<MinecartKind> minecartKind;
    std::optional<uint8_t> foodValue; // health restored when eaten
    uint8_t maxStackSize = 64;
};

inline constexpr ItemInfo defaultItemInfo{};

extern const std::array<ItemInfo, kItemTableSize> itemTable;

// The registry name of every row, empty for undefined rows. Item stacks are
// saved with their name only when the id has no entry here.
extern const std::array<std::string_view, kItemTableSize> builtinItemNames;

inline const ItemInfo& itemInfo(uint16_t id) {
    if (id < kFirstItemId || id > kLastItemId) {
        return defaultItemInfo;
    }
    return itemTable[id - kFirstItemId];
}

// The name shown for a stack: coal, dye, wool and slabs by their damage,
// everything else by its row. Views static text; never empty-allocates.
std::string_view itemDisplayName(const ItemStack& stack);

// The id of the defined item whose registry name is name; used by commands
// and by stacks saved under their name.
std::optional<uint16_t> findItemByName(std::string_view name);

// The id names a game block (air is none) or a defined item.
bool isKnownItemId(uint16_t id);

// The id of a stored stack: a non-empty registry key decides, looked up
// among the block names for a stored id below 256 and among the item names
// for the rest; without a key the stored id stands. None when the key names
// no row. The id that comes back may still be unknown (isKnownItemId).
std::optional<uint16_t> resolveStoredItemId(uint16_t storedId, std::string_view key);

// The largest stack of the block or item the reference names; blocks stack to 64.
uint8_t maxStackSizeOf(ItemRef ref);

} // namespace quarrow
