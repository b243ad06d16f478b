// What players see change: the block changes of a tick gathered per chunk
// and sent once after the world ticks, to the players that have the chunk;
// world events and note blocks sent at once to the players near them. These
// are the server's world hooks; the sound hook stays empty, so the server
// sends no sounds.
#pragma once

#include <array>
#include <cstdint>

#include "core/error.h"
#include "core/types.h"
#include "net/packets.h"

namespace quarrow {

struct Connection;
struct ServerState;
struct ServerWorld;
struct World;

inline constexpr size_t kMaxRecordedChanges = 10;

// A chunk's changes since the last broadcast: the box of all of them in
// chunk-local coordinates, bounds included, and the first ten distinct
// positions (local x << 12 | local z << 8 | y) in order of first change.
struct ChunkChangeRecord {
    uint32_t count = 0;
    uint8_t minX = 0, maxX = 0, minY = 0, maxY = 0, minZ = 0, maxZ = 0;
    std::array<uint16_t, kMaxRecordedChanges> positions{};
};

// Sets the block-event, world-event and render hooks of the world to the ones below.
void installServerWorldHooks(ServerWorld& world);

// The render hook's block-changed operation. Never fails: when the map
// cannot grow, the change of a chunk not yet recorded is dropped.
void markBlockChanged(ServerWorld& world, BlockPos pos);

// A world event reaches every player of the dimension closer than 64 blocks
// to the block's centre, whatever its connection's state.
void broadcastWorldEffect(ServerWorld& world, uint32_t effect, BlockPos pos, int32_t data);

// A note block reaches the playing players at most 64 blocks from its centre.
void broadcastBlockAction(ServerWorld& world, BlockPos pos, uint8_t first, uint8_t second);

// The packet, encoded once, to every playing connection of the world's
// dimension that has the chunk.
void sendToChunkWatchers(ServerWorld& world, ChunkKey key, const PacketRecord& record);

// The block as it is now, to one connection that has its chunk: what a
// client predicted wrongly is put right.
Result<void> resendBlock(Connection& c, World& world, BlockPos pos);

// The tick step after both world ticks: every record of both worlds as a
// block change, a multi-block change or a region of the chunk, read from
// the world now; then the records are emptied. Fails with OutOfMemory or the
// compression's error, leaving the records not yet sent.
Result<void> broadcastBlockChanges(ServerState& state);

} // namespace quarrow
