/*
 * Keeps the terrain around the viewer complete, within a time budget per frame. Each call walks a
 * square of chunks afresh, marks those ready for a first mesh as dirty and lists the unpopulated
 * ones nearest first. The terrain pool is asked for the list's chunks ahead of time, then the list
 * is worked through until the deadline. No progress through the list is stored, so whatever is
 * left over is found again by the next walk.
 */
#include "client/app/chunk_loading.h"

#include <algorithm>

#include "client/app/app_state.h"
#include "core/gen/terrain_pool.h"
#include "core/saturate.h"
#include "core/stream/chunk_provider.h"
#include "core/world/world_limits.h"

namespace quarrow {

namespace {

constexpr int32_t kNearestViewBlocks = 64; // the tiny view's square, doubled for each step farther
constexpr int32_t kFarthestViewBlocks = 400;

bool meshed(const AppState& app, int32_t cx, int32_t cz) {
    return app.chunkRender.chunkMeshes.contains(chunkKey(cx, cz));
}

// The viewer's chunk: the free camera's, else the player's.
std::pair<int32_t, int32_t> viewerChunk(const AppState& app) {
    const FreeCamera& camera = app.actions.freeCamera;
    const Vec3 at = camera.on ? camera.pos : app.player->base.pos;
    // Rounding down before the shift keeps negative positions right: x = -0.5 becomes block -1 and
    // chunk -1, not 0.
    return {floorToInt(at.x) >> 4, floorToInt(at.z) >> 4};
}

// The pool makes the candidates' terrain on its workers while the ticks take them in order.
void askAhead(AppState& app, const std::pmr::vector<ChunkCandidate>& candidates) {
    if (!app.terrainPool || candidates.empty()) return;
    std::vector<std::pair<int32_t, int32_t>> provided;
    provided.reserve(candidates.size());
    for (const ChunkCandidate& c : candidates) provided.emplace_back(c.x, c.z);
    for (auto [cx, cz] : chunksMadePresent(provided)) {
        if (!chunkInsideWorld(cx, cz) || getChunk(app.world, cx, cz) != nullptr) continue;
        // A refused request ends the asking for this call; as the candidates come nearest first,
        // the ones passed over belong to the far end.
        if (!app.terrainPool->request(cx, cz)) return;
    }
}

// A chunk just populated may complete its neighbours' neighbourhoods too.
void markAround(AppState& app, int32_t cx, int32_t cz) {
    for (int32_t x = cx - 1; x <= cx + 1; ++x) {
        for (int32_t z = cz - 1; z <= cz + 1; ++z) {
            // Chunks that already have a mesh are marked regardless, so they are rebuilt with what
            // the new population changed.
            if (meshed(app, x, z) || isAreaPopulated(app.world, x, z))
                app.chunkRender.dirtyChunks.insert(chunkKey(x, z));
        }
    }
}

} // namespace

int32_t viewRadiusChunks(uint8_t viewDistance) {
    // Distances 0 to 3 give squares of 400 (capped from 512), 256, 128 and 64 blocks; the shift by
    // 5 halves the side and divides by 16, for radii of 12, 8, 4 and 2 chunks.
    return std::min(kNearestViewBlocks << (3 - (viewDistance & 3)), kFarthestViewBlocks) >> 5;
}

std::pmr::vector<ChunkCandidate> walkViewSquare(AppState& app, std::pmr::memory_resource* memory) {
    World& world = app.world;
    const auto [cx, cz] = viewerChunk(app);
    // One ring beyond the view radius: radius 4 walks 11 by 11 chunks.
    const int32_t reach = viewRadiusChunks(app.options.viewDistance) + 1;
    // When this is false the list stays empty, which is what lets loadChunksAroundViewer
    // dereference the generator inside its loop without a check.
    const bool generates = world.generator != nullptr && !app.server; // a server sends its own
    std::pmr::vector<ChunkCandidate> candidates(memory);
    for (int32_t x = cx - reach; x <= cx + reach; ++x) {
        for (int32_t z = cz - reach; z <= cz + reach; ++z) {
            if (world.populatedChunks.contains(chunkKey(x, z))) {
                if (!meshed(app, x, z) && isAreaPopulated(world, x, z))
                    app.chunkRender.dirtyChunks.insert(chunkKey(x, z));
            } else if (generates && chunkInsideWorld(x, z)) {
                const int64_t dx = int64_t{x} - cx, dz = int64_t{z} - cz;
                candidates.push_back({dx * dx + dz * dz, x, z});
            }
        }
    }
    // Stable, so chunks at equal distance keep the order of the walk.
    std::stable_sort(candidates.begin(), candidates.end(), [](const ChunkCandidate& a, const ChunkCandidate& b) {
        return a.squaredDistance < b.squaredDistance;
    });
    return candidates;
}

Result<void> loadChunksAroundViewer(AppState& app) {
    // The list lives in the frame's arena and must not be kept past its next reset.
    const std::pmr::vector<ChunkCandidate> candidates = walkViewSquare(app, app.frameArena.memory());
    askAhead(app, candidates);
    World& world = app.world;
    for (const ChunkCandidate& c : candidates) {
        for (;;) {
            const uint64_t now = app.clock->nowNs();
            // The frame's first step runs even when late, so loading never stalls entirely. Later
            // ones run only if a step as long as the last would fit: with 3 ms left, a last step
            // of 4 ms stops the loop and one of 3 ms does not.
            if (app.chunkStepDone && app.chunkStepDeadlineNs < now + app.lastChunkStepNs) return kOk;
            auto status = provideChunk(world, *world.generator, c.x, c.z, nullptr, app.terrainPool.get());
            if (!status) return std::unexpected(status.error());
            app.lastChunkStepNs = app.clock->nowNs() - now;
            app.chunkStepDone = true;
            // This step only made a chunk present, so the same candidate is tried again, after
            // another look at the clock.
            if (*status == ProvideStatus::MadePresent) continue;
            markAround(app, c.x, c.z);
            break;
        }
    }
    return kOk;
}

} // namespace quarrow
