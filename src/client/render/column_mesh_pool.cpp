/*
 * Meshes chunk columns through a WorkPool and keeps the stamps, chunk copies and spare memory
 * around it. copiedJob pins copies of the live chunks, the stamped request queues the job, takeIf
 * hands the build out while the stamp still matches, and giveBack returns its memory for a later
 * job. The stamps and the lists of copies have no lock, so the methods that touch them belong to
 * one thread. Workers share with that thread the spare builds, behind their mutex, and the chunk
 * copies, watched through their use counts.
 */
#include "client/render/column_mesh_pool.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "core/work_pool.h"

namespace quarrow {

namespace {

constexpr size_t kMaxColumnThreads = 8;
constexpr size_t kMaxColumnRequests = 256; // the step keeps at most kColumnsAsked asked
constexpr size_t kMaxSpareCopies = 64;     // 64 chunks of about 87 KiB

// Results handed back after their upload, for the workers to fill again.
struct SpareBuilds {
    std::mutex mutex;
    std::vector<ColumnBuild> builds;
};

void meshColumnInto(ColumnBuild& build, const ColumnJob& job) {
    // One light cache per thread, made at its first job with ao on and kept for later ones, so it
    // needs no lock. The pointer passed on stays null until then.
    thread_local std::unique_ptr<LightCache> light;
    if (job.settings.ao && !light) light = std::make_unique<LightCache>();
    meshChunkColumn(build, job.cache, *job.chunk, *job.maps, job.settings, light.get());
    layOutColumn(build, *job.chunk);
}

// Called on a worker, or on the thread in take when no worker has started the job. It holds its
// own reference to the spares, and locks them just long enough to move one build out, so meshing
// runs unlocked.
struct MeshColumns {
    std::shared_ptr<SpareBuilds> spares;
    ColumnBuild operator()(const ChunkKey&, const ColumnJob& job) const {
        ColumnBuild build;
        {
            std::lock_guard lock(spares->mutex);
            if (!spares->builds.empty()) {
                build = std::move(spares->builds.back());
                spares->builds.pop_back();
            }
        }
        meshColumnInto(build, job);
        return build;
    }
};

} // namespace

ColumnBuild meshColumnJob(const ColumnJob& job) {
    ColumnBuild build;
    meshColumnInto(build, job);
    return build;
}

// The order of the members matters: spares is built first because pool's functor copies it, and
// pool is destroyed first.
struct ColumnMeshPool::Impl {
    explicit Impl(size_t threads)
        : spares(std::make_shared<SpareBuilds>()), pool(MeshColumns{spares}, threads, kMaxColumnRequests) {}
    std::shared_ptr<SpareBuilds> spares;
    WorkPool<ChunkKey, ColumnJob, ColumnBuild, MeshColumns> pool;
};

ColumnMeshPool::ColumnMeshPool(size_t threads) : impl_(std::make_unique<Impl>(threads)) {}
ColumnMeshPool::~ColumnMeshPool() = default;

// Leaves no stamp in asked_, so askedAs, takeIf and keepOnly do not know of a request made this
// way.
void ColumnMeshPool::request(ChunkKey key, ColumnJob job) { (void)impl_->pool.request(key, std::move(job)); }

std::optional<ColumnBuild> ColumnMeshPool::take(ChunkKey key) {
    asked_.erase(key);
    return impl_->pool.take(key);
}

void ColumnMeshPool::cancel(ChunkKey key) {
    asked_.erase(key);
    impl_->pool.cancel(key);
}

void ColumnMeshPool::waitUntilIdle() { impl_->pool.waitUntilIdle(); }

ColumnJob ColumnMeshPool::copiedJob(const ChunkCache& live, const ColorMaps& maps, const MeshSettings& settings) {
    ColumnJob job{live, nullptr, &maps, settings};
    // Both pointers came along from the live cache; a worker must not follow them while the main
    // thread goes on using what they point at.
    job.cache.world = nullptr;
    job.cache.lightCache = nullptr;
    for (size_t i = 0; i < live.chunks.size(); ++i) {
        const Chunk* chunk = live.chunks[i];
        if (chunk == nullptr) continue;
        const ChunkStamp stamp = chunkStamp(chunk);
        // Copies are found by chunk position, so a chunk loaded again in the same place meets its
        // predecessor's copy and is told apart by the stamp. A position not met before gets an
        // empty entry, filled just below.
        Copy& copy = copies_[chunkKey(chunk->cx, chunk->cz)];
        if (!copy.chunk) {
            copy = {stamp, copyOf(*chunk)};
        } else if (copy.stamp != stamp) {
            // A copy no job holds is overwritten in place. One still being read is set aside in
            // retired_ and replaced, so the running job keeps seeing the chunk as it was.
            if (unused(copy.chunk)) {
                *copy.chunk = *chunk;
            } else {
                retired_.push_back(std::move(copy.chunk));
                copy.chunk = copyOf(*chunk);
            }
            copy.stamp = stamp;
        }
        job.copies[i] = copy.chunk;
        job.cache.chunks[i] = copy.chunk.get();
    }
    // Entry 4 is the middle of the nine, the column itself; its neighbours are the other eight.
    job.chunk = job.cache.chunks[4];
    return job;
}

void ColumnMeshPool::request(ChunkKey key, const ColumnStamp& stamp, ColumnJob job) {
    if (auto it = asked_.find(key); it != asked_.end()) {
        if (it->second == stamp) return;
        impl_->pool.cancel(key);
    }
    // The stamp is written only once the pool has accepted the job.
    if (impl_->pool.request(key, std::move(job))) asked_[key] = stamp;
}

bool ColumnMeshPool::askedAs(ChunkKey key, const ColumnStamp& stamp) const {
    const auto it = asked_.find(key);
    return it != asked_.end() && it->second == stamp;
}

std::optional<ColumnBuild> ColumnMeshPool::takeIf(ChunkKey key, const ColumnStamp& stamp) {
    const bool current = askedAs(key, stamp);
    if (!current) {
        cancel(key);
        return std::nullopt;
    }
    return take(key);
}

void ColumnMeshPool::keepOnly(const std::unordered_set<ChunkKey>& keys) {
    for (auto it = asked_.begin(); it != asked_.end();) {
        if (keys.contains(it->first)) {
            ++it;
            continue;
        }
        impl_->pool.cancel(it->first);
        it = asked_.erase(it);
    }
}

bool ColumnMeshPool::unused(const std::shared_ptr<Chunk>& copy) {
    // A job lets go of its copies on its worker's thread: a count of one is
    // this pool's alone, and the fence orders the worker's last reads before
    // the copy is written again.
    if (copy.use_count() != 1) return false;
    std::atomic_thread_fence(std::memory_order_acquire);
    return true;
}

std::shared_ptr<Chunk> ColumnMeshPool::copyOf(const Chunk& chunk) {
    if (spareCopies_.empty()) return std::make_shared<Chunk>(chunk);
    std::shared_ptr<Chunk> copy = std::move(spareCopies_.back());
    spareCopies_.pop_back();
    *copy = chunk;
    return copy;
}

void ColumnMeshPool::dropUnusedCopies(size_t keep) {
    // Past the bound the copy is not moved from, and the erase that follows each call frees it on
    // this thread.
    const auto spare = [&](std::shared_ptr<Chunk>& copy) {
        if (spareCopies_.size() < kMaxSpareCopies) spareCopies_.push_back(std::move(copy));
    };
    std::erase_if(retired_, [&](std::shared_ptr<Chunk>& copy) {
        if (!unused(copy)) return false;
        spare(copy);
        return true;
    });
    // Goes in the map's order, not by age, and may end above keep when jobs hold the rest.
    for (auto it = copies_.begin(); it != copies_.end() && copies_.size() > keep;) {
        if (!unused(it->second.chunk)) {
            ++it;
            continue;
        }
        spare(it->second.chunk);
        it = copies_.erase(it);
    }
}

void ColumnMeshPool::giveBack(ColumnBuild build) {
    std::lock_guard lock(impl_->spares->mutex);
    impl_->spares->builds.push_back(std::move(build));
}

void ColumnMeshPool::dropSpares() {
    // Has to come before the clear, since it moves the freed copies into spareCopies_.
    dropUnusedCopies(0);
    spareCopies_.clear();
    // The builds are swapped out under the lock and freed after it, so a worker looking for a
    // spare does not wait for the freeing.
    std::vector<ColumnBuild> builds;
    {
        std::lock_guard lock(impl_->spares->mutex);
        builds.swap(impl_->spares->builds);
    }
}

ChunkStamp chunkStamp(const Chunk* chunk) {
    if (chunk == nullptr) return {};
    return {chunk->blocks.stamp(), chunk->version};
}

ColumnStamp columnStamp(const ChunkCache& cache, const MeshSettings& settings) {
    ColumnStamp stamp;
    for (size_t i = 0; i < cache.chunks.size(); ++i) stamp.chunks[i] = chunkStamp(cache.chunks[i]);
    stamp.brightness = cache.brightness;
    stamp.skyDarkening = cache.skyDarkening;
    stamp.settings = settings;
    return stamp;
}

bool operator==(const ColumnStamp& a, const ColumnStamp& b) {
    // A new setting that changes the size stops the build here until it is added to the
    // comparison; left out, stale meshes would pass as current.
    static_assert(sizeof(MeshSettings) == 6, "every setting the mesher reads is compared here");
    const MeshSettings &s = a.settings, &t = b.settings;
    return a.chunks == b.chunks && a.brightness == b.brightness && a.skyDarkening == b.skyDarkening && s.ao == t.ao &&
           s.fancyGraphics == t.fancyGraphics && s.anaglyph3d == t.anaglyph3d && s.overrideTile == t.overrideTile &&
           s.overrideTileOn == t.overrideTileOn && s.drawAllFaces == t.drawAllFaces;
}

void ColumnMeshPoolDeleter::operator()(ColumnMeshPool* pool) const noexcept { delete pool; }

size_t columnMeshThreads() {
    // hardware_concurrency may return 0, which counts as one processor. The result is 1 for 1
    // processor, 3 for 4, and 8 for 16.
    const size_t processors = std::max(1u, std::thread::hardware_concurrency());
    return std::clamp<size_t>(processors - 1, 1, kMaxColumnThreads);
}

} // namespace quarrow
