#include "client/render/column_mesh_pool.h"

#include <algorithm>
#include <thread>

#include "core/work_pool.h"

namespace quarrow {

namespace {

constexpr size_t kMaxColumnThreads = 8;
constexpr size_t kMaxColumnRequests = 256; // a step asks for at most 65 columns

struct MeshColumns {
    ColumnBuild operator()(const ChunkKey&, const ColumnJob& job) const { return meshColumnJob(job); }
};

} // namespace

ColumnBuild meshColumnJob(const ColumnJob& job) {
    thread_local std::unique_ptr<LightCache> light;
    if (job.settings.ao && !light) light = std::make_unique<LightCache>();
    ColumnBuild build;
    meshChunkColumn(build, job.cache, *job.chunk, *job.maps, job.settings, light.get());
    layOutColumn(build, *job.chunk);
    return build;
}

struct ColumnMeshPool::Impl {
    explicit Impl(size_t threads) : pool(MeshColumns{}, threads, kMaxColumnRequests) {}
    WorkPool<ChunkKey, ColumnJob, ColumnBuild, MeshColumns> pool;
};

ColumnMeshPool::ColumnMeshPool(size_t threads) : impl_(std::make_unique<Impl>(threads)) {}
ColumnMeshPool::~ColumnMeshPool() = default;

void ColumnMeshPool::request(ChunkKey key, ColumnJob job) { (void)impl_->pool.request(key, std::move(job)); }
std::optional<ColumnBuild> ColumnMeshPool::take(ChunkKey key) { return impl_->pool.take(key); }
void ColumnMeshPool::cancel(ChunkKey key) { impl_->pool.cancel(key); }
void ColumnMeshPool::waitUntilIdle() { impl_->pool.waitUntilIdle(); }

void ColumnMeshPoolDeleter::operator()(ColumnMeshPool* pool) const noexcept { delete pool; }

size_t columnMeshThreads() {
    const size_t processors = std::max(1u, std::thread::hardware_concurrency());
    return std::clamp<size_t>(processors - 1, 1, kMaxColumnThreads);
}

} // namespace quarrow
