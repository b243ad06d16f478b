/*
 * Ties the named item constants to the built-in item table in both directions. A hand-written list
 * pairs each constant with the registry name its row must carry; one test then walks the list,
 * reads the row by id, finds the id again by name, and compares the length of the list with the
 * number of names the registry defines. The walk catches a constant that points at the wrong row,
 * and the count catches a row that has no entry in the list. A new built-in item therefore needs
 * its entry here as well as its row and constant.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string_view>

#include "core/registry/item_ids.h"
#include "core/registry/item_table.h"

namespace quarrow {
namespace {

// One expected pairing. It is an aggregate of plain values, so the whole list can be a
// compile-time constant, and the views point at string literals that live as long as the program.
struct NamedId {
    uint16_t id;
    std::string_view registryName;
};

// Every built-in kind, by the name code uses for it.
constexpr NamedId kNamedIds[] = {
    {item::kIronShovel, "shovel_iron"},
    {item::kIronPickaxe, "pickaxe_iron"},
    {item::kIronAxe, "axe_iron"},
    {item::kFlintAndSteel, "flint_and_steel"},
    {item::kApple, "apple"},
    {item::kBow, "bow"},
    {item::kArrow, "arrow"},
    {item::kCoal, "coal"},
    {item::kDiamond, "diamond"},
    {item::kIronIngot, "ingot_iron"},
    {item::kGoldIngot, "ingot_gold"},
    {item::kIronSword, "sword_iron"},
    {item::kWoodSword, "sword_wood"},
    {item::kWoodShovel, "shovel_wood"},
    {item::kWoodPickaxe, "pickaxe_wood"},
    {item::kWoodAxe, "axe_wood"},
    {item::kStoneSword, "sword_stone"},
    {item::kStoneShovel, "shovel_stone"},
    {item::kStonePickaxe, "pickaxe_stone"},
    {item::kStoneAxe, "axe_stone"},
    {item::kDiamondSword, "sword_diamond"},
    {item::kDiamondShovel, "shovel_diamond"},
    {item::kDiamondPickaxe, "pickaxe_diamond"},
    {item::kDiamondAxe, "axe_diamond"},
    {item::kStick, "stick"},
    {item::kBowl, "bowl"},
    {item::kMushroomStew, "mushroom_stew"},
    {item::kGoldSword, "sword_gold"},
    {item::kGoldShovel, "shovel_gold"},
    {item::kGoldPickaxe, "pickaxe_gold"},
    {item::kGoldAxe, "axe_gold"},
    {item::kString, "string"},
    {item::kFeather, "feather"},
    {item::kGunpowder, "gunpowder"},
    {item::kWoodHoe, "hoe_wood"},
    {item::kStoneHoe, "hoe_stone"},
    {item::kIronHoe, "hoe_iron"},
    {item::kDiamondHoe, "hoe_diamond"},
    {item::kGoldHoe, "hoe_gold"},
    {item::kSeeds, "seeds"},
    {item::kWheat, "wheat"},
    {item::kBread, "bread"},
    {item::kLeatherHelmet, "helmet_leather"},
    {item::kLeatherChestplate, "chestplate_leather"},
    {item::kLeatherLeggings, "leggings_leather"},
    {item::kLeatherBoots, "boots_leather"},
    {item::kChainHelmet, "helmet_chain"},
    {item::kChainChestplate, "chestplate_chain"},
    {item::kChainLeggings, "leggings_chain"},
    {item::kChainBoots, "boots_chain"},
    {item::kIronHelmet, "helmet_iron"},
    {item::kIronChestplate, "chestplate_iron"},
    {item::kIronLeggings, "leggings_iron"},
    {item::kIronBoots, "boots_iron"},
    {item::kDiamondHelmet, "helmet_diamond"},
    {item::kDiamondChestplate, "chestplate_diamond"},
    {item::kDiamondLeggings, "leggings_diamond"},
    {item::kDiamondBoots, "boots_diamond"},
    {item::kGoldHelmet, "helmet_gold"},
    {item::kGoldChestplate, "chestplate_gold"},
    {item::kGoldLeggings, "leggings_gold"},
    {item::kGoldBoots, "boots_gold"},
    {item::kFlint, "flint"},
    {item::kRawPork, "pork_raw"},
    {item::kCookedPork, "pork_cooked"},
    {item::kPainting, "painting"},
    {item::kGoldenApple, "apple_gold"},
    {item::kSign, "sign"},
    {item::kWoodDoor, "door_wood"},
    {item::kBucket, "bucket"},
    {item::kWaterBucket, "bucket_water"},
    {item::kLavaBucket, "bucket_lava"},
    {item::kMinecart, "minecart"},
    {item::kSaddle, "saddle"},
    {item::kIronDoor, "door_iron"},
    {item::kRedstone, "redstone"},
    {item::kSnowball, "snowball"},
    {item::kBoat, "boat"},
    {item::kLeather, "leather"},
    {item::kMilkBucket, "bucket_milk"},
    {item::kBrick, "brick"},
    {item::kClayBall, "clay_ball"},
    {item::kReed, "reed"},
    {item::kPaper, "paper"},
    {item::kBook, "book"},
    {item::kSlimeBall, "slime_ball"},
    {item::kChestMinecart, "minecart_chest"},
    {item::kFurnaceMinecart, "minecart_furnace"},
    {item::kEgg, "egg"},
    {item::kCompass, "compass"},
    {item::kFishingRod, "fishing_rod"},
    {item::kClock, "clock"},
    {item::kGlowstoneDust, "glowstone_dust"},
    {item::kRawFish, "fish_raw"},
    {item::kCookedFish, "fish_cooked"},
    {item::kDye, "dye"},
    {item::kBone, "bone"},
    {item::kSugar, "sugar"},
    {item::kCake, "cake"},
    {item::kBed, "bed"},
    {item::kRepeater, "repeater"},
    {item::kCookie, "cookie"},
    {item::kMap, "map"},
    {item::kShears, "shears"},
    {item::kRecord13, "record_13"},
    {item::kRecordCat, "record_cat"},
};

// The three checks in the loop and the count after it depend on each other: distinct ids with
// matching names show that the entries are right, and equal sizes then show that none is missing.
TEST(ItemIds, EachNameIsTheTableRowWithItsRegistryName) {
    // Ids already met. Without this set, an entry pasted twice could hide a forgotten one, since
    // the final count compares sizes alone: two entries for one id and none for another still add
    // up to the right total.
    std::set<uint16_t> seen;
    for (const NamedId& named : kNamedIds) {
        EXPECT_TRUE(seen.insert(named.id).second) << named.registryName;
        // Forward direction, id to row. A constant that landed in a gap of the table would read a
        // row with an empty name and fail here.
        EXPECT_EQ(itemInfo(named.id).registryName, named.registryName) << named.id;
        // Reverse direction, name to id. The result is an optional, so a name that is not found
        // differs from every id, and a name that leads to another row shows that row's number.
        EXPECT_EQ(findItemByName(named.registryName), std::optional<uint16_t>(named.id)) << named.registryName;
    }
    // No defined row is left without a name here.
    const auto defined = std::count_if(builtinItemNames.begin(), builtinItemNames.end(),
                                       [](std::string_view name) { return !name.empty(); });
    // The count is signed, so it is cast before the comparison with an unsigned size. Gaps in the
    // id range hold empty names and were not counted.
    EXPECT_EQ(static_cast<size_t>(defined), std::size(kNamedIds));
}

} // namespace
} // namespace quarrow
