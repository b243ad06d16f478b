// Mob models without a GPU: the living model's tint, tilt and poses, each
// kind's batches and its own values, the kind order and the view cull.
#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "client/mesher_fixture.h"
#include "client/render/animated_mob_models.h"
#include "client/render/camera.h"
#include "client/render/matrix.h"
#include "client/render/mob_models.h"
#include "core/entity/mob_kinds.h"
#include "core/random.h"

namespace quarrow {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr Vec3 kAt{0.5, 64, 0.5};

class MobModels : public ::testing::Test {
protected:
    MobModels() {
        // The brightness table gives 1 for every light level, so vertex colours come from the
        // model alone until a test refills the table.
        blocks.around(0, 0);
        world().brightness.fill(1.0f);
    }
    World& world() { return blocks.world(); }

    // Record must be the type that create makes for this kind, or its MobBase, since the
    // static_cast checks nothing. The returned reference outlives the move into the list, because
    // only the handle moves and not the mob; it ends when the store is freed.
    template <typename Record> Record& add(MobKind kind, Vec3 at = kAt) {
        GameRandom random(1);
        MobHandle mob = mobKindInfo(kind).create(at, random);
        mob->base.prevPos = mob->base.pos = at;
        mob->health = mob->maxHealth;
        auto& record = static_cast<Record&>(*mob);
        world().entities.mobs.push_back(MobEntry{std::move(mob)});
        return record;
    }
    // Builds new batches in place of the last ones, so a reference from an earlier call is dead
    // after the next; copy out what is to be compared. The partial tick is 0, the camera is at the
    // origin, and a null frustum culls nothing.
    MobBatches& fill(const FrustumPlanes* frustum = nullptr) {
        batches.emplace(std::pmr::get_default_resource(), Vec3{});
        fillMobBatches(*batches, world(), 0, frustum);
        return *batches;
    }

    test::BlockWorld blocks;
    std::optional<MobBatches> batches;
};

size_t quads(const ModelBatch& b) { return b.builder.vertices.size() / 4; }

float highest(const ModelBatch& b) {
    float y = -1e9f;
    for (const Vertex& v : b.builder.vertices) y = std::max(y, v.y);
    return y;
}

TEST(LivingModel, ColourFromLightTintHurtAndOverlay) {
    MobBase mob;
    ModelOptions tinted;
    tinted.tint = {0.5f, 1, 1};
    ModelOptions eyes;
    eyes.overlay = true;
    struct Case {
        int32_t hurtTime, deathTime;
        float light;
        const ModelOptions& options;
        float overlayAlpha;
        uint32_t color;
    };
    // Words read alpha, blue, green, red from the high byte down. Each channel is cut to a whole
    // byte before the hurt mix: tinted and hurt, red is 0.5 x 0.5 x 255 = 63.75, cut to 63, then
    // 51 + 37.8 = 88.8, cut to 0x58; without the first cut it would be 89. The added red scales
    // with light too, 102 x 0.5 = 51. The eyes' overlay stays white whatever the light or hurt
    // time.
    const Case cases[] = {
        {0, 0, 1, kDefaultModelOptions, 0, 0xFFFFFFFF},
        {1, 0, 1, kDefaultModelOptions, 0, 0xFF9999FF}, // red 102 + 153, green and blue 153
        {0, 3, 1, kDefaultModelOptions, 0, 0xFF9999FF}, // dying reads red too
        {-1, 0, 1, kDefaultModelOptions, 0, 0xFFFFFFFF},
        {0, 0, 0.5f, kDefaultModelOptions, 0, 0xFF7F7F7F},
        {0, 0, 1, tinted, 0, 0xFFFFFF7F},
        {1, 0, 0.5f, tinted, 0, 0xFF4C4C58}, // red 51 + 63 x 0.6, green 127 x 0.6
        {5, 0, 1, eyes, spiderEyesAlpha(1), 0x00FFFFFF},
        {0, 0, 0.05f, eyes, spiderEyesAlpha(0.05f), 0x79FFFFFF}, // alpha 121
    };
    for (const Case& c : cases) {
        mob.hurtTime = c.hurtTime;
        mob.deathTime = c.deathTime;
        ModelOptions o = c.options;
        o.overlayAlpha = c.overlayAlpha;
        EXPECT_EQ(livingModelColor(c.light, mob, o), c.color) << c.hurtTime << " " << c.deathTime << " " << c.light;
    }
}

TEST(LivingModel, DeathTiltGrowsToItsMaximum) {
    MobBase mob;
    mob.deathTiltAngle = 90;
    // Death time 3 at partial 0.5 counts as 2.5 ticks: 2.5 / 20 x 1.6 = 0.2, root 0.447, so 40.2
    // degrees. At the end the root of 1.6 exceeds 1 and the tilt is held at 90. A living mob must
    // give 0 outright, as the same sum would take the root of a negative number.
    for (const auto& [deathTime, p, degrees] :
         {std::tuple{0, 0.5f, 0.0f}, {1, 0.0f, 0.0f}, {3, 0.5f, 90 * std::sqrt(2.5f / 20 * 1.6f)}, {20, 1.0f, 90.0f}}) {
        mob.deathTime = deathTime;
        EXPECT_FLOAT_EQ(deathTilt(mob, p), degrees) << deathTime;
    }
}

TEST(LivingModel, AnimsTurnHeadLimbsAndWings) {
    MobBase mob;
    mob.pitch = mob.prevPitch = 30;
    mob.yaw = mob.prevYaw = 50;
    mob.bodyYaw = mob.prevBodyYaw = 20;
    mob.limbSwing = 1;
    mob.limbSwingAmount = mob.prevLimbSwingAmount = 0.5f;
    const LivingPose pose = livingPose({}, mob, 1, {1, 1, 1});
    EXPECT_FLOAT_EQ(pose.walk, std::cos(0.6662f) * 1.4f * 0.5f);
    ModelOptions o;
    o.flapAngle = 0.7f;
    const ModelBox base = modelBox({}, {1, 1, 1}, 0, 0, 0, {}, {0.1f, 0.2f, 0.3f});
    struct Case {
        BoxAnim anim;
        Float3 rotation;
    };
    // Head takes pitch 30 on x and head yaw less body yaw, 50 - 20 = 30, on y, both in radians.
    // The walk replaces only x and the flap only z; the other angles stay the box's own.
    for (const Case& c :
         {Case{BoxAnim::None, {0.1f, 0.2f, 0.3f}}, Case{BoxAnim::Head, {30 * 0.017453292f, 30 * 0.017453292f, 0.3f}},
          Case{BoxAnim::Swing, {pose.walk, 0.2f, 0.3f}}, Case{BoxAnim::SwingOpposite, {-pose.walk, 0.2f, 0.3f}},
          Case{BoxAnim::Flap, {0.1f, 0.2f, 0.7f}}, Case{BoxAnim::FlapOpposite, {0.1f, 0.2f, -0.7f}}}) {
        ModelBox box = base;
        box.anim = uint8_t(c.anim);
        const Float3 r = animatedBox(box, pose, o).rotation;
        EXPECT_FLOAT_EQ(r.x, c.rotation.x) << int(c.anim);
        EXPECT_FLOAT_EQ(r.y, c.rotation.y) << int(c.anim);
        EXPECT_FLOAT_EQ(r.z, c.rotation.z) << int(c.anim);
    }
}

TEST_F(MobModels, KindStepsRunInTheirFixedOrder) {
    const MobKind order[] = {MobKind::Pig,     MobKind::Cow,    MobKind::Chicken, MobKind::Sheep,    MobKind::Slime,
                             MobKind::Squid,   MobKind::Ghast,  MobKind::Wolf,    MobKind::Spider,   MobKind::Skeleton,
                             MobKind::Creeper, MobKind::Zombie, MobKind::Giant,   MobKind::PigZombie};
    ASSERT_EQ(mobKindSteps().size(), std::size(order));
    for (size_t i = 0; i < std::size(order); ++i) EXPECT_EQ(mobKindSteps()[i].kind, order[i]) << i;
}

TEST_F(MobModels, KindOutsideTheTableIsNotDrawn) {
    GameRandom random(1);
    // The pig is taken out of its own handle and wrapped in one whose destroyer carries
    // kMobKindCount, one past the last kind. The check below is an EXPECT, so a failure still
    // reaches the cleanup.
    MobBase* pig = mobKindInfo(MobKind::Pig).create(kAt, random).release();
    pig->base.prevPos = kAt;
    auto& mobs = world().entities.mobs;
    mobs.push_back(MobEntry{MobHandle(pig, MobDestroyer{MobKind(kMobKindCount)})});
    EXPECT_EQ(fill().vertexCount(), 0u);
    mobs.back().mob.release(); // ended as the pig it is
    // The handle has to be empty by now, or removing the entry would run its destroyer with the
    // kind outside the table.
    mobs.pop_back();
    mobKindInfo(MobKind::Pig).destroy(pig);
}

TEST_F(MobModels, EachKindFillsItsOwnBatchOnly) {
    struct Case {
        MobKind kind;
        ModelBatch MobBatches::*batch;
        size_t boxes;
    };
    for (const Case& c :
         {Case{MobKind::Pig, &MobBatches::pig, 6}, Case{MobKind::Cow, &MobBatches::cow, 9},
          Case{MobKind::Chicken, &MobBatches::chicken, 8}, Case{MobKind::Squid, &MobBatches::squid, 9},
          Case{MobKind::Ghast, &MobBatches::ghast, 10}, Case{MobKind::Wolf, &MobBatches::wolf, 11},
          Case{MobKind::Creeper, &MobBatches::creeper, 6}, Case{MobKind::Zombie, &MobBatches::zombie, 6},
          Case{MobKind::Giant, &MobBatches::zombie, 6}, Case{MobKind::PigZombie, &MobBatches::pigZombie, 6}}) {
        // add() appends, so a mob left from the last case would count in the total.
        freeEntityStore(world().entities);
        add<MobBase>(c.kind);
        MobBatches& b = fill();
        // A box is six quads of four vertices: a pig's 6 boxes give 36 quads and 144 vertices. The
        // total over the batches equals this one batch's count, so nothing went into another.
        EXPECT_EQ(quads(b.*(c.batch)), c.boxes * 6) << int(c.kind);
        EXPECT_EQ(b.vertexCount(), c.boxes * 24) << int(c.kind);
    }
    freeEntityStore(world().entities);
}

TEST_F(MobModels, SaddleIsASecondLargerModel) {
    PigMob& pig = add<PigMob>(MobKind::Pig);
    EXPECT_EQ(quads(fill().saddle), 0u);
    pig.saddled = true;
    MobBatches& b = fill();
    EXPECT_EQ(quads(b.pig), 36u);
    ASSERT_EQ(quads(b.saddle), 36u);
    // Both models stand at the same spot, so a higher top means a larger model.
    EXPECT_GT(highest(b.saddle), highest(b.pig));
    freeEntityStore(world().entities);
}

TEST_F(MobModels, SheepWoolByFleeceColourUnlessSheared) {
    SheepMob& sheep = add<SheepMob>(MobKind::Sheep);
    // The colour is returned by value, since the next call replaces the batches it came from.
    const auto woolColor = [&](uint8_t fleece) {
        sheep.fleeceColor = fleece;
        const MobBatches& b = fill();
        EXPECT_EQ(quads(b.sheep), 36u);
        EXPECT_EQ(quads(b.sheepWool), 36u);
        return b.sheepWool.builder.vertices[8].color; // the top face
    };
    // Only the low four bits of the fleece value choose the colour: 17 gives the same as 1, and 31
    // the same as 15.
    EXPECT_EQ(woolColor(16), woolColor(0));
    EXPECT_EQ(woolColor(17), woolColor(1));
    EXPECT_EQ(woolColor(31), woolColor(15));
    EXPECT_NE(woolColor(1), woolColor(0));
    const Float3 orange = fleeceColor(1);
    EXPECT_EQ((std::array{orange.x, orange.y, orange.z}), (std::array{0.95f, 0.7f, 0.2f}));
    sheep.sheared = true;
    MobBatches& b = fill();
    EXPECT_EQ(quads(b.sheep), 36u);
    EXPECT_EQ(quads(b.sheepWool), 0u);
    freeEntityStore(world().entities);
}

TEST_F(MobModels, HurtMobIsRedderFromHurtTimeOne) {
    MobBase& cow = add<MobBase>(MobKind::Cow);
    const auto top = [&] { return fill().cow.builder.vertices[8].color; };
    const auto plain = top();
    EXPECT_EQ(plain[0], plain[1]);
    cow.hurtTime = 1;
    const auto hurt = top();
    // In full light the hurt mix gives 102 + 0.6 x 255 = 255 for red but 153 for green and blue,
    // so red holds while the others fall.
    EXPECT_EQ(hurt[0], plain[0]);
    EXPECT_LT(hurt[1], plain[1]);
    EXPECT_LT(hurt[2], plain[2]);
    freeEntityStore(world().entities);
}

TEST(MobModelValues, SlimeScaleBySizeAndSquish) {
    struct Case {
        uint8_t size;
        float squish;
        Float3 scale;
    };
    // Size 2 at squish 1 stretches the height by 1.5 and divides the width by it: 2 x 1.5 = 3 and
    // 2 / 1.5 = 1.333. With no squish the scale is the size on all axes.
    for (const Case& c : {Case{1, 0, {1, 1, 1}}, Case{2, 1, {1.3333334f, 3, 1.3333334f}}, Case{4, 0, {4, 4, 4}}}) {
        SlimeMob slime;
        slime.size = c.size;
        slime.squish = slime.prevSquish = c.squish;
        const Float3 s = slimeScale(slime, 0.5f);
        EXPECT_FLOAT_EQ(s.x, c.scale.x) << int(c.size);
        EXPECT_FLOAT_EQ(s.y, c.scale.y) << int(c.size);
        EXPECT_FLOAT_EQ(s.z, c.scale.z) << int(c.size);
    }
}

TEST_F(MobModels, GhastFireFaceFromCounterElevenAndCalmScale) {
    GhastMob& ghast = add<GhastMob>(MobKind::Ghast);
    // The fire face is a whole model in its own batch, 10 boxes or 60 quads, so one of the two
    // batches is filled and the other empty at each counter.
    for (const auto& [counter, fire] : {std::pair{0, false}, {10, false}, {11, true}, {20, true}}) {
        ghast.attackCounter = ghast.prevAttackCounter = counter;
        const MobBatches& b = fill();
        EXPECT_EQ(quads(b.ghastFire), fire ? 60u : 0u) << counter;
        EXPECT_EQ(quads(b.ghast), fire ? 0u : 60u) << counter;
    }
    ghast.attackCounter = ghast.prevAttackCounter = 0;
    const Float3 calm = ghastScale(ghast, 0);
    EXPECT_EQ((std::array{calm.x, calm.y, calm.z}), (std::array{4.5f, 4.5f, 4.5f}));
    ghast.attackCounter = ghast.prevAttackCounter = 20; // f = 1, g = 1/3
    // Across, the scale is (8 + 1 / g) / 2 = (8 + 3) / 2 = 5.5, and in height (8 + g) / 2 = 4.167;
    // at rest g is 1 and both are 4.5.
    const Float3 charged = ghastScale(ghast, 0);
    EXPECT_FLOAT_EQ(charged.x, 5.5f);
    EXPECT_FLOAT_EQ(charged.y, (8 + 1.0f / 3) / 2);
    freeEntityStore(world().entities);
}

TEST_F(MobModels, WolfSkinAndTailByStateAndHealth) {
    WolfMob& wolf = add<WolfMob>(MobKind::Wolf);
    struct Case {
        bool tamed, angry;
        int32_t health;
        ModelBatch MobBatches::*batch;
        float tail;
    };
    // A tame wolf's tail rises by 0.02 pi for each point of health: 10 gives 0.55 - 10 x 0.02 =
    // 0.35 pi. Health is held within 0 to 20, so -4 reads as 0 and 25 as 20. Tame and angry
    // together take the tame skin but the angry tail.
    for (const Case& c : {Case{false, false, 8, &MobBatches::wolf, 0.62831855f},
                          Case{true, false, 20, &MobBatches::wolfTame, 0.55f * kPi},
                          Case{true, false, 0, &MobBatches::wolfTame, 0.15f * kPi},
                          Case{true, false, -4, &MobBatches::wolfTame, 0.15f * kPi},
                          Case{true, false, 25, &MobBatches::wolfTame, 0.55f * kPi},
                          Case{true, false, 10, &MobBatches::wolfTame, 0.35f * kPi},
                          Case{false, true, 8, &MobBatches::wolfAngry, 1.5393804f},
                          Case{true, true, 8, &MobBatches::wolfTame, 1.5393804f}}) {
        wolf.tamed = c.tamed;
        wolf.angry = c.angry;
        wolf.health = c.health;
        // The wolf must be walking, or a calm tail's wag could be zero too and pass for an angry
        // one's.
        wolf.limbSwing = 2;
        wolf.limbSwingAmount = wolf.prevLimbSwingAmount = 0.5f;
        EXPECT_NEAR(wolfTailAngle(wolf), c.tail, 1e-6) << c.tamed << c.angry << " " << c.health;
        const ModelBox tail = poseWolf(wolf, 0)[9];
        EXPECT_FLOAT_EQ(tail.rotation.x, wolfTailAngle(wolf));
        // An angry wolf holds its tail still; otherwise it wags with the walk.
        EXPECT_EQ(tail.rotation.y == 0, c.angry);
        EXPECT_EQ(quads(fill().*(c.batch)), 66u);
    }
    // The wolf is still tame and angry from the last case. Sitting turns box 2 to 3 pi / 2 and
    // sets the pivot of the tail, box 9.
    wolf.sitting = true;
    EXPECT_FLOAT_EQ(poseWolf(wolf, 0)[2].rotation.x, 4.712389f);
    EXPECT_EQ(poseWolf(wolf, 0)[9].pivot, (Float3{-1, -3, 6}));
    freeEntityStore(world().entities);
}

TEST_F(MobModels, CreeperFlashesOnOddTenthsOfItsFuse) {
    // 0.15 lies in tenth 1, which is odd, and gives 0.2 x 0.15 = 0.03; 0.25 lies in tenth 2, which
    // is even, and gives none.
    EXPECT_FLOAT_EQ(creeperFlash(0.15f), 0.03f);
    EXPECT_EQ(creeperFlash(0.25f), 0);
    EXPECT_EQ(creeperFlash(-0.15f), 0);
    EXPECT_EQ(creeperFlash(0), 0);
    const Float3 rest = creeperScale(0);
    EXPECT_EQ((std::array{rest.x, rest.y, rest.z}), (std::array{1.0f, 1.0f, 1.0f}));
    CreeperMob& creeper = add<CreeperMob>(MobKind::Creeper);
    // Half light leaves room to brighten; a channel already at 255 would show no flash.
    world().brightness.fill(0.5f);
    const auto top = [&](int32_t prev, int32_t fuse) {
        creeper.prevFuse = prev;
        creeper.fuse = fuse;
        batches.emplace(std::pmr::get_default_resource(), Vec3{});
        fillMobBatches(*batches, world(), 0.2f, nullptr); // 4.2 / 28 = 0.15 from 4 and 5
        return batches->creeper.builder.vertices[8].color[0];
    };
    const uint8_t plain = top(0, 0), flashed = top(4, 5);
    // The flash moves a channel 0.03 of the way to 255: from 127 that is 127 + 3.84, cut to 130.
    EXPECT_EQ(flashed, uint8_t(float(plain) + 0.03f * float(255 - plain)));
    EXPECT_GT(flashed, plain);
    EXPECT_EQ(top(7, 7), plain); // 0.25: no flash
    freeEntityStore(world().entities);
}

TEST_F(MobModels, SpiderEyesVanishInFullLightAndGlowInTheDark) {
    add<MobBase>(MobKind::Spider);
    // The alphas fit half the missing light: 0.95 / 2 x 255 = 121.1, cut to 121. In full light the
    // eyes are still in the batch, only with alpha 0.
    for (const auto& [light, alpha] : {std::pair{1.0f, 0}, {0.05f, 121}, {0.0f, 127}}) {
        world().brightness.fill(light);
        const MobBatches& b = fill();
        ASSERT_EQ(quads(b.spiderEyes), 66u);
        EXPECT_EQ(quads(b.spider), 66u);
        EXPECT_EQ(b.spiderEyes.builder.vertices[0].color[3], alpha) << light;
    }
    freeEntityStore(world().entities);
}

TEST_F(MobModels, MobsWhollyOutsideTheViewAreSkipped) {
    // Looking along -z from the origin.
    const FrustumPlanes frustum = extractFrustumPlanes(perspectiveMatrix(70, 854.0f / 480));
    struct Case {
        MobKind kind;
        Vec3 at;
        bool drawn;
    };
    // Five blocks ahead the view reaches 5 x tan(35 degrees) x 854 / 480 = 6.2 to each side, so a
    // spider centred at x -7 is about 0.8 outside. Positive z is behind the camera.
    for (const Case& c : {Case{MobKind::Pig, {0, 0, -5}, true}, Case{MobKind::Pig, {0, 0, 5}, false},
                          // The middle is out of view, the legs reach in.
                          Case{MobKind::Spider, {-7, 0, -5}, true}, Case{MobKind::Spider, {-20, 0, -5}, false},
                          Case{MobKind::Ghast, {0, 0, -30}, true}, Case{MobKind::Ghast, {0, 0, 30}, false},
                          Case{MobKind::Cow, {200, 0, 0}, false}}) {
        freeEntityStore(world().entities);
        add<MobBase>(c.kind, c.at);
        EXPECT_EQ(fill(&frustum).vertexCount() > 0, c.drawn) << int(c.kind) << " " << c.at.x << " " << c.at.z;
        // The same mob is drawn without a frustum, so an empty result above comes from the cull.
        EXPECT_GT(fill().vertexCount(), 0u);
    }
    freeEntityStore(world().entities);
}

} // namespace
} // namespace quarrow
