// The rows of the block registry. Columns follow the registry's two tables:
// names, material, step sound, hardness, resistance, tick rate and flags;
// then render type, partial height, face textures (bottom, top, north,
// south, west, east), item shape and the two operations.
#include "core/registry/block_table.h"

namespace quarrow {

namespace {

// Row flags, by the letters of the registry's table.
enum : uint32_t {
    // Combined with | in a row, so sand's O|F is 1 + 8 = 9, and row() takes the bits apart again.
    // The enum is unscoped with a fixed uint32_t base, which lets the rows pass these sums without
    // a cast. O is set apart from the render type: leaves (18), glass (20) and cactus (81) are
    // RenderType::Cube without it.
    O = 1u << 0, // opaqueCube
    // Carried by air, the four liquid rows (8 to 11) and the snow layer (78). The full snow block
    // (80) does not have it.
    R = 1u << 1, // replaceable
    // Set for both water rows, ice and the portal. Glass and leaves are not opaque either but do
    // without it, so a missing O does not imply T.
    T = 1u << 2, // translucentPass
    // Sand (12) and gravel (13) only. Soul sand has the same Material::Sand but no F, so falling
    // must be read from this flag and not from the material.
    F = 1u << 3, // falls
    // Marks the two bases, sticky (29) and plain (33). The head (34) and the moving block (36)
    // share Material::Piston but not this flag, so the material alone cannot tell a base from the
    // other piston parts.
    P = 1u << 4, // pistonBase
    // Not implied by Material::Wood: planks, log, bookshelf, wooden stairs and fence have it,
    // while chest, crafting table, signs and the wooden door do not. A new wooden row has to state
    // it.
    B = 1u << 5, // flammable
    // Used by glass (20) and ice (79). Ice combines it with T, glass does not.
    S = 1u << 6, // hidesSharedFaces
};

// Boxes give the low corner x, y, z and then the high corner, in units of one block. This one
// serves most rows and defaultRow(), including flat or thin kinds such as rails, torches and
// doors. The rows hold a span of these arrays and not the boxes themselves, so each array must
// stay at namespace scope to live as long as the table.
constexpr ShapeBox kCubeShape[] = {{0, 0, 0, 1, 1, 1}};
// Lower half of the block, used by the single slab (44) alone; the double slab (43) is a full
// cube. The height of 0.5 is written a second time as that row's partialHeight, so a change to one
// calls for the same change to the other.
constexpr ShapeBox kSlabShape[] = {{0, 0, 0, 1, 0.5f, 1}};
constexpr ShapeBox kStairsShape[] = {{0, 0, 0, 1, 1, 0.5f}, {0, 0, 0.5f, 1, 0.5f, 1}};
// A full-width plate 0.25 thick, centred on mid-height: 0.375 and 0.625 lie equally far from 0.5.
// Both pressure plates (70 and 72) share it.
constexpr ShapeBox kPlateShape[] = {{0, 0.375f, 0, 1, 0.625f, 1}};
// Centred on the block's middle in all three axes. In sixteenths it runs from 5 to 11 in x and
// from 6 to 10 in y and z, so it measures 6 by 4 by 4.
constexpr ShapeBox kButtonShape[] = {{0.3125f, 0.375f, 0.375f, 0.6875f, 0.625f, 0.625f}};
// Two upright posts at the z ends, then an upper and a lower rail through them. The rails run from
// z = -0.125 to 1.125, past the block on both sides, so code that reads item shapes cannot assume
// coordinates within 0 to 1.
constexpr ShapeBox kFenceShape[] = {
    {0.375f, 0, 0, 0.625f, 1, 0.25f},
    {0.375f, 0, 0.75f, 0.625f, 1, 1},
    {0.4375f, 0.8125f, -0.125f, 0.5625f, 0.9375f, 1.125f},
    {0.4375f, 0.3125f, -0.125f, 0.5625f, 0.4375f, 1.125f},
};
// Inset by one sixteenth on the four sides (0.0625 to 0.9375) and half a block high.
constexpr ShapeBox kCakeShape[] = {{0.0625f, 0, 0.0625f, 0.9375f, 0.5f, 0.9375f}};
// Three sixteenths thick, from 6.5/16 to 9.5/16, and so centred on y = 0.5 like the pressure
// plate.
constexpr ShapeBox kTrapdoorShape[] = {{0, 0.40625f, 0, 1, 0.59375f, 1}};

// Builds one registry entry from the columns in the order the rows write them. Several neighbours
// have the same type, so a swap still compiles: display and registry name, hardness and
// resistance, tick rate and flags. In the obsidian row 10.0f is the hardness and 1200.0f the
// resistance. It has to stay constexpr, because blockTable is computed from its results at compile
// time.
constexpr BlockInfo row(std::string_view displayName, std::string_view registryName, Material material,
                        StepSound stepSound, float hardness, float resistance, uint32_t tickRate, uint32_t flags,
                        RenderType renderType, float partialHeight, std::array<uint8_t, 6> faces,
                        std::span<const ShapeBox> shape, RandomTickOp randomTick, NeighborChangeOp neighborChange) {
    // A field that is not assigned below keeps the default BlockInfo gives it. Since the result
    // ends up in a constexpr table, a new BlockInfo field needs either a default or an assignment
    // in both row() and defaultRow(), or the table stops compiling.
    BlockInfo info;
    info.displayName = displayName;
    info.neighborChangeOp = neighborChange;
    info.randomTickOp = randomTick;
    // Independent of renderType and partialHeight. Farmland is 0.9375 high and the snow layer
    // 0.125, yet both pass the full cube here.
    info.itemShapeBoxes = shape;
    info.registryName = registryName;
    // Non-zero just in the three PartialCube rows: slab 0.5, farmland 0.9375, snow layer 0.125.
    // The other rows pass 0, which therefore means that no partial height applies and not that the
    // block is flat.
    info.partialHeight = partialHeight;
    info.renderType = renderType;
    // Can be negative: bedrock, the moving piston block and the portal have -1. Code that divides
    // by the hardness or compares it must expect that as well as the 0 of plants and torches. A
    // negative hardness does not go with a high resistance, since of those three only bedrock has
    // one.
    info.hardness = hardness;
    info.explosionResistance = resistance;
    // Chosen by registry name and not by a column, so one kind differs without a further argument
    // in each row. Renaming the "ice" row without changing this text would silently give it 0.6.
    // The comparison is exact: "ice" matches row 79 and nothing else.
    info.slipperiness = registryName == "ice" ? 0.98f : 0.6f;
    // Tied to the name in the same way as the slipperiness. 0.0625 is one sixteenth of a block;
    // every other row gets 0.
    info.inset = registryName == "cactus" ? 0.0625f : 0.0f; // side faces drawn inside the block
    info.tickRate = tickRate;
    // Each test picks one bit out of the sum. For sand's 9 (binary 1001), 9 & O and 9 & F are
    // non-zero, so the block is opaque and falls, while 9 & R is 0. A flag added to the enum has
    // no effect until it gets a line here.
    info.opaqueCube = (flags & O) != 0;
    info.replaceable = (flags & R) != 0;
    info.translucentPass = (flags & T) != 0;
    info.falls = (flags & F) != 0;
    info.pistonBase = (flags & P) != 0;
    info.flammable = (flags & B) != 0;
    info.hidesSharedFaces = (flags & S) != 0;
    // Indexed by face in the order bottom, top, north, south, west, east. Grass is {2, 0, 3, 3, 3,
    // 3}: tile 2 below, the same as dirt, tile 0 on top and 3 around. A kind with a front has it
    // at index 3: the unlit and the burning furnace differ only there, 44 against 61.
    info.faceTextures = faces;
    info.stepSound = stepSound;
    info.material = material;
    return info;
}

// What an id without a block kind reads as: an opaque rock cube that breaks
// at once.
constexpr BlockInfo defaultRow() {
    // Does not go through row(), so the values row() works out, such as the slipperiness of 0.6,
    // are not applied. Whatever is not set below comes from BlockInfo's own defaults.
    BlockInfo info;
    // Gives ids without a kind a drawable shape, so a reader of the boxes needs no special case
    // for them.
    info.itemShapeBoxes = kCubeShape;
    info.opaqueCube = true;
    info.material = Material::Rock;
    return info;
}

// Rows whose six textures are all 0 (the cross plants, the cobweb) take their
// tiles from the mesher.
// clang-format off
constexpr BlockInfo kBlockRows[] = {
    /*  0 */ row("", "air", Material::Air, StepSound::Default, 0.0f, 0.0f, 0, R,
                RenderType::Cube, 0.0f, {0, 0, 0, 0, 0, 0}, kCubeShape, RandomTickOp::None, NeighborChangeOp::None),
    /*  1 */ row("Stone", "stone", Material::Rock, StepSound::Stone, 1.5f, 6.0f, 0, O,
                RenderType::Cube, 0.0f, {1, 1, 1, 1, 1, 1}, kCubeShape, RandomTickOp::None, NeighborChangeOp::None),
    /*  2 */ row("Grass", "grass", Material::Grass, StepSound::Grass, 0.6f, 0.6f, 0, O,
                RenderType::Cube, 0.0f, {2, 0, 3, 3, 3, 3}, kCubeShape, RandomTickOp::TickGrass, NeighborChangeOp::None),
    /*  3 */ row("Dirt", "dirt", Material::Ground, StepSound::Gravel, 0.5f, 0.5f, 0, O,
                RenderType::Cube, 0.0f, {2, 2, 2, 2, 2, 2}, kCubeShape, RandomTickOp::None, NeighborChangeOp::None),
    /*  4 */ row("Cobblestone", "cobblestone", Material::Rock, StepSound::Stone, 2.0f, 6.0f, 0, O,
                RenderType::Cube, 0.0f, {16, 16, 16, 16, 16, 16}, kCubeShape, RandomTickOp::None, NeighborChangeOp::None),
    /*  5 */ row("Wooden Planks", "planks", Material::Wood, StepSound::Wood, 2.0f, 3.0f, 0, O|B,
                RenderType::Cube, 0.0f, {4, 4, 4, 4, 4, 4}, kCubeShape, RandomTickOp::None, NeighborChangeOp::None),
    /*  6 */ row("Sapling", "sapling", Material::Plants, StepSound::Grass, 0.0f, 0.0f, 0, 0,
                RenderType::Cross, 0.0f, {0, 0, 0, 0, 0, 0}, kCubeShape, RandomTickOp::TickSapling, NeighborChangeOp::None),
    /*  7 */ row("Bedrock", "bedrock", Material::Rock, StepSound::Stone, -1.0f, 3600000.0f, 0, O,
                RenderType::Cube, 0.0f, {17, 17, 17, 17, 17, 17}, kCubeShape, RandomTickOp::None, NeighborChangeOp::None),
    /*  8 */ row("Water", "flowing_water", Material::Water, StepSound::Default, 100.0f, 100.0f, 5, R|T,
                RenderType::Cube, 0.0f, {205, 205, 206, 206, 206, 206}, kCubeShape, RandomTickOp::None, NeighborChangeOp::None),
    /*  9 */ row("Water", "stationary_water", Material::Water, StepSound::Default, 100.0f, 100.0f, 5, R|T,
                RenderType::Cube, 0.0f, {205, 205, 206, 206, 206, 206}, kCubeShape, RandomTickOp::None, NeighborChangeOp::None),
    /* 10 */ row("Lava", "flowing_lava", Material::Lava, StepSound::Default, 0.0f, 0.0f, 30, R,
                RenderType::Cube, 0.0f, {237, 237, 238, 238, 238, 238}, kCubeShape, RandomTickOp::None, NeighborChangeOp::None),
    /* 11 */ row("Lava", "stationary_lava", Material::Lava, StepSound::Default, 100.0f, 100.0f, 30, R,
                RenderType::Cube, 0.0f, {237, 237, 238, 238, 238, 238}, kCubeShape, RandomTickOp::None, NeighborChangeOp::None),
    /* 12 */ row("Sand", "sand", Material::Sand, StepSound::Sand, 0.5f, 0.5f, 3, O|F,
                RenderType::Cube, 0.0f, {18, 18, 18, 18, 18, 18}, kCubeShape, RandomTickOp::None, NeighborChangeOp::None),
    /* 13 */ row("Gravel", "gravel", Material::Sand, StepSound::Gravel, 0.6f, 0.6f, 3, O|F,
                RenderType::Cube, 0.0f, {19, 19, 19, 19, 19, 19}, kCubeShape, RandomTickOp::None, NeighborChangeOp::None),
    /* 14 */ row("Gold Ore", "ore_gold", Material::Rock, StepSound::Stone, 3.0f, 3.0f, 0, O,
                RenderType::Cube, 0.0f, {32, 32, 32, 32, 32, 32}, kCubeShape, RandomTickOp::None, NeighborChangeOp::None),
    /* 15 */ row("Iron Ore", "ore_iron", Material::Rock, StepSound::Stone, 3.0f, 3.0f, 0, O,
                RenderType::Cube, 0.0f, {33, 33, 33, 33, 33, 33}, kCubeShape, RandomTickOp::None, NeighborChangeOp::None),
    /* 16 */ row("Coal Ore", "ore_coal", Material::Rock, StepSound::Stone, 3.0f, 3.0f, 0, O,
                RenderType::Cube, 0.0f, {34, 34, 34, 34, 34, 34}, kCubeShape, RandomTickOp::None, NeighborChangeOp::None),
    /* 17 */ row("Wood", "log", Material::Wood, StepSound::Wood, 2.0f, 2.0f, 0, O|B,
                RenderType::Cube, 0.0f, {21, 21, 20, 20, 20, 20}, kCubeShape, RandomTickOp::None, NeighborChangeOp::None),
    /* 18 */ row("Leaves", "leaves", Material::Leaves, StepSound::Grass, 0.2f, 0.2f, 0, B,
                RenderType::Cube, 0.0f, {52, 52, 52, 52, 52, 52}, kCubeShape, RandomTickOp::None, NeighborChangeOp::None),
    /* 19 */ row("Sponge", "sponge", Material::Sponge, StepSound::Grass, 0.6f, 0.6f, 0, O,
                RenderType::Cube, 0.0f, {48, 48, 48, 48, 48, 48}, kCubeShape, RandomTickOp::None, NeighborChangeOp::None),
    /* 20 */ row("Glass", "glass", Material::Glass, StepSound::Glass, 0.3f, 0.3f, 0, S,
                RenderType::Cube, 0.0f, {49, 49, 49, 49, 49, 49}, kCubeShape, RandomTickOp::None, NeighborChangeOp::None),
    /* 21 */ row("Lapis Lazuli Ore", "ore_lapis", Material::Rock, StepSound::Stone, 3.0f, 3.0f, 0, O,
                RenderType::Cube, 0.0f, {160, 160, 160, 160, 160, 160}, kCubeShape, RandomTickOp::None, NeighborChangeOp::None),
    /* 22 */ row("Lapis Lazuli Block", "block_lapis", Material::Rock, StepSound::Stone, 3.0f, 3.0f, 0, O,
                RenderType::Cube, 0.0f, {144, 144, 144, 144, 144, 144}, kCubeShape, RandomTickOp::None, NeighborChangeOp::None),
    /* 23 */ row("Dispenser", "dispenser", Material::Rock, StepSound::Stone, 3.5f, 3.5f, 4, O,
                RenderType::Cube, 0.0f, {62, 62, 45, 46, 45, 45}, kCubeShape, RandomTickOp::None, NeighborChangeOp::None),
    /* 24 */ row("Sandstone", "sandstone", Material::Rock, StepSound::Stone, 0.8f, 0.8f, 0, O,
                RenderType::Cube, 0.0f, {208, 176, 192, 192, 192, 192}, kCubeShape, RandomTickOp::None, NeighborChangeOp::None),
    /* 25 */ row("Note Block", "note_block", Material::Wood, StepSound::Default, 0.8f, 0.8f, 0, O,
                RenderType::Cube, 0.0f, {74, 74, 74, 74, 74, 74}, kCubeShape, RandomTickOp::None, NeighborChangeOp::None),
    /* 26 */ row("Bed", "bed", Material::Cloth, StepSound::Default, 0.2f, 0.2f, 0, 0,
                RenderType::Bed, 0.0f, {4, 134, 149, 134, 150, 150}, kCubeShape, RandomTickOp::None, NeighborChangeOp::None),
    /* 27 */ row("Powered Rail", "rail_powered", Material::Circuits, StepSound::Metal, 0.7f, 0.7f, 0, 0,
                RenderType::Rail, 0.0f, {163, 163, 163, 163, 163, 163}, kCubeShape, RandomTickOp::None, NeighborChangeOp::None),
    /* 28 */ row("Detector Rail", "rail_detector", Material::Circuits, StepSound::Metal, 0.7f, 0.7f, 20, 0,
                RenderType::Rail, 0.0f, {195, 195, 195, 195, 195, 195}, kCubeShape, RandomTickOp::None, NeighborChangeOp::None),
    /* 29 */ row("", "piston_sticky", Material::Piston, StepSound::Default, 0.5f, 0.5f, 0, P,
                RenderType::PistonBase, 0.0f, {109, 106, 108, 108, 108, 108}, kCubeShape, RandomTickOp::None, NeighborChangeOp::None),
    /* 30 */ row("Cobweb", "web", Material::Rock, StepSound::Default, 4.0f, 4.0f, 0, 0,
                RenderType::Cross, 0.0f, {0, 0, 0, 0, 0, 0}, kCubeShape, RandomTickOp::None, NeighborChangeOp::None),
    /* 31 */ row("", "tall_grass", Material::Plants, StepSound::Grass, 0.0f, 0.0f, 0, B,
                RenderType::Cross, 0.0f, {0, 0, 0, 0, 0, 0}, kCubeShape, RandomTickOp::DropIfCannotStay, NeighborChangeOp::None),
    /* 32 */ row("", "dead_bush", Material::Plants, StepSound::Grass, 0.0f, 0.0f, 0, 0,
                RenderType::Cross, 0.0f, {0, 0, 0, 0, 0, 0}, kCubeShape, RandomTickOp::DropIfCannotStay, NeighborChangeOp::None),
    /* 33 */ row("", "piston", Material::Piston, StepSound::Default, 0.5f, 0.5f, 0, P,
                RenderType::PistonBase, 0.0f, {109, 107, 108, 108, 108, 108}, kCubeShape, RandomTickOp::None, NeighborChangeOp::None),
    /* 34 */ row("", "piston_head", Material::Piston, StepSound::Default, 0.5f, 0.5f, 0, 0,
                RenderType::PistonHead, 0.0f, {107, 107, 108, 108, 108, 108}, kCubeShape, RandomTickOp::None, NeighborChangeOp::None),
    /* 35 */ row("", "wool", Material::Cloth, StepSound::Cloth, 0.8f, 0.8f, 0, O|B,
                RenderType::Cube, 0.0f, {64, 64, 64, 64, 64, 64}, kCubeShape, RandomTickOp::None, NeighborChangeOp::None),
    /* 36 */ row("", "piston_moving", Material::Piston, StepSound::Default, -1.0f, 0.0f, 0, 0,
                RenderType::MovingPiston, 0.0f, {108, 108, 108, 108, 108, 108}, kCubeShape, RandomTickOp::None, NeighborChangeOp::None),
    /* 37 */ row("Flower", "dandelion", Material::Plants, StepSound::Grass, 0.0f, 0.0f, 0, 0,
                RenderType::Cross, 0.0f, {0, 0, 0, 0, 0, 0}, kCubeShape, RandomTickOp::DropIfCannotStay, NeighborChangeOp::None),
    /* 38 */ row("Rose", "rose", Material::Plants, StepSound::Grass, 0.0f, 0.0f, 0, 0,
                RenderType::Cross, 0.0f, {0, 0, 0, 0, 0, 0}, kCubeShape, RandomTickOp::DropIfCannotStay, NeighborChangeOp::None),
    /* 39 */ row("Mushroom", "mushroom_brown", Material::Plants, StepSound::Grass, 0.0f, 0.0f, 0, 0,
                RenderType::Cross, 0.0f, {0, 0, 0, 0, 0, 0}, kCubeShape, RandomTickOp::SpreadMushroom, NeighborChangeOp::None),
    /* 40 */ row("Mushroom", "mushroom_red", Material::Plants, StepSound::Grass, 0.0f, 0.0f, 0, 0,
                RenderType::Cross, 0.0f, {0, 0, 0, 0, 0, 0}, kCubeShape, RandomTickOp::SpreadMushroom, NeighborChangeOp::None),
    /* 41 */ row("Block of Gold", "block_gold", Material::Iron, StepSound::Metal, 3.0f, 6.0f, 0, O,
                RenderType::Cube, 0.0f, {23, 23, 23, 23, 23, 23}, kCubeShape, RandomTickOp::None, NeighborChangeOp::None),
    /* 42 */ row("Block of Iron", "block_iron", Material::Iron, StepSound::Metal, 5.0f, 6.0f, 0, O,
                RenderType::Cube, 0.0f, {22, 22, 22, 22, 22, 22}, kCubeShape, RandomTickOp::None, NeighborChangeOp::None),
    /* 43 */ row("", "slab_double", Material::Rock, StepSound::Stone, 2.0f, 6.0f, 0, O,
                RenderType::Cube, 0.0f, {6, 6, 5, 5, 5, 5}, kCubeShape, RandomTickOp::None, NeighborChangeOp::None),
    /* 44 */ row("", "slab", Material::Rock, StepSound::Stone, 2.0f, 6.0f, 0, 0,
                RenderType::PartialCube, 0.5f, {6, 6, 5, 5, 5, 5}, kSlabShape, RandomTickOp::None, NeighborChangeOp::None),
    /* 45 */ row("Bricks", "brick", Material::Rock, StepSound::Stone, 2.0f, 6.0f, 0, O,
                RenderType::Cube, 0.0f, {7, 7, 7, 7, 7, 7}, kCubeShape, RandomTickOp::None, NeighborChangeOp::None),
    /* 46 */ row("TNT", "tnt", Material::Tnt, StepSound::Grass, 0.0f, 0.0f, 0, O|B,
                RenderType::Cube, 0.0f, {10, 9, 8, 8, 8, 8}, kCubeShape, RandomTickOp::None, NeighborChangeOp::None),
    /* 47 */ row("Bookshelf", "bookshelf", Material::Wood, StepSound::Wood, 1.5f, 1.5f, 0, O|B,
                RenderType::Cube, 0.0f, {4, 4, 35, 35, 35, 35}, kCubeShape, RandomTickOp::None, NeighborChangeOp::None),
    /* 48 */ row("Moss Stone", "cobblestone_mossy", Material::Rock, StepSound::Stone, 2.0f, 6.0f, 0, O,
                RenderType::Cube, 0.0f, {36, 36, 36, 36, 36, 36}, kCubeShape, RandomTickOp::None, NeighborChangeOp::None),
    /* 49 */ row("Obsidian", "obsidian", Material::Rock, StepSound::Stone, 10.0f, 1200.0f, 0, O,
                RenderType::Cube, 0.0f, {37, 37, 37, 37, 37, 37}, kCubeShape, RandomTickOp::None, NeighborChangeOp::None),
    /* 50 */ row("Torch", "torch", Material::Circuits, StepSound::Wood, 0.0f, 0.0f, 0, 0,
                RenderType::Torch, 0.0f, {80, 80, 80, 80, 80, 80}, kCubeShape, RandomTickOp::None, NeighborChangeOp::None),
    /* 51 */ row("Fire", "fire", Material::Fire, StepSound::Wood, 0.0f, 0.0f, 0, 0,
                RenderType::Fire, 0.0f, {31, 31, 31, 31, 31, 31}, kCubeShape, RandomTickOp::None, NeighborChangeOp::None),
    /* 52 */ row("Monster Spawner", "mob_spawner", Material::Rock, StepSound::Metal, 5.0f, 5.0f, 0, 0,
                RenderType::Cube, 0.0f, {65, 65, 65, 65, 65, 65}, kCubeShape, RandomTickOp::None, NeighborChangeOp::None),
    /* 53 */ row("Wooden Stairs", "stairs_wood", Material::Wood, StepSound::Default, 2.0f, 3.0f, 0, B,
                RenderType::Stairs, 0.0f, {4, 4, 4, 4, 4, 4}, kStairsShape, RandomTickOp::None, NeighborChangeOp::None),
    /* 54 */ row("Chest", "chest", Material::Wood, StepSound::Wood, 2.5f, 2.5f, 0, O,
                RenderType::Cube, 0.0f, {25, 25, 26, 27, 26, 26}, kCubeShape, RandomTickOp::None, NeighborChangeOp::None),
    /* 55 */ row("Redstone Dust", "redstone_wire", Material::Circuits, StepSound::Default, 0.0f, 0.0f, 0, 0,
                RenderType::RedstoneDust, 0.0f, {164, 164, 164, 164, 164, 164}, kCubeShape, RandomTickOp::None, NeighborChangeOp::None),
    /* 56 */ row("Diamond Ore", "ore_diamond", Material::Rock, StepSound::Stone, 3.0f, 3.0f, 0, O,
                RenderType::Cube, 0.0f, {50, 50, 50, 50, 50, 50}, kCubeShape, RandomTickOp::None, NeighborChangeOp::None),
    /* 57 */ row("Block of Diamond", "block_diamond", Material::Iron, StepSound::Metal, 5.0f, 6.0f, 0, O,
                RenderType::Cube, 0.0f, {24, 24, 24, 24, 24, 24}, kCubeShape, RandomTickOp::None, NeighborChangeOp::None),
    /* 58 */ row("Crafting Table", "workbench", Material::Wood, StepSound::Wood, 2.5f, 2.5f, 0, O,
                RenderType::Cube, 0.0f, {4, 43, 60, 59, 60, 59}, kCubeShape, RandomTickOp::None, NeighborChangeOp::None),
    /* 59 */ row("Crops", "crops", Material::Plants, StepSound::Grass, 0.0f, 0.0f, 0, 0,
                RenderType::Crops, 0.0f, {88, 88, 88, 88, 88, 88}, kCubeShape, RandomTickOp::TickCrops, NeighborChangeOp::None),
    /* 60 */ row("Farmland", "farmland", Material::Ground, StepSound::Gravel, 0.6f, 0.6f, 0, 0,
                RenderType::PartialCube, 0.9375f, {2, 87, 2, 2, 2, 2}, kCubeShape, RandomTickOp::TickFarmland, NeighborChangeOp::FarmlandNeighborChanged),
    /* 61 */ row("Furnace", "furnace", Material::Rock, StepSound::Stone, 3.5f, 3.5f, 0, O,
                RenderType::Cube, 0.0f, {62, 62, 45, 44, 45, 45}, kCubeShape, RandomTickOp::None, NeighborChangeOp::None),
    /* 62 */ row("Furnace", "burning_furnace", Material::Rock, StepSound::Stone, 3.5f, 3.5f, 0, O,
                RenderType::Cube, 0.0f, {62, 62, 45, 61, 45, 45}, kCubeShape, RandomTickOp::None, NeighborChangeOp::None),
    /* 63 */ row("Sign", "sign_post", Material::Wood, StepSound::Wood, 1.0f, 1.0f, 0, 0,
                RenderType::Sign, 0.0f, {4, 4, 4, 4, 4, 4}, kCubeShape, RandomTickOp::None, NeighborChangeOp::None),
    /* 64 */ row("Wooden Door", "door_wood", Material::Wood, StepSound::Wood, 3.0f, 3.0f, 0, 0,
                RenderType::Door, 0.0f, {97, 97, 97, 97, 97, 97}, kCubeShape, RandomTickOp::None, NeighborChangeOp::None),
    /* 65 */ row("Ladder", "ladder", Material::Circuits, StepSound::Wood, 0.4f, 0.4f, 0, 0,
                RenderType::Ladder, 0.0f, {83, 83, 83, 83, 83, 83}, kCubeShape, RandomTickOp::None, NeighborChangeOp::None),
    /* 66 */ row("Rail", "rail", Material::Circuits, StepSound::Metal, 0.7f, 0.7f, 0, 0,
                RenderType::Rail, 0.0f, {128, 128, 128, 128, 128, 128}, kCubeShape, RandomTickOp::None, NeighborChangeOp::None),
    /* 67 */ row("Stone Stairs", "stairs_cobblestone", Material::Rock, StepSound::Default, 2.0f, 6.0f, 0, 0,
                RenderType::Stairs, 0.0f, {16, 16, 16, 16, 16, 16}, kStairsShape, RandomTickOp::None, NeighborChangeOp::None),
    /* 68 */ row("Sign", "wall_sign", Material::Wood, StepSound::Wood, 1.0f, 1.0f, 0, 0,
                RenderType::Sign, 0.0f, {4, 4, 4, 4, 4, 4}, kCubeShape, RandomTickOp::None, NeighborChangeOp::None),
    /* 69 */ row("Lever", "lever", Material::Circuits, StepSound::Wood, 0.5f, 0.5f, 0, 0,
                RenderType::Lever, 0.0f, {96, 96, 96, 96, 96, 96}, kCubeShape, RandomTickOp::None, NeighborChangeOp::None),
    /* 70 */ row("Pressure Plate", "pressure_plate_stone", Material::Rock, StepSound::Stone, 0.5f, 0.5f, 20, 0,
                RenderType::PressurePlate, 0.0f, {1, 1, 1, 1, 1, 1}, kPlateShape, RandomTickOp::None, NeighborChangeOp::None),
    /* 71 */ row("Iron Door", "door_iron", Material::Iron, StepSound::Metal, 5.0f, 5.0f, 0, 0,
                RenderType::Door, 0.0f, {98, 98, 98, 98, 98, 98}, kCubeShape, RandomTickOp::None, NeighborChangeOp::None),
    /* 72 */ row("Pressure Plate", "pressure_plate_planks", Material::Wood, StepSound::Wood, 0.5f, 0.5f, 20, 0,
                RenderType::PressurePlate, 0.0f, {4, 4, 4, 4, 4, 4}, kPlateShape, RandomTickOp::None, NeighborChangeOp::None),
    /* 73 */ row("Redstone Ore", "ore_redstone", Material::Rock, StepSound::Stone, 3.0f, 3.0f, 0, O,
                RenderType::Cube, 0.0f, {51, 51, 51, 51, 51, 51}, kCubeShape, RandomTickOp::None, NeighborChangeOp::None),
    /* 74 */ row("Redstone Ore", "ore_redstone_glowing", Material::Rock, StepSound::Stone, 3.0f, 3.0f, 30, O,
                RenderType::Cube, 0.0f, {51, 51, 51, 51, 51, 51}, kCubeShape, RandomTickOp::None, NeighborChangeOp::None),
    /* 75 */ row("Redstone Torch", "torch_redstone_off", Material::Circuits, StepSound::Wood, 0.0f, 0.0f, 2, 0,
                RenderType::Torch, 0.0f, {115, 115, 115, 115, 115, 115}, kCubeShape, RandomTickOp::None, NeighborChangeOp::None),
    /* 76 */ row("Redstone Torch", "torch_redstone_on", Material::Circuits, StepSound::Wood, 0.0f, 0.0f, 2, 0,
                RenderType::Torch, 0.0f, {99, 99, 99, 99, 99, 99}, kCubeShape, RandomTickOp::None, NeighborChangeOp::None),
    /* 77 */ row("Button", "button", Material::Circuits, StepSound::Stone, 0.5f, 0.5f, 20, 0,
                RenderType::Button, 0.0f, {1, 1, 1, 1, 1, 1}, kButtonShape, RandomTickOp::None, NeighborChangeOp::None),
    /* 78 */ row("Snow", "snow_layer", Material::Snow, StepSound::Cloth, 0.1f, 0.1f, 0, R,
                RenderType::PartialCube, 0.125f, {66, 66, 66, 66, 66, 66}, kCubeShape, RandomTickOp::TickSnow, NeighborChangeOp::None),
    /* 79 */ row("Ice", "ice", Material::Ice, StepSound::Glass, 0.5f, 0.5f, 0, T|S,
                RenderType::Cube, 0.0f, {67, 67, 67, 67, 67, 67}, kCubeShape, RandomTickOp::TickIce, NeighborChangeOp::None),
    /* 80 */ row("Snow", "snow_block", Material::SnowBlock, StepSound::Cloth, 0.2f, 0.2f, 0, O,
                RenderType::Cube, 0.0f, {66, 66, 66, 66, 66, 66}, kCubeShape, RandomTickOp::TickSnow, NeighborChangeOp::None),
    /* 81 */ row("Cactus", "cactus", Material::Cactus, StepSound::Cloth, 0.4f, 0.4f, 0, 0,
                RenderType::Cube, 0.0f, {71, 69, 70, 70, 70, 70}, kCubeShape, RandomTickOp::GrowCactusOrReed, NeighborChangeOp::None),
    /* 82 */ row("Clay", "clay", Material::Clay, StepSound::Gravel, 0.6f, 0.6f, 0, O,
                RenderType::Cube, 0.0f, {72, 72, 72, 72, 72, 72}, kCubeShape, RandomTickOp::None, NeighborChangeOp::None),
    /* 83 */ row("Sugar cane", "reed", Material::Plants, StepSound::Grass, 0.0f, 0.0f, 0, 0,
                RenderType::Cross, 0.0f, {0, 0, 0, 0, 0, 0}, kCubeShape, RandomTickOp::GrowCactusOrReed, NeighborChangeOp::None),
    /* 84 */ row("Jukebox", "jukebox", Material::Wood, StepSound::Stone, 2.0f, 6.0f, 0, O,
                RenderType::Cube, 0.0f, {74, 75, 74, 74, 74, 74}, kCubeShape, RandomTickOp::None, NeighborChangeOp::None),
    /* 85 */ row("Fence", "fence", Material::Wood, StepSound::Wood, 2.0f, 3.0f, 0, B,
                RenderType::Fence, 0.0f, {4, 4, 4, 4, 4, 4}, kFenceShape, RandomTickOp::None, NeighborChangeOp::None),
    /* 86 */ row("Pumpkin", "pumpkin", Material::Pumpkin, StepSound::Wood, 1.0f, 1.0f, 0, O,
                RenderType::Cube, 0.0f, {102, 102, 118, 119, 118, 118}, kCubeShape, RandomTickOp::None, NeighborChangeOp::None),
    /* 87 */ row("Netherrack", "netherrack", Material::Rock, StepSound::Stone, 0.4f, 0.4f, 0, O,
                RenderType::Cube, 0.0f, {103, 103, 103, 103, 103, 103}, kCubeShape, RandomTickOp::None, NeighborChangeOp::None),
    /* 88 */ row("Soul Sand", "soul_sand", Material::Sand, StepSound::Sand, 0.5f, 0.5f, 0, O,
                RenderType::Cube, 0.0f, {104, 104, 104, 104, 104, 104}, kCubeShape, RandomTickOp::None, NeighborChangeOp::None),
    /* 89 */ row("Glowstone", "glowstone", Material::Rock, StepSound::Glass, 0.3f, 0.3f, 0, O,
                RenderType::Cube, 0.0f, {105, 105, 105, 105, 105, 105}, kCubeShape, RandomTickOp::None, NeighborChangeOp::None),
    /* 90 */ row("Portal", "portal", Material::Portal, StepSound::Glass, -1.0f, 0.0f, 0, T,
                RenderType::Portal, 0.0f, {14, 14, 14, 14, 14, 14}, kCubeShape, RandomTickOp::None, NeighborChangeOp::None),
    /* 91 */ row("Jack 'o' Lantern", "jack_o_lantern", Material::Pumpkin, StepSound::Wood, 1.0f, 1.0f, 0, O,
                RenderType::Cube, 0.0f, {102, 102, 118, 120, 118, 118}, kCubeShape, RandomTickOp::None, NeighborChangeOp::None),
    /* 92 */ row("Cake", "cake", Material::Cake, StepSound::Cloth, 0.5f, 0.5f, 0, 0,
                RenderType::Cake, 0.0f, {124, 121, 122, 122, 122, 122}, kCakeShape, RandomTickOp::None, NeighborChangeOp::None),
    /* 93 */ row("Redstone Repeater", "repeater_off", Material::Circuits, StepSound::Wood, 0.0f, 0.0f, 0, 0,
                RenderType::Repeater, 0.0f, {115, 131, 5, 5, 5, 5}, kCubeShape, RandomTickOp::None, NeighborChangeOp::None),
    /* 94 */ row("Redstone Repeater", "repeater_on", Material::Circuits, StepSound::Wood, 0.0f, 0.0f, 0, 0,
                RenderType::Repeater, 0.0f, {99, 147, 5, 5, 5, 5}, kCubeShape, RandomTickOp::None, NeighborChangeOp::None),
    /* 95 */ row("Locked chest", "locked_chest", Material::Wood, StepSound::Wood, 0.0f, 0.0f, 0, O,
                RenderType::Cube, 0.0f, {25, 25, 26, 27, 26, 26}, kCubeShape, RandomTickOp::TickLockedChest, NeighborChangeOp::None),
    /* 96 */ row("Trapdoor", "trapdoor", Material::Wood, StepSound::Wood, 3.0f, 3.0f, 0, 0,
                RenderType::Trapdoor, 0.0f, {84, 84, 84, 84, 84, 84}, kTrapdoorShape, RandomTickOp::None, NeighborChangeOp::None),
};
// clang-format on
static_assert(std::size(kBlockRows) == kBlockKindCount);

// Widens the rows to one entry for each value a uint8_t can hold, so a block id of that type can
// index the table without a range check. Ids 0 to 96 take their row and 97 to 255 the default. The
// position in kBlockRows is the id, since the numbers in front of the rows are mere comments: a
// row inserted in the middle would shift every id after it.
constexpr std::array<BlockInfo, 256> buildBlockTable() {
    std::array<BlockInfo, 256> table{};
    for (size_t i = 0; i < table.size(); ++i) {
        // The bound is tested before the row is read. At i = 96 the trapdoor is copied; at i = 97
        // the test fails and defaultRow() is used, so there is no read past the end of kBlockRows.
        table[i] = i < std::size(kBlockRows) ? kBlockRows[i] : defaultRow();
    }
    return table;
}

// A sound name with its four variant files per entry. The entries are reached by position through
// SoundRecord, so their order must be the order of that enum.
constexpr SoundRef kStepSounds[] = {
    {"step.stone", {"step/stone1.ogg", "step/stone2.ogg", "step/stone3.ogg", "step/stone4.ogg"}},
    {"step.wood", {"step/wood1.ogg", "step/wood2.ogg", "step/wood3.ogg", "step/wood4.ogg"}},
    {"step.gravel", {"step/gravel1.ogg", "step/gravel2.ogg", "step/gravel3.ogg", "step/gravel4.ogg"}},
    {"step.grass", {"step/grass1.ogg", "step/grass2.ogg", "step/grass3.ogg", "step/grass4.ogg"}},
    {"step.cloth", {"step/cloth1.ogg", "step/cloth2.ogg", "step/cloth3.ogg", "step/cloth4.ogg"}},
    {"step.sand", {"step/sand1.ogg", "step/sand2.ogg", "step/sand3.ogg", "step/sand4.ogg"}},
};
// Positions in kStepSounds, not StepSound values: several step sound kinds share one entry, so a
// StepSound cast to an index would pick the wrong record. stepSoundOf() does the mapping.
enum SoundRecord { kStoneSound, kWoodSound, kGravelSound, kGrassSound, kClothSound, kSandSound };
// kSandSound is 5, so six entries are expected. This catches an entry added or removed on one side
// only, but not two entries in a different order. It works as long as kSandSound stays the last
// enumerator; a sound added after it needs the check moved to the new last name.
static_assert(std::size(kStepSounds) == kSandSound + 1);

} // namespace

// Computed at compile time, so it is ready before any code runs and static initialisers in other
// files may read it. As a constexpr object it is also const, and thus private to this file unless
// an extern declaration comes first, so the include of the header has to stay above it.
constexpr std::array<BlockInfo, 256> blockTable = buildBlockTable();

// Maps the step sound named in a block's row to the record with its files. The record is returned
// by value, so a caller gets its own SoundRef and not a reference into kStepSounds.
SoundRef stepSoundOf(StepSound kind) {
    switch (kind) {
    // Default, metal and glass have no files of their own and share the stone record. Rails
    // (Metal), glass and the bed (Default) therefore all sound like stone.
    case StepSound::Default:
    case StepSound::Stone:
    case StepSound::Metal:
    case StepSound::Glass: return kStepSounds[kStoneSound];
    case StepSound::Wood: return kStepSounds[kWoodSound];
    case StepSound::Gravel: return kStepSounds[kGravelSound];
    case StepSound::Grass: return kStepSounds[kGrassSound];
    case StepSound::Cloth: return kStepSounds[kClothSound];
    case StepSound::Sand: return kStepSounds[kSandSound];
    }
    // The switch has no default label, so compilers that check enum switches can point out a
    // StepSound added without a case. This return is still needed: an enum variable can hold a
    // value outside its enumerators, and running off the end of the function would be undefined
    // behaviour.
    return kStepSounds[kStoneSound]; // a kind that never occurs in the table
}

// Turns a registry name into a block id by walking the rows in id order. The match is exact and
// case-sensitive: "snow_block" gives 80, "Snow" gives none. Display names would not do as a key,
// because they repeat ("Water" is both 8 and 9) and some are empty. The search is linear with up
// to 97 comparisons, which matters if it is called often.
std::optional<uint8_t> findBlockByName(std::string_view name) {
    // No row has an empty registry name; the empty strings in the rows are display names. An empty
    // request is answered here without a search.
    if (name.empty()) {
        return std::nullopt;
    }
    // Stops at the last real kind and not at the table's 256 entries, so an id that holds only the
    // default row is never returned.
    for (int id = 0; id < kBlockKindCount; ++id) {
        if (blockTable[id].registryName == name) {
            // The id is at most 96 here, so the cast loses nothing. "air" yields a present value
            // of 0; callers have to test whether the optional holds a value and not whether the id
            // is non-zero.
            return static_cast<uint8_t>(id);
        }
    }
    // An unknown name is reported as none instead of falling back to air or the default row, which
    // leaves the choice of a substitute to the caller.
    return std::nullopt;
}

} // namespace quarrow
