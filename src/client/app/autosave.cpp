#include "client/app/autosave.h"

#include "client/app/app_state.h"
#include "core/stream/chunk_storage.h"
#include "core/stream/level_file.h"

namespace quarrow {

Result<void> autosaveTick(AppState& app) {
    if (app.autosaveCounter++ < kAutosaveTicks - 1) return kOk;
    app.autosaveCounter = 0;
    if (!worldOpen(app)) return kOk;
    return autosaveWorld(
        app.world, [&app] { return saveWorld(app.world, app.player.get(), app.levelName, app.currentDimension); });
}

} // namespace quarrow
