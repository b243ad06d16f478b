// A small world of hand-built chunks for the feature generator tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/world/world.h"

namespace quarrow::gentest {

// Chunks cx0..cx1 by cz0..cz1, every cell filled by layer(y).
inline void addChunks(
    World& w, int cx0, int cz0, int cx1, int cz1,
    const std::function<uint8_t(int y)>& layer = [](int) { return uint8_t{0}; }) {
    // Both ends are included, so -1..1 on each axis makes nine chunks.
    for (int cx = cx0; cx <= cx1; ++cx) {
        for (int cz = cz0; cz <= cz1; ++cz) {
            Chunk* c = &getOrCreateChunk(w, cx, cz);
            for (int x = 0; x < 16; ++x) {
                for (int z = 0; z < 16; ++z) {
                    for (int y = 0; y < kWorldHeight; ++y) {
                        c->setBlockId(blockIndex(x, y, z), layer(y));
                    }
                }
            }
            // Building the world counts as no modification, so the flag afterwards speaks only for
            // the code under test.
            c->modified = false;
        }
    }
}

inline void put(World& w, BlockPos p, uint8_t id, uint8_t metadata = 0) {
    // The shift rounds down, so block -1 falls in chunk -1. A position in an absent chunk or
    // outside the height range is ignored without a word.
    Chunk* c = getChunk(w, p.x >> 4, p.z >> 4);
    if (c == nullptr || !inHeightRange(p.y)) return;
    c->setBlockId(blockIndexOf(p), id);
    setNibble(c->metadata, blockIndexOf(p), metadata);
}

// Both corners are included. Each coordinate of the first must not exceed that of the second, or
// nothing is filled. Metadata in the box goes back to 0.
inline void fillBox(World& w, BlockPos from, BlockPos to, uint8_t id) {
    for (int x = from.x; x <= to.x; ++x) {
        for (int y = from.y; y <= to.y; ++y) {
            for (int z = from.z; z <= to.z; ++z) put(w, {x, y, z}, id);
        }
    }
}

struct BlockChange {
    BlockPos pos;
    uint8_t before, after;
};

// Every block of the world's chunks, in a fixed order, to compare before and after.
struct Snapshot {
    // Copies, not views, so later edits to the world leave them alone. The metadata bytes hold two
    // cells each.
    std::vector<std::pair<ChunkKey, std::vector<uint8_t>>> chunks;
    std::vector<std::pair<ChunkKey, std::vector<uint8_t>>> metadata;
};

inline Snapshot snapshot(World& w) {
    Snapshot s;
    for (auto& [key, chunk] : w.chunks) {
        s.chunks.emplace_back(key, std::vector<uint8_t>(chunk->blocks.begin(), chunk->blocks.end()));
        s.metadata.emplace_back(key, std::vector<uint8_t>(chunk->metadata.begin(), chunk->metadata.end()));
    }
    return s;
}

// Looks only at the chunks in the snapshot: one created since is not reported, and one that has
// gone makes at() throw. Changes to metadata alone do not show up here.
inline std::vector<BlockChange> changesSince(World& w, const Snapshot& s) {
    std::vector<BlockChange> out;
    for (auto& [key, blocks] : s.chunks) {
        const Chunk& c = *w.chunks.at(key);
        for (int i = 0; i < kChunkBlocks; ++i) {
            if (c.blocks[static_cast<size_t>(i)] == blocks[static_cast<size_t>(i)]) continue;
            // Undoes the block index: x sits above bit 11, z in the four bits from 7, and y in the
            // lowest seven. Index 4226 gives x 2, z 1 and y 2 within the chunk.
            BlockPos p{c.cx * 16 + (i >> 11), i & 127, c.cz * 16 + ((i >> 7) & 15)};
            out.push_back({p, blocks[static_cast<size_t>(i)], c.blocks[static_cast<size_t>(i)]});
        }
    }
    return out;
}

// The counterpart to changesSince, covering the packed metadata bytes of the same chunks.
inline bool metadataUnchanged(World& w, const Snapshot& s) {
    for (auto& [key, meta] : s.metadata) {
        const Chunk& c = *w.chunks.at(key);
        if (!std::equal(meta.begin(), meta.end(), c.metadata.begin())) return false;
    }
    return true;
}

// FNV-1a over every chunk's blocks and metadata, chunks in key order.
inline uint64_t worldHash(World& w) {
    std::vector<ChunkKey> keys;
    for (auto& [key, chunk] : w.chunks) keys.push_back(key);
    // Sorting keeps the hash independent of the order in which the map hands out its chunks.
    std::sort(keys.begin(), keys.end());
    uint64_t h = 1469598103934665603ull;
    // The product wraps at 64 bits, as the hash intends. Each byte is mixed in before the
    // multiplication, so order matters as well as content.
    auto mix = [&h](uint8_t b) { h = (h ^ b) * 1099511628211ull; };
    for (ChunkKey key : keys) {
        const Chunk& c = *w.chunks.at(key);
        for (uint8_t b : c.blocks) mix(b);
        for (uint8_t b : c.metadata) mix(b);
    }
    return h;
}

} // namespace quarrow::gentest
