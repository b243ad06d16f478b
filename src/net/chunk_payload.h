// A chunk's cells as the mapChunk packet carries them, both ways, and the
// packed positions of a multiBlockChange. The server writes these layouts
// and the client reads them back into its chunks, so each is written here
// once beside its inverse.
//
// The cells of an area travel in four sections, one after the other: block
// ids, then metadata, block light and sky light at half a byte a cell. In
// each section the columns come with x outer and z inner, a column from the
// area's lowest y upward; the nibbles are copied as the chunk stores them,
// two cells a byte. The whole chunk is the area of 16 by 128 by 16 cells,
// whose sections are the chunk's four arrays as they are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/error.h"
#include "core/types.h"
#include "net/packets.h"

namespace quarrow {

struct Chunk;

inline constexpr size_t kChunkPayloadBytes = 81920; // ids, metadata, block light, sky light

// A box of cells inside one chunk, from its lowest corner in chunk-local
// coordinates. y and sizeY are even, so each column's nibbles are whole bytes.
struct ChunkArea {
    int x = 0, y = 0, z = 0;
    int sizeX = 0, sizeY = 0, sizeZ = 0;
    friend constexpr bool operator==(const ChunkArea&, const ChunkArea&) = default;
};

inline constexpr ChunkArea kWholeChunk{0, 0, 0, 16, kWorldHeight, 16};

// The bytes of an area's cells.
constexpr size_t areaCellBytes(const ChunkArea& a) {
    return static_cast<size_t>(a.sizeX) * static_cast<size_t>(a.sizeY) * static_cast<size_t>(a.sizeZ) * 5 / 2;
}

// The server's side.

// The whole chunk's cells: its four arrays in a row.
void fillChunkPayload(const Chunk& chunk, std::span<uint8_t, kChunkPayloadBytes> out);

// The cells of an area that lies inside the chunk.
std::vector<uint8_t> regionCells(const Chunk& chunk, const ChunkArea& area);

// The mapChunk of an area of the chunk, its cells compressed (zlib); the
// compression's error otherwise.
Result<MapChunkPacket> mapChunkOf(const Chunk& chunk, const ChunkArea& area);

// The mapChunk of the whole chunk (cx, cz) from the cells fillChunkPayload
// gave: what mapChunkOf makes of the chunk, from a copy of its cells that
// another thread can compress.
Result<MapChunkPacket> wholeMapChunk(int32_t cx, int32_t cz, std::span<const uint8_t, kChunkPayloadBytes> cells);

// The client's side. Nothing here trusts the packet: the area is checked
// against the chunk's bounds before anything is inflated, and the inflated
// cells are bounded by the area's size.

// Where a mapChunk's cells go: the chunk that holds its corner, and the area
// inside it.
struct MapChunkTarget {
    int32_t chunkX = 0, chunkZ = 0;
    ChunkArea area;
    friend constexpr bool operator==(const MapChunkTarget&, const MapChunkTarget&) = default;
};

// Sizes of 16, 128 and 16 are the whole chunk whatever y says; any other
// area must lie inside the chunk, at an even y with an even height and no
// size 0, or it is refused with MalformedPacket.
Result<MapChunkTarget> mapChunkTarget(const MapChunkPacket& packet);

// The packet's cells for its area, inflated with the area's size as the
// limit: StreamTooLong for more, MalformedPacket for fewer, ReadFailed for a
// damaged stream.
Result<std::vector<uint8_t>> inflateMapChunk(const MapChunkPacket& packet, const ChunkArea& area);

// The inverse of fillChunkPayload.
void readChunkPayload(std::span<const uint8_t, kChunkPayloadBytes> payload, Chunk& chunk);

// The inverse of regionCells: `cells` holds exactly the area's bytes.
void writeRegionCells(std::span<const uint8_t> cells, const ChunkArea& area, Chunk& chunk);

// Either of the two above, as the area says. The height map and the
// modified flag stay as they were.
void writeMapChunkCells(std::span<const uint8_t> cells, const ChunkArea& area, Chunk& chunk);

// A multiBlockChange position: local x << 12 | local z << 8 | y.
constexpr uint16_t packPosition(int localX, int y, int localZ) {
    return static_cast<uint16_t>(localX << 12 | localZ << 8 | y);
}

// The block a packed position names in chunk (cx, cz); y may be past the
// world's top, as the packing allows.
constexpr BlockPos unpackPosition(int32_t cx, int32_t cz, uint16_t packed) {
    // Shifted as unsigned: a peer's chunk coordinates wrap instead of overflowing.
    const auto corner = [](int32_t c) { return static_cast<int32_t>(static_cast<uint32_t>(c) << 4); };
    return {corner(cx) | (packed >> 12), packed & 255, corner(cz) | ((packed >> 8) & 15)};
}

} // namespace quarrow
