// In game the square of chunks around the viewer is kept ready at the end
// of every client tick: in single player missing chunks are loaded or
// generated nearest first within the frame's budget, and every chunk whose
// 3 x 3 neighbourhood is complete goes to the renderer for meshing.
#pragma once

#include <cstdint>
#include <memory_resource>
#include <vector>

#include "core/error.h"

namespace quarrow {

struct AppState;

// Chunks from the viewer's chunk to the square's edge, less one: 12, 8, 4
// and 2 for the view distances 0 (far) to 3 (tiny).
int32_t viewRadiusChunks(uint8_t viewDistance);

struct ChunkCandidate {
    int64_t squaredDistance = 0; // in chunks, from the viewer's chunk
    int32_t x = 0, z = 0;
};

// Walks the square around the viewer (the free camera when it is on): a
// populated chunk that has no mesh yet is marked for meshing once its
// neighbourhood is populated; the others are the candidates, nearest
// first, equal distances in the walk's order (x outer, z inner). Chunks
// beyond the world's edge are never candidates.
std::pmr::vector<ChunkCandidate> walkViewSquare(AppState& app, std::pmr::memory_resource* memory);

// Provides the candidates in turn until the frame's budget is spent: the
// first step of a frame always runs, a later one only while the time now
// plus the last step's stays within the frame's deadline, which all ticks of
// the frame share.
Result<void> loadChunksAroundViewer(AppState& app);

} // namespace quarrow
