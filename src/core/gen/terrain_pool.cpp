#include "core/gen/terrain_pool.h"

#include <algorithm>
#include <optional>

#if defined(__linux__)
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#endif

#include "core/gen/generation_stages.h"

namespace quarrow {

TerrainPool::TerrainPool(const TerrainGenerator& generator, size_t threads) : generator_(generator) {
    const size_t count = std::clamp<size_t>(threads, 1, kMaxTerrainThreads);
    workers_.reserve(count);
    for (size_t i = 0; i < count; ++i) workers_.emplace_back(&TerrainPool::work, this, generator);
}

TerrainPool::~TerrainPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& worker : workers_) worker.join();
}

NewTerrain TerrainPool::generate(TerrainGenerator& generator, int32_t cx, int32_t cz) {
    NewTerrain terrain{std::make_unique<Chunk>(cx, cz), {}};
    generateNewChunk(generator, *terrain.chunk);
    terrain.runningRandom = generator.runningRandom;
    return terrain;
}

bool TerrainPool::request(int32_t cx, int32_t cz) {
    {
        std::lock_guard lock(mutex_);
        const ChunkKey key = chunkKey(cx, cz);
        if (requests_.contains(key)) return true;
        if (requests_.size() >= kMaxTerrainRequests) return false;
        const uint64_t ticket = nextTicket_++;
        requests_.emplace(key, Request{State::Waiting, ticket, {}});
        waiting_.emplace_back(key, ticket);
    }
    wake_.notify_one();
    return true;
}

NewTerrain TerrainPool::take(int32_t cx, int32_t cz) {
    const ChunkKey key = chunkKey(cx, cz);
    std::unique_lock lock(mutex_);
    for (;;) {
        auto it = requests_.find(key);
        if (it == requests_.end()) return {};
        if (it->second.state == State::Finished) {
            NewTerrain terrain = std::move(it->second.terrain);
            requests_.erase(it);
            return terrain;
        }
        if (it->second.state == State::Waiting) {
            // No worker has it: making it here is quicker than waiting behind
            // the requests queued before it. Its queue entry is skipped later.
            requests_.erase(it);
            lock.unlock();
            return generate(generator_, cx, cz);
        }
        // A worker is on it. Rather than wait (workers give way to this
        // thread, so on a busy processor one may not run for a while), this
        // thread makes a waiting request meanwhile; with none left it makes
        // this one too and the worker's copy is dropped.
        std::optional<std::pair<ChunkKey, uint64_t>> other = startWaiting();
        if (!other) {
            requests_.erase(it);
            lock.unlock();
            return generate(generator_, cx, cz);
        }
        lock.unlock();
        NewTerrain made = generate(generator_, chunkKeyX(other->first), chunkKeyZ(other->first));
        lock.lock();
        finish(other->first, other->second, std::move(made));
    }
}

std::optional<std::pair<ChunkKey, uint64_t>> TerrainPool::startWaiting() {
    while (!waiting_.empty()) {
        const auto [key, ticket] = waiting_.front();
        waiting_.pop_front();
        auto it = requests_.find(key);
        // Taken, cancelled or asked for again since it was queued.
        if (it == requests_.end() || it->second.ticket != ticket || it->second.state != State::Waiting) continue;
        it->second.state = State::Running;
        return std::pair{key, ticket};
    }
    return std::nullopt;
}

void TerrainPool::finish(ChunkKey key, uint64_t ticket, NewTerrain&& terrain) {
    auto it = requests_.find(key);
    if (it == requests_.end() || it->second.ticket != ticket) return; // taken or cancelled meanwhile
    it->second.terrain = std::move(terrain);
    it->second.state = State::Finished;
}

void TerrainPool::cancel(int32_t cx, int32_t cz) {
    std::lock_guard lock(mutex_);
    // A running request finishes into nothing: its worker finds no ticket.
    requests_.erase(chunkKey(cx, cz));
}

size_t TerrainPool::pending() const {
    std::lock_guard lock(mutex_);
    return requests_.size();
}

namespace {

// Workers work ahead of demand: where the system lets a thread lower its own
// priority, they give way to the thread that owns the world when the
// processor is busy.
void giveWayToTheOwner() {
#if defined(__linux__)
    const auto self = static_cast<id_t>(syscall(SYS_gettid));
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, self);
    if (errno == 0) (void)setpriority(PRIO_PROCESS, self, std::min(nice + kWorkerNiceness, 19));
#endif
}

} // namespace

void TerrainPool::work(TerrainGenerator generator) {
    giveWayToTheOwner();
    std::unique_lock lock(mutex_);
    for (;;) {
        std::optional<std::pair<ChunkKey, uint64_t>> job;
        wake_.wait(lock, [&] { return stopping_ || (job = startWaiting()).has_value(); });
        if (stopping_) return;
        lock.unlock();
        NewTerrain terrain = generate(generator, chunkKeyX(job->first), chunkKeyZ(job->first));
        lock.lock();
        finish(job->first, job->second, std::move(terrain));
    }
}

} // namespace quarrow
