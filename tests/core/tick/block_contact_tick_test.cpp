/*
 * Checks how blocks answer entities that overlap them or step on them, mostly by running whole
 * ticks on a small world. Touching is judged by position and shows in a plate's metadata, 1 when
 * pressed. A step is handed over in two fields of the entity, `stepped` and `steppedBlock`, which
 * the tick consumes, so a test must set them before each tick that should see a step. Two tests
 * call the underlying functions directly, and the last one fixes where both steps come in the
 * tick.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/entity/block_contact.h"
#include "core/living_world.h"
#include "core/records/entity_records.h"
#include "core/tick/world_tick.h"

namespace quarrow {
namespace {

using testing::LivingWorld;

constexpr BlockPos kUnderfoot{4, 63, 4}; // a floor block

// A world with one player far from the test spot, so the tick runs.
struct ContactWorld {
    // `w` has to be declared before `player`, whose initializer uses it.
    LivingWorld w;
    std::shared_ptr<PlayerEntity> player = w.addPlayerAt({-12.5, 64, -12.5});
};

TEST(Touching, PlatesUnderAMobOrAnItemArePressedByTheTick) {
    struct Case {
        std::string name;
        uint8_t plate;
        bool mob; // else a dropped item
        bool pressed;
    };
    const std::vector<Case> cases = {
        {"a mob on a stone plate", block::kStonePlate, true, true},
        {"a mob on a wooden plate", block::kWoodPlate, true, true},
        {"an item on a wooden plate", block::kWoodPlate, false, true},
        {"an item on a stone plate", block::kStonePlate, false, false},
    };
    const BlockPos plate = above(kUnderfoot);
    for (const Case& c : cases) {
        ContactWorld t;
        t.w.put(plate, c.plate);
        // The feet are at the bottom of the plate's own cell, in the middle of it.
        const Vec3 on{plate.x + 0.5, plate.y + 0.0, plate.z + 0.5};
        if (c.mob) {
            t.w.addMob(MobKind::Pig, on);
        } else {
            t.w.world.entities.items.push_back(newItemEntity(on, ItemStack::of(block::kDirt, 1), {}, 0, 10));
        }
        ASSERT_TRUE(tickWorld(t.w.world)) << c.name;
        EXPECT_EQ(blockMetadataAt(t.w.world, plate), c.pressed ? 1 : 0) << c.name;
    }
}

TEST(Touching, ABoxRestingOnABlockDoesNotReachIntoIt) {
    LivingWorld w;
    const BlockPos plate = above(kUnderfoot);
    w.put(plate, block::kWoodPlate);
    // The item lies in the plate's cell throughout, so the three results differ only by how far
    // down the given box reaches.
    w.world.entities.items.push_back(newItemEntity({4.5, 64.2, 4.5}, ItemStack::of(block::kDirt, 1), {}, 0, 10));
    const Box resting{4.2, 65.0, 4.2, 4.8, 66.0, 4.8};
    ASSERT_TRUE(touchBlocksInBox(w.world, resting));
    EXPECT_EQ(blockMetadataAt(w.world, plate), 0);
    // This box reaches 0.001 into the cell, which the shrinking removes; the last one reaches 0.1
    // and does press the plate.
    const Box sunk{4.2, 64.999, 4.2, 4.8, 66.0, 4.8};
    ASSERT_TRUE(touchBlocksInBox(w.world, sunk));
    EXPECT_EQ(blockMetadataAt(w.world, plate), 0) << "within the hair the shrinking takes off";
    ASSERT_TRUE(touchBlocksInBox(w.world, {4.2, 64.9, 4.2, 4.8, 66.0, 4.8}));
    EXPECT_EQ(blockMetadataAt(w.world, plate), 1);
}

TEST(Walking, AMobStampingOnFarmlandTramplesItSoonerOrLater) {
    ContactWorld t;
    t.w.put(kUnderfoot, block::kFarmland);
    MobBase& pig = t.w.addMob(MobKind::Pig, {4.5, 64, 4.5});
    int steps = 0;
    // Trampling is a matter of chance, so the step is repeated. The limit of 100 ends the loop if
    // it never happens.
    while (blockIdAt(t.w.world, kUnderfoot) == block::kFarmland && steps < 100) {
        pig.base.stepped = true;
        pig.base.steppedBlock = kUnderfoot;
        ASSERT_TRUE(tickWorld(t.w.world));
        EXPECT_FALSE(pig.base.stepped) << "the tick takes the step";
        ++steps;
    }
    EXPECT_EQ(blockIdAt(t.w.world, kUnderfoot), block::kDirt);
    EXPECT_LT(steps, 100);
}

TEST(Walking, AnInactivePlayersStepIsForgottenUnanswered) {
    ContactWorld t;
    t.w.put(kUnderfoot, block::kRedstoneOre);
    t.w.world.players[0].active = false;
    t.player->base.stepped = true;
    t.player->base.steppedBlock = kUnderfoot;
    ASSERT_TRUE(tickWorld(t.w.world));
    // The flag is cleared although the ore did not react, so an old step cannot take effect once
    // the player is active again.
    EXPECT_FALSE(t.player->base.stepped);
    EXPECT_EQ(blockIdAt(t.w.world, kUnderfoot), block::kRedstoneOre);
}

TEST(Walking, RedstoneOreGlowsUnderfootAndGoesOutAgain) {
    ContactWorld t;
    t.w.put(kUnderfoot, block::kRedstoneOre);
    t.player->base.stepped = true;
    t.player->base.steppedBlock = kUnderfoot;
    ASSERT_TRUE(tickWorld(t.w.world));
    EXPECT_EQ(blockIdAt(t.w.world, kUnderfoot), block::kGlowingRedstoneOre);
    size_t specks = 0;
    // Counts dust alone, since other kinds of particle may be in the list.
    for (const Particle& p : t.w.world.entities.particles) specks += p.kind == ParticleKind::Dust;
    EXPECT_EQ(specks, 2u) << "only the faces above and below the floor are uncovered";
    // No further step is set, so nothing lights the ore again and it has 40 ticks to go out.
    for (int i = 0; i < 40; ++i) ASSERT_TRUE(tickWorld(t.w.world));
    EXPECT_EQ(blockIdAt(t.w.world, kUnderfoot), block::kRedstoneOre);
}

TEST(Walking, OreWithOpaqueCubesOnEverySideShowsNoSpecks) {
    LivingWorld w;
    const BlockPos ore{4, 60, 4};
    // A cube of 3 by 3 by 3 stone with the ore in its centre covers all six faces.
    w.fill({3, 59, 3}, {5, 61, 5}, block::kStone);
    w.put(ore, block::kRedstoneOre);
    redstoneOreParticles(w.world, ore);
    EXPECT_TRUE(w.world.entities.particles.empty());
    w.put(above(ore), block::kGlass);
    redstoneOreParticles(w.world, ore);
    // The list was empty before this call and no tick ran in between, so the one speck comes from
    // the uncovered top face.
    EXPECT_EQ(w.world.entities.particles.size(), 1u) << "glass is no opaque cube";
}

TEST(WorldTickSteps, WalkingAndTouchingComeBetweenTheLightningBoltsAndPortals) {
    std::vector<std::string> names;
    for (const WorldTickStep& s : worldTickSteps()) names.emplace_back(s.name);
    // Gives a step's index by its name. The checks below ask for direct neighbours, so inserting
    // another step among these four fails the test even if their order is kept.
    auto at = [&](std::string_view n) { return std::find(names.begin(), names.end(), n) - names.begin(); };
    EXPECT_EQ(at("walking"), at("lightning bolts") + 1);
    EXPECT_EQ(at("touching"), at("walking") + 1);
    EXPECT_EQ(at("portal contact"), at("touching") + 1);
}

} // namespace
} // namespace quarrow
