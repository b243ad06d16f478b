/*
 * Checks how a player breaks blocks, digs over time, picks an entity in view, attacks it and drops
 * items. The fixture bundles a world, a player and the client's state into one actions object;
 * most tests pass it to the functions and read the results from those shared parts. The harvest
 * tests call the last step of digging directly, so no progress has to build up first. With a
 * recording link attached the same calls act as a connected client: messages are sent, and blocks
 * and mobs are left for the server to change.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/entity/world_effects.h"
#include "core/living_world.h"
#include "core/player/attack_dig.h"
#include "core/player/player.h"
#include "core/player/player_drops.h"
#include "core/player/recording_link.h"
#include "core/player/stats.h"
#include "core/player/target_picking.h"
#include "core/records/player_entity.h"

namespace quarrow {
namespace {

using testing::LivingWorld;
using testing::RecordingLink;

// A player at the origin's corner, looking along +z from eye height 65.62.
struct Hand {
    LivingWorld w;
    std::shared_ptr<PlayerEntity> player = w.addPlayerAt({0.5, 64, 0.0});
    ClientActionState client;
    // The actions object is built from the three members above it, so it has to be declared after
    // them.
    PlayerActions actions{w.world, *player, client};

    // Digging in the air is five times slower, so the footing is fixed here rather than left to
    // the world.
    Hand() { player->base.onGround = true; }
    void hold(uint16_t id, uint16_t damage = 0) { player->inventory[0] = ItemStack::of(id, 1, damage); }
    std::vector<ItemStack> drops() const {
        std::vector<ItemStack> out;
        for (const ItemEntity& i : w.world.entities.items) out.push_back(i.stack);
        return out;
    }
};

TEST(Harvest, WhichToolsMakeWhichBlocksDrop) {
    struct Case {
        uint8_t block;
        uint16_t tool; // 0: bare hand
        std::vector<ItemStack> drops;
    };
    // The ore and obsidian rows come in pairs around the limit: iron ore gives nothing with 270
    // but drops with 274, gold ore needs 257 where 274 fails, and obsidian needs 278 where 257
    // fails.
    const std::vector<Case> cases = {
        {block::kStone, 0, {}},
        {block::kStone, 270, {ItemStack::of(block::kCobblestone, 1)}},
        {block::kDirt, 0, {ItemStack::of(block::kDirt, 1)}},
        {block::kIronOre, 270, {}},
        {block::kIronOre, 274, {ItemStack::of(block::kIronOre, 1)}},
        {block::kGoldOre, 274, {}},
        {block::kGoldOre, 257, {ItemStack::of(block::kGoldOre, 1)}},
        {block::kObsidian, 257, {}},
        {block::kObsidian, 278, {ItemStack::of(block::kObsidian, 1)}},
        {block::kSnowLayer, 0, {}},
        {block::kSnowLayer, 269, {ItemStack::of(332, 1)}},
        {block::kStone, 267, {}}, // a sword digs no stone
    };
    for (const Case& c : cases) {
        Hand h;
        if (c.tool != 0) h.hold(c.tool);
        const BlockPos p{0, 64, 2};
        h.w.put(p, c.block);
        ASSERT_TRUE(finishBreakingBlock(h.actions, p, c.block));
        EXPECT_EQ(blockIdAt(h.w.world, p), block::kAir);
        EXPECT_EQ(h.drops(), c.drops) << int(c.block) << " with " << c.tool;
    }
}

TEST(Harvest, ToolsWearByKind) {
    struct Case {
        uint16_t tool;
        uint8_t block;
        uint16_t wear;
    };
    // Wear depends on the pair of tool and block: 359 loses 1 on leaves but nothing on dirt, and
    // the sword loses 2 on dirt.
    for (Case c : {Case{267, block::kDirt, 2}, Case{290, block::kDirt, 0}, Case{270, block::kStone, 1},
                   Case{359, block::kLeaves, 1}, Case{359, block::kDirt, 0}}) {
        Hand h;
        h.hold(c.tool);
        h.w.put({0, 64, 2}, c.block);
        ASSERT_TRUE(finishBreakingBlock(h.actions, {0, 64, 2}, c.block));
        EXPECT_EQ(h.player->inventory[0].damage, c.wear) << c.tool;
    }
    Hand h;
    h.hold(270, 59); // a wooden pickaxe with one use left
    h.w.put({0, 64, 2}, block::kStone);
    ASSERT_TRUE(finishBreakingBlock(h.actions, {0, 64, 2}, block::kStone));
    EXPECT_FALSE(h.player->inventory[0].present) << "worn out, it breaks";
}

TEST(Harvest, TheStatisticsCountWhatIsMinedWornAndBroken) {
    struct Case {
        uint8_t block;
        uint16_t tool;   // 0: bare hand
        uint8_t minedAs; // 0: nothing counted
    };
    // Stone broken by hand counts nothing, as it yields nothing. Grass counts as dirt and the
    // lantern as a pumpkin, so the key is not always the broken block's own.
    for (Case c : {Case{block::kDirt, 0, block::kDirt}, Case{block::kStone, 0, 0}, Case{block::kGrass, 0, block::kDirt},
                   Case{block::kJackOLantern, 0, block::kPumpkin}, Case{block::kStone, 270, block::kStone}}) {
        Hand h;
        StatMap stats;
        h.actions.stats = &stats;
        if (c.tool != 0) h.hold(c.tool);
        h.w.put({0, 64, 2}, c.block);
        ASSERT_TRUE(finishBreakingBlock(h.actions, {0, 64, 2}, c.block));
        // Where no count is due, the block's own key is looked up, so a count wrongly made under
        // it would show.
        const auto mined = stats.find(StatKey::mined(c.minedAs == 0 ? c.block : c.minedAs));
        EXPECT_EQ(mined.value_or(0), c.minedAs == 0 ? 0 : 1) << int(c.block);
        EXPECT_EQ(stats.find(StatKey::used({c.tool, true})).value_or(0), c.tool == 0 ? 0 : 1) << int(c.block);
    }
    Hand h;
    StatMap stats;
    h.actions.stats = &stats;
    h.hold(270, 59); // one use left
    h.w.put({0, 64, 2}, block::kStone);
    ASSERT_TRUE(finishBreakingBlock(h.actions, {0, 64, 2}, block::kStone));
    EXPECT_EQ(stats.find(StatKey::broken({270, true})).value_or(0), 1);
}

TEST(Harvest, TntPrimedOnBreakWaitsForTheNextDrain) {
    for (uint8_t meta : {uint8_t{0}, uint8_t{1}}) {
        Hand h;
        h.w.put({0, 64, 2}, block::kTnt, meta);
        ASSERT_TRUE(finishBreakingBlock(h.actions, {0, 64, 2}, block::kTnt));
        // Breaking leaves the primed entity waiting; drainWorldEffects is the step that adds it to
        // the world. With metadata 0 no TNT is primed and the block drops as an item instead.
        EXPECT_TRUE(h.w.world.entities.primedTnt.empty());
        ASSERT_TRUE(drainWorldEffects(h.w.world));
        if (meta == 1) {
            ASSERT_EQ(h.w.world.entities.primedTnt.size(), 1u);
            EXPECT_EQ(h.w.world.entities.primedTnt[0].fuse, 80);
            EXPECT_EQ(h.w.count("random.fuse"), 1u);
            EXPECT_TRUE(h.drops().empty());
        } else {
            EXPECT_TRUE(h.w.world.entities.primedTnt.empty());
            EXPECT_EQ(h.drops(), (std::vector<ItemStack>{ItemStack::of(block::kTnt, 1)}));
        }
    }
}

TEST(Harvest, RipeCropsScatterUpToThreeSeeds) {
    Hand h;
    h.w.put({0, 64, 2}, block::kCrops, 7);
    ASSERT_TRUE(finishBreakingBlock(h.actions, {0, 64, 2}, block::kCrops));
    const auto drops = h.drops();
    // The first stack is the crop itself and up to three seeds follow, which makes 1 to 4 stacks
    // whatever the random draws.
    ASSERT_GE(drops.size(), 1u);
    ASSERT_LE(drops.size(), 4u);
    EXPECT_EQ(drops[0], ItemStack::of(296, 1));
    for (size_t i = 1; i < drops.size(); ++i) EXPECT_EQ(drops[i], ItemStack::of(295, 1));
}

TEST(Harvest, ABrokenFurnaceSpillsItsSlotsAndClosesItsScreen) {
    Hand h;
    h.hold(270);
    const BlockPos p{0, 64, 2};
    h.w.put(p, block::kFurnace);
    FurnaceTile furnace;
    // Slot 1 stays empty and must add no stack. The contents spill in slot order, before the
    // furnace's own item.
    furnace.slots[0] = ItemStack::of(block::kIronOre, 3);
    furnace.slots[2] = ItemStack::of(265, 2);
    h.w.world.furnaceTiles[p] = furnace;
    // The open screen refers to the tile by its position, so it must be closed when the tile goes.
    h.client.containers.openFurnace = p;
    ASSERT_TRUE(finishBreakingBlock(h.actions, p, block::kFurnace));
    EXPECT_FALSE(h.client.containers.openFurnace.has_value());
    EXPECT_FALSE(h.w.world.furnaceTiles.contains(p));
    EXPECT_EQ(h.drops(), (std::vector<ItemStack>{ItemStack::of(block::kIronOre, 3), ItemStack::of(265, 2),
                                                 ItemStack::of(block::kFurnace, 1)}));
}

TEST(Digging, ProgressByHardnessToolAndFooting) {
    Hand h;
    // Progress per tick is speed / hardness / 30 when the tool can harvest the block and speed /
    // hardness / 100 when it cannot: dirt by hand gives 1/15, stone by hand 1/150. Tool 274 has
    // speed 4 on stone, for about 0.089, and in the air a fifth of that.
    EXPECT_FLOAT_EQ(digProgressPerTick(h.w.world, *h.player, block::kDirt), 1.0f / 0.5f / 30.0f);
    EXPECT_FLOAT_EQ(digProgressPerTick(h.w.world, *h.player, block::kStone), 1.0f / 1.5f / 100.0f);
    h.hold(274);
    EXPECT_FLOAT_EQ(digProgressPerTick(h.w.world, *h.player, block::kStone), 4.0f / 1.5f / 30.0f);
    h.player->base.onGround = false;
    EXPECT_FLOAT_EQ(digProgressPerTick(h.w.world, *h.player, block::kStone), 4.0f / 5.0f / 1.5f / 30.0f);
    EXPECT_EQ(digProgressPerTick(h.w.world, *h.player, block::kBedrock), 0.0f);
    EXPECT_EQ(digSpeed(ItemStack::of(359, 1), block::kWool), 5.0f);
    EXPECT_EQ(digSpeed(ItemStack::of(359, 1), block::kWeb), 15.0f);
    EXPECT_EQ(digSpeed(ItemStack::of(276, 1), block::kDirt), 1.5f);
    EXPECT_EQ(digSpeed(ItemStack::of(285, 1), block::kStone), 12.0f);
}

TEST(Digging, HoldingTheButtonDigsTheBlockInViewUntilItBreaks) {
    Hand h;
    // The eye height 65.62 lies within the block at y 65, so the straight look hits it.
    const BlockPos p{0, 65, 2};
    h.w.put(p, block::kDirt);
    float progress = 0;
    int expected = 0;
    // The expected count repeats the float additions of 1/15 instead of assuming 15, because
    // rounding could leave the sum just short of 1.
    while (progress < 1) {
        progress += 1.0f / 0.5f / 30.0f;
        ++expected;
    }
    int ticks = 0;
    while (blockIdAt(h.w.world, p) != block::kAir && ticks < 100) {
        ASSERT_TRUE(continueDigging(h.actions));
        ++ticks;
    }
    EXPECT_EQ(ticks, expected);
    EXPECT_EQ(h.client.dig, DigState{});
    EXPECT_EQ(h.drops(), (std::vector<ItemStack>{ItemStack::of(block::kDirt, 1)}));
}

TEST(Digging, WhileConnectedTheServerIsToldAndTheBlockStays) {
    Hand h;
    RecordingLink link;
    h.actions.link = &link;
    h.hold(270);
    const BlockPos p{0, 65, 2};
    h.w.put(p, block::kDirt);
    // Progress is preset to 0.99; one more tick adds at least 1/15 and passes 1, so a single call
    // finishes the block.
    h.client.dig = {p.x, p.y, p.z, 0.99f, 3, true};
    ASSERT_TRUE(continueDigging(h.actions));
    EXPECT_EQ(link.sent, (std::vector<std::string>{"dig 2 0,65,2 face 1"}));
    EXPECT_EQ(blockIdAt(h.w.world, p), block::kDirt);
    EXPECT_EQ(h.client.dig, DigState{});
    // Wear is applied on the client at once, unlike the removal of the block.
    EXPECT_EQ(h.player->inventory[0].damage, 1);
}

TEST(Picking, TheEntityReachEndsAtTheBlockInView) {
    struct Case {
        const char* name;
        double zombieZ;
        bool wall;
        bool dying;
        bool picked;
    };
    // The eye is at z 0 and the reach is 3. The box is tested 0.4 deep on each side of the
    // zombie's centre: at 3.35 it starts at 2.95 and is hit, at 3.45 it starts at 3.05 and is not.
    // The wall's face at z 2 shortens the reach to 2, which a box starting exactly there still
    // meets.
    const Case cases[] = {
        {"in reach", 2.9, false, false, true},
        {"behind a wall 2 away", 2.9, true, false, false},
        {"grown box starts at 2.95", 3.35, false, false, true},
        {"grown box starts past 3", 3.45, false, false, false},
        {"dying", 2.9, false, true, false},
        {"grown box starts at the wall", 2.4, true, false, true},
    };
    for (const Case& c : cases) {
        Hand h;
        if (c.wall) h.w.put({0, 65, 2}, block::kStone);
        MobBase& zombie = h.w.addMob(MobKind::Zombie, {0.5, 64, c.zombieZ});
        if (c.dying) zombie.health = 0;
        const auto target = pickTarget(h.w.world, *h.player);
        EXPECT_EQ(target.has_value(), c.picked) << c.name;
        if (target) {
            EXPECT_EQ(*target, (EntityTarget{zombie.base.entityId, TargetKind::Mob})) << c.name;
        }
    }
}

TEST(Picking, FromInsideABoatTheMobBeyondIsPicked) {
    Hand h;
    BoatEntity boat;
    boat.base = newEntityBase({0.5, 64.5, 0.0}, 1.5, 0.6);
    boat.base.entityId = 50;
    h.w.world.entities.boats.push_back(boat);
    MobBase& zombie = h.w.addMob(MobKind::Zombie, {0.5, 64, 2.4});
    // A ray that starts inside a box enters it at distance 0: x 0.5, y 65.62 and z 0 all lie
    // within the bounds.
    EXPECT_EQ(rayEntersBox(eyePoint(*h.player), {0, 0, 1}, {0, 65, -1, 1, 66, 1}, 3), 0.0);
    const auto target = pickTarget(h.w.world, *h.player);
    ASSERT_TRUE(target.has_value());
    EXPECT_EQ(target->entityId, zombie.base.entityId);
}

TEST(Attack, AFallingHitDealsOneMoreAndAClickOnAirCoolsDown) {
    Hand h;
    MobBase& zombie = h.w.addMob(MobKind::Zombie, {0.5, 64, 2});
    ASSERT_TRUE(attackOrDig(h.actions));
    EXPECT_EQ(zombie.health, 19);
    EXPECT_TRUE(h.player->swinging);
    // Resistance left from the first hit would get in the way of the second, so it is cleared.
    zombie.hurtResistance = 0;
    // Downward motion makes this a falling hit, though the fixture marked the player as on the
    // ground. It adds 1 to the sword's 8, and 19 becomes 10.
    h.player->base.motion.y = -0.1;
    h.hold(267);
    StatMap stats;
    h.actions.stats = &stats;
    ASSERT_TRUE(attackOrDig(h.actions));
    EXPECT_EQ(zombie.health, 19 - 9);
    EXPECT_EQ(stats.find(StatKey::general(GeneralStat::DamageDealt)), 9);

    Hand air;
    ASSERT_TRUE(attackOrDig(air.actions));
    EXPECT_EQ(air.client.clickCooldown, 10);
    // The swing from the first click is cleared so that a second one would show.
    air.player->swinging = false;
    ASSERT_TRUE(attackOrDig(air.actions));
    EXPECT_FALSE(air.player->swinging) << "clicks do nothing while cooling down";
}

TEST(Attack, APaintingComesOffTheWallAsAnItem) {
    Hand h;
    PaintingEntity painting;
    painting.pos = {0.5, 65.5, 2.0};
    painting.box = {0, 65, 1.9, 1, 66, 2.0};
    painting.entityId = 60;
    h.w.world.entities.paintings.push_back(painting);
    ASSERT_TRUE(attackOrDig(h.actions));
    EXPECT_TRUE(h.w.world.entities.paintings.empty());
    ASSERT_EQ(h.drops(), (std::vector<ItemStack>{ItemStack::of(321, 1)}));
    EXPECT_EQ(h.w.world.entities.items[0].base.pos, painting.pos);
}

TEST(Attack, WhileConnectedAHitIsOnlySent) {
    Hand h;
    RecordingLink link;
    h.actions.link = &link;
    MobBase& zombie = h.w.addMob(MobKind::Zombie, {0.5, 64, 2});
    ASSERT_TRUE(attackOrDig(h.actions));
    // The swing goes out before the attack, and the health below stays at 20 because the damage is
    // the server's to deal.
    EXPECT_EQ(link.sent, (std::vector<std::string>{"swing", "attack " + std::to_string(zombie.base.entityId)}));
    EXPECT_EQ(zombie.health, 20);
}

TEST(PlayerDrops, TheDropKeyThrowsOneAndASlotScattersWhole) {
    Hand h;
    h.player->inventory[0] = ItemStack::of(block::kDirt, 5);
    ASSERT_TRUE(dropSelectedItem(h.w.world, *h.player));
    EXPECT_EQ(h.player->inventory[0].count, 4);
    ASSERT_EQ(h.drops(), (std::vector<ItemStack>{ItemStack::of(block::kDirt, 1)}));
    EXPECT_EQ(h.w.world.entities.items[0].pickupDelay, 40);
    EXPECT_DOUBLE_EQ(h.w.world.entities.items[0].base.pos.y, 64 + 1.44);

    h.player->inventory[39] = ItemStack::of(313, 1);
    ASSERT_TRUE(dropSlot(h.w.world, *h.player, 39));
    EXPECT_FALSE(h.player->inventory[39].present);
    EXPECT_EQ(h.w.world.entities.items.back().stack, ItemStack::of(313, 1));
    h.player->inventory[1] = {};
    h.player->selectedSlot = 1;
    // Dropping from an empty slot succeeds and adds nothing, so the two earlier items remain the
    // only ones.
    ASSERT_TRUE(dropSelectedItem(h.w.world, *h.player));
    EXPECT_EQ(h.w.world.entities.items.size(), 2u);
}

} // namespace
} // namespace quarrow
