/*
 * Checks the player record from creation to loading. New players come from `newClientPlayer` or
 * `newServerPlayer`, and the tests then set a few fields and call one per-tick update at a time,
 * so that each timer can be followed step by step. The last tests copy a `LevelPlayer` into a
 * player and check which positions, angles and inventory slots arrive.
 */
#include <gtest/gtest.h>

#include "core/player/player.h"
#include "core/stream/level_file.h"
#include "core/world/world.h"

namespace quarrow {
namespace {

TEST(PlayerRecord, ANewWorldsPlayerBeforeTheSpawnSearch) {
    auto p = newClientPlayer();
    EXPECT_EQ(p->base.pos, (Vec3{8, 90, 8}));
    EXPECT_EQ(p->health, 20);
    EXPECT_EQ(p->air, 300);
    EXPECT_EQ(p->portalCooldown, 20);
    EXPECT_EQ(p->base.width, 0.6);
    EXPECT_EQ(p->base.height, 1.8);
    EXPECT_EQ(p->base.stepHeight, 0.5);
    EXPECT_EQ(p->base.nextStepDistance, 1);
    EXPECT_TRUE(p->base.makesStepSounds);
    EXPECT_EQ(p->random.state, GameRandom::kMultiplier); // seeded with 0
    EXPECT_EQ(p->name.view(), "Player"); // the stats file's name, which tamed wolves keep as their owner
    for (const ItemStack& s : p->inventory) EXPECT_FALSE(s.present);
}

TEST(PlayerRecord, AServerPlayerStandsAtTheSpawnWithItsLoginName) {
    World w;
    w.spawnX = 10;
    w.spawnY = 70;
    w.spawnZ = -4;
    auto p = newServerPlayer(w, "a_login_name_of_twenty");
    // The spawn is a block position and the player stands in the middle of it: 10 becomes 10.5 and
    // -4 becomes -3.5, while the height is taken as it is.
    EXPECT_EQ(p->base.pos, (Vec3{10.5, 70, -3.5}));
    // Names are cut after 16 characters, and the view that `addPlayer` fills in carries the same
    // short form.
    EXPECT_EQ(p->name.view(), "a_login_name_of_");
    const EntityId id = addPlayer(w, p);
    EXPECT_EQ(w.playerViews[0].name, "a_login_name_of_");
    EXPECT_EQ(findPlayer(w, id), p.get());
}

TEST(PlayerRecord, EyeSinksWhileSneakingAndRisesStepByStep) {
    auto p = newClientPlayer();
    p->base.sneaking = true;
    updateEyeOffset(*p);
    EXPECT_NEAR(eyePoint(*p).y - p->base.pos.y, 1.42, 1e-12);
    p->base.sneaking = false;
    updateEyeOffset(*p);
    // The offset shrinks to 0.4 of its value with each update, from 0.2 while sneaking to 0.08 and
    // then 0.032. `prevStepOffset` keeps the value from one update earlier.
    EXPECT_DOUBLE_EQ(p->stepOffset, 0.08);
    updateEyeOffset(*p);
    EXPECT_DOUBLE_EQ(p->stepOffset, 0.032);
    EXPECT_DOUBLE_EQ(p->prevStepOffset, 0.08);
}

TEST(PlayerRecord, PortalTimeCrossesOnTheEightiethTickAndThenCoolsDown) {
    auto p = newClientPlayer();
    // A new player starts with a cooldown of 20, which has to be gone before portal time can be
    // tested by itself.
    p->portalCooldown = 0;
    int crossedAt = 0;
    for (int tick = 1; tick <= 100 && crossedAt == 0; ++tick) {
        // The flag is raised again before every update, as standing in the portal would do. The
        // last call below goes without it, and the time falls by 0.05.
        p->inPortal = true;
        if (updatePortalTime(*p)) crossedAt = tick;
    }
    // Eighty equal steps of 0.0125 add up to the full time of 1.
    EXPECT_EQ(crossedAt, 80);
    EXPECT_EQ(p->portalTime, 1.0f);
    EXPECT_EQ(p->portalCooldown, 9); // set to 10, then counted down in the same tick
    updatePortalTime(*p);
    EXPECT_FLOAT_EQ(p->portalTime, 0.95f);
}

TEST(PlayerRecord, ASwingShowsEightFractionsAndEndsOnItsNinthTick) {
    auto p = newClientPlayer();
    // Starting at -1 makes the first update land on step 0, so the fractions run from 0 to 7/8.
    // The ninth update reaches 8, which ends the swing and resets the fraction.
    p->swingProgress = -1;
    p->swinging = true;
    for (int i = 0; i < 8; ++i) {
        updateArmSwing(*p);
        EXPECT_FLOAT_EQ(p->swingFraction, i * 0.125f);
    }
    updateArmSwing(*p);
    EXPECT_FALSE(p->swinging);
    EXPECT_EQ(p->swingFraction, 0.0f);
}

TEST(PlayerRecord, LookAndLevelFile) {
    auto p = newClientPlayer();
    p->yaw = 90;
    const Vec3 look = lookDirection(*p);
    // A yaw of 90 degrees looks along negative x.
    EXPECT_NEAR(look.x, -1, 1e-6);
    EXPECT_NEAR(look.z, 0, 1e-6);

    LevelPlayer saved;
    saved.position = {1.5, 70.1, -2.5};
    saved.yaw = 45;
    saved.pitch = 10;
    saved.health = 12;
    saved.sleeping = true;
    // The numbers are id, damage, slot and count, in that order: the first entry is one item 276
    // with damage 3 in slot 2.
    saved.inventory = {{"", 276, 3, 2, 1}, {"", 310, 0, 103, 1}, {"", 5, 0, 200, 4}};
    loadPlayerFromLevel(*p, saved);
    EXPECT_EQ(p->base.pos, saved.position);
    // The previous position is set as well, so the jump to the saved place does not look like a
    // movement.
    EXPECT_EQ(p->base.prevPos, saved.position);
    EXPECT_EQ(p->bodyYaw, 45.0f);
    EXPECT_EQ(p->prevPitch, 10.0f);
    EXPECT_EQ(p->prevHealth, 12);
    // A player saved asleep is not put back to bed but asked to wake. The bed is found by rounding
    // the position down, so -2.5 gives -3, where cutting off the fraction would give -2.
    EXPECT_TRUE(p->wakeRequested);
    EXPECT_EQ(p->bedPosition, (BlockPos{1, 70, -3}));
    EXPECT_EQ(p->inventory[2], ItemStack::of(276, 1, 3));
    EXPECT_EQ(p->inventory[kInventorySlots], ItemStack::of(310, 1)); // slot 103 is the helmet
    EXPECT_EQ(savedSlotsOf(*p).size(), 2u);                          // slot 200 is no slot
}

// Saved slots past the 36 storage slots and the four armour slots, and ids
// without a row in the block or item table, leave their slots empty.
TEST(PlayerRecord, LevelFileSlotsAndIdsOutsideTheTablesAreDropped) {
    auto p = newClientPlayer();
    LevelPlayer saved;
    // Slots 0, 35 and 100 are valid; 36, 99 and 104 lie just outside the two ranges. The last
    // three entries name valid slots but have an unknown item, an unknown block or a count of 0.
    saved.inventory = {{"", 1, 0, 0, 5},   {"", 1, 0, 35, 5},  {"", 1, 0, 36, 5},  {"", 1, 0, 99, 5},
                       {"", 1, 0, 100, 5}, {"", 1, 0, 104, 5}, {"", 1, 0, 255, 5}, {"", 3000, 0, 1, 1},
                       {"", 250, 0, 2, 1}, {"", 1, 0, 3, 0}};
    loadPlayerFromLevel(*p, saved);
    EXPECT_EQ(p->inventory[0], ItemStack::of(1, 5));
    EXPECT_EQ(p->inventory[35], ItemStack::of(1, 5));
    // Armour is stored in the reverse of the file's order: slot 103 goes to the first place after
    // storage and slot 100 to the fourth.
    EXPECT_EQ(p->inventory[kInventorySlots + 3], ItemStack::of(1, 5)); // slot 100: the boots
    EXPECT_EQ(p->inventory[1], kEmptyStack) << "no item 3000";
    EXPECT_EQ(p->inventory[2], kEmptyStack) << "no block 250";
    EXPECT_EQ(p->inventory[3], kEmptyStack) << "a count of 0";
    // The three that remain are slots 0, 35 and 100.
    EXPECT_EQ(savedSlotsOf(*p).size(), 3u);
}

} // namespace
} // namespace quarrow
