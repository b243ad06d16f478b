/*
 * Draws players as posed biped models, with worn armour and a block on the head. drawPlayers goes
 * through the local player, if shown, and then the remote ones; for each it draws the layers from
 * playerLayers in order and the head block last, each in a batch and draw of its own. The layers
 * and the head block work out pose and transform from the same player and tick share, which is
 * what keeps them aligned. appendPlayerFigure stands apart: it takes its angles, transform and
 * lighting from the caller and needs no world.
 */
#include "client/render/player_model.h"

#include <algorithm>
#include <cmath>

#include "client/app/app_state.h"
#include "client/render/entity_pass.h"
#include "client/render/entity_renderers.h"
#include "client/render/gl_procs.h"
#include "client/render/lit_boxes.h"
#include "core/registry/block_table.h"
#include "core/world/world.h"

namespace quarrow {

namespace {

constexpr float kDegrees = 0.017453292f;
constexpr float kQuarterTurn = 1.5707964f;
constexpr float kPlayerScale = 0.9375f;

// The row is the armour's material number, so the order must follow that numbering. The second
// texture of a row is for leggings.
constexpr std::array<std::array<TextureId, 2>, 5> kArmorTextures{{
    {TextureId::Cloth1, TextureId::Cloth2},
    {TextureId::Chain1, TextureId::Chain2},
    {TextureId::Iron1, TextureId::Iron2},
    {TextureId::Diamond1, TextureId::Diamond2},
    {TextureId::Gold1, TextureId::Gold2},
}};

// Indexed by armour slot; within a mask the positions follow the biped's boxes: body, two legs,
// two arms, head.
constexpr std::array<BipedPartMask, 4> kArmorMasks{{
    {false, false, false, false, false, true}, // helmet: head
    {true, false, false, true, true, false},   // chestplate: body and arms
    {true, true, true, false, false, false},   // leggings: body and legs
    {false, true, true, false, false, false},  // boots: legs
}};

// The multiplication copies one byte into red, green and blue: light 0.5 gives 127 and the word
// 0xFF7F7F7F. The full alpha is also what lets model boxes leave out hidden faces.
uint32_t greyWord(float light) {
    const uint32_t g = uint32_t(std::min(light * 255, 255.0f));
    return 0xFF000000u | g * 0x010101u;
}

// The yaw of a player lying in bed, from the bed's direction.
float sleepingYaw(World& world, const PlayerEntity& player) {
    if (!player.bedPosition) return -0.0f;
    const BlockPos bed = *player.bedPosition;
    // Without a chunk there is no metadata to read, so a fixed yaw stands in, the same as for
    // direction 0.
    if (bed.y > 127 || chunkAt(world, bed) == nullptr) return -kQuarterTurn;
    static constexpr std::array<float, 4> kByDirection{-4.712389f, -3.1415927f, -1.5707964f, -0.0f};
    // The low two bits hold the direction, and the flip exchanges 0 with 2 and 1 with 3: metadata
    // 0 reads entry 2, -1.5707964.
    return kByDirection[(blockMetadataAt(world, bed) & 3) ^ 2];
}

} // namespace

// The slot is masked and an unknown material falls back to the first row, so neither can index
// past its table. Iron leggings give the inner boxes with Iron2.
BipedLayer armorLayerOf(ArmorClass armor) {
    const auto slot = size_t(armor.slot) & 3;
    const auto material = size_t(armor.material);
    const bool inner = armor.slot == ArmorSlot::Leggings;
    const auto& pair = kArmorTextures[material < kArmorTextures.size() ? material : 0];
    return BipedLayer{inner ? &kArmorInnerBoxes : &kArmorOuterBoxes, kArmorMasks[slot], pair[inner ? 1 : 0]};
}

std::optional<BipedLayer> armorLayer(const ItemStack& stack) {
    // Blocks are turned away before the lookup, since their ids do not belong to the item table.
    if (!stack.present || !stack.isItem) return std::nullopt;
    const std::optional<ArmorClass>& armor = itemInfo(stack.id).armor;
    if (!armor) return std::nullopt;
    return armorLayerOf(*armor);
}

// Returns 0 when there is nothing to draw: an empty slot, or an item such as a helmet, which
// armorLayer handles instead.
uint8_t headBlockOf(const PlayerInventory& inventory) {
    const ItemStack& head = inventory[kHelmetSlot];
    if (!head.present || head.isItem) return 0;
    return uint8_t(head.id);
}

// The default layer comes first and is there without any armour. Slots that give no layer leave no
// gap, so only the first count entries are valid.
BipedLayers playerLayers(const PlayerEntity& player) {
    BipedLayers out;
    out.layers[out.count++] = BipedLayer{};
    for (size_t slot = kHelmetSlot; slot < kHelmetSlot + kArmorSlots; ++slot)
        if (const std::optional<BipedLayer> layer = armorLayer(player.inventory[slot]))
            out.layers[out.count++] = *layer;
    return out;
}

EntityTransform humanoidTransform(World& world, const PlayerEntity& player, Vec3 camera, float partialTick) {
    const Vec3 at = lerpPosition(player.base.prevPos, player.base.pos, partialTick);
    EntityTransform t;
    // Subtracted before narrowing to float, so that the rounding applies to the small distance
    // from the camera and not to the world position.
    t.x = float(at.x - camera.x);
    t.y = float(at.y - camera.y);
    t.z = float(at.z - camera.z);
    t.yaw = (player.prevBodyYaw + partialTick * (player.bodyYaw - player.prevBodyYaw)) * kDegrees;
    if (player.sleeping && player.sleepTimer > 0) {
        t.x += player.lyingOffsetX;
        t.z += player.lyingOffsetZ;
        // The roll tips the upright body onto its side, and the bed's yaw, applied after it,
        // points the body along the bed. The blended body yaw is dropped.
        t.roll = t.turnY = kQuarterTurn;
        t.yaw = sleepingYaw(world, player);
    }
    t.yOffset = 0.0073242188f;
    t.scaleX = t.scaleY = t.scaleZ = kPlayerScale;
    return t;
}

BipedPose humanoidPose(const PlayerEntity& player, bool holding, float partialTick) {
    const float p = partialTick;
    // A plain blend without wrapping: both yaws have to be counted on the same turn, or the body
    // would spin the long way round. humanoidTransform blends in the same way.
    const float bodyYaw = player.prevBodyYaw + p * (player.bodyYaw - player.prevBodyYaw);
    BipedPose pose;
    // Steps back from the current phase by the part of the tick still to come: phase 5, amount 0.4
    // and partial tick 0.25 give 4.7.
    pose.limbSwing = player.limbSwing - (1 - p) * player.limbSwingAmount;
    pose.swingAmount =
        std::min(player.prevLimbSwingAmount + p * (player.limbSwingAmount - player.prevLimbSwingAmount), 1.0f);
    // Relative to the body, because the transform already turns the whole model by the body's yaw.
    pose.headYaw = player.prevYaw + p * (player.yaw - player.prevYaw) - bodyYaw;
    pose.headPitch = player.prevPitch + p * (player.pitch - player.prevPitch);
    float swing = player.swingFraction - player.prevSwingFraction;
    if (swing < 0) swing += 1; // the swing wrapped round between the ticks
    // From 0.875 to 0.125 the step is 0.25, so halfway the progress is 1.0; after a wrap it can
    // pass 1.
    pose.swingProgress = player.prevSwingFraction + p * swing;
    pose.holding = holding;
    pose.sneaking = player.base.sneaking;
    pose.riding = player.ridingEntityId != 0;
    return pose;
}

// Poses the given boxes, so armour moves exactly with the body beneath it. The light is taken at
// the current position, not the blended one.
void renderHumanoid(ModelBatch& batch, World& world, const PlayerEntity& player, bool holding, float partialTick,
                    const BipedBoxes& boxes, const BipedPartMask& mask) {
    BipedBoxes posed;
    poseBiped(posed, boxes, kBipedHeadIndex, humanoidPose(player, holding, partialTick));
    const EntityTransform t = humanoidTransform(world, player, batch.camera, partialTick);
    ModelLighting lighting;
    lighting.color = greyWord(entityBrightness(world, player.base.pos, player.base.height));
    for (size_t i = 0; i < kBipedBoxCount; ++i)
        if (mask[i]) renderModelBox(batch, posed[i], 64, 32, t, lighting);
}

void renderHeadBlock(ModelBatch& batch, World& world, const PlayerEntity& player, bool holding, float partialTick,
                     uint8_t block) {
    BipedBoxes posed;
    poseBiped(posed, kBipedBoxes, kBipedHeadIndex, humanoidPose(player, holding, partialTick));
    const ModelBox& head = posed[kBipedHead];
    const EntityTransform t = humanoidTransform(world, player, batch.camera, partialTick);
    // The block is placed with its three axes negated, so these are the directions its own axes
    // end up in. As the matrix's columns they turn block normals the way the head is turned,
    // before the shades are worked out.
    const Float3 p = modelBoxNormal(head, t, {-1, 0, 0}), q = modelBoxNormal(head, t, {0, -1, 0}),
                 r = modelBoxNormal(head, t, {0, 0, -1});
    ModelLighting lighting;
    lighting.matrix = {{{p.x, q.x, r.x}, {p.y, q.y, r.y}, {p.z, q.z, r.z}}};
    lighting.color = greyWord(entityBrightness(world, player.base.pos, player.base.height));
    const BlockInfo& row = blockInfo(block);
    MeshBuilder& builder = batch.builder;
    // The batch may already hold vertices; only those added from here on are moved.
    const size_t first = builder.vertices.size();
    for (const ShapeBox& box : row.itemShapeBoxes)
        addLitBlockBox(builder, 1, {box.minX, box.minY, box.minZ, box.maxX, box.maxY, box.maxZ}, row.faceTextures,
                       row.inset, lighting);
    // The block sits on the head, 10 units across, centred 4 above its pivot.
    for (size_t i = first; i < builder.vertices.size(); ++i) {
        Vertex& v = builder.vertices[i];
        // Scaled to 10 units and moved into the head's frame, where y grows downward: a vertex at
        // y 0.5 goes to -9 and one at -0.5 to 1. Negating three axes reverses the winding, so the
        // block relies on face culling being off.
        const Float3 at = modelBoxPoint(head, t, {-10 * v.x, -10 * v.y - 4, -10 * v.z});
        v.x = at.x;
        v.y = at.y;
        v.z = at.z;
    }
}

void appendPlayerFigure(MeshBuilder& builder, const BipedLayer& layer, const FigureAngles& angles,
                        const EntityTransform& transform, const ModelLighting& lighting) {
    for (size_t i = 0; i < kBipedBoxCount; ++i) {
        if (!layer.mask[i]) continue;
        // A copy, so the head's pitch does not change the layer's shared boxes.
        ModelBox box = (*layer.boxes)[i];
        EntityTransform t = transform;
        t.yaw = angles.bodyYaw;
        if (i == kBipedHeadIndex) {
            box.rotation.x = angles.headPitch;
            // Replaces the body's yaw instead of adding to it, so headYaw is measured from the
            // same zero as bodyYaw.
            t.yaw = angles.headYaw;
        }
        renderModelBox(builder, box, 64, 32, t, lighting);
    }
}

bool localPlayerShown(const AppState& app) {
    return app.overlays.thirdPerson || app.player->sleeping || app.actions.freeCamera.on;
}

void drawPlayers(AppState& app, Vec3 camera, float partialTick, const FacingEye* eye) {
    const auto draw = [&](TextureId texture, auto&& fill) {
        ModelBatch batch{MeshBuilder(app.frameArena.memory()), camera};
        // Must come before the fill, as the boxes read the eye and opacity while they are added.
        hideBoxFacesFrom(batch, eye, app.textures, texture);
        fill(batch);
        // With nothing to draw, such as no block on the head, neither texture nor stream is
        // touched.
        if (batch.builder.empty()) return;
        bindTexture2d(app.textures[texture].id);
        drawStreamed(app.entityStream, batch.builder);
    };
    const auto drawOne = [&](const PlayerEntity& player) {
        // Here the held stack only affects the pose of the arms; the item itself is not drawn.
        const bool holding = player.heldStack().present;
        const BipedLayers layers = playerLayers(player);
        for (const BipedLayer& layer : layers.view())
            draw(layer.texture, [&](ModelBatch& batch) {
                renderHumanoid(batch, app.world, player, holding, partialTick, *layer.boxes, layer.mask);
            });
        draw(TextureId::Terrain, [&](ModelBatch& batch) {
            if (const uint8_t block = headBlockOf(player.inventory); block != 0)
                renderHeadBlock(batch, app.world, player, holding, partialTick, block);
        });
    };
    if (localPlayerShown(app)) drawOne(*app.player);
    for (const RemotePlayer& remote : remotePlayersToDraw(app)) drawOne(remote.player);
    // Puts back the terrain texture and the culling that the mob pass left off, for whatever is
    // drawn next. This runs even when no player was shown.
    bindTexture2d(app.textures[TextureId::Terrain].id);
    gl().Enable(GL_CULL_FACE);
}

} // namespace quarrow
