// Chunk columns meshed on worker threads while the re-mesh step runs. The
// main thread asks for the columns the step will come to, takes each result
// in the step's own order and uploads it; a column nobody has started yet is
// meshed on the main thread when its turn comes. Workers read the world's
// chunks, so before the step ends the unneeded requests are cancelled and
// the running ones are waited for: outside the step nothing but the main
// thread touches the world. A worker meshes exactly what the main thread
// would (the column mesher reads nothing beyond the nine chunks around it).
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <optional>

#include "client/render/chunk_layout.h"
#include "client/render/chunk_meshes.h"

namespace quarrow {

struct ColumnJob {
    ChunkCache cache; // without the world: nothing outside the nine chunks is read
    const Chunk* chunk = nullptr;
    const ColorMaps* maps = nullptr;
    MeshSettings settings;
};

// The column's meshes, laid out, on any thread.
ColumnBuild meshColumnJob(const ColumnJob& job);

class ColumnMeshPool {
public:
    explicit ColumnMeshPool(size_t threads);
    ~ColumnMeshPool();
    ColumnMeshPool(const ColumnMeshPool&) = delete;
    ColumnMeshPool& operator=(const ColumnMeshPool&) = delete;

    void request(ChunkKey key, ColumnJob job);
    // The result, made now on this thread when no worker has started it;
    // none when it was not asked for.
    std::optional<ColumnBuild> take(ChunkKey key);
    void cancel(ChunkKey key);
    void waitUntilIdle();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The worker threads the re-mesh step uses: one fewer than the processors, at most 8.
size_t columnMeshThreads();

} // namespace quarrow
