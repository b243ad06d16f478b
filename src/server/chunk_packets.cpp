/*
 * Turns a chunk's cells into encoded packet bytes and keeps them by chunk key and version.
 * askChunkPacket copies the cells into the pool, where EncodeChunkPacket encodes them;
 * keepFinishedChunkPackets or readyChunkPacket then collects the result through keepMade. Both
 * encoding routes share encodeWholeChunk. The version copied with the cells travels with the
 * result, so bytes of an earlier state are not kept for a changed chunk.
 */
#include "server/chunk_packets.h"

#include <new>

#include "core/world/world.h"
#include "net/packet_codec.h"
#include "net/wire.h"
#include "server/server_state.h"

namespace quarrow {

namespace {

Result<std::vector<uint8_t>> encodeWholeChunk(int32_t cx, int32_t cz,
                                              std::span<const uint8_t, kChunkPayloadBytes> cells) {
    auto map = wholeMapChunk(cx, cz, cells);
    if (!map) return std::unexpected(map.error());
    std::vector<uint8_t> encoded;
    ByteWriter out(encoded);
    if (auto r = encodePacket(out, *map); !r) return std::unexpected(r.error());
    return encoded;
}

WorldChunkKey keyOf(const ServerWorld& w, const Chunk& chunk) { return {w.dimension, chunkKey(chunk.cx, chunk.cz)}; }

// The worker's packet, kept when it is of the chunk as it is now.
const std::vector<uint8_t>* keepMade(ServerWorld& w, const Chunk& chunk, ChunkPacket&& made) {
    // A failed encoding is dropped here too, so callers see the same null as for an outdated
    // version.
    if (made.version != chunk.version || !made.bytes) return nullptr;
    return w.packets.keep(chunkKey(chunk.cx, chunk.cz), made.version, std::move(*made.bytes));
}

} // namespace

ChunkPacket EncodeChunkPacket::operator()(const WorldChunkKey&, const ChunkCells& c) const {
    return {c.version, encodeWholeChunk(c.cx, c.cz, c.cells)};
}

KeptChunkPackets::KeptChunkPackets(size_t maxBytes) : maxBytes_(maxBytes) {}

const std::vector<uint8_t>* KeptChunkPackets::find(ChunkKey key, uint32_t version) {
    auto it = entries_.find(key);
    if (it == entries_.end()) return nullptr;
    // The pointer holds until this entry is erased; adding other entries does not move it.
    if (it->second.version == version) return &it->second.bytes;
    erase(it);
    return nullptr;
}

const std::vector<uint8_t>* KeptChunkPackets::keep(ChunkKey key, uint32_t version, std::vector<uint8_t> bytes) {
    // Without this, emplace would leave the old entry in place and the list would name the key
    // twice.
    forget(key);
    const size_t size = bytes.size();
    try {
        oldestFirst_.push_back(key);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    try {
        entries_.emplace(key, Entry{version, std::move(bytes), std::prev(oldestFirst_.end())});
    } catch (const std::bad_alloc&) {
        oldestFirst_.pop_back();
        return nullptr;
    }
    // The new key is last in the list, so the loop stops before dropping it, even when it alone
    // exceeds the limit. With a limit of 100, kept packets of 60 and 30 and a new one of 50 make
    // 140; dropping the 60 leaves 80.
    bytes_ += size;
    ++made_;
    while (bytes_ > maxBytes_ && oldestFirst_.front() != key) erase(entries_.find(oldestFirst_.front()));
    return &entries_.find(key)->second.bytes;
}

void KeptChunkPackets::forget(ChunkKey key) {
    if (auto it = entries_.find(key); it != entries_.end()) erase(it);
}

// The size and the list position are read from the map entry, so that entry must go last.
void KeptChunkPackets::erase(std::unordered_map<ChunkKey, Entry>::iterator it) {
    bytes_ -= it->second.bytes.size();
    oldestFirst_.erase(it->second.age);
    entries_.erase(it);
}

void keepFinishedChunkPackets(ServerState& state) {
    if (!state.chunkPackets) return;
    for (auto& [key, made] : state.chunkPackets->takeFinished()) {
        ServerWorld& w = key.dimension == state.nether.dimension ? state.nether : state.overworld;
        const Chunk* chunk = getChunk(w.world, chunkKeyX(key.chunk), chunkKeyZ(key.chunk));
        if (chunk != nullptr) (void)keepMade(w, *chunk, std::move(made));
    }
}

const std::vector<uint8_t>* readyChunkPacket(ServerState& state, ServerWorld& w, const Chunk& chunk, bool now) {
    const ChunkKey key = chunkKey(chunk.cx, chunk.cz);
    if (const auto* kept = w.packets.find(key, chunk.version)) return kept;
    if (!now && state.chunkPackets) {
        (void)askChunkPacket(state, w, chunk);
        return nullptr;
    }
    // Wanted now (or no pool): made here unless a worker has it.
    if (state.chunkPackets) {
        // A result for an older version fails in keepMade, and the packet is then made below from
        // the current cells.
        if (std::optional<ChunkPacket> made = state.chunkPackets->take(keyOf(w, chunk))) {
            if (const auto* kept = keepMade(w, chunk, std::move(*made))) return kept;
        }
    }
    static thread_local std::array<uint8_t, kChunkPayloadBytes> cells; // not a chunk's worth per call
    fillChunkPayload(chunk, cells);
    auto encoded = encodeWholeChunk(chunk.cx, chunk.cz, cells);
    if (!encoded) return nullptr;
    return w.packets.keep(key, chunk.version, std::move(*encoded));
}

bool askChunkPacket(ServerState& state, ServerWorld& w, const Chunk& chunk) {
    if (!state.chunkPackets) return false;
    const WorldChunkKey key = keyOf(w, chunk);
    // The pool's key has no version: with version 5 in the pool and the chunk at 6, this returns
    // true. The result for 5 is later dropped, and a further call can ask for 6.
    if (w.packets.find(key.chunk, chunk.version) != nullptr || state.chunkPackets->holds(key)) return true;
    std::shared_ptr<ChunkCells> cells;
    try {
        cells = std::make_shared<ChunkCells>();
    } catch (const std::bad_alloc&) {
        return false;
    }
    cells->cx = chunk.cx;
    cells->cz = chunk.cz;
    cells->version = chunk.version;
    fillChunkPayload(chunk, cells->cells);
    return state.chunkPackets->request(key, std::shared_ptr<const ChunkCells>(std::move(cells)));
}

} // namespace quarrow
