#include "core/blocks/recipes.h"

#include <initializer_list>
#include <string_view>

namespace quarrow {

namespace {

// Ids below 256 are blocks. A damage given makes the cell match that damage only.
constexpr RecipeCell cell(uint16_t id) { return RecipeCell{ItemRef{id, id >= 256}, 0, false, true}; }
constexpr RecipeCell cell(uint16_t id, uint16_t damage) {
    return RecipeCell{ItemRef{id, id >= 256}, damage, true, true};
}

struct KeyEntry {
    char letter;
    RecipeCell cell;
};

// Rows top first, one letter per cell, '-' for an absent cell.
constexpr ShapedRecipe shaped(RecipeCell result, uint8_t count, std::initializer_list<std::string_view> rows,
                              std::initializer_list<KeyEntry> key) {
    ShapedRecipe recipe{};
    recipe.result = result.item;
    recipe.resultDamage = result.damage;
    recipe.resultCount = count;
    recipe.height = static_cast<uint8_t>(rows.size());
    recipe.width = static_cast<uint8_t>(rows.begin()->size());
    size_t index = 0;
    for (std::string_view row : rows) {
        for (char letter : row) {
            bool known = letter == '-';
            for (const KeyEntry& entry : key) {
                if (entry.letter == letter) {
                    recipe.cells[index] = entry.cell;
                    known = true;
                }
            }
            if (!known || row.size() != recipe.width) {
                recipe.width = 0; // a mistyped row; rejected by the check below the tables
            }
            ++index;
        }
    }
    return recipe;
}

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

constexpr std::array<ShapedRecipe, 115> shapedRecipes = {
    shaped(cell(268), 1, {"A", "A", "B"}, {{'A', cell(5)}, {'B', cell(280)}}), // 0 sword_wood: A planks, B stick
    shaped(cell(272), 1, {"A", "A", "B"}, {{'A', cell(4)}, {'B', cell(280)}}), // 1 sword_stone: A cobblestone, B stick
    shaped(cell(267), 1, {"A", "A", "B"}, {{'A', cell(265)}, {'B', cell(280)}}), // 2 sword_iron: A ingot_iron, B stick
    shaped(cell(276), 1, {"A", "A", "B"}, {{'A', cell(264)}, {'B', cell(280)}}), // 3 sword_diamond: A diamond, B stick
    shaped(cell(283), 1, {"A", "A", "B"}, {{'A', cell(266)}, {'B', cell(280)}}), // 4 sword_gold: A ingot_gold, B stick
    shaped(cell(270), 1, {"AAA", "-B-", "-B-"}, {{'A', cell(5)}, {'B', cell(280)}}), // 5 pickaxe_wood: A planks, B stick
    shaped(cell(274), 1, {"AAA", "-B-", "-B-"}, {{'A', cell(4)}, {'B', cell(280)}}), // 6 pickaxe_stone: A cobblestone, B stick
    shaped(cell(257), 1, {"AAA", "-B-", "-B-"}, {{'A', cell(265)}, {'B', cell(280)}}), // 7 pickaxe_iron: A ingot_iron, B stick
    shaped(cell(278), 1, {"AAA", "-B-", "-B-"}, {{'A', cell(264)}, {'B', cell(280)}}), // 8 pickaxe_diamond: A diamond, B stick
    shaped(cell(285), 1, {"AAA", "-B-", "-B-"}, {{'A', cell(266)}, {'B', cell(280)}}), // 9 pickaxe_gold: A ingot_gold, B stick
    shaped(cell(269), 1, {"A", "B", "B"}, {{'A', cell(5)}, {'B', cell(280)}}), // 10 shovel_wood: A planks, B stick
    shaped(cell(273), 1, {"A", "B", "B"}, {{'A', cell(4)}, {'B', cell(280)}}), // 11 shovel_stone: A cobblestone, B stick
    shaped(cell(256), 1, {"A", "B", "B"}, {{'A', cell(265)}, {'B', cell(280)}}), // 12 shovel_iron: A ingot_iron, B stick
    shaped(cell(277), 1, {"A", "B", "B"}, {{'A', cell(264)}, {'B', cell(280)}}), // 13 shovel_diamond: A diamond, B stick
    shaped(cell(284), 1, {"A", "B", "B"}, {{'A', cell(266)}, {'B', cell(280)}}), // 14 shovel_gold: A ingot_gold, B stick
    shaped(cell(271), 1, {"AA", "AB", "-B"}, {{'A', cell(5)}, {'B', cell(280)}}), // 15 axe_wood: A planks, B stick
    shaped(cell(275), 1, {"AA", "AB", "-B"}, {{'A', cell(4)}, {'B', cell(280)}}), // 16 axe_stone: A cobblestone, B stick
    shaped(cell(258), 1, {"AA", "AB", "-B"}, {{'A', cell(265)}, {'B', cell(280)}}), // 17 axe_iron: A ingot_iron, B stick
    shaped(cell(279), 1, {"AA", "AB", "-B"}, {{'A', cell(264)}, {'B', cell(280)}}), // 18 axe_diamond: A diamond, B stick
    shaped(cell(286), 1, {"AA", "AB", "-B"}, {{'A', cell(266)}, {'B', cell(280)}}), // 19 axe_gold: A ingot_gold, B stick
    shaped(cell(290), 1, {"AA", "-B", "-B"}, {{'A', cell(5)}, {'B', cell(280)}}), // 20 hoe_wood: A planks, B stick
    shaped(cell(291), 1, {"AA", "-B", "-B"}, {{'A', cell(4)}, {'B', cell(280)}}), // 21 hoe_stone: A cobblestone, B stick
    shaped(cell(292), 1, {"AA", "-B", "-B"}, {{'A', cell(265)}, {'B', cell(280)}}), // 22 hoe_iron: A ingot_iron, B stick
    shaped(cell(293), 1, {"AA", "-B", "-B"}, {{'A', cell(264)}, {'B', cell(280)}}), // 23 hoe_diamond: A diamond, B stick
    shaped(cell(294), 1, {"AA", "-B", "-B"}, {{'A', cell(266)}, {'B', cell(280)}}), // 24 hoe_gold: A ingot_gold, B stick
    shaped(cell(298), 1, {"AAA", "A-A"}, {{'A', cell(334)}}), // 25 helmet_leather: A leather
    shaped(cell(306), 1, {"AAA", "A-A"}, {{'A', cell(265)}}), // 26 helmet_iron: A ingot_iron
    shaped(cell(310), 1, {"AAA", "A-A"}, {{'A', cell(264)}}), // 27 helmet_diamond: A diamond
    shaped(cell(314), 1, {"AAA", "A-A"}, {{'A', cell(266)}}), // 28 helmet_gold: A ingot_gold
    shaped(cell(299), 1, {"A-A", "AAA", "AAA"}, {{'A', cell(334)}}), // 29 chestplate_leather: A leather
    shaped(cell(307), 1, {"A-A", "AAA", "AAA"}, {{'A', cell(265)}}), // 30 chestplate_iron: A ingot_iron
    shaped(cell(311), 1, {"A-A", "AAA", "AAA"}, {{'A', cell(264)}}), // 31 chestplate_diamond: A diamond
    shaped(cell(315), 1, {"A-A", "AAA", "AAA"}, {{'A', cell(266)}}), // 32 chestplate_gold: A ingot_gold
    shaped(cell(300), 1, {"AAA", "A-A", "A-A"}, {{'A', cell(334)}}), // 33 leggings_leather: A leather
    shaped(cell(308), 1, {"AAA", "A-A", "A-A"}, {{'A', cell(265)}}), // 34 leggings_iron: A ingot_iron
    shaped(cell(312), 1, {"AAA", "A-A", "A-A"}, {{'A', cell(264)}}), // 35 leggings_diamond: A diamond
    shaped(cell(316), 1, {"AAA", "A-A", "A-A"}, {{'A', cell(266)}}), // 36 leggings_gold: A ingot_gold
    shaped(cell(301), 1, {"A-A", "A-A"}, {{'A', cell(334)}}), // 37 boots_leather: A leather
    shaped(cell(309), 1, {"A-A", "A-A"}, {{'A', cell(265)}}), // 38 boots_iron: A ingot_iron
    shaped(cell(313), 1, {"A-A", "A-A"}, {{'A', cell(264)}}), // 39 boots_diamond: A diamond
    shaped(cell(317), 1, {"A-A", "A-A"}, {{'A', cell(266)}}), // 40 boots_gold: A ingot_gold
    shaped(cell(5), 4, {"A"}, {{'A', cell(17)}}), // 41 planks: A log
    shaped(cell(280), 4, {"A", "A"}, {{'A', cell(5)}}), // 42 stick: A planks
    shaped(cell(82), 1, {"AA", "AA"}, {{'A', cell(337)}}), // 43 clay: A clay_ball
    shaped(cell(58), 1, {"AA", "AA"}, {{'A', cell(5)}}), // 44 workbench: A planks
    shaped(cell(80), 1, {"AA", "AA"}, {{'A', cell(332)}}), // 45 snow_block: A snowball
    shaped(cell(24), 1, {"AA", "AA"}, {{'A', cell(12)}}), // 46 sandstone: A sand
    shaped(cell(45), 1, {"AA", "AA"}, {{'A', cell(336)}}), // 47 brick: A brick
    shaped(cell(35), 1, {"AA", "AA"}, {{'A', cell(287)}}), // 48 wool: A string
    shaped(cell(89), 1, {"AA", "AA"}, {{'A', cell(348)}}), // 49 glowstone: A glowstone_dust
    shaped(cell(50), 4, {"A", "B"}, {{'A', cell(263)}, {'B', cell(280)}}), // 50 torch: A coal, B stick
    shaped(cell(76), 1, {"A", "B"}, {{'A', cell(331)}, {'B', cell(280)}}), // 51 torch_redstone_on: A redstone, B stick
    shaped(cell(69), 1, {"A", "B"}, {{'A', cell(280)}, {'B', cell(4)}}), // 52 lever: A stick, B cobblestone
    shaped(cell(91), 1, {"A", "B"}, {{'A', cell(86)}, {'B', cell(50)}}), // 53 jack_o_lantern: A pumpkin, B torch
    shaped(cell(77), 1, {"A", "A"}, {{'A', cell(1)}}), // 54 button: A stone
    shaped(cell(70), 1, {"AA"}, {{'A', cell(1)}}), // 55 pressure_plate_stone: A stone
    shaped(cell(72), 1, {"AA"}, {{'A', cell(5)}}), // 56 pressure_plate_planks: A planks
    shaped(cell(356), 1, {"ABA", "CCC"}, {{'A', cell(76)}, {'B', cell(331)}, {'C', cell(1)}}), // 57 repeater: A torch_redstone_on, B redstone, C stone
    shaped(cell(261), 1, {"-AB", "A-B", "-AB"}, {{'A', cell(280)}, {'B', cell(287)}}), // 58 bow: A stick, B string
    shaped(cell(262), 4, {"A", "B", "C"}, {{'A', cell(318)}, {'B', cell(280)}, {'C', cell(288)}}), // 59 arrow: A flint, B stick, C feather
    shaped(cell(323), 1, {"AAA", "AAA", "-B-"}, {{'A', cell(5)}, {'B', cell(280)}}), // 60 sign: A planks, B stick
    shaped(cell(321), 1, {"AAA", "ABA", "AAA"}, {{'A', cell(280)}, {'B', cell(35)}}), // 61 painting: A stick, B wool
    shaped(cell(353), 1, {"A"}, {{'A', cell(338)}}), // 62 sugar: A reed
    shaped(cell(339), 3, {"AAA"}, {{'A', cell(338)}}), // 63 paper: A reed
    shaped(cell(340), 1, {"A", "A", "A"}, {{'A', cell(339)}}), // 64 book: A paper
    shaped(cell(297), 1, {"AAA"}, {{'A', cell(296)}}), // 65 bread: A wheat
    shaped(cell(357), 8, {"ABA"}, {{'A', cell(296)}, {'B', cell(351, 3)}}), // 66 cookie: A wheat, B dye
    shaped(cell(354), 1, {"AAA", "BCB", "DDD"}, {{'A', cell(335)}, {'B', cell(353)}, {'C', cell(344)}, {'D', cell(296)}}), // 67 cake: A bucket_milk, B sugar, C egg, D wheat
    shaped(cell(355), 1, {"AAA", "BBB"}, {{'A', cell(35)}, {'B', cell(5)}}), // 68 bed: A wool, B planks
    shaped(cell(281), 4, {"A-A", "-A-"}, {{'A', cell(5)}}), // 69 bowl: A planks
    shaped(cell(324), 1, {"AA", "AA", "AA"}, {{'A', cell(5)}}), // 70 door_wood: A planks
    shaped(cell(330), 1, {"AA", "AA", "AA"}, {{'A', cell(265)}}), // 71 door_iron: A ingot_iron
    shaped(cell(96), 2, {"AAA", "AAA"}, {{'A', cell(5)}}), // 72 trapdoor: A planks
    shaped(cell(65), 2, {"A-A", "AAA", "A-A"}, {{'A', cell(280)}}), // 73 ladder: A stick
    shaped(cell(85), 2, {"AAA", "AAA"}, {{'A', cell(280)}}), // 74 fence: A stick
    shaped(cell(325), 1, {"A-A", "-A-"}, {{'A', cell(265)}}), // 75 bucket: A ingot_iron
    shaped(cell(359), 1, {"-A", "A-"}, {{'A', cell(265)}}), // 76 shears: A ingot_iron
    shaped(cell(259), 1, {"A-", "-B"}, {{'A', cell(265)}, {'B', cell(318)}}), // 77 flint_and_steel: A ingot_iron, B flint
    shaped(cell(44, 3), 3, {"AAA"}, {{'A', cell(4)}}), // 78 slab: A cobblestone
    shaped(cell(44), 3, {"AAA"}, {{'A', cell(1)}}), // 79 slab: A stone
    shaped(cell(44, 1), 3, {"AAA"}, {{'A', cell(24)}}), // 80 slab: A sandstone
    shaped(cell(44, 2), 3, {"AAA"}, {{'A', cell(5)}}), // 81 slab: A planks
    shaped(cell(53), 4, {"A--", "AA-", "AAA"}, {{'A', cell(5)}}), // 82 stairs_wood: A planks
    shaped(cell(67), 4, {"A--", "AA-", "AAA"}, {{'A', cell(4)}}), // 83 stairs_cobblestone: A cobblestone
    shaped(cell(282), 1, {"A", "B", "C"}, {{'A', cell(40)}, {'B', cell(39)}, {'C', cell(281)}}), // 84 mushroom_stew: A mushroom_red, B mushroom_brown, C bowl
    shaped(cell(282), 1, {"A", "B", "C"}, {{'A', cell(39)}, {'B', cell(40)}, {'C', cell(281)}}), // 85 mushroom_stew: A mushroom_brown, B mushroom_red, C bowl
    shaped(cell(61), 1, {"AAA", "A-A", "AAA"}, {{'A', cell(4)}}), // 86 furnace: A cobblestone
    shaped(cell(54), 1, {"AAA", "A-A", "AAA"}, {{'A', cell(5)}}), // 87 chest: A planks
    shaped(cell(84), 1, {"AAA", "ABA", "AAA"}, {{'A', cell(5)}, {'B', cell(264)}}), // 88 jukebox: A planks, B diamond
    shaped(cell(23), 1, {"AAA", "ABA", "ACA"}, {{'A', cell(4)}, {'B', cell(261)}, {'C', cell(331)}}), // 89 dispenser: A cobblestone, B bow, C redstone
    shaped(cell(333), 1, {"A-A", "AAA"}, {{'A', cell(5)}}), // 90 boat: A planks
    shaped(cell(66), 16, {"A-A", "ABA", "A-A"}, {{'A', cell(265)}, {'B', cell(280)}}), // 91 rail: A ingot_iron, B stick
    shaped(cell(27), 6, {"A-A", "ABA", "ACA"}, {{'A', cell(266)}, {'B', cell(280)}, {'C', cell(331)}}), // 92 rail_powered: A ingot_gold, B stick, C redstone
    shaped(cell(28), 6, {"A-A", "ABA", "ACA"}, {{'A', cell(265)}, {'B', cell(70)}, {'C', cell(331)}}), // 93 rail_detector: A ingot_iron, B pressure_plate_stone, C redstone
    shaped(cell(328), 1, {"A-A", "AAA"}, {{'A', cell(265)}}), // 94 minecart: A ingot_iron
    shaped(cell(345), 1, {"-A-", "ABA", "-A-"}, {{'A', cell(265)}, {'B', cell(331)}}), // 95 compass: A ingot_iron, B redstone
    shaped(cell(347), 1, {"-A-", "ABA", "-A-"}, {{'A', cell(266)}, {'B', cell(331)}}), // 96 clock: A ingot_gold, B redstone
    shaped(cell(358), 1, {"AAA", "ABA", "AAA"}, {{'A', cell(339)}, {'B', cell(345)}}), // 97 map: A paper, B compass
    shaped(cell(322), 1, {"AAA", "ABA", "AAA"}, {{'A', cell(41)}, {'B', cell(260)}}), // 98 apple_gold: A block_gold, B apple
    shaped(cell(346), 1, {"--A", "-AB", "A-B"}, {{'A', cell(280)}, {'B', cell(287)}}), // 99 fishing_rod: A stick, B string
    shaped(cell(342), 1, {"A", "B"}, {{'A', cell(54)}, {'B', cell(328)}}), // 100 minecart_chest: A chest, B minecart
    shaped(cell(343), 1, {"A", "B"}, {{'A', cell(61)}, {'B', cell(328)}}), // 101 minecart_furnace: A furnace, B minecart
    shaped(cell(25), 1, {"AAA", "ABA", "AAA"}, {{'A', cell(5)}, {'B', cell(331)}}), // 102 note_block: A planks, B redstone
    shaped(cell(33), 1, {"AAA", "BCB", "BDB"}, {{'A', cell(5)}, {'B', cell(4)}, {'C', cell(265)}, {'D', cell(331)}}), // 103 piston: A planks, B cobblestone, C ingot_iron, D redstone
    shaped(cell(29), 1, {"A", "B"}, {{'A', cell(341)}, {'B', cell(33)}}), // 104 piston_sticky: A slime_ball, B piston
    shaped(cell(47), 1, {"AAA", "BBB", "AAA"}, {{'A', cell(5)}, {'B', cell(340)}}), // 105 bookshelf: A planks, B book
    shaped(cell(46), 1, {"ABA", "BAB", "ABA"}, {{'A', cell(289)}, {'B', cell(12)}}), // 106 tnt: A gunpowder, B sand
    shaped(cell(41), 1, {"AAA", "AAA", "AAA"}, {{'A', cell(266)}}), // 107 block_gold: A ingot_gold
    shaped(cell(42), 1, {"AAA", "AAA", "AAA"}, {{'A', cell(265)}}), // 108 block_iron: A ingot_iron
    shaped(cell(57), 1, {"AAA", "AAA", "AAA"}, {{'A', cell(264)}}), // 109 block_diamond: A diamond
    shaped(cell(22), 1, {"AAA", "AAA", "AAA"}, {{'A', cell(351, 4)}}), // 110 block_lapis: A dye
    shaped(cell(266), 9, {"A"}, {{'A', cell(41)}}), // 111 ingot_gold: A block_gold
    shaped(cell(265), 9, {"A"}, {{'A', cell(42)}}), // 112 ingot_iron: A block_iron
    shaped(cell(264), 9, {"A"}, {{'A', cell(57)}}), // 113 diamond: A block_diamond
    shaped(cell(351, 4), 9, {"A"}, {{'A', cell(22)}}), // 114 dye: A block_lapis
};

constexpr std::array<ShapelessRecipe, 31> shapelessRecipes = {
    shapeless(cell(35, 15), 1, {cell(351, 0), cell(35, 0)}), // 0 wool
    shapeless(cell(35, 14), 1, {cell(351, 1), cell(35, 0)}), // 1 wool
    shapeless(cell(35, 13), 1, {cell(351, 2), cell(35, 0)}), // 2 wool
    shapeless(cell(35, 12), 1, {cell(351, 3), cell(35, 0)}), // 3 wool
    shapeless(cell(35, 11), 1, {cell(351, 4), cell(35, 0)}), // 4 wool
    shapeless(cell(35, 10), 1, {cell(351, 5), cell(35, 0)}), // 5 wool
    shapeless(cell(35, 9), 1, {cell(351, 6), cell(35, 0)}), // 6 wool
    shapeless(cell(35, 8), 1, {cell(351, 7), cell(35, 0)}), // 7 wool
    shapeless(cell(35, 7), 1, {cell(351, 8), cell(35, 0)}), // 8 wool
    shapeless(cell(35, 6), 1, {cell(351, 9), cell(35, 0)}), // 9 wool
    shapeless(cell(35, 5), 1, {cell(351, 10), cell(35, 0)}), // 10 wool
    shapeless(cell(35, 4), 1, {cell(351, 11), cell(35, 0)}), // 11 wool
    shapeless(cell(35, 3), 1, {cell(351, 12), cell(35, 0)}), // 12 wool
    shapeless(cell(35, 2), 1, {cell(351, 13), cell(35, 0)}), // 13 wool
    shapeless(cell(35, 1), 1, {cell(351, 14), cell(35, 0)}), // 14 wool
    shapeless(cell(35), 1, {cell(351, 15), cell(35, 0)}), // 15 wool
    shapeless(cell(351, 11), 2, {cell(37)}), // 16 dye
    shapeless(cell(351, 1), 2, {cell(38)}), // 17 dye
    shapeless(cell(351, 15), 3, {cell(352)}), // 18 dye
    shapeless(cell(351, 9), 2, {cell(351, 1), cell(351, 15)}), // 19 dye
    shapeless(cell(351, 14), 2, {cell(351, 1), cell(351, 11)}), // 20 dye
    shapeless(cell(351, 10), 2, {cell(351, 2), cell(351, 15)}), // 21 dye
    shapeless(cell(351, 8), 2, {cell(351, 0), cell(351, 15)}), // 22 dye
    shapeless(cell(351, 7), 2, {cell(351, 8), cell(351, 15)}), // 23 dye
    shapeless(cell(351, 7), 3, {cell(351, 0), cell(351, 15), cell(351, 15)}), // 24 dye
    shapeless(cell(351, 12), 2, {cell(351, 4), cell(351, 15)}), // 25 dye
    shapeless(cell(351, 6), 2, {cell(351, 4), cell(351, 2)}), // 26 dye
    shapeless(cell(351, 5), 2, {cell(351, 4), cell(351, 1)}), // 27 dye
    shapeless(cell(351, 13), 2, {cell(351, 5), cell(351, 9)}), // 28 dye
    shapeless(cell(351, 13), 3, {cell(351, 4), cell(351, 1), cell(351, 9)}), // 29 dye
    shapeless(cell(351, 13), 4, {cell(351, 4), cell(351, 1), cell(351, 1), cell(351, 15)}), // 30 dye
};

namespace {

constexpr bool shapesAreSound() {
    for (const ShapedRecipe& r : shapedRecipes) {
        if (r.width < 1 || r.width > 3 || r.height < 1 || r.height > 3) {
            return false;
        }
        for (size_t i = size_t{r.width} * r.height; i < r.cells.size(); ++i) {
            if (r.cells[i].present) return false;
        }
    }
    for (const ShapelessRecipe& r : shapelessRecipes) {
        if (!r.cells[0].present) return false;
    }
    return true;
}
static_assert(shapesAreSound());

bool cellMatches(const RecipeCell& want, const ItemStack& have) {
    if (!want.present) {
        return !have.present;
    }
    return have.present && have.id == want.item.id && have.isItem == want.item.isItem &&
           (!want.matchDamage || have.damage == want.damage);
}

ItemStack resultStack(ItemRef item, uint16_t damage, uint8_t count) {
    return ItemStack{item.id, item.isItem, damage, count, true};
}

// Each filled grid cell takes the first free ingredient that accepts it.
bool shapelessMatches(std::span<const ItemStack> grid, const ShapelessRecipe& recipe) {
    std::array<bool, 4> taken{};
    size_t filled = 0;
    for (const ItemStack& stack : grid) {
        if (!stack.present) {
            continue;
        }
        ++filled;
        bool placed = false;
        for (size_t i = 0; i < recipe.cells.size() && !placed; ++i) {
            if (!taken[i] && recipe.cells[i].present && cellMatches(recipe.cells[i], stack)) {
                taken[i] = placed = true;
            }
        }
        if (!placed) {
            return false;
        }
    }
    size_t wanted = 0;
    for (const RecipeCell& c : recipe.cells) {
        wanted += c.present;
    }
    return filled == wanted;
}

} // namespace

bool recipeMatchesAt(std::span<const ItemStack> grid, int width, const ShapedRecipe& recipe, int c0, int r0,
                     Mirrored mirrored) {
    for (int r = 0; r < width; ++r) {
        for (int c = 0; c < width; ++c) {
            const ItemStack& have = grid[static_cast<size_t>(r * width + c)];
            const int rr = r - r0;
            const int k = c - c0;
            if (rr < 0 || rr >= recipe.height || k < 0 || k >= recipe.width) {
                if (have.present) return false;
                continue;
            }
            const int rc = mirrored == Mirrored::Yes ? recipe.width - 1 - k : k;
            if (!cellMatches(recipe.cells[static_cast<size_t>(rr * recipe.width + rc)], have)) {
                return false;
            }
        }
    }
    return true;
}

std::optional<ItemStack> findRecipe(std::span<const ItemStack> grid, int width) {
    if (width < 1 || width > 3 || grid.size() != static_cast<size_t>(width * width)) {
        return std::nullopt;
    }
    for (const ShapedRecipe& recipe : shapedRecipes) {
        if (recipe.width > width || recipe.height > width) {
            continue;
        }
        for (int r0 = 0; r0 <= width - recipe.height; ++r0) {
            for (int c0 = 0; c0 <= width - recipe.width; ++c0) {
                if (recipeMatchesAt(grid, width, recipe, c0, r0, Mirrored::Yes) ||
                    recipeMatchesAt(grid, width, recipe, c0, r0, Mirrored::No)) {
                    return resultStack(recipe.result, recipe.resultDamage, recipe.resultCount);
                }
            }
        }
    }
    for (const ShapelessRecipe& recipe : shapelessRecipes) {
        if (shapelessMatches(grid, recipe)) {
            return resultStack(recipe.result, recipe.resultDamage, recipe.resultCount);
        }
    }
    return std::nullopt;
}

} // namespace quarrow
