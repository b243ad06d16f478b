// The entity pass's batches filled on threads of their own, its parts side
// by side. A software driver takes in the terrain on the thread that draws,
// vertex by vertex; filling the batches meanwhile hides the fill's
// processor time behind it. Between start and take the drawing thread must
// change nothing the fill reads (the world, the player, the options, the
// textures): it only draws.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <memory_resource>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "client/app/app_state.h"
#include "client/render/back_faces.h"
#include "client/render/entity_pass.h"

namespace quarrow {

// Enough threads that the parts of a crowd of mixed kinds (the other
// entities, then a run of mob kinds each) take about as long as the terrain;
// fewer where the processors are fewer.
inline constexpr size_t kEntityFillThreads = 3;

class EntityFill {
public:
    // Starts the threads, at most one fewer than the processors.
    EntityFill();
    // Waits for a fill under way.
    ~EntityFill();
    EntityFill(const EntityFill&) = delete;
    EntityFill& operator=(const EntityFill&) = delete;

    // Starts filling the batches of a view, as renderEntityPass would; the
    // frustum and view must outlive the take. The batches of the previous
    // start are gone.
    void start(AppState& app, Vec3 camera, float partialTick, const FrustumPlanes* frustum, const Mat4* view);
    // Waits for the fill; the batches stay until the next start.
    EntityBatches& take();
    // The eye of the last start, for what is drawn with the batches.
    const FacingEye* facing() const;

private:
    // The arena behind a lock: parts filled side by side allocate from it.
    class LockedMemory : public std::pmr::memory_resource {
    public:
        explicit LockedMemory(std::pmr::memory_resource* upstream) : upstream_(upstream) {}

    private:
        void* do_allocate(size_t bytes, size_t alignment) override;
        void do_deallocate(void* p, size_t bytes, size_t alignment) override;
        bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }

        std::mutex mutex_;
        std::pmr::memory_resource* upstream_;
    };

    void run();
    void fillParts();

    FrameArena arena_;
    LockedMemory memory_{arena_.memory()};
    std::optional<EntityBatches> batches_;
    AppState* app_ = nullptr;
    float partialTick_ = 0;
    const FrustumPlanes* frustum_ = nullptr;
    std::optional<FacingEye> eye_;

    std::mutex mutex_;
    std::condition_variable wake_;
    uint64_t started_ = 0;            // fills started
    size_t partsLeft_ = 0;            // of the last start, not yet filled
    std::atomic<size_t> nextPart_{0}; // the next part a thread takes up
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

} // namespace quarrow
