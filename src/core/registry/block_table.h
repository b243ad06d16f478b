// The block registry: one static, read-only row per block id. Behaviour that
// differs by block is a switch on the id in the code that owns it; the row
// only names which of the two optional operations applies, and the dispatch
// on those names lives with the behaviour.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace quarrow {

enum class Material : uint8_t {
    Air = 0,
    Fire = 1,
    Portal = 2,
    Rock = 3,
    Iron = 4,
    Grass = 5,
    Ground = 6,
    Sand = 7,
    Wood = 8,
    Leaves = 9,
    Plants = 10,
    Sponge = 11,
    Cloth = 12,
    Glass = 13,
    Tnt = 14,
    Water = 15,
    Lava = 16,
    Snow = 17,
    SnowBlock = 18,
    Ice = 19,
    Clay = 20,
    Pumpkin = 21,
    Cactus = 22,
    Circuits = 23,
    Cake = 24,
    Piston = 25,
};

enum class StepSound : uint8_t {
    Default = 0,
    Wood = 1,
    Gravel = 2,
    Grass = 3,
    Stone = 4,
    Metal = 5,
    Glass = 6,
    Cloth = 7,
    Sand = 8,
};

// Mesh shape; the block mesher switches on it. Outside drawing only Cube
// (part of isNormalCube) and Torch (placement facing) matter.
enum class RenderType : uint32_t {
    Cube = 0,
    Cross = 1,
    Fire = 2,
    Portal = 3,
    Torch = 4,
    Door = 5,
    Trapdoor = 6,
    Stairs = 7,
    Cake = 8,
    Bed = 9,
    Sign = 10,
    RedstoneDust = 11,
    Rail = 12,
    Lever = 13,
    Button = 14,
    Ladder = 15,
    Fence = 16,
    Crops = 17,
    PressurePlate = 18,
    Repeater = 19,
    PistonBase = 20,
    PistonHead = 21,
    MovingPiston = 22,
    PartialCube = 23,
};

// The row's optional random-tick operation, by name. The world tick switches
// on it; None means the block ignores random ticks.
enum class RandomTickOp : uint8_t {
    None,
    TickGrass,
    TickSapling,
    SpreadMushroom,
    TickCrops,
    TickFarmland,
    TickSnow,
    TickIce,
    GrowCactusOrReed,
    TickLockedChest,
    DropIfCannotStay,
};

// The row's optional neighbour-change operation; only farmland has one.
enum class NeighborChangeOp : uint8_t {
    None,
    FarmlandNeighborChanged,
};

// A box in block units, as the item form of a block is drawn.
struct ShapeBox {
    float minX, minY, minZ, maxX, maxY, maxZ;
    friend constexpr bool operator==(const ShapeBox&, const ShapeBox&) = default;
};

struct BlockInfo {
    std::string_view displayName; // empty where itemDisplayName builds the name
    NeighborChangeOp neighborChangeOp = NeighborChangeOp::None;
    RandomTickOp randomTickOp = RandomTickOp::None;
    std::span<const ShapeBox> itemShapeBoxes;
    std::string_view registryName; // stable key of saved block ids
    float partialHeight = 0;       // 0 for every full-height row
    RenderType renderType = RenderType::Cube;
    float hardness = 0; // -1: cannot be broken
    float explosionResistance = 0;
    float slipperiness = 0.6f;
    float inset = 0;
    uint32_t tickRate = 0;
    bool opaqueCube = false;
    bool replaceable = false;
    bool translucentPass = false;
    bool falls = false;
    bool pistonBase = false;
    bool flammable = false;
    bool hidesSharedFaces = false;
    std::array<uint8_t, 6> faceTextures{}; // bottom, top, north, south, west, east
    StepSound stepSound = StepSound::Default;
    Material material = Material::Air;
};

// Rows 0..96 are the game's blocks; 97..255 hold the default row.
inline constexpr int kBlockKindCount = 97;
extern const std::array<BlockInfo, 256> blockTable;

inline const BlockInfo& blockInfo(uint8_t id) { return blockTable[id]; }

// Bit tests of the material value; values outside the 32-bit masks (cake,
// piston) count as solid and opaque.
constexpr bool isLiquidMaterial(Material m) { return ((static_cast<uint32_t>(m) + 17u) & 31u) <= 1u; }
constexpr bool isSolidMaterial(Material m) {
    const uint32_t v = static_cast<uint32_t>(m);
    const bool notSolid = v < 32 && ((0x820407u >> v) & 1u) != 0;
    return !notSolid && !isLiquidMaterial(m);
}
constexpr bool isOpaqueMaterial(Material m) {
    const uint32_t v = static_cast<uint32_t>(m);
    return !(v < 32 && ((0xCBE607u >> v) & 1u) != 0);
}

// Callers that read outside the world pass id 0.
inline bool isOpaqueCube(uint8_t id) { return blockTable[id].opaqueCube; }
inline bool isNormalCube(uint8_t id) {
    const BlockInfo& row = blockTable[id];
    return isOpaqueMaterial(row.material) && row.renderType == RenderType::Cube;
}

// A built-in sound: the name the sound hook receives and its variant files.
// The audio itself lives with the client's sound bank, keyed by file path.
struct SoundRef {
    std::string_view name;
    std::array<std::string_view, 4> variantFiles;
    friend constexpr bool operator==(const SoundRef&, const SoundRef&) = default;
};

SoundRef stepSoundOf(StepSound kind);

// The id of the game block (0..96) whose registry name is name; used by
// commands and by saved block palettes. Default rows have no name.
std::optional<uint8_t> findBlockByName(std::string_view name);

} // namespace quarrow
