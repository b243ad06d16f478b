// What the client knows of the game on a server, and the handler that
// applies each packet the server sent to it, to the client's world and to
// the local player. The handler sends nothing; the chat texts and the
// statistic changes it queues are moved on by the connected tick.
// The entity packets go to the mirrored entities (net_entities.h), the
// window packets to the server's window (server_windows.h); the world of a
// new dimension is rebuilt by the client tick (dimension_change.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/blocks/container_click.h"
#include "core/error.h"
#include "core/player/stats.h"
#include "core/records/player_entity.h"
#include "core/types.h"
#include "core/world/world.h"
#include "net/packets.h"

namespace quarrow {

// What a server can make the client hold. A server keeps 21 x 21 columns
// around a player; columns past this many are ignored.
inline constexpr size_t kMaxServerChunks = 1024;
inline constexpr size_t kMaxServerMaps = 256; // map records made from mapData
inline constexpr size_t kMaxQueuedChatBytes = 119;
inline constexpr uint16_t kMapItemId = 358;
inline constexpr std::string_view kSpokeOutOfTurn = "Server spoke out of turn";
inline constexpr std::string_view kBedMissingText = "Your home bed was missing or obstructed";

enum class LoginState : uint8_t { AwaitingHandshake, AwaitingLogin, Playing, Closed };

struct StatIncrement {
    StatKey key;
    int8_t amount = 0;
};

// Another player on the server, mirrored from its packets.
struct RemotePlayer {
    PlayerEntity player; // its name and the server's id in it too
    int32_t entityId = 0;
};

struct RemoteGameState {
    int64_t seed = 0;
    std::optional<std::string> disconnectReason; // the first reason wins
    uint64_t loadedChunkCount = 0;
    std::vector<std::string> pendingChat; // each at most 119 bytes
    std::vector<StatIncrement> pendingStats;
    std::vector<RemotePlayer> remotePlayers; // in arrival order
    int32_t ownEntityId = 0;
    BlockPos spawnPoint{0, 64, 0};
    int32_t health = kPlayerMaxHealth;
    LoginState loginState = LoginState::AwaitingHandshake;
    int8_t dimension = 0;
    int8_t respawnDimension = 0; // a respawn into another dimension waits for the client tick
    bool respawnPending = false;
    // The click state of the container screens, lent by the client tick
    // while the packets are applied; the server's windows write it.
    std::optional<ContainerConnection> containers;
    BlockPos lastUsedBlock;          // what the server's next window opens on
    uint32_t lastUsedMinecartId = 0; // 0: a block
    bool sendPosition = false;       // from the first position-look on, the position goes out every tick
    bool healthKnown = false;
    bool lastSneak = false;
    uint8_t lastHeldSlot = 0;
};

// A block written as the server says, without any block behaviour: the
// cell when its chunk is held and y is below 128, then, whatever y is, the
// position queued for relighting and reported to the render hook.
Result<void> setBlockRaw(World& world, int32_t x, uint8_t y, int32_t z, uint8_t id, uint8_t meta);

// Health from the server after the first: a drop starts the hurt timers
// and wears the armour, a rise gives a short resistance; either way the
// health ends at the received value.
void applyHealthUpdate(PlayerEntity& player, int32_t value);

// One packet in the play state. `player` is the local player, or null when
// the world has none. Errors are those of the world operations it calls.
Result<void> handleServerPacket(RemoteGameState& remote, World& world, PlayerEntity* player,
                                const PacketRecord& packet);

} // namespace quarrow
