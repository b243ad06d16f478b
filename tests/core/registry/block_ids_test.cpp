/*
 * Ties the id constants in namespace block to the rows of the block table. One list pairs each
 * constant with its registry name, and a single test walks it, checking that no id repeats and
 * that lookups by id and by name agree with the pair. The list's length is compared with
 * kBlockKindCount at compile time, so adding a built-in kind means adding its line here as well.
 */
#include <gtest/gtest.h>

#include <set>
#include <string_view>

#include "core/registry/block_ids.h"
#include "core/registry/block_table.h"

namespace quarrow {
namespace {

// One expected pair. The name is a view of a string literal, which lives as long as the program,
// so nothing is copied and the list can be constexpr. Brace initialisation refuses a constant that
// does not fit uint8_t, so an id above 255 would not compile.
struct NamedId {
    uint8_t id;
    std::string_view registryName;
};

// Every built-in kind, by the name code uses for it.
constexpr NamedId kNamedIds[] = {
    {block::kAir, "air"},
    {block::kStone, "stone"},
    {block::kGrass, "grass"},
    {block::kDirt, "dirt"},
    {block::kCobblestone, "cobblestone"},
    {block::kPlanks, "planks"},
    {block::kSapling, "sapling"},
    {block::kBedrock, "bedrock"},
    {block::kFlowingWater, "flowing_water"},
    {block::kStillWater, "stationary_water"},
    {block::kFlowingLava, "flowing_lava"},
    {block::kStillLava, "stationary_lava"},
    {block::kSand, "sand"},
    {block::kGravel, "gravel"},
    {block::kGoldOre, "ore_gold"},
    {block::kIronOre, "ore_iron"},
    {block::kCoalOre, "ore_coal"},
    {block::kLog, "log"},
    {block::kLeaves, "leaves"},
    {block::kSponge, "sponge"},
    {block::kGlass, "glass"},
    {block::kLapisOre, "ore_lapis"},
    {block::kLapisBlock, "block_lapis"},
    {block::kDispenser, "dispenser"},
    {block::kSandstone, "sandstone"},
    {block::kNoteBlock, "note_block"},
    {block::kBed, "bed"},
    {block::kPoweredRail, "rail_powered"},
    {block::kDetectorRail, "rail_detector"},
    {block::kStickyPiston, "piston_sticky"},
    {block::kWeb, "web"},
    {block::kTallGrass, "tall_grass"},
    {block::kDeadBush, "dead_bush"},
    {block::kPiston, "piston"},
    {block::kPistonHead, "piston_head"},
    {block::kWool, "wool"},
    {block::kMovingPiston, "piston_moving"},
    {block::kDandelion, "dandelion"},
    {block::kRose, "rose"},
    {block::kBrownMushroom, "mushroom_brown"},
    {block::kRedMushroom, "mushroom_red"},
    {block::kGoldBlock, "block_gold"},
    {block::kIronBlock, "block_iron"},
    {block::kDoubleSlab, "slab_double"},
    {block::kSlab, "slab"},
    {block::kBrick, "brick"},
    {block::kTnt, "tnt"},
    {block::kBookshelf, "bookshelf"},
    {block::kMossyCobblestone, "cobblestone_mossy"},
    {block::kObsidian, "obsidian"},
    {block::kTorch, "torch"},
    {block::kFire, "fire"},
    {block::kMobSpawner, "mob_spawner"},
    {block::kWoodStairs, "stairs_wood"},
    {block::kChest, "chest"},
    {block::kRedstoneWire, "redstone_wire"},
    {block::kDiamondOre, "ore_diamond"},
    {block::kDiamondBlock, "block_diamond"},
    {block::kWorkbench, "workbench"},
    {block::kCrops, "crops"},
    {block::kFarmland, "farmland"},
    {block::kFurnace, "furnace"},
    {block::kBurningFurnace, "burning_furnace"},
    {block::kSignPost, "sign_post"},
    {block::kWoodDoor, "door_wood"},
    {block::kLadder, "ladder"},
    {block::kRail, "rail"},
    {block::kStoneStairs, "stairs_cobblestone"},
    {block::kWallSign, "wall_sign"},
    {block::kLever, "lever"},
    {block::kStonePlate, "pressure_plate_stone"},
    {block::kIronDoor, "door_iron"},
    {block::kWoodPlate, "pressure_plate_planks"},
    {block::kRedstoneOre, "ore_redstone"},
    {block::kGlowingRedstoneOre, "ore_redstone_glowing"},
    {block::kRedstoneTorchOff, "torch_redstone_off"},
    {block::kRedstoneTorchOn, "torch_redstone_on"},
    {block::kButton, "button"},
    {block::kSnowLayer, "snow_layer"},
    {block::kIce, "ice"},
    {block::kSnowBlock, "snow_block"},
    {block::kCactus, "cactus"},
    {block::kClay, "clay"},
    {block::kReed, "reed"},
    {block::kJukebox, "jukebox"},
    {block::kFence, "fence"},
    {block::kPumpkin, "pumpkin"},
    {block::kNetherrack, "netherrack"},
    {block::kSoulSand, "soul_sand"},
    {block::kGlowstone, "glowstone"},
    {block::kPortal, "portal"},
    {block::kJackOLantern, "jack_o_lantern"},
    {block::kCake, "cake"},
    {block::kRepeaterOff, "repeater_off"},
    {block::kRepeaterOn, "repeater_on"},
    {block::kLockedChest, "locked_chest"},
    {block::kTrapdoor, "trapdoor"},
};
// Stops the build when a kind is counted but not listed, or the reverse. It compares only the
// number of entries: a list that names one id twice and leaves out another still passes here and
// is caught by the set in the test.
static_assert(std::size(kNamedIds) == kBlockKindCount);

TEST(BlockIds, EachNameIsTheTableRowWithItsRegistryName) {
    std::set<uint8_t> seen;
    for (const NamedId& named : kNamedIds) {
        // insert reports false in second when the id is already in the set, which happens if two
        // constants share a value or one is listed twice.
        EXPECT_TRUE(seen.insert(named.id).second) << named.registryName;
        // The id is widened to int for the message, because a stream prints uint8_t as a
        // character.
        EXPECT_EQ(blockInfo(named.id).registryName, named.registryName) << int{named.id};
        // The reverse lookup also guards against repeated names: if two rows shared one, the
        // search could return only one of their ids, and the other pair would fail.
        EXPECT_EQ(findBlockByName(named.registryName), std::optional<uint8_t>(named.id)) << named.registryName;
    }
}

} // namespace
} // namespace quarrow
