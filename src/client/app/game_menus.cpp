/*
 * Handles clicks on the death and pause screens, the player's return after death, and the work of
 * a paused frame. A click is matched to a button at the current GUI scale and then runs that
 * button's action. Respawning tries the player's own spawn point first and the world spawn second,
 * resets the player there, and only then closes the death screen. While paused, runPausedFrame
 * advances a save whose progress lives in the application state between frames.
 */
#include "client/app/game_menus.h"

#include <limits>

#include "client/app/app_state.h"
#include "client/app/input_events.h"
#include "client/app/option_menus.h"
#include "client/app/statistics_menus.h"
#include "client/app/world_session.h"
#include "client/gui/game_screens.h"
#include "core/player/beds.h"
#include "core/registry/block_ids.h"
#include "core/stream/chunk_provider.h"
#include "core/stream/chunk_storage.h"
#include "core/stream/level_file.h"

namespace quarrow {

namespace {

constexpr int32_t kSpawnFloorY = 64; // a spawn below 1 moves up here, and the column test starts here
constexpr int32_t kSpawnStepRange = 8;

GuiScale clickScale(const AppState& app) { return windowGuiScale(app.window, app.options.guiScale); }

// The column has ground at or under the first air from height 64 up.
bool columnStands(World& world, int32_t x, int32_t z) {
    if (getChunk(world, x >> 4, z >> 4) == nullptr) return false;
    int32_t i = kWorldHeight - 1;
    for (int32_t y = kSpawnFloorY; y < kWorldHeight; ++y) {
        if (blockIdAt(world, {x, y, z}) == block::kAir) {
            i = y - 1;
            break;
        }
    }
    return blockIdAt(world, {x, i, z}) != block::kAir;
}

// The world spawn the player comes back at; a chunk at the world's edge
// that cannot be made counts as a column that does not stand.
Result<BlockPos> worldRespawnPoint(AppState& app) {
    World& world = app.world;
    if (world.spawnY < 1) world.spawnY = kSpawnFloorY;
    const int32_t startX = world.spawnX, startZ = world.spawnZ;
    for (int step = 0;; ++step) {
        // The chunk must be made before the column is tested, since columnStands rejects a missing
        // one.
        if (world.generator) {
            auto made = provideChunkFully(world, *world.generator, world.spawnX >> 4, world.spawnZ >> 4, nullptr,
                                          app.terrainPool.get());
            if (!made && made.error() != Error::OutsideWorld) return std::unexpected(made.error());
        }
        if (columnStands(world, world.spawnX, world.spawnZ)) break;
        // Tested after the column, so the place reached by the last move is still tried.
        if (step == kMaxRespawnSteps) {
            // Nothing stood within the walk: the spawn stays where it was.
            world.spawnX = startX;
            world.spawnZ = startZ;
            break;
        }
        const int32_t a = world.random.nextInt(kSpawnStepRange), b = world.random.nextInt(kSpawnStepRange);
        const int32_t c = world.random.nextInt(kSpawnStepRange), d = world.random.nextInt(kSpawnStepRange);
        // The difference of two draws from 0 to 7 lies between -7 and 7 and favours no direction:
        // 5 and 2 move the spawn by 3.
        world.spawnX += a - b;
        world.spawnZ += c - d;
    }
    return BlockPos{world.spawnX, world.spawnY, world.spawnZ};
}

// The world takes the player back, whom death had set aside.
Result<void> leaveGameOver(AppState& app) {
    app.overlays.gameOver = false;
    for (PlayerEntry& entry : app.world.players) entry.active = true;
    return updateMouseCapture(app);
}

} // namespace

// Moves the player to a free spot at its bed or, failing that, at the world spawn. If making the
// spawn chunks fails, the error returns before the player is reset, and the death screen stays
// open.
Result<void> respawnPlayer(AppState& app) {
    World& world = app.world;
    PlayerEntity& player = *app.player;
    std::optional<Vec3> at;
    if (player.spawnPoint) {
        if (auto spot = findBedSpawnSpot(world, *player.spawnPoint, SkipFirst::No)) {
            at = liftUntilFree(world, *spot);
        } else {
            addChatLine(app.chat, app.font.widths, kBedMissingMessage);
            // Forgetting the point sends later deaths straight to the world spawn, without the
            // message, until a new one is set.
            player.spawnPoint.reset();
        }
    }
    if (!at) {
        auto spawn = worldRespawnPoint(app);
        if (!spawn) return std::unexpected(spawn.error());
        at = liftUntilFree(world, *spawn);
    }
    resetPlayerForRespawn(player, *at);
    return leaveGameOver(app);
}

Result<void> deathScreenClick(AppState& app) {
    const auto button = gameOverButtonAt(app.mousePosition[0], app.mousePosition[1], clickScale(app));
    // A click beside the buttons does nothing and makes no sound.
    if (!button) return kOk;
    playClickSound(app.sound.get());
    switch (*button) {
    case GameOverButton::Respawn: return respawnPlayer(app);
    case GameOverButton::TitleMenu: return saveAndQuitToTitle(app);
    }
    return kOk;
}

Result<void> gameMenuClick(AppState& app) {
    const auto button = pauseButtonAt(app.mousePosition[0], app.mousePosition[1], clickScale(app));
    if (!button) return kOk;
    playClickSound(app.sound.get());
    switch (*button) {
    // The pause flag is cleared before the mouse capture is updated, so that the update sees the
    // game running.
    case PauseButton::BackToGame: app.overlays.paused = false; return updateMouseCapture(app);
    case PauseButton::Achievements: openAchievementsScreen(app); return kOk;
    case PauseButton::Statistics: openStatisticsScreen(app); return kOk;
    case PauseButton::Options: openOptionsScreen(app, FromGame::Yes); return updateMouseCapture(app);
    case PauseButton::SaveAndQuit: return saveAndQuitToTitle(app);
    }
    return kOk;
}

Result<void> runPausedFrame(AppState& app, int32_t ticks) {
    // The sum is taken in 64 bits and then capped, so the counter stops at its maximum instead of
    // wrapping; negative ticks count as none.
    const uint64_t counted = uint64_t(app.pauseTicks) + uint64_t(std::max(ticks, 0));
    app.pauseTicks = uint32_t(std::min<uint64_t>(counted, std::numeric_limits<uint32_t>::max()));
    // The step works on a copy of the progress, which is written back even when the save fails,
    // before the error is returned.
    SaveProgress progress{.step = app.pauseSavePasses, .saving = app.overlays.saving};
    auto saved = saveWorldStep(app.world, progress, [&app] {
        return saveWorld(app.world, app.player.get(), app.levelName, app.currentDimension);
    });
    app.pauseSavePasses = progress.step;
    app.overlays.saving = progress.saving;
    return saved;
}

} // namespace quarrow
