// The chunks each playing client is sent: ring by ring around its player
// up to the streaming radius, a few new ones a tick, none while its unsent
// output piles up. A chunk goes out as an announcement, its compressed
// arrays and the texts of its signs. Chunks far behind the player are
// dropped from the client's set and from the client.
//
// Memory: a connection holds at most the chunks within kForgetRadius of its
// player; the server keeps a loaded chunk while a player is within
// kKeepChunkRadius of it, and saves and unloads it once none has been for
// kUnloadAfterTicks (chunks that entities stand in stay, until entities are
// stored with their chunks).
#pragma once

#include <cstdint>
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

// Every chunk the streaming sends is made complete through here: the chunk
// and its eight neighbours populated, so no later population changes it
// (neighbours beyond the world's limit are never populated, nor sent).
// False when it is not ready yet and the streaming should wait for a later tick.
Result<bool> provideStreamedChunk(ServerWorld& world, int32_t cx, int32_t cz);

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
