/*
 * Turns entity records into quads: positions are interpolated between the last two ticks, made
 * relative to the batch's camera and appended to its builder. Dropped items are built about the
 * origin by a callback, and renderItemCopies then turns and moves the vertices just added; falling
 * blocks and primed TNT are built with face shading alone and darkened afterwards by dimVertices.
 * Both steps find their vertices by the builder's size, which must be read before the first quad
 * goes in. Light is read at the current tick's position, so it steps from tick to tick while the
 * shape glides.
 */
#include "client/render/entity_renderers.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "client/gui/item_icons.h"
#include "client/render/block_tint.h"
#include "client/render/lit_boxes.h"
#include "core/random.h"
#include "core/registry/block_ids.h"
#include "core/registry/block_table.h"
#include "core/registry/item_ids.h"
#include "core/sine_table.h"
#include "core/world/light.h"
#include "core/world/world.h"

namespace quarrow {

namespace {

constexpr float kTile = 1.0f / 16;
// The generator restarts from this seed on every call, so a stack keeps the same scatter from
// frame to frame instead of jittering.
constexpr int64_t kScatterSeed = 187;
constexpr float kSpriteBoost = 1.3701426f;
constexpr double kShadowFade = 256; // squared distance at which a shadow is gone
constexpr uint8_t kShadowMinLight = 4;
constexpr float kFireTop = 1.4f;

struct TileUv {
    float u0, v0, u1, v1;
};
TileUv tileUv(uint8_t tile) {
    const float u = float(tile % 16) * kTile, v = float(tile / 16) * kTile;
    return {u, v, u + kTile, v + kTile};
}

uint32_t greyWord(uint8_t g, uint8_t alpha = 255) { return uint32_t(alpha) << 24 | uint32_t(g) << 16 | g << 8 | g; }

uint8_t brightnessByte(float b) { return uint8_t(std::min(255.0f, b * 255.0f)); }

// Flat sprites are drawn brighter than boxes, which their faces shade.
uint8_t spriteGrey(float b) { return uint8_t(std::min(255.0f, float(brightnessByte(b)) * kSpriteBoost)); }

// The second quad reverses corners and texture points together, which flips the winding but keeps
// the picture in place.
void addBothSides(MeshBuilder& builder, const std::array<Float3, 4>& p, const std::array<Float2, 4>& uv,
                  uint32_t color) {
    addQuad(builder, p, uv, {color, color, color, color});
    // A flat item seen from behind must not vanish under face culling.
    addQuad(builder, {p[3], p[2], p[1], p[0]}, {uv[3], uv[2], uv[1], uv[0]}, {color, color, color, color});
}

bool flatBlockKind(RenderType type) { return blockIconKind(type) == BlockIcon::Sprite; }

uint8_t flatBlockTile(uint8_t id, uint16_t damage) {
    const BlockInfo& row = blockInfo(id);
    return row.renderType == RenderType::Cross ? spriteTextureIndex(id, uint8_t(damage)) : row.faceTextures[0];
}

// A camera-facing quad of half size s about p, as particles are laid out.
std::array<Float3, 4> billboardCorners(Float3 p, const BillboardBasis& q, float s) {
    // Lower left, upper left, upper right, lower right as the camera sees them; callers give
    // texture points in this order.
    return {{{p.x - q.a * s - q.c * s, p.y - q.e * s, p.z - q.b * s - q.d * s},
             {p.x - q.a * s + q.c * s, p.y + q.e * s, p.z - q.b * s + q.d * s},
             {p.x + q.a * s + q.c * s, p.y + q.e * s, p.z + q.b * s + q.d * s},
             {p.x + q.a * s - q.c * s, p.y - q.e * s, p.z + q.b * s - q.d * s}}};
}

} // namespace

// At yaw 0 and pitch 0 this is the default basis. Both axes have unit length and stay at right
// angles for any look, so quads keep their size and shape.
BillboardBasis billboardBasis(float yawDegrees, float pitchDegrees) {
    constexpr float kRadians = std::numbers::pi_v<float> / 180;
    const float yaw = yawDegrees * kRadians, pitch = pitchDegrees * kRadians;
    const float cy = tableCos(yaw), sy = tableSin(yaw), cp = tableCos(pitch), sp = tableSin(pitch);
    return {.a = cy, .b = sy, .c = -sy * sp, .d = cy * sp, .e = cp};
}

// Floors rather than casts, so that x = -0.5 falls in block -1 and not in block 0.
float entityBrightness(World& world, Vec3 pos, double height) {
    const BlockPos at{int32_t(std::floor(pos.x)), int32_t(std::floor(pos.y + 0.66 * height)),
                      int32_t(std::floor(pos.z))};
    return world.brightness[effectiveLightValueAt(world, at) & 15];
}

// Alpha, the fourth byte, is left alone. b must lie in 0..1, or a product could leave the byte's
// range.
void dimVertices(MeshBuilder& builder, size_t first, float b) {
    for (size_t i = first; i < builder.vertices.size(); ++i)
        for (size_t c = 0; c < 3; ++c) builder.vertices[i].color[c] = uint8_t(float(builder.vertices[i].color[c]) * b);
}

int itemCopies(uint8_t count) {
    if (count <= 1) return 1;
    if (count <= 5) return 2;
    if (count <= 20) return 3;
    return 4;
}

// Calls emit once per copy, then moves what it appended. The scatter is added after the turn, so
// each copy spins about its own centre. The first copy takes no scatter, so a single item sits
// exactly at its position.
void renderItemCopies(ModelBatch& batch, const ItemEntity& item, float spin, float scatter, float partialTick,
                      const std::function<void(MeshBuilder&)>& emit) {
    const Vec3 p = lerpPosition(item.base.prevPos, item.base.pos, partialTick);
    const float t = (partialTick + float(item.age)) / 10 + item.bobPhase;
    const float bob = tableSin(t) * 0.1f + 0.1f;
    // The subtraction is done in double and only the small difference becomes float, which keeps
    // items steady far from the world's origin. The bob of 0 to 0.2 makes them float 0.125 to
    // 0.325 above their position.
    Float3 offset{float(p.x - batch.camera.x), float(p.y + 0.125 - batch.camera.y + bob), float(p.z - batch.camera.z)};
    GameRandom random(kScatterSeed);
    const float c = std::cos(spin), s = std::sin(spin);
    const int copies = itemCopies(item.stack.count);
    for (int i = 0; i < copies; ++i) {
        const size_t first = batch.builder.vertices.size();
        emit(batch.builder);
        Float3 at = offset;
        if (i > 0) {
            // A draw of 0.75 at scatter 0.2 shifts the copy by 0.1, a draw of 0.5 not at all.
            const float f1 = random.nextFloat(), f2 = random.nextFloat(), f3 = random.nextFloat();
            at = {at.x + (f1 * 2 - 1) * scatter, at.y + (f2 * 2 - 1) * scatter, at.z + (f3 * 2 - 1) * scatter};
        }
        for (size_t k = first; k < batch.builder.vertices.size(); ++k) {
            Vertex& v = batch.builder.vertices[k];
            // Both are computed before either is written back, since each needs the old x and z.
            const float x = c * v.x + s * v.z, z = c * v.z - s * v.x;
            v.x = x + at.x;
            v.y += at.y;
            v.z = z + at.z;
        }
    }
}

// Slots 2 to 5 are the sides, 0 and 1 the two ends. Ids outside the switch keep the block's own
// tiles, and a log keeps its own ends.
FaceTiles itemBlockTiles(uint8_t id, uint16_t damage) {
    FaceTiles tiles = blockInfo(id).faceTextures;
    const uint32_t d = damage & 15;
    const auto sides = [&](uint8_t t) { tiles[2] = tiles[3] = tiles[4] = tiles[5] = t; };
    switch (id) {
    case block::kDoubleSlab:
    case block::kSlab:
        if (d == 1) {
            tiles = {208, 176, 192, 192, 192, 192};
        } else if (d == 2) {
            tiles.fill(4);
        } else if (d == 3) {
            tiles.fill(16);
        } else {
            tiles = {6, 6, 5, 5, 5, 5};
        }
        break;
    case block::kLog: sides(d == 1 ? 116 : d == 2 ? 117 : 20); break;
    case block::kWool:
        if (d == 0) {
            tiles.fill(64);
        } else {
            // Higher damage means a lower tile within a column: 15 gives 113, 14 gives 129, and 1
            // gives 113 + 16 * 6 + 1 = 210. Damage 7 clears the low three bits and sets the next,
            // giving 114.
            const uint32_t inverted = ~uint32_t(uint8_t(damage));
            tiles.fill(uint8_t(113 + 16 * (inverted & 7) + ((inverted >> 3) & 1)));
        }
        break;
    default: break;
    }
    return tiles;
}

void renderDroppedBlockItem(ModelBatch& terrain, World& world, const ItemEntity& item, float partialTick) {
    // Ids above 255 are turned away before the cast, which would wrap 256 to block 0.
    if (item.stack.isItem || item.stack.id > 255) return;
    const uint8_t id = uint8_t(item.stack.id);
    const BlockInfo& row = blockInfo(id);
    const float b = entityBrightness(world, item.base.pos, item.base.height);
    if (flatBlockKind(row.renderType)) {
        const TileUv t = tileUv(flatBlockTile(id, item.stack.damage));
        const uint32_t color = greyWord(spriteGrey(b));
        const std::array<Float2, 4> uv{{{t.u0, t.v1}, {t.u1, t.v1}, {t.u1, t.v0}, {t.u0, t.v0}}};
        // Spin 0: crossed quads only bob, as they can be seen from every side without turning.
        renderItemCopies(terrain, item, 0, 0.2f, partialTick, [&](MeshBuilder& out) {
            addBothSides(
                out,
                {{{-0.25f, -0.25f, -0.25f}, {0.25f, -0.25f, 0.25f}, {0.25f, 0.25f, 0.25f}, {-0.25f, 0.25f, -0.25f}}},
                uv, color);
            addBothSides(
                out,
                {{{0.25f, -0.25f, -0.25f}, {-0.25f, -0.25f, 0.25f}, {-0.25f, 0.25f, 0.25f}, {0.25f, 0.25f, -0.25f}}},
                uv, color);
        });
        return;
    }
    const float spin = item.bobPhase + (float(item.age) + partialTick) / 20;
    const float c = std::cos(spin), s = std::sin(spin);
    ModelLighting lighting;
    // The same turn that renderItemCopies gives the vertices later. Faces are shaded while still
    // unturned, so without this matrix their light would turn along with the block.
    lighting.matrix = {{{c, 0, s}, {0, 1, 0}, {-s, 0, c}}};
    lighting.color = greyWord(brightnessByte(b));
    const FaceTiles tiles = itemBlockTiles(id, item.stack.damage);
    const float inset = row.inset * 0.25f;
    renderItemCopies(terrain, item, spin, 0.2f, partialTick, [&](MeshBuilder& out) {
        for (const ShapeBox& box : row.itemShapeBoxes) {
            addLitBlockBox(out, 0.25f, {box.minX, box.minY, box.minZ, box.maxX, box.maxY, box.maxZ}, tiles, inset,
                           lighting);
        }
    });
}

// Blocks and items without an icon add nothing. The quad has one side only, because the turn keeps
// that side toward the player.
void renderItemIconSprite(ModelBatch& icons, World& world, const ItemEntity& item, float playerYaw, float partialTick) {
    if (!item.stack.isItem) return;
    const std::optional<uint8_t> icon = itemIconTile(item.stack);
    if (!icon) return;
    const TileUv t = tileUv(*icon);
    const uint32_t color = greyWord(spriteGrey(entityBrightness(world, item.base.pos, item.base.height)));
    // Yaw alone is used, so the icon stays upright when the player looks up or down; at yaw 180 it
    // isn't turned.
    const float spin = (180 - playerYaw) * std::numbers::pi_v<float> / 180;
    renderItemCopies(icons, item, spin, 0.3f, partialTick, [&](MeshBuilder& out) {
        addQuad(out, {{{-0.25f, -0.125f, 0}, {0.25f, -0.125f, 0}, {0.25f, 0.375f, 0}, {-0.25f, 0.375f, 0}}},
                {{{t.u0, t.v1}, {t.u1, t.v1}, {t.u1, t.v0}, {t.u0, t.v0}}}, {color, color, color, color});
    });
}

ItemEntity pickupEffectItem(const PickupEffect& effect, Vec3 playerPrev, Vec3 playerPos, float partialTick) {
    ItemEntity item = effect.item;
    // The share of the way covered grows with the square of time: 1.5 ticks give 0.25, three ticks
    // the whole way.
    const double f = std::pow(double((partialTick + float(effect.age)) / 3), 2.0);
    Vec3 target = lerpPosition(playerPrev, playerPos, partialTick);
    target.y += 1.62 - 0.5 - 0.125;
    const Vec3 p = item.base.pos;
    item.base.pos = {p.x + f * (target.x - p.x), p.y + f * (target.y - p.y), p.z + f * (target.z - p.z)};
    // With both positions equal, the renderers' own interpolation leaves the item where it was
    // put. Its light is read at this moved position too.
    item.base.prevPos = item.base.pos;
    return item;
}

// Lays a quad on each full block under the entity, each showing its own piece of one shadow
// picture.
void renderShadow(ModelBatch& shadow, World& world, const EntityBase& entity, float radius, float opacity,
                  float partialTick) {
    if (radius <= 0) return;
    const Vec3 now = entity.pos, cam = shadow.camera;
    const double d2 =
        (now.x - cam.x) * (now.x - cam.x) + (now.y - cam.y) * (now.y - cam.y) + (now.z - cam.z) * (now.z - cam.z);
    // At 8 blocks from the camera d2 is 64, so an opacity of 1 becomes 0.75.
    const float alpha = float((1 - d2 / kShadowFade) * opacity);
    if (!(alpha > 0)) return;
    const Vec3 p = lerpPosition(entity.prevPos, entity.pos, partialTick);
    // The scan goes down from half the entity's height by the radius, so a wider shadow also
    // reaches lower ground.
    const double sy = p.y + entity.height / 2, r = radius;
    const auto lo = [](double v) { return int32_t(std::floor(v)); };
    for (int32_t x = lo(p.x - r); x <= lo(p.x + r); ++x)
        for (int32_t y = lo(sy - r); y <= lo(sy); ++y)
            for (int32_t z = lo(p.z - r); z <= lo(p.z + r); ++z) {
                // The block is read only after its height and chunk are known to exist; elsewhere
                // there is no shadow.
                if (!inHeightRange(y - 1)) continue;
                const BlockPos below{x, y - 1, z};
                if (chunkAt(world, below) == nullptr) continue;
                const uint8_t id = blockIdAt(world, below);
                const BlockInfo& row = blockInfo(id);
                // The quad is placed at full block height, so shapes that may end elsewhere are
                // passed over.
                if (id == 0 || id == block::kCactus || isLiquidMaterial(row.material) ||
                    row.renderType != RenderType::Cube)
                    continue;
                const uint8_t light = effectiveLightValueAt(world, {x, y, z});
                if (light < kShadowMinLight) continue;
                // The drop weakens the shadow: alpha 1 with sy one above y gives (1 - 0.5) / 2 =
                // 0.25, times the brightness. It is gone once the drop reaches twice alpha.
                float a = float((alpha - (sy - y) / 2) / 2) * world.brightness[light & 15];
                if (a < 0) continue;
                a = std::min(a, 1.0f);
                // Lifted by 1/64, since a quad level with the block's top would flicker against it
                // in the depth test.
                const double top = y + 1.0 / 64;
                const std::array<Vec3, 4> corners{{{double(x), top, double(z)},
                                                   {double(x), top, double(z + 1)},
                                                   {double(x + 1), top, double(z + 1)},
                                                   {double(x + 1), top, double(z)}}};
                std::array<Float3, 4> pos;
                std::array<Float2, 4> uv;
                for (size_t i = 0; i < 4; ++i) {
                    pos[i] = shadow.relative(corners[i]);
                    // The point under the entity maps to 0.5 and p.x - r to 1. Corners beyond the
                    // radius fall outside 0..1; clamping them here would squeeze the picture.
                    uv[i] = {float((p.x - corners[i].x) / (2 * r) + 0.5), float((p.z - corners[i].z) / (2 * r) + 0.5)};
                }
                const uint32_t color = 0x00FFFFFFu | uint32_t(uint8_t(a * 255)) << 24;
                addQuad(shadow.builder, pos, uv, {color, color, color, color});
            }
}

// Shades by face only and takes no light; callers that want it darken the new vertices afterwards.
void renderBlockBox(MeshBuilder& builder, Float3 min, Float3 max, const FaceTiles& tiles, float inset) {
    for (const FaceInfo& face : kFaceTable) {
        const TileUv t = tileUv(tiles[face.slot]);
        std::array<Float2, 4> uv{{{t.u1, t.v1}, {t.u1, t.v0}, {t.u0, t.v0}, {t.u0, t.v1}}};
        if (face.bottom) uv = {{{t.u1, t.v0}, {t.u1, t.v1}, {t.u0, t.v1}, {t.u0, t.v0}}};
        std::array<Float3, 4> pos;
        for (size_t i = 0; i < 4; ++i) {
            const auto& c = face.corners[i];
            pos[i] = {c[0] != 0 ? max.x : min.x, c[1] != 0 ? max.y : min.y, c[2] != 0 ? max.z : min.z};
            // Only x and z move, so the sides go inward while the top and bottom stay.
            pos[i].x -= float(face.normal[0]) * inset;
            pos[i].z -= float(face.normal[2]) * inset;
        }
        const uint32_t g = greyWord(uint8_t(face.shade * 255));
        addQuad(builder, pos, uv, {g, g, g, g});
    }
}

// At 0.98 wide, the box keeps its sides off those of the blocks it falls past. The entity's
// position is the middle of its bottom face.
void renderFallingBlock(ModelBatch& terrain, World& world, const FallingBlock& block, float partialTick) {
    const Float3 p = terrain.relative(lerpPosition(block.base.prevPos, block.base.pos, partialTick));
    const BlockInfo& row = blockInfo(block.blockId);
    const size_t first = terrain.builder.vertices.size();
    renderBlockBox(terrain.builder, {p.x - 0.49f, p.y, p.z - 0.49f}, {p.x + 0.49f, p.y + 0.98f, p.z + 0.49f},
                   row.faceTextures, row.inset * 0.98f);
    dimVertices(terrain.builder, first, entityBrightness(world, block.base.pos, block.base.height));
}

// At f = 5, k is 0.5 and the result 0.5 * (1 + 0.3 * 0.0625), about 0.509, so most of the swelling
// comes at the very end. The clamp holds it at 0.65 once f is below zero.
float primedTntHalfSize(int32_t fuse, float partialTick) {
    const float f = float(fuse) - partialTick + 1;
    if (f >= 10) return 0.5f;
    const float k = std::clamp(1 - f / 10, 0.0f, 1.0f);
    return 0.5f * (1 + 0.3f * k * k * k * k);
}

namespace {
// Grows about a fixed centre 0.49 above the position. Block and flash share it, so that their
// faces coincide at each size.
void tntBox(MeshBuilder& builder, Float3 p, float h) {
    renderBlockBox(builder, {p.x - h, p.y + 0.49f - h, p.z - h}, {p.x + h, p.y + 0.49f + h, p.z + h},
                   blockInfo(block::kTnt).faceTextures, 0);
}
} // namespace

void renderPrimedTnt(ModelBatch& terrain, World& world, const PrimedTnt& tnt, float partialTick) {
    const Float3 p = terrain.relative(lerpPosition(tnt.base.prevPos, tnt.base.pos, partialTick));
    const size_t first = terrain.builder.vertices.size();
    tntBox(terrain.builder, p, primedTntHalfSize(tnt.fuse, partialTick));
    dimVertices(terrain.builder, first, entityBrightness(world, tnt.base.pos, tnt.base.height));
}

void renderTntFlash(ModelBatch& flash, const PrimedTnt& tnt, float partialTick) {
    // Whole division: fuse 80 to 84 gives 16 and flashes, 75 to 79 gives 15 and doesn't.
    if ((tnt.fuse / 5) % 2 != 0) return;
    const float f = float(tnt.fuse) - partialTick + 1;
    // f = 50 gives 0.4; from 100 up there is no flash.
    const float alpha = std::clamp(0.8f * (1 - f / 100), 0.0f, 1.0f);
    if (!(alpha > 0)) return;
    const size_t first = flash.builder.vertices.size();
    tntBox(flash.builder, flash.relative(lerpPosition(tnt.base.prevPos, tnt.base.pos, partialTick)),
           primedTntHalfSize(tnt.fuse, partialTick));
    const std::array<uint8_t, 4> white{255, 255, 255, uint8_t(alpha * 255)};
    // Overwrites the face shading from renderBlockBox, so the flash is one even white.
    for (size_t i = first; i < flash.builder.vertices.size(); ++i) flash.builder.vertices[i].color = white;
}

void renderProjectileSprite(ModelBatch& projectiles, const EntityBase& entity, uint16_t itemId, float size,
                            const BillboardBasis& q, float partialTick) {
    const std::optional<uint8_t> icon = itemIconTile(ItemStack::of(itemId, 1));
    if (!icon) return;
    const TileUv t = tileUv(*icon);
    const Float3 p = projectiles.relative(lerpPosition(entity.prevPos, entity.pos, partialTick));
    // The position lies a quarter of the way up the sprite: at size 1 it reaches 0.25 down and
    // 0.75 up.
    const float h = size / 2, lo = 0.25f * size, hi = 0.75f * size;
    const auto at = [&](float side, float up) {
        return Float3{p.x + q.a * side + q.c * up, p.y + q.e * up, p.z + q.b * side + q.d * up};
    };
    addQuad(projectiles.builder, {at(-h, -lo), at(-h, hi), at(h, hi), at(h, -lo)},
            {{{t.u0, t.v1}, {t.u0, t.v0}, {t.u1, t.v0}, {t.u1, t.v1}}},
            {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF});
}

void renderFishingHook(ModelBatch& particles, World& world, const FishingHookEntity& hook, const BillboardBasis& basis,
                       float partialTick) {
    const Float3 p = particles.relative(lerpPosition(hook.base.prevPos, hook.base.pos, partialTick));
    const uint32_t g = greyWord(uint8_t(entityBrightness(world, hook.base.pos, hook.base.height) * 255));
    // Column 1, row 2 of a 16 by 16 sheet, cut just short of the next tile so that sampling
    // doesn't pick up its edge.
    addQuad(particles.builder, billboardCorners(p, basis, 0.5f),
            {{{0.0625f, 0.1874375f}, {0.0625f, 0.125f}, {0.1249375f, 0.125f}, {0.1249375f, 0.1874375f}}}, {g, g, g, g});
}

// Heights and offsets are counted in units of s. An entity 0.6 wide and 1.8 high has s = 0.84 and
// h about 2.14, which takes five layers.
void renderEntityFire(ModelBatch& terrain, const EntityBase& entity, const BillboardBasis& basis, float partialTick) {
    const float s = float(entity.width) * 1.4f;
    float h = float(entity.height) / s;
    if (!(h > 0)) return;
    const Float3 p = terrain.relative(lerpPosition(entity.prevPos, entity.pos, partialTick));
    float w = 0.5f, z = std::trunc(h) * 0.02f - 0.3f, y = 0;
    const float c = basis.a, sn = basis.b;
    // Turns about the vertical axis only; pitch is left out, so the flames stand upright.
    const auto place = [&](float lx, float ly, float lz) {
        return Float3{p.x + c * lx - sn * lz, p.y + ly, p.z + sn * lx + c * lz};
    };
    for (int n = 0; h > 0; ++n) {
        const TileUv t = tileUv(n % 2 == 0 ? 31 : 47);
        const bool flipped = (n & 2) != 0;
        // Both tiles are in column 15, hence the fixed u. Two plain layers are followed by two
        // mirrored ones, so the look repeats only after four.
        const float uA = flipped ? 1.0f : 0.9375f, uB = flipped ? 0.9375f : 1.0f;
        addQuad(terrain.builder,
                {place(w * s, y * s, z * s), place(-w * s, y * s, z * s), place(-w * s, (y + kFireTop) * s, z * s),
                 place(w * s, (y + kFireTop) * s, z * s)},
                {{{uA, t.v1}, {uB, t.v1}, {uB, t.v0}, {uA, t.v0}}}, {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF});
        h -= 0.45f;
        y += 0.45f;
        w *= 0.9f;
        // Layers are 1.4 high but start 0.45 apart, so they overlap; the step in depth keeps them
        // out of one plane, where they would flicker.
        z += 0.03f;
    }
}

} // namespace quarrow
