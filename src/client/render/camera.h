// The scene's camera: the projection with its field of view and anaglyph
// offsets, the eye position that every eye-relative position is measured
// from, and the view with view bobbing, the hurt tilt and death roll, the
// portal wobble, the third-person camera that backs away from walls, the
// free camera and the bed view.
#pragma once

#include <cstdint>

#include "client/render/matrix.h"
#include "core/types.h"

namespace quarrow {

struct AppState;
struct FreeCamera;
struct PlayerEntity;
struct World;

inline constexpr float kFieldOfView = 70.0f;      // degrees
inline constexpr float kWaterFieldOfView = 60.0f; // with the camera point in water
inline constexpr float kDefaultAspect = 854.0f / 480.0f;

struct Camera {
    Mat4 projection;
    Mat4 view;
    Mat4 scene; // projection * view
    Mat4 sky;   // projection * the sky's view, which never backs away in third person
    Vec3 eye;   // world position
};

// The eye of the anaglyph pass being drawn: 0 or 1 while passes are on.
struct EyeSelector {
    uint8_t eye = 0;
    bool pass = false;
};

// The point that decides whether the camera is in water or lava: the free
// camera's position, or the player's eye as the current values give it.
Vec3 cameraPoint(const AppState& app);

struct LiquidFog {
    float density = 0;
    bool exponential = false;
};
// Exponential fog of 0.1 in water and 2.0 in lava, else linear.
LiquidFog cameraLiquidFog(AppState& app);

Mat4 perspectiveMatrix(float fovDegrees, float aspect);
Mat4 hurtTiltMatrix(const PlayerEntity& player, float partialTick);
Mat4 viewBobMatrix(const PlayerEntity& player, float partialTick);
// The bed's rotation while sleeping in one, else the player's look.
Mat4 bedOrientationMatrix(const PlayerEntity& player, World& world);
// Rx(pitch) * Ry(yaw + 180): looking along the angles.
Mat4 lookMatrix(float pitch, float yaw);
// How far the third-person camera stands behind the eye: 4 blocks, less
// where a block is in the way.
double thirdPersonDistance(World& world, Vec3 origin, float yaw, float pitch);

// aspect: the window's pixel width over its height.
Camera computeCamera(AppState& app, float aspect);

} // namespace quarrow
