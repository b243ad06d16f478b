/*
 * Finds what a crafting grid makes by comparing it with two constant tables, one of shaped recipes
 * and one of shapeless ones. The cell, shaped and shapeless helpers turn the readable rows into
 * fixed records during compilation, and a static_assert over both tables stops the build on a
 * malformed row. At run time findRecipe tries the shaped table at each offset and in both mirror
 * orientations, then the shapeless table, and returns the first match as a stack. Nothing here is
 * modified after compilation and the grid is only read, so using up the ingredients is left to the
 * caller.
 */
#include "core/blocks/recipes.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>

#include "core/registry/block_ids.h"
#include "core/registry/item_ids.h"

namespace quarrow {

namespace {

// Ids below 256 are blocks. A damage given makes the cell match that damage only.
constexpr RecipeCell cell(uint16_t id) { return RecipeCell{ItemRef{id, id >= 256}, 0, false, true}; }
// Giving damage 0 is not the same as giving none: cell(block::kWool, 0) accepts only wool of
// damage 0, so the dyeing rows refuse wool that already has another damage, while
// cell(block::kWool) accepts any wool. For a result the difference vanishes, because shaped and
// shapeless copy the item and the damage and ignore the match flag.
constexpr RecipeCell cell(uint16_t id, uint16_t damage) {
    return RecipeCell{ItemRef{id, id >= 256}, damage, true, true};
}

// Ties a letter in a recipe's rows to the ingredient it stands for. A letter has meaning only
// within its own recipe, so 'A' can be planks in one row of the table and an iron ingot in the
// next. If a key lists the same letter twice, the later entry wins, since the search in shaped
// does not stop at the first hit.
struct KeyEntry {
    char letter;
    RecipeCell cell;
};

// Rows top first, one letter per cell, '-' for an absent cell.
constexpr ShapedRecipe shaped(RecipeCell result, uint8_t count, std::initializer_list<std::string_view> rows,
                              std::initializer_list<KeyEntry> key) {
    // Cells start out absent and '-' writes nothing, so both the gaps in a pattern and the unused
    // tail of the array keep this initial state. shapesAreSound checks the tail, and cellMatches
    // treats a gap as a slot that must be empty.
    ShapedRecipe recipe{};
    recipe.result = result.item;
    recipe.resultDamage = result.damage;
    recipe.resultCount = count;
    recipe.height = static_cast<uint8_t>(rows.size());
    // The first row sets the width for the whole recipe, so at least one row is required. Later
    // rows are compared with it below.
    recipe.width = static_cast<uint8_t>(rows.begin()->size());
    // Cells are packed row by row using the recipe's own width, not the width of a full grid: row
    // r, column c lands at r * width + c, the formula recipeMatchesAt reads back. The helmet
    // pattern "AAA", "A-A" fills indexes 0 to 5 with its gap at 4, while a sword, one cell wide,
    // uses just 0, 1 and 2.
    size_t index = 0;
    for (std::string_view row : rows) {
        for (char letter : row) {
            // A dash counts as known without a key entry; another letter becomes known only when
            // the key holds it.
            bool known = letter == '-';
            for (const KeyEntry& entry : key) {
                if (entry.letter == letter) {
                    recipe.cells[index] = entry.cell;
                    known = true;
                }
            }
            // Two slips are caught here: a letter missing from the key, and a row whose length
            // differs from the first. With "AAA" followed by "-B", the width starts at 3, the
            // second row has size 2, and the width drops to 0. Nothing sets it back, so the mark
            // lasts until the check.
            if (!known || row.size() != recipe.width) {
                recipe.width = 0; // a mistyped row; rejected by the check below the tables
            }
            // Absent cells advance the index too; otherwise every ingredient after a gap would
            // slide into the wrong place.
            ++index;
        }
    }
    return recipe;
}

// Packs the ingredients from index 0 in the order given. Each entry stands for one filled grid
// slot, so an ingredient needed twice is listed twice, as dye 15 is in row 24. A slot counts once
// however many items are stacked in it. The list must fit the record's cells; a longer one writes
// past the array, which constant evaluation rejects.
constexpr ShapelessRecipe shapeless(RecipeCell result, uint8_t count, std::initializer_list<RecipeCell> cells) {
    ShapelessRecipe recipe{};
    recipe.result = result.item;
    recipe.resultDamage = result.damage;
    recipe.resultCount = count;
    size_t index = 0;
    for (const RecipeCell& c : cells) {
        recipe.cells[index++] = c;
    }
    return recipe;
}

} // namespace

// clang-format off
constexpr std::array<ShapedRecipe, 115> shapedRecipes = {
    shaped(cell(item::kWoodSword), 1, {"A", "A", "B"}, {{'A', cell(block::kPlanks)}, {'B', cell(item::kStick)}}), // 0
    shaped(cell(item::kStoneSword), 1, {"A", "A", "B"}, {{'A', cell(block::kCobblestone)}, {'B', cell(item::kStick)}}), // 1
    shaped(cell(item::kIronSword), 1, {"A", "A", "B"}, {{'A', cell(item::kIronIngot)}, {'B', cell(item::kStick)}}), // 2
    shaped(cell(item::kDiamondSword), 1, {"A", "A", "B"}, {{'A', cell(item::kDiamond)}, {'B', cell(item::kStick)}}), // 3
    shaped(cell(item::kGoldSword), 1, {"A", "A", "B"}, {{'A', cell(item::kGoldIngot)}, {'B', cell(item::kStick)}}), // 4
    shaped(cell(item::kWoodPickaxe), 1, {"AAA", "-B-", "-B-"}, {{'A', cell(block::kPlanks)}, {'B', cell(item::kStick)}}), // 5
    shaped(cell(item::kStonePickaxe), 1, {"AAA", "-B-", "-B-"}, {{'A', cell(block::kCobblestone)}, {'B', cell(item::kStick)}}), // 6
    shaped(cell(item::kIronPickaxe), 1, {"AAA", "-B-", "-B-"}, {{'A', cell(item::kIronIngot)}, {'B', cell(item::kStick)}}), // 7
    shaped(cell(item::kDiamondPickaxe), 1, {"AAA", "-B-", "-B-"}, {{'A', cell(item::kDiamond)}, {'B', cell(item::kStick)}}), // 8
    shaped(cell(item::kGoldPickaxe), 1, {"AAA", "-B-", "-B-"}, {{'A', cell(item::kGoldIngot)}, {'B', cell(item::kStick)}}), // 9
    shaped(cell(item::kWoodShovel), 1, {"A", "B", "B"}, {{'A', cell(block::kPlanks)}, {'B', cell(item::kStick)}}), // 10
    shaped(cell(item::kStoneShovel), 1, {"A", "B", "B"}, {{'A', cell(block::kCobblestone)}, {'B', cell(item::kStick)}}), // 11
    shaped(cell(item::kIronShovel), 1, {"A", "B", "B"}, {{'A', cell(item::kIronIngot)}, {'B', cell(item::kStick)}}), // 12
    shaped(cell(item::kDiamondShovel), 1, {"A", "B", "B"}, {{'A', cell(item::kDiamond)}, {'B', cell(item::kStick)}}), // 13
    shaped(cell(item::kGoldShovel), 1, {"A", "B", "B"}, {{'A', cell(item::kGoldIngot)}, {'B', cell(item::kStick)}}), // 14
    shaped(cell(item::kWoodAxe), 1, {"AA", "AB", "-B"}, {{'A', cell(block::kPlanks)}, {'B', cell(item::kStick)}}), // 15
    shaped(cell(item::kStoneAxe), 1, {"AA", "AB", "-B"}, {{'A', cell(block::kCobblestone)}, {'B', cell(item::kStick)}}), // 16
    shaped(cell(item::kIronAxe), 1, {"AA", "AB", "-B"}, {{'A', cell(item::kIronIngot)}, {'B', cell(item::kStick)}}), // 17
    shaped(cell(item::kDiamondAxe), 1, {"AA", "AB", "-B"}, {{'A', cell(item::kDiamond)}, {'B', cell(item::kStick)}}), // 18
    shaped(cell(item::kGoldAxe), 1, {"AA", "AB", "-B"}, {{'A', cell(item::kGoldIngot)}, {'B', cell(item::kStick)}}), // 19
    shaped(cell(item::kWoodHoe), 1, {"AA", "-B", "-B"}, {{'A', cell(block::kPlanks)}, {'B', cell(item::kStick)}}), // 20
    shaped(cell(item::kStoneHoe), 1, {"AA", "-B", "-B"}, {{'A', cell(block::kCobblestone)}, {'B', cell(item::kStick)}}), // 21
    shaped(cell(item::kIronHoe), 1, {"AA", "-B", "-B"}, {{'A', cell(item::kIronIngot)}, {'B', cell(item::kStick)}}), // 22
    shaped(cell(item::kDiamondHoe), 1, {"AA", "-B", "-B"}, {{'A', cell(item::kDiamond)}, {'B', cell(item::kStick)}}), // 23
    shaped(cell(item::kGoldHoe), 1, {"AA", "-B", "-B"}, {{'A', cell(item::kGoldIngot)}, {'B', cell(item::kStick)}}), // 24
    shaped(cell(item::kLeatherHelmet), 1, {"AAA", "A-A"}, {{'A', cell(item::kLeather)}}), // 25
    shaped(cell(item::kIronHelmet), 1, {"AAA", "A-A"}, {{'A', cell(item::kIronIngot)}}), // 26
    shaped(cell(item::kDiamondHelmet), 1, {"AAA", "A-A"}, {{'A', cell(item::kDiamond)}}), // 27
    shaped(cell(item::kGoldHelmet), 1, {"AAA", "A-A"}, {{'A', cell(item::kGoldIngot)}}), // 28
    shaped(cell(item::kLeatherChestplate), 1, {"A-A", "AAA", "AAA"}, {{'A', cell(item::kLeather)}}), // 29
    shaped(cell(item::kIronChestplate), 1, {"A-A", "AAA", "AAA"}, {{'A', cell(item::kIronIngot)}}), // 30
    shaped(cell(item::kDiamondChestplate), 1, {"A-A", "AAA", "AAA"}, {{'A', cell(item::kDiamond)}}), // 31
    shaped(cell(item::kGoldChestplate), 1, {"A-A", "AAA", "AAA"}, {{'A', cell(item::kGoldIngot)}}), // 32
    shaped(cell(item::kLeatherLeggings), 1, {"AAA", "A-A", "A-A"}, {{'A', cell(item::kLeather)}}), // 33
    shaped(cell(item::kIronLeggings), 1, {"AAA", "A-A", "A-A"}, {{'A', cell(item::kIronIngot)}}), // 34
    shaped(cell(item::kDiamondLeggings), 1, {"AAA", "A-A", "A-A"}, {{'A', cell(item::kDiamond)}}), // 35
    shaped(cell(item::kGoldLeggings), 1, {"AAA", "A-A", "A-A"}, {{'A', cell(item::kGoldIngot)}}), // 36
    shaped(cell(item::kLeatherBoots), 1, {"A-A", "A-A"}, {{'A', cell(item::kLeather)}}), // 37
    shaped(cell(item::kIronBoots), 1, {"A-A", "A-A"}, {{'A', cell(item::kIronIngot)}}), // 38
    shaped(cell(item::kDiamondBoots), 1, {"A-A", "A-A"}, {{'A', cell(item::kDiamond)}}), // 39
    shaped(cell(item::kGoldBoots), 1, {"A-A", "A-A"}, {{'A', cell(item::kGoldIngot)}}), // 40
    shaped(cell(block::kPlanks), 4, {"A"}, {{'A', cell(block::kLog)}}), // 41
    shaped(cell(item::kStick), 4, {"A", "A"}, {{'A', cell(block::kPlanks)}}), // 42
    shaped(cell(block::kClay), 1, {"AA", "AA"}, {{'A', cell(item::kClayBall)}}), // 43
    shaped(cell(block::kWorkbench), 1, {"AA", "AA"}, {{'A', cell(block::kPlanks)}}), // 44
    shaped(cell(block::kSnowBlock), 1, {"AA", "AA"}, {{'A', cell(item::kSnowball)}}), // 45
    shaped(cell(block::kSandstone), 1, {"AA", "AA"}, {{'A', cell(block::kSand)}}), // 46
    shaped(cell(block::kBrick), 1, {"AA", "AA"}, {{'A', cell(item::kBrick)}}), // 47
    shaped(cell(block::kWool), 1, {"AA", "AA"}, {{'A', cell(item::kString)}}), // 48
    shaped(cell(block::kGlowstone), 1, {"AA", "AA"}, {{'A', cell(item::kGlowstoneDust)}}), // 49
    shaped(cell(block::kTorch), 4, {"A", "B"}, {{'A', cell(item::kCoal)}, {'B', cell(item::kStick)}}), // 50
    shaped(cell(block::kRedstoneTorchOn), 1, {"A", "B"}, {{'A', cell(item::kRedstone)}, {'B', cell(item::kStick)}}), // 51
    shaped(cell(block::kLever), 1, {"A", "B"}, {{'A', cell(item::kStick)}, {'B', cell(block::kCobblestone)}}), // 52
    shaped(cell(block::kJackOLantern), 1, {"A", "B"}, {{'A', cell(block::kPumpkin)}, {'B', cell(block::kTorch)}}), // 53
    shaped(cell(block::kButton), 1, {"A", "A"}, {{'A', cell(block::kStone)}}), // 54
    shaped(cell(block::kStonePlate), 1, {"AA"}, {{'A', cell(block::kStone)}}), // 55
    shaped(cell(block::kWoodPlate), 1, {"AA"}, {{'A', cell(block::kPlanks)}}), // 56
    shaped(cell(item::kRepeater), 1, {"ABA", "CCC"}, {{'A', cell(block::kRedstoneTorchOn)}, {'B', cell(item::kRedstone)}, {'C', cell(block::kStone)}}), // 57
    shaped(cell(item::kBow), 1, {"-AB", "A-B", "-AB"}, {{'A', cell(item::kStick)}, {'B', cell(item::kString)}}), // 58
    shaped(cell(item::kArrow), 4, {"A", "B", "C"}, {{'A', cell(item::kFlint)}, {'B', cell(item::kStick)}, {'C', cell(item::kFeather)}}), // 59
    shaped(cell(item::kSign), 1, {"AAA", "AAA", "-B-"}, {{'A', cell(block::kPlanks)}, {'B', cell(item::kStick)}}), // 60
    shaped(cell(item::kPainting), 1, {"AAA", "ABA", "AAA"}, {{'A', cell(item::kStick)}, {'B', cell(block::kWool)}}), // 61
    shaped(cell(item::kSugar), 1, {"A"}, {{'A', cell(item::kReed)}}), // 62
    shaped(cell(item::kPaper), 3, {"AAA"}, {{'A', cell(item::kReed)}}), // 63
    shaped(cell(item::kBook), 1, {"A", "A", "A"}, {{'A', cell(item::kPaper)}}), // 64
    shaped(cell(item::kBread), 1, {"AAA"}, {{'A', cell(item::kWheat)}}), // 65
    shaped(cell(item::kCookie), 8, {"ABA"}, {{'A', cell(item::kWheat)}, {'B', cell(item::kDye, 3)}}), // 66
    shaped(cell(item::kCake), 1, {"AAA", "BCB", "DDD"}, {{'A', cell(item::kMilkBucket)}, {'B', cell(item::kSugar)}, {'C', cell(item::kEgg)}, {'D', cell(item::kWheat)}}), // 67
    shaped(cell(item::kBed), 1, {"AAA", "BBB"}, {{'A', cell(block::kWool)}, {'B', cell(block::kPlanks)}}), // 68
    shaped(cell(item::kBowl), 4, {"A-A", "-A-"}, {{'A', cell(block::kPlanks)}}), // 69
    shaped(cell(item::kWoodDoor), 1, {"AA", "AA", "AA"}, {{'A', cell(block::kPlanks)}}), // 70
    shaped(cell(item::kIronDoor), 1, {"AA", "AA", "AA"}, {{'A', cell(item::kIronIngot)}}), // 71
    shaped(cell(block::kTrapdoor), 2, {"AAA", "AAA"}, {{'A', cell(block::kPlanks)}}), // 72
    shaped(cell(block::kLadder), 2, {"A-A", "AAA", "A-A"}, {{'A', cell(item::kStick)}}), // 73
    shaped(cell(block::kFence), 2, {"AAA", "AAA"}, {{'A', cell(item::kStick)}}), // 74
    shaped(cell(item::kBucket), 1, {"A-A", "-A-"}, {{'A', cell(item::kIronIngot)}}), // 75
    shaped(cell(item::kShears), 1, {"-A", "A-"}, {{'A', cell(item::kIronIngot)}}), // 76
    shaped(cell(item::kFlintAndSteel), 1, {"A-", "-B"}, {{'A', cell(item::kIronIngot)}, {'B', cell(item::kFlint)}}), // 77
    shaped(cell(block::kSlab, 3), 3, {"AAA"}, {{'A', cell(block::kCobblestone)}}), // 78
    shaped(cell(block::kSlab), 3, {"AAA"}, {{'A', cell(block::kStone)}}), // 79
    shaped(cell(block::kSlab, 1), 3, {"AAA"}, {{'A', cell(block::kSandstone)}}), // 80
    shaped(cell(block::kSlab, 2), 3, {"AAA"}, {{'A', cell(block::kPlanks)}}), // 81
    shaped(cell(block::kWoodStairs), 4, {"A--", "AA-", "AAA"}, {{'A', cell(block::kPlanks)}}), // 82
    shaped(cell(block::kStoneStairs), 4, {"A--", "AA-", "AAA"}, {{'A', cell(block::kCobblestone)}}), // 83
    shaped(cell(item::kMushroomStew), 1, {"A", "B", "C"}, {{'A', cell(block::kRedMushroom)}, {'B', cell(block::kBrownMushroom)}, {'C', cell(item::kBowl)}}), // 84
    shaped(cell(item::kMushroomStew), 1, {"A", "B", "C"}, {{'A', cell(block::kBrownMushroom)}, {'B', cell(block::kRedMushroom)}, {'C', cell(item::kBowl)}}), // 85
    shaped(cell(block::kFurnace), 1, {"AAA", "A-A", "AAA"}, {{'A', cell(block::kCobblestone)}}), // 86
    shaped(cell(block::kChest), 1, {"AAA", "A-A", "AAA"}, {{'A', cell(block::kPlanks)}}), // 87
    shaped(cell(block::kJukebox), 1, {"AAA", "ABA", "AAA"}, {{'A', cell(block::kPlanks)}, {'B', cell(item::kDiamond)}}), // 88
    shaped(cell(block::kDispenser), 1, {"AAA", "ABA", "ACA"}, {{'A', cell(block::kCobblestone)}, {'B', cell(item::kBow)}, {'C', cell(item::kRedstone)}}), // 89
    shaped(cell(item::kBoat), 1, {"A-A", "AAA"}, {{'A', cell(block::kPlanks)}}), // 90
    shaped(cell(block::kRail), 16, {"A-A", "ABA", "A-A"}, {{'A', cell(item::kIronIngot)}, {'B', cell(item::kStick)}}), // 91
    shaped(cell(block::kPoweredRail), 6, {"A-A", "ABA", "ACA"}, {{'A', cell(item::kGoldIngot)}, {'B', cell(item::kStick)}, {'C', cell(item::kRedstone)}}), // 92
    shaped(cell(block::kDetectorRail), 6, {"A-A", "ABA", "ACA"}, {{'A', cell(item::kIronIngot)}, {'B', cell(block::kStonePlate)}, {'C', cell(item::kRedstone)}}), // 93
    shaped(cell(item::kMinecart), 1, {"A-A", "AAA"}, {{'A', cell(item::kIronIngot)}}), // 94
    shaped(cell(item::kCompass), 1, {"-A-", "ABA", "-A-"}, {{'A', cell(item::kIronIngot)}, {'B', cell(item::kRedstone)}}), // 95
    shaped(cell(item::kClock), 1, {"-A-", "ABA", "-A-"}, {{'A', cell(item::kGoldIngot)}, {'B', cell(item::kRedstone)}}), // 96
    shaped(cell(item::kMap), 1, {"AAA", "ABA", "AAA"}, {{'A', cell(item::kPaper)}, {'B', cell(item::kCompass)}}), // 97
    shaped(cell(item::kGoldenApple), 1, {"AAA", "ABA", "AAA"}, {{'A', cell(block::kGoldBlock)}, {'B', cell(item::kApple)}}), // 98
    shaped(cell(item::kFishingRod), 1, {"--A", "-AB", "A-B"}, {{'A', cell(item::kStick)}, {'B', cell(item::kString)}}), // 99
    shaped(cell(item::kChestMinecart), 1, {"A", "B"}, {{'A', cell(block::kChest)}, {'B', cell(item::kMinecart)}}), // 100
    shaped(cell(item::kFurnaceMinecart), 1, {"A", "B"}, {{'A', cell(block::kFurnace)}, {'B', cell(item::kMinecart)}}), // 101
    shaped(cell(block::kNoteBlock), 1, {"AAA", "ABA", "AAA"}, {{'A', cell(block::kPlanks)}, {'B', cell(item::kRedstone)}}), // 102
    shaped(cell(block::kPiston), 1, {"AAA", "BCB", "BDB"}, {{'A', cell(block::kPlanks)}, {'B', cell(block::kCobblestone)}, {'C', cell(item::kIronIngot)}, {'D', cell(item::kRedstone)}}), // 103
    shaped(cell(block::kStickyPiston), 1, {"A", "B"}, {{'A', cell(item::kSlimeBall)}, {'B', cell(block::kPiston)}}), // 104
    shaped(cell(block::kBookshelf), 1, {"AAA", "BBB", "AAA"}, {{'A', cell(block::kPlanks)}, {'B', cell(item::kBook)}}), // 105
    shaped(cell(block::kTnt), 1, {"ABA", "BAB", "ABA"}, {{'A', cell(item::kGunpowder)}, {'B', cell(block::kSand)}}), // 106
    shaped(cell(block::kGoldBlock), 1, {"AAA", "AAA", "AAA"}, {{'A', cell(item::kGoldIngot)}}), // 107
    shaped(cell(block::kIronBlock), 1, {"AAA", "AAA", "AAA"}, {{'A', cell(item::kIronIngot)}}), // 108
    shaped(cell(block::kDiamondBlock), 1, {"AAA", "AAA", "AAA"}, {{'A', cell(item::kDiamond)}}), // 109
    shaped(cell(block::kLapisBlock), 1, {"AAA", "AAA", "AAA"}, {{'A', cell(item::kDye, 4)}}), // 110
    shaped(cell(item::kGoldIngot), 9, {"A"}, {{'A', cell(block::kGoldBlock)}}), // 111
    shaped(cell(item::kIronIngot), 9, {"A"}, {{'A', cell(block::kIronBlock)}}), // 112
    shaped(cell(item::kDiamond), 9, {"A"}, {{'A', cell(block::kDiamondBlock)}}), // 113
    shaped(cell(item::kDye, 4), 9, {"A"}, {{'A', cell(block::kLapisBlock)}}), // 114
};
// clang-format on

// clang-format off
constexpr std::array<ShapelessRecipe, 31> shapelessRecipes = {
    shapeless(cell(block::kWool, 15), 1, {cell(item::kDye, 0), cell(block::kWool, 0)}), // 0
    shapeless(cell(block::kWool, 14), 1, {cell(item::kDye, 1), cell(block::kWool, 0)}), // 1
    shapeless(cell(block::kWool, 13), 1, {cell(item::kDye, 2), cell(block::kWool, 0)}), // 2
    shapeless(cell(block::kWool, 12), 1, {cell(item::kDye, 3), cell(block::kWool, 0)}), // 3
    shapeless(cell(block::kWool, 11), 1, {cell(item::kDye, 4), cell(block::kWool, 0)}), // 4
    shapeless(cell(block::kWool, 10), 1, {cell(item::kDye, 5), cell(block::kWool, 0)}), // 5
    shapeless(cell(block::kWool, 9), 1, {cell(item::kDye, 6), cell(block::kWool, 0)}), // 6
    shapeless(cell(block::kWool, 8), 1, {cell(item::kDye, 7), cell(block::kWool, 0)}), // 7
    shapeless(cell(block::kWool, 7), 1, {cell(item::kDye, 8), cell(block::kWool, 0)}), // 8
    shapeless(cell(block::kWool, 6), 1, {cell(item::kDye, 9), cell(block::kWool, 0)}), // 9
    shapeless(cell(block::kWool, 5), 1, {cell(item::kDye, 10), cell(block::kWool, 0)}), // 10
    shapeless(cell(block::kWool, 4), 1, {cell(item::kDye, 11), cell(block::kWool, 0)}), // 11
    shapeless(cell(block::kWool, 3), 1, {cell(item::kDye, 12), cell(block::kWool, 0)}), // 12
    shapeless(cell(block::kWool, 2), 1, {cell(item::kDye, 13), cell(block::kWool, 0)}), // 13
    shapeless(cell(block::kWool, 1), 1, {cell(item::kDye, 14), cell(block::kWool, 0)}), // 14
    shapeless(cell(block::kWool), 1, {cell(item::kDye, 15), cell(block::kWool, 0)}), // 15
    shapeless(cell(item::kDye, 11), 2, {cell(block::kDandelion)}), // 16
    shapeless(cell(item::kDye, 1), 2, {cell(block::kRose)}), // 17
    shapeless(cell(item::kDye, 15), 3, {cell(item::kBone)}), // 18
    shapeless(cell(item::kDye, 9), 2, {cell(item::kDye, 1), cell(item::kDye, 15)}), // 19
    shapeless(cell(item::kDye, 14), 2, {cell(item::kDye, 1), cell(item::kDye, 11)}), // 20
    shapeless(cell(item::kDye, 10), 2, {cell(item::kDye, 2), cell(item::kDye, 15)}), // 21
    shapeless(cell(item::kDye, 8), 2, {cell(item::kDye, 0), cell(item::kDye, 15)}), // 22
    shapeless(cell(item::kDye, 7), 2, {cell(item::kDye, 8), cell(item::kDye, 15)}), // 23
    shapeless(cell(item::kDye, 7), 3, {cell(item::kDye, 0), cell(item::kDye, 15), cell(item::kDye, 15)}), // 24
    shapeless(cell(item::kDye, 12), 2, {cell(item::kDye, 4), cell(item::kDye, 15)}), // 25
    shapeless(cell(item::kDye, 6), 2, {cell(item::kDye, 4), cell(item::kDye, 2)}), // 26
    shapeless(cell(item::kDye, 5), 2, {cell(item::kDye, 4), cell(item::kDye, 1)}), // 27
    shapeless(cell(item::kDye, 13), 2, {cell(item::kDye, 5), cell(item::kDye, 9)}), // 28
    shapeless(cell(item::kDye, 13), 3, {cell(item::kDye, 4), cell(item::kDye, 1), cell(item::kDye, 9)}), // 29
    shapeless(cell(item::kDye, 13), 4, {cell(item::kDye, 4), cell(item::kDye, 1), cell(item::kDye, 1), cell(item::kDye, 15)}), // 30
};
// clang-format on

namespace {

// Runs over both tables during compilation. Besides mistyped rows it catches a table declared
// larger than its list of rows: std::array fills the remainder with value-initialised recipes,
// which have width 0 or no first ingredient and so fail here. When adding a row, raise the array's
// size as well; too small a size does not compile either.
constexpr bool shapesAreSound() {
    for (const ShapedRecipe& r : shapedRecipes) {
        // The upper limit of 3 matches the largest grid findRecipe accepts; a bigger recipe could
        // never be made. The lower limit also catches the width 0 that shaped sets on a bad row.
        if (r.width < 1 || r.width > 3 || r.height < 1 || r.height > 3) {
            return false;
        }
        // Cells beyond width * height are never read when matching, so an ingredient there would
        // be silently ignored. For a sword, 1 wide and 3 high, this checks from index 3 onward.
        for (size_t i = size_t{r.width} * r.height; i < r.cells.size(); ++i) {
            if (r.cells[i].present) return false;
        }
    }
    for (const ShapelessRecipe& r : shapelessRecipes) {
        // Checking the first cell is enough to find an empty recipe, because shapeless fills the
        // cells from the front.
        if (!r.cells[0].present) return false;
    }
    return true;
}
// Both tables are constexpr, so the check costs nothing at run time.
static_assert(shapesAreSound());

// Decides whether one grid slot satisfies one recipe cell. An absent cell demands an empty slot,
// and must be handled first because its item and damage mean nothing. Otherwise the id and the
// item flag both have to agree, and the damage only if the cell asks for it. The stack's count
// plays no part, so a slot holding 64 planks matches just as one plank does.
bool cellMatches(const RecipeCell& want, const ItemStack& have) {
    if (!want.present) {
        return !have.present;
    }
    return have.present && have.id == want.item.id && have.isItem == want.item.isItem &&
           (!want.matchDamage || have.damage == want.damage);
}

// The closing true marks the stack as present; without it the result would read as an empty slot.
ItemStack resultStack(ItemRef item, uint16_t damage, uint8_t count) {
    return ItemStack{item.id, item.isItem, damage, count, true};
}

// Each filled grid cell takes the first free ingredient that accepts it.
bool shapelessMatches(std::span<const ItemStack> grid, const ShapelessRecipe& recipe) {
    // Marks the ingredients already claimed, so that one ingredient cannot answer for two slots.
    // It is indexed in step with recipe.cells and must be at least as long; enlarge both together.
    std::array<bool, 4> taken{};
    size_t filled = 0;
    for (const ItemStack& stack : grid) {
        if (!stack.present) {
            continue;
        }
        ++filled;
        bool placed = false;
        // Taking the first fit without backtracking works because, within each row of the table,
        // two ingredients either accept exactly the same stacks or have none in common. A row
        // mixing cell(item::kDye) with cell(item::kDye, 4) would break this: dye 4 could claim the
        // open cell first, leave dye 1 with only the strict one, and the recipe would be missed
        // depending on slot order.
        for (size_t i = 0; i < recipe.cells.size() && !placed; ++i) {
            if (!taken[i] && recipe.cells[i].present && cellMatches(recipe.cells[i], stack)) {
                taken[i] = placed = true;
            }
        }
        // A slot that no free ingredient accepts rules the recipe out. Dyes 0, 15 and 15 fail row
        // 22 this way, as its single dye 15 is already claimed by the second slot, and go on to
        // match row 24.
        if (!placed) {
            return false;
        }
    }
    size_t wanted = 0;
    for (const RecipeCell& c : recipe.cells) {
        wanted += c.present;
    }
    // Each filled slot has claimed a different ingredient by now, so equal counts mean that none
    // is left over. Dyes 0 and 15 alone pass the loop for row 24 but fail here, with 2 filled
    // against 3 wanted.
    return filled == wanted;
}

} // namespace

// Tests one placement of a shaped recipe, its top left corner at column c0 and row r0 of a square
// grid. It walks the whole grid rather than just the recipe's rectangle, because a stray stack
// outside must spoil the match. The grid must hold width * width stacks, row by row; findRecipe
// checks this before calling. For a torch at c0 2, r0 1 in a grid of width 3, coal is expected at
// index 1 * 3 + 2 = 5, the stick at 8, and the other seven slots empty.
bool recipeMatchesAt(std::span<const ItemStack> grid, int width, const ShapedRecipe& recipe, int c0, int r0,
                     Mirrored mirrored) {
    for (int r = 0; r < width; ++r) {
        for (int c = 0; c < width; ++c) {
            const ItemStack& have = grid[static_cast<size_t>(r * width + c)];
            const int rr = r - r0;
            const int k = c - c0;
            // rr and k are the slot's coordinates relative to the recipe. The test must come
            // before the cell lookup, since outside the rectangle they would index the wrong cell
            // or none.
            if (rr < 0 || rr >= recipe.height || k < 0 || k >= recipe.width) {
                if (have.present) return false;
                continue;
            }
            // Mirroring swaps left and right only; rows keep their order, so no recipe matches
            // upside down. The axe's middle row "AB" has width 2, so k 0 reads column 1 and
            // expects the stick on the left, and k 1 reads column 0 and expects the head on the
            // right.
            const int rc = mirrored == Mirrored::Yes ? recipe.width - 1 - k : k;
            if (!cellMatches(recipe.cells[static_cast<size_t>(rr * recipe.width + rc)], have)) {
                return false;
            }
        }
    }
    return true;
}

// Returns the result of the first recipe that fits the grid, or nullopt when none does. Table
// order therefore decides between recipes that could both match, and a shaped one beats a
// shapeless one.
std::optional<ItemStack> findRecipe(std::span<const ItemStack> grid, int width) {
    // The range test comes first because the size test alone would let a negative width through:
    // -2 squared is 4, the size of a valid grid of width 2.
    if (width < 1 || width > 3 || grid.size() != static_cast<size_t>(width * width)) {
        return std::nullopt;
    }
    // Every recipe takes an item; the server asks each player's grid every tick, mostly empty.
    if (std::none_of(grid.begin(), grid.end(), [](const ItemStack& s) { return s.present; })) return std::nullopt;
    for (const ShapedRecipe& recipe : shapedRecipes) {
        // Both sides are compared with the same width because the grid is square. In a grid of
        // width 2 this leaves out anything three cells wide or high, such as swords and pickaxes.
        if (recipe.width > width || recipe.height > width) {
            continue;
        }
        // Slides the recipe over every position where it fits entirely. In a grid of width 3 a
        // torch, 1 wide and 2 high, has r0 from 0 to 1 and c0 from 0 to 2, six positions in all; a
        // 3 by 3 recipe has one.
        for (int r0 = 0; r0 <= width - recipe.height; ++r0) {
            for (int c0 = 0; c0 <= width - recipe.width; ++c0) {
                // Both orientations lead to the same result, so their order does not matter. For a
                // recipe that is its own mirror image the second call merely repeats the first.
                if (recipeMatchesAt(grid, width, recipe, c0, r0, Mirrored::Yes) ||
                    recipeMatchesAt(grid, width, recipe, c0, r0, Mirrored::No)) {
                    return resultStack(recipe.result, recipe.resultDamage, recipe.resultCount);
                }
            }
        }
    }
    // No size test is needed here: a grid with fewer slots than the recipe has ingredients cannot
    // reach the wanted count. Position is ignored too, so the four ingredients of row 30 may fill
    // a grid of width 2 in any arrangement.
    for (const ShapelessRecipe& recipe : shapelessRecipes) {
        if (shapelessMatches(grid, recipe)) {
            return resultStack(recipe.result, recipe.resultDamage, recipe.resultCount);
        }
    }
    return std::nullopt;
}

} // namespace quarrow
