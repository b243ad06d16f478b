// The entities a server shows the client: other players in the session's
// list, everything else in the world's entity store, each carrying the
// server's id and where the server last put it. The spawn packets create
// them, the entity packets move, turn, hurt, mount and remove them, and
// the connected tick slides them toward the server's positions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "client/app/server_packets.h"
#include "core/entity/net_lookup.h"
#include "core/error.h"
#include "core/world/world.h"
#include "net/packets.h"

namespace quarrow {

// What a server can make the client hold; a spawn past its list's cap is
// ignored. Objects count per list (arrows, boats, minecarts, ...).
inline constexpr size_t kMaxServerMobs = 2048;
inline constexpr size_t kMaxServerItems = 2048;
inline constexpr size_t kMaxServerObjects = 1024;
inline constexpr size_t kMaxServerPaintings = 1024;
inline constexpr size_t kMaxServerBolts = 64;
inline constexpr size_t kMaxRemotePlayers = 256;

// An angle byte in degrees: 0x80 is -180.
float angleFromByte(int8_t angle);

// The first remote player with the id, or none.
RemotePlayer* findRemotePlayer(std::vector<RemotePlayer>& players, int32_t entityId);

// The mirrored entity with the id: the first remote player with it, else
// what the store finds. A record with the id that is not mirrored hides
// the later ones.
NetEntityRef lookupNetEntity(std::vector<RemotePlayer>& players, World& world, int32_t entityId);

// The local player when the id is its own, else the first remote player's.
PlayerEntity* findNetPlayer(RemoteGameState& remote, PlayerEntity* local, int32_t entityId);

// A move from the server: a relative one shifts the exact 1/32 position;
// the target look is set, and the kind's steps of sliding begin (or, for
// kinds that jump, the entity is put there at once).
void applyEntityMove(NetEntityRef ref, bool relative, int8_t dx, int8_t dy, int8_t dz, float yaw, float pitch);
void applyEntityTeleport(NetEntityRef ref, int32_t x, int32_t y, int32_t z, float yaw, float pitch);
void snapToTarget(NetEntityRef ref);

// The packets that make, change or remove entities; none for any other.
// Errors are running out of memory and those of a mob's creation.
std::optional<Result<void>> handleEntityPacket(RemoteGameState& remote, World& world, PlayerEntity* player,
                                               const PacketRecord& packet);

} // namespace quarrow
