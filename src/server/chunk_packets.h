// The map-chunk packet of each chunk, compressed once per version of the
// chunk on a pool of worker threads and kept with the chunk until its cells
// change: players near each other are sent the same bytes, made once. The
// tick copies a chunk's cells for a worker and later queues the packet the
// worker made; what it keeps is bounded, oldest first out.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <unordered_map>
#include <vector>

#include "core/error.h"
#include "core/types.h"
#include "core/work_pool.h"
#include "net/chunk_payload.h"

namespace quarrow {

struct Chunk;
struct ServerState;
struct ServerWorld;

// A chunk of one dimension.
struct WorldChunkKey {
    Dimension dimension = Dimension::Overworld;
    ChunkKey chunk = 0;
    friend bool operator==(const WorldChunkKey&, const WorldChunkKey&) = default;
};

} // namespace quarrow

template <> struct std::hash<quarrow::WorldChunkKey> {
    size_t operator()(const quarrow::WorldChunkKey& k) const noexcept {
        return std::hash<uint64_t>{}(k.chunk) ^ static_cast<size_t>(k.dimension);
    }
};

namespace quarrow {

// The chunk's cells at one version, copied for a worker.
struct ChunkCells {
    int32_t cx = 0, cz = 0;
    uint32_t version = 0;
    std::array<uint8_t, kChunkPayloadBytes> cells;
};

// The encoded map-chunk packet of those cells.
struct ChunkPacket {
    uint32_t version = 0;
    Result<std::vector<uint8_t>> bytes;
};

struct EncodeChunkPacket {
    ChunkPacket operator()(const WorldChunkKey&, const ChunkCells& cells) const;
};

using ChunkPacketPool = WorkPool<WorldChunkKey, ChunkCells, ChunkPacket, EncodeChunkPacket>;

// The packets one dimension keeps, at most a number of bytes; past it the
// oldest go first.
class KeptChunkPackets {
public:
    explicit KeptChunkPackets(size_t maxBytes);

    // The chunk's packet at that version, or null; one of an older version is dropped.
    const std::vector<uint8_t>* find(ChunkKey key, uint32_t version);
    // Keeps the packet, in place of the chunk's older one; null when there
    // is no memory for it.
    const std::vector<uint8_t>* keep(ChunkKey key, uint32_t version, std::vector<uint8_t> bytes);
    void forget(ChunkKey key);

    size_t size() const { return entries_.size(); }
    size_t bytes() const { return bytes_; }
    uint64_t made() const { return made_; } // packets kept since the start: one compression each

private:
    struct Entry {
        uint32_t version = 0;
        std::vector<uint8_t> bytes;
        std::list<ChunkKey>::iterator age;
    };
    void erase(std::unordered_map<ChunkKey, Entry>::iterator it);

    size_t maxBytes_;
    size_t bytes_ = 0;
    uint64_t made_ = 0;
    std::unordered_map<ChunkKey, Entry> entries_;
    std::list<ChunkKey> oldestFirst_;
};

// Moves every packet the workers finished into its dimension's kept
// packets, unless its chunk changed (or went) meanwhile.
void keepFinishedChunkPackets(ServerState& state);

// The chunk's packet for its current version, ready to queue, or null.
// Unless it is wanted now, this takes only what a worker made and asks the
// pool for the rest; wanted now, or without a pool, what is missing is
// made on this thread (a worker's result when one has it).
const std::vector<uint8_t>* readyChunkPacket(ServerState& state, ServerWorld& w, const Chunk& chunk, bool now);

// Asks the pool for the chunk's packet unless it is kept or asked for
// already. False when the pool holds all it may.
bool askChunkPacket(ServerState& state, ServerWorld& w, const Chunk& chunk);

} // namespace quarrow
