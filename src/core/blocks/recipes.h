// Crafting: the shaped and shapeless recipe tables and the rule by which a
// square grid of stacks (2 x 2 in the inventory, 3 x 3 at a crafting table)
// matches one of them. The container code consumes the ingredients.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "core/registry/item_stack.h"

namespace quarrow {

struct RecipeCell {
    ItemRef item;
    uint16_t damage = 0;
    bool matchDamage = false; // clear: any damage matches
    bool present = false;     // an absent cell requires an empty grid cell
};

struct ShapedRecipe {
    std::array<RecipeCell, 9> cells; // row by row with the recipe's own width
    ItemRef result;
    uint16_t resultDamage = 0;
    uint8_t width = 1;  // 1..3
    uint8_t height = 1; // 1..3
    uint8_t resultCount = 1;
};

struct ShapelessRecipe {
    std::array<RecipeCell, 4> cells; // the first always present
    ItemRef result;
    uint16_t resultDamage = 0;
    uint8_t resultCount = 1;
};

// Both in matching order: the first recipe that matches wins.
extern const std::array<ShapedRecipe, 115> shapedRecipes;
extern const std::array<ShapelessRecipe, 31> shapelessRecipes;

enum class Mirrored : bool { No, Yes };

// The result of the square grid (width 2 or 3, cells row by row), or nothing.
// A grid whose cell count is not width x width matches nothing.
std::optional<ItemStack> findRecipe(std::span<const ItemStack> grid, int width);

// Whether the recipe, moved c0 columns right and r0 rows down and possibly
// mirrored left to right, matches the whole grid.
bool recipeMatchesAt(std::span<const ItemStack> grid, int width, const ShapedRecipe& recipe, int c0, int r0,
                     Mirrored mirrored);

} // namespace quarrow
