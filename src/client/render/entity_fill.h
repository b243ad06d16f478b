// The entity pass's batches filled on a thread of their own. A software
// driver takes in the terrain on the thread that draws, vertex by vertex;
// filling the batches meanwhile hides the fill's processor time behind it.
// Between start and take the drawing thread must change nothing the fill
// reads (the world, the player, the options, the textures): it only draws.
#pragma once

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "client/app/app_state.h"
#include "client/render/back_faces.h"
#include "client/render/entity_pass.h"

namespace quarrow {

class EntityFill {
public:
    // Starts the thread.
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
    void run();

    FrameArena arena_;
    std::optional<EntityBatches> batches_;
    AppState* app_ = nullptr;
    float partialTick_ = 0;
    const FrustumPlanes* frustum_ = nullptr;
    std::optional<FacingEye> eye_;

    std::mutex mutex_;
    std::condition_variable wake_;
    bool pending_ = false; // started, not yet filled
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace quarrow
