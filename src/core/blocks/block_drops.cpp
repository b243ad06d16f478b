#include "core/blocks/block_drops.h"

namespace quarrow {

namespace {

ItemStack blockOf(uint8_t id, uint8_t count, uint8_t damage = 0) {
    return ItemStack{id, false, static_cast<uint16_t>(damage & 15), count, true};
}

ItemStack itemOf(uint16_t id, uint8_t count, uint8_t damage = 0) {
    return ItemStack{id, true, static_cast<uint16_t>(damage & 15), count, true};
}

// Top half of a door, head of a bed.
constexpr bool upperHalf(uint8_t metadata) { return (metadata & 8) != 0; }

} // namespace

ItemStack blockDrops(uint8_t id, uint8_t metadata, GameRandom& random) {
    switch (id) {
    case 1: // stone
    case 67: return blockOf(4, 1); // stairs_cobblestone
    case 2: // grass
    case 60: return blockOf(3, 1); // farmland
    case 13: return random.nextInt(10) == 0 ? itemOf(318, 1) : blockOf(13, 1); // gravel
    case 16: return itemOf(263, 1); // ore_coal
    case 17: return blockOf(17, 1, metadata); // log
    case 18: return random.nextInt(20) == 0 ? blockOf(6, 1, metadata & 3) : kEmptyStack; // leaves
    case 21: return itemOf(351, static_cast<uint8_t>(4 + random.nextInt(5)), 4); // ore_lapis
    case 26: return upperHalf(metadata) ? kEmptyStack : itemOf(355, 1); // bed
    case 30: return itemOf(287, 1); // web
    case 31: return random.nextInt(8) == 0 ? itemOf(295, 1) : kEmptyStack; // tall_grass
    case 35: return blockOf(35, 1, metadata); // wool
    case 43: return blockOf(44, 2, metadata); // slab_double
    case 44: return blockOf(44, 1, metadata); // slab
    case 53: return blockOf(5, 1); // stairs_wood
    case 55: return itemOf(331, 1); // redstone_wire
    case 56: return itemOf(264, 1); // ore_diamond
    case 59: return (metadata & 15) == 7 ? itemOf(296, 1) : kEmptyStack; // crops
    case 61: // furnace
    case 62: return blockOf(61, 1); // burning_furnace
    case 63: // sign_post
    case 68: return itemOf(323, 1); // wall_sign
    case 64: return upperHalf(metadata) ? kEmptyStack : itemOf(324, 1); // door_wood
    case 71: return upperHalf(metadata) ? kEmptyStack : itemOf(330, 1); // door_iron
    case 73: // ore_redstone
    case 74: return itemOf(331, static_cast<uint8_t>(4 + random.nextInt(2))); // ore_redstone_glowing
    case 75: // torch_redstone_off
    case 76: return blockOf(76, 1); // torch_redstone_on
    case 80: return itemOf(332, 4); // snow_block
    case 82: return itemOf(337, 4); // clay
    case 83: return itemOf(338, 1); // reed
    case 89: return itemOf(348, static_cast<uint8_t>(2 + random.nextInt(3))); // glowstone
    case 93: // repeater_off
    case 94: return itemOf(356, 1); // repeater_on
    case 0: // air: a stack of air would be a phantom item in every caller
    case 8: // flowing_water
    case 9: // stationary_water
    case 10: // flowing_lava
    case 11: // stationary_lava
    case 20: // glass
    case 32: // dead_bush
    case 34: // piston_head
    case 36: // piston_moving
    case 47: // bookshelf
    case 51: // fire
    case 52: // mob_spawner
    case 78: // snow_layer
    case 79: // ice
    case 90: // portal
    case 92: return kEmptyStack; // cake
    default: return blockOf(id, 1);
    }
}

} // namespace quarrow
