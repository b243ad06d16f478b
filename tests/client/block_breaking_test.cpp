/*
 * Drives block breaking one tick at a time against a small world and checks how long a dig takes
 * and what it leaves behind. The fixture builds the chunks, the floor and the player; a test then
 * places blocks, fills the first inventory slot and runs the update once per tick while the attack
 * button counts as held. Progress lives in app.actions.dig and carries over from tick to tick, so
 * the table of cases clears it between digs. Results are read from the blocks, the entity lists,
 * the inventory and the recorded sound names.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "client/app/block_breaking.h"
#include "client/input_fixture.h"
#include "core/entity/chunk_entities.h"
#include "core/registry/block_ids.h"
#include "core/registry/item_ids.h"

namespace quarrow::test {
namespace {

// The player at (0.5, 64, 0) on a stone floor, looking along +z at the
// block (0, 65, 2), the button held.
class DiggingTest : public InputTest {
protected:
    // Two cells ahead of the cell that holds the eyes, (0, 65, 0), which leaves (0, 65, 1) free
    // for a fire or a nearer block.
    static constexpr BlockPos kTarget{0, 65, 2};

    DiggingTest() {
        resetWorld(app.world);
        // The chunks have to exist before the floor goes in, since put looks each one up; a floor
        // from -4 to 4 reaches into chunks -1 and 0 on both axes.
        for (int cx = -1; cx <= 1; ++cx)
            for (int cz = -1; cz <= 1; ++cz) getOrCreateChunk(app.world, cx, cz);
        for (int x = -4; x <= 4; ++x)
            for (int z = -4; z <= 4; ++z) put({x, 63, z}, block::kStone);
        app.world.soundHook.playSound = [this](std::string_view name, Vec3, float, float) {
            sounds.emplace_back(name);
        };
        PlayerEntity& p = *app.player;
        p.base.pos = p.base.prevPos = {0.5, 64, 0.0};
        p.base.onGround = true;
        addPlayer(app.world, app.player);
        enterGame();
        app.attackHeld = true;
    }
    ~DiggingTest() override { resetWorldForPlay(app.world); }

    // A failed ASSERT returns from this helper alone; the test that called it goes on.
    void put(BlockPos p, uint8_t id, uint8_t metadata = 0) {
        Chunk* c = chunkAt(app.world, p);
        ASSERT_NE(c, nullptr);
        c->setBlockId(blockIndexOf(p), id);
        setNibble(c->metadata, blockIndexOf(p), metadata);
    }
    void hold(uint16_t item) { app.player->inventory[0] = ItemStack::of(item, 1); }
    void tick() {
        auto r = updateBlockBreaking(app);
        ASSERT_TRUE(r.has_value()) << errorName(r.error());
    }
    // The tick on which the target turned to air, none within `limit`.
    std::optional<int> ticksToBreak(int limit) {
        // Ticks count from 1 and the block is checked after each, so a result of 1 means the first
        // tick broke it.
        for (int t = 1; t <= limit; ++t) {
            tick();
            if (blockIdAt(app.world, kTarget) == block::kAir) return t;
        }
        return std::nullopt;
    }

    std::vector<std::string> sounds;
};

TEST_F(DiggingTest, BlocksBreakAfterTheTicksTheirHardnessToolAndFootingGive) {
    struct Case {
        const char* name;
        uint8_t block;
        uint16_t tool; // 0: bare hand
        bool onGround, eyesInWater;
        std::optional<int> breaksOn;
    };
    // The pickaxe counts fit 22.5 ticks of work rounded up, with a factor of 5 for being airborne
    // and another for water: 22.5 gives 23, 112.5 gives 113 and 562.5 gives 563.
    const std::vector<Case> cases = {
        {"stone, wooden pickaxe", block::kStone, item::kWoodPickaxe, true, false, 23},
        {"stone, bare hand", block::kStone, 0, true, false, 151},
        {"hardness 0 (TNT)", block::kTnt, 0, true, false, 1},
        {"bedrock", block::kBedrock, item::kWoodPickaxe, true, false, std::nullopt},
        {"airborne", block::kStone, item::kWoodPickaxe, false, false, 113},
        {"under water", block::kStone, item::kWoodPickaxe, true, true, 113},
        {"airborne under water", block::kStone, item::kWoodPickaxe, false, true, 563},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app.actions.dig = {};
        app.world.entities.items.clear();
        put(kTarget, c.block);
        put({0, 65, 0}, c.eyesInWater ? block::kStillWater : block::kAir);
        app.player->inventory[0] = c.tool == 0 ? ItemStack{} : ItemStack::of(c.tool, 1);
        app.player->base.onGround = c.onGround;
        // The limit lies above the slowest count, 563, so an empty result means the block
        // outlasted what the breakable cases need.
        EXPECT_EQ(ticksToBreak(600), c.breaksOn);
        if (c.breaksOn) {
            EXPECT_EQ(app.actions.dig, DigState{});
        }
    }
}

TEST_F(DiggingTest, EachTickThrowsAFragmentOffTheFaceAndEveryFourthPlaysTheStep) {
    hold(item::kWoodPickaxe);
    put(kTarget, block::kStone);
    // Nine ticks stay well short of the 23 this dig needs, so the block is still there for the
    // checks below.
    for (int t = 0; t < 9; ++t) tick();
    EXPECT_EQ(app.world.entities.particles.size(), 9u);
    for (const Particle& f : app.world.entities.particles) {
        // Fragments start 0.1 outside the face and at least 0.1 in from its sides. Nothing in this
        // test moves particles, so they are still where they started.
        EXPECT_DOUBLE_EQ(f.pos.z, 2 - 0.1); // the north face, the one looked at
        EXPECT_GT(f.pos.x, 0.1 - 1e-9);
        EXPECT_LT(f.pos.x, 0.9 + 1e-9);
        EXPECT_EQ(f.kind, ParticleKind::BlockFragment);
        EXPECT_EQ(f.tile, blockInfo(block::kStone).faceTextures[0]);
        EXPECT_DOUBLE_EQ(f.width, 0.12);
    }
    EXPECT_EQ(sounds.size(), 3u); // ticks 0, 4 and 8 of the dig

    // Aim at another block: the dig starts over there.
    put({0, 65, 1}, block::kStone);
    tick();
    EXPECT_EQ((BlockPos{app.actions.dig.x, app.actions.dig.y, app.actions.dig.z}), (BlockPos{0, 65, 1}));
    // The count starts again at 1 instead of running on to 10.
    EXPECT_EQ(app.actions.dig.ticks, 1);

    app.attackHeld = false;
    tick();
    EXPECT_EQ(app.actions.dig, DigState{});
    EXPECT_EQ(blockIdAt(app.world, kTarget), block::kStone);
}

TEST_F(DiggingTest, TheBrokenBlockDropsItsItemIntoTheWorld) {
    hold(item::kWoodPickaxe);
    put(kTarget, block::kStone);
    ASSERT_EQ(ticksToBreak(30), 23);
    ASSERT_EQ(app.world.entities.items.size(), 1u);
    EXPECT_EQ(app.world.entities.items[0].stack, ItemStack::of(block::kCobblestone, 1));
    EXPECT_EQ(app.player->inventory[0].damage, 1); // the pickaxe wore
}

TEST_F(DiggingTest, StartingADigPutsOutAFireOnTheFaceAndMarksTntForFlintAndSteel) {
    put(kTarget, block::kTnt);
    // The fire fills the cell in front of the face, yet the aim passes through it to the TNT, so
    // one tick deals with both.
    put({0, 65, 1}, block::kFire);
    hold(item::kFlintAndSteel);
    // TNT breaks on its first tick; the mark shows in the primed TNT it leaves.
    tick();
    EXPECT_EQ(blockIdAt(app.world, {0, 65, 1}), block::kAir);
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "random.fizz"), 1);
    EXPECT_EQ(blockIdAt(app.world, kTarget), block::kAir);
    EXPECT_EQ(app.world.entities.primedTnt.size(), 1u);
}

} // namespace
} // namespace quarrow::test
