/*
 * Checks crafting and smelting lookups against their tables. Crafting grids are flat vectors read
 * row by row, four cells for the small grid and nine for the large, and findRecipe returns the
 * product or nothing. Some tests use written-out grids for placement, mirroring, damage and dyes,
 * while others walk the recipe tables and turn each entry back into a grid. The furnace tests then
 * ask whether an input can still be smelted into the present output, and how long a stack burns.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/blocks/recipes.h"
#include "core/blocks/smelting.h"
#include "core/registry/block_ids.h"
#include "core/registry/item_ids.h"

namespace quarrow {
namespace {

// A grid cell: the id decides block or item; the count never matters.
ItemStack s(uint16_t id, uint16_t damage = 0) { return ItemStack{id, id >= 256, damage, 3, true}; }
// The empty cell, given a short name so that the grids below can be read as rows.
const ItemStack _{};

// The width follows from the cell count: four cells mean a 2 by 2 grid, anything else is read as 3
// wide.
std::optional<ItemStack> craft(std::vector<ItemStack> grid) {
    const int width = grid.size() == 4 ? 2 : 3;
    return findRecipe(grid, width);
}

ItemStack result(uint16_t id, uint8_t count, uint16_t damage = 0) {
    return ItemStack{id, id >= 256, damage, count, true};
}

// The pattern is one column wide and three rows high, so it can slide sideways. The second plank
// has damage 2 to show that damage does not matter for this cell.
TEST(Recipes, SwordInAnyColumnButNotInTheSmallGrid) {
    for (int column = 0; column < 3; ++column) {
        std::vector<ItemStack> grid(9);
        grid[column] = s(block::kPlanks);
        grid[3 + column] = s(block::kPlanks, 2);
        grid[6 + column] = s(item::kStick);
        EXPECT_EQ(craft(grid), result(268, 1)) << column;
    }
    // The small grid has no room for three rows: planks over a stick is nothing,
    // two planks are sticks.
    EXPECT_EQ(craft({s(block::kPlanks), _, s(item::kStick), _}), std::nullopt);
    EXPECT_EQ(craft({_, s(block::kPlanks), _, s(item::kStick)}), std::nullopt);
    EXPECT_EQ(craft({s(block::kPlanks), _, s(block::kPlanks), _}), result(item::kStick, 4));
}

// A pattern may be shifted and mirrored, but each cell outside it must be empty. The pickaxe rows
// with one extra stack in a corner therefore give nothing, though the pattern itself is complete.
TEST(Recipes, AxesAndHoesMatchMirrored) {
    struct Case {
        std::vector<ItemStack> grid;
        std::optional<ItemStack> want;
    };
    const ItemStack p = s(block::kPlanks), t = s(item::kStick), c = s(block::kCobblestone);
    const Case cases[] = {
        {{p, p, _, p, t, _, _, t, _}, result(271, 1)},
        {{_, p, p, _, t, p, _, t, _}, result(271, 1)}, // mirrored, shifted right
        {{p, p, _, t, p, _, t, _, _}, result(271, 1)}, // mirrored in the left columns
        {{c, c, _, _, t, _, _, t, _}, result(291, 1)},
        {{_, c, c, _, t, _, _, t, _}, result(291, 1)}, // shifted right
        {{c, c, _, t, _, _, t, _, _}, result(291, 1)}, // mirrored
        {{_, c, c, _, _, t, _, _, t}, result(291, 1)}, // mirrored, shifted right
        {{p, p, p, _, t, _, _, t, _}, result(270, 1)},
        {{p, p, p, _, t, _, _, t, s(item::kStick)}, std::nullopt}, // pickaxe with one more item
        {{p, p, p, _, t, _, s(block::kCobblestone), t, _}, std::nullopt},
        {{p, p, p, t, t, _, _, _, _}, std::nullopt},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(craft(cases[i].grid), cases[i].want) << i;
    }
}

// Some cells accept any damage and others just one. Logs of damage 0, 2 and 3 all give planks, and
// the row of mixed wool gives 355, but dye 3 between two 296 works where dye 4 does not. Dyeing
// wool turns the numbering round: dye 1 gives wool 15 - 1 = 14, and dye 15 gives wool 0.
TEST(Recipes, DamageMatchingCells) {
    struct Case {
        std::vector<ItemStack> grid;
        std::optional<ItemStack> want;
    };
    const Case cases[] = {
        {{s(block::kLog, 0), _, _, _}, result(block::kPlanks, 4)},
        {{_, _, _, s(block::kLog, 2)}, result(block::kPlanks, 4)},
        {{_, _, _, _, s(block::kLog, 3), _, _, _, _}, result(block::kPlanks, 4)},
        {{s(block::kWool, 1), s(block::kWool, 14), s(block::kWool, 0), s(block::kPlanks), s(block::kPlanks, 1),
          s(block::kPlanks), _, _, _},
         result(355, 1)},
        {{s(296), s(item::kDye, 3), s(296), _, _, _, _, _, _}, result(357, 8)},
        {{s(296), s(item::kDye, 4), s(296), _, _, _, _, _, _}, std::nullopt},
        {{s(item::kDye, 1), s(block::kWool, 0), _, _}, result(block::kWool, 1, 14)},
        {{s(block::kWool, 0), _, _, s(item::kDye, 15)}, result(block::kWool, 1, 0)},
        {{s(item::kDye, 1), s(block::kWool, 5), _, _}, std::nullopt}, // only white wool takes dye
        {{s(block::kCobblestone), s(block::kCobblestone), s(block::kCobblestone), _, _, _, _, _, _}, result(44, 3, 3)},
        {{_, _, _, s(24), s(24), s(24), _, _, _}, result(44, 3, 1)},
        {{_, _, _, _, _, _, s(1), s(1), s(1)}, result(44, 3, 0)},
        {{s(item::kDye, 4), s(item::kDye, 4), s(item::kDye, 4), s(item::kDye, 4), s(item::kDye, 4), s(item::kDye, 4),
          s(item::kDye, 4), s(item::kDye, 4), s(item::kDye, 4)},
         result(22, 1)},
        {{s(22), _, _, _}, result(item::kDye, 9, 4)},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(craft(cases[i].grid), cases[i].want) << i;
    }
}

// Position plays no part, so a lone bone works in each cell of both grid sizes.
TEST(Recipes, ShapelessDyes) {
    for (size_t cellIndex = 0; cellIndex < 9; ++cellIndex) {
        std::vector<ItemStack> big(9);
        big[cellIndex] = s(item::kBone);
        EXPECT_EQ(craft(big), result(item::kDye, 3, 15)) << cellIndex;
        if (cellIndex < 4) {
            std::vector<ItemStack> small(4);
            small[cellIndex] = s(item::kBone);
            EXPECT_EQ(craft(small), result(item::kDye, 3, 15)) << cellIndex;
        }
    }
    struct Case {
        std::vector<ItemStack> grid;
        std::optional<ItemStack> want;
    };
    // The stacks must match a recipe's cells one to one, duplicates included. Dye 0 with one 15
    // gives two of dye 8, but with a second 15 it is another recipe giving three of dye 7. An
    // extra stack spoils the match: 4, 1 and 9 give dye 13, while 4, 1, 9 and 9 give nothing.
    const Case cases[] = {
        {{s(item::kBone), s(37), _, _}, std::nullopt},
        {{s(item::kDye, 0), s(item::kDye, 15), s(item::kDye, 15), _}, result(item::kDye, 3, 7)},
        {{s(item::kDye, 15), _, s(item::kDye, 0), s(item::kDye, 15)}, result(item::kDye, 3, 7)},
        {{s(item::kDye, 8), s(item::kDye, 15), _, _}, result(item::kDye, 2, 7)},
        {{s(item::kDye, 0), s(item::kDye, 15), _, _}, result(item::kDye, 2, 8)},
        {{s(item::kDye, 15), _, _, s(item::kDye, 0)}, result(item::kDye, 2, 8)},
        {{s(item::kDye, 4), s(item::kDye, 1), s(item::kDye, 1), s(item::kDye, 15)}, result(item::kDye, 4, 13)},
        {{s(item::kDye, 1), s(item::kDye, 15), s(item::kDye, 4), s(item::kDye, 1)}, result(item::kDye, 4, 13)},
        {{s(item::kDye, 4), s(item::kDye, 1), s(item::kDye, 9), _}, result(item::kDye, 3, 13)},
        {{s(item::kDye, 4), s(item::kDye, 1), s(item::kDye, 9), s(item::kDye, 9)}, std::nullopt},
        {{s(37), _, _, _, _, _, _, _, _}, result(item::kDye, 2, 11)},
        {{s(38), s(38), _, _}, std::nullopt},
        {{_, _, _, _}, std::nullopt},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(craft(cases[i].grid), cases[i].want) << i;
    }
}

// The cell count has to equal width times width, or the lookup would read cells outside the grid:
// one cell with width 2 is not 4, four cells with width 3 are not 9. The last line uses the same
// four cells with the right width to show that only the size was at fault.
TEST(Recipes, GridOfWrongSizeMatchesNothing) {
    const std::vector<ItemStack> one = {s(block::kLog)};
    EXPECT_EQ(findRecipe(one, 2), std::nullopt);
    const std::vector<ItemStack> four = {s(block::kLog), _, _, _};
    EXPECT_EQ(findRecipe(four, 3), std::nullopt);
    EXPECT_EQ(findRecipe(four, 0), std::nullopt);
    EXPECT_EQ(findRecipe(std::span<const ItemStack>{}, 2), std::nullopt);
    EXPECT_EQ(findRecipe(four, 2), result(block::kPlanks, 4));
}

// Turns a recipe cell into a stack that should satisfy it; an absent cell becomes an empty stack.
ItemStack cellStack(const RecipeCell& c) {
    return c.present ? ItemStack{c.item.id, c.item.isItem, c.damage, 1, true} : ItemStack{};
}

// Each recipe laid out in the grid gives its own result: no earlier recipe
// takes its grid first, and every pattern letter reached its cell.
TEST(Recipes, EveryRecipeIsReachable) {
    for (size_t i = 0; i < shapedRecipes.size(); ++i) {
        const ShapedRecipe& r = shapedRecipes[i];
        std::vector<ItemStack> grid(9);
        for (int row = 0; row < r.height; ++row) {
            for (int col = 0; col < r.width; ++col) {
                // The recipe packs its cells by its own width while the grid has rows of 3. For a
                // recipe 2 wide, row 1 column 0 is recipe cell 2 but grid cell 3.
                grid[row * 3 + col] = cellStack(r.cells[row * r.width + col]);
            }
        }
        EXPECT_TRUE(recipeMatchesAt(grid, 3, r, 0, 0, Mirrored::No)) << i;
        const auto got = findRecipe(grid, 3);
        ASSERT_TRUE(got) << i;
        // The extra parentheses are needed because the preprocessor would split the braced list at
        // its commas and see too many macro arguments.
        EXPECT_EQ(*got, (ItemStack{r.result.id, r.result.isItem, r.resultDamage, r.resultCount, true})) << i;
    }
    for (size_t i = 0; i < shapelessRecipes.size(); ++i) {
        const ShapelessRecipe& r = shapelessRecipes[i];
        // A shapeless recipe has four cells, so the small grid is enough to hold each of them.
        std::vector<ItemStack> grid(4);
        for (size_t k = 0; k < 4; ++k) {
            grid[3 - k] = cellStack(r.cells[k]); // laid out backwards: order plays no part
        }
        const auto got = findRecipe(grid, 2);
        ASSERT_TRUE(got) << i;
        EXPECT_EQ(*got, (ItemStack{r.result.id, r.result.isItem, r.resultDamage, r.resultCount, true})) << i;
    }
}

// An empty grid is answered without a scan, which holds while no recipe is
// made of nothing.
TEST(Recipes, EveryRecipeTakesAnItemSoAnEmptyGridMakesNothing) {
    for (size_t i = 0; i < shapedRecipes.size(); ++i) {
        const auto& cells = shapedRecipes[i].cells;
        EXPECT_TRUE(std::any_of(cells.begin(), cells.end(), [](const RecipeCell& c) { return c.present; })) << i;
    }
    // Checking the first cell alone also fixes the layout: a shapeless recipe starts filling its
    // cells from index 0.
    for (size_t i = 0; i < shapelessRecipes.size(); ++i) EXPECT_TRUE(shapelessRecipes[i].cells[0].present) << i;
    for (const int width : {1, 2, 3}) {
        const std::vector<ItemStack> empty(static_cast<size_t>(width * width));
        EXPECT_EQ(findRecipe(empty, width), std::nullopt) << width;
    }
}

TEST(Recipes, MirroredMatchReadsColumnsBackwards) {
    // The index ties this test to the order of the recipe table. If recipes are inserted before
    // the axe, 15 points at another pattern and has to be moved along.
    const ShapedRecipe& axe = shapedRecipes[15]; // AA AB -B
    const ItemStack p = s(block::kPlanks), t = s(item::kStick);
    const std::vector<ItemStack> plain = {p, p, _, p, t, _, _, t, _};
    const std::vector<ItemStack> flipped = {p, p, _, t, p, _, t, _, _};
    EXPECT_TRUE(recipeMatchesAt(plain, 3, axe, 0, 0, Mirrored::No));
    EXPECT_FALSE(recipeMatchesAt(plain, 3, axe, 0, 0, Mirrored::Yes));
    EXPECT_TRUE(recipeMatchesAt(flipped, 3, axe, 0, 0, Mirrored::Yes));
    // The pattern is two columns wide, and the flipped grid fills columns 0 and 1. Starting at
    // column 1 therefore puts it over the wrong cells.
    EXPECT_FALSE(recipeMatchesAt(flipped, 3, axe, 1, 0, Mirrored::Yes));
}

// Slot 0 is the input and slot 2 the output. Slot 1 stays at its default, and the rows expecting
// true show that the answer does not depend on it.
FurnaceTile furnace(ItemStack input, ItemStack output) {
    FurnaceTile f;
    f.slots[0] = input;
    f.slots[2] = output;
    return f;
}

// The product must be the same id and damage as what is already in the output, and must fit its
// stack limit. 63 of id 1 leave room for one more and 64 do not. An input without a recipe, or no
// input, gives false whatever the output holds.
TEST(Smelting, CanSmeltOnlyWhileTheOutputHasRoom) {
    auto n = [](uint16_t id, uint8_t count, uint16_t damage = 0) {
        return ItemStack{id, id >= 256, damage, count, true};
    };
    struct Case {
        FurnaceTile f;
        bool can;
    };
    const Case cases[] = {
        {furnace(n(block::kCobblestone, 1), n(1, 64)), false},
        {furnace(n(block::kCobblestone, 1), n(1, 63)), true},
        {furnace(n(block::kCobblestone, 1), {}), true},
        {furnace({}, {}), false},
        {furnace(n(block::kPlanks, 5), {}), false},
        {furnace(n(block::kCobblestone, 1), n(20, 1)), false}, // another result in the output
        {furnace(n(block::kLog, 1, 3), n(263, 10, 1)), true},  // any log makes charcoal
        {furnace(n(block::kLog, 1, 0), n(263, 10, 0)), false}, // coal is not charcoal
        {furnace(n(81, 1), n(item::kDye, 63, 2)), true},
        {furnace(n(319, 1), n(320, 1)), false}, // cooked pork stacks to 1
        {furnace(n(319, 1), {}), true},
        {furnace(n(327, 1), {}), false},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(smeltingResult(cases[i].f), cases[i].can) << i;
    }
    // The key is the id together with the item flag, so the same number can mean something as an
    // item and nothing as a block: 337 smelts with the flag set and has no result without it.
    EXPECT_EQ(smeltingOutput({17, false}), (ItemStack{263, true, 1, 1, true}));
    EXPECT_EQ(smeltingOutput({12, false}), (ItemStack{20, false, 0, 1, true}));
    EXPECT_EQ(smeltingOutput({337, true}), (ItemStack{336, true, 0, 1, true}));
    EXPECT_EQ(smeltingOutput({337, false}), std::nullopt); // block 337 does not exist
}

// Burn time comes from the id, not the damage: 263 gives 1600 for damage 0 and 1, and 6 gives 100
// for damage 0 and 2. Anything without a fuel value gives 0, including ids as high as 2000, so the
// lookup has to cope with numbers far above those that burn.
TEST(Smelting, FuelValues) {
    struct Case {
        ItemStack stack;
        uint16_t ticks;
    };
    const Case cases[] = {
        {{}, 0},
        {ItemStack{280, true, 0, 1, false}, 0}, // an absent stack never burns
        {s(item::kStick), 100},
        {s(263, 0), 1600},
        {s(263, 1), 1600},
        {s(327), 0},
        {s(325), 0},
        {s(block::kPlanks), 300},
        {s(block::kLog, 2), 300},
        {s(58), 300},
        {s(54), 300},
        {s(85), 300},
        {s(53), 300},
        {s(47), 300},
        {s(96), 300},
        {s(6), 100},
        {s(6, 2), 100},
        {s(1), 0},
        {s(block::kWool), 0},
        {s(150), 0},
        {s(0), 0},
        {s(2000), 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fuelValue(c.stack), c.ticks) << c.stack.id << ":" << c.stack.damage;
    }
}

} // namespace
} // namespace quarrow
