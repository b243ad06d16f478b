#include "client/render/entity_fill.h"

#include <algorithm>

namespace quarrow {

EntityFill::EntityFill() {
    // One processor stays the drawing thread's.
    const size_t processors = std::max(1u, std::thread::hardware_concurrency());
    const size_t count = std::clamp<size_t>(processors - 1, 1, kEntityFillThreads);
    threads_.reserve(count);
    for (size_t i = 0; i < count; ++i) threads_.emplace_back([this] { run(); });
}

EntityFill::~EntityFill() {
    {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return partsLeft_ == 0; });
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& thread : threads_) thread.join();
}

void EntityFill::start(AppState& app, Vec3 camera, float partialTick, const FrustumPlanes* frustum, const Mat4* view) {
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [this] { return partsLeft_ == 0; });
    batches_.reset();
    arena_.reset();
    batches_.emplace(&memory_, camera);
    app_ = &app;
    partialTick_ = partialTick;
    frustum_ = frustum;
    eye_ = view != nullptr ? std::optional(facingEyeOf(*view)) : std::nullopt;
    if (eye_) hideMobBackFaces(batches_->mobs, *eye_, app.textures);
    partsLeft_ = entityFillParts();
    // Released here: a thread still looking for parts of the last fill may
    // take up one of this one without passing through the lock.
    nextPart_.store(0, std::memory_order_release);
    ++started_;
    lock.unlock();
    wake_.notify_all();
}

EntityBatches& EntityFill::take() {
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [this] { return partsLeft_ == 0; });
    return *batches_;
}

const FacingEye* EntityFill::facing() const { return eye_ ? &*eye_ : nullptr; }

// Parts are taken up one at a time, so a thread that finishes a small one
// goes on with the next.
void EntityFill::fillParts() {
    const size_t parts = entityFillParts();
    size_t done = 0;
    for (size_t part; (part = nextPart_.fetch_add(1, std::memory_order_acq_rel)) < parts; ++done)
        prepareEntityPart(*batches_, *app_, partialTick_, frustum_, facing(), part);
    if (done == 0) return;
    std::lock_guard lock(mutex_);
    partsLeft_ -= done;
    if (partsLeft_ == 0) wake_.notify_all();
}

void EntityFill::run() {
    uint64_t seen = 0;
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return started_ != seen || stopping_; });
        if (stopping_) return;
        seen = started_;
        // The fields stay as start left them until every part is filled.
        lock.unlock();
        fillParts();
        lock.lock();
    }
}

void* EntityFill::LockedMemory::do_allocate(size_t bytes, size_t alignment) {
    std::lock_guard lock(mutex_);
    return upstream_->allocate(bytes, alignment);
}

void EntityFill::LockedMemory::do_deallocate(void* p, size_t bytes, size_t alignment) {
    std::lock_guard lock(mutex_);
    upstream_->deallocate(p, bytes, alignment);
}

void EntityFillDeleter::operator()(EntityFill* fill) const noexcept { delete fill; }

} // namespace quarrow
