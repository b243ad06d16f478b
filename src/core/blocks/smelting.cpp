/*
 * Answers a furnace's questions from a fixed table and a few fuel rules, and changes nothing:
 * using up input or fuel is left to the caller. smeltingResult builds on smeltingOutput, while
 * fuelValue stands apart from the table.
 */
#include "core/blocks/smelting.h"

#include "core/registry/block_ids.h"
#include "core/registry/block_table.h"
#include "core/registry/item_ids.h"
#include "core/registry/item_table.h"

namespace quarrow {

namespace {

// The flag is part of the comparison, so a block and an item with the same number stay different
// inputs.
constexpr ItemRef blockItem(uint8_t id) { return {id, false}; }
constexpr ItemRef itemRef(uint16_t id) { return {id, true}; }

} // namespace

// The size is repeated in the header's declaration, so a new row changes both; a size above the
// number of rows would leave default entries at the end.
constexpr std::array<SmeltingEntry, 10> smeltingTable = {{
    {blockItem(block::kCobblestone), blockItem(block::kStone), 0},
    {blockItem(block::kSand), blockItem(block::kGlass), 0},
    {blockItem(block::kGoldOre), itemRef(item::kGoldIngot), 0},
    {blockItem(block::kIronOre), itemRef(item::kIronIngot), 0},
    {blockItem(block::kLog), itemRef(item::kCoal), 1}, // charcoal, from any log
    {blockItem(block::kDiamondOre), itemRef(item::kDiamond), 0},
    {blockItem(block::kCactus), itemRef(item::kDye), 2}, // cactus green
    {itemRef(item::kRawPork), itemRef(item::kCookedPork), 0},
    {itemRef(item::kClayBall), itemRef(item::kBrick), 0},
    {itemRef(item::kRawFish), itemRef(item::kCookedFish), 0},
}};

std::optional<ItemStack> smeltingOutput(ItemRef input) {
    for (const SmeltingEntry& entry : smeltingTable) {
        if (entry.input == input) {
            return ItemStack{entry.result.id, entry.result.isItem, entry.resultDamage, 1, true};
        }
    }
    return std::nullopt;
}

bool smeltingResult(const FurnaceTile& furnace) {
    const ItemStack& input = furnace.slots[0];
    const ItemStack& output = furnace.slots[2];
    if (!input.present) {
        return false;
    }
    const std::optional<ItemStack> result = smeltingOutput(input.ref());
    if (!result) {
        return false;
    }
    // An empty output takes any result, so its other fields are not compared.
    if (!output.present) {
        return true;
    }
    // Damage has to match too: charcoal, damage 1, does not go on coal of damage 0. With a limit
    // of 64, a count of 63 passes and 64 does not.
    return output.id == result->id && output.isItem == result->isItem && output.damage == result->damage &&
           output.count < maxStackSizeOf(output.ref());
}

uint16_t fuelValue(const ItemStack& stack) {
    if (!stack.present) {
        return 0;
    }
    if (stack.isItem) {
        switch (stack.id) {
        case item::kStick: return 100;
        case item::kCoal: return 1600; // coal and charcoal alike
        default: return 0;
        }
    }
    // This must come before the narrowing below, which would make block 5 of 261.
    if (stack.id > 255) {
        return 0; // not a block id at all
    }
    const uint8_t id = static_cast<uint8_t>(stack.id);
    // The material alone decides, so any block given Material::Wood burns for 300 without an entry
    // here.
    if (blockInfo(id).material == Material::Wood) {
        return 300;
    }
    return id == block::kSapling ? 100 : 0;
}

} // namespace quarrow
