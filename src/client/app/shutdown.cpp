// Shutdown, in a fixed order: what must survive is saved first, then every
// resource is released down to the platform. No step's failure stops the
// steps after it.
#include <string>

#include "client/app/startup.h"
#include "client/app/texture_pack_menu.h"
#include "core/log.h"
#include "core/player/stats_file.h"
#include "core/stream/chunk_storage.h"
#include "core/stream/level_file.h"
#include "core/world/map_data.h"

namespace quarrow {

namespace {

void warnNotSaved(std::string_view what, Error error) {
    logWarning("could not save " + std::string(what) + ": " + std::string(errorName(error)));
}

// Every chunk that can be saved is: one that cannot is named and passed
// over, and neither it nor the map data keeps the level file from being
// written.
void saveOpenWorld(AppState& app) {
    World& world = app.world;
    if (app.autosave) {
        // Before newer records of the same chunks; a record it could not store leaves its chunk changed.
        if (auto r = app.autosave->finish(); !r) warnNotSaved("the autosave's chunks", r.error());
        app.autosave.reset();
    }
    if (auto r = saveMapData(world); !r) warnNotSaved("the map data", r.error());
    if (world.fileBacked) {
        EntitySaveRun run(world);
        for (const auto& [key, chunk] : world.chunks) {
            const int32_t cx = chunkKeyX(key), cz = chunkKeyZ(key);
            if (auto r = saveChunk(world, cx, cz); !r) {
                warnNotSaved("chunk " + std::to_string(cx) + ", " + std::to_string(cz), r.error());
            }
        }
    }
    world.saveQueue.clear();
    if (auto r = saveWorld(world, app.player.get(), app.levelName, app.currentDimension); !r) {
        warnNotSaved("the level file", r.error());
    }
}

void releaseWorld(AppState& app) {
    World& world = app.world;
    freeEntityStore(world.entities);
    freeWorldContents(world);
    world.generator.reset();
    world.players.clear();
    world.playerEntities.clear();
    world.playerViews.clear();
}

} // namespace

void shutdownClient(AppState& app) {
    app.server.reset(); // its threads are joined before anything they use goes
    publishGlProcs(&app.glProcs);
    (void)writeStatsFile(app.basePath, app.stats); // an unwritable stats file loses only this run's counts
    app.stats = {};
    if (worldOpen(app)) {
        saveOpenWorld(app);
        closeRegionFiles(*app.worldDir);
        app.worldDir.reset();
        app.world.worldDir = nullptr;
        app.world.fileBacked = false;
    }
    app.savesDir.reset();
    app.texturePacksDir.reset();
    app.baseDir.reset();
    freeChunkMeshes(app.chunkRender);
    releaseWorld(app);
    releaseSoundEngine(app.sound);
    closeGamepad(app);
    deleteSkyMeshes(app.skyMeshes);
    deleteStreamMesh(app.entityStream);
    freeColorMaps(app.colorMaps);
    deleteShaderProgram(app.shader);
    deleteFixedPrograms(app.fixedPrograms);
    freeTexturePackList(app);
    deleteTextureSet(app.textures);
    deleteFont(app.font);
    publishGlProcs(nullptr);
    destroyGlContext(app.glContext);
    app.glContext = nullptr;
    destroyWindow(app.window);
    app.window = nullptr;
    app.frameArena.reset();
    quitPlatform();
}

} // namespace quarrow
