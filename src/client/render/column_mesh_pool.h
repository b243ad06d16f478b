// Chunk columns meshed on worker threads. The main thread asks for the
// columns the re-mesh step will come to, takes each result in the step's own
// order and uploads it; a column nobody has started yet is meshed on the
// main thread when its turn comes. A job reads copies of the nine chunks
// around its column, never the world, so workers go on meshing between
// steps while ticks change the world; a result is taken only while the
// column's stamp (the nine chunks' identities and write counts, the
// brightness, the sky's darkening and the settings) is what it was when the
// copies were made, and is then exactly what the main thread would mesh now
// (the column mesher reads nothing beyond the nine chunks around it).
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "client/render/chunk_layout.h"
#include "client/render/chunk_meshes.h"
#include "core/world/chunk.h"

namespace quarrow {

struct ColumnJob {
    ChunkCache cache; // without the world: nothing outside the nine chunks is read
    const Chunk* chunk = nullptr;
    const ColorMaps* maps = nullptr; // made once at start-up and never written after
    MeshSettings settings;
    // The chunks the cache points at when they are copies, kept alive with the job.
    std::array<std::shared_ptr<const Chunk>, 9> copies{};
};

// One chunk as a mesh made of it saw it: its identity (a chunk unloaded and
// loaded again, even at the same address, has another serial) and the
// counts of its writes. Block writes, bulk ones included, move the blocks'
// stamp; metadata and light writes move the version.
struct ChunkStamp {
    BlocksStamp blocks; // serial 0: no chunk
    uint32_t version = 0;
    friend bool operator==(const ChunkStamp&, const ChunkStamp&) = default;
};
ChunkStamp chunkStamp(const Chunk* chunk);

// Everything a column's meshes are made of.
struct ColumnStamp {
    std::array<ChunkStamp, 9> chunks{}; // as in ChunkCache::chunks
    std::array<float, 16> brightness{};
    uint8_t skyDarkening = 0;
    MeshSettings settings;
};
bool operator==(const ColumnStamp& a, const ColumnStamp& b);
ColumnStamp columnStamp(const ChunkCache& cache, const MeshSettings& settings);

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

    // A job over copies of the live cache's chunks; a chunk unchanged since
    // an earlier job's copy shares that copy.
    ColumnJob copiedJob(const ChunkCache& live, const ColorMaps& maps, const MeshSettings& settings);
    // Asks for a job over copies made of what the stamp describes, in place
    // of an earlier request for the key made of something else.
    void request(ChunkKey key, const ColumnStamp& stamp, ColumnJob job);
    // Whether the key is asked for with a job made of what the stamp describes.
    bool askedAs(ChunkKey key, const ColumnStamp& stamp) const;
    // The result of a job made of what the stamp describes (as take); none,
    // and the request dropped, when it was made of anything else.
    std::optional<ColumnBuild> takeIf(ChunkKey key, const ColumnStamp& stamp);
    // Cancels the stamped requests of keys outside the set.
    void keepOnly(const std::unordered_set<ChunkKey>& keys);
    // Keeps at most this many copies for the jobs to come (to be shared
    // while their chunks stay as they are): past it, the copies no job holds
    // are kept as spares to copy into again, up to a bound, or let go.
    void dropUnusedCopies(size_t keep);
    // A result once uploaded: a worker meshes into its memory again. Memory
    // a worker took is so given back on a worker's thread, never under the
    // locks of the main thread's allocations.
    void giveBack(ColumnBuild build);
    // Lets go of every copy no job holds and of the spare results, for a
    // pool with nothing to do.
    void dropSpares();
    // Stamped requests waiting, running or finished, and the chunk copies held.
    size_t asked() const { return asked_.size(); }
    size_t copiesHeld() const { return copies_.size(); }

private:
    struct Impl;
    struct Copy {
        ChunkStamp stamp;
        std::shared_ptr<Chunk> chunk;
    };
    static bool unused(const std::shared_ptr<Chunk>& copy);
    std::shared_ptr<Chunk> copyOf(const Chunk& chunk);

    std::unordered_map<ChunkKey, ColumnStamp> asked_; // the stamped requests' stamps
    std::unordered_map<ChunkKey, Copy> copies_;       // the latest copy of each chunk copied
    // Copies replaced by later ones while a job held them: the main thread
    // lets go of every copy, so none is freed under a worker.
    std::vector<std::shared_ptr<Chunk>> retired_;
    std::vector<std::shared_ptr<Chunk>> spareCopies_; // held by no job, to copy into again
    std::unique_ptr<Impl> impl_;                      // last: its workers stop first
};

// The worker threads the re-mesh step uses: one fewer than the processors, at most 8.
size_t columnMeshThreads();

} // namespace quarrow
