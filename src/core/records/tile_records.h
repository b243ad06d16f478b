// Tile-entity records: block state that does not fit in 4 bits of metadata.
// Each kind lives in its own map of the World, keyed by the block position;
// a record does not repeat its position. Plain data shared by every layer
// above the world records; the behaviour lives with the blocks.
#pragma once

#include <array>
#include <cstdint>
#include <unordered_map>

#include "core/registry/item_stack.h"
#include "core/types.h"

namespace quarrow {

struct ChestTile {
    std::array<ItemStack, 27> slots{};
};

struct DispenserTile {
    std::array<ItemStack, 9> slots{};
};

struct FurnaceTile {
    std::array<ItemStack, 3> slots{}; // 0 input, 1 fuel, 2 output
    uint16_t burnTime = 0;            // ticks of fuel left
    uint16_t fuelTotal = 0;           // burn value of the fuel last taken, for the flame gauge
    uint16_t cookTime = 0;            // ticks of the item in progress
};

inline constexpr int kSignLines = 4;
inline constexpr int kSignLineBytes = 15;

struct SignTile {
    std::array<std::array<uint8_t, kSignLineBytes>, kSignLines> lines{};
    std::array<uint8_t, kSignLines> lineLengths{};
};

struct JukeboxTile {
    uint16_t recordId = 0;
    bool present = false;
};

struct NoteBlockTile {
    uint8_t pitch = 0; // 0..24
    bool powered = false;
};

inline constexpr int kSpawnerMobNameBytes = 32;
inline constexpr int32_t kSpawnerRollDelay = -1; // asks the next tick near a player to draw a delay

struct SpawnerTile {
    double spin = 0;
    double previousSpin = 0;
    int32_t delay = 20;
    std::array<uint8_t, kSpawnerMobNameBytes> mobName{'P', 'i', 'g'};
    uint8_t mobNameLength = 3;
};

struct PistonMove {
    float previousProgress = 0;
    float progress = 0;
    uint8_t blockId = 0;
    uint8_t metadata = 0;
    uint8_t facing = 0;
    bool extending = false;
    bool source = false;
};

template <typename Tile> using TileMap = std::unordered_map<BlockPos, Tile, BlockPosHash>;

} // namespace quarrow
