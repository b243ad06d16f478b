#include "core/blocks/smelting.h"

#include "core/registry/block_ids.h"
#include "core/registry/block_table.h"
#include "core/registry/item_table.h"

namespace quarrow {

namespace {

constexpr ItemRef blockItem(uint8_t id) { return {id, false}; }
constexpr ItemRef item(uint16_t id) { return {id, true}; }

constexpr uint16_t kStickId = 280;
constexpr uint16_t kCoalId = 263;

} // namespace

constexpr std::array<SmeltingEntry, 10> smeltingTable = {{
    {blockItem(block::kCobblestone), blockItem(block::kStone), 0},
    {blockItem(block::kSand), blockItem(block::kGlass), 0},
    {blockItem(block::kGoldOre), item(266), 0}, // gold ingot
    {blockItem(block::kIronOre), item(265), 0}, // iron ingot
    {blockItem(block::kLog), item(263), 1}, // charcoal, from any log
    {blockItem(block::kDiamondOre), item(264), 0}, // diamond
    {blockItem(block::kCactus), item(351), 2}, // cactus green
    {item(319), item(320), 0},   // raw porkchop: cooked
    {item(337), item(336), 0},   // clay ball: brick
    {item(349), item(350), 0},   // raw fish: cooked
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
    if (!output.present) {
        return true;
    }
    return output.id == result->id && output.isItem == result->isItem && output.damage == result->damage &&
           output.count < maxStackSizeOf(output.ref());
}

uint16_t fuelValue(const ItemStack& stack) {
    if (!stack.present) {
        return 0;
    }
    if (stack.isItem) {
        switch (stack.id) {
        case kStickId: return 100;
        case kCoalId: return 1600; // coal and charcoal alike
        default: return 0;
        }
    }
    if (stack.id > 255) {
        return 0; // not a block id at all
    }
    const uint8_t id = static_cast<uint8_t>(stack.id);
    if (blockInfo(id).material == Material::Wood) {
        return 300;
    }
    return id == block::kSapling ? 100 : 0;
}

} // namespace quarrow
