// Opening a world runs in the order the loading step relies on: the world
// emptied, the folder opened and its level file read, the generator and
// hooks installed, the player entered and restored, the nether switched to
// when the player was saved there, the spawn searched for a new world, and
// last the loading screen.
#include "client/app/world_session.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include "client/app/app_state.h"
#include "client/app/input_events.h"
#include "client/app/world_loading.h"
#include "client/gui/title_screen.h"
#include "client/gui/world_dialogs.h"
#include "client/render/scene.h"
#include "client/render/world_events.h"
#include "core/gen/terrain_pool.h"
#include "core/player/stats_file.h"
#include "core/registry/block_ids.h"
#include "core/registry/block_table.h"
#include "core/saturate.h"
#include "core/stream/chunk_provider.h"
#include "core/stream/chunk_storage.h"
#include "core/stream/level_file.h"
#include "core/world/map_data.h"
#include "core/world/world_limits.h"

namespace quarrow {

namespace {

constexpr int32_t kSpawnHeight = 64;    // a new world's spawn, whatever the ground's height
constexpr int32_t kSurfaceSearchY = 63; // the surface search starts here and moves up
constexpr size_t kMaxPoolThreads = 8;

// One fewer worker than the processors, so the frame keeps one.
size_t terrainPoolThreads() {
    const size_t cores = std::thread::hardware_concurrency();
    return std::clamp<size_t>(cores > 1 ? cores - 1 : 1, 1, kMaxPoolThreads);
}

void countSessionStats(AppState& app, bool fromLevel) {
    incrementStat(app.stats, StatKey::general(fromLevel ? GeneralStat::SavesLoaded : GeneralStat::WorldsPlayed), 1);
    incrementStat(app.stats, StatKey::general(GeneralStat::TimesPlayed), 1);
}

// A player saved in the nether: the world becomes the nether of the same seed.
Result<void> enterSavedNether(AppState& app) {
    World& world = app.world;
    removePlayer(world, app.player->base.entityId);
    installGenerator(app, Dimension::Nether, world.generator->seed);
    app.currentDimension = Dimension::Nether;
    TRY(switchRegionDir(*app.worldDir, Dimension::Nether));
    world.worldDir = &*app.worldDir;
    world.brightness = brightnessTable(Dimension::Nether);
    world.dimension = Dimension::Nether;
    addPlayer(world, app.player);
    return kOk;
}

Result<void> applyLevelFile(AppState& app, const LevelInfo& level) {
    app.levelName = level.levelName.substr(0, kSessionNameBytes);
    applyLevel(app.world, level);
    if (!level.player) return kOk;
    if (restoreSavedPlayer(*app.player, *level.player) == SavedPlace::Kept) app.placeAtSpawn = false;
    if (level.player->dimension != Dimension::Overworld) TRY(enterSavedNether(app));
    return kOk;
}

Result<void> openSession(AppState& app, std::string_view folderName, std::string_view displayName, int64_t seed,
                         UseSeed useSeed) {
    resetClientWorld(app);
    app.levelName = std::string(displayName.substr(0, kSessionNameBytes));
    auto dir = openWorldDir(app.basePath / "saves", folderName.substr(0, kSessionNameBytes));
    if (!dir) return std::unexpected(dir.error());
    app.worldDir = std::move(*dir);
    // Damage is not a new world: its seed and spawn would replace the saved ones.
    auto level = openLevel(*app.worldDir);
    if (!level) return std::unexpected(level.error());
    const bool fromLevel = level->has_value();
    World& world = app.world;
    const int64_t chosen = fromLevel ? (*level)->worldSeed : useSeed == UseSeed::Yes ? seed : world.random.nextLong();
    installGenerator(app, Dimension::Overworld, uint64_t(chosen));
    world.fileBacked = true;
    world.worldDir = &*app.worldDir;
    installClientHooks(app);
    app.player = newClientPlayer();
    addPlayer(world, app.player);
    countSessionStats(app, fromLevel);
    app.placeAtSpawn = true;
    if (fromLevel) {
        TRY(applyLevelFile(app, **level));
    } else {
        world.time = 0;
        auto spawn = searchNewWorldSpawn(world, *world.generator, app.terrainPool.get());
        if (!spawn) return std::unexpected(spawn.error());
        world.spawnX = spawn->x;
        world.spawnY = spawn->y;
        world.spawnZ = spawn->z;
    }
    const PlayerEntity& p = *app.player;
    const int32_t x = app.placeAtSpawn ? world.spawnX : floorToInt(p.base.pos.x);
    const int32_t z = app.placeAtSpawn ? world.spawnZ : floorToInt(p.base.pos.z);
    beginLoading(app, x, z, fromLevel ? kLoadingLevelText : kGeneratingLevelText);
    app.autosaveCounter = 0;
    return updateMouseCapture(app);
}

// The column's surface: from y 63 up while the block above is not air.
int32_t surfaceHeight(World& world, int32_t x, int32_t z) {
    int32_t y = kSurfaceSearchY;
    while (y < kWorldHeight - 1 && blockIdAt(world, {x, y + 1, z}) != block::kAir) ++y;
    return y;
}

} // namespace

// The hooks of the client's presentation that exist; the world reaches the
// sound engine only through them.
void installClientHooks(AppState& app) {
    app.world.renderHook = renderHookFor(app);
    app.world.worldEventHook = worldEventHookFor(app);
    app.world.blockEventHook = blockEventHookFor(app);
    app.world.soundHook = makeSoundHook(app.sound, [&app] { return app.player->base.pos; });
}

void installGenerator(AppState& app, Dimension dimension, uint64_t seed) {
    app.terrainPool.reset(); // its workers copy the generator they were made with
    app.world.generator = makeTerrainGenerator(initTerrainGenerator(dimension, seed));
    app.terrainPool = std::make_unique<TerrainPool>(*app.world.generator, terrainPoolThreads());
}

Result<void> startWorldSession(AppState& app, std::string_view folderName, std::string_view displayName, int64_t seed,
                               UseSeed useSeed) {
    auto r = openSession(app, folderName, displayName, seed, useSeed);
    if (!r) resetClientWorld(app); // closes the folder: a half-opened world is never saved
    return r;
}

Result<void> saveOpenWorldNow(AppState& app) {
    World& world = app.world;
    if (app.autosave) TRY(app.autosave->finish()); // before newer records of the same chunks
    TRY(saveMapData(world));
    TRY(saveAllChunks(world));
    return saveWorld(world, app.player.get(), app.levelName, app.currentDimension);
}

Result<void> saveAndQuitToTitle(AppState& app) {
    incrementStat(app.stats, StatKey::general(GeneralStat::GamesQuit), 1);
    (void)writeStatsFile(app.basePath, app.stats); // an unwritable stats file loses only the counts
    if (worldOpen(app)) TRY(saveOpenWorldNow(app));
    resetClientWorld(app);
    app.chat.count = 0;
    app.menuState = MenuState::Title;
    app.overlays.paused = false;
    app.overlays.gameOver = false;
    app.splashText = pickSplashText(app.world.random, localMonthDay());
    return updateMouseCapture(app);
}

Result<BlockPos> searchNewWorldSpawn(World& world, TerrainGenerator& generator, TerrainPool* pool) {
    int32_t x = 0, z = 0;
    BlockPos last{x, kSpawnHeight, z};
    std::optional<BlockPos> dry;
    for (int candidate = 0; candidate < kMaxSpawnCandidates; ++candidate) {
        TRY(provideChunkFully(world, generator, x >> 4, z >> 4, nullptr, pool));
        const int32_t y = surfaceHeight(world, x, z);
        const uint8_t id = blockIdAt(world, {x, y, z});
        last = {x, kSpawnHeight, z};
        if (id == block::kSand) return last;
        if (id != block::kAir && !isLiquidMaterial(blockInfo(id).material)) dry = last;
        const int32_t east = world.random.next(6), west = world.random.next(6);
        const int32_t south = world.random.next(6), north = world.random.next(6);
        x += east - west;
        z += south - north;
    }
    return dry.value_or(last);
}

SavedPlace restoreSavedPlayer(PlayerEntity& p, const LevelPlayer& saved) {
    loadPlayerFromLevel(p, saved);
    if (playerPositionUsable(saved)) return SavedPlace::Kept;
    p.base.pos = p.base.prevPos = kNewClientPlayerPos;
    p.base.motion = {};
    p.sleeping = p.wakeRequested = false;
    return SavedPlace::Dropped;
}

bool playerPositionUsable(const LevelPlayer& saved) {
    const auto inside = [](double v) { return std::isfinite(v) && std::fabs(v) < double(kWorldCoordinateLimit); };
    const Vec3& p = saved.position;
    const Vec3& m = saved.motion;
    return inside(p.x) && inside(p.y) && inside(p.z) && std::isfinite(m.x) && std::isfinite(m.y) && std::isfinite(m.z);
}

} // namespace quarrow
