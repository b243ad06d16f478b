/*
 * Pins the block table and the small lookups around it: names, hardness, tick rates, materials,
 * render data, flags and step sounds. A block id is one byte and can index any of 256 rows, so
 * several tests loop over the full byte range, to show both that a special value is present where
 * expected and that it is absent elsewhere. Ids without a kind behave as plain opaque rock. The
 * remaining tests compare selected rows with values written by hand, which keeps the expectations
 * independent of the table they check.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "core/registry/block_table.h"

namespace quarrow {
namespace {

// Each kind must have a name, the name must be unique, and looking it up must lead back to the
// same id. A duplicate would break the lookup for one of the two ids.
TEST(BlockRegistry, RegistryNamesRoundTripThroughLookup) {
    std::set<std::string_view> seen;
    for (int id = 0; id < kBlockKindCount; ++id) {
        const BlockInfo& row = blockInfo(static_cast<uint8_t>(id));
        // Stops the test at once, because uniqueness and lookup mean nothing for an empty name.
        ASSERT_FALSE(row.registryName.empty()) << id;
        EXPECT_TRUE(seen.insert(row.registryName).second) << row.registryName;
        EXPECT_EQ(findBlockByName(row.registryName), std::optional<uint8_t>(id)) << row.registryName;
    }
    EXPECT_EQ(findBlockByName(""), std::nullopt);
    // Matching is exact: upper case and a trailing blank both make a name unknown.
    EXPECT_EQ(findBlockByName("Stone"), std::nullopt);
    EXPECT_EQ(findBlockByName("stone "), std::nullopt);
}

// World data can hold any byte, so ids past the last kind still need a full row. The three samples
// are the first such id, one in the middle and the largest byte.
TEST(BlockRegistry, IdsWithoutKindReadAsOpaqueRockCube) {
    for (int id : {97, 150, 255}) {
        const BlockInfo& row = blockInfo(static_cast<uint8_t>(id));
        EXPECT_TRUE(row.registryName.empty());
        EXPECT_TRUE(row.displayName.empty());
        EXPECT_TRUE(row.opaqueCube);
        EXPECT_TRUE(isNormalCube(static_cast<uint8_t>(id)));
        EXPECT_EQ(row.material, Material::Rock);
        EXPECT_EQ(row.hardness, 0.0f);
        EXPECT_EQ(row.explosionResistance, 0.0f);
        EXPECT_EQ(row.slipperiness, 0.6f);
        EXPECT_EQ(row.randomTickOp, RandomTickOp::None);
        EXPECT_EQ(row.neighborChangeOp, NeighborChangeOp::None);
        // Checked with an assertion that ends the test, since the next line reads element 0.
        ASSERT_EQ(row.itemShapeBoxes.size(), 1u);
        // The extra parentheses keep the commas inside the braces from being read as separate
        // macro arguments.
        EXPECT_EQ(row.itemShapeBoxes[0], (ShapeBox{0, 0, 0, 1, 1, 1}));
        EXPECT_EQ(row.faceTextures, (std::array<uint8_t, 6>{}));
    }
    // Air has id 0, so a found block can hold zero. Callers must test whether the optional has a
    // value, not whether the id is nonzero.
    EXPECT_EQ(findBlockByName("air"), std::optional<uint8_t>(0));
}

// A hardness of -1 is the mark for a block that cannot be broken. The loop takes in ids without a
// kind, whose hardness is 0, so they must not pick up the mark.
TEST(BlockRegistry, OnlyBedrockMovingPistonAndPortalAreUnbreakable) {
    for (int id = 0; id < 256; ++id) {
        const bool unbreakable = id == 7 || id == 36 || id == 90;
        EXPECT_EQ(blockInfo(static_cast<uint8_t>(id)).hardness == -1.0f, unbreakable) << id;
    }
    struct Case {
        uint8_t id;
        float resistance;
    };
    // Resistance to explosions is stored apart from hardness: 36 and 90 have hardness -1 yet
    // resistance 0, while 7 has both. The first element names its type so that the type of the
    // list can be deduced.
    for (Case c : {Case{7, 3600000.0f}, {36, 0}, {90, 0}, {49, 1200}, {10, 0}, {11, 100}, {8, 100}, {9, 100}}) {
        // The cast makes a failure print a number; a uint8_t would be streamed as a character.
        EXPECT_EQ(blockInfo(c.id).explosionResistance, c.resistance) << int(c.id);
    }
    EXPECT_EQ(blockInfo(10).hardness, 0.0f);
    EXPECT_EQ(blockInfo(11).hardness, 100.0f);
}

// Both lists are complete for the existing kinds: an id missing from the first must have rate 0,
// and an id missing from the second must have a display name.
TEST(BlockRegistry, TickRatesAndEmptyDisplayNames) {
    const std::map<int, uint32_t> rates = {{8, 5},   {9, 5},   {10, 30}, {11, 30}, {12, 3},  {13, 3}, {23, 4},
                                           {28, 20}, {70, 20}, {72, 20}, {77, 20}, {74, 30}, {75, 2}, {76, 2}};
    // These kinds have a registry name but no display name in the row. For wool (35) and the slabs
    // (43, 44) the shown name depends on damage, so it is worked out per stack.
    const std::set<int> unnamed = {0, 29, 31, 32, 33, 34, 35, 36, 43, 44};
    for (int id = 0; id < kBlockKindCount; ++id) {
        const BlockInfo& row = blockInfo(static_cast<uint8_t>(id));
        const auto rate = rates.find(id);
        EXPECT_EQ(row.tickRate, rate == rates.end() ? 0u : rate->second) << id;
        EXPECT_EQ(row.displayName.empty(), unnamed.contains(id)) << id;
    }
}

// Solid and opaque are separate questions: leaves, glass, TNT, ice and cactus are solid without
// being opaque. In these rows an opaque material is also solid, and the two liquids are neither.
TEST(BlockRegistry, MaterialPredicates) {
    struct Case {
        Material m;
        bool solid, opaque, liquid;
    };
    const Case cases[] = {
        {Material::Air, false, false, false},     {Material::Fire, false, false, false},
        {Material::Portal, false, false, false},  {Material::Rock, true, true, false},
        {Material::Iron, true, true, false},      {Material::Grass, true, true, false},
        {Material::Ground, true, true, false},    {Material::Sand, true, true, false},
        {Material::Wood, true, true, false},      {Material::Leaves, true, false, false},
        {Material::Plants, false, false, false},  {Material::Sponge, true, true, false},
        {Material::Cloth, true, true, false},     {Material::Glass, true, false, false},
        {Material::Tnt, true, false, false},      {Material::Water, false, false, true},
        {Material::Lava, false, false, true},     {Material::Snow, false, false, false},
        {Material::SnowBlock, true, true, false}, {Material::Ice, true, false, false},
        {Material::Clay, true, true, false},      {Material::Pumpkin, true, true, false},
        {Material::Cactus, true, false, false},   {Material::Circuits, false, false, false},
        {Material::Cake, true, true, false},      {Material::Piston, true, true, false},
    };
    // Guards against a row lost while editing. It counts this list, not the enum, so a new
    // material needs a row here and a higher number.
    static_assert(std::size(cases) == 26);
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.m));
        EXPECT_EQ(isSolidMaterial(c.m), c.solid);
        EXPECT_EQ(isOpaqueMaterial(c.m), c.opaque);
        EXPECT_EQ(isLiquidMaterial(c.m), c.liquid);
    }
}

// Neither column follows from the other: 46 is an opaque cube but not a normal one, and 52 is
// normal but not an opaque cube. Code that needs one property must not ask for the other. The half
// slab 44 is neither, while the double slab 43 is both.
TEST(BlockRegistry, NormalCubeNeedsOpaqueMaterialAndCubeShape) {
    struct Case {
        uint8_t id;
        bool opaqueCube, normalCube;
    };
    const Case cases[] = {
        {1, true, true},    {0, false, false}, {18, false, false}, {20, false, false},
        {79, false, false}, {46, true, false}, {53, false, false}, {67, false, false},
        {44, false, false}, {43, true, true},  {54, true, true},   {89, true, true},
        {60, false, false}, {52, false, true}, {30, false, false}, {85, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isOpaqueCube(c.id), c.opaqueCube) << int(c.id);
        EXPECT_EQ(isNormalCube(c.id), c.normalCube) << int(c.id);
    }
}

// Hand-checked rows, one or two for each shape of data.
TEST(BlockRegistry, SampleRowsOfEachRenderType) {
    using Faces = std::array<uint8_t, 6>;
    // Six textures, one per face. Entries 0 and 1 differ from each other here, and the remaining
    // four are the same.
    const BlockInfo& grass = blockInfo(2);
    EXPECT_EQ(grass.faceTextures, (Faces{2, 0, 3, 3, 3, 3}));
    EXPECT_EQ(grass.randomTickOp, RandomTickOp::TickGrass);
    EXPECT_EQ(grass.stepSound, StepSound::Grass);

    const BlockInfo& chest = blockInfo(54);
    EXPECT_EQ(chest.faceTextures, (Faces{25, 25, 26, 27, 26, 26}));
    // Block 95 looks like the chest but has a random tick of its own, so matching textures do not
    // mean matching behaviour.
    EXPECT_EQ(blockInfo(95).faceTextures, chest.faceTextures);
    EXPECT_EQ(blockInfo(95).randomTickOp, RandomTickOp::TickLockedChest);

    const BlockInfo& slab = blockInfo(44);
    EXPECT_EQ(slab.renderType, RenderType::PartialCube);
    EXPECT_EQ(slab.partialHeight, 0.5f);
    EXPECT_EQ(slab.faceTextures, (Faces{6, 6, 5, 5, 5, 5}));
    EXPECT_EQ(blockInfo(43).faceTextures, slab.faceTextures);
    EXPECT_EQ(blockInfo(43).renderType, RenderType::Cube);
    // A full cube stores 0 here, not 1, so the height has meaning only together with a render type
    // that uses it.
    EXPECT_EQ(blockInfo(43).partialHeight, 0.0f);
    ASSERT_EQ(slab.itemShapeBoxes.size(), 1u);
    // The box lists its minimum corner and then its maximum, so the fifth number is the top: 0.5,
    // equal to the partial height.
    EXPECT_EQ(slab.itemShapeBoxes[0], (ShapeBox{0, 0, 0, 1, 0.5f, 1}));

    const BlockInfo& farmland = blockInfo(60);
    // 15/16 of a block, one sixteenth below the full height.
    EXPECT_EQ(farmland.partialHeight, 0.9375f);
    EXPECT_EQ(farmland.neighborChangeOp, NeighborChangeOp::FarmlandNeighborChanged);
    EXPECT_EQ(farmland.randomTickOp, RandomTickOp::TickFarmland);
    // Farmland is the one id with a reaction to neighbour changes. Giving another block such a
    // reaction means changing this loop.
    for (int id = 0; id < 256; ++id) {
        EXPECT_EQ(blockInfo(static_cast<uint8_t>(id)).neighborChangeOp != NeighborChangeOp::None, id == 60);
    }

    const BlockInfo& stairs = blockInfo(67);
    EXPECT_EQ(stairs.renderType, RenderType::Stairs);
    ASSERT_EQ(stairs.itemShapeBoxes.size(), 2u);
    // The second box covers the half with z from 0.5 to 1 and reaches half height.
    EXPECT_EQ(stairs.itemShapeBoxes[1], (ShapeBox{0, 0, 0.5f, 1, 0.5f, 1}));

    const BlockInfo& fence = blockInfo(85);
    EXPECT_EQ(fence.renderType, RenderType::Fence);
    ASSERT_EQ(fence.itemShapeBoxes.size(), 4u);
    // A rail 2/16 wide and 2/16 high. It runs from -0.125 to 1.125, so it sticks out of the unit
    // cell by 2/16 at each end; item shapes are not confined to 0..1.
    EXPECT_EQ(fence.itemShapeBoxes[2], (ShapeBox{0.4375f, 0.8125f, -0.125f, 0.5625f, 0.9375f, 1.125f}));
    EXPECT_TRUE(fence.flammable);

    EXPECT_EQ(blockInfo(50).renderType, RenderType::Torch);
    EXPECT_EQ(blockInfo(75).renderType, RenderType::Torch);
    EXPECT_EQ(blockInfo(76).faceTextures[0], 99);
    EXPECT_EQ(blockInfo(37).renderType, RenderType::Cross);
    EXPECT_EQ(blockInfo(37).faceTextures, Faces{});
    EXPECT_EQ(blockInfo(37).randomTickOp, RandomTickOp::DropIfCannotStay);
    EXPECT_EQ(blockInfo(93).faceTextures, (Faces{115, 131, 5, 5, 5, 5}));
    EXPECT_EQ(blockInfo(92).itemShapeBoxes[0], (ShapeBox{0.0625f, 0, 0.0625f, 0.9375f, 0.5f, 0.9375f}));
    // 3/16 thick, from 6.5/16 to 9.5/16, so the shape is centred in height. The button and the
    // plate below are centred in the same way.
    EXPECT_EQ(blockInfo(96).itemShapeBoxes[0], (ShapeBox{0, 0.40625f, 0, 1, 0.59375f, 1}));
    EXPECT_EQ(blockInfo(77).itemShapeBoxes[0], (ShapeBox{0.3125f, 0.375f, 0.375f, 0.6875f, 0.625f, 0.625f}));
    EXPECT_EQ(blockInfo(70).itemShapeBoxes[0], (ShapeBox{0, 0.375f, 0, 1, 0.625f, 1}));
    // Both piston bases carry the flag; 34 does not, although it lies right after 33.
    EXPECT_EQ(blockInfo(29).renderType, RenderType::PistonBase);
    EXPECT_TRUE(blockInfo(29).pistonBase);
    EXPECT_TRUE(blockInfo(33).pistonBase);
    EXPECT_FALSE(blockInfo(34).pistonBase);
}

TEST(BlockRegistry, FlagsOfSampleRows) {
    struct Case {
        uint8_t id;
        bool opaque, replaceable, translucent, falls, flammable, hidesShared;
    };
    // Columns follow the field order of Case. Glass (20) and ice (79) both hide shared faces, but
    // ice alone of the two is drawn in the translucent pass; fluid 8 is in that pass and fluid 10
    // is not.
    const Case cases[] = {
        {0, false, true, false, false, false, false},  {8, false, true, true, false, false, false},
        {10, false, true, false, false, false, false}, {12, true, false, false, true, false, false},
        {13, true, false, false, true, false, false},  {20, false, false, false, false, false, true},
        {79, false, false, true, false, false, true},  {78, false, true, false, false, false, false},
        {90, false, false, true, false, false, false}, {46, true, false, false, false, true, false},
        {18, false, false, false, false, true, false}, {31, false, false, false, false, true, false},
    };
    for (const Case& c : cases) {
        const BlockInfo& row = blockInfo(c.id);
        SCOPED_TRACE(int(c.id));
        EXPECT_EQ(row.opaqueCube, c.opaque);
        EXPECT_EQ(row.replaceable, c.replaceable);
        EXPECT_EQ(row.translucentPass, c.translucent);
        EXPECT_EQ(row.falls, c.falls);
        EXPECT_EQ(row.flammable, c.flammable);
        EXPECT_EQ(row.hidesSharedFaces, c.hidesShared);
    }
    // Ice is the one slippery id and 81 the one inset, by 1/16. Exact float comparison works
    // because both sides are plain constants with no arithmetic between them.
    for (int id = 0; id < 256; ++id) {
        const BlockInfo& row = blockInfo(static_cast<uint8_t>(id));
        EXPECT_EQ(row.slipperiness, id == 79 ? 0.98f : 0.6f) << id;
        EXPECT_EQ(row.inset, id == 81 ? 0.0625f : 0.0f) << id;
    }
}

// Several kinds share one sound: Default, Stone, Metal and Glass all give step.stone, so the kind
// cannot be recovered from the sound name.
TEST(BlockRegistry, StepSoundRecords) {
    struct Case {
        StepSound kind;
        std::string_view name, firstFile;
    };
    const Case cases[] = {
        {StepSound::Default, "step.stone", "step/stone1.ogg"},  {StepSound::Wood, "step.wood", "step/wood1.ogg"},
        {StepSound::Gravel, "step.gravel", "step/gravel1.ogg"}, {StepSound::Grass, "step.grass", "step/grass1.ogg"},
        {StepSound::Stone, "step.stone", "step/stone1.ogg"},    {StepSound::Metal, "step.stone", "step/stone1.ogg"},
        {StepSound::Glass, "step.stone", "step/stone1.ogg"},    {StepSound::Cloth, "step.cloth", "step/cloth1.ogg"},
        {StepSound::Sand, "step.sand", "step/sand1.ogg"},
    };
    for (const Case& c : cases) {
        const SoundRef sound = stepSoundOf(c.kind);
        EXPECT_EQ(sound.name, c.name);
        EXPECT_EQ(sound.variantFiles[0], c.firstFile);
    }
    // Files are numbered from 1 and the array from 0, so index 3 is file 4.
    EXPECT_EQ(stepSoundOf(StepSound::Sand).variantFiles[3], "step/sand4.ogg");
}

} // namespace
} // namespace quarrow
