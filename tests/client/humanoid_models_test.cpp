// Bipeds, players, armour, the block on the head and the fishing line, without a GPU.
#include <cmath>

#include <gtest/gtest.h>

#include "client/app/app_state.h"
#include "client/mesher_fixture.h"
#include "client/render/biped_model.h"
#include "client/render/fishing_line.h"
#include "client/render/humanoid_mobs.h"
#include "client/render/lit_boxes.h"
#include "client/render/player_model.h"
#include "core/entity/mob_kinds.h"
#include "core/random.h"
#include "core/records/mob_record.h"
#include "core/registry/block_ids.h"
#include "core/registry/item_ids.h"

namespace quarrow {
namespace {

using test::quadsOf;

// Follows a two-legged figure from its pose to finished vertices: a pose turns a set of base
// boxes, a transform places them in the world relative to the camera, and a batch collects the
// quads. The plain tests read posed boxes or chosen layers directly; the fixtures supply a small
// block world, a player or a single mob and then inspect the vertices. A whole figure is six boxes
// of six quads, 36 in all, with the head's quads last, and several tests lean on that order. The
// fishing line tests work the same way from a player's hand to a hook.
constexpr float kQuarterTurn = 1.5707964f;

// Poses a fresh copy, so the shared base table stays unchanged and two poses can be compared side
// by side.
BipedBoxes posed(const BipedPose& pose, const BipedBoxes& base = kBipedBoxes) {
    BipedBoxes out;
    poseBiped(out, base, kBipedHeadIndex, pose);
    return out;
}

TEST(BipedPose, RestingPivotsAndSneakingOffsets) {
    const BipedBoxes rest = posed({});
    // Model y is negative upwards with the feet at 0: legs hang from -12, arms from -22 and the
    // head sits at -24, in sixteenths of a block before scaling.
    EXPECT_EQ(rest[kBipedRightArm].pivot, (Float3{-5, -22, 0}));
    EXPECT_EQ(rest[kBipedLeftArm].pivot, (Float3{5, -22, 0}));
    EXPECT_EQ(rest[kBipedRightLeg].pivot, (Float3{-2, -12, 0}));
    EXPECT_EQ(rest[kBipedLeftLeg].pivot, (Float3{2, -12, 0}));
    EXPECT_EQ(rest[kBipedHead].pivot.y, -24);
    for (const ModelBox& b : rest) EXPECT_EQ(b.rotation, (Float3{})) << b.u << " " << b.v;

    const BipedBoxes sneak = posed({.sneaking = true});
    EXPECT_EQ(sneak[kBipedBody].rotation.x, 0.5f);
    // -23 is one unit lower than the standing -24, while the leg pivots rise from -12 to -15 and
    // move to z 4 to meet the tilted body.
    EXPECT_EQ(sneak[kBipedHead].pivot.y, -23);
    for (size_t leg : {kBipedRightLeg, kBipedLeftLeg}) {
        EXPECT_EQ(sneak[leg].pivot.y, -15);
        EXPECT_EQ(sneak[leg].pivot.z, 4);
    }
    for (size_t arm : {kBipedRightArm, kBipedLeftArm})
        EXPECT_FLOAT_EQ(sneak[arm].rotation.x, rest[arm].rotation.x + 0.4f);
}

TEST(BipedPose, WalkRideHoldAndSwingMoveTheLimbs) {
    // Walking at full strength, phase 0: the right leg forward, the left back, arms the other way.
    const BipedBoxes walk = posed({.swingAmount = 1});
    // At phase 0 each leg reaches the full 1.4 radians and each arm 1.0, and an arm turns with the
    // leg of the other side.
    EXPECT_FLOAT_EQ(walk[kBipedRightLeg].rotation.x, 1.4f);
    EXPECT_NEAR(walk[kBipedLeftLeg].rotation.x, -1.4f, 1e-4);
    EXPECT_NEAR(walk[kBipedRightArm].rotation.x, -1.0f, 1e-4);
    EXPECT_FLOAT_EQ(walk[kBipedLeftArm].rotation.x, 1.0f);

    const BipedBoxes ride = posed({.riding = true});
    // Seated legs are raised by 72 degrees (1.2566 radians) and spread by 18 to either side; the
    // arms are raised by 36.
    EXPECT_EQ(ride[kBipedRightLeg].rotation, (Float3{-1.2566371f, 0.31415927f, 0}));
    EXPECT_EQ(ride[kBipedLeftLeg].rotation, (Float3{-1.2566371f, -0.31415927f, 0}));
    EXPECT_FLOAT_EQ(ride[kBipedLeftArm].rotation.x, -0.62831855f);

    EXPECT_FLOAT_EQ(posed({.holding = true})[kBipedRightArm].rotation.x, -0.31415927f);

    // A sixteenth into the swing the body has turned its full 0.2.
    const BipedBoxes swing = posed({.swingProgress = 0.0625f});
    EXPECT_NEAR(swing[kBipedBody].rotation.y, 0.2f, 1e-4);
    // The shoulders are carried round with the body, 5 units from its axis. At 0.2 radians the
    // right pivot moves from x -5 to about -4.90 and the left one to z -0.99.
    EXPECT_NEAR(swing[kBipedRightArm].pivot.x, -5 * std::cos(0.2f), 1e-3);
    EXPECT_NEAR(swing[kBipedLeftArm].pivot.z, -5 * std::sin(0.2f), 1e-3);
    // The striking arm turns three times as far as the body, 3 x 0.2.
    EXPECT_NEAR(swing[kBipedRightArm].rotation.y, 0.6f, 1e-3);
    EXPECT_LT(swing[kBipedRightArm].rotation.z, 0);
}

TEST(BipedPose, ArmsForwardAtAgeZeroAndTheSkeletonsThinLimbs) {
    ZombieMob zombie;
    BipedBoxes out;
    poseArmsForward(out, zombie, kBipedBoxes, kBipedHeadIndex, 0, 0);
    // A quarter turn holds both arms straight out, and the small turns about y and z mirror each
    // other from left to right.
    EXPECT_EQ(out[kBipedRightArm].rotation, (Float3{-1.5707964f, -0.1f, 0.1f}));
    EXPECT_EQ(out[kBipedLeftArm].rotation, (Float3{-1.5707964f, 0.1f, -0.1f}));
    // The head turns by its yaw relative to the body, interpolated.
    zombie.yaw = zombie.prevYaw = 30;
    zombie.bodyYaw = zombie.prevBodyYaw = 10;
    // A ride link other than zero is what seats the mob; no separate riding flag is passed.
    zombie.rideLinkId = 7;
    poseArmsForward(out, zombie, kSkeletonBoxes, kBipedHeadIndex, 0, 0.5f);
    // 30 - 10 = 20 degrees, converted to radians. Previous and current angles agree, so the half
    // tick does not change the result.
    EXPECT_FLOAT_EQ(out[kBipedHead].rotation.y, 20 * 0.017453292f);
    EXPECT_EQ(out[kBipedRightLeg].rotation.x, -1.2566371f); // seated
    EXPECT_EQ(out[kBipedLeftArm].size, (Float3{2, 12, 2}));
    // One limb is mirrored and the other is not, so both sides can share the same part of the
    // texture.
    EXPECT_TRUE(out[kBipedLeftArm].mirror);
    EXPECT_FALSE(out[kBipedRightArm].mirror);
}

TEST(ModelBoxPoint, PlacesAPointAsTheBoxCornerIsPlaced) {
    ModelBox b = kBipedBoxes[kBipedRightArm];
    // Every rotation, offset and scale set here is non-zero and the angles differ, so steps
    // applied in the wrong order or left out would move the corners.
    b.rotation = {0.3f, -0.7f, 0.2f};
    EntityTransform t{.x = 1, .y = 2, .z = 3, .yaw = 0.9f, .roll = 0.4f, .tiltX = 0.1f, .turnY = 0.2f};
    t.yOffset = 0.01f;
    t.scaleX = t.scaleY = t.scaleZ = 0.9375f;
    // The batch's origin is zero, so its vertices can be compared with modelBoxPoint's result
    // without subtracting a camera position.
    ModelBatch batch{MeshBuilder(), {}};
    renderModelBox(batch, b, 64, 32, t, {});
    const auto faces = modelBoxFaces(b, 64, 32);
    const auto quads = quadsOf(batch.builder);
    for (size_t f = 0; f < 6; ++f)
        for (size_t i = 0; i < 4; ++i) {
            // Both sides go through faces and corners in the same order, so all 24 corners are
            // compared one to one.
            const Float3 p = modelBoxPoint(b, t, faces[f].corners[i]);
            EXPECT_FLOAT_EQ(p.x, quads[f].corners[i].x);
            EXPECT_FLOAT_EQ(p.y, quads[f].corners[i].y);
            EXPECT_FLOAT_EQ(p.z, quads[f].corners[i].z);
        }
}

TEST(Armor, LayersBySlotAndMaterialAndTheBlockOnTheHead) {
    // A mask follows the box order: body, two legs, two arms, head. A helmet therefore sets just
    // the last entry.
    constexpr BipedPartMask kHead{false, false, false, false, false, true};
    constexpr BipedPartMask kBodyArms{true, false, false, true, true, false};
    constexpr BipedPartMask kBodyLegs{true, true, true, false, false, false};
    constexpr BipedPartMask kLegs{false, true, true, false, false, false};
    struct Case {
        ItemStack stack;
        bool layer;
        const BipedBoxes* boxes;
        BipedPartMask mask;
        TextureId texture;
        uint8_t headBlock;
    };
    // When layer is false the boxes, mask and texture columns are fillers and are not compared.
    const Case cases[] = {
        {ItemStack::of(block::kPumpkin, 1), false, nullptr, {}, TextureId::Player, block::kPumpkin},
        {ItemStack::of(item::kIronHelmet, 1), true, &kArmorOuterBoxes, kHead, TextureId::Iron1, 0},
        {ItemStack::of(item::kIronLeggings, 1), true, &kArmorInnerBoxes, kBodyLegs, TextureId::Iron2, 0},
        {ItemStack::of(item::kLeatherChestplate, 1), true, &kArmorOuterBoxes, kBodyArms, TextureId::Cloth1, 0},
        {ItemStack::of(item::kChainBoots, 1), true, &kArmorOuterBoxes, kLegs, TextureId::Chain1, 0},
        {ItemStack::of(item::kStick, 1), false, nullptr, {}, TextureId::Player, 0},
        {kEmptyStack, false, nullptr, {}, TextureId::Player, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stack.id);
        const std::optional<BipedLayer> layer = armorLayer(c.stack);
        ASSERT_EQ(layer.has_value(), c.layer);
        if (layer) {
            // Boxes are compared by address: a layer points at one of the shared tables and does
            // not hold its own copy.
            EXPECT_EQ(layer->boxes, c.boxes);
            EXPECT_EQ(layer->mask, c.mask);
            EXPECT_EQ(layer->texture, c.texture);
        }
        PlayerInventory inventory{};
        // Each stack goes into the helmet slot, even leggings or a stick, to show that a block
        // there gives a head block and an item gives 0.
        inventory[kHelmetSlot] = c.stack;
        EXPECT_EQ(headBlockOf(inventory), c.headBlock);
    }
    // Leggings use the inner boxes, swollen by 0.5, and the other pieces the outer ones, swollen
    // by 1. The gap keeps leggings beneath a chestplate or boots where both cover the same part.
    EXPECT_EQ(kArmorOuterBoxes[kBipedHead].inflate, 1);
    EXPECT_EQ(kArmorInnerBoxes[kBipedBody].inflate, 0.5f);
    // Material numbers without a texture of their own fall back to cloth, and the slot still picks
    // the sheet: the second for leggings, the first for a helmet.
    EXPECT_EQ(armorLayerOf({ArmorSlot::Helmet, ArmorMaterial(9)}).texture, TextureId::Cloth1);
    EXPECT_EQ(armorLayerOf({ArmorSlot::Leggings, ArmorMaterial(5)}).texture, TextureId::Cloth2);

    // The skin first, then the pieces in slot order; a pumpkin adds no layer.
    PlayerEntity player;
    player.inventory[kHelmetSlot] = ItemStack::of(block::kPumpkin, 1);
    player.inventory[kHelmetSlot + 2] = ItemStack::of(item::kIronLeggings, 1);
    player.inventory[kHelmetSlot + 3] = ItemStack::of(item::kChainBoots, 1);
    const BipedLayers layers = playerLayers(player);
    // Skin, leggings and boots make three. Neither the pumpkin nor the empty chest slot leaves a
    // gap in the list.
    ASSERT_EQ(layers.count, 3u);
    EXPECT_EQ(layers.layers[0].texture, TextureId::Player);
    EXPECT_EQ(layers.layers[0].boxes, &kBipedBoxes);
    EXPECT_EQ(layers.layers[1].texture, TextureId::Iron2);
    EXPECT_EQ(layers.layers[2].texture, TextureId::Chain1);
}

// Gives each test a block world with chunks around the origin and a player standing at the middle
// of a block. Previous and current positions are equal, so a partial tick doesn't move the player
// unless a test changes one of them.
class Humanoid : public ::testing::Test {
protected:
    Humanoid() {
        blocks.around(0, 0);
        player.base.pos = player.base.prevPos = {0.5, 64, 0.5};
    }
    World& world() { return blocks.world(); }
    test::BlockWorld blocks;
    PlayerEntity player;
};

TEST_F(Humanoid, StandingPlayerIsScaledAndTurnedByItsBodyYaw) {
    player.bodyYaw = player.prevBodyYaw = 90;
    const EntityTransform t = humanoidTransform(world(), player, {0, 60, 0}, 0);
    // The camera's position is subtracted: 64 - 60 = 4.
    EXPECT_EQ((std::array{t.x, t.y, t.z}), (std::array{0.5f, 4.0f, 0.5f}));
    EXPECT_FLOAT_EQ(t.yaw, 90 * 0.017453292f);
    EXPECT_EQ(t.roll, 0);
    EXPECT_EQ(t.turnY, 0);
    // The model is drawn at 15/16 of its size and lifted by a tiny offset.
    EXPECT_EQ(t.scaleY, 0.9375f);
    EXPECT_EQ(t.yOffset, 0.0073242188f);
}

TEST_F(Humanoid, SleepingPlayerLiesAlongItsBed) {
    player.sleeping = true;
    player.sleepTimer = 5;
    player.lyingOffsetX = 0.25f;
    player.lyingOffsetZ = -0.5f;
    // The body's yaw is set to show that it has no effect while lying down; the bed alone decides
    // the direction.
    player.bodyYaw = player.prevBodyYaw = 45;
    struct Case {
        std::optional<BlockPos> bed;
        uint8_t metadata;
        float yaw;
    };
    // The low two bits of the metadata choose the direction: 1 gives 0, 0 a quarter turn, 3 a half
    // turn and 2 three quarters, all negated. Bit 8 is ignored, so 3 | 8 acts as 3. No bed
    // position gives 0, while a position above the world or in an unloaded chunk counts as
    // metadata 0, whatever the case's metadata column holds.
    const Case cases[] = {
        {BlockPos{3, 64, 3}, 1, -0.0f},
        {BlockPos{3, 64, 3}, 0, -1.5707964f},
        {BlockPos{3, 64, 3}, 2, -4.712389f},
        {BlockPos{3, 64, 3}, 3 | 8, -3.1415927f},
        {std::nullopt, 0, -0.0f},
        {BlockPos{3, 130, 3}, 0, -1.5707964f},
        {BlockPos{500, 64, 3}, 1, -1.5707964f}, // its chunk is not loaded
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.metadata) << " " << (c.bed ? c.bed->x : -1));
        player.bedPosition = c.bed;
        // The bed is placed only where the test world can hold it. The other cases must manage
        // without a block to read.
        if (c.bed && c.bed->x < 16 && c.bed->y < 128) blocks.set(*c.bed, block::kBed, c.metadata);
        const EntityTransform t = humanoidTransform(world(), player, {}, 0);
        EXPECT_EQ(t.yaw, c.yaw);
        // -0 and 0 compare equal, so the sign is checked separately.
        EXPECT_EQ(std::signbit(t.yaw), std::signbit(c.yaw));
        EXPECT_EQ(t.roll, kQuarterTurn);
        EXPECT_EQ(t.turnY, kQuarterTurn);
        // The lying offset is added to the position: 0.5 + 0.25 = 0.75 here, and 0.5 - 0.5 = 0 for
        // z.
        EXPECT_EQ(t.x, 0.75f);
        EXPECT_EQ(t.z, 0.0f);
    }
    player.sleepTimer = 0; // not yet lying down: upright
    // The sleeping flag is still set, so it takes a running timer as well to lay the player down
    // and apply the offsets.
    const EntityTransform upright = humanoidTransform(world(), player, {}, 0);
    EXPECT_EQ(upright.roll, 0);
    EXPECT_FLOAT_EQ(upright.yaw, 45 * 0.017453292f);
    EXPECT_EQ(upright.x, 0.5f);
}

TEST_F(Humanoid, PoseFromThePlayerRecord) {
    player.limbSwing = 2;
    player.limbSwingAmount = 0.5f;
    player.prevLimbSwingAmount = 0.25f;
    player.prevSwingFraction = 0.9f;
    player.swingFraction = 0.1f; // wrapped round
    player.yaw = player.prevYaw = 50;
    player.bodyYaw = player.prevBodyYaw = 20;
    player.pitch = 10;
    player.base.sneaking = true;
    const BipedPose pose = humanoidPose(player, true, 0.5f);
    // The phase is wound back by the rest of the tick at the current strength: 2 - 0.5 x (1 - 0.5)
    // = 1.75.
    EXPECT_FLOAT_EQ(pose.limbSwing, 1.75f);
    EXPECT_FLOAT_EQ(pose.swingAmount, 0.375f);
    // The swing went from 0.9 to 0.1, so the new value counts as 1.1 and halfway lies 1.0. Plain
    // interpolation would give 0.5 and make the arm jump back.
    EXPECT_FLOAT_EQ(pose.swingProgress, 1.0f);
    // The head's yaw is relative to the body: 50 - 20 = 30.
    EXPECT_FLOAT_EQ(pose.headYaw, 30);
    // The previous pitch was left at 0, so half a tick gives half of 10.
    EXPECT_FLOAT_EQ(pose.headPitch, 5);
    EXPECT_TRUE(pose.holding && pose.sneaking && !pose.riding);
}

TEST_F(Humanoid, MaskedBoxesLitByTheWorld) {
    blocks.skyLightEverywhere(15);
    // Filling the whole brightness table with one value makes the expected colour independent of
    // the light level found at the player.
    world().brightness.fill(0.5f);
    ModelBatch batch{MeshBuilder(), {}};
    renderHumanoid(batch, world(), player, false, 0, kBipedBoxes, kAllBipedParts);
    EXPECT_EQ(quadsOf(batch.builder).size(), 36u);
    // Without clearing, the helmet's quads would be added behind the 36 already there.
    batch.builder.clear();
    renderHumanoid(batch, world(), player, false, 0, kArmorOuterBoxes, {false, false, false, false, false, true});
    const auto quads = quadsOf(batch.builder);
    ASSERT_EQ(quads.size(), 6u);
    // The up face of the helmet, shaded 1.370 from grey 127.
    EXPECT_EQ(quads[2].colors[0], (std::array<uint8_t, 4>{174, 174, 174, 255}));
    float top = -1;
    for (const auto& q : quads)
        for (const Float3& c : q.corners) top = std::max(top, c.y);
    // The inflated head reaches 33 units up, scaled by 0.9375, above the feet at y 64.
    EXPECT_NEAR(top, 64 + 0.0073242188f + 33.0f / 16 * 0.9375f, 1e-4);
}

TEST_F(Humanoid, PumpkinSitsOnTheHeadTenUnitsAcross) {
    // With the origin at the feet's height, the y values below are heights above the feet.
    ModelBatch batch{MeshBuilder(), {0, 64, 0}};
    renderHeadBlock(batch, world(), player, false, 0, block::kPumpkin);
    ASSERT_EQ(quadsOf(batch.builder).size(), 6u);
    Float3 low{1e9, 1e9, 1e9}, high{-1e9, -1e9, -1e9};
    for (const Vertex& v : batch.builder.vertices) {
        low = {std::min(low.x, v.x), std::min(low.y, v.y), std::min(low.z, v.z)};
        high = {std::max(high.x, v.x), std::max(high.y, v.y), std::max(high.z, v.z)};
    }
    // Ten units of a sixteenth of a block, scaled by 15/16, make about 0.586 blocks.
    const float across = 10.0f / 16 * 0.9375f;
    EXPECT_NEAR(high.x - low.x, across, 1e-4);
    EXPECT_NEAR(high.y - low.y, across, 1e-4);
    EXPECT_NEAR((low.x + high.x) / 2, 0.5f, 1e-4);
    // The block's middle lies 28 units above the feet, four above the head's pivot at 24.
    EXPECT_NEAR((low.y + high.y) / 2, 0.0073242188f + 28.0f / 16 * 0.9375f, 1e-4);
}

TEST_F(Humanoid, FigureTurnsTheHeadApartFromTheBody) {
    MeshBuilder straight, turned;
    appendPlayerFigure(straight, BipedLayer{}, {}, {}, {});
    appendPlayerFigure(turned, BipedLayer{}, {.bodyYaw = 0, .headYaw = kQuarterTurn, .headPitch = 0.3f}, {}, {});
    const auto a = quadsOf(straight), b = quadsOf(turned);
    ASSERT_EQ(a.size(), 36u);
    ASSERT_EQ(b.size(), 36u);
    // The first 30 quads are body, arms and legs and must not move when only the head is turned;
    // the last six are the head.
    for (size_t q = 0; q < 30; ++q) EXPECT_EQ(a[q].corners, b[q].corners) << q;
    for (size_t q = 30; q < 36; ++q) EXPECT_NE(a[q].corners, b[q].corners) << q;
    MeshBuilder helmet;
    appendPlayerFigure(helmet, *armorLayer(ItemStack::of(item::kIronHelmet, 1)), {}, {}, {});
    // The layer's mask is applied here too, so a helmet adds just the head's six faces.
    EXPECT_EQ(quadsOf(helmet).size(), 6u);
}

TEST(LocalPlayer, ShownInThirdPersonAsleepOrFromTheFreeCamera) {
    // One state serves all the cases, so each case sets all three flags anew. Any one of them is
    // enough to show the player.
    AppState app;
    struct Case {
        bool thirdPerson, sleeping, freeCamera, shown;
    };
    for (const Case c : {Case{false, false, false, false}, Case{true, false, false, true},
                         Case{false, true, false, true}, Case{false, false, true, true}}) {
        app.overlays.thirdPerson = c.thirdPerson;
        app.player->sleeping = c.sleeping;
        app.actions.freeCamera.on = c.freeCamera;
        EXPECT_EQ(localPlayerShown(app), c.shown) << c.thirdPerson << c.sleeping << c.freeCamera;
    }
}

// Puts a single mob into a fully bright world and fills the mob batches from it. The store is
// emptied before each new mob and again in the destructor, since the fixture is responsible for
// freeing the entities it added.
class HumanoidMobs : public ::testing::Test {
protected:
    HumanoidMobs() {
        blocks.around(0, 0);
        world().brightness.fill(1.0f);
    }
    ~HumanoidMobs() override { freeEntityStore(world().entities); }
    World& world() { return blocks.world(); }
    MobBatches& fillWith(MobKind kind) {
        freeEntityStore(world().entities);
        // The fixed seed makes the mob the same from run to run.
        GameRandom random(1);
        MobHandle mob = mobKindInfo(kind).create(kAt, random);
        mob->base.prevPos = mob->base.pos = kAt;
        world().entities.mobs.push_back(MobEntry{std::move(mob)});
        // Replaces the batches of an earlier call, so a reference returned by fillWith is valid
        // only until the next call.
        batches.emplace(std::pmr::get_default_resource(), Vec3{});
        fillMobBatches(*batches, world(), 0, nullptr);
        return *batches;
    }
    static constexpr Vec3 kAt{0.5, 64, 0.5};
    test::BlockWorld blocks;
    std::optional<MobBatches> batches;
};

TEST_F(HumanoidMobs, GiantIsTheZombieSixTimesOverInTheZombieBatch) {
    // The zombie's vertices are copied, because the next fillWith replaces the batches they live
    // in.
    const std::pmr::vector<Vertex> zombie = fillWith(MobKind::Zombie).zombie.builder.vertices;
    const MobBatches& giant = fillWith(MobKind::Giant);
    ASSERT_EQ(giant.zombie.builder.vertices.size(), 36u * 4);
    // The total equals the zombie batch alone, so nothing went into another batch.
    EXPECT_EQ(giant.vertexCount(), 36u * 4);
    for (size_t i = 0; i < zombie.size(); ++i) {
        const Vertex& z = zombie[i];
        const Vertex& g = giant.zombie.builder.vertices[i];
        // Scaling is about the feet: the mob's position is subtracted first, and the remaining
        // offset must be six times the zombie's. UVs are unchanged, so the texture stretches with
        // the model.
        EXPECT_NEAR(g.x - 0.5f, 6 * (z.x - 0.5f), 1e-4) << i;
        EXPECT_NEAR(g.y - 64, 6 * (z.y - 64), 1e-3) << i;
        EXPECT_NEAR(g.z - 0.5f, 6 * (z.z - 0.5f), 1e-4) << i;
        EXPECT_EQ(g.u, z.u);
        EXPECT_EQ(g.v, z.v);
    }
}

TEST_F(HumanoidMobs, SkeletonHoldsItsBowForward) {
    const MobBatches& b = fillWith(MobKind::Skeleton);
    EXPECT_EQ(b.skeleton.builder.vertices.size(), 36u * 4);
    ASSERT_EQ(b.skeletonBow.builder.vertices.size(), size_t(kExtrudedSpriteQuads) * 4);
    // The skeleton's body and its bow are the sole contents of the batches.
    EXPECT_EQ(b.vertexCount(), (36u + kExtrudedSpriteQuads) * 4);
    // Facing +z with the arms held out: the bow lies before the chest, right of the middle.
    Float3 c;
    // The bow is located by the mean of its vertices, taken relative to the mob's feet, so the
    // test doesn't depend on the exact shape of the sprite.
    for (const Vertex& v : b.skeletonBow.builder.vertices) c = {c.x + v.x, c.y + v.y, c.z + v.z};
    const float n = float(b.skeletonBow.builder.vertices.size());
    c = {c.x / n - 0.5f, c.y / n - 64, c.z / n - 0.5f};
    EXPECT_GT(c.z, 0.4f);
    EXPECT_LT(c.z, 1.2f);
    EXPECT_GT(c.y, 1.0f);
    EXPECT_LT(c.y, 1.7f);
    EXPECT_LT(c.x, 0);
    // Its texels are the bow's tile.
    for (const Vertex& v : b.skeletonBow.builder.vertices) {
        EXPECT_GE(v.u, float(kBowTile % 16) / 16 - 1e-3f);
        EXPECT_LE(v.u, float(kBowTile % 16 + 1) / 16);
    }
}

// The player has entity id 4, which is also the default owner of the hooks made here, so a hook
// belongs to the player unless a test says otherwise.
class FishingLine : public ::testing::Test {
protected:
    FishingLine() {
        player.base.entityId = 4;
        player.base.pos = player.base.prevPos = {10, 64, -3};
    }
    FishingHookEntity hook(Vec3 at, EntityId owner = 4, bool dead = false) const {
        FishingHookEntity h;
        h.base.pos = h.base.prevPos = at;
        h.ownerId = owner;
        h.dead = dead;
        return h;
    }
    PlayerEntity player;
};

TEST_F(FishingLine, HandPointsInFirstAndThirdPerson) {
    const double eye = 64 + 1.62;
    // At yaw 0 the first-person hand is 0.5 to the side, 0.03 above the eye and 0.8 ahead; the
    // third-person one is 0.35 to the side, 0.45 below and 0.85 ahead.
    Vec3 h = fishingHandPoint(player, false, 0);
    EXPECT_NEAR(h.x, 9.5, 1e-6);
    EXPECT_NEAR(h.y, eye + 0.03, 1e-6);
    EXPECT_NEAR(h.z, -2.2, 1e-6);
    h = fishingHandPoint(player, true, 0);
    EXPECT_NEAR(h.x, 9.65, 1e-6);
    EXPECT_NEAR(h.y, eye - 0.45, 1e-6);
    EXPECT_NEAR(h.z, -2.15, 1e-6);
    // Third person follows the body, first person the look and the eye's drop.
    player.bodyYaw = player.prevBodyYaw = 90;
    // The look still has yaw 0 here, so the moved point proves that the body's yaw is used. At 90
    // degrees ahead is -x and the side offset falls on -z.
    h = fishingHandPoint(player, true, 0);
    EXPECT_NEAR(h.x, 10 - 0.85, 1e-6);
    EXPECT_NEAR(h.z, -3 - 0.35, 1e-6);
    player.yaw = player.prevYaw = 90;
    // The step offset lowers the eye: 65.62 - 0.25 + 0.03 = 65.40.
    player.stepOffset = player.prevStepOffset = 0.25;
    h = fishingHandPoint(player, false, 0);
    EXPECT_NEAR(h.x, 10 - 0.8, 1e-5);
    EXPECT_NEAR(h.y, eye - 0.25 + 0.03, 1e-6);
    EXPECT_NEAR(h.z, -3 - 0.5, 1e-5);
}

TEST_F(FishingLine, SagsByHalfTheDropTimesTTimesOneLessT) {
    const Vec3 k{2, 60, 5};
    // Halfway up a rise of 1 the straight line is at 60.5, and the sag takes off 0.5 x 1 x 0.5 x
    // 0.5 = 0.125.
    EXPECT_NEAR(fishingLinePoint(k, {2, 61, 5}, 0.5).y, 60.375, 1e-12);
    const Vec3 hand{5, 64, 1};
    for (double t : {0.0, 0.25, 0.5, 0.8125, 1.0}) {
        const Vec3 p = fishingLinePoint(k, hand, t);
        EXPECT_DOUBLE_EQ(p.x, 2 + 3 * t);
        EXPECT_DOUBLE_EQ(p.z, 5 - 4 * t);
        // The sag vanishes at t 0 and 1, so the line still meets the hook and the hand. At t 0.5
        // it is 62 - 0.5 = 61.5.
        EXPECT_NEAR(p.y, 60 + 4 * t - 0.5 * 4 * t * (1 - t), 1e-12) << t;
    }
}

TEST_F(FishingLine, OneLineForEachLiveHookOfThePlayer) {
    // The first two hooks count; the third belongs to entity 9 and the last one is dead.
    const std::vector<FishingHookEntity> hooks{hook({12, 62, 0}), hook({5, 63, -8}), hook({0, 62, 0}, 9),
                                               hook({1, 62, 1}, 4, true)};
    ModelBatch batch{MeshBuilder(), {10, 64, -3}};
    addFishingLines(batch, hooks, player, false, 0);
    // Two lines of 16 segments, each with two vertices of its own, make 64.
    ASSERT_EQ(batch.builder.vertices.size(), 64u);
    EXPECT_EQ(batch.builder.indices.size(), 64u);
    const Vec3 hand = fishingHandPoint(player, false, 0);
    const Float3 handAt = batch.relative(hand);
    for (size_t line = 0; line < 2; ++line) {
        const Vertex& start = batch.builder.vertices[line * 32];
        const Vertex& end = batch.builder.vertices[line * 32 + 31];
        // The line is tied 0.25 above the hook's position and runs from there to the hand, in
        // coordinates relative to the batch's origin.
        const Float3 hookEnd =
            batch.relative({hooks[line].base.pos.x, hooks[line].base.pos.y + 0.25, hooks[line].base.pos.z});
        EXPECT_EQ((std::array{start.x, start.y, start.z}), (std::array{hookEnd.x, hookEnd.y, hookEnd.z}));
        EXPECT_NEAR(end.x, handAt.x, 1e-5);
        EXPECT_NEAR(end.y, handAt.y, 1e-5);
        EXPECT_NEAR(end.z, handAt.z, 1e-5);
        EXPECT_EQ(start.color, colorBytes(0xFF000000));
    }
    // Segments join end to start.
    for (size_t v = 1; v + 1 < 32; v += 2) EXPECT_EQ(batch.builder.vertices[v].x, batch.builder.vertices[v + 1].x);

    ModelBatch none{MeshBuilder(), {}};
    // Skipping two hooks leaves the foreign one and the dead one, which must add no vertices.
    addFishingLines(none, std::span(hooks).subspan(2), player, true, 0);
    EXPECT_TRUE(none.builder.empty());
}

} // namespace
} // namespace quarrow
