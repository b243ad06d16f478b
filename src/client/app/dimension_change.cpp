/*
 * Moves the player to another dimension by emptying the one World in place and setting it up
 * again. In single player updatePortalTimer reports Travel and the tick calls
 * changeDimensionLocal, which saves, switches the folder and generator, and starts loading. While
 * connected the timer only plays the entry sound; the change arrives as a pending respawn, and
 * changeDimensionFromServer readies an empty world for the server's data. Both take the seed
 * before emptying, because it is read from the old generator.
 */
#include "client/app/dimension_change.h"

#include <cmath>

#include "client/app/app_state.h"
#include "client/app/input_events.h"
#include "client/app/server_windows.h"
#include "client/app/world_loading.h"
#include "client/app/world_session.h"
#include "client/render/chunk_meshes.h"
#include "core/entity/chunk_entities.h"
#include "core/gen/terrain_generator.h"
#include "core/player/player.h"
#include "core/saturate.h"
#include "core/tick/world_tick.h"

namespace quarrow {

namespace {

constexpr float kPortalSoundFactor = 0.25f;

// What the level file holds of the world: a rebuilt dimension keeps it.
struct LevelState {
    int64_t time = 0;
    int32_t spawnX = 0, spawnY = 0, spawnZ = 0;
    int32_t rainTimer = 0, thunderTimer = 0;
    float rainStrength = 0, previousRainStrength = 0, thunderStrength = 0, previousThunderStrength = 0;
    bool raining = false, thundering = false;
};

// The values are matched to LevelState's fields by position. Neighbours share types, so two
// swapped entries would still compile: keep this order and the struct's the same.
LevelState levelStateOf(const World& w) {
    return {w.time,
            w.spawnX,
            w.spawnY,
            w.spawnZ,
            w.rainTimer,
            w.thunderTimer,
            w.rainStrength,
            w.previousRainStrength,
            w.thunderStrength,
            w.previousThunderStrength,
            w.raining,
            w.thundering};
}

void restoreLevelState(World& w, const LevelState& s) {
    w.time = s.time;
    w.spawnX = s.spawnX;
    w.spawnY = s.spawnY;
    w.spawnZ = s.spawnZ;
    w.rainTimer = s.rainTimer;
    w.thunderTimer = s.thunderTimer;
    w.rainStrength = s.rainStrength;
    w.previousRainStrength = s.previousRainStrength;
    w.thunderStrength = s.thunderStrength;
    w.previousThunderStrength = s.previousThunderStrength;
    w.raining = s.raining;
    w.thundering = s.thundering;
}

// The world emptied for another dimension: its contents, entities, players
// and meshes go; the random sequence, the folder and the connection stay.
void emptyWorldForDimension(AppState& app) {
    app.autosave.reset();
    app.terrainPool.reset(); // before the generator its workers copied goes
    freeChunkMeshes(app.chunkRender);
    app.mapViewers.clear(); // their maps leave with the world's map cache
    // Carried over the reset so that a connected world stays remote, whatever the reset leaves in
    // the flag.
    const bool remote = app.world.remote;
    resetWorldForPlay(app.world);
    app.world.remote = remote;
}

// The app and the world each hold the current dimension and must agree; changeDimensionLocal
// chooses its direction from the app's, so that must still be the old one when it starts.
void enterDimension(AppState& app, Dimension dimension) {
    World& world = app.world;
    app.currentDimension = dimension;
    world.dimension = dimension;
    world.brightness = brightnessTable(dimension);
    installClientHooks(app);
}

uint64_t worldSeed(const AppState& app) {
    if (app.world.generator) return app.world.generator->seed;
    return app.server ? uint64_t(app.server->remote.seed) : 0;
}

} // namespace

Result<void> portalContactConnected(AppState& app) { return touchPortalBlocks(app.world); }

PortalEvent updatePortalTimer(AppState& app, PortalMode mode) {
    PlayerEntity& p = *app.player;
    // Taken before updatePortalTime, which may move portalTime away from 0 and hide the moment of
    // entry.
    const bool stepsIn = p.inPortal && p.portalTime == 0;
    const bool full = updatePortalTime(p);
    PortalEvent event = PortalEvent::None;
    if (full) {
        // In connected mode a full timer yields no event and no sound, since the server decides on
        // the travel.
        if (mode == PortalMode::SinglePlayer) event = PortalEvent::Travel;
    } else if (stepsIn) {
        event = PortalEvent::Trigger;
    }
    if (event == PortalEvent::None) return event;
    // The player's random sequence advances only when a sound is due. The pitch runs from 0.8 up
    // to 1.2: a draw of 0.5 gives 1.0.
    const float r = p.random.nextFloat();
    const std::string_view sound = event == PortalEvent::Trigger ? "portal.trigger" : "portal.travel";
    playUnpositionedSound(app.sound.get(), sound, kPortalSoundFactor, 0.8f + 0.4f * r);
    return event;
}

Result<void> changeDimensionLocal(AppState& app) {
    const bool toNether = app.currentDimension == Dimension::Overworld;
    // Saving has to come first, as the emptying below discards the loaded chunks and entities; an
    // error here leaves the old world in place.
    if (worldOpen(app)) TRY(saveOpenWorldNow(app));
    World& world = app.world;
    const LevelState level = levelStateOf(world);
    const uint64_t seed = worldSeed(app);
    emptyWorldForDimension(app);
    restoreLevelState(world, level);
    const Dimension target = toNether ? Dimension::Nether : Dimension::Overworld;
    installGenerator(app, target, seed);
    if (app.worldDir) {
        TRY(switchRegionDir(*app.worldDir, target));
        world.fileBacked = true;
        // This points into app.worldDir, so the world must not use it once that optional is reset
        // or replaced.
        world.worldDir = &*app.worldDir;
    }
    enterDimension(app, target);
    PlayerEntity& p = *app.player;
    // Going in divides x and z by the scale and coming back multiplies them, so a round trip keeps
    // the place apart from rounding; the height is unchanged.
    const double scale = toNether ? 1.0 / kNetherScale : kNetherScale;
    p.base.pos = {p.base.pos.x * scale, p.base.pos.y, p.base.pos.z * scale};
    // Making the previous position equal to the new one leaves no leap between the two for
    // anything that blends or compares them.
    p.base.prevPos = p.base.pos;
    p.base.onGround = false;
    p.base.motion = {};
    addPlayer(world, app.player);
    app.portalPending = true;
    app.placeAtSpawn = false;
    // Loading is centred on the scaled position, so this has to follow the change of pos.
    beginLoading(app, floorToInt(p.base.pos.x), floorToInt(p.base.pos.z),
                 toNether ? kEnteringNetherText : kLeavingNetherText);
    return updateMouseCapture(app);
}

Result<void> changeDimensionFromServer(AppState& app) {
    RemoteGameState& remote = app.server->remote;
    const Dimension target = dimensionFromCode(remote.respawnDimension);
    // Cleared once the dimension has been read: connectedWorldStep tests this flag each tick and
    // would otherwise empty the world again on the next.
    remote.respawnPending = false;
    remote.respawnDimension = 0;
    remote.loadedChunkCount = 0; // the server streams the new dimension's columns afresh
    World& world = app.world;
    const uint64_t seed = worldSeed(app);
    emptyWorldForDimension(app); // leaves the world without a folder: nothing of it is saved
    // A server's world is drawn, never generated: the generator gives the sky and fog alone.
    world.generator = makeTerrainGenerator(initTerrainGenerator(target, seed));
    enterDimension(app, target);
    addPlayer(world, app.player);
    ContainerSession& s = app.actions.containers;
    // The stack on the cursor is held both here and in the connection's copy, and both are emptied
    // before the screens close so that neither carries a stack into the new dimension.
    s.cursor = kEmptyStack;
    if (s.connection) s.connection->cursor = kEmptyStack;
    return closeContainerScreens(app);
}

} // namespace quarrow
