// The first-person layer: what the player holds, drawn in front of the
// camera after a clear of the depth buffer (a held map with both arms, a
// small block, an item's icon extruded, or the bare arm), and the flames
// over the view while the player burns.
#pragma once

#include <array>
#include <cstdint>

#include "client/render/matrix.h"
#include "client/render/model_box.h"
#include "client/render/texture_set.h"
#include "core/registry/item_stack.h"

namespace quarrow {

struct AppState;
struct Camera;

enum class HeldPath : uint8_t { Map, Block, Icon, Arm };
struct HeldIcon {
    HeldPath path = HeldPath::Arm;
    uint8_t tile = 0;
    TextureId atlas = TextureId::Terrain;
};
// How the shown stack is drawn; no stack, air and items without an icon
// show the bare arm.
HeldIcon heldItemIcon(const ItemStack& stack);

// The animation state of one frame.
struct HandPose {
    float swing = 0; // 0..1
    float equip = 1; // 0 lowered out of view, 1 raised
    float pitch = 0; // degrees
};
Mat4 heldItemTransform(const HandPose& pose, bool fishingRod);
// The icon's further placement inside the held item's transform.
Mat4 heldIconTransform();
Mat4 bareArmTransform(const HandPose& pose);
// How far the map turns down toward the view: 1 looking ahead or up, 0
// from 49.5 degrees down.
float mapTilt(float pitch);
Mat4 heldMapTransform(const HandPose& pose);

// The right arm of the player's texture, as every arm drawing uses it.
extern const ModelBox kRightArmBox;
inline constexpr Float3 kRightArmOffset{-5, 2, 0};

// RGBA of a map byte at (x, y); bases without a colour show the checker.
std::array<uint8_t, 4> mapPixel(uint8_t byte, int x, int y);

// The lighting of a transform drawn under the camera's frame L.
ModelLighting handLighting(const Mat4& frame, const Mat4& transform, uint32_t color);

// Whether the layer draws the hand and the fire overlay this frame.
struct FirstPersonParts {
    bool hand = false;
    bool fire = false;
};
FirstPersonParts firstPersonParts(const AppState& app);

void renderFirstPersonHand(AppState& app, const Mat4& projection, float partialTick);
// The scene's last step.
void drawFirstPersonLayer(AppState& app, const Camera& camera);

} // namespace quarrow
