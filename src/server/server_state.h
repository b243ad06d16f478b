// The server's records: one ServerState for the whole run, one ServerWorld
// per dimension and one Connection per accepted socket.
//
// Threads: the main thread runs start-up, every tick, the saves and the
// shutdown; the accept thread registers connections and watches each until
// it has sent a whole first request; from then on the connection has a
// reader and a writer thread; and one thread wakes the writers after each
// tick. One mutex, `lock`, guards the connection lists and every
// connection's shared part (marked below). The tick holds it from start to
// end, so the per-player part of a connection is the tick's alone. What the
// reader and the writer pass to and from the tick has small locks of its
// own, so that neither waits for a tick to end. The chunk pools' workers
// (chunk_ahead.h) see only the requests the tick hands them.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/blocks/container_click.h"
#include "core/gen/terrain_pool.h"
#include "core/records/player_entity.h"
#include "core/registry/item_stack.h"
#include "core/world/map_data.h"
#include "core/world/world.h"
#include "core/world/world_dir.h"
#include "net/packets.h"
#include "net/transport.h"
#include "net/websocket.h"
#include "server/block_changes.h"
#include "server/chunk_packets.h"
#include "server/server_limits.h"
#include "server/server_options.h"
#include "server/tracked_entity.h"
#include "server/writer_handoff.h"

namespace quarrow {

using ServerClock = std::chrono::steady_clock;

struct ServerState;

// One player carrying a map, and what of the map that player still lacks.
struct MapTracker {
    uint32_t entityId = 0;
    std::vector<uint8_t> lastMarkers; // the marker bytes last sent
    // Per column the lowest and highest row changed and not yet sent; -1 clean.
    std::array<int32_t, kMapSize> dirtyMin{};
    std::array<int32_t, kMapSize> dirtyMax{};
    int32_t columnCursor = 0;
    int32_t markerCountdown = 0;
};

struct ServerWorld {
    ServerState* server = nullptr;
    World world;
    std::unique_ptr<WorldDir> dir;
    Dimension dimension = Dimension::Overworld;
    // Emptied by every broadcast; it keeps its capacity.
    std::unordered_map<ChunkKey, ChunkChangeRecord> changedChunks;
    // The last unload sweep that found a player near each loaded chunk.
    std::unordered_map<ChunkKey, uint64_t> chunkNearPlayerAt;
    std::optional<Error> streamFailure; // the last one logged, until a chunk is provided again
    // The chunks' packets, each made once per version of its chunk and sent
    // to every client that streams it; a chunk's goes when it is unloaded.
    KeptChunkPackets packets{kMaxKeptChunkPacketBytes};
    // The dimension's terrain pool; its workers read only their own copies of the generator.
    std::unique_ptr<TerrainPool> terrain;
    std::unordered_set<ChunkKey> terrainAsked; // requested of it and not known to be taken
    // By map id, the players of this dimension who carry the map.
    std::unordered_map<uint16_t, std::vector<MapTracker>> mapTrackers;
};

enum class LoginState : uint8_t { Handshake = 0, Login = 1, Play = 2, Closed = 3 };

// What every connection still open hears when the server stops.
inline CloseFrame stoppingFrame() { return {kCloseGoingAway, "Server stopping"}; }

inline constexpr size_t kMaxWindowSlots = 90;

// What the open window shows. The crafting table keeps its position too:
// its window stays usable only while the table is within reach.
struct WindowTarget {
    WindowKind kind = WindowKind::Inventory;
    BlockPos position;
    BlockPos secondPosition; // the other half of a double chest
    bool hasSecond = false;
    uint32_t minecartId = 0; // the storage minecart's entity id
    friend bool operator==(const WindowTarget&, const WindowTarget&) = default;
};

inline constexpr int16_t kFurnaceBarNotSent = -1;
inline constexpr size_t kFurnaceBars = 3;

// The open window and what the client was last told about it. Window 0 is
// the own inventory; containers get ids 2 to 100, then 1 and on again.
struct WindowState {
    uint8_t windowId = 0;
    uint8_t windowCounter = 1;
    WindowTarget target;
    ItemStack cursor;
    std::array<ItemStack, 4> inventoryGrid{};
    std::array<ItemStack, 9> tableGrid{};
    std::array<ItemStack, kMaxWindowSlots> sentWindowSlots{};
    uint64_t snapshotCount = 0;
    ItemStack sentCursor;
    std::array<int16_t, kFurnaceBars> sentFurnaceProgress{kFurnaceBarNotSent, kFurnaceBarNotSent, kFurnaceBarNotSent};
};

// A block one player broke, shown to the others near it.
struct BlockBreakEffect {
    BlockPos pos;
    int32_t data = 0; // block id + metadata * 256
};

// How far the streaming round a centre got: every ring inside `ring` is in
// the client's set, which held `chunks` keys then. Only the streaming adds
// keys, so a smaller set means one was dropped and the rings are walked again.
struct StreamProgress {
    ChunkKey centre = 0;
    int32_t ring = 0;
    size_t chunks = 0;
};

// How far the chunk work ahead got round a centre: every chunk of the rings
// inside `ring` is ready to be streamed.
struct AheadProgress {
    Dimension dimension = Dimension::Overworld;
    ChunkKey centre = 0;
    int32_t ring = 0;
};

inline constexpr int32_t kHealthNotSent = 32767; // no health value is this, so the next update sends

struct Connection {
    Connection(int fd, std::string peerAddress);

    FileHandle socket;
    const std::string peer; // address:port, for log lines before a name is known
    const ServerClock::time_point acceptedAt;
    uint32_t peerIp = 0; // IPv4, network order: logins under way are limited per address
    // What the accept thread read before the threads started, its alone
    // until then; the reader takes it as the first bytes of the stream.
    std::vector<uint8_t> firstBytes;

    // Per-player part: the tick's alone.
    std::string name;
    std::shared_ptr<PlayerEntity> player;
    std::vector<uint8_t> pendingOutput;
    double lastPlayerY = 0;
    std::optional<std::string> pendingChat;
    WindowState window;
    // The chunks this client was sent while in this dimension, less those
    // it was told to drop once far behind.
    std::unordered_set<ChunkKey> loadedChunks;
    std::optional<ChunkKey> streamCentre; // the player's chunk when far chunks were last dropped
    std::optional<StreamProgress> streamProgress;
    std::optional<AheadProgress> aheadProgress;
    std::optional<std::pair<Dimension, ChunkKey>> terrainAskedAround; // the centre whose square was asked for
    bool swingPending = false;
    std::optional<BlockPos> pendingSign;
    std::optional<BlockBreakEffect> pendingBreakEffect;
    std::optional<BlockPos> digStarted; // a finish counts only on the block whose start came last
    int32_t sentHealth = kHealthNotSent;
    TrackingState tracking;
    bool deathHandled = false; // the drops of the current death were made
    uint64_t playerTicks = 0;  // the server's updates of this player
    LoginState loginState = LoginState::Handshake;
    Dimension dimension = Dimension::Overworld;
    bool kicked = false;
    bool writerWakeDue = false; // output was handed to a sleeping writer; woken after the tick

    // The reader's decoded packets, under `intakeLock`, which is held only
    // to append a batch or to take them all.
    std::mutex intakeLock;
    std::vector<PacketRecord> received;
    // To the writer: batches and the pong to answer, under a lock of its own.
    WriterHandoff outgoing;

    // Shared, under the server lock.
    std::optional<CloseFrame> closeFrame; // set by whoever ends the connection first
    std::string logName;                  // the player's name once known, else the peer
    std::thread reader;
    std::thread writer;
    bool threadsReady = false; // the accept thread has stored both handles, or let go of one it never started

    // Written under the lock, read anywhere.
    std::atomic<bool> alive{true};
    // The stream the client chose: made by the reader before it sets
    // transportKnown (a sequentially consistent atomic), never changed after,
    // and used by the writer only once it has seen transportKnown. The
    // reader receives on it and the writer sends. None when the reader ended
    // before the client chose.
    std::unique_ptr<GameStream> transport;
    std::atomic<bool> transportKnown{false};
    // Set as each thread's very last act, so that joining it never waits.
    std::atomic<bool> readerDone{false};
    std::atomic<bool> writerDone{false};

    // The main thread's, from the drop on.
    ServerClock::time_point droppedAt{};
    std::optional<ServerClock::time_point> writerEndSeen; // the first reaping that found the writer ended
    bool forcedShut = false;
};

// What only tests and the program entry choose; the command line never does.
struct ServerConfig {
    std::filesystem::path savesFolder = "saves";
    std::string listenAddress = "0.0.0.0";
    std::chrono::milliseconds loginTimeout = kLoginTimeout;
    std::chrono::milliseconds closeLinger = kCloseLinger;
    std::chrono::milliseconds closeSendLimit = kCloseSendLimit;
    size_t maxPendingLogins = kMaxPendingLogins;
    size_t maxPendingLoginsPerAddress = kMaxPendingLoginsPerAddress;
    // Threads of each chunk pool (both terrain pools and the packet pool);
    // 0: no pools, the tick makes and compresses every chunk itself.
    size_t chunkWorkers = defaultChunkWorkers();
    // What a tick may spend making chunks ahead of the streaming. None: each
    // tick makes and compresses whatever its streaming sends, as the tests
    // that read what one tick sent need.
    std::optional<std::chrono::microseconds> chunkWorkBudget = kChunkWorkBudget;
};

struct ServerState {
    ServerState();
    ~ServerState();
    ServerState(const ServerState&) = delete;
    ServerState& operator=(const ServerState&) = delete;

    ServerOptions options;
    ServerConfig config;
    ServerWorld overworld;
    ServerWorld nether;
    EntityId nextEntityId = 1; // both dimensions take their entity ids from here
    bool newWorld = false;

    std::mutex lock;
    std::vector<std::unique_ptr<Connection>> connections;       // under lock, in order of acceptance
    std::vector<std::unique_ptr<Connection>> closedConnections; // under lock, until reaped
    WriterWakes writerWakes;                                    // delivers the wakes each tick collects

    uint64_t tickCount = 0;
    uint64_t ticksSinceSave = 0;
    std::atomic<bool> running{true};
    std::unique_ptr<ChunkPacketPool> chunkPackets; // shared by both dimensions

    FileHandle listener;
    FileHandle acceptWake; // an eventfd: written once at shutdown
    uint16_t boundPort = 0;
    std::thread acceptThread;
};

// The world of a connection's dimension; the overworld when none matches.
inline ServerWorld& connectionWorld(ServerState& state, const Connection& c) {
    if (c.dimension == state.overworld.dimension) return state.overworld;
    if (c.dimension == state.nether.dimension) return state.nether;
    return state.overworld;
}

struct ConnectionCounts {
    size_t open = 0;
    size_t closed = 0; // dropped and not yet reaped
};
ConnectionCounts connectionCounts(ServerState& state);

} // namespace quarrow
