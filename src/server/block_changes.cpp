/*
 * Collects changed positions per chunk and later turns each chunk's record into a single packet.
 * The hooks set here lead to markBlockChanged, which fills w.changedChunks; broadcastBlockChanges
 * empties that map, picking the packet form by the number of recorded positions. A record holds
 * places and no block data, so a block changed several times between broadcasts is sent once, in
 * its latest state. World effects and block actions skip the records.
 */
#include "server/block_changes.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "core/log.h"
#include "core/world/world.h"
#include "net/chunk_payload.h"
#include "net/packet_codec.h"
#include "server/connection.h"
#include "server/server_state.h"

namespace quarrow {

namespace {

// Relies on count still being zero for the first change: an empty record's bounds are all 0, and
// taking min with them would stretch the box to the chunk's corner.
void widen(ChunkChangeRecord& r, uint8_t x, uint8_t y, uint8_t z) {
    if (r.count == 0) {
        r.minX = r.maxX = x;
        r.minY = r.maxY = y;
        r.minZ = r.maxZ = z;
        return;
    }
    r.minX = std::min(r.minX, x);
    r.maxX = std::max(r.maxX, x);
    r.minY = std::min(r.minY, y);
    r.maxY = std::max(r.maxY, y);
    r.minZ = std::min(r.minZ, z);
    r.maxZ = std::max(r.maxZ, z);
}

BlockChangePacket blockChangeAt(World& world, BlockPos p) {
    return {p.x, static_cast<uint8_t>(p.y), p.z, blockIdAt(world, p), blockMetadataAt(world, p)};
}

// One recorded position means that every change hit the same block, so the box is that block and
// its lower corner is the position. In chunk -1, a minX of 15 gives x = -16 + 15 = -1.
BlockChangePacket singleChange(World& world, int32_t cx, int32_t cz, const ChunkChangeRecord& r) {
    return blockChangeAt(world, {cx * 16 + r.minX, r.minY, cz * 16 + r.minZ});
}

// The three lists run in parallel: entry i of each describes the same block.
MultiBlockChangePacket multiChange(World& world, int32_t cx, int32_t cz, const ChunkChangeRecord& r) {
    MultiBlockChangePacket packet{cx, cz, {}, {}, {}};
    for (size_t i = 0; i < r.count; ++i) {
        const uint16_t packed = r.positions[i];
        const BlockPos p = unpackPosition(cx, cz, packed);
        packet.positions.push_back(packed);
        packet.blockIds.push_back(blockIdAt(world, p));
        packet.metadata.push_back(blockMetadataAt(world, p));
    }
    return packet;
}

// The box of the record, from an even y and at least four high (but never
// past the top), so the nibble arrays split on whole bytes.
ChunkArea regionOf(const ChunkChangeRecord& r) {
    const int y0 = r.minY & ~1;
    // For minY 5 and maxY 8, y0 is 4 and the height 8 - 4 + 4 = 8, which covers y 4 to 11.
    const int height = std::min((r.maxY & ~1) - y0 + 4, kWorldHeight - y0);
    return {r.minX, y0, r.minZ, r.maxX - r.minX + 1, height, r.maxZ - r.minZ + 1};
}

Result<std::optional<MapChunkPacket>> regionChange(World& world, int32_t cx, int32_t cz, const ChunkChangeRecord& r) {
    const Chunk* chunk = getChunk(world, cx, cz);
    // A chunk that is no longer there is not an error: the empty result sends nothing and the
    // record is still removed.
    if (chunk == nullptr) return std::nullopt;
    auto packet = mapChunkOf(*chunk, regionOf(r));
    if (!packet) return std::unexpected(packet.error());
    return std::move(*packet);
}

Result<void> broadcastRecord(ServerWorld& w, ChunkKey key, const ChunkChangeRecord& r) {
    const int32_t cx = chunkKeyX(key), cz = chunkKeyZ(key);
    if (r.count == 1) {
        sendToChunkWatchers(w, key, singleChange(w.world, cx, cz, r));
    } else if (r.count < kMaxRecordedChanges) {
        // A full record is excluded even at exactly ten positions, because markBlockChanged stops
        // listing there and later changes show only in the box.
        sendToChunkWatchers(w, key, multiChange(w.world, cx, cz, r));
    } else {
        auto region = regionChange(w.world, cx, cz, r);
        if (!region) return std::unexpected(region.error());
        if (*region) sendToChunkWatchers(w, key, **region);
    }
    return kOk;
}

Result<void> broadcastWorldChanges(ServerWorld& w) {
    auto& records = w.changedChunks;
    // The erase runs only after a record succeeds, so an error return keeps the current record and
    // those after it. A packet that fails to encode in sendToChunkWatchers is logged there and its
    // record is erased all the same.
    for (auto it = records.begin(); it != records.end(); it = records.erase(it)) {
        if (auto r = broadcastRecord(w, it->first, it->second); !r) return r;
    }
    return kOk;
}

} // namespace

void installServerWorldHooks(ServerWorld& w) {
    // The hooks keep this pointer, so the ServerWorld must stay at its address for as long as they
    // are installed.
    ServerWorld* world = &w;
    w.world.blockEventHook.blockEvent = [world](BlockPos p, uint8_t first, uint8_t second) {
        broadcastBlockAction(*world, p, first, second);
    };
    w.world.worldEventHook.worldEvent = [world](uint32_t effect, BlockPos p, int32_t data) {
        broadcastWorldEffect(*world, effect, p, data);
    };
    w.world.renderHook.blockChanged = [world](BlockPos p) -> Result<void> {
        markBlockChanged(*world, p);
        return kOk;
    };
    // The sky's darkness reaches clients with the time; nothing to send.
    w.world.renderHook.allChanged = []() -> Result<void> { return kOk; };
    w.world.soundHook = {};
}

void markBlockChanged(ServerWorld& w, BlockPos pos) {
    if (!inHeightRange(pos.y)) return;
    // The shift rounds down where a division would round towards zero: x = -1 belongs to chunk -1,
    // at local x 15.
    const ChunkKey key = chunkKey(pos.x >> 4, pos.z >> 4);
    auto it = w.changedChunks.find(key);
    if (it == w.changedChunks.end()) {
        try {
            it = w.changedChunks.try_emplace(key).first;
        } catch (const std::bad_alloc&) {
            return;
        }
    }
    ChunkChangeRecord& r = it->second;
    const auto x = static_cast<uint8_t>(pos.x & 15), y = static_cast<uint8_t>(pos.y),
               z = static_cast<uint8_t>(pos.z & 15);
    // Must run before the early returns and before count rises: the box has to keep growing when
    // the list is full, and widen recognises the first change by a zero count.
    widen(r, x, y, z);
    if (r.count == kMaxRecordedChanges) return; // from here on the box alone tells
    // Local x 3, z 5 and y 64 pack to 0x3540.
    const uint16_t packed = packPosition(x, y, z);
    const auto recorded = r.positions.begin() + r.count;
    // A repeated position leaves count alone, so a block that flickers within one tick still goes
    // out as a single change.
    if (std::find(r.positions.begin(), recorded, packed) != recorded) return;
    r.positions[r.count++] = packed;
}

void broadcastWorldEffect(ServerWorld& w, uint32_t effect, BlockPos pos, int32_t data) {
    const Vec3 centre = blockCentre(pos);
    const WorldEffectPacket packet{static_cast<int32_t>(effect), pos.x, static_cast<uint8_t>(pos.y), pos.z, data};
    for (auto& c : w.server->connections) {
        if (c->dimension != w.dimension || !c->player) continue;
        // Compares squares, which spares a root per player. A failed send is ignored so that the
        // remaining players are still served.
        if (squaredDistance(centre, c->player->base.pos) < kEventRangeSquared) (void)sendPacket(*c, packet);
    }
}

void broadcastBlockAction(ServerWorld& w, BlockPos pos, uint8_t first, uint8_t second) {
    const Vec3 centre = blockCentre(pos);
    const BlockActionPacket packet{pos.x, static_cast<int16_t>(pos.y), pos.z, first, second};
    for (auto& c : w.server->connections) {
        if (c->dimension != w.dimension || c->loginState != LoginState::Play || !c->player) continue;
        if (std::sqrt(squaredDistance(centre, c->player->base.pos)) <= kBlockActionRange) (void)sendPacket(*c, packet);
    }
}

void sendToChunkWatchers(ServerWorld& w, ChunkKey key, const PacketRecord& record) {
    // Keeps its capacity from call to call, so most packets need no new allocation; without the
    // clear, the previous packet's bytes would be sent again in front of this one.
    static thread_local std::vector<uint8_t> encoded;
    encoded.clear();
    ByteWriter out(encoded);
    if (auto r = encodePacket(out, record); !r) {
        logWarning("could not encode a block change: " + std::string(errorName(r.error())));
        return;
    }
    for (auto& c : w.server->connections) {
        if (c->dimension != w.dimension || c->loginState != LoginState::Play || !c->loadedChunks.contains(key))
            continue;
        sendEncoded(*c, encoded);
    }
}

Result<void> resendBlock(Connection& c, World& world, BlockPos pos) {
    // The height test also protects the cast of y to one byte in blockChangeAt. A connection
    // without the chunk gets nothing, and that counts as success.
    if (!inHeightRange(pos.y) || !c.loadedChunks.contains(chunkKey(pos.x >> 4, pos.z >> 4))) return kOk;
    return sendPacket(c, blockChangeAt(world, pos));
}

// The nether is reached only when the overworld succeeds; otherwise its records wait for the next
// call. Building the packets can throw, and the catch turns that into an ordinary error.
Result<void> broadcastBlockChanges(ServerState& state) {
    try {
        if (auto r = broadcastWorldChanges(state.overworld); !r) return r;
        return broadcastWorldChanges(state.nether);
    } catch (const std::bad_alloc&) {
        return std::unexpected(Error::OutOfMemory);
    }
}

} // namespace quarrow
