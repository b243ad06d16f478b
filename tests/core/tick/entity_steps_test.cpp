/*
 * Pins the order of the steps in a world tick, then runs whole ticks to show what that order means
 * for entities. One test queues a dispenser shot and follows the arrow over several ticks; another
 * breaks a boat and looks for the rider's release and the drops within a single tick.
 */
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "core/entity/boats.h"
#include "core/entity/mob_kinds.h"
#include "core/living_world.h"
#include "core/records/entity_store.h"
#include "core/records/player_entity.h"
#include "core/registry/item_ids.h"
#include "core/tick/world_tick.h"

namespace quarrow {
namespace {

using testing::kFloorY;
using testing::LivingWorld;

TEST(WorldTickSteps, TheEntityStepsRunInTheirPlaces) {
    std::vector<std::string_view> names;
    for (const WorldTickStep& step : worldTickSteps()) names.push_back(step.name);
    const std::vector<std::string_view> expected = {
        "tick count",
        "player views",
        "boats",
        "minecarts",
        "fishing hooks",
        "arrows",
        "fireballs",
        "throwables",
        "dropped items",
        "primed tnt",
        "falling blocks",
        "weather",
        "chunk updates",
        "lightning strikes",
        "lightning bolts",
        "walking",
        "touching",
        "portal contact",
        "scheduled ticks",
        "tile entities",
        "world effects",
        "player views again",
        "mobs",
        "sleeping",
        "natural spawning",
        "paintings",
        "entity ids",
        "time and sky",
    };
    EXPECT_EQ(names, expected);
}

// What a dispenser shoots is a real arrow: made by the world effects of
// one tick, it flies in the next ones and hits the zombie in its way.
TEST(WorldTickSteps, ADispensedArrowFliesAndHits) {
    LivingWorld w;
    auto player = w.addPlayerAt({-20.5, kFloorY + 1, -20.5});
    MobBase& zombie = w.addMob(MobKind::Zombie, {3.5, kFloorY + 1, 0.5});
    const BlockPos dispenser{0, kFloorY + 1, 0};
    w.put(dispenser, block::kDispenser, 5);
    // Queued by hand, so no redstone is needed. The 1, 0 is the direction: along x, towards the
    // zombie at x 3.5.
    w.world.pendingDispenserShots.push_back({dispenser, 1, 0, ItemStack::of(item::kArrow, 1)});
    ASSERT_TRUE(tickWorld(w.world));
    ASSERT_EQ(w.world.entities.arrows.size(), 1u);
    EXPECT_NE(w.world.entities.arrows[0].base.entityId, 0u) << "it took its id in the tick it was made";
    // Read after the first tick, so the 4 lost below are lost during the arrow's flight.
    const int32_t before = zombie.health;
    // Stops as soon as the arrow is gone; five ticks are the limit for it to arrive.
    for (int t = 0; t < 5 && !w.world.entities.arrows.empty(); ++t) ASSERT_TRUE(tickWorld(w.world));
    EXPECT_TRUE(w.world.entities.arrows.empty());
    EXPECT_EQ(zombie.health, before - 4);
    (void)player;
}

TEST(WorldTickSteps, ABoatBrokenInATickLetsItsRiderGoInThatTick) {
    LivingWorld w;
    auto player = w.addPlayerAt({0.5, kFloorY + 1, 0.5});
    // The wall's face is 0.8 from the boat's centre and the boat moves 0.3 a tick, so the crash in
    // this one tick comes from the boat's width reaching it.
    w.fill({2, kFloorY + 1, -8}, {2, kFloorY + 6, 8}, block::kStone);
    BoatEntity& boat = spawnBoat(w.world.entities, {1.2, kFloorY + 3, 0.5});
    boat.base.motion = {0.3, 0, 0.3};
    player->ridingEntityId = boat.base.entityId;
    ASSERT_TRUE(tickWorld(w.world));
    EXPECT_TRUE(w.world.entities.boats.empty());
    EXPECT_EQ(player->ridingEntityId, 0u);
    EXPECT_EQ(w.world.entities.items.size(), 5u) << "three planks and two sticks";
}

} // namespace
} // namespace quarrow
