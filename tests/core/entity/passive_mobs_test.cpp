/*
 * Checks what is special to single mob kinds: the chicken's egg timer and slow fall, the squid out
 * of water and far from players, and the values each kind sends to those who watch it. Some tests
 * call a kind's own function directly, others go through its row in the mob table, which leads to
 * the same kind's code. The metadata tests write a mob's values into a list and read lists into
 * mobs, checking that flags survive the trip and that unsuitable entries are refused.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/entity/passive_mobs.h"
#include "core/living_world.h"
#include "core/world/tag.h"

namespace quarrow {
namespace {

using testing::kFloorY;
using testing::LivingWorld;
using testing::viewAt;

constexpr int kGround = kFloorY + 1;

TEST(Chicken, ALoadedChickenLaysItsFirstEggWithinTheRollsRangeAndCreatedOnesOnTheirTimer) {
    GameRandom random(8);
    MobHandle made = createMob(MobKind::Chicken, {0.5, kGround, 0.5}, random);
    const Compound tag = mobKindInfo(MobKind::Chicken).save(*made);
    auto loaded = loadMob(tag);
    ASSERT_TRUE(loaded);
    auto& chicken = static_cast<ChickenMob&>(*loaded->mob);
    // The timer is not part of the saved tag, so a loaded chicken has none until its first tick
    // rolls one.
    EXPECT_FALSE(chicken.eggTimer);
    LivingWorld w;
    ASSERT_TRUE(chickenTick(chicken, w.world, {}, w.random));
    ASSERT_TRUE(chicken.eggTimer);
    // The roll gives 6000 to 11999 and the same tick already takes one off, hence 5999 to 11998.
    EXPECT_GE(*chicken.eggTimer, 5999);
    EXPECT_LE(*chicken.eggTimer, 11998);
    // From 2 the first tick leaves 1 and lays nothing; the second reaches 0, lays the egg and
    // rolls a new time.
    chicken.eggTimer = 2;
    ASSERT_TRUE(chickenTick(chicken, w.world, {}, w.random));
    EXPECT_EQ(chicken.pendingEggs, 0);
    ASSERT_TRUE(chickenTick(chicken, w.world, {}, w.random));
    EXPECT_EQ(chicken.pendingEggs, 1);
    EXPECT_EQ(w.count("mob.chickenplop"), 1u);
    // The new time is rolled after the countdown of that tick, so here the lower bound is the full
    // 6000.
    EXPECT_GE(*chicken.eggTimer, 6000);
    // Eggs come out before feathers.
    chicken.pendingFeathers = 2;
    // Each call hands out one stack, so a caller has to ask repeatedly to empty a chicken that has
    // several things waiting.
    EXPECT_EQ(mobKindInfo(MobKind::Chicken).takeDrop(chicken)->stack.id, 344);
    EXPECT_EQ(mobKindInfo(MobKind::Chicken).takeDrop(chicken)->stack.id, 288);
}

TEST(Chicken, FallsSlowly) {
    LivingWorld w(false);
    auto& chicken = w.addMob<ChickenMob>(MobKind::Chicken, {0.5, 100, 0.5});
    chicken.base.motion.y = -0.5;
    const MobKindInfo& row = mobKindInfo(MobKind::Chicken);
    ASSERT_TRUE(row.tick(chicken, w.world, {}, w.random));
    // Gravity and drag, then six tenths of what is left.
    EXPECT_NEAR(chicken.base.motion.y, ((-0.5 - 0.08) * 0.98) * 0.6, 1e-9);
    EXPECT_GT(chicken.wingSpread, 0.0f);
}

TEST(Squid, AStrandedSquidSinksAndTipsOver) {
    LivingWorld w(false);
    auto& squid = w.addMob<SquidMob>(MobKind::Squid, {0.5, 100, 0.5});
    squid.base.motion = {0.3, 0.2, -0.3};
    for (int i = 0; i < 100; ++i) {
        squidSwimUpdate(squid, w.world, w.random);
        // Out of water the sideways motion is cleared by every update, while the upward 0.2 it
        // began with is worn down by gravity until it sinks.
        EXPECT_EQ(squid.base.motion.x, 0.0);
        EXPECT_EQ(squid.base.motion.z, 0.0);
    }
    EXPECT_LT(squid.base.motion.y, 0.0);
    EXPECT_LT(squid.bodyPitch, -50.0f);
}

TEST(Squid, DespawnsOnlyBeyond128BlocksHoweverOld) {
    LivingWorld w(false);
    auto& squid = w.addMob<SquidMob>(MobKind::Squid, {0.5, 100, 0.5});
    const std::vector<PlayerView> near{viewAt({100.5, 100, 0.5})};
    for (int i = 0; i < 5000; ++i) ASSERT_TRUE(squidAi(squid, w.world, near, w.random));
    EXPECT_FALSE(squid.dead);
    // The age stays at 0 after 5000 updates, so a squid never becomes old enough to vanish by age;
    // distance alone decides.
    EXPECT_EQ(squid.age, 0);
    const std::vector<PlayerView> far{viewAt({129.5, 100, 0.5})};
    ASSERT_TRUE(squidAi(squid, w.world, far, w.random));
    EXPECT_TRUE(squid.dead);
}

TEST(WatchedValues, EachKindWritesItsOwnAndReadsOnlyTheExpectedTypes) {
    GameRandom random(4);
    MobHandle pig = createMob(MobKind::Pig, {}, random);
    const MobKindInfo& pigRow = mobKindInfo(MobKind::Pig);
    // The key is right but the type is not: the read reports false and leaves the pig unchanged.
    EXPECT_FALSE(pigRow.readMetadata(*pig, std::vector<MetadataEntry>{{16, int32_t{1}}})); // not a byte
    EXPECT_FALSE(static_cast<PigMob&>(*pig).saddled);
    EXPECT_TRUE(pigRow.readMetadata(*pig, std::vector<MetadataEntry>{{16, int8_t{1}}}));
    EXPECT_TRUE(static_cast<PigMob&>(*pig).saddled);

    MobHandle sheep = createMob(MobKind::Sheep, {}, random);
    auto& s = static_cast<SheepMob&>(*sheep);
    s.fleeceColor = 12;
    s.sheared = true;
    std::vector<MetadataEntry> out;
    ASSERT_EQ(mobKindInfo(MobKind::Sheep).writeMetadata(s, out), 1u);
    // One byte holds both values: the colour in the low four bits and 16 for sheared, so 16 + 12 =
    // 28.
    EXPECT_EQ(out[0], (MetadataEntry{16, int8_t{16 + 12}}));
    MobHandle copy = createMob(MobKind::Sheep, {}, random);
    ASSERT_TRUE(mobKindInfo(MobKind::Sheep).readMetadata(*copy, out));
    EXPECT_EQ(static_cast<SheepMob&>(*copy).fleeceColor, 12);
    EXPECT_TRUE(static_cast<SheepMob&>(*copy).sheared);

    MobHandle wolf = createMob(MobKind::Wolf, {}, random);
    auto& w = static_cast<WolfMob&>(*wolf);
    w.tamed = w.sitting = true;
    w.ownerName.assign("alex");
    out.clear();
    ASSERT_EQ(mobKindInfo(MobKind::Wolf).writeMetadata(w, out), 3u);
    // Tamed and sitting share this byte as separate bits, so both set give 5.
    EXPECT_EQ(out[0], (MetadataEntry{16, int8_t{5}}));
    EXPECT_EQ(out[1], (MetadataEntry{17, std::string("alex")}));
    EXPECT_EQ(out[2], (MetadataEntry{18, int32_t{8}}));
    MobHandle other = createMob(MobKind::Wolf, {}, random);
    const std::vector<MetadataEntry> longName{{17, std::string("a name far longer than sixteen")}};
    ASSERT_TRUE(mobKindInfo(MobKind::Wolf).readMetadata(*other, longName));
    EXPECT_EQ(static_cast<WolfMob&>(*other).ownerName.view(), "a name far longe"); // its first 16 bytes

    MobHandle creeper = createMob(MobKind::Creeper, {}, random);
    out.clear();
    ASSERT_EQ(mobKindInfo(MobKind::Creeper).writeMetadata(*creeper, out), 2u);
    EXPECT_EQ(out[0], (MetadataEntry{16, int8_t{-1}}));
    // A list with only some of a kind's entries is accepted; the missing entry 16 is no error.
    ASSERT_TRUE(mobKindInfo(MobKind::Creeper).readMetadata(*creeper, std::vector<MetadataEntry>{{17, int8_t{1}}}));
    EXPECT_TRUE(static_cast<CreeperMob&>(*creeper).powered);

    MobHandle ghast = createMob(MobKind::Ghast, {}, random);
    ASSERT_TRUE(mobKindInfo(MobKind::Ghast).readMetadata(*ghast, std::vector<MetadataEntry>{{16, int8_t{1}}}));
    // The byte is not copied into the counter: a 1 is read as a count of 11.
    EXPECT_EQ(static_cast<GhastMob&>(*ghast).attackCounter, 11);

    MobHandle cow = createMob(MobKind::Cow, {}, random);
    out.clear();
    EXPECT_EQ(mobKindInfo(MobKind::Cow).writeMetadata(*cow, out), 0u);
    // A cow has no values of its own, so even an entry of a plausible key and type is refused.
    EXPECT_FALSE(mobKindInfo(MobKind::Cow).readMetadata(*cow, std::vector<MetadataEntry>{{16, int8_t{1}}}));
}

} // namespace
} // namespace quarrow
