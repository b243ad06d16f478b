#include "client/app/app_state.h"

#include "core/entity/chunk_entities.h"

namespace quarrow {

PlayerActions playerActions(AppState& app) {
    return PlayerActions{
        .world = app.world,
        .player = *app.player,
        .client = app.actions,
        .link = app.server ? &app.server->link : nullptr,
        .stats = &app.stats,
        .showMessage = [&app](std::string_view text) { addChatLine(app.chat, app.font.widths, text); }};
}

bool worldOpen(const AppState& app) { return app.worldDir.has_value(); }

void resetClientWorld(AppState& app) {
    app.server.reset();
    app.actions.containers.connection.reset(); // clicks are the client's own again
    app.actions.freeCamera = {};
    app.currentDimension = Dimension::Overworld;
    app.portalPending = false;
    app.autosave.reset(); // its records' chunks still count as changed: nothing is lost
    if (app.worldDir) {
        closeRegionFiles(*app.worldDir);
        app.worldDir.reset();
    }
    app.levelName.clear();
    app.placeAtSpawn = false;
    app.terrainPool.reset(); // before the generator its workers copied goes
    freeChunkMeshes(app.chunkRender);
    app.mapViewers.clear(); // their maps leave with the world's map cache
    resetWorldForPlay(app.world);
}

} // namespace quarrow
