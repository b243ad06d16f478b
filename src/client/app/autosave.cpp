#include "client/app/autosave.h"

#include <memory>

#include "client/app/app_state.h"
#include "core/stream/chunk_storage.h"
#include "core/stream/level_file.h"

namespace quarrow {

Result<void> autosaveTick(AppState& app) {
    // The records packed since the last tick are stored at every tick: the
    // tick that saves only serialises its chunks.
    if (app.autosave) TRY(app.autosave->storeReady());
    if (app.autosaveCounter++ < kAutosaveTicks - 1) return kOk;
    app.autosaveCounter = 0;
    if (!worldOpen(app)) return kOk;
    if (!app.autosave) app.autosave = std::make_unique<AutosaveRun>(app.world);
    return app.autosave->save(
        [&app] { return saveWorld(app.world, app.player.get(), app.levelName, app.currentDimension); });
}

} // namespace quarrow
