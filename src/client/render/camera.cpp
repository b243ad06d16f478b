/*
 * Builds the matrices and eye position for one frame by blending the previous and current tick's
 * state with the partial tick. computeCamera drives the rest: it picks a field of view from the
 * liquid at the current camera point, then stacks the anaglyph shift, hurt tilt, bobbing and
 * portal wobble in front of an orientation. The view holds no world translation, so scene geometry
 * has to be given relative to the returned eye. The player must exist even while the free camera
 * is on, because computeCamera dereferences it unconditionally.
 */
#include "client/render/camera.h"

#include <algorithm>
#include <cmath>

#include "client/app/app_state.h"
#include "core/entity/movement.h"
#include "core/registry/block_ids.h"
#include "core/sine_table.h"
#include "core/world/ray_trace.h"
#include "core/world/world.h"

namespace quarrow {

namespace {

constexpr double kThirdPersonDistance = 4.0;
constexpr double kThirdPersonProbe = 0.1; // the eight rays start this far off the eye on each axis
constexpr double kSleepingEyeHeight = 0.2 + 0.54;
constexpr float kAnaglyphProjectionShift = 0.07f;
constexpr float kAnaglyphViewShift = 0.1f;
constexpr float kDegreesToRadians = std::numbers::pi_v<float> / 180.0f;

template <typename T> T lerp(T previous, T current, float t) { return previous + t * (current - previous); }
// Blends in double even when the inputs are floats, so world coordinates far from the origin keep
// their precision.
double lerpD(double previous, double current, float t) { return previous + t * (current - previous); }

Vec3 lerpV(Vec3 previous, Vec3 current, float t) {
    return {lerpD(previous.x, current.x, t), lerpD(previous.y, current.y, t), lerpD(previous.z, current.z, t)};
}

// Stretches the view along an axis that spins with time: rotate, scale x, rotate back. At p = 1, f
// is (5/6 - 0.04) squared, about 0.63, so the stretch is about 1.59.
Mat4 portalWobble(const PlayerEntity& player, float partialTick, uint64_t clientTicks) {
    const float p = lerp(player.prevPortalTime, player.portalTime, partialTick);
    if (!(p > 0)) return Mat4::identity();
    float f = 5.0f / (p * p + 5.0f) - p * 0.04f;
    f *= f;
    // 18 ticks of 20 degrees make one full turn, so the modulo wraps without a jump and keeps the
    // float small enough for the partial tick to count.
    const float angle = (partialTick + static_cast<float>(clientTicks % 18)) * 20.0f;
    constexpr float kAxis = 0.70710677f;
    return rotation(angle, 0, kAxis, kAxis) * scaling(1.0f / f, 1, 1) * rotation(-angle, 0, kAxis, kAxis);
}

Vec3 interpolatedEye(const AppState& app, float partialTick) {
    const FreeCamera& free = app.actions.freeCamera;
    if (free.on) return lerpV(free.prevPos, free.pos, partialTick);
    const PlayerEntity& player = *app.player;
    Vec3 eye = lerpV(player.base.prevPos, player.base.pos, partialTick);
    if (player.sleeping) {
        eye.y += kSleepingEyeHeight;
    } else {
        // Subtracting the blended step offset makes the eye glide over a step instead of jumping
        // with the position.
        eye.y += kPlayerEyeHeight - lerpD(player.prevStepOffset, player.stepOffset, partialTick);
    }
    return eye;
}

// Moves the two eyes in opposite directions. Applied left of the projection, the shift is the same
// on screen at every depth; applied to the view, it shrinks with distance. computeCamera passes
// the two amounts with opposite signs, so they cancel at one depth and separate elsewhere.
Mat4 eyeShift(const EyeSelector& eye, float amount) {
    if (!eye.pass) return Mat4::identity();
    return translation(eye.eye == 0 ? amount : -amount, 0, 0);
}

} // namespace

Vec3 cameraPoint(const AppState& app) {
    if (app.actions.freeCamera.on) return app.actions.freeCamera.pos;
    const PlayerEntity& player = *app.player;
    return {player.base.pos.x, player.base.pos.y + kPlayerEyeHeight - player.stepOffset, player.base.pos.z};
}

LiquidFog cameraLiquidFog(AppState& app) {
    const Vec3 p = cameraPoint(app);
    if (isPointInLiquid(app.world, Material::Water, p.x, p.y, p.z)) return {0.1f, true};
    if (isPointInLiquid(app.world, Material::Lava, p.x, p.y, p.z)) return {2.0f, true};
    return {};
}

Mat4 perspectiveMatrix(float fovDegrees, float aspect) {
    const float f = 1.0f / std::tan(fovDegrees * 0.5f * kDegreesToRadians);
    Mat4 p;
    p.at(0, 0) = f / aspect;
    p.at(1, 1) = f;
    // This and the -0.100005 below both derive from the near and far distances, so change them
    // together.
    p.at(2, 2) = -1.0001f; // near 0.05, far 1000
    p.at(3, 2) = -1.0f;
    p.at(2, 3) = -0.100005f;
    return p;
}

Mat4 hurtTiltMatrix(const PlayerEntity& player, float partialTick) {
    Mat4 m = Mat4::identity();
    if (player.health <= 0) {
        // The roll starts at 40 - 8000/200 = 0 degrees, reaches about 3.6 after 20 ticks and
        // approaches 40 without getting there.
        m = rotationZ(40.0f - 8000.0f / (static_cast<float>(player.deathTime) + partialTick + 200.0f));
    }
    float t = static_cast<float>(player.hurtTime) - partialTick;
    // Also keeps the division below from seeing a zero maximum.
    if (t < 0 || player.maxHurtTime == 0) return m;
    t /= static_cast<float>(player.maxHurtTime);
    // t runs from 1 down to 0, and the fourth power puts the peak early, near t = 0.84. The sine
    // is zero at both ends, so the tilt begins and ends smoothly.
    t = tableSin(t * t * t * t * std::numbers::pi_v<float>);
    // The two yaw rotations cancel when the roll is zero; otherwise they turn the roll's axis to
    // the side the hit came from.
    return m * rotationY(-player.attackedAtYaw) * rotationZ(-t * 14.0f) * rotationY(player.attackedAtYaw);
}

Mat4 viewBobMatrix(const PlayerEntity& player, float partialTick) {
    const float walked = player.base.distanceWalked;
    const float step = walked - player.base.prevDistanceWalked;
    // The phase runs on from the current distance by a share of the last step, whereas bob and
    // tilt blend from the previous tick. Sideways sway repeats every 2 units walked, the vertical
    // dip every 1.
    const float w = -(walked + step * partialTick) * std::numbers::pi_v<float>;
    const float bob = lerp(player.prevCameraBob, player.cameraBob, partialTick);
    const float tilt = lerp(player.prevCameraTilt, player.cameraTilt, partialTick);
    return translation(tableSin(w) * bob * 0.5f, -std::abs(tableCos(w) * bob), 0) *
           rotationZ(tableSin(w) * bob * 3.0f) * rotationX(std::abs(tableCos(w - 0.2f) * bob) * 5.0f) * rotationX(tilt);
}

Mat4 lookMatrix(float pitch, float yaw) { return rotationX(pitch) * rotationY(yaw + 180.0f); }

Mat4 bedOrientationMatrix(const PlayerEntity& player, World& world) {
    if (!player.sleeping) return lookMatrix(player.pitch, player.yaw);
    const Vec3 p = player.base.pos;
    const BlockPos bed{static_cast<int32_t>(std::floor(p.x)), static_cast<int32_t>(std::floor(p.y + 0.2)),
                       static_cast<int32_t>(std::floor(p.z))};
    // The height check comes first so that no block is looked up outside the world's range.
    // Without a bed there, the view gets no rotation.
    if (!inHeightRange(bed.y) || blockIdAt(world, bed) != block::kBed) return Mat4::identity();
    // The low two metadata bits give the bed's direction in quarter turns: 3 becomes 270 degrees.
    return rotationY(static_cast<float>((blockMetadataAt(world, bed) & 3) * 90));
}

// Casts eight parallel rays backwards from the corners of a small cube around the origin and keeps
// the nearest hit, so a wall beside the centre line also pulls the camera in.
double thirdPersonDistance(World& world, Vec3 origin, float yaw, float pitch) {
    const float yawRad = yaw * kDegreesToRadians, pitchRad = pitch * kDegreesToRadians;
    const Vec3 forward{-tableSin(yawRad) * tableCos(pitchRad), -tableSin(pitchRad),
                       tableCos(yawRad) * tableCos(pitchRad)};
    double d = kThirdPersonDistance;
    for (int k = 0; k < 8; ++k) {
        // The three bits of k choose the signs: k = 5 gives +x, -y, +z.
        const double ox = (k & 1) ? kThirdPersonProbe : -kThirdPersonProbe;
        const double oy = (k & 2) ? kThirdPersonProbe : -kThirdPersonProbe;
        const double oz = (k & 4) ? kThirdPersonProbe : -kThirdPersonProbe;
        const Vec3 start{origin.x + ox, origin.y + oy, origin.z + oz};
        const Vec3 end{start.x - kThirdPersonDistance * forward.x, start.y - kThirdPersonDistance * forward.y,
                       start.z - kThirdPersonDistance * forward.z};
        const Vec3 delta{end.x - start.x, end.y - start.y, end.z - start.z};
        const double length = std::sqrt(delta.x * delta.x + delta.y * delta.y + delta.z * delta.z);
        if (length == 0) continue;
        const Vec3 unit{delta.x / length, delta.y / length, delta.z / length};
        const BlockHit hit = rayTraceBlocks(world, start, unit, length, RayBlocks::Visible, RayLiquids::PassThrough);
        if (!hit.present) continue;
        const Vec3 at{start.x + unit.x * hit.distance, start.y + unit.y * hit.distance,
                      start.z + unit.z * hit.distance};
        // Measured from the origin, not from the ray's own corner; the min also keeps the result
        // at 4 or less.
        d = std::min(d, std::sqrt(squaredDistance(at, origin)));
    }
    return d;
}

Camera computeCamera(AppState& app, float aspect) {
    const float pt = app.timer.partialTick;
    const EyeSelector eye{app.anaglyphEye, app.anaglyphPass};
    const FreeCamera& free = app.actions.freeCamera;
    const PlayerEntity& player = *app.player;
    Camera camera;
    const Vec3 point = cameraPoint(app);
    const bool inWater = isPointInLiquid(app.world, Material::Water, point.x, point.y, point.z);
    camera.projection =
        eyeShift(eye, kAnaglyphProjectionShift) * perspectiveMatrix(inWater ? kWaterFieldOfView : kFieldOfView, aspect);
    camera.eye = interpolatedEye(app, pt);
    Mat4 view, skyView;
    if (free.on) {
        // Angles blend linearly without wrapping: a yaw stored as 359 and then 1 would sweep back
        // through 180.
        view = skyView = lookMatrix(lerp(free.prevPitch, free.pitch, pt), lerp(free.prevYaw, free.yaw, pt));
    } else {
        Mat4 orientation;
        // Sleeping takes precedence over third person.
        if (player.sleeping) {
            orientation = bedOrientationMatrix(player, app.world);
        } else if (app.overlays.thirdPerson) {
            Vec3 origin = lerpV(player.base.prevPos, player.base.pos, pt);
            origin.y += kPlayerEyeHeight;
            const double d = thirdPersonDistance(app.world, origin, player.yaw, player.pitch);
            // The backing off lives in the view alone; camera.eye stays at the player's eye.
            orientation = translation(0, 0, static_cast<float>(-d)) * lookMatrix(player.pitch, player.yaw);
        } else {
            orientation = lookMatrix(player.pitch, player.yaw);
        }
        const Mat4 bob = app.options.bobView ? viewBobMatrix(player, pt) : Mat4::identity();
        const Mat4 motion = hurtTiltMatrix(player, pt) * bob * portalWobble(player, pt, app.renderTicks);
        view = motion * orientation;
        // Built afresh from the plain orientation so the third-person translation stays out of the
        // sky, while tilt, bob and wobble still move it with the scene.
        skyView = motion * bedOrientationMatrix(player, app.world);
    }
    const Mat4 shift = eyeShift(eye, -kAnaglyphViewShift);
    camera.view = shift * view;
    camera.scene = camera.projection * camera.view;
    camera.sky = camera.projection * (shift * skyView);
    return camera;
}

} // namespace quarrow
