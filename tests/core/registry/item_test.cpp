/*
 * Checks the item table row by row and the two queries built on it, the display name and the stack
 * limit. Rows are reached by id less the first item id, and ids without an item read as a default
 * row rather than fail, so callers get a usable answer for any 16-bit id. Display names depend on
 * id, damage and whether the stack holds a block or an item, because the two kinds number their
 * ids separately. Values are written out by hand, so a change to the table data must be repeated
 * here on purpose.
 */
#include <gtest/gtest.h>

#include <set>

#include "core/registry/block_table.h"
#include "core/registry/item_ids.h"
#include "core/registry/item_table.h"

namespace quarrow {
namespace {

// The two helpers differ in the second field alone, which marks the id as an item's or a block's.
// The same number can mean different things under each.
ItemStack itemStack(uint16_t id, uint16_t damage) { return ItemStack{id, true, damage, 1, true}; }
ItemStack blockStack(uint16_t id, uint16_t damage) { return ItemStack{id, false, damage, 1, true}; }

// Walks the table by row instead of by id, so gaps are visited too and the mapping between row and
// id is itself under test.
TEST(ItemRegistry, NamesRoundTripAndMatchBuiltinList) {
    std::set<std::string_view> seen;
    int defined = 0;
    for (size_t row = 0; row < kItemTableSize; ++row) {
        const uint16_t id = static_cast<uint16_t>(kFirstItemId + row);
        const ItemInfo& info = itemInfo(id);
        // Compares addresses, not contents: the lookup must hand out the row in the table itself,
        // and an offset slip onto a similar row would show.
        EXPECT_EQ(&info, &itemTable[row]);
        // The name list runs parallel to the table, gap for gap, so this comes before undefined
        // rows are skipped.
        EXPECT_EQ(builtinItemNames[row], info.registryName) << id;
        if (info.registryName.empty()) {
            continue;
        }
        ++defined;
        EXPECT_TRUE(seen.insert(info.registryName).second) << info.registryName;
        EXPECT_EQ(findItemByName(info.registryName), std::optional<uint16_t>(id));
    }
    // A fixed total, since the loop alone would still pass if a row lost its name in both the
    // table and the name list.
    EXPECT_EQ(defined, 106);
    EXPECT_EQ(findItemByName("shovel_iron"), std::optional<uint16_t>(256));
    EXPECT_EQ(findItemByName("record_cat"), std::optional<uint16_t>(2257));
    // Gaps carry empty names, so a plain search for the empty string would match the first gap; it
    // must find nothing.
    EXPECT_EQ(findItemByName(""), std::nullopt);
    EXPECT_EQ(findItemByName("stone"), std::nullopt); // a block, not an item
}

TEST(ItemRegistry, EachNamedIdIsTheRowWithItsName) {
    const std::pair<uint16_t, std::string_view> named[] = {
        {item::kArrow, "arrow"},
        {item::kString, "string"},
        {item::kFeather, "feather"},
        {item::kGunpowder, "gunpowder"},
        {item::kSeeds, "seeds"},
        {item::kRawPork, "pork_raw"},
        {item::kCookedPork, "pork_cooked"},
        {item::kPainting, "painting"},
        {item::kSnowball, "snowball"},
        {item::kLeather, "leather"},
        {item::kSlimeBall, "slime_ball"},
        {item::kEgg, "egg"},
        {item::kDye, "dye"},
        {item::kBone, "bone"},
        {item::kShears, "shears"},
        {item::kRecord13, "record_13"},
        {item::kRecordCat, "record_cat"},
    };
    for (auto [id, name] : named) EXPECT_EQ(itemInfo(id).registryName, name) << id;
}

TEST(ItemRegistry, UndefinedAndOutOfRangeIdsReadTheDefaultRow) {
    // Covers ids below the table, gaps between its rows, the places next to the two records at
    // 2256 and 2257, and ids past its end up to the 16-bit maximum.
    for (uint16_t id : {0, 1, 255, 360, 1000, 2255, 2258, 2303, 2304, 40000, 65535}) {
        const ItemInfo& info = itemInfo(id);
        SCOPED_TRACE(id);
        EXPECT_TRUE(info.registryName.empty());
        EXPECT_TRUE(info.displayName.empty());
        EXPECT_EQ(info.maxStackSize, 64);
        // These are optionals, so the test is for presence: a stored 0 would count as set and
        // fail.
        EXPECT_FALSE(info.maxDamage || info.icon || info.tool || info.armor || info.placesBlock || info.bucketContent ||
                     info.minecartKind || info.foodValue || info.recordTitle);
        EXPECT_EQ(itemDisplayName(itemStack(id, 0)), "");
    }
    // Past the end the answer is the shared default row itself, not a copy.
    EXPECT_EQ(&itemInfo(2304), &defaultItemInfo);
}

TEST(ItemRegistry, SampleRows) {
    const ItemInfo& pick = itemInfo(278);
    EXPECT_EQ(pick.registryName, "pickaxe_diamond");
    EXPECT_EQ(pick.maxDamage, std::optional<uint16_t>(1561));
    EXPECT_EQ(pick.icon, std::optional<uint8_t>(99));
    EXPECT_EQ(pick.tool, (std::optional<ToolClass>(ToolClass{ToolKind::Pickaxe, ToolMaterial::Diamond})));
    EXPECT_EQ(pick.maxStackSize, 1);

    const ItemInfo& boots = itemInfo(317);
    EXPECT_EQ(boots.displayName, "Golden boots");
    EXPECT_EQ(boots.armor, (std::optional<ArmorClass>(ArmorClass{ArmorSlot::Boots, ArmorMaterial::Gold})));
    EXPECT_EQ(boots.maxDamage, std::optional<uint16_t>(78));

    EXPECT_EQ(itemInfo(327).displayName, "Lava bucket");
    EXPECT_EQ(itemInfo(327).bucketContent, std::optional<BucketContent>(BucketContent::Lava));
    EXPECT_EQ(itemInfo(343).minecartKind, std::optional<MinecartKind>(MinecartKind::Furnace));
    EXPECT_EQ(itemInfo(356).placesBlock, std::optional<uint8_t>(93));
    EXPECT_EQ(itemInfo(357).foodValue, std::optional<uint8_t>(1));
    EXPECT_EQ(itemInfo(357).maxStackSize, 8);
    EXPECT_EQ(itemInfo(332).maxStackSize, 16);
    EXPECT_EQ(itemInfo(322).foodValue, std::optional<uint8_t>(42));
    // The row holds no icon at all for this item, whose name also varies with damage.
    EXPECT_EQ(itemInfo(351).icon, std::nullopt);
    EXPECT_EQ(itemInfo(359).maxDamage, std::optional<uint16_t>(238));

    // Both records show the same name, so the title is what tells them apart.
    EXPECT_EQ(itemInfo(2256).displayName, "Music Disc");
    EXPECT_EQ(itemInfo(2257).displayName, "Music Disc");
    EXPECT_EQ(itemInfo(2256).recordTitle, std::optional<std::string_view>("13"));
    EXPECT_EQ(itemInfo(2257).recordTitle, std::optional<std::string_view>("cat"));
    EXPECT_EQ(itemInfo(2257).icon, std::optional<uint8_t>(241));
}

TEST(ItemRegistry, DisplayNamesOfDamageVariants) {
    struct Case {
        ItemStack stack;
        std::string_view name;
    };
    // Dye, wool and slab damage wraps at 16: dye 17 reads as 1, Rose Red. Coal does not wrap, so
    // 17 is plain Coal and 1 alone is Charcoal. Slab values with no name of their own fall back to
    // Stone Slab: 9 stays 9 and falls back, while 17 becomes 1, Sandstone. Tool damage is wear and
    // leaves the name alone.
    const Case cases[] = {
        {itemStack(263, 0), "Coal"},
        {itemStack(263, 1), "Charcoal"},
        {itemStack(263, 2), "Coal"},
        {itemStack(263, 17), "Coal"},
        {itemStack(351, 0), "Ink Sac"},
        {itemStack(351, 4), "Lapis Lazuli"},
        {itemStack(351, 15), "Bone Meal"},
        {itemStack(351, 17), "Rose Red"},
        {itemStack(351, 11), "Dandelion Yellow"},
        {blockStack(35, 0), "Wool"},
        {blockStack(35, 16), "Wool"},
        {blockStack(35, 1), "Orange Wool"},
        {blockStack(35, 8), "Light Gray Wool"},
        {blockStack(35, 14), "Red Wool"},
        {blockStack(35, 15), "Black Wool"},
        {blockStack(44, 0), "Stone Slab"},
        {blockStack(44, 1), "Sandstone Slab"},
        {blockStack(44, 2), "Wooden Slab"},
        {blockStack(44, 3), "Stone Slab"},
        {blockStack(44, 15), "Stone Slab"},
        {blockStack(44, 17), "Sandstone Slab"},
        {blockStack(43, 2), "Wooden Slab"},
        {blockStack(43, 9), "Stone Slab"},
        {blockStack(83, 0), "Sugar cane"},
        {itemStack(338, 0), "Sugar Canes"},
        {blockStack(1, 5), "Stone"},
        {blockStack(256 + 1, 0), "Stone"}, // the low byte names the block
        {blockStack(200, 0), ""},
        {itemStack(256, 3), "Iron Shovel"},
        {blockStack(91, 0), "Jack 'o' Lantern"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(itemDisplayName(c.stack), c.name) << c.stack.id << ":" << c.stack.damage;
    }
}

// Both sample blocks stack to 64. Items take the limit from their row, and 9999 lies past the
// table, so it gets the default row's 64.
TEST(ItemRegistry, MaxStackSizeOfBlocksAndItems) {
    EXPECT_EQ(maxStackSizeOf({1, false}), 64);
    EXPECT_EQ(maxStackSizeOf({92, false}), 64);
    EXPECT_EQ(maxStackSizeOf({354, true}), 1);
    EXPECT_EQ(maxStackSizeOf({344, true}), 16);
    EXPECT_EQ(maxStackSizeOf({9999, true}), 64);
}

} // namespace
} // namespace quarrow
