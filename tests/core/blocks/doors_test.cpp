/*
 * Checks how doors, trapdoors and note blocks answer to hands, levers, buttons and notifications
 * in the world that the MechanismTest fixture supplies. The tests put blocks with chosen metadata,
 * drive them through the block functions, then read back the metadata and the lists of heard
 * events, sounds and played notes. In door metadata here 8 marks the top half and 4 the open
 * state, while the low bits belong to the bottom half and are copied to the top. The lists grow
 * through a test, so expected counts are running totals.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/blocks/doors.h"
#include "core/blocks/note_block.h"
#include "core/blocks/redstone_components.h"
#include "mechanism_fixture.h"

namespace quarrow::mechtest {
namespace {

class DoorTest : public MechanismTest {
protected:
    const BlockPos bottom{8, 64, 8};
    const BlockPos top{8, 65, 8};
    // This override replaces the base set-up, which therefore has to be called explicitly before
    // any block is put.
    void SetUp() override {
        MechanismTest::SetUp();
        put(bottom, block::kWoodDoor, 1);
        put(top, block::kWoodDoor, 8 | 1);
    }
    // Only events at the bottom half count, so a toggle reported at the top's position would show
    // up as a missing one.
    int doorEvents() const {
        int n = 0;
        for (const HeardEvent& e : events) n += e.event == kEventDoorToggled && e.pos == bottom;
        return n;
    }
};

TEST_F(DoorTest, TogglesBothHalvesFromEitherHalf) {
    for (BlockPos hand : {top, bottom, top}) {
        const bool wasOpen = (meta(bottom) & 4) != 0;
        ASSERT_TRUE(toggleDoor(world, hand));
        EXPECT_EQ((meta(bottom) & 4) != 0, !wasOpen);
        EXPECT_EQ(meta(top), meta(bottom) | 8);
    }
    EXPECT_EQ(doorEvents(), 3);
    // Equal to the count above, so three toggles sent three events in all and none came from the
    // top half.
    EXPECT_EQ(events.size(), 3u);
}

TEST_F(DoorTest, TopHalfTakesTheBottomsBitsOnEveryToggle) {
    // The top starts with 2 where the bottom has 1. After the toggle the bottom is 1 | 4 = 5 and
    // the top 5 | 8 = 13, so the stale 2 is gone.
    put(top, block::kWoodDoor, 8 | 2);
    ASSERT_TRUE(toggleDoor(world, bottom));
    EXPECT_EQ(meta(bottom), 4 | 1);
    EXPECT_EQ(meta(top), 8 | 4 | 1);
}

TEST_F(DoorTest, TopHalfWithoutItsBottomIsLeftAlone) {
    put(bottom, block::kStone);
    // Success here means only that nothing failed: a top half with stone under it keeps its
    // metadata and sends no event.
    ASSERT_TRUE(toggleDoor(world, top));
    EXPECT_EQ(meta(top), 8 | 1);
    EXPECT_TRUE(events.empty());
}

TEST_F(DoorTest, ButtonBesideTheTopHalfOpensTheDoorUntilItPopsOut) {
    put({10, 65, 8}, block::kStone);
    const BlockPos button{9, 65, 8};
    put(button, block::kButton, 2); // fixed at x+1
    ASSERT_TRUE(activateBlock(world, button));
    EXPECT_EQ(meta(bottom), 4 | 1);
    EXPECT_EQ(meta(top), 8 | 4 | 1);
    // By 21 ticks the button has popped out and cut the power, which closes the door again and
    // makes the second event.
    tick(21);
    EXPECT_EQ(meta(bottom), 1);
    EXPECT_EQ(doorEvents(), 2);
}

TEST_F(DoorTest, IronDoorFollowsALever) {
    put(bottom, block::kIronDoor, 0);
    put(top, block::kIronDoor, 8);
    const BlockPos lever{7, 64, 8};
    put(lever, block::kLever, 5);
    ASSERT_TRUE(activateBlock(world, lever));
    EXPECT_EQ(meta(bottom), 4);
    ASSERT_TRUE(activateBlock(world, lever));
    EXPECT_EQ(meta(bottom), 0);
    // Addressed through the top half. The power asked for matches the closed state, so the count
    // stays at one opening and one closing.
    ASSERT_TRUE(setDoorPowered(world, top, false));
    EXPECT_EQ(doorEvents(), 2) << "already closed";
}

using TrapdoorTest = MechanismTest;

TEST_F(TrapdoorTest, OpensWithPowerAndClosesWhenItGoes) {
    const BlockPos trapdoor{8, 64, 8};
    put({8, 64, 9}, block::kStone); // hangs on z+1
    put(trapdoor, block::kTrapdoor, 0);
    const BlockPos lever{7, 64, 8};
    put(lever, block::kLever, 5);
    ASSERT_TRUE(activateBlock(world, lever));
    EXPECT_EQ(meta(trapdoor), 4);
    // Repeats the notification with the lever still on. A trapdoor that flipped on every
    // notification, not on a change of power, would close here.
    ASSERT_TRUE(notifyNeighbors(world, lever, block::kLever));
    EXPECT_EQ(meta(trapdoor), 4) << "power and state agree: nothing";
    ASSERT_TRUE(activateBlock(world, lever));
    EXPECT_EQ(meta(trapdoor), 0);
    EXPECT_EQ(events.size(), 2u);
}

TEST_F(TrapdoorTest, InAnUnloadedChunkOnlySendsTheEvent) {
    // x = 1000 lies in chunk 62 (1000 >> 4), where this test places nothing.
    const BlockPos far{1000, 64, 1000};
    ASSERT_TRUE(toggleTrapdoor(world, far));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].event, kEventDoorToggled);
    EXPECT_EQ(events[0].pos, far);
}

class NoteBlockTest : public MechanismTest {
protected:
    const BlockPos note{8, 64, 8};
    std::vector<std::pair<uint8_t, uint8_t>> played; // instrument, note
    void SetUp() override {
        MechanismTest::SetUp();
        put(note, block::kNoteBlock);
        // Records the two bytes of each block event in place of any earlier hook. The lambda holds
        // this, so it must not be called once the fixture is gone.
        world.blockEventHook.blockEvent = [this](BlockPos, uint8_t a, uint8_t b) { played.push_back({a, b}); };
    }
};

TEST_F(NoteBlockTest, TuningStepsThroughTwentyFiveNotes) {
    // The first tuning steps from 0 to 1 before it plays, hence pitch 2^((1 - 12) / 12).
    tuneNoteBlock(world, note);
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0], (std::pair<uint8_t, uint8_t>{1, 1})) << "rock below";
    EXPECT_EQ(sounds.back().name, "note.bd");
    EXPECT_FLOAT_EQ(sounds.back().pitch, static_cast<float>(std::pow(2.0, -11.0 / 12.0)));
    EXPECT_FLOAT_EQ(sounds.back().volume, 3.0f);
    // Notes run from 0 to 24, so 25 more steps from 1 pass through 0 and end on 1 again.
    for (int i = 0; i < 25; ++i) tuneNoteBlock(world, note);
    EXPECT_EQ(played.back().second, 1);
    EXPECT_FLOAT_EQ(notePitch(0), 0.5f);
    EXPECT_FLOAT_EQ(notePitch(12), 1.0f);
    EXPECT_FLOAT_EQ(notePitch(24), 2.0f);
}

TEST_F(NoteBlockTest, InstrumentFollowsTheMaterialBelow) {
    struct Case {
        uint8_t below;
        uint8_t instrument;
        const char* sound;
    };
    const Case cases[] = {{block::kStone, 1, "note.bd"},
                          {block::kSand, 2, "note.snare"},
                          {block::kGlass, 3, "note.hat"},
                          {5, 4, "note.bassattack"},
                          {block::kDirt, 0, "note.harp"}};
    for (const Case& c : cases) {
        put({8, 63, 8}, c.below);
        playNoteBlock(world, note);
        EXPECT_EQ(played.back().first, c.instrument);
        EXPECT_EQ(sounds.back().name, c.sound);
    }
}

TEST_F(NoteBlockTest, BlockAboveMutesItAndCreatesNoRecord) {
    put({8, 65, 8}, block::kStone);
    playNoteBlock(world, note);
    EXPECT_TRUE(played.empty());
    EXPECT_FALSE(world.noteBlockTiles.contains(note));
}

TEST_F(NoteBlockTest, PlaysOnceForEachRisingEdgeOfStrongPower) {
    const BlockPos lever{9, 64, 8};
    put(lever, block::kLever, 1); // fixed to the note block
    ASSERT_TRUE(activateBlock(world, lever));
    EXPECT_EQ(played.size(), 1u);
    ASSERT_TRUE(notifyNeighbors(world, lever, block::kLever));
    EXPECT_EQ(played.size(), 1u) << "still powered";
    // Switching off plays nothing; the second note comes from switching on again.
    ASSERT_TRUE(activateBlock(world, lever));
    ASSERT_TRUE(activateBlock(world, lever));
    EXPECT_EQ(played.size(), 2u);
}

TEST_F(NoteBlockTest, LeverOnAStoneBesideItDoesNotPlayIt) {
    put({9, 64, 8}, block::kStone);
    // The lever powers the stone, not the note block itself, and power passed on through a
    // neighbour does not count.
    const BlockPos lever{10, 64, 8};
    put(lever, block::kLever, 1); // fixed to the stone
    ASSERT_TRUE(activateBlock(world, lever));
    EXPECT_TRUE(played.empty());
}

} // namespace
} // namespace quarrow::mechtest
