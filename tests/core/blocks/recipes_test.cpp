#include <gtest/gtest.h>

#include <vector>

#include "core/blocks/recipes.h"
#include "core/blocks/smelting.h"

namespace quarrow {
namespace {

// A grid cell: the id decides block or item; the count never matters.
ItemStack s(uint16_t id, uint16_t damage = 0) { return ItemStack{id, id >= 256, damage, 3, true}; }
const ItemStack _{};

constexpr uint16_t kPlanks = 5, kLog = 17, kCobble = 4, kStick = 280, kWool = 35, kDye = 351, kBone = 352;

std::optional<ItemStack> craft(std::vector<ItemStack> grid) {
    const int width = grid.size() == 4 ? 2 : 3;
    return findRecipe(grid, width);
}

ItemStack result(uint16_t id, uint8_t count, uint16_t damage = 0) { return ItemStack{id, id >= 256, damage, count, true}; }

TEST(Recipes, SwordInAnyColumnButNotInTheSmallGrid) {
    for (int column = 0; column < 3; ++column) {
        std::vector<ItemStack> grid(9);
        grid[column] = s(kPlanks);
        grid[3 + column] = s(kPlanks, 2);
        grid[6 + column] = s(kStick);
        EXPECT_EQ(craft(grid), result(268, 1)) << column;
    }
    // The small grid has no room for three rows: planks over a stick is nothing,
    // two planks are sticks.
    EXPECT_EQ(craft({s(kPlanks), _, s(kStick), _}), std::nullopt);
    EXPECT_EQ(craft({_, s(kPlanks), _, s(kStick)}), std::nullopt);
    EXPECT_EQ(craft({s(kPlanks), _, s(kPlanks), _}), result(kStick, 4));
}

TEST(Recipes, AxesAndHoesMatchMirrored) {
    struct Case { std::vector<ItemStack> grid; std::optional<ItemStack> want; };
    const ItemStack p = s(kPlanks), t = s(kStick), c = s(kCobble);
    const Case cases[] = {
        {{p, p, _, p, t, _, _, t, _}, result(271, 1)},
        {{_, p, p, _, t, p, _, t, _}, result(271, 1)}, // mirrored, shifted right
        {{p, p, _, t, p, _, t, _, _}, result(271, 1)}, // mirrored in the left columns
        {{c, c, _, _, t, _, _, t, _}, result(291, 1)},
        {{_, c, c, _, t, _, _, t, _}, result(291, 1)}, // shifted right
        {{c, c, _, t, _, _, t, _, _}, result(291, 1)}, // mirrored
        {{_, c, c, _, _, t, _, _, t}, result(291, 1)}, // mirrored, shifted right
        {{p, p, p, _, t, _, _, t, _}, result(270, 1)},
        {{p, p, p, _, t, _, _, t, s(kStick)}, std::nullopt}, // pickaxe with one more item
        {{p, p, p, _, t, _, s(kCobble), t, _}, std::nullopt},
        {{p, p, p, t, t, _, _, _, _}, std::nullopt},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(craft(cases[i].grid), cases[i].want) << i;
    }
}

TEST(Recipes, DamageMatchingCells) {
    struct Case { std::vector<ItemStack> grid; std::optional<ItemStack> want; };
    const Case cases[] = {
        {{s(kLog, 0), _, _, _}, result(kPlanks, 4)},
        {{_, _, _, s(kLog, 2)}, result(kPlanks, 4)},
        {{_, _, _, _, s(kLog, 3), _, _, _, _}, result(kPlanks, 4)},
        {{s(kWool, 1), s(kWool, 14), s(kWool, 0), s(kPlanks), s(kPlanks, 1), s(kPlanks), _, _, _}, result(355, 1)},
        {{s(296), s(kDye, 3), s(296), _, _, _, _, _, _}, result(357, 8)},
        {{s(296), s(kDye, 4), s(296), _, _, _, _, _, _}, std::nullopt},
        {{s(kDye, 1), s(kWool, 0), _, _}, result(kWool, 1, 14)},
        {{s(kWool, 0), _, _, s(kDye, 15)}, result(kWool, 1, 0)},
        {{s(kDye, 1), s(kWool, 5), _, _}, std::nullopt}, // only white wool takes dye
        {{s(kCobble), s(kCobble), s(kCobble), _, _, _, _, _, _}, result(44, 3, 3)},
        {{_, _, _, s(24), s(24), s(24), _, _, _}, result(44, 3, 1)},
        {{_, _, _, _, _, _, s(1), s(1), s(1)}, result(44, 3, 0)},
        {{s(kDye, 4), s(kDye, 4), s(kDye, 4), s(kDye, 4), s(kDye, 4), s(kDye, 4), s(kDye, 4), s(kDye, 4),
          s(kDye, 4)}, result(22, 1)},
        {{s(22), _, _, _}, result(kDye, 9, 4)},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(craft(cases[i].grid), cases[i].want) << i;
    }
}

TEST(Recipes, ShapelessDyes) {
    for (size_t cellIndex = 0; cellIndex < 9; ++cellIndex) {
        std::vector<ItemStack> big(9);
        big[cellIndex] = s(kBone);
        EXPECT_EQ(craft(big), result(kDye, 3, 15)) << cellIndex;
        if (cellIndex < 4) {
            std::vector<ItemStack> small(4);
            small[cellIndex] = s(kBone);
            EXPECT_EQ(craft(small), result(kDye, 3, 15)) << cellIndex;
        }
    }
    struct Case { std::vector<ItemStack> grid; std::optional<ItemStack> want; };
    const Case cases[] = {
        {{s(kBone), s(37), _, _}, std::nullopt},
        {{s(kDye, 0), s(kDye, 15), s(kDye, 15), _}, result(kDye, 3, 7)},
        {{s(kDye, 15), _, s(kDye, 0), s(kDye, 15)}, result(kDye, 3, 7)},
        {{s(kDye, 8), s(kDye, 15), _, _}, result(kDye, 2, 7)},
        {{s(kDye, 0), s(kDye, 15), _, _}, result(kDye, 2, 8)},
        {{s(kDye, 15), _, _, s(kDye, 0)}, result(kDye, 2, 8)},
        {{s(kDye, 4), s(kDye, 1), s(kDye, 1), s(kDye, 15)}, result(kDye, 4, 13)},
        {{s(kDye, 1), s(kDye, 15), s(kDye, 4), s(kDye, 1)}, result(kDye, 4, 13)},
        {{s(kDye, 4), s(kDye, 1), s(kDye, 9), _}, result(kDye, 3, 13)},
        {{s(kDye, 4), s(kDye, 1), s(kDye, 9), s(kDye, 9)}, std::nullopt},
        {{s(37), _, _, _, _, _, _, _, _}, result(kDye, 2, 11)},
        {{s(38), s(38), _, _}, std::nullopt},
        {{_, _, _, _}, std::nullopt},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(craft(cases[i].grid), cases[i].want) << i;
    }
}

TEST(Recipes, GridOfWrongSizeMatchesNothing) {
    const std::vector<ItemStack> one = {s(kLog)};
    EXPECT_EQ(findRecipe(one, 2), std::nullopt);
    const std::vector<ItemStack> four = {s(kLog), _, _, _};
    EXPECT_EQ(findRecipe(four, 3), std::nullopt);
    EXPECT_EQ(findRecipe(four, 0), std::nullopt);
    EXPECT_EQ(findRecipe(std::span<const ItemStack>{}, 2), std::nullopt);
    EXPECT_EQ(findRecipe(four, 2), result(kPlanks, 4));
}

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
                grid[row * 3 + col] = cellStack(r.cells[row * r.width + col]);
            }
        }
        EXPECT_TRUE(recipeMatchesAt(grid, 3, r, 0, 0, Mirrored::No)) << i;
        const auto got = findRecipe(grid, 3);
        ASSERT_TRUE(got) << i;
        EXPECT_EQ(*got, (ItemStack{r.result.id, r.result.isItem, r.resultDamage, r.resultCount, true})) << i;
    }
    for (size_t i = 0; i < shapelessRecipes.size(); ++i) {
        const ShapelessRecipe& r = shapelessRecipes[i];
        std::vector<ItemStack> grid(4);
        for (size_t k = 0; k < 4; ++k) {
            grid[3 - k] = cellStack(r.cells[k]); // laid out backwards: order plays no part
        }
        const auto got = findRecipe(grid, 2);
        ASSERT_TRUE(got) << i;
        EXPECT_EQ(*got, (ItemStack{r.result.id, r.result.isItem, r.resultDamage, r.resultCount, true})) << i;
    }
}

TEST(Recipes, MirroredMatchReadsColumnsBackwards) {
    const ShapedRecipe& axe = shapedRecipes[15]; // AA AB -B
    const ItemStack p = s(kPlanks), t = s(kStick);
    const std::vector<ItemStack> plain = {p, p, _, p, t, _, _, t, _};
    const std::vector<ItemStack> flipped = {p, p, _, t, p, _, t, _, _};
    EXPECT_TRUE(recipeMatchesAt(plain, 3, axe, 0, 0, Mirrored::No));
    EXPECT_FALSE(recipeMatchesAt(plain, 3, axe, 0, 0, Mirrored::Yes));
    EXPECT_TRUE(recipeMatchesAt(flipped, 3, axe, 0, 0, Mirrored::Yes));
    EXPECT_FALSE(recipeMatchesAt(flipped, 3, axe, 1, 0, Mirrored::Yes));
}

FurnaceTile furnace(ItemStack input, ItemStack output) {
    FurnaceTile f;
    f.slots[0] = input;
    f.slots[2] = output;
    return f;
}

TEST(Smelting, CanSmeltOnlyWhileTheOutputHasRoom) {
    auto n = [](uint16_t id, uint8_t count, uint16_t damage = 0) { return ItemStack{id, id >= 256, damage, count, true}; };
    struct Case { FurnaceTile f; bool can; };
    const Case cases[] = {
        {furnace(n(kCobble, 1), n(1, 64)), false},
        {furnace(n(kCobble, 1), n(1, 63)), true},
        {furnace(n(kCobble, 1), {}), true},
        {furnace({}, {}), false},
        {furnace(n(kPlanks, 5), {}), false},
        {furnace(n(kCobble, 1), n(20, 1)), false},          // another result in the output
        {furnace(n(kLog, 1, 3), n(263, 10, 1)), true},      // any log makes charcoal
        {furnace(n(kLog, 1, 0), n(263, 10, 0)), false},     // coal is not charcoal
        {furnace(n(81, 1), n(kDye, 63, 2)), true},
        {furnace(n(319, 1), n(320, 1)), false},             // cooked pork stacks to 1
        {furnace(n(319, 1), {}), true},
        {furnace(n(327, 1), {}), false},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(smeltingResult(cases[i].f), cases[i].can) << i;
    }
    EXPECT_EQ(smeltingOutput({17, false}), (ItemStack{263, true, 1, 1, true}));
    EXPECT_EQ(smeltingOutput({12, false}), (ItemStack{20, false, 0, 1, true}));
    EXPECT_EQ(smeltingOutput({337, true}), (ItemStack{336, true, 0, 1, true}));
    EXPECT_EQ(smeltingOutput({337, false}), std::nullopt); // block 337 does not exist
}

TEST(Smelting, FuelValues) {
    struct Case { ItemStack stack; uint16_t ticks; };
    const Case cases[] = {
        {{}, 0},
        {ItemStack{280, true, 0, 1, false}, 0}, // an absent stack never burns
        {s(kStick), 100},    {s(263, 0), 1600}, {s(263, 1), 1600}, {s(327), 0},   {s(325), 0},
        {s(kPlanks), 300},   {s(kLog, 2), 300}, {s(58), 300},      {s(54), 300},  {s(85), 300},
        {s(53), 300},        {s(47), 300},      {s(96), 300},      {s(6), 100},   {s(6, 2), 100},
        {s(1), 0},           {s(kWool), 0},     {s(150), 0},       {s(0), 0},     {s(2000), 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fuelValue(c.stack), c.ticks) << c.stack.id << ":" << c.stack.damage;
    }
}

} // namespace
} // namespace quarrow
