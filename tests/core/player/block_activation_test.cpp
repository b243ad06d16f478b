/*
 * Right-clicks blocks in a small test world and compares what changed with a table of expected
 * results. Each row builds its own UseHand, puts blocks at kBlock, sets the held item and the aim,
 * clicks once, then reads the world, the player and the client's open screens. Setup has to be
 * finished before the click. The result is asserted before it is dereferenced, since it may hold
 * an error instead of a Handled value. The last test skips the fixture's click and calls
 * activateSharedBlock directly.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/player/block_activation.h"
#include "core/player/use_fixture.h"
#include "core/registry/item_ids.h"

namespace quarrow {
namespace {

using testing::UseHand;

constexpr BlockPos kBlock{0, 64, 2}; // on the floor, in front of the player
// Face numbers as clickFace takes them. A block placed against kNorth of kBlock lands one lower in
// z, at {0, 64, 1}, which is the cell the tests below look at.
constexpr int kTop = 1, kNorth = 2;

// A slice heals 3 and health stops at 20, so 19 becomes 20 and 10 becomes 13. The metadata counts
// eaten slices: 3 becomes 4, and the click at 5 takes the last slice and leaves air. A player at
// full health gets Yes but eats nothing. At health 0 the slice is still used up, 1 to 2, yet the
// player is not brought back.
TEST(Cake, EachClickOfAHurtPlayerEatsASlice) {
    struct Case {
        int32_t health;
        uint8_t eaten;
        int32_t healthAfter;
        uint8_t blockAfter;
        uint8_t eatenAfter;
        int32_t resistance;
    };
    for (Case c : {Case{20, 0, 20, block::kCake, 0, 0}, Case{19, 0, 20, block::kCake, 1, 10},
                   Case{10, 3, 13, block::kCake, 4, 10}, Case{10, 5, 13, block::kAir, 0, 10},
                   Case{0, 1, 0, block::kCake, 2, 0}}) {
        UseHand h;
        h.player->health = c.health;
        h.w.put(kBlock, block::kCake, c.eaten);
        h.hold(block::kDirt, 5);
        h.aimAt({0.85, 64.2, 2.5}); // the east end, which is left the longest
        auto r = h.click();
        ASSERT_TRUE(r);
        EXPECT_EQ(*r, Handled::Yes) << c.health;
        EXPECT_EQ(h.player->health, c.healthAfter) << c.health;
        EXPECT_EQ(h.id(kBlock), c.blockAfter) << c.health << " " << int(c.eaten);
        EXPECT_EQ(h.meta(kBlock), c.eatenAfter) << c.health << " " << int(c.eaten);
        // A heal that counts leaves hurtResistance at 10, while the rows at health 20 and 0 leave
        // it at 0. hurtTime stays 0 in all rows, which tells a heal from a hit.
        EXPECT_EQ(h.player->hurtResistance, c.resistance) << "eating is no hurt";
        EXPECT_EQ(h.player->hurtTime, 0);
        EXPECT_EQ(h.held().count, 5) << "the click ends at the cake";
    }
}

// Stone above either half of the chest keeps it shut, while glass above it does not. The stone
// over the planks shows that a neighbour matters only when it is a chest too. Shut or open, the
// click is used up, so the dirt is never placed.
TEST(Chests, ALidUnderANormalCubeStaysShutButTakesTheClick) {
    struct Case {
        std::string name;
        std::function<void(UseHand&)> setup;
        bool opens;
    };
    const std::vector<Case> cases = {
        {"free", [](UseHand&) {}, true},
        {"stone on it", [](UseHand& h) { h.w.put(above(kBlock), block::kStone); }, false},
        {"glass on it", [](UseHand& h) { h.w.put(above(kBlock), block::kGlass); }, true},
        {"stone on its other half",
         [](UseHand& h) {
             h.w.put(kBlock.offset(1, 0, 0), block::kChest);
             h.w.put(kBlock.offset(1, 1, 0), block::kStone);
         },
         false},
        {"stone on a plain block beside it",
         [](UseHand& h) {
             h.w.put(kBlock.offset(1, 0, 0), block::kPlanks);
             h.w.put(kBlock.offset(1, 1, 0), block::kStone);
         },
         true},
    };
    for (const Case& c : cases) {
        UseHand h;
        h.w.put(kBlock, block::kChest);
        // Runs after the chest is in place, so a row can add the second half or the covering block
        // around it.
        c.setup(h);
        h.hold(block::kDirt, 5); // sneaking or not, a held block is not placed
        h.player->base.sneaking = true;
        auto r = h.clickFace(kBlock, kNorth);
        ASSERT_TRUE(r) << c.name;
        EXPECT_EQ(*r, Handled::Yes) << c.name;
        EXPECT_EQ(h.client.containers.openChest.has_value(), c.opens) << c.name;
        // The chest's record in the world is made on opening, so a chest that stays shut must not
        // leave one behind.
        EXPECT_EQ(h.w.world.chestTiles.contains(kBlock), c.opens) << c.name;
        EXPECT_EQ(h.held().count, 5) << c.name;
        EXPECT_EQ(h.id({0, 64, 1}), block::kAir) << c.name;
    }
}

// Furnace and dispenser screens remember which block they belong to, and opening one also creates
// the block's record in the world. A burning furnace uses the same openFurnace field as a cold
// one. The workbench is checked by a plain flag, with no position.
TEST(Containers, ScreensOpenWithTheirRecords) {
    struct Case {
        uint8_t block;
        std::function<bool(UseHand&)> open;
    };
    const std::vector<Case> cases = {
        {block::kFurnace,
         [](UseHand& h) {
             return h.client.containers.openFurnace == kBlock && h.w.world.furnaceTiles.contains(kBlock);
         }},
        {block::kBurningFurnace, [](UseHand& h) { return h.client.containers.openFurnace == kBlock; }},
        {block::kDispenser,
         [](UseHand& h) {
             return h.client.containers.openDispenser == kBlock && h.w.world.dispenserTiles.contains(kBlock);
         }},
        {block::kWorkbench, [](UseHand& h) { return h.client.containers.craftingTableOpen; }},
    };
    for (const Case& c : cases) {
        UseHand h;
        h.w.put(kBlock, c.block);
        auto r = h.clickFace(kBlock, kNorth);
        ASSERT_TRUE(r);
        EXPECT_EQ(*r, Handled::Yes) << int(c.block);
        EXPECT_TRUE(c.open(h)) << int(c.block);
    }
}

// Metadata 1 marks a jukebox as playing, and it decides the click before the held item does. At 1
// the click is used up even if no record is there to drop, and the metadata then stays 1. At 0 the
// click passes to the held item: dirt is placed beside the jukebox, a record goes in and turns 0
// into 1.
TEST(Jukebox, GivesBackItsRecordOrPassesTheClickOn) {
    struct Case {
        std::string name;
        uint8_t meta;
        bool record; // a record in its tile
        uint16_t held;
        Handled handled;
        uint8_t metaAfter;
        size_t dropped;    // record items on the ground
        bool placedBeside; // the held block went on the jukebox's face
    };
    const std::vector<Case> cases = {
        {"playing", 1, true, block::kDirt, Handled::Yes, 0, 1, false},
        {"empty, holding a block", 0, false, block::kDirt, Handled::Yes, 0, 0, true},
        {"empty, holding a record", 0, false, item::kRecord13, Handled::Yes, 1, 0, false},
        {"marked playing without a record", 1, false, block::kDirt, Handled::Yes, 1, 0, false},
    };
    for (const Case& c : cases) {
        UseHand h;
        h.w.put(kBlock, block::kJukebox, c.meta);
        // The stored record differs from the one held in the third row, so counting kRecordCat on
        // the ground finds just what came out of the jukebox.
        if (c.record) h.w.world.jukeboxTiles[kBlock] = JukeboxTile{item::kRecordCat, true};
        std::vector<int32_t> events;
        // Must be set before the click. It keeps the data of record events and ignores other
        // kinds; data 0 is the one that stops the music.
        h.w.world.worldEventHook.worldEvent = [&](uint32_t e, BlockPos, int32_t data) {
            if (e == kEventRecord) events.push_back(data);
        };
        h.hold(c.held);
        auto r = h.clickFace(kBlock, kNorth);
        ASSERT_TRUE(r) << c.name;
        EXPECT_EQ(*r, c.handled) << c.name;
        EXPECT_EQ(h.meta(kBlock), c.metaAfter) << c.name;
        size_t records = 0;
        for (const ItemEntity& i : h.w.world.entities.items) records += i.stack == ItemStack::of(item::kRecordCat, 1);
        EXPECT_EQ(records, c.dropped) << c.name;
        // Compares two truth values, so a row that expects nothing beside the jukebox also fails
        // if dirt does turn up there.
        EXPECT_EQ(h.id({0, 64, 1}) == block::kDirt, c.placedBeside) << c.name;
        if (c.dropped) {
            EXPECT_EQ(events, std::vector<int32_t>{0}) << c.name << ": the music stops";
            EXPECT_FALSE(h.w.world.jukeboxTiles[kBlock].present) << c.name;
        }
    }
}

// The ore reacts without using up the click: it changes to the glowing block and throws dust, and
// the same click still places the dirt on its north face.
TEST(RedstoneOre, GlowsSparksAndLetsTheHeldBlockBePlaced) {
    UseHand h;
    h.w.put(kBlock, block::kRedstoneOre);
    h.hold(block::kDirt, 2);
    auto r = h.clickFace(kBlock, kNorth);
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, Handled::Yes);
    EXPECT_EQ(h.id(kBlock), block::kGlowingRedstoneOre);
    EXPECT_EQ(h.id({0, 64, 1}), block::kDirt);
    // Checked before the loop, which would pass without testing anything if there were no
    // particles.
    EXPECT_FALSE(h.w.world.entities.particles.empty());
    for (const Particle& p : h.w.world.entities.particles) EXPECT_EQ(p.kind, ParticleKind::Dust);
}

// The lever adds 8 to its metadata, 5 to 13; the trapdoor and the repeater go from 0 to 4. The
// iron door keeps 1 but still takes the click, so the dirt count stays at 2 in all four rows.
TEST(Switches, ToggleAndTheIronDoorOnlyTakesTheClick) {
    struct Case {
        uint8_t block;
        uint8_t meta;
        uint8_t metaAfter;
    };
    for (Case c : {Case{block::kLever, 5, 13}, Case{block::kTrapdoor, 0, 4}, Case{block::kIronDoor, 1, 1},
                   Case{block::kRepeaterOff, 0, 4}}) {
        UseHand h;
        h.w.put(kBlock, c.block, c.meta);
        // A door is two blocks high. The upper half's 9 is the lower half's 1 plus 8.
        if (c.block == block::kIronDoor) h.w.put(above(kBlock), block::kIronDoor, 9);
        // Stone on the +z side, where a trapdoor with metadata 0 hangs.
        if (c.block == block::kTrapdoor) h.w.put(kBlock.offset(0, 0, 1), block::kStone);
        h.hold(block::kDirt, 2);
        // Aimed 0.05 above the floor because the repeater and the closed trapdoor are thin; a ray
        // through the middle of the cell would pass over them.
        h.aimAt({0.5, 64.05, 2.5});
        auto r = h.click();
        ASSERT_TRUE(r);
        EXPECT_EQ(*r, Handled::Yes) << int(c.block);
        EXPECT_EQ(h.meta(kBlock), c.metaAfter) << int(c.block);
        EXPECT_EQ(h.held().count, 2) << int(c.block);
    }
}

TEST(NoteBlocks, AClickTunesOneStepUp) {
    UseHand h;
    h.w.put(kBlock, block::kNoteBlock);
    // The fixture stays the same for both clicks, so the second builds on the first: pitch 1, then
    // 2.
    for (uint8_t expected : {1, 2}) {
        auto r = h.clickFace(kBlock, kNorth);
        ASSERT_TRUE(r);
        EXPECT_EQ(*r, Handled::Yes);
        EXPECT_EQ(h.w.world.noteBlockTiles[kBlock].pitch, expected);
    }
}

// The call gets a world, a player and a position, but no client state. Cake needs nothing more and
// heals 12 to 15. A chest needs a screen, so it answers No and leaves the opening to whoever
// called.
TEST(SharedActivations, ServeAPlayerWithoutClientState) {
    UseHand h;
    h.w.put(kBlock, block::kCake, 0);
    h.player->health = 12;
    auto cake = activateSharedBlock(h.w.world, *h.player, kBlock);
    ASSERT_TRUE(cake);
    EXPECT_EQ(*cake, Handled::Yes);
    EXPECT_EQ(h.player->health, 15);
    h.w.put(kBlock, block::kChest);
    auto chest = activateSharedBlock(h.w.world, *h.player, kBlock);
    ASSERT_TRUE(chest);
    EXPECT_EQ(*chest, Handled::No) << "screens are the caller's";
}

} // namespace
} // namespace quarrow
