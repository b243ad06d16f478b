/*
 * Brings a server from its options to the point where it takes connections. The state is built on
 * the heap in a fixed order: folders, level, both worlds from one seed, spawn, then chunk work,
 * and the listener and its thread only after that. Each step reads what earlier ones stored in the
 * ServerState. Worlds and the accept thread keep pointers or references into it, so it is passed
 * on by unique_ptr and its address stays the same. A failing step hands its error straight up and
 * the half-built state is destroyed.
 */
#include "server/server_startup.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/eventfd.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <system_error>

#include "core/entity/chunk_entities.h"
#include "core/gen/terrain_generator.h"
#include "core/log.h"
#include "core/random.h"
#include "core/registry/block_table.h"
#include "core/stream/chunk_provider.h"
#include "core/stream/level_file.h"
#include "server/chunk_ahead.h"
#include "server/connection.h"

namespace quarrow {

namespace {

int64_t wallClockMillis() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Materials a player cannot stand on.
bool passThrough(Material m) {
    // A material without a case here counts as ground.
    switch (m) {
    case Material::Air:
    case Material::Fire:
    case Material::Portal:
    case Material::Plants:
    case Material::Snow:
    case Material::Circuits:
    case Material::Water:
    case Material::Lava: return true;
    default: return false;
    }
}

// Both dimensions share the world folder; the nether's handle set reads and
// writes "DIM-1/region". The lock time of the second open is what
// "session.lock" holds, so both sets compare against it.
Result<void> openFolders(ServerState& state) {
    // With an error code the call does not throw, and a folder that already exists is no error.
    std::error_code ec;
    std::filesystem::create_directories(state.config.savesFolder, ec);
    if (ec) return std::unexpected(errorFromErrno(ec.value(), Error::WriteFailed));
    auto overworld = openWorldDir(state.config.savesFolder, state.options.worldName);
    if (!overworld) return std::unexpected(overworld.error());
    auto nether = openWorldDir(state.config.savesFolder, state.options.worldName);
    if (!nether) return std::unexpected(nether.error());
    if (auto r = switchRegionDir(*nether, Dimension::Nether); !r) return std::unexpected(r.error());
    overworld->lockTime = nether->lockTime;
    // Stored only once both sets are open and the nether's is switched, so a failure above leaves
    // the state without either.
    state.overworld.dir = std::make_unique<WorldDir>(std::move(*overworld));
    state.nether.dir = std::make_unique<WorldDir>(std::move(*nether));
    return kOk;
}

// The optional is tested, not its value, so a given seed of 0 is used as it stands.
int64_t newWorldSeed(const ServerOptions& options) {
    if (options.seed) return *options.seed;
    GameRandom random(wallClockMillis());
    return random.nextLong();
}

void prepareWorld(ServerState& state, ServerWorld& w, uint64_t seed) {
    World& world = w.world;
    resetWorldForPlay(world);
    installServerWorldHooks(w); // before the first chunk is provided
    world.random = GameRandom(0);
    const Dimension dimension = w.dimension;
    world.generator = makeTerrainGenerator(initTerrainGenerator(dimension, seed));
    world.dimension = dimension;
    world.brightness = brightnessTable(dimension);
    world.difficulty = state.options.difficulty;
    // Borrowed: `w.dir` keeps ownership, so openFolders has to run first and the folder set must
    // outlive the world's use of it.
    world.worldDir = w.dir.get();
    world.fileBacked = true;
    world.entities.sharedNextEntityId = &state.nextEntityId; // one id space for both dimensions
}

// Serves socket, bind and listen alike. A port below 1024 without the privilege for it typically
// gives EACCES, hence AccessDenied.
Error listenError(int err) {
    switch (err) {
    case EADDRINUSE: return Error::AddressInUse;
    case EACCES:
    case EPERM: return Error::AccessDenied;
    default: return Error::Unexpected;
    }
}

} // namespace

// Needs chunk (0, 0) loaded, as column (8, 8) lies in it. Starting at kWorldHeight - 2 keeps y + 1
// inside the world. With snow at 70 over ground at 69, row 70 is passed over and the spawn becomes
// y 70.
BlockPos findNewWorldSpawn(World& world) {
    for (int32_t y = kWorldHeight - 2; y >= 1; --y) {
        if (!passThrough(blockInfo(blockIdAt(world, {8, y, 8})).material)) return {8, y + 1, 8};
    }
    return {8, 64, 8};
}

Result<std::unique_ptr<ServerState>> openServerWorlds(const ServerOptions& options, const ServerConfig& config) {
    auto state = std::make_unique<ServerState>();
    state->options = options;
    state->config = config;
    if (auto r = openFolders(*state); !r) return std::unexpected(r.error());
    // A level file that is there but unreadable stops start-up: a new seed and spawn would replace the world's.
    auto level = openLevel(*state->overworld.dir);
    if (!level) return std::unexpected(level.error());
    // Three outcomes: an error has already returned, an empty optional means no level file and so
    // a new world, and a value is the saved level.
    state->newWorld = !level->has_value();
    // A saved seed wins over one given in the options. A seed of -1 becomes 2^64 - 1 here and
    // listeningLine casts it back to print -1.
    const auto seed = static_cast<uint64_t>(state->newWorld ? newWorldSeed(options) : (*level)->worldSeed);
    prepareWorld(*state, state->overworld, seed);
    prepareWorld(*state, state->nether, seed);
    World& overworld = state->overworld.world;
    if (!state->newWorld) {
        applyLevel(overworld, **level);
    } else {
        // The spawn search reads blocks of this chunk, so it must exist first.
        if (auto r = provideChunkFully(overworld, *overworld.generator, 0, 0); !r) return std::unexpected(r.error());
        const BlockPos spawn = findNewWorldSpawn(overworld);
        overworld.spawnX = spawn.x;
        overworld.spawnY = spawn.y;
        overworld.spawnZ = spawn.z;
    }
    World& nether = state->nether.world;
    // The same coordinates, not scaled between the dimensions.
    nether.spawnX = overworld.spawnX;
    nether.spawnY = overworld.spawnY;
    nether.spawnZ = overworld.spawnZ;
    // Last, because both generators must be in place before the chunk work begins.
    startChunkWork(*state);
    return state;
}

// The socket and the eventfd stay local until both exist; an early return closes them and leaves
// the state's handles untouched.
Result<void> startListening(ServerState& state) {
    FileHandle listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!listener.valid()) return std::unexpected(listenError(errno));
    int on = 1;
    ::setsockopt(listener.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(state.options.port);
    // Takes dotted IPv4 text only; a host name such as "localhost" is not looked up and gives
    // UnknownArgument.
    if (inet_pton(AF_INET, state.config.listenAddress.c_str(), &address.sin_addr) != 1) {
        return std::unexpected(Error::UnknownArgument);
    }
    if (::bind(listener.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener.get(), kListenBacklog) != 0) {
        return std::unexpected(listenError(errno));
    }
    // Port 0 lets the kernel pick a free port, so the real number is read back from the socket.
    socklen_t length = sizeof address;
    ::getsockname(listener.get(), reinterpret_cast<sockaddr*>(&address), &length);
    state.boundPort = ntohs(address.sin_port);
    // The counter starts at 0, so the descriptor does not become readable until something is
    // written to it.
    FileHandle wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!wake.valid()) return std::unexpected(Error::Unexpected);
    state.listener = std::move(listener);
    state.acceptWake = std::move(wake);
    return kOk;
}

Result<void> startAcceptThread(ServerState& state) {
    try {
        // std::thread copies its arguments and ServerState cannot be copied, hence std::ref; the
        // state must outlive the thread.
        state.acceptThread = std::thread(acceptMain, std::ref(state));
    } catch (const std::system_error&) {
        return std::unexpected(Error::Unexpected);
    }
    return kOk;
}

// The port is right only after startListening; before that it prints 0.
std::string listeningLine(const ServerState& state) {
    const World& w = state.overworld.world;
    const auto seed = w.generator ? static_cast<int64_t>(w.generator->seed) : 0;
    std::string line = "quarrow-server listening on port " + std::to_string(state.boundPort) + ": world \"" +
                       state.options.worldName + "\", seed " + std::to_string(seed) + ", spawn " +
                       std::to_string(w.spawnX) + "," + std::to_string(w.spawnY) + "," + std::to_string(w.spawnZ);
    if (state.newWorld) line += " (new)";
    return line;
}

Result<std::unique_ptr<ServerState>> startServer(const ServerOptions& options, const ServerConfig& config) {
    auto state = openServerWorlds(options, config);
    if (!state) return state;
    if (auto r = startListening(**state); !r) return std::unexpected(r.error());
    logInfo(listeningLine(**state));
    (**state).writerWakes.start(); // one of the server's own threads, like the accept thread
    // Clients that connect before this thread runs wait in the listen backlog.
    if (auto r = startAcceptThread(**state); !r) return std::unexpected(r.error());
    return state;
}

} // namespace quarrow
