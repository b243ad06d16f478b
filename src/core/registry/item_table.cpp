// The rows of the item registry and the display-name rule for stacks.
#include "core/registry/item_table.h"

#include "core/registry/block_ids.h"
#include "core/registry/block_table.h"
#include "core/registry/item_ids.h"

namespace quarrow {

namespace {

// Defines the built-in items as a compile-time list and answers lookups on it. Each entry starts
// as a call to row and gains its extra properties through chained ItemRow methods. That list is
// then spread into two arrays indexed by id minus kFirstItemId, one with the full info and one
// with just the registry names, after a static check that the ids fit and strictly ascend. The
// functions at the end turn stacks into display names, names into ids and stored ids into current
// ones; they hand block ids over to the block table and keep no state of their own.
struct ItemRow {
    // The full item id, not an array index; the build functions subtract kFirstItemId when they
    // place the row.
    uint16_t id;
    ItemInfo info;

    // Like the other chained methods, works on a copy and returns it, so calls can be strung
    // together inside a constant expression. Each method replaces just its own field, so their
    // order in a chain does not matter, and a field whose method is not called keeps its ItemInfo
    // default.
    constexpr ItemRow damage(uint16_t v) const {
        ItemRow r = *this;
        r.info.maxDamage = v;
        return r;
    }
    // Stores kind and material as one value, so a row cannot get one without the other. The
    // material does not set the durability: a new tool row also needs its own damage call, as with
    // 250 on the iron tools.
    constexpr ItemRow tool(ToolKind k, ToolMaterial m) const {
        ItemRow r = *this;
        r.info.tool = ToolClass{k, m};
        return r;
    }
    // Sets slot and material together; as with tools, durability comes from a separate damage
    // call.
    constexpr ItemRow armor(ArmorSlot s, ArmorMaterial m) const {
        ItemRow r = *this;
        r.info.armor = ArmorClass{s, m};
        return r;
    }
    constexpr ItemRow food(uint8_t v) const {
        ItemRow r = *this;
        r.info.foodValue = v;
        return r;
    }
    constexpr ItemRow bucket(BucketContent c) const {
        ItemRow r = *this;
        r.info.bucketContent = c;
        return r;
    }
    constexpr ItemRow minecart(MinecartKind k) const {
        ItemRow r = *this;
        r.info.minecartKind = k;
        return r;
    }
    // Takes a block id, which fits in eight bits because block ids stay below 256. It is for items
    // whose own id differs from the block they put down, such as cake, item 354, which places
    // block::kCake.
    constexpr ItemRow places(uint8_t block) const {
        ItemRow r = *this;
        r.info.placesBlock = block;
        return r;
    }
    // Both discs share the display name "Music Disc"; the title stored here is what tells them
    // apart. The view does not own its text, so pass a string literal or something else that lives
    // as long as the program.
    constexpr ItemRow record(std::string_view title) const {
        ItemRow r = *this;
        r.info.recordTitle = title;
        return r;
    }
};

// Fills in what every entry must state. The icon is optional because an item may have no single
// one, as with dye, which passes nullopt. The two names are kept as views, so they must be
// literals or equally long-lived text.
constexpr ItemRow row(uint16_t id, std::string_view registryName, std::string_view displayName,
                      std::optional<uint8_t> icon, uint8_t maxStackSize) {
    // The empty braces give info its default values, so properties the entry does not mention are
    // well defined.
    ItemRow r{id, {}};
    r.info.registryName = registryName;
    r.info.displayName = displayName;
    r.info.icon = icon;
    r.info.maxStackSize = maxStackSize;
    return r;
}

// id, registry name, display name, icon, stack size, then what the item has.
// clang-format off
constexpr ItemRow kItemRows[] = {
    row(256, "shovel_iron", "Iron Shovel", 82, 1).damage(250).tool(ToolKind::Shovel, ToolMaterial::Iron),
    row(257, "pickaxe_iron", "Iron Pickaxe", 98, 1).damage(250).tool(ToolKind::Pickaxe, ToolMaterial::Iron),
    row(258, "axe_iron", "Iron Axe", 114, 1).damage(250).tool(ToolKind::Axe, ToolMaterial::Iron),
    row(259, "flint_and_steel", "Flint and Steel", 5, 1).damage(64),
    row(260, "apple", "Apple", 10, 1).food(4),
    row(261, "bow", "Bow", 21, 1),
    row(262, "arrow", "Arrow", 37, 64),
    row(263, "coal", "", 7, 64),
    row(264, "diamond", "Diamond", 55, 64),
    row(265, "ingot_iron", "Iron Ingot", 23, 64),
    row(266, "ingot_gold", "Gold Ingot", 39, 64),
    row(267, "sword_iron", "Iron Sword", 66, 1).damage(250).tool(ToolKind::Sword, ToolMaterial::Iron),
    row(268, "sword_wood", "Wooden Sword", 64, 1).damage(59).tool(ToolKind::Sword, ToolMaterial::Wood),
    row(269, "shovel_wood", "Wooden Shovel", 80, 1).damage(59).tool(ToolKind::Shovel, ToolMaterial::Wood),
    row(270, "pickaxe_wood", "Wooden Pickaxe", 96, 1).damage(59).tool(ToolKind::Pickaxe, ToolMaterial::Wood),
    row(271, "axe_wood", "Wooden Axe", 112, 1).damage(59).tool(ToolKind::Axe, ToolMaterial::Wood),
    row(272, "sword_stone", "Stone Sword", 65, 1).damage(131).tool(ToolKind::Sword, ToolMaterial::Stone),
    row(273, "shovel_stone", "Stone Shovel", 81, 1).damage(131).tool(ToolKind::Shovel, ToolMaterial::Stone),
    row(274, "pickaxe_stone", "Stone Pickaxe", 97, 1).damage(131).tool(ToolKind::Pickaxe, ToolMaterial::Stone),
    row(275, "axe_stone", "Stone Axe", 113, 1).damage(131).tool(ToolKind::Axe, ToolMaterial::Stone),
    row(276, "sword_diamond", "Diamond Sword", 67, 1).damage(1561).tool(ToolKind::Sword, ToolMaterial::Diamond),
    row(277, "shovel_diamond", "Diamond Shovel", 83, 1).damage(1561).tool(ToolKind::Shovel, ToolMaterial::Diamond),
    row(278, "pickaxe_diamond", "Diamond Pickaxe", 99, 1).damage(1561).tool(ToolKind::Pickaxe, ToolMaterial::Diamond),
    row(279, "axe_diamond", "Diamond Axe", 115, 1).damage(1561).tool(ToolKind::Axe, ToolMaterial::Diamond),
    row(280, "stick", "Stick", 53, 64),
    row(281, "bowl", "Bowl", 71, 64),
    row(282, "mushroom_stew", "Mushroom Stew", 72, 1).food(10),
    row(283, "sword_gold", "Golden Sword", 68, 1).damage(32).tool(ToolKind::Sword, ToolMaterial::Gold),
    row(284, "shovel_gold", "Golden Shovel", 84, 1).damage(32).tool(ToolKind::Shovel, ToolMaterial::Gold),
    row(285, "pickaxe_gold", "Golden Pickaxe", 100, 1).damage(32).tool(ToolKind::Pickaxe, ToolMaterial::Gold),
    row(286, "axe_gold", "Golden Axe", 116, 1).damage(32).tool(ToolKind::Axe, ToolMaterial::Gold),
    row(287, "string", "String", 8, 64),
    row(288, "feather", "Feather", 24, 64),
    row(289, "gunpowder", "Gunpowder", 40, 64),
    row(290, "hoe_wood", "Wooden Hoe", 128, 1).damage(59).tool(ToolKind::Hoe, ToolMaterial::Wood),
    row(291, "hoe_stone", "Stone Hoe", 129, 1).damage(131).tool(ToolKind::Hoe, ToolMaterial::Stone),
    row(292, "hoe_iron", "Iron Hoe", 130, 1).damage(250).tool(ToolKind::Hoe, ToolMaterial::Iron),
    row(293, "hoe_diamond", "Diamond Hoe", 131, 1).damage(1561).tool(ToolKind::Hoe, ToolMaterial::Diamond),
    row(294, "hoe_gold", "Golden Hoe", 132, 1).damage(32).tool(ToolKind::Hoe, ToolMaterial::Gold),
    row(295, "seeds", "Seeds", 9, 64),
    row(296, "wheat", "Wheat", 25, 64),
    row(297, "bread", "Bread", 41, 1).food(5),
    row(298, "helmet_leather", "Leather Cap", 0, 1).damage(33).armor(ArmorSlot::Helmet, ArmorMaterial::Leather),
    row(299, "chestplate_leather", "Leather Tunic", 16, 1).damage(48).armor(ArmorSlot::Chestplate, ArmorMaterial::Leather),
    row(300, "leggings_leather", "Leather Pants", 32, 1).damage(45).armor(ArmorSlot::Leggings, ArmorMaterial::Leather),
    row(301, "boots_leather", "Leather Boots", 48, 1).damage(39).armor(ArmorSlot::Boots, ArmorMaterial::Leather),
    row(302, "helmet_chain", "Chain Helmet", 1, 1).damage(66).armor(ArmorSlot::Helmet, ArmorMaterial::Chain),
    row(303, "chestplate_chain", "Chain Chestplate", 17, 1).damage(96).armor(ArmorSlot::Chestplate, ArmorMaterial::Chain),
    row(304, "leggings_chain", "Chain Leggings", 33, 1).damage(90).armor(ArmorSlot::Leggings, ArmorMaterial::Chain),
    row(305, "boots_chain", "Chain Boots", 49, 1).damage(78).armor(ArmorSlot::Boots, ArmorMaterial::Chain),
    row(306, "helmet_iron", "Iron Helmet", 2, 1).damage(132).armor(ArmorSlot::Helmet, ArmorMaterial::Iron),
    row(307, "chestplate_iron", "Iron Chestplate", 18, 1).damage(192).armor(ArmorSlot::Chestplate, ArmorMaterial::Iron),
    row(308, "leggings_iron", "Iron Leggings", 34, 1).damage(180).armor(ArmorSlot::Leggings, ArmorMaterial::Iron),
    row(309, "boots_iron", "Iron Boots", 50, 1).damage(156).armor(ArmorSlot::Boots, ArmorMaterial::Iron),
    row(310, "helmet_diamond", "Diamond Helmet", 3, 1).damage(264).armor(ArmorSlot::Helmet, ArmorMaterial::Diamond),
    row(311, "chestplate_diamond", "Diamond Chestplate", 19, 1).damage(384).armor(ArmorSlot::Chestplate, ArmorMaterial::Diamond),
    row(312, "leggings_diamond", "Diamond Leggings", 35, 1).damage(360).armor(ArmorSlot::Leggings, ArmorMaterial::Diamond),
    row(313, "boots_diamond", "Diamond Boots", 51, 1).damage(312).armor(ArmorSlot::Boots, ArmorMaterial::Diamond),
    row(314, "helmet_gold", "Golden Helmet", 4, 1).damage(66).armor(ArmorSlot::Helmet, ArmorMaterial::Gold),
    row(315, "chestplate_gold", "Golden Chestplate", 20, 1).damage(96).armor(ArmorSlot::Chestplate, ArmorMaterial::Gold),
    row(316, "leggings_gold", "Golden Leggings", 36, 1).damage(90).armor(ArmorSlot::Leggings, ArmorMaterial::Gold),
    row(317, "boots_gold", "Golden boots", 52, 1).damage(78).armor(ArmorSlot::Boots, ArmorMaterial::Gold),
    row(318, "flint", "Flint", 6, 64),
    row(319, "pork_raw", "Raw Porkchop", 87, 1).food(3),
    row(320, "pork_cooked", "Cooked Porkchop", 88, 1).food(8),
    row(321, "painting", "Painting", 26, 64),
    row(322, "apple_gold", "Golden apple", 11, 1).food(42),
    row(323, "sign", "Sign", 42, 1),
    row(324, "door_wood", "Wooden Door", 43, 1),
    row(325, "bucket", "Bucket", 74, 1).bucket(BucketContent::Empty),
    row(326, "bucket_water", "Water Bucket", 75, 1).bucket(BucketContent::Water),
    row(327, "bucket_lava", "Lava bucket", 76, 1).bucket(BucketContent::Lava),
    row(328, "minecart", "Minecart", 135, 1).minecart(MinecartKind::Plain),
    row(329, "saddle", "Saddle", 104, 1),
    row(330, "door_iron", "Iron Door", 44, 1),
    row(331, "redstone", "Redstone", 56, 64).places(block::kRedstoneWire),
    row(332, "snowball", "Snowball", 14, 16),
    row(333, "boat", "Boat", 136, 1),
    row(334, "leather", "Leather", 103, 64),
    row(335, "bucket_milk", "Milk", 77, 1).bucket(BucketContent::Milk),
    row(336, "brick", "Brick", 22, 64),
    row(337, "clay_ball", "Clay", 57, 64),
    row(338, "reed", "Sugar Canes", 27, 64),
    row(339, "paper", "Paper", 58, 64),
    row(340, "book", "Book", 59, 64),
    row(341, "slime_ball", "Slimeball", 30, 64),
    row(342, "minecart_chest", "Minecart with Chest", 151, 1).minecart(MinecartKind::Chest),
    row(343, "minecart_furnace", "Minecart with Furnace", 167, 1).minecart(MinecartKind::Furnace),
    row(344, "egg", "Egg", 12, 16),
    row(345, "compass", "Compass", 54, 64),
    row(346, "fishing_rod", "Fishing Rod", 69, 1).damage(64),
    row(347, "clock", "Clock", 70, 64),
    row(348, "glowstone_dust", "Glowstone Dust", 73, 64),
    row(349, "fish_raw", "Raw Fish", 89, 1).food(2),
    row(350, "fish_cooked", "Cooked Fish", 90, 1).food(5),
    row(351, "dye", "", std::nullopt, 64),
    row(352, "bone", "Bone", 28, 64),
    row(353, "sugar", "Sugar", 13, 64),
    row(354, "cake", "Cake", 29, 1).places(block::kCake),
    row(355, "bed", "Bed", 45, 1),
    row(356, "repeater", "Redstone Repeater", 86, 64).places(block::kRepeaterOff),
    row(357, "cookie", "Cookie", 92, 8).food(1),
    row(358, "map", "Map", 60, 1),
    row(359, "shears", "Shears", 93, 1).damage(238),
    row(2256, "record_13", "Music Disc", 240, 1).record("13"),
    row(2257, "record_cat", "Music Disc", 241, 1).record("cat"),
};
// clang-format on
static_assert(std::size(kItemRows) == 106);

// Spreads the compact list over the whole id range, so a lookup by id is a plain index instead of
// a search. Ids without a row, such as those between 359 and 2256, keep a default ItemInfo.
constexpr std::array<ItemInfo, kItemTableSize> buildItemTable() {
    std::array<ItemInfo, kItemTableSize> table{};
    for (const ItemRow& row : kItemRows) {
        // Two rows with the same id would silently overwrite each other here; the strict ordering
        // check on the list rules that out.
        table[row.id - kFirstItemId] = row.info;
    }
    return table;
}

// Uses the same indexing as buildItemTable, so one offset addresses the same item in both arrays.
// Gaps stay empty strings, and isKnownItemId relies on that to tell a real item from an unused id.
constexpr std::array<std::string_view, kItemTableSize> buildItemNames() {
    std::array<std::string_view, kItemTableSize> names{};
    for (const ItemRow& row : kItemRows) {
        names[row.id - kFirstItemId] = row.info.registryName;
    }
    return names;
}

// Checks that ids lie within kFirstItemId to kLastItemId and rise strictly. Gaps are allowed, so
// 359 followed by 2256 passes, while a repeated or out-of-order id fails.
constexpr bool rowsAscendAndFit() {
    for (size_t i = 0; i < std::size(kItemRows); ++i) {
        if (kItemRows[i].id < kFirstItemId || kItemRows[i].id > kLastItemId) return false;
        // The i > 0 test comes first so that the first row is not compared with one before the
        // list. Using <= rather than < is what rejects duplicates.
        if (i > 0 && kItemRows[i].id <= kItemRows[i - 1].id) return false;
    }
    return true;
}
// Stops the build when a new row is misplaced, before the ids are used as array offsets.
static_assert(rowsAscendAndFit());

// Indexed directly by damage, so the order is part of the meaning: 0 is the ink sac and 15 is bone
// meal. The colours run in the same order as in kWoolNames, but wool reads its list backwards, so
// dye 4 (Lapis Lazuli) matches wool damage 11 (Blue Wool).
constexpr std::string_view kDyeNames[16] = {
    "Ink Sac",        "Rose Red",       "Cactus Green", "Cocoa Beans", "Lapis Lazuli", "Purple Dye",
    "Cyan Dye",       "Light Gray Dye", "Gray Dye",     "Pink Dye",    "Lime Dye",     "Dandelion Yellow",
    "Light Blue Dye", "Magenta Dye",    "Orange Dye",   "Bone Meal",
};

// Stored from black to white; read at 15 - colour.
constexpr std::string_view kWoolNames[16] = {
    "Black Wool",      "Red Wool",        "Green Wool",  "Brown Wool", "Blue Wool", "Purple Wool",
    "Cyan Wool",       "Light Gray Wool", "Gray Wool",   "Pink Wool",  "Lime Wool", "Yellow Wool",
    "Light Blue Wool", "Magenta Wool",    "Orange Wool", "Wool",
};

// Dye and coal are handled before the table because their names depend on damage, and a row can
// hold just one name.
std::string_view itemName(uint16_t id, uint16_t damage) {
    if (id == item::kDye) {
        // The mask keeps the index within the 16 names whatever the damage: 17 becomes 1 and reads
        // "Rose Red". Coal with damage 17, by contrast, is plain "Coal".
        return kDyeNames[damage & 15];
    }
    if (id == item::kCoal) {
        return damage == 1 ? "Charcoal" : "Coal"; // the whole damage, not masked
    }
    return itemInfo(id).displayName;
}

// Slabs and wool take their name from the low four bits of damage; other blocks use the name in
// their block row and ignore damage.
std::string_view blockName(uint8_t id, uint16_t damage) {
    // Double and single slabs share names. Values other than 1 and 2 fall to the default, so
    // damage 3 reads "Stone Slab", while 17 masks to 1 and reads "Sandstone Slab".
    if (id == block::kDoubleSlab || id == block::kSlab) {
        switch (damage & 15) {
        case 1: return "Sandstone Slab";
        case 2: return "Wooden Slab";
        default: return "Stone Slab";
        }
    }
    if (id == block::kWool) {
        // Damage 0 reads entry 15, "Wool", and damage 14 reads entry 1, "Red Wool". Masking before
        // the subtraction keeps the index from going below zero.
        return kWoolNames[15 - (damage & 15)];
    }
    return blockInfo(id).displayName;
}

} // namespace

// Being constexpr, both arrays are complete before any run-time initialisation starts, so start-up
// code can read them without depending on initialisation order.
constexpr std::array<ItemInfo, kItemTableSize> itemTable = buildItemTable();
constexpr std::array<std::string_view, kItemTableSize> builtinItemNames = buildItemNames();

// The isItem flag, not the size of the id, decides which names apply. Count and present are not
// looked at, so callers must deal with empty stacks themselves.
std::string_view itemDisplayName(const ItemStack& stack) {
    if (stack.isItem) {
        return itemName(stack.id, stack.damage);
    }
    // The mask keeps the id inside the 256 block rows. A stack with id 300 but isItem false would
    // therefore be named as block 44.
    return blockName(static_cast<uint8_t>(stack.id & 0xFF), stack.damage);
}

// Compares registry names exactly, including case, and never display names: "record_cat" gives
// 2257 but "Music Disc" gives nothing. It walks the whole list, so the cost grows with the number
// of rows.
std::optional<uint16_t> findItemByName(std::string_view name) {
    if (name.empty()) {
        return std::nullopt;
    }
    for (const ItemRow& row : kItemRows) {
        if (row.info.registryName == name) {
            return row.id;
        }
    }
    return std::nullopt;
}

// Accepts both blocks and items. Air does not count as an item, and neither do block ids from
// kBlockKindCount (97) up to the first item id, which have just the default row.
bool isKnownItemId(uint16_t id) {
    if (id < kFirstItemId) return id != block::kAir && id < kBlockKindCount;
    // The range test must stay ahead of the array read, since an id above kLastItemId would index
    // past the end. Within range, an id such as 360 is rejected because its name slot is empty.
    return id <= kLastItemId && !builtinItemNames[id - kFirstItemId].empty();
}

// Maps an id from saved data to the current one by its registry name, so that saves survive
// renumbering. A key that no longer matches gives nullopt, not the old id, and the caller has to
// handle that.
std::optional<uint16_t> resolveStoredItemId(uint16_t storedId, std::string_view key) {
    // Without a key there is nothing to translate by, so the number is returned as it is, without
    // checking that it is known.
    if (key.empty()) return storedId;
    // With a key, the stored number only chooses between blocks and items; the name alone gives
    // the result. A stored 300 with key "apple" resolves to 260, while a stored 5 with that key is
    // looked up among blocks.
    if (storedId < kFirstItemId) return findBlockByName(key);
    return findItemByName(key);
}

// Blocks have no stack size in their rows, so they share the fixed limit of 64; items use the size
// from their own row, for example 16 for snowballs.
uint8_t maxStackSizeOf(ItemRef ref) { return ref.isItem ? itemInfo(ref.id).maxStackSize : uint8_t{64}; }

} // namespace quarrow
