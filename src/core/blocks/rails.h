// Rails: the plain rail (66), the powered rail (27) and the detector rail
// (28). A rail's shape is its metadata (the low three bits for the powered
// and detector rails, whose bit 8 is their power bit): straight along an
// axis, sloped up one block, or (plain rail only) a quarter curve. A placed
// rail picks its shape from the rails around it and turns them toward itself.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/blocks/mechanisms.h"
#include "core/error.h"
#include "core/types.h"

namespace quarrow {

struct World;

inline constexpr int kMaxRailChainDepth = 7; // a powered rail feeds at most eight more

// The working record of one rail, built on demand and never stored.
struct RailLogic {
    BlockPos pos;
    std::vector<BlockPos> connections; // at most four
    bool straightOnly = false;         // powered and detector rails never curve
};

bool isRailBlock(uint8_t id);

// The shape of a rail block: its metadata without the power bit of the
// powered and detector rails. Shapes 10 and up are no shape.
int railShape(uint8_t id, uint8_t metadata);

RailLogic initRailLogic(World& world, BlockPos p);
// The rail at p, else one above p, else one below p.
std::optional<RailLogic> findRailLogic(World& world, BlockPos p);
bool canRailConnect(World& world, const RailLogic& logic, BlockPos p);
// Shape 0 or 1 raised toward a rail one block up; other shapes unchanged.
int applyRailSlope(World& world, const RailLogic& logic, int shape);
bool isRailNear(World& world, BlockPos p);
int countAdjacentRails(World& world, const RailLogic& logic);

} // namespace quarrow
