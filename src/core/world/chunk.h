// A chunk: 16 by 16 columns of 128 blocks with metadata, light, height map
// and climate. The array layouts are part of the save format.
#pragma once

#include <array>
#include <cstdint>

#include "core/types.h"
#include "core/world/chunk_blocks.h"
#include "core/world/chunk_memory.h"

namespace quarrow {

// x << 11 | z << 7 | y, with x and z the local coordinates 0..15.
constexpr int blockIndex(int localX, int y, int localZ) { return localX << 11 | localZ << 7 | y; }
constexpr int blockIndexOf(BlockPos p) { return (p.x & 15) << 11 | (p.z & 15) << 7 | p.y; }
// (z & 15) << 4 | (x & 15): height map and climate.
constexpr int columnIndex(int x, int z) { return (z & 15) << 4 | (x & 15); }

// 4 bits per cell: the low nibble for even y, the high nibble for odd y.
using NibbleArray = std::array<uint8_t, kChunkBlocks / 2>;

constexpr uint8_t getNibble(const NibbleArray& a, int index) {
    uint8_t b = a[static_cast<size_t>(index >> 1)];
    return (index & 1) ? static_cast<uint8_t>(b >> 4) : static_cast<uint8_t>(b & 15);
}
constexpr void setNibble(NibbleArray& a, int index, uint8_t value) {
    uint8_t& b = a[static_cast<size_t>(index >> 1)];
    if (index & 1) {
        b = static_cast<uint8_t>((b & 0x0f) | ((value & 15) << 4));
    } else {
        b = static_cast<uint8_t>((b & 0xf0) | (value & 15));
    }
}

struct Chunk {
    int32_t cx = 0;
    int32_t cz = 0;
    std::array<float, 256> temperature; // never saved; recomputed from climate noise
    std::array<float, 256> humidity;
    ChunkBlocks blocks;
    NibbleArray metadata{};
    NibbleArray skyLight{};
    NibbleArray blockLight{};
    std::array<uint8_t, 256> heightMap{};
    bool modified = false;
    bool hadEntities = false; // the saved form held entities or tile entities
    // Counts the writes of its cells: what was made of the cells at one
    // count (the packet a server sends) holds while the count stays.
    uint32_t version = 0;

    static void* operator new(size_t bytes) { return takeChunkMemory(bytes); }
    static void operator delete(void* memory) noexcept { giveBackChunkMemory(memory); }

    Chunk(int32_t x, int32_t z) : cx(x), cz(z) {
        temperature.fill(0.5f);
        humidity.fill(0.5f);
    }

    // Every write of blocks, metadata or light: the chunk is saved and its version moves on.
    void markModified() {
        modified = true;
        ++version;
    }

    uint8_t blockAt(int index) const { return blocks[static_cast<size_t>(index)]; }
    void setBlockId(int index, uint8_t id) { blocks.set(static_cast<size_t>(index), id); }
    uint8_t metadataAt(int index) const { return getNibble(metadata, index); }
    uint8_t skyLightAt(int index) const { return getNibble(skyLight, index); }
    uint8_t blockLightAt(int index) const { return getNibble(blockLight, index); }
};

} // namespace quarrow
