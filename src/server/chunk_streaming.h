// The chunks each playing client is sent: ring by ring around its player
// up to the streaming radius, a few new ones a tick, none while its unsent
// output piles up. A chunk goes out as an announcement, its compressed
// arrays and the texts of its signs. Chunks far behind the player are
// dropped from the client's set and from the client. A chunk not ready yet
// (made by the work ahead, chunk_ahead.h, and its packet compressed on the
// pool, chunk_packets.h) holds back the ones after it: a client gets its
// chunks in ring order, whenever they are ready.
//
// Memory: a connection holds at most the chunks within kForgetRadius of its
// player; the server keeps a loaded chunk while a player is within
// kKeepChunkRadius of it, and saves and unloads it once none has been for
// kUnloadAfterTicks (chunks that entities stand in stay, until entities are
// stored with their chunks).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/error.h"
#include "core/types.h"
#include "net/packets.h"

namespace quarrow {

struct Connection;
struct ServerState;
struct ServerWorld;
struct SignTile;
struct World;

// Every chunk the streaming sends is made complete through here: the chunk
// and its eight neighbours populated, so no later population changes it
// (neighbours beyond the world's limit are never populated, nor sent).
// False when it is not ready yet and the streaming should wait for a later tick.
Result<bool> provideStreamedChunk(ServerWorld& world, int32_t cx, int32_t cz);

// What provideStreamedChunk makes: the chunk and its neighbours inside the
// world are populated.
bool streamedChunkReady(const World& world, int32_t cx, int32_t cz);

// A failure to provide a chunk for streaming, logged once in a row.
void noteStreamFailure(ServerWorld& w, int32_t cx, int32_t cz, Error error);

// The chunks of ring r round (cx, cz) in the order they are streamed: x
// outer, z inner. Stops, and returns false, once f(x, z) returns false.
template <typename F> bool forEachRingChunk(int32_t cx, int32_t cz, int32_t r, F&& f) {
    for (int32_t dx = -r; dx <= r; ++dx) {
        if (std::abs(dx) == r) {
            for (int32_t dz = -r; dz <= r; ++dz) {
                if (!f(cx + dx, cz + dz)) return false;
            }
        } else if (!f(cx + dx, cz - r) || !f(cx + dx, cz + r)) {
            return false;
        }
    }
    return true;
}

// One connection's streaming for this tick; a failure only ends it for the tick.
void streamChunks(ServerState& state, Connection& c);

// The chunk that holds a coordinate of a player, who is always inside the world's bounds.
int32_t chunkOfCoordinate(double v);

// The longest prefix of a stored line that the wire can carry, so that a
// line cut inside a character by an older save never stops a chunk.
std::string wireSignLine(std::string_view stored);
UpdateSignPacket signPacket(BlockPos pos, const SignTile& sign);

// Every kUnloadSweepTicks: saves and unloads chunks no player has been near
// for kUnloadAfterTicks. A failed save keeps the chunk and is logged.
void unloadIdleChunks(ServerState& state);

} // namespace quarrow
