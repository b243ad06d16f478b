#include "server/chunk_streaming.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "core/log.h"
#include "core/records/tile_records.h"
#include "core/stream/chunk_provider.h"
#include "core/world/world.h"
#include "core/world/world_limits.h"
#include "net/chunk_payload.h"
#include "net/packet_codec.h"
#include "net/protocol_limits.h"
#include "net/wire.h"
#include "server/connection.h"
#include "server/server_state.h"

namespace quarrow {

namespace {

enum class Streamed : uint8_t { AlreadySent, Handled, Stop };

int64_t ringDistance(ChunkKey key, int32_t cx, int32_t cz) {
    return std::max(std::abs(int64_t{chunkKeyX(key)} - cx), std::abs(int64_t{chunkKeyZ(key)} - cz));
}

// Once per change of the player's chunk: the chunks past the forget radius
// leave the set, and the client is told to drop them.
void forgetFarChunks(Connection& c, int32_t cx, int32_t cz) {
    const ChunkKey centre = chunkKey(cx, cz);
    if (c.streamCentre == centre) return;
    c.streamCentre = centre;
    std::erase_if(c.loadedChunks, [&](ChunkKey key) {
        if (ringDistance(key, cx, cz) <= kForgetRadius) return false;
        (void)sendPacket(c, PreChunkPacket{chunkKeyX(key), chunkKeyZ(key), false});
        return true;
    });
}

bool sendSigns(World& world, Connection& c, int32_t cx, int32_t cz) {
    for (const auto& [pos, sign] : world.signTiles) {
        if ((pos.x >> 4) != cx || (pos.z >> 4) != cz) continue;
        if (!sendPacket(c, signPacket(pos, sign))) return false;
    }
    return true;
}

Result<std::vector<uint8_t>> encodeMapChunk(const Chunk& chunk) {
    auto map = mapChunkOf(chunk, kWholeChunk);
    if (!map) return std::unexpected(map.error());
    std::vector<uint8_t> encoded;
    ByteWriter out(encoded);
    if (auto r = encodePacket(out, *map); !r) return std::unexpected(r.error());
    return encoded;
}

// The map-chunk packet of this tick's earlier send, or a new one.
const std::vector<uint8_t>* encodedMapChunk(ServerWorld& w, const Chunk& chunk) {
    const ChunkKey key = chunkKey(chunk.cx, chunk.cz);
    if (auto it = w.encodedChunks.find(key); it != w.encodedChunks.end()) return &it->second;
    static thread_local std::vector<uint8_t> uncached;
    auto encoded = encodeMapChunk(chunk);
    if (!encoded) return nullptr;
    if (w.encodedChunks.size() >= kMaxEncodedChunksPerTick) {
        uncached = std::move(*encoded);
        return &uncached;
    }
    return &w.encodedChunks.try_emplace(key, std::move(*encoded)).first->second;
}

// The announcement, the compressed arrays and the signs; false when any of them could not be queued.
bool sendChunk(ServerWorld& w, Connection& c, const Chunk& chunk) {
    if (!sendPacket(c, PreChunkPacket{chunk.cx, chunk.cz, true})) return false;
    const std::vector<uint8_t>* map = encodedMapChunk(w, chunk);
    if (map == nullptr) return false;
    sendEncoded(c, *map);
    if (!c.alive) return false;
    return sendSigns(w.world, c, chunk.cx, chunk.cz);
}

// One failure in a row is logged; the streaming retries in the next tick.
void noteProvideFailure(ServerWorld& w, int32_t cx, int32_t cz, Error error) {
    if (w.streamFailure == error) return;
    w.streamFailure = error;
    logWarning("could not provide chunk " + std::to_string(cx) + "," + std::to_string(cz) +
               " for streaming: " + std::string(errorName(error)));
}

Streamed streamChunk(ServerWorld& w, Connection& c, int32_t x, int32_t z) {
    const ChunkKey key = chunkKey(x, z);
    // Beyond the world's limit there is nothing to send; the client sees its end.
    if (!chunkInsideWorld(x, z) || c.loadedChunks.contains(key)) return Streamed::AlreadySent;
    auto ready = provideStreamedChunk(w, x, z);
    if (!ready) {
        noteProvideFailure(w, x, z, ready.error());
        return Streamed::Stop;
    }
    w.streamFailure.reset();
    if (!*ready) return Streamed::Stop;
    if (const Chunk* chunk = getChunk(w.world, x, z); chunk != nullptr && !sendChunk(w, c, *chunk)) {
        return Streamed::Stop;
    }
    try {
        c.loadedChunks.insert(key);
    } catch (const std::bad_alloc&) {
        return Streamed::Stop;
    }
    return Streamed::Handled;
}

// The rings round the centre not yet known to be in the set: a client
// standing in a chunk whose square it holds costs no lookups.
int32_t firstOpenRing(const Connection& c, ChunkKey centre) {
    const auto& p = c.streamProgress;
    if (!p || p->centre != centre || p->chunks != c.loadedChunks.size()) return 0;
    return p->ring;
}

// Streams the first chunks missing from the set, ring by ring from `from`,
// and returns the ring it stopped in (past the radius once all are sent).
int32_t streamRings(ServerWorld& w, Connection& c, int32_t cx, int32_t cz, int32_t from) {
    int handled = 0;
    for (int32_t r = from; r <= kStreamRadius; ++r) {
        for (int32_t dx = -r; dx <= r; ++dx) {
            for (int32_t dz = -r; dz <= r; ++dz) {
                if (std::max(std::abs(dx), std::abs(dz)) != r) continue;
                switch (streamChunk(w, c, cx + dx, cz + dz)) {
                case Streamed::AlreadySent: continue;
                case Streamed::Stop: return r;
                case Streamed::Handled:
                    if (++handled == kNewChunksPerTick) return r;
                    break;
                }
            }
        }
    }
    return kStreamRadius + 1;
}

} // namespace

int32_t chunkOfCoordinate(double v) {
    const double block = std::floor(v);
    QUARROW_CHECK(block >= INT32_MIN && block <= INT32_MAX, "a player stands outside the world's bounds");
    return static_cast<int32_t>(block) >> 4;
}

std::string wireSignLine(std::string_view stored) {
    stored = stored.substr(0, std::min<size_t>(stored.size(), kSignLineBytes));
    std::vector<uint8_t> scratch;
    for (size_t n = stored.size(); n > 0; --n) {
        scratch.clear();
        ByteWriter out(scratch);
        if (writeString16(out, stored.substr(0, n), kMaxSignLineUnits)) return std::string(stored.substr(0, n));
    }
    return {};
}

UpdateSignPacket signPacket(BlockPos pos, const SignTile& sign) {
    auto line = [&](int i) {
        const auto& bytes = sign.lines[static_cast<size_t>(i)];
        return wireSignLine({reinterpret_cast<const char*>(bytes.data()), sign.lineLengths[static_cast<size_t>(i)]});
    };
    return {pos.x, static_cast<int16_t>(pos.y), pos.z, line(0), line(1), line(2), line(3)};
}

Result<bool> provideStreamedChunk(ServerWorld& w, int32_t cx, int32_t cz) {
    World& world = w.world;
    for (int32_t x = cx - 1; x <= cx + 1; ++x) {
        for (int32_t z = cz - 1; z <= cz + 1; ++z) {
            if (!chunkInsideWorld(x, z)) continue;
            if (auto r = provideChunkFully(world, *world.generator, x, z); !r) return std::unexpected(r.error());
        }
    }
    return true;
}

void streamChunks(ServerState& state, Connection& c) {
    if (c.outgoing.size() >= kStreamPauseBytes) return;
    if (c.loginState != LoginState::Play || !c.player) return;
    ServerWorld& w = connectionWorld(state, c);
    const int32_t cx = chunkOfCoordinate(c.player->base.pos.x), cz = chunkOfCoordinate(c.player->base.pos.z);
    forgetFarChunks(c, cx, cz);
    const int32_t ring = streamRings(w, c, cx, cz, firstOpenRing(c, chunkKey(cx, cz)));
    c.streamProgress = StreamProgress{chunkKey(cx, cz), ring, c.loadedChunks.size()};
}

} // namespace quarrow
