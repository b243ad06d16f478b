/*
 * Checks pistons by building a line of blocks, changing the power and watching cells turn into
 * moving blocks and land. While a move runs, the cell holds kMovingPiston and world.pistonMoves
 * holds the block it will become. Scenes are built with raw puts, which wake nothing, and the base
 * usually goes in last, because placing it makes it read its power at once. The fixture's tick
 * then carries the moves to their end, which takes three ticks.
 */
#include <gtest/gtest.h>

#include "core/blocks/pistons.h"
#include "core/blocks/redstone_components.h"
#include "mechanism_fixture.h"

namespace quarrow::mechtest {
namespace {

// A piston facing x+1 at the origin of a line along x, switched by a lever beside it.
class PistonTest : public MechanismTest {
protected:
    const BlockPos base{0, 64, 8};
    const BlockPos lever{0, 64, 7};
    BlockPos along(int i) const { return base.offset(i, 0, 0); }

    // A full write, so the base checks its power here. Blocks in the line and a lever that is
    // already on must be in place first.
    void placeBase(uint8_t pistonId, uint8_t facing = 5) { set(base, pistonId, facing); }
    void flipLever() { ASSERT_TRUE(activateBlock(world, lever)); }
    // Bit 8 is the on state over the same lever's 5. The raw write tells no neighbour, so nothing
    // moves until the base is placed.
    void poweredLever() { put(lever, block::kLever, 8 | 5); }
    void stoneLine(int n) {
        for (int i = 1; i <= n; ++i) put(along(i), block::kStone);
    }
};

TEST_F(PistonTest, PushesTwelveBlocksAndPlacesThemOnTheThirdTick) {
    stoneLine(12);
    poweredLever();
    placeBase(block::kPiston);
    // Bit 8 marks the base as extended, and the low bits keep facing 5.
    EXPECT_EQ(meta(base), 8 | 5);
    ASSERT_EQ(id(along(1)), block::kMovingPiston);
    EXPECT_EQ(world.pistonMoves.at(along(1)).blockId, block::kPistonHead);
    EXPECT_EQ(world.pistonMoves.at(along(1)).metadata, 5);
    // The twelve stones from cells 1 to 12 are each one further on already, in cells 2 to 13. The
    // head has taken cell 1.
    for (int i = 2; i <= 13; ++i) {
        ASSERT_EQ(id(along(i)), block::kMovingPiston) << i;
        EXPECT_EQ(world.pistonMoves.at(along(i)).blockId, block::kStone);
        EXPECT_TRUE(world.pistonMoves.at(along(i)).extending);
    }
    EXPECT_EQ(soundsNamed("tile.piston.out"), 1);
    EXPECT_GE(sounds.back().pitch, 0.6f);
    EXPECT_LE(sounds.back().pitch, 0.85f);

    tick();
    EXPECT_FLOAT_EQ(world.pistonMoves.at(along(5)).progress, 0.5f);
    // Progress grows by 0.5 a tick. The second tick reaches 1.0 but leaves the block moving, and
    // the third places it.
    tick();
    EXPECT_FLOAT_EQ(world.pistonMoves.at(along(5)).progress, 1.0f);
    EXPECT_EQ(id(along(5)), block::kMovingPiston);
    tick();
    EXPECT_TRUE(world.pistonMoves.empty());
    EXPECT_EQ(id(along(1)), block::kPistonHead);
    for (int i = 2; i <= 13; ++i) EXPECT_EQ(id(along(i)), block::kStone) << i;
    EXPECT_EQ(id(along(14)), block::kAir);
}

TEST_F(PistonTest, RefusesThirteenBlocks) {
    stoneLine(13);
    poweredLever();
    placeBase(block::kPiston);
    // The refusal is complete: no extended bit, no move record, no shifted stone and no sound.
    EXPECT_EQ(meta(base), 5);
    EXPECT_TRUE(world.pistonMoves.empty());
    for (int i = 1; i <= 13; ++i) EXPECT_EQ(id(along(i)), block::kStone);
    EXPECT_TRUE(sounds.empty());
}

TEST_F(PistonTest, StopsAtBlocksThatCannotMove) {
    struct Case {
        const char* name;
        uint8_t id, meta;
        // Adds the tile or move record a case needs. Null where the id and metadata alone must
        // stop the push.
        void (*record)(World&, BlockPos);
    };
    const Case cases[] = {
        {"obsidian", block::kObsidian, 0, nullptr},
        {"bedrock", 7, 0, nullptr},
        {"chest", block::kChest, 0, nullptr},
        {"extended piston", block::kPiston, 8 | 1, nullptr},
        {"furnace record", block::kFurnace, 2, [](World& w, BlockPos p) { w.furnaceTiles[p]; }},
        {"moving block", block::kMovingPiston, 0, [](World& w, BlockPos p) { w.pistonMoves[p]; }},
        // Blocks whose contents live in a tile record stay where they are.
        {"dispenser with contents", block::kDispenser, 3,
         [](World& w, BlockPos p) { w.dispenserTiles[p].slots[0] = ItemStack::of(262, 5); }},
        {"note block", block::kNoteBlock, 0, [](World& w, BlockPos p) { w.noteBlockTiles[p].pitch = 7; }},
        {"jukebox", block::kJukebox, 0, nullptr},
        {"spawner", block::kMobSpawner, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        put(along(1), block::kStone);
        // The blocker stands second, behind a stone, so the check has to walk the line to find it.
        put(along(2), c.id, c.meta);
        if (c.record) c.record(world, along(2));
        EXPECT_FALSE(canExtendPiston(world, base, 5));
        EXPECT_FALSE(isPushable(world, along(2), BreakAllowed::Yes));
        // Every case reuses the same cell. A record left over from one case could stop the next
        // block for the wrong reason.
        world.furnaceTiles.clear();
        world.pistonMoves.clear();
        world.noteBlockTiles.clear();
        world.dispenserTiles.clear();
    }
    // The same line with bit 8 clear can be pushed, which shows that the refusals above come from
    // the blocker and not from the setup.
    put(along(2), block::kPiston, 1); // a retracted base moves
    EXPECT_TRUE(canExtendPiston(world, base, 5));
}

TEST_F(PistonTest, DispenserInTheLineKeepsItsContents) {
    put(along(1), block::kDispenser, 3);
    world.dispenserTiles[along(1)].slots[4] = ItemStack::of(262, 5);
    poweredLever();
    placeBase(block::kPiston);
    EXPECT_EQ(meta(base), 5);
    EXPECT_EQ(id(along(1)), block::kDispenser);
    EXPECT_EQ(world.dispenserTiles.at(along(1)).slots[4].count, 5);
}

TEST_F(PistonTest, LineRunningIntoAnUnloadedChunkIsNotPushed) {
    // The loaded patch ends at x 47: the last block would be pushed into nothing.
    const BlockPos edgeBase{40, 64, 8};
    // Seven stones are well under the limit of twelve, so only the missing chunk at x 48 can stop
    // the push.
    for (int x = 41; x <= 47; ++x) put({x, 64, 8}, block::kStone);
    put({40, 64, 7}, block::kLever, 8 | 5);
    set(edgeBase, block::kPiston, 5);
    EXPECT_EQ(meta(edgeBase), 5);
    for (int x = 41; x <= 47; ++x) EXPECT_EQ(id({x, 64, 8}), block::kStone) << x;
}

TEST_F(PistonTest, HeightLimits) {
    struct Case {
        int baseY;
        uint8_t facing;
        bool extends;
    };
    // Facing 1 is up and 0 is down. From 125 the head goes to 126, but from 126 it would need 127.
    // Downward, 2 puts the head at 1, while 1 would need 0.
    const Case cases[] = {{125, 1, true}, {126, 1, false}, {2, 0, true}, {1, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.baseY);
        const BlockPos b{8, c.baseY, 20};
        put({8, c.baseY - 1, 19}, block::kStone);
        put({8, c.baseY, 19}, block::kLever, 8 | 5);
        if (c.facing == 0) put(b.offset(0, -1, 0), block::kAir);
        set(b, block::kPiston, c.facing);
        EXPECT_EQ((meta(b) & 8) != 0, c.extends);
        // Lets a started move finish before the base is taken away.
        tick(3);
        set(b, block::kAir);
        put({8, c.baseY, 19}, block::kAir);
        // The cases share one column, so a head left standing would still be there for the next
        // case.
        for (int y = 0; y < kWorldHeight; ++y)
            if (id({8, y, 20}) == block::kPistonHead) put({8, y, 20}, block::kAir);
    }
}

TEST_F(PistonTest, PoweredThroughTheBlockAboveButNotThroughItsFront) {
    // The lever is on, but it stands in the cell the head would move into, and power from that
    // side does not count.
    put(along(1), block::kLever, 8 | 5); // at the front face
    placeBase(block::kPiston);
    EXPECT_EQ(meta(base), 5);
    set(base, block::kAir);
    put(along(1), block::kAir);
    // This lever is diagonal to the base and does not touch it. It does touch the cell above, and
    // that is enough to extend the piston.
    put(base.offset(0, 1, -1), block::kLever, 8 | 4); // beside the block above the base
    put(base.offset(0, 0, -1), block::kStone);
    placeBase(block::kPiston);
    EXPECT_EQ(meta(base), 8 | 5);
}

TEST_F(PistonTest, BreaksFragileBlocksAndPushesTheRestIntoTheGap) {
    put(along(1), block::kStone);
    put(along(2), block::kRedstoneWire);
    put(along(3), block::kStone);
    poweredLever();
    placeBase(block::kPiston);
    // The wire breaks and its cell takes the first stone, which ends the push there. The stone in
    // cell 3 never moves.
    tick(3);
    EXPECT_EQ(id(along(2)), block::kStone);
    EXPECT_EQ(id(along(3)), block::kStone);
    ASSERT_EQ(world.pendingDrops.size(), 1u);
    EXPECT_EQ(world.pendingDrops[0].pos, along(2));
}

TEST_F(PistonTest, StickyPistonPullsTheBlockBack) {
    put(along(1), block::kGlass);
    put(lever, block::kLever, 5);
    placeBase(block::kStickyPiston);
    flipLever();
    tick(3);
    ASSERT_EQ(id(along(1)), block::kPistonHead);
    // Bit 8 on a head marks it as sticky. The normal piston's head in the first test carries plain
    // 5.
    EXPECT_EQ(meta(along(1)), 8 | 5);
    ASSERT_EQ(id(along(2)), block::kGlass);

    flipLever();
    EXPECT_EQ(id(base), block::kMovingPiston);
    // On the way back the base becomes a moving block too, and source tells its record apart from
    // that of the pulled glass.
    EXPECT_TRUE(world.pistonMoves.at(base).source);
    EXPECT_EQ(id(along(1)), block::kMovingPiston);
    EXPECT_EQ(world.pistonMoves.at(along(1)).blockId, block::kGlass);
    EXPECT_FALSE(world.pistonMoves.at(along(1)).extending);
    EXPECT_EQ(id(along(2)), block::kAir);
    EXPECT_EQ(soundsNamed("tile.piston.in"), 1);
    tick(3);
    EXPECT_EQ(id(base), block::kStickyPiston);
    EXPECT_EQ(meta(base), 5);
    EXPECT_EQ(id(along(1)), block::kGlass);
    EXPECT_EQ(id(along(2)), block::kAir);
}

TEST_F(PistonTest, StickyPistonLeavesWhatItCannotPull) {
    for (uint8_t blocker : {block::kObsidian, block::kChest, block::kPiston}) {
        SCOPED_TRACE(int{blocker});
        put(lever, block::kLever, 5);
        put(along(2), blocker, blocker == block::kPiston ? (8 | 5) : 0); // an extended base is not pulled
        put(along(1), block::kAir);
        // Writes the extended state directly, with the lever off. Raw puts notify nobody, so
        // updatePiston is called by hand to start the retraction.
        put(base, block::kStickyPiston, 8 | 5);
        put(along(1), block::kPistonHead, 8 | 5);
        ASSERT_TRUE(updatePiston(world, base));
        tick(3);
        EXPECT_EQ(id(base), block::kStickyPiston);
        EXPECT_EQ(id(along(1)), block::kAir);
        EXPECT_EQ(id(along(2)), blocker);
        set(base, block::kAir);
        put(along(2), block::kAir);
    }
}

TEST_F(PistonTest, NormalPistonRetractsAndRemovesItsHead) {
    stoneLine(2);
    put(lever, block::kLever, 5);
    placeBase(block::kPiston);
    flipLever();
    tick(3);
    flipLever();
    // Nothing is pulled, so the head's cell is air at once, before any tick. The stones stay in
    // cells 2 and 3, where the push left them.
    EXPECT_EQ(id(along(1)), block::kAir);
    tick(3);
    EXPECT_EQ(id(base), block::kPiston);
    EXPECT_EQ(meta(base), 5);
    EXPECT_EQ(id(along(2)), block::kStone);
    EXPECT_EQ(id(along(3)), block::kStone);
}

TEST_F(PistonTest, UnpoweredBeforeTheMoveEndsPlacesTheHeadAtOnce) {
    put(lever, block::kLever, 5);
    put(along(1), block::kStone);
    placeBase(block::kStickyPiston);
    flipLever();
    tick();
    // One tick has brought the move to 0.5. Switching off now finishes it on the spot, so the
    // stone lands in cell 2 and the sticky base does not pull it back.
    flipLever(); // still moving
    EXPECT_EQ(id(along(2)), block::kStone) << "the pushed block lands where it was going";
    // The head lands too, but its base turning into a moving block is the
    // head's next neighbour change, which removes it.
    EXPECT_EQ(id(along(1)), block::kAir);
    tick(3);
    EXPECT_EQ(id(base), block::kStickyPiston);
    EXPECT_EQ(meta(base), 5);
}

TEST_F(PistonTest, BaseWithARecordIsNotUpdatedWhenPlaced) {
    poweredLever();
    // The record must exist before the base is placed, since placing is what triggers the power
    // check. With a record in its cell the base stays retracted despite the lit lever.
    world.pistonMoves[base] = PistonMove{};
    placeBase(block::kPiston);
    EXPECT_EQ(meta(base), 5);
}

TEST_F(PistonTest, HeadWithoutItsBaseIsRemovedOnANeighbourChange) {
    put(along(1), block::kPistonHead, 5);
    // A head with facing 5 expects its base one block towards x-. Stone stands there instead, but
    // the raw writes leave the head in place until it is told of a change.
    put(base, block::kStone);
    ASSERT_TRUE(onNeighborChanged(world, along(1), block::kStone));
    EXPECT_EQ(id(along(1)), block::kAir);
}

} // namespace
} // namespace quarrow::mechtest
