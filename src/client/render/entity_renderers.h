// The small renderers of the entity pass: dropped items (1 to 4 bobbing,
// spinning copies of a block, a crossed sprite or an icon), the items that
// fly to the player, shadows, falling blocks, primed TNT and its flash,
// camera-facing sprites and the fire on burning entities. Each appends
// quads to a batch, relative to its camera; none sets GL state.
#pragma once

#include <cstdint>
#include <functional>

#include "client/render/block_shapes.h"
#include "client/render/mesh.h"
#include "core/records/entity_records.h"

namespace quarrow {

struct World;

// The axes of a camera-facing quad from the player's look: horizontal
// (a, 0, b), vertical (c, e, d).
struct BillboardBasis {
    float a = 1, b = 0, c = 0, d = 0, e = 1;
};
BillboardBasis billboardBasis(float yawDegrees, float pitchDegrees);

// 0..1: the light at (x, y + 0.66 height, z) of the current position.
float entityBrightness(World& world, Vec3 pos, double height);

inline Vec3 lerpPosition(Vec3 previous, Vec3 current, float t) {
    return {previous.x + t * (current.x - previous.x), previous.y + t * (current.y - previous.y),
            previous.z + t * (current.z - previous.z)};
}

// Red, green and blue bytes of every vertex from `first` on times b.
void dimVertices(MeshBuilder& builder, size_t first, float b);

// 1 for a stack of at most 1, 2 for 2..5, 3 for 6..20, 4 above.
int itemCopies(uint8_t count);
// Draws the copies, each centred on the origin by `emit`, scattered by the
// same fixed pattern for every item, turned by the spin and placed at the bob.
void renderItemCopies(ModelBatch& batch, const ItemEntity& item, float spin, float scatter, float partialTick,
                      const std::function<void(MeshBuilder&)>& emit);

// The six tiles a dropped or held block shows: slabs, logs and wool by damage.
FaceTiles itemBlockTiles(uint8_t id, uint16_t damage);

// Blocks (not items) into the terrain batch: sprites for flat kinds, else
// the block's boxes at a quarter size.
void renderDroppedBlockItem(ModelBatch& terrain, World& world, const ItemEntity& item, float partialTick);
// Items (not blocks): their icon turned toward the player.
void renderItemIconSprite(ModelBatch& icons, World& world, const ItemEntity& item, float playerYaw, float partialTick);
// The effect's item drawn where it is on its way to the player.
ItemEntity pickupEffectItem(const PickupEffect& effect, Vec3 playerPrev, Vec3 playerPos, float partialTick);

void renderShadow(ModelBatch& shadow, World& world, const EntityBase& entity, float radius, float opacity,
                  float partialTick);

// A box between two camera-relative corners, shaded per face.
void renderBlockBox(MeshBuilder& builder, Float3 min, Float3 max, const FaceTiles& tiles, float inset);

void renderFallingBlock(ModelBatch& terrain, World& world, const FallingBlock& block, float partialTick);
// Half the size of primed TNT: 0.5, swelling to 0.65 in its last ten ticks.
float primedTntHalfSize(int32_t fuse, float partialTick);
void renderPrimedTnt(ModelBatch& terrain, World& world, const PrimedTnt& tnt, float partialTick);
// Every fifth-tick span of the fuse the white flash box, fading with the fuse.
void renderTntFlash(ModelBatch& flash, const PrimedTnt& tnt, float partialTick);

void renderProjectileSprite(ModelBatch& projectiles, const EntityBase& entity, uint16_t itemId, float size,
                            const BillboardBasis& basis, float partialTick);
void renderFishingHook(ModelBatch& particles, World& world, const FishingHookEntity& hook, const BillboardBasis& basis,
                       float partialTick);
// Stacked flame layers, narrowing as they rise; the basis gives the turn.
void renderEntityFire(ModelBatch& terrain, const EntityBase& entity, const BillboardBasis& basis, float partialTick);

} // namespace quarrow
