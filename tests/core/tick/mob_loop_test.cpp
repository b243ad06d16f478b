/*
 * Runs the mob loop over hand-placed mobs, often with a copied kind table in which some operations
 * are swapped, so that the loop's own work can be told from that of the mobs. Covered are the
 * order of a mob's operations, removal in peaceful, pushing, riding, drops and the achievement for
 * a kill. The recording table writes to the shared list calls, so a test has to clear it before
 * updating. One push test works out the same result by a plain double loop and compares exactly.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "core/entity/mob_kinds.h"
#include "core/living_world.h"
#include "core/records/player_entity.h"
#include "core/tick/mob_loop.h"

namespace quarrow {
namespace {

using testing::LivingWorld;

// The calls a watched table saw, in order.
std::vector<std::string> calls;

using KindTable = std::array<MobKindInfo, kMobKindCount>;

// The real table with the zombie's operations replaced by ones that record
// their calls: its tick kills it, and it has one drop pending.
KindTable watchedTable() {
    // A copy, so the real table stays as it is for the other tests.
    KindTable t = mobKinds;
    MobKindInfo& z = t[static_cast<size_t>(MobKind::Zombie)];
    z.tick = [](MobBase& m, World&, std::span<const PlayerView>, GameRandom&) -> Result<void> {
        calls.push_back("tick");
        m.health = 0;
        m.dead = true;
        return kOk;
    };
    z.hurt = [](MobBase&, World&, int32_t, const DamageSource&, GameRandom&) {
        calls.push_back("hurt");
        return true;
    };
    z.act = [](MobBase&, const MobActContext&) -> Result<void> {
        calls.push_back("act");
        return kOk;
    };
    z.takeDrop = [](MobBase& m) -> std::optional<MobDrop> {
        calls.push_back("takeDrop");
        // The cast holds because this function sits in the zombie's row.
        auto& zombie = static_cast<ZombieMob&>(m);
        if (zombie.pendingFeathers == 0) return std::nullopt;
        zombie.pendingFeathers = 0;
        // One drop of two: the loop makes two separate items from it. The next call finds nothing
        // pending and returns nullopt, which ends the drops.
        return MobDrop{ItemStack::of(288, 1), 2};
    };
    z.onDeath = [](MobBase&, const MobActContext&) -> Result<void> {
        calls.push_back("onDeath");
        return kOk;
    };
    return t;
}

// A table whose ticks and acts do nothing, so that only the loop's own steps act.
KindTable stillTable() {
    KindTable t = mobKinds;
    // The tick of each kind is replaced; the rest of the row is copied from the real table.
    for (MobKindInfo& row : t) {
        row.tick = [](MobBase&, World&, std::span<const PlayerView>, GameRandom&) -> Result<void> { return kOk; };
    }
    return t;
}

TEST(MobLoop, ADyingMobTicksIsHurtActsDropsAndDiesInThisOrder) {
    LivingWorld w;
    auto& zombie = w.addMob<ZombieMob>(MobKind::Zombie, {0.5, 64, 0.5});
    zombie.pendingFeathers = 1;
    w.put({0, 64, 0}, block::kCactus);
    w.put({0, 65, 0}, block::kCactus);
    calls.clear();
    const KindTable table = watchedTable();
    ASSERT_TRUE(updateMobs(w.world, table));
    // The mob still acts and drops after its tick has killed it. The second takeDrop is the one
    // that returns nothing.
    EXPECT_EQ(calls, (std::vector<std::string>{"tick", "hurt", "act", "takeDrop", "takeDrop", "onDeath"}))
        << "cactus hurts once however many blocks it touches";
    EXPECT_TRUE(w.world.entities.mobs.empty());
    ASSERT_EQ(w.world.entities.items.size(), 2u);
    EXPECT_EQ(w.world.entities.items[0].pickupDelay, 10);
    EXPECT_EQ(w.world.entities.items[0].base.pos, (Vec3{0.5, 64, 0.5}));
}

TEST(MobLoop, PeacefulRemovesHostileKindsWithoutTheirDeath) {
    LivingWorld w;
    w.world.difficulty = 0;
    w.addMob(MobKind::Zombie, {0.5, 64, 0.5});
    w.addMob(MobKind::Slime, {4.5, 64, 0.5});
    w.addMob(MobKind::Pig, {8.5, 64, 0.5});
    w.addMob(MobKind::Squid, {12.5, 64, 0.5});
    w.addMob(MobKind::Ghast, {-8.5, 64, 8.5});
    calls.clear();
    const KindTable table = watchedTable();
    ASSERT_TRUE(updateMobs(w.world, table));
    // The tick marks the zombie dead, yet onDeath is absent. Nothing is pending, so one takeDrop
    // is enough.
    EXPECT_EQ(calls, (std::vector<std::string>{"tick", "act", "takeDrop"}));
    std::vector<MobKind> left;
    for (const MobEntry& e : w.world.entities.mobs) left.push_back(e.kind());
    // The zombie and the ghast are gone, the slime stays, and the rest keep their order.
    EXPECT_EQ(left, (std::vector<MobKind>{MobKind::Slime, MobKind::Pig, MobKind::Squid}));
}

TEST(MobLoop, OverlappingMobsPushEachOtherApart) {
    LivingWorld w;
    MobBase& a = w.addMob(MobKind::Zombie, {0.5, 64, 0.5});
    MobBase& b = w.addMob(MobKind::Zombie, {1.0, 64, 0.5});
    pushApart(a, b);
    // They are 0.5 apart on x: 0.5 / sqrt(0.5) = sqrt(0.5), and 1 / sqrt(0.5) is capped at 1,
    // leaving the factor 0.05.
    const double push = 0.05 * std::sqrt(0.5);
    EXPECT_NEAR(a.base.motion.x, -push, 1e-12);
    EXPECT_NEAR(b.base.motion.x, push, 1e-12);
    EXPECT_NEAR(push, 0.0354, 1e-4);

    // In the loop each of the two pushes the other once.
    a.base.motion = b.base.motion = {};
    const KindTable table = stillTable();
    ASSERT_TRUE(updateMobs(w.world, table));
    EXPECT_NEAR(a.base.motion.x, -2 * push, 1e-12);
    EXPECT_NEAR(b.base.motion.x, 2 * push, 1e-12);

    MobBase& c = w.addMob(MobKind::Pig, {8.5, 64, 8.5});
    // 0.005 apart, below the 0.01 under which no push is made.
    MobBase& d = w.addMob(MobKind::Pig, {8.505, 64, 8.5});
    ASSERT_TRUE(updateMobs(w.world, table));
    EXPECT_EQ(c.base.motion.x, 0.0) << "mobs at one spot stay together";
    EXPECT_EQ(d.base.motion.x, 0.0);
}

// The loop looks for the mobs a mob pushes among its neighbours; the result
// must equal pushing every other overlapping mob of the list in list order,
// while the mobs move in their ticks.
TEST(MobLoop, PushesMatchTheWholeListInListOrder) {
    KindTable table = mobKinds;
    for (MobKindInfo& row : table) {
        row.tick = [](MobBase& m, World&, std::span<const PlayerView>, GameRandom&) -> Result<void> {
            // The step depends on the entity id alone, so the reference loop can repeat it
            // exactly.
            m.base.pos.x += 0.9 * std::sin(m.base.entityId * 1.7);
            m.base.pos.z += 0.9 * std::cos(m.base.entityId * 2.3);
            return kOk;
        };
    }
    LivingWorld w;
    GameRandom r(11);
    for (int i = 0; i < 80; ++i) {
        const auto kind = static_cast<MobKind>(i % kMobKindCount);
        w.addMob(kind, {r.nextDouble() * 12 - 6, 64, r.nextDouble() * 12 - 6});
    }
    struct Copy {
        Vec3 pos, motion;
        double width, height;
        EntityId id;
    };
    std::vector<Copy> ref;
    for (const MobEntry& e : w.world.entities.mobs) {
        ref.push_back(
            {e.mob->base.pos, e.mob->base.motion, e.mob->base.width, e.mob->base.height, e.mob->base.entityId});
    }
    auto boxOf = [](const Copy& c) {
        return Box{c.pos.x - c.width / 2, c.pos.y, c.pos.z - c.width / 2, c.pos.x + c.width / 2, c.pos.y + c.height,
                   c.pos.z + c.width / 2};
    };
    // Each mob moves when its turn comes, so those before it have already moved and those after it
    // have not. Moving all of them first would give other overlaps.
    for (size_t i = 0; i < ref.size(); ++i) {
        Copy& m = ref[i];
        m.pos.x += 0.9 * std::sin(m.id * 1.7);
        m.pos.z += 0.9 * std::cos(m.id * 2.3);
        Box reach = boxOf(m);
        // The reach grows by 0.2 sideways and not in height.
        reach.minX -= 0.2, reach.maxX += 0.2, reach.minZ -= 0.2, reach.maxZ += 0.2;
        for (size_t j = 0; j < ref.size(); ++j) {
            if (j == i || !reach.intersects(boxOf(ref[j]))) continue;
            double dx = m.pos.x - ref[j].pos.x, dz = m.pos.z - ref[j].pos.z;
            // The larger of the two axis distances, not the straight-line one.
            const double d = std::max(std::abs(dx), std::abs(dz));
            if (d < 0.01) continue;
            const double s = std::sqrt(d);
            dx /= s, dz /= s;
            // The cap applies below distance 1: for dx 0.25, s is 0.5 and the push 0.5 * 0.05 =
            // 0.025. Beyond it the push along the longer axis stays 0.05: for dx 1.44, s is 1.2
            // and the push 1.2 / 1.2 * 0.05.
            const double k = std::min(1 / s, 1.0) * 0.05;
            ref[j].motion.x -= dx * k, ref[j].motion.z -= dz * k;
            m.motion.x += dx * k, m.motion.z += dz * k;
        }
    }
    ASSERT_TRUE(updateMobs(w.world, table));
    for (size_t i = 0; i < ref.size(); ++i) {
        // Exact comparison: floating-point sums depend on the order of their terms, so pushes made
        // in another order can fail here.
        EXPECT_EQ(w.world.entities.mobs[i].mob->base.motion, ref[i].motion) << i;
    }
}

TEST(MobLoop, ASkeletonRidesItsSpiderAndNeverPushesIt) {
    LivingWorld w;
    MobBase& spider = w.addMob(MobKind::Spider, {0.5, 64, 0.5});
    MobBase& skeleton = w.addMob(MobKind::Skeleton, {0.8, 64, 0.5});
    // Without this link the two, 0.3 apart, would push each other.
    skeleton.rideLinkId = spider.base.entityId;
    skeleton.base.motion = {0.1, 0.2, 0.3};
    const KindTable table = stillTable();
    ASSERT_TRUE(updateMobs(w.world, table));
    EXPECT_EQ(spider.base.motion, (Vec3{}));
    // The rider is set on its mount's x and z at y 64.175, and its own motion is cleared.
    EXPECT_EQ(skeleton.base.pos, (Vec3{0.5, 64 + 0.675 - 0.5, 0.5}));
    EXPECT_EQ(skeleton.base.motion, (Vec3{}));

    spider.dead = true;
    ASSERT_TRUE(updateMobs(w.world, table));
    EXPECT_EQ(skeleton.rideLinkId, 0u) << "a rider whose mount died loses its link in the same tick";
}

TEST(MobLoop, PendingDropsBecomeItemsEachWithItsOwnMotion) {
    LivingWorld w;
    auto& pig = w.addMob<PigMob>(MobKind::Pig, {0.5, 64, 0.5});
    pig.pendingPork = 3;
    ASSERT_TRUE(updateMobs(w.world));
    const auto& items = w.world.entities.items;
    // Three pork make three items of one, not one stack of three.
    ASSERT_EQ(items.size(), 3u);
    for (const ItemEntity& item : items) {
        EXPECT_EQ(item.stack, ItemStack::of(319, 1));
        EXPECT_EQ(item.base.motion.y, 0.2);
        EXPECT_EQ(item.fireTicks, 0);
        EXPECT_EQ(item.base.entityId, 0u) << "ids come at the end of the tick";
    }
    EXPECT_NE(items[0].base.motion.x, items[1].base.motion.x);
    EXPECT_EQ(pig.pendingPork, 0);
}

TEST(MobLoop, AMonsterKilledByAPlayersHitEarnsTheHunterAchievement) {
    LivingWorld w;
    auto player = w.addPlayerAt({3.5, 64, 0.5});
    MobBase& zombie = w.addMob(MobKind::Zombie, {0.5, 64, 0.5});
    MobBase& pig = w.addMob(MobKind::Pig, {6.5, 64, 6.5});
    for (MobBase* m : {&zombie, &pig}) {
        m->health = 0;
        m->dead = true;
        m->lastDamageSource.hasPosition = true;
        m->lastDamageSource.attackerId = player->base.entityId;
    }
    ASSERT_TRUE(updateMobs(w.world));
    // Equality, so the pig's death, credited to the same player, must bring no other achievement.
    EXPECT_EQ(player->pendingAchievements, kPendingKillEnemy);
    EXPECT_TRUE(w.world.entities.mobs.empty());
}

} // namespace
} // namespace quarrow
