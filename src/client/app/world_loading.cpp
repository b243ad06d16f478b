#include "client/app/world_loading.h"

#include <vector>

#include "client/app/app_state.h"
#include "client/app/input_events.h"
#include "client/app/world_session.h"
#include "client/render/chunk_meshes.h"
#include "core/entity/world_effects.h"
#include "core/gen/terrain_pool.h"
#include "core/player/beds.h"
#include "core/stream/chunk_provider.h"
#include "core/stream/portal.h"
#include "core/world/world_limits.h"

namespace quarrow {

namespace {

constexpr int32_t kLoadingSide = 7;
constexpr int32_t kLoadingReach = 3; // chunks from the centre's chunk to the square's edge

std::vector<std::pair<int32_t, int32_t>> loadingSquare(const LoadingProgress& l) {
    std::vector<std::pair<int32_t, int32_t>> square;
    square.reserve(kLoadingChunks);
    for (int32_t i = 0; i < int32_t(kLoadingChunks); ++i) square.push_back(loadingChunk(l.centreX, l.centreZ, i));
    return square;
}

// The pool makes the chunks' terrain on its workers while the frames take them in order.
void askAhead(AppState& app) {
    if (!app.terrainPool) return;
    for (auto [cx, cz] : chunksMadePresent(loadingSquare(app.loading))) {
        if (!chunkInsideWorld(cx, cz) || getChunk(app.world, cx, cz) != nullptr) continue;
        if (!app.terrainPool->request(cx, cz)) return;
    }
}

// After a dimension change the player stands in a portal; at the spawn of
// a new world, above whatever is there.
Result<void> placePlayer(AppState& app) {
    World& world = app.world;
    PlayerEntity& p = *app.player;
    if (app.portalPending) {
        app.portalPending = false;
        TRY(arriveThroughPortal(world, p));
        p.base.onGround = false;
        TRY(drainWorldEffects(world));
    }
    if (app.placeAtSpawn) {
        p.base.pos = p.base.prevPos = liftUntilFree(world, {world.spawnX, world.spawnY, world.spawnZ});
        app.placeAtSpawn = false;
    }
    return kOk;
}

// Every meshed column is rebuilt for the new state; the spawn area's
// columns whose 3 x 3 neighbourhoods are complete go to the renderer at
// once, so that the first frame of play draws the ground under the player.
void markColumnsForMeshing(AppState& app) {
    markAllChunksForRemesh(app.chunkRender);
    const LoadingProgress& l = app.loading;
    for (int32_t i = 0; i < int32_t(kLoadingChunks); ++i) {
        const auto [cx, cz] = loadingChunk(l.centreX, l.centreZ, i);
        if (isAreaPopulated(app.world, cx, cz)) app.chunkRender.dirtyChunks.insert(chunkKey(cx, cz));
    }
}

Result<void> completeLoading(AppState& app) {
    TRY(placePlayer(app));
    markColumnsForMeshing(app);
    app.menuState = MenuState::InGame;
    if (worldOpen(app)) TRY(saveOpenWorldNow(app));
    return updateMouseCapture(app);
}

} // namespace

std::pair<int32_t, int32_t> loadingChunk(int32_t centreX, int32_t centreZ, int32_t index) {
    const int32_t column = (index % kLoadingSide + kLoadingSide) % kLoadingSide;
    const int32_t row = (index - column) / kLoadingSide; // floor(index / 7)
    return {(centreX >> 4) + column - kLoadingReach, (centreZ >> 4) + row - kLoadingReach};
}

void beginLoading(AppState& app, int32_t centreX, int32_t centreZ, std::string_view text) {
    app.loading = {
        .done = 0, .total = kLoadingChunks, .index = 0, .centreX = centreX, .centreZ = centreZ, .text = text};
    app.menuState = MenuState::Loading;
    askAhead(app);
}

Result<void> runLoadingStep(AppState& app) {
    LoadingProgress& l = app.loading;
    World& world = app.world;
    const uint64_t start = app.clock->nowNs();
    while (l.done < l.total) {
        const auto [cx, cz] = loadingChunk(l.centreX, l.centreZ, l.index);
        // Beyond the world's edge there is nothing to load.
        if (world.generator && chunkInsideWorld(cx, cz))
            TRY(provideChunkFully(world, *world.generator, cx, cz, nullptr, app.terrainPool.get()));
        ++l.index;
        ++l.done;
        if (app.clock->nowNs() - start >= kLoadingBudgetNs) break;
    }
    if (l.done < l.total) return kOk;
    return completeLoading(app);
}

} // namespace quarrow
