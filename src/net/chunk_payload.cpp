/*
 * Converts between a chunk's arrays and the compressed cells of a map chunk packet, in both
 * directions. The cells hold one byte per block id, followed by metadata, block light and sky
 * light at half a byte per block. Sending goes through mapChunkOf; receiving takes the target from
 * mapChunkTarget, unpacks with inflateMapChunk and stores with writeMapChunkCells. A whole chunk
 * is copied array by array and a smaller area column by column, both in the same layout.
 */
#include "net/chunk_payload.h"

#include <algorithm>
#include <array>

#include "core/world/chunk.h"
#include "core/world/compression.h"

namespace quarrow {

namespace {

// For 16 by 16 columns of 128 blocks this is 32768 + 3 * 16384 = 81920 bytes.
static_assert(kChunkPayloadBytes == kChunkBlocks + 3 * sizeof(NibbleArray));
static_assert(areaCellBytes(kWholeChunk) == kChunkPayloadBytes);

// The chunk's nibble arrays in their order on the wire.
std::array<const NibbleArray*, 3> nibbleSections(const Chunk& chunk) {
    return {&chunk.metadata, &chunk.blockLight, &chunk.skyLight};
}
// Nothing in the cells marks where an array starts, so this order must match the const overload
// and fillChunkPayload.
std::array<NibbleArray*, 3> nibbleSections(Chunk& chunk) {
    return {&chunk.metadata, &chunk.blockLight, &chunk.skyLight};
}

// Start and height must be even because one nibble byte covers two neighbouring heights: an area
// starting at y 3 would begin in the middle of a byte.
bool insideChunk(const ChunkArea& a) {
    const bool sizes = a.sizeX > 0 && a.sizeY > 0 && a.sizeZ > 0;
    const bool even = a.y % 2 == 0 && a.sizeY % 2 == 0;
    return sizes && even && a.y >= 0 && a.x + a.sizeX <= 16 && a.y + a.sizeY <= kWorldHeight && a.z + a.sizeZ <= 16;
}

} // namespace

void fillChunkPayload(const Chunk& chunk, std::span<uint8_t, kChunkPayloadBytes> out) {
    auto at = std::copy(chunk.blocks.begin(), chunk.blocks.end(), out.begin());
    at = std::copy(chunk.metadata.begin(), chunk.metadata.end(), at);
    at = std::copy(chunk.blockLight.begin(), chunk.blockLight.end(), at);
    std::copy(chunk.skyLight.begin(), chunk.skyLight.end(), at);
}

// The heights of a column lie side by side, so each column is one copy. An area 2 wide, 4 high and
// 3 deep gives 24 id bytes and then 3 * 12 nibble bytes, 60 in all. The height and its start must
// be even, since the nibble copies halve them.
std::vector<uint8_t> regionCells(const Chunk& chunk, const ChunkArea& a) {
    std::vector<uint8_t> cells(areaCellBytes(a));
    auto out = cells.begin();
    for (int x = a.x; x < a.x + a.sizeX; ++x) {
        for (int z = a.z; z < a.z + a.sizeZ; ++z) {
            out = std::copy_n(chunk.blocks.begin() + blockIndex(x, a.y, z), a.sizeY, out);
        }
    }
    for (const NibbleArray* nibbles : nibbleSections(chunk)) {
        for (int x = a.x; x < a.x + a.sizeX; ++x) {
            for (int z = a.z; z < a.z + a.sizeZ; ++z) {
                out = std::copy_n(nibbles->begin() + blockIndex(x, a.y, z) / 2, a.sizeY / 2, out);
            }
        }
    }
    return cells;
}

Result<MapChunkPacket> wholeMapChunk(int32_t cx, int32_t cz, std::span<const uint8_t, kChunkPayloadBytes> cells) {
    auto packed = compressBuffer(Container::Zlib, cells);
    if (!packed) return std::unexpected(packed.error());
    return MapChunkPacket{cx * 16,
                          0,
                          cz * 16,
                          static_cast<uint8_t>(kWholeChunk.sizeX),
                          static_cast<uint8_t>(kWholeChunk.sizeY),
                          static_cast<uint8_t>(kWholeChunk.sizeZ),
                          std::move(*packed)};
}

Result<MapChunkPacket> mapChunkOf(const Chunk& chunk, const ChunkArea& a) {
    if (a == kWholeChunk) {
        // Each call on a thread overwrites this buffer. That is fine because wholeMapChunk
        // compresses it before returning, and the packet carries only the compressed bytes.
        static thread_local std::array<uint8_t, kChunkPayloadBytes> payload; // not a chunk's worth per call
        fillChunkPayload(chunk, payload);
        return wholeMapChunk(chunk.cx, chunk.cz, payload);
    }
    auto packed = compressBuffer(Container::Zlib, regionCells(chunk, a));
    if (!packed) return std::unexpected(packed.error());
    return MapChunkPacket{chunk.cx * 16 + a.x,
                          static_cast<int16_t>(a.y),
                          chunk.cz * 16 + a.z,
                          static_cast<uint8_t>(a.sizeX),
                          static_cast<uint8_t>(a.sizeY),
                          static_cast<uint8_t>(a.sizeZ),
                          std::move(*packed)};
}

Result<MapChunkTarget> mapChunkTarget(const MapChunkPacket& p) {
    // Shift and mask round the same way below zero: x = -5 gives chunk -1 and local x 11, and -1 *
    // 16 + 11 is -5 again.
    MapChunkTarget target{p.x >> 4, p.z >> 4, kWholeChunk};
    if (p.sizeX == kWholeChunk.sizeX && p.sizeY == kWholeChunk.sizeY && p.sizeZ == kWholeChunk.sizeZ) return target;
    // A size of 0 in the record is 256 on the wire: too big either way.
    target.area = {p.x & 15, p.y, p.z & 15, p.sizeX, p.sizeY, p.sizeZ};
    if (!insideChunk(target.area)) return std::unexpected(Error::MalformedPacket);
    return target;
}

Result<std::vector<uint8_t>> inflateMapChunk(const MapChunkPacket& p, const ChunkArea& a) {
    const size_t expected = areaCellBytes(a);
    auto cells = decompressBuffer(Container::Zlib, p.data, expected);
    if (!cells) return std::unexpected(cells.error());
    // The readers find each array by its offset alone, so data that unpacks to a shorter length
    // must be turned away before it reaches them.
    if (cells->size() != expected) return std::unexpected(Error::MalformedPacket);
    return cells;
}

// The fixed-size span guarantees enough bytes for all four arrays, so nothing is checked here.
void readChunkPayload(std::span<const uint8_t, kChunkPayloadBytes> payload, Chunk& chunk) {
    const auto ids = payload.first<kChunkBlocks>();
    std::copy(ids.begin(), ids.end(), chunk.blocks.writable().begin());
    auto at = payload.begin() + kChunkBlocks;
    for (NibbleArray* nibbles : nibbleSections(chunk)) {
        std::copy_n(at, nibbles->size(), nibbles->begin());
        at += static_cast<std::ptrdiff_t>(nibbles->size());
    }
}

// Walks x, z and the arrays in the same order as regionCells, so cells taken from an area go back
// to the same blocks. The check comes before any write, leaving the chunk untouched when it fails.
void writeRegionCells(std::span<const uint8_t> cells, const ChunkArea& a, Chunk& chunk) {
    QUARROW_CHECK(insideChunk(a) && cells.size() == areaCellBytes(a), "region cells written outside their chunk");
    const std::span<uint8_t, kChunkBlocks> ids = chunk.blocks.writable();
    auto in = cells.begin();
    for (int x = a.x; x < a.x + a.sizeX; ++x) {
        for (int z = a.z; z < a.z + a.sizeZ; ++z) {
            std::copy_n(in, a.sizeY, ids.begin() + blockIndex(x, a.y, z));
            in += a.sizeY;
        }
    }
    // The input position carries on from the end of the ids; each array begins where the one
    // before it stopped.
    for (NibbleArray* nibbles : nibbleSections(chunk)) {
        for (int x = a.x; x < a.x + a.sizeX; ++x) {
            for (int z = a.z; z < a.z + a.sizeZ; ++z) {
                std::copy_n(in, a.sizeY / 2, nibbles->begin() + blockIndex(x, a.y, z) / 2);
                in += a.sizeY / 2;
            }
        }
    }
}

void writeMapChunkCells(std::span<const uint8_t> cells, const ChunkArea& a, Chunk& chunk) {
    if (a == kWholeChunk) {
        // The size is checked first because taking a fixed-size front from a shorter span is
        // undefined behaviour.
        QUARROW_CHECK(cells.size() == kChunkPayloadBytes, "a whole chunk's cells of another size");
        readChunkPayload(cells.first<kChunkPayloadBytes>(), chunk);
        return;
    }
    writeRegionCells(cells, a, chunk);
}

} // namespace quarrow
