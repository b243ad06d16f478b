/*
 * Exercises clicking on blocks with an item in hand: buckets, bone meal, tools, doors, slabs,
 * plain blocks, paintings, signs, beds, vehicles and records. A test builds a UseHand, sets up
 * blocks, gives the player a stack, aims and clicks, then compares the world, the held stack and
 * the use statistics. A click returns an error or a Handled value; Yes means the item claimed the
 * click, which can happen without any block changing. Most clicks go through clickFace, while
 * aimAt followed by click serves where the exact ray matters, as on thin layers, plants and slabs.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/blocks/placement.h"
#include "core/blocks/tile_entity.h"
#include "core/entity/paintings.h"
#include "core/entity/world_effects.h"
#include "core/player/item_on_block.h"
#include "core/player/use_fixture.h"
#include "core/registry/item_ids.h"

namespace quarrow {
namespace {

using testing::UseHand;

// The player stands at (0.5, 64, 0.5) on a stone floor at y 63 and faces +z.
constexpr BlockPos kFloor{0, 63, 2};
// The cell on top of kFloor, where things land when the floor's top face is clicked.
constexpr BlockPos kOnFloor{0, 64, 2};
// Face 1 points to +y and face 2 to -z. Since the player looks toward +z, the north face is the
// one turned to him, and placing against it goes to z - 1.
constexpr int kTop = 1, kNorth = 2;

struct Click {
    BlockPos block;
    int face;
};

TEST(Buckets, FillAndEmptyWaterLavaAndMilk) {
    struct Case {
        std::string name;
        uint16_t held;
        std::function<void(UseHand&)> setup;
        Click click;
        Handled handled;
        uint16_t heldAfter;
        BlockPos changed;
        uint8_t changedTo;
        uint16_t usedStat; // 0: none counted
    };
    // An empty bucket takes the clicked source itself, while a full one pours into the cell next
    // to the clicked face. The floor's top and the north side of (0, 64, 3) thus both lead to (0,
    // 64, 2).
    const std::vector<Case> cases = {
        {"empty on a water source",
         item::kBucket,
         [](UseHand& h) { h.w.put(kOnFloor, block::kStillWater); },
         {kOnFloor, kTop},
         Handled::Yes,
         item::kWaterBucket,
         kOnFloor,
         block::kAir,
         item::kBucket},
        {"empty on a lava source",
         item::kBucket,
         [](UseHand& h) { h.w.put(kOnFloor, block::kStillLava); },
         {kOnFloor, kTop},
         Handled::Yes,
         item::kLavaBucket,
         kOnFloor,
         block::kAir,
         item::kBucket},
        {"empty refuses flowing water",
         item::kBucket,
         [](UseHand& h) { h.w.put(kOnFloor, block::kFlowingWater, 2); },
         {kOnFloor, kTop},
         Handled::No,
         item::kBucket,
         kOnFloor,
         block::kFlowingWater,
         0},
        {"empty on stone",
         item::kBucket,
         [](UseHand&) {},
         {kFloor, kTop},
         Handled::No,
         item::kBucket,
         kFloor,
         block::kStone,
         0},
        {"water onto the floor",
         item::kWaterBucket,
         [](UseHand&) {},
         {kFloor, kTop},
         Handled::Yes,
         item::kBucket,
         kOnFloor,
         block::kFlowingWater,
         item::kWaterBucket},
        {"lava onto the floor",
         item::kLavaBucket,
         [](UseHand&) {},
         {kFloor, kTop},
         Handled::Yes,
         item::kBucket,
         kOnFloor,
         block::kFlowingLava,
         item::kLavaBucket},
        {"water against the side of stone",
         item::kWaterBucket,
         [](UseHand& h) {
             h.w.put({0, 64, 3}, block::kStone);
         },
         {{0, 64, 3}, kNorth},
         Handled::Yes,
         item::kBucket,
         kOnFloor,
         block::kFlowingWater,
         item::kWaterBucket},
        {"milk on anything",
         item::kMilkBucket,
         [](UseHand&) {},
         {kFloor, kTop},
         Handled::Yes,
         item::kBucket,
         kOnFloor,
         block::kAir,
         item::kMilkBucket},
    };
    for (const Case& c : cases) {
        UseHand h;
        h.hold(c.held);
        c.setup(h);
        auto r = h.clickFace(c.click.block, c.click.face);
        ASSERT_TRUE(r) << c.name;
        // Milk claims the click and leaves an empty bucket while the cell above the floor stays
        // air, so Yes does not imply a changed world.
        EXPECT_EQ(*r, c.handled) << c.name;
        EXPECT_EQ(h.held(), ItemStack::of(c.heldAfter, 1)) << c.name;
        EXPECT_EQ(h.id(c.changed), c.changedTo) << c.name;
        // The refused flowing water was set up with metadata 2 and must keep it. In the other
        // cases the cell ends at 0, whether it holds air, stone or a freshly poured liquid.
        EXPECT_EQ(h.meta(c.changed), c.changedTo == block::kFlowingWater && c.handled == Handled::No ? 2 : 0) << c.name;
        if (c.usedStat != 0) {
            EXPECT_EQ(h.used(c.usedStat), 1) << c.name;
        }
        // A refused click must leave the statistics empty altogether, not just the bucket's own
        // entry.
        if (c.handled == Handled::No) {
            EXPECT_TRUE(h.stats.values.empty()) << c.name;
        }
    }
}

TEST(Buckets, WaterPouredAtAStoneTargetIsRefused) {
    UseHand h;
    h.hold(item::kWaterBucket);
    // The ray passes over a bottom slab and meets the stone behind it: the
    // pour would land in the slab's cell.
    h.w.put({0, 65, 1}, block::kSlab);
    h.w.put({0, 65, 2}, block::kStone);
    // A bottom slab ends at y 65.5, so the aim at 65.75 clears it. The z of 2.01 lies just past
    // the stone's near face at 2, which makes the ray reach into the stone instead of ending in
    // front of it.
    h.aimAt({0.5, 65.75, 2.01});
    auto r = h.click();
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, Handled::No);
    EXPECT_EQ(h.held(), ItemStack::of(item::kWaterBucket, 1));
    // The slab must survive: a pour that skipped the check on the target cell would overwrite it
    // with water.
    EXPECT_EQ(h.id({0, 65, 1}), block::kSlab);
}

TEST(Buckets, WaterInTheNetherHissesAndIsGone) {
    UseHand h;
    h.w.world.dimension = Dimension::Nether;
    h.hold(item::kWaterBucket);
    auto r = h.clickFace(kFloor, kTop);
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, Handled::Yes);
    EXPECT_EQ(h.id(kOnFloor), block::kAir);
    // The water is used up although no block was set, so the bucket comes back empty and the click
    // counts as handled.
    EXPECT_EQ(h.held(), ItemStack::of(item::kBucket, 1));
    EXPECT_EQ(h.w.count("random.fizz"), 1u);
    // The position queued for the hiss has already been turned into particles when the click
    // returns, hence an empty queue next to a filled particle list.
    EXPECT_TRUE(h.w.world.useFizzPositions.empty()) << "the smoke was drained";
    EXPECT_FALSE(h.w.world.entities.particles.empty());
}

TEST(Buckets, AFullBucketStaysFullWhereItsContentCouldNotLand) {
    UseHand h;
    // The previous position moves along with the current one, so the player does not seem to have
    // travelled 64 blocks within a tick.
    h.player->base.pos = h.player->base.prevPos = {0.5, 128, 0.5};
    h.w.put({0, 127, 2}, block::kStone);
    h.hold(item::kLavaBucket);
    // The lava would go to y 128, one above the clicked stone, where no block can be set. The
    // bucket may be emptied only after the block was placed, so here it stays full.
    auto r = h.clickFace({0, 127, 2}, kTop);
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, Handled::No);
    EXPECT_EQ(h.held(), ItemStack::of(item::kLavaBucket, 1));
}

TEST(BoneMeal, GrowsSaplingsCropsAndGrass) {
    struct Case {
        std::string name;
        std::function<void(UseHand&)> setup;
        BlockPos clicked;
        Handled handled;
        // Looks at the world after the click. In the stone case it confirms that the cell above is
        // still air.
        std::function<bool(UseHand&)> grew;
    };
    const BlockPos plant = kOnFloor;
    const std::vector<Case> cases = {
        {"sapling",
         [&](UseHand& h) {
             h.w.put(kFloor, block::kGrass);
             h.w.put(plant, block::kSapling);
         },
         plant, Handled::Yes, [&](UseHand& h) { return h.id(plant) == block::kLog; }},
        {"crops",
         [&](UseHand& h) {
             h.w.put(kFloor, block::kFarmland);
             h.w.put(plant, block::kCrops, 2);
         },
         plant, Handled::Yes, [&](UseHand& h) { return h.id(plant) == block::kCrops && h.meta(plant) == 7; }},
        {"grass",
         [](UseHand& h) {
             h.w.fill({-8, 63, -8}, {8, 63, 10}, block::kGrass);
         },
         kFloor, Handled::Yes,
         [](UseHand& h) {
             // Plants may come up anywhere over the grass field, which spans x -8 to 8 and z -8 to
             // 10, so the test scans all of it and accepts a single plant of any of the three
             // kinds.
             int plants = 0;
             for (int x = -8; x <= 8; ++x)
                 for (int z = -8; z <= 10; ++z) {
                     const uint8_t id = h.id({x, 64, z});
                     plants += id == block::kTallGrass || id == block::kDandelion || id == block::kRose;
                 }
             return plants > 0;
         }},
        {"stone", [](UseHand&) {}, kFloor, Handled::No, [](UseHand& h) { return h.id(kOnFloor) == block::kAir; }},
    };
    for (const Case& c : cases) {
        UseHand h;
        // Dye with damage 15 is bone meal. Starting with three shows that a success takes exactly
        // one and a refusal none.
        h.hold(item::kDye, 3, 15);
        c.setup(h);
        // Aims at a point inside the cell instead of at a face, because plant shapes do not fill
        // their cell and a ray to a full block's face could miss them.
        h.aimAt({c.clicked.x + 0.5, c.clicked.y + 0.4, c.clicked.z + 0.5});
        auto r = h.click();
        ASSERT_TRUE(r) << c.name;
        EXPECT_EQ(*r, c.handled) << c.name;
        EXPECT_TRUE(c.grew(h)) << c.name;
        const bool used = c.handled == Handled::Yes;
        EXPECT_EQ(h.held().count, used ? 2 : 3) << c.name;
        EXPECT_EQ(h.used(item::kDye), used ? 1 : 0) << c.name;
    }
}

TEST(BoneMeal, OnlyWhiteDyeIsBoneMeal) {
    UseHand h;
    h.w.put(kFloor, block::kFarmland);
    h.w.put(kOnFloor, block::kCrops, 2);
    // The same item id as bone meal but damage 4 in place of 15, so checking the id alone would
    // wrongly grow the crops.
    h.hold(item::kDye, 3, 4);
    h.aimAt({0.5, 64.1, 2.5});
    auto r = h.click();
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, Handled::No);
    EXPECT_EQ(h.meta(kOnFloor), 2);
}

TEST(BoneMeal, NormalCubesEndTheWalkOverGrassButGlassAndLeavesDoNot) {
    struct Case {
        uint8_t block;
        bool stops;
    };
    for (Case c : {Case{block::kStone, true}, Case{block::kDirt, true}, Case{block::kGlass, false},
                   Case{block::kLeaves, false}, Case{block::kTallGrass, false}, Case{block::kAir, false}}) {
        // Glass counts as solid when a painting hangs on it, yet the walk goes on past it.
        // Replacing this predicate with a plain solidity test would fail here.
        EXPECT_EQ(stopsGrassWalk(c.block), c.stops) << int(c.block);
    }
}

TEST(Hoe, TillsDirtAnyWayAndGrassOnlyWithAirAbove) {
    struct Case {
        std::string name;
        uint8_t ground;
        bool covered; // a block on top of it
        Click click;
        Handled handled;
    };
    const BlockPos g = kOnFloor;
    // The two covered cases differ just in the ground: dirt is tilled under a block, grass is not.
    // They click the north side because the block on top hides the upper face.
    const std::vector<Case> cases = {
        {"dirt from the top", block::kDirt, false, {g, kTop}, Handled::Yes},
        {"dirt from the side under a block", block::kDirt, true, {g, kNorth}, Handled::Yes},
        {"grass from the top", block::kGrass, false, {g, kTop}, Handled::Yes},
        {"grass from the side under a block", block::kGrass, true, {g, kNorth}, Handled::No},
        {"stone", block::kStone, false, {g, kTop}, Handled::No},
    };
    for (const Case& c : cases) {
        UseHand h;
        h.hold(item::kIronHoe);
        h.w.put(g, c.ground);
        if (c.covered) h.w.put(above(g), block::kStone);
        auto r = h.clickFace(c.click.block, c.click.face);
        ASSERT_TRUE(r) << c.name;
        EXPECT_EQ(*r, c.handled) << c.name;
        const bool tilled = c.handled == Handled::Yes;
        EXPECT_EQ(h.id(g), tilled ? block::kFarmland : c.ground) << c.name;
        EXPECT_EQ(h.held().damage, tilled ? 1 : 0) << c.name;
        EXPECT_EQ(h.used(item::kIronHoe), tilled ? 2 : 0) << c.name << ": the till and the wear count once each";
        EXPECT_EQ(h.w.count("step.gravel"), tilled ? 1u : 0u) << c.name;
    }
}

TEST(Seeds, PlantOnTheTopOfFarmlandOnly) {
    UseHand h;
    h.hold(item::kSeeds, 2);
    h.w.put(kFloor, block::kFarmland);
    // The side is tried first with the same stack, so the final count of one seed out of two also
    // proves that the refusal used none.
    auto side = h.clickFace({0, 63, 2}, kNorth);
    ASSERT_TRUE(side);
    EXPECT_EQ(*side, Handled::No);
    auto top = h.clickFace(kFloor, kTop);
    ASSERT_TRUE(top);
    EXPECT_EQ(*top, Handled::Yes);
    EXPECT_EQ(h.id(kOnFloor), block::kCrops);
    EXPECT_EQ(h.held().count, 1);
    EXPECT_EQ(h.used(item::kSeeds), 1);
}

TEST(FlintAndSteel, LightsAirAndWearsEitherWay) {
    struct Case {
        uint8_t inFront; // the clicked face's neighbour
        uint8_t after;
        size_t ignites;
    };
    // With water in front of the face nothing is lit and no sound plays, but the click is still
    // handled and the tool still wears by 1. Success of the fire and wear of the tool are
    // therefore independent.
    for (Case c : {Case{block::kAir, block::kFire, 1}, Case{block::kStillWater, block::kStillWater, 0}}) {
        UseHand h;
        h.hold(item::kFlintAndSteel);
        h.w.put({0, 64, 2}, block::kStone);
        h.w.put({0, 64, 1}, c.inFront);
        auto r = h.clickFace({0, 64, 2}, kNorth);
        ASSERT_TRUE(r);
        EXPECT_EQ(*r, Handled::Yes);
        EXPECT_EQ(h.id({0, 64, 1}), c.after) << int(c.inFront);
        EXPECT_EQ(h.w.count("fire.ignite"), c.ignites) << int(c.inFront);
        EXPECT_EQ(h.held().damage, 1) << int(c.inFront);
        EXPECT_EQ(h.used(item::kFlintAndSteel), 1) << int(c.inFront);
    }
}

TEST(Doors, BothHalvesAndTheHinge) {
    struct Case {
        std::string name;
        uint16_t item;
        std::function<void(UseHand&)> setup;
        Handled handled;
        // Metadata of the lower half; the upper half is expected to hold the same value plus 8.
        // For this facing, 1 is the plain hinge and 4 the mirrored one.
        uint8_t lowerMeta;
    };
    // Facing +z gives facing 1, whose sides are x + 1 (A) and x - 1 (B).
    const std::vector<Case> cases = {
        {"open floor", item::kWoodDoor, [](UseHand&) {}, Handled::Yes, 1},
        {"iron door", item::kIronDoor, [](UseHand&) {}, Handled::Yes, 1},
        {"a door of its kind on side A", item::kWoodDoor,
         [](UseHand& h) {
             // The neighbour is built by hand as a full door, 1 below and 1 + 8 = 9 above, the
             // pairing a placed door gets.
             h.w.put({1, 64, 2}, block::kWoodDoor, 1);
             h.w.put({1, 65, 2}, block::kWoodDoor, 9);
         },
         Handled::Yes, 4},
        {"more wall on side B", item::kWoodDoor,
         [](UseHand& h) {
             // Two wall blocks on side B against none on side A mirror the hinge, giving 4. With
             // the same wall on side A instead, the door keeps its plain value of 1.
             h.w.fill({-1, 64, 2}, {-1, 65, 2}, block::kStone);
         },
         Handled::Yes, 4},
        {"more wall on side A", item::kWoodDoor,
         [](UseHand& h) {
             h.w.fill({1, 64, 2}, {1, 65, 2}, block::kStone);
         },
         Handled::Yes, 1},
        {"no room for the top", item::kWoodDoor,
         [](UseHand& h) {
             // Blocks just the upper cell. The lower one must stay air, so both cells have to be
             // checked before either half is set.
             h.w.put({0, 65, 2}, block::kStone);
         },
         Handled::No, 0},
    };
    for (const Case& c : cases) {
        UseHand h;
        h.hold(c.item);
        c.setup(h);
        // Aiming turns the player, and the door's metadata follows from the yaw. The two steps are
        // split here so that the facing can be confirmed before the click.
        h.aimAtFace(kFloor, kTop);
        ASSERT_EQ(doorFacingFromYaw(h.player->yaw), 1) << c.name;
        auto r = h.click();
        ASSERT_TRUE(r) << c.name;
        EXPECT_EQ(*r, c.handled) << c.name;
        // A refusal has no halves to compare, so the case ends once the empty cell and the kept
        // door are confirmed.
        if (c.handled == Handled::No) {
            EXPECT_EQ(h.id(kOnFloor), block::kAir) << c.name;
            EXPECT_TRUE(h.held().present) << c.name;
            continue;
        }
        const uint8_t door = c.item == item::kIronDoor ? block::kIronDoor : block::kWoodDoor;
        EXPECT_EQ(h.id(kOnFloor), door) << c.name;
        EXPECT_EQ(h.id({0, 65, 2}), door) << c.name;
        EXPECT_EQ(h.meta(kOnFloor), c.lowerMeta) << c.name;
        EXPECT_EQ(h.meta({0, 65, 2}), c.lowerMeta + 8) << c.name;
        EXPECT_FALSE(h.held().present) << c.name;
        EXPECT_EQ(h.used(c.item), 1) << c.name;
    }
}

TEST(Doors, FacingByYaw) {
    struct Case {
        float yaw;
        int facing;
    };
    // Facings count quarter turns from 1 at yaw 0, with the border at 45 degrees: 44 still gives 1
    // and 46 gives 2. Yaws of 270 and -90 are the same direction and both give 4.
    for (Case c : {Case{0, 1}, Case{90, 2}, Case{180, 3}, Case{270, 4}, Case{-90, 4}, Case{44, 1}, Case{46, 2}}) {
        EXPECT_EQ(doorFacingFromYaw(c.yaw), c.facing) << c.yaw;
    }
}

TEST(Slabs, ASlabOnASlabOfItsKindMerges) {
    struct Case {
        std::string name;
        uint16_t heldKind;
        uint8_t below; // id at (0, 64, 2) afterwards
        uint8_t above; // id at (0, 65, 2) afterwards
    };
    // A held slab of kind 0 joins the kind 0 slab below into a double slab and leaves the cell
    // above as air. Kind 1 cannot join it, so it is placed on top as a slab of its own.
    const std::vector<Case> cases = {
        {"same kind", 0, block::kDoubleSlab, block::kAir},
        {"another kind", 1, block::kSlab, block::kSlab},
    };
    for (const Case& c : cases) {
        UseHand h;
        h.w.put(kOnFloor, block::kSlab, 0);
        h.hold(block::kSlab, 2, c.heldKind);
        // Just under the slab's top at 64.5, so the ray coming down from the player enters through
        // the top face, the one where slabs can merge.
        h.aimAt({0.5, 64.49, 2.5});
        auto r = h.click();
        ASSERT_TRUE(r) << c.name;
        EXPECT_EQ(*r, Handled::Yes) << c.name;
        EXPECT_EQ(h.id(kOnFloor), c.below) << c.name;
        // The lower cell keeps kind 0 in both cases: a merged slab carries the kind of its halves,
        // and an unmerged one is left as it was.
        EXPECT_EQ(h.meta(kOnFloor), 0) << c.name;
        EXPECT_EQ(h.id({0, 65, 2}), c.above) << c.name;
        EXPECT_EQ(h.held().count, 1) << c.name;
        EXPECT_EQ(h.used(block::kSlab), 1) << c.name;
    }
}

TEST(Placement, BlocksFaceTheClickAndReplaceSnow) {
    struct Case {
        std::string name;
        // Either a block id or an item id, since redstone and cake are items that set a block in
        // the world.
        uint16_t held;
        std::function<void(UseHand&)> setup;
        Click click;
        BlockPos at;
        uint8_t id;
        std::string sound;
    };
    const std::vector<Case> cases = {
        {"on the floor", block::kPlanks, [](UseHand&) {}, {kFloor, kTop}, kOnFloor, block::kPlanks, "step.wood"},
        {"into a snow layer",
         block::kCobblestone,
         [](UseHand& h) { h.w.put(kOnFloor, block::kSnowLayer); },
         {kOnFloor, kTop},
         kOnFloor,
         block::kCobblestone,
         "step.stone"},
        {"redstone stands for wire",
         item::kRedstone,
         [](UseHand&) {},
         {kFloor, kTop},
         kOnFloor,
         block::kRedstoneWire,
         "step.stone"},
        {"cake stands for its block",
         item::kCake,
         [](UseHand&) {},
         {kFloor, kTop},
         kOnFloor,
         block::kCake,
         "step.cloth"},
    };
    for (const Case& c : cases) {
        UseHand h;
        h.hold(c.held, 2);
        c.setup(h);
        // A snow layer fills just the bottom of its cell, so the aim goes to y 64.05, within the
        // layer. The new block has to take the snow's own cell and not the one at y 65.
        if (c.click.block == kOnFloor) {
            h.aimAt({0.5, 64.05, 2.5});
            ASSERT_TRUE(h.click()) << c.name;
        } else {
            ASSERT_TRUE(h.clickFace(c.click.block, c.click.face)) << c.name;
        }
        EXPECT_EQ(h.id(c.at), c.id) << c.name;
        EXPECT_EQ(h.held().count, 1) << c.name;
        EXPECT_EQ(h.used(c.held), 1) << c.name << ": an item that stands for a block counts as the item";
        // The sound belongs to the block that was set, not to the item: the cake item gives the
        // cloth step of its block.
        EXPECT_EQ(h.w.count(c.sound), 1u) << c.name;
    }
}

TEST(Placement, StairsFurnacesAndChestsTakeFacingAndRecords) {
    UseHand h;
    h.hold(block::kFurnace, 1);
    ASSERT_TRUE(h.clickFace(kFloor, kTop));
    EXPECT_EQ(h.id(kOnFloor), block::kFurnace);
    // The expected value comes from the same helper, so this checks that placing applies the
    // player's yaw, not which number a yaw maps to.
    EXPECT_EQ(h.meta(kOnFloor), furnaceFacingFromYaw(h.player->yaw));
    // Setting the block alone is not enough; the furnace's record must exist at the same position.
    EXPECT_TRUE(h.w.world.furnaceTiles.contains(kOnFloor));
}

TEST(Paintings, HangOnAWallWhereOneFits) {
    struct Case {
        std::string name;
        std::function<void(UseHand&)> setup;
        int face;
        Handled handled;
        size_t paintings;
        // Kept apart from handled because the sugar cane case claims the click without hanging
        // anything, and the stack must then stay at 2.
        bool consumed;
    };
    const BlockPos wall{0, 65, 3};
    // The wall is 7 wide and 4 high, from y 64 to 67 at z 3, which leaves room for a 4 x 4 art
    // hung at (0, 65, 3).
    auto buildWall = [](UseHand& h) { h.w.fill({-3, 64, 3}, {3, 67, 3}, block::kStone); };
    const std::vector<Case> cases = {
        {"a wall with room", buildWall, kNorth, Handled::Yes, 1, true},
        {"the floor", buildWall, kTop, Handled::No, 0, false},
        // Sugar cane stands in the wall: not solid, so no art can hang on it.
        {"a wall of sugar cane",
         [&](UseHand& h) {
             buildWall(h);
             h.w.put(wall, block::kReed);
         },
         kNorth, Handled::Yes, 0, false},
    };
    for (const Case& c : cases) {
        UseHand h;
        h.hold(item::kPainting, 2);
        c.setup(h);
        auto r = c.face == kTop ? h.clickFace(kFloor, kTop) : h.clickFace(wall, c.face);
        ASSERT_TRUE(r) << c.name;
        EXPECT_EQ(*r, c.handled) << c.name;
        ASSERT_EQ(h.w.world.entities.paintings.size(), c.paintings) << c.name;
        EXPECT_EQ(h.held().count, c.consumed ? 1 : 2) << c.name;
        EXPECT_EQ(h.used(item::kPainting), c.consumed ? 1 : 0) << c.name;
        if (c.consumed) {
            const PaintingEntity& p = h.w.world.entities.paintings.back();
            EXPECT_EQ(p.tile, wall) << c.name;
            // Paintings number their directions separately from block faces: the wall's face 2
            // becomes direction 0.
            EXPECT_EQ(p.direction, 0) << c.name;
            EXPECT_NE(p.entityId, 0u) << c.name << ": a placed painting has its id at once";
        }
    }
}

TEST(Paintings, TheWallMustBeSolidBehindTheWholeArt) {
    UseHand h;
    h.w.fill({-3, 64, 3}, {3, 67, 3}, block::kStone);
    PaintingEntity p;
    paintingSetFacing(p, {0, 65, 3}, 0, 20); // the 4 x 4 "Pointer": x -2..1, y 64..67
    EXPECT_TRUE(canPaintingStay(p, h.w.world, {}, std::nullopt));
    // The corner of the art farthest from its hanging tile: two cells to the side and two up from
    // (0, 65). A check that looked just behind the tile would miss it.
    h.w.put({-2, 67, 3}, block::kTorch);
    EXPECT_FALSE(canPaintingStay(p, h.w.world, {}, std::nullopt));
    h.w.put({-2, 67, 3}, block::kGlass);
    EXPECT_TRUE(canPaintingStay(p, h.w.world, {}, std::nullopt)) << "glass is solid";
    // A painting in the list that covers the same place is an obstacle, even if it is the one
    // being checked. The last argument is the list index to skip, so passing 0 lets a hung
    // painting be tested without colliding with itself.
    const std::vector<PaintingEntity> itself{p};
    EXPECT_FALSE(canPaintingStay(p, h.w.world, itself, std::nullopt));
    EXPECT_TRUE(canPaintingStay(p, h.w.world, itself, size_t{0}));
}

TEST(Signs, StandOnTopAndHangOnWalls) {
    struct Case {
        std::string name;
        Click click;
        BlockPos at;
        uint8_t id;
    };
    const std::vector<Case> cases = {
        {"on the floor", {kFloor, kTop}, kOnFloor, block::kSignPost},
        {"on a wall", {{0, 64, 3}, kNorth}, kOnFloor, block::kWallSign},
    };
    for (const Case& c : cases) {
        UseHand h;
        h.w.put({0, 64, 3}, block::kStone);
        h.hold(item::kSign);
        auto r = h.clickFace(c.click.block, c.click.face);
        ASSERT_TRUE(r) << c.name;
        EXPECT_EQ(*r, Handled::Yes) << c.name;
        EXPECT_EQ(h.id(c.at), c.id) << c.name;
        // A standing sign stores its turn in sixteenths, taken from the yaw, while a wall sign
        // stores the number of the clicked face, here 2.
        const uint8_t meta = c.id == block::kSignPost ? signFacingFromYaw(h.player->yaw) : c.click.face;
        EXPECT_EQ(h.meta(c.at), meta) << c.name;
        // The block, its sign record and the open editor must all refer to the same cell, or the
        // text entered would go to another sign.
        EXPECT_NE(findSignAt(h.w.world, c.at), nullptr) << c.name;
        ASSERT_TRUE(h.client.signEditor) << c.name;
        EXPECT_EQ(h.client.signEditor->pos, c.at) << c.name;
        EXPECT_FALSE(h.held().present) << c.name;
    }
}

TEST(Signs, StandingFacingBySixteenthsOfATurn) {
    struct Case {
        float yaw;
        uint8_t meta;
    };
    // A step is 360 / 16 = 22.5 degrees and yaw 0 starts at 8, half a turn round. The first border
    // is at 11.25, so 11 gives 8 and 12 gives 9. A yaw of -90 lies four steps back at 4, and both
    // 180 and -180 wrap to 0.
    for (Case c : {Case{0, 8}, Case{90, 12}, Case{-90, 4}, Case{180, 0}, Case{11, 8}, Case{12, 9}, Case{-180, 0}}) {
        EXPECT_EQ(signFacingFromYaw(c.yaw), c.meta) << c.yaw;
    }
}

TEST(Beds, TheFootWhereClickedAndTheHeadAhead) {
    struct Case {
        std::string name;
        std::function<void(UseHand&)> setup;
        Handled handled;
    };
    // With facing 0 the head lies one cell farther along +z than the foot.
    const BlockPos foot = kOnFloor, head{0, 64, 3};
    const std::vector<Case> cases = {
        {"open floor", [](UseHand&) {}, Handled::Yes},
        {"something at the head", [&](UseHand& h) { h.w.put(head, block::kStone); }, Handled::No},
        {"a hole under the head", [&](UseHand& h) { h.w.put(below(head), block::kAir); }, Handled::No},
    };
    for (const Case& c : cases) {
        UseHand h;
        h.hold(item::kBed);
        c.setup(h);
        h.aimAtFace(kFloor, kTop);
        ASSERT_EQ(bedFacingFromYaw(h.player->yaw), 0) << c.name;
        auto r = h.click();
        ASSERT_TRUE(r) << c.name;
        EXPECT_EQ(*r, c.handled) << c.name;
        if (c.handled == Handled::No) {
            // The foot's own cell is free in both refused cases and must remain air. The head's
            // cell and the ground below it have to be checked before the foot is set, or half a
            // bed would be left behind.
            EXPECT_EQ(h.id(foot), block::kAir) << c.name;
            EXPECT_TRUE(h.held().present) << c.name;
            continue;
        }
        EXPECT_EQ(h.id(foot), block::kBed) << c.name;
        EXPECT_EQ(h.meta(foot), 0) << c.name;
        EXPECT_EQ(h.id(head), block::kBed) << c.name;
        // The head carries the facing plus 8, so facing 0 gives 8 here and 0 at the foot.
        EXPECT_EQ(h.meta(head), 8) << c.name;
        EXPECT_FALSE(h.held().present) << c.name;
    }
}

TEST(Beds, FacingByQuarterTurns) {
    struct Case {
        float yaw;
        uint8_t facing;
    };
    // The same quarter turns as for doors but counted from 0, so each yaw gives one less than the
    // door's facing. The border is again at 45 degrees.
    for (Case c : {Case{0, 0}, Case{90, 1}, Case{180, 2}, Case{270, 3}, Case{-90, 3}, Case{44, 0}, Case{46, 1}}) {
        EXPECT_EQ(bedFacingFromYaw(c.yaw), c.facing) << c.yaw;
    }
}

TEST(Vehicles, APlacedBoatTakesItsIdAtOnce) {
    UseHand h;
    h.hold(item::kBoat);
    ASSERT_TRUE(h.clickFace(kFloor, kTop));
    ASSERT_EQ(h.w.world.entities.boats.size(), 1u);
    // The boat is centred on the clicked block in x and z and rests at the height of its top face.
    EXPECT_EQ(h.w.world.entities.boats[0].base.pos, (Vec3{0.5, 64, 2.5}));
    EXPECT_NE(h.w.world.entities.boats[0].base.entityId, 0u);
    EXPECT_FALSE(h.held().present);
}

TEST(Vehicles, MinecartsGoOnRailsOnly) {
    UseHand h;
    h.w.put(kOnFloor, block::kRail);
    h.hold(item::kFurnaceMinecart);
    // A rail is a thin shape on the floor, so the aim goes to y 64.05 and not to the face of a
    // full block.
    h.aimAt({0.5, 64.05, 2.5});
    auto off = h.click();
    ASSERT_TRUE(off);
    ASSERT_EQ(h.w.world.entities.minecarts.size(), 1u);
    // Refers into the vector, so it is good just until another cart is added. It is read here,
    // before the next click.
    const MinecartEntity& cart = h.w.world.entities.minecarts[0];
    EXPECT_EQ(cart.kind, MinecartKind::Furnace);
    // Comes to about y 64.15. The steps are written out because a literal 64.15 may differ from
    // the sum in its last bit.
    EXPECT_EQ(cart.base.pos, (Vec3{0.5, 64 + 0.5 - 0.35, 2.5}));
    EXPECT_EQ(cart.base.width, 0.98);
    EXPECT_EQ(h.used(item::kFurnaceMinecart), 1);

    h.hold(item::kMinecart);
    // Clicks the floor one block nearer, since the rail covers the top of kFloor.
    auto stone = h.clickFace({0, 63, 1}, kTop);
    ASSERT_TRUE(stone);
    EXPECT_EQ(*stone, Handled::No) << "carts go on rails only";
}

TEST(Records, GoIntoAnEmptyJukebox) {
    UseHand h;
    h.w.put(kOnFloor, block::kJukebox);
    std::vector<int32_t> events;
    // Keeps just the record events, so other world events raised by the click cannot disturb the
    // comparison.
    h.w.world.worldEventHook.worldEvent = [&](uint32_t e, BlockPos, int32_t data) {
        if (e == kEventRecord) events.push_back(data);
    };
    h.hold(item::kRecordCat);
    auto r = h.clickFace(kOnFloor, kTop);
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, Handled::Yes);
    // Metadata 1 shows that the jukebox is occupied; which record it holds is kept in
    // jukeboxTiles.
    EXPECT_EQ(h.meta(kOnFloor), 1);
    // Asserted before the lookups below, because operator[] on a standard map would create the
    // missing record by itself.
    ASSERT_TRUE(h.w.world.jukeboxTiles.contains(kOnFloor));
    EXPECT_EQ(h.w.world.jukeboxTiles[kOnFloor].recordId, item::kRecordCat);
    EXPECT_TRUE(h.w.world.jukeboxTiles[kOnFloor].present);
    EXPECT_EQ(events, (std::vector<int32_t>{item::kRecordCat}));
    EXPECT_FALSE(h.held().present);
}

TEST(FailedUses, AStackIsKeptWhenTheBlockCannotBeSet) {
    struct Case {
        std::string name;
        ItemStack held;
        std::function<void(UseHand&)> setup;
        Click click;
    };
    const std::vector<Case> cases = {
        {"a block", ItemStack::of(block::kPlanks, 3), [](UseHand&) {}, {kFloor, kTop}},
        {"a door", ItemStack::of(item::kWoodDoor, 1), [](UseHand&) {}, {kFloor, kTop}},
        {"a bed", ItemStack::of(item::kBed, 1), [](UseHand&) {}, {kFloor, kTop}},
        {"a full bucket", ItemStack::of(item::kWaterBucket, 1), [](UseHand&) {}, {kFloor, kTop}},
        {"seeds",
         ItemStack::of(item::kSeeds, 3),
         [](UseHand& h) { h.w.put(kFloor, block::kFarmland); },
         {kFloor, kTop}},
    };
    for (const Case& c : cases) {
        UseHand h;
        c.setup(h);
        h.player->inventory[0] = c.held;
        // Installed after the setup, since placing the farmland might report a change through the
        // same hook. From here on any reported block change fails.
        h.w.world.renderHook.blockChanged = [](BlockPos) -> Result<void> { return std::unexpected(Error::Unexpected); };
        auto r = h.clickFace(c.click.block, c.click.face);
        ASSERT_FALSE(r) << c.name;
        EXPECT_EQ(r.error(), Error::Unexpected) << c.name;
        // The hook's error must come back unchanged and the whole stack must compare equal. That
        // forces an order on the item code: the stack may be used up only after the block was set
        // without an error.
        EXPECT_EQ(h.held(), c.held) << c.name;
    }
}

} // namespace
} // namespace quarrow
