#include "client/render/entity_fill.h"

namespace quarrow {

EntityFill::EntityFill() : thread_([this] { run(); }) {}

EntityFill::~EntityFill() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void EntityFill::start(AppState& app, Vec3 camera, float partialTick, const FrustumPlanes* frustum, const Mat4* view) {
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [this] { return !pending_; });
    batches_.reset();
    arena_.reset();
    batches_.emplace(arena_.memory(), camera);
    app_ = &app;
    partialTick_ = partialTick;
    frustum_ = frustum;
    eye_ = view != nullptr ? std::optional(facingEyeOf(*view)) : std::nullopt;
    pending_ = true;
    lock.unlock();
    wake_.notify_all();
}

EntityBatches& EntityFill::take() {
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [this] { return !pending_; });
    return *batches_;
}

const FacingEye* EntityFill::facing() const { return eye_ ? &*eye_ : nullptr; }

void EntityFill::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return pending_ || stopping_; });
        if (stopping_) return;
        // The fields stay as start left them until the fill is taken.
        lock.unlock();
        prepareEntityBatches(*batches_, *app_, partialTick_, frustum_, facing());
        lock.lock();
        pending_ = false;
        wake_.notify_all();
    }
}

void EntityFillDeleter::operator()(EntityFill* fill) const noexcept { delete fill; }

} // namespace quarrow
