/*
 * Draws minecarts and boats relative to the camera, at a point between the previous tick and the
 * current one. A cart is first fitted to the rail under it, and the resulting transform places
 * both its body and the block it carries; a boat uses its own interpolated position and yaw. Both
 * rock after a hit by the same formula and are shaded grey by the brightness at their current
 * position.
 */
#include "client/render/vehicle_models.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "client/render/block_mesher.h"
#include "client/render/entity_renderers.h"
#include "core/entity/minecarts.h"
#include "core/registry/block_ids.h"
#include "core/registry/block_table.h"

namespace quarrow {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kDegrees = 0.017453292f;

constexpr ModelBox box(Float3 origin, Float3 size, float u, float v, Float3 pivot, Float3 rotation) {
    return ModelBox{origin, size, u, v, 0, false, pivot, rotation, 0};
}

// Only the upper end is clamped, so b must not be negative. A brightness of 0.5 gives 127 in each
// colour byte, 0xFF7F7F7F, with alpha full.
uint32_t grey(float b) {
    const uint32_t g = uint32_t(std::min(255.0f, 255.0f * b));
    return 0xFF000000u | g << 16 | g << 8 | g;
}

} // namespace

// The floor is a box turned a quarter about x to lie flat. The four sides are one box turned about
// y to face four ways, with pivots 9 out along x and 7 along z, so the cart's length lies along x.
const std::array<ModelBox, 6> kMinecartBoxes{{
    box({-10, -8, -1}, {20, 16, 2}, 0, 10, {0, 4, 0}, {kPi / 2, 0, 0}),
    box({-8, -9, -1}, {16, 8, 2}, 0, 0, {-9, 4, 0}, {0, kPi * 3 / 2, 0}),
    box({-8, -9, -1}, {16, 8, 2}, 0, 0, {9, 4, 0}, {0, kPi / 2, 0}),
    box({-8, -9, -1}, {16, 8, 2}, 0, 0, {0, 4, -7}, {0, kPi, 0}),
    box({-8, -9, -1}, {16, 8, 2}, 0, 0, {0, 4, 7}, {0, 0, 0}),
    box({-9, -7, -1}, {18, 14, 1}, 44, 10, {0, 4.1f, 0}, {-kPi / 2, 0, 0}),
}};

// Laid out like the cart: a flat hull, then one side box turned four ways.
const std::array<ModelBox, 5> kBoatBoxes{{
    box({-12, -8, -3}, {24, 16, 4}, 0, 8, {0, 4, 0}, {kPi / 2, 0, 0}),
    box({-10, -7, -1}, {20, 6, 2}, 0, 0, {-11, 4, 0}, {0, kPi * 3 / 2, 0}),
    box({-10, -7, -1}, {20, 6, 2}, 0, 0, {11, 4, 0}, {0, kPi / 2, 0}),
    box({-10, -7, -1}, {20, 6, 2}, 0, 0, {0, 4, -9}, {0, kPi, 0}),
    box({-10, -7, -1}, {20, 6, 2}, 0, 0, {0, 4, 9}, {0, 0, 0}),
}};

// The result is in degrees, though sin takes the remaining time as radians. With hurtTime 10,
// damage 40, direction 1 and partialTick 0 it is sin(10) * 10 * 40 / 10, about -21.8. The swing
// fades as either counter runs down.
float vehicleRock(int32_t hurtTime, int32_t damage, int32_t direction, float partialTick) {
    const float h = float(hurtTime) - partialTick;
    if (!(h > 0)) return 0;
    return std::sin(h) * h * std::max(0.0f, float(damage) - partialTick) / 10 * float(direction);
}

EntityTransform minecartTransform(Vec3 camera, World& world, const MinecartEntity& cart, float partialTick) {
    const Vec3 p = lerpPosition(cart.base.prevPos, cart.base.pos, partialTick);
    const Vec3 q{p.x, p.y + kCartRailLift, p.z};
    // These angles stand when there is no rail, or when the two rail samples below coincide.
    float yaw = cart.prevYaw + partialTick * (cart.yaw - cart.prevYaw);
    float pitch = cart.prevPitch + partialTick * (cart.pitch - cart.prevPitch);
    Vec3 at = q;
    if (const std::optional<Vec3> rail = minecartRailPosition(world, q.x, q.y, q.z)) {
        // The rail is sampled 0.3 to either side; a sample that finds no rail falls back to the
        // centre point.
        const Vec3 a = minecartRailOffset(world, q.x, q.y, q.z, 0.3).value_or(*rail);
        const Vec3 b = minecartRailOffset(world, q.x, q.y, q.z, -0.3).value_or(*rail);
        at = {rail->x, (a.y + b.y) / 2, rail->z};
        Vec3 d{b.x - a.x, b.y - a.y, b.z - a.z};
        const float length = float(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z));
        if (length != 0) {
            // A tiny length becomes a zero vector instead of a division by almost nothing, and
            // both angles then come out as 0.
            d = length < 0.0001f ? Vec3{} : Vec3{d.x / length, d.y / length, d.z / length};
            yaw = float(std::atan2(d.z, d.x) * 180 / std::numbers::pi);
            // The factor 73 brings a 45 degree slope out nearly right: d.y is 0.7071, its
            // arctangent 0.6155, and the product about 44.9.
            pitch = float(std::atan(d.y) * 73);
        }
    }
    EntityTransform t;
    // Subtracting the camera before narrowing to float keeps precision far from the world's
    // origin.
    t.x = float(at.x - camera.x);
    t.y = float(at.y - camera.y);
    t.z = float(at.z - camera.z);
    t.yaw = yaw * kDegrees;
    // The cart's length lies along x, so a slope tips it about z, which is roll here.
    t.roll = pitch * kDegrees;
    t.tiltX = vehicleRock(cart.timeSinceHit, cart.damage, cart.rockingDirection, partialTick) * kDegrees;
    return t;
}

void renderMinecart(ModelBatch& bodies, ModelBatch& contents, World& world, const MinecartEntity& cart,
                    float partialTick) {
    // The load's vertices use this transform too, so both batches must share one camera.
    const EntityTransform t = minecartTransform(bodies.camera, world, cart, partialTick);
    const float b = entityBrightness(world, cart.base.pos, cart.base.height);
    ModelLighting lighting;
    lighting.color = grey(b);
    for (const ModelBox& part : kMinecartBoxes) renderModelBox(bodies, part, 64, 32, t, lighting);
    uint8_t content = 0;
    if (cart.kind == MinecartKind::Chest) content = block::kChest;
    if (cart.kind == MinecartKind::Furnace) content = block::kFurnace;
    if (content == 0) return;
    const auto& tiles = blockInfo(content).faceTextures;
    const float ct = std::cos(t.tiltX), st = std::sin(t.tiltX), cr = std::cos(t.roll), sr = std::sin(t.roll);
    const float cy = std::cos(t.yaw), sy = std::sin(t.yaw);
    // Marks where this load begins, so that the dimming at the end leaves out vertices added
    // earlier.
    const size_t first = contents.builder.vertices.size();
    for (const FaceInfo& face : kFaceTable) {
        // Tiles lie 16 to a row: tile 37 is column 5, row 2, which gives u0 = 0.3125 and v0 =
        // 0.125.
        const float u0 = float(tiles[face.slot] % 16) / 16, v0 = float(tiles[face.slot] / 16) / 16;
        const float u1 = u0 + 1.0f / 16, v1 = v0 + 1.0f / 16;
        std::array<Float2, 4> uv{{{u1, v1}, {u1, v0}, {u0, v0}, {u0, v1}}};
        if (face.bottom) uv = {{{u1, v0}, {u1, v1}, {u0, v1}, {u0, v0}}};
        std::array<Float3, 4> pos;
        for (size_t i = 0; i < 4; ++i) {
            const auto& c = face.corners[i];
            // Centres the unit block sideways and shrinks it to three quarters; its height then
            // runs from -0.140625 to 0.609375.
            float X = 0.75f * (0.5f - c[2]), Y = 0.75f * (c[1] - 0.1875f), Z = 0.75f * (0.5f - c[0]);
            if (t.tiltX != 0) {
                // Held in a temporary because the next line still needs the old Y. Tilt comes
                // first, then roll, then yaw; another order would give a different pose.
                const float y = Y * ct - Z * st;
                Z = Z * ct + Y * st;
                Y = y;
            }
            if (t.roll != 0) {
                const float x = X * cr - Y * sr;
                Y = X * sr + Y * cr;
                X = x;
            }
            // Swapping the horizontal axes above mirrored the block; the minus before cy * Z
            // mirrors it back, so the corners keep their winding.
            pos[i] = {t.x + cy * X + sy * Z, t.y + Y, t.z + sy * X - cy * Z};
        }
        addQuad(contents.builder, pos, uv, {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF});
    }
    dimVertices(contents.builder, first, b);
}

void renderBoat(ModelBatch& boats, World& world, const BoatEntity& boat, float partialTick) {
    const Vec3 p = lerpPosition(boat.base.prevPos, boat.base.pos, partialTick);
    EntityTransform t;
    t.x = float(p.x - boats.camera.x);
    // Boats get a fixed lift of 0.3 and no rail fitting, so roll is left at its default.
    t.y = float(p.y + 0.3 - boats.camera.y);
    t.z = float(p.z - boats.camera.z);
    t.yaw = (boat.prevYaw + partialTick * (boat.yaw - boat.prevYaw)) * kDegrees;
    t.tiltX = vehicleRock(boat.timeSinceHit, boat.damage, boat.rockingDirection, partialTick) * kDegrees;
    ModelLighting lighting;
    lighting.color = grey(entityBrightness(world, boat.base.pos, boat.base.height));
    for (const ModelBox& part : kBoatBoxes) renderModelBox(boats, part, 64, 32, t, lighting);
}

} // namespace quarrow
