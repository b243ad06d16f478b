// The shapes of blocks that are not full cubes, which meshBlock dispatches
// to by render type: shapes built of boxes inside the cell (portal, button,
// plate, trapdoor, stairs, cake, piston, fence, lever, door, bed,
// repeater), the free quads of plants, crops, torches, fire, ladders, rails
// and wire, and the sloped surfaces of water and lava. Every shape takes
// any metadata 0..15 and reads positions outside the world, absent chunks
// and ids without a row as air.
#pragma once

#include <array>
#include <cstdint>

#include "client/render/block_mesher.h"

namespace quarrow {

// The block being meshed, as every shape receives it.
struct ShapeBlock {
    MeshBuilder& builder;
    const ChunkCache& cache;
    uint8_t id;
    uint8_t metadata;
    BlockPos worldPos;
    Float3 localPos;
    const MeshSettings& settings;
};

// Minimum x, y, z, then maximum x, y, z, in block units inside the cell.
using ShapeBounds = std::array<float, 6>;
using FaceTiles = std::array<uint8_t, 6>;

struct TurnCode {
    uint8_t quarterTurns = 0; // 0..3
    bool mirrored = false;
};
// The turn of face 0..5 for a selector 0..5 (above 5 acts as 5).
TurnCode boxTurnCode(int selector, int face);

struct FaceVertices {
    std::array<Float3, 4> positions;
    std::array<Float2, 4> uvs;
};
// The face of the box placed at localPos, showing the part of the tile that
// matches the box's extent, as if the whole tile covered the cell.
FaceVertices boxFaceVertices(const ShapeBounds& box, Float3 localPos, int face, uint8_t tile, TurnCode turn);

// The box's six faces: faces on the cell's boundary are culled as cube faces
// are and lit from the cell in front (smoothly with ao), inner faces always
// drawn and lit by the block's own cell. selector < 0 turns no face.
void meshBox(const ShapeBlock& b, const ShapeBounds& box, const FaceTiles& tiles, int selector = -1);

// The head's plate and a rod of rodLength blocks toward the base.
void meshPistonHead(const ShapeBlock& b, float rodLength);
void meshFence(const ShapeBlock& b);
void meshLever(const ShapeBlock& b);
void meshDoor(const ShapeBlock& b);
void meshBed(const ShapeBlock& b);
void meshRepeater(const ShapeBlock& b);
// Portal, button, plate, trapdoor, stairs, cake and piston base: boxes of
// their metadata through meshBox.
void meshSimpleBoxes(const ShapeBlock& b);

// Free quads.
void meshCrossPlanes(const ShapeBlock& b, const ColorMaps& maps, double temperature, double humidity);
void meshCrops(MeshBuilder& builder, uint8_t tile, float brightness, Float3 at);
void meshTorch(MeshBuilder& builder, uint8_t tile, uint8_t metadata, Float3 at, uint32_t color);
void meshFire(const ShapeBlock& b);
void meshLadder(MeshBuilder& builder, uint8_t tile, uint8_t metadata, float brightness, Float3 at);
void meshRail(const ShapeBlock& b);
void meshRedstoneWire(const ShapeBlock& b);
// Direction index: x - 1 is 1, x + 1 is 3, z - 1 is 2, z + 1 is 0.
bool wireConnectsTo(const ChunkCache& cache, BlockPos pos, int direction, bool repeaters);
// The wire's colour at power 0..15 before light, as red, green, blue.
std::array<float, 3> wireColor(uint8_t power);

// Water and lava.
void meshFluid(const ShapeBlock& b);
// -1 where the block is not of the asked liquid, 0 for a falling one, else its level.
int fluidLevelAt(bool lava, const ChunkCache& cache, BlockPos pos);
// The surface height 0..1 at the corner (x, z) of layer y.
float fluidCornerHeight(const ChunkCache& cache, BlockPos corner, bool lava);

} // namespace quarrow
