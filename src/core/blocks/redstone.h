// The power model of the block world: which blocks give power toward which
// side (weak power), which give power that passes through a solid block
// (strong power), whether a position is powered at all, and the redstone
// wire, whose metadata is its power level 0..15.
//
// A direction d (0 y-1, 1 y+1, 2 z-1, 3 z+1, 4 x-1, 5 x+1) always points from
// the asking position to the block asked: a block at p that powers toward d
// powers the neighbour q with p = faceNeighbor(q, d).
#pragma once

#include <cstdint>
#include <unordered_set>
#include <vector>

#include "core/blocks/mechanisms.h"
#include "core/error.h"
#include "core/types.h"

namespace quarrow {

struct World;

bool isProvidingPower(World& world, BlockPos p, int d);
bool isProvidingStrongPower(World& world, BlockPos p, int d);

// The wire's own part of both queries.
bool wireProvidesPower(World& world, BlockPos p, int d);

// Side codes of the wire: x-1 is 1, x+1 is 3, z-1 is 2, z+1 is 0. A repeater
// connects only when allowed and the wire lies at its input side.
enum class RepeaterAllowed : bool { No, Yes };
bool wireConnectsTo(World& world, BlockPos p, int dir, RepeaterAllowed repeaterAllowed);

// One wire update: the positions to notify after the walk (farthest wires
// first) and the set that keeps each of them in the list once.
struct WireUpdate {
    World& world;
    std::vector<BlockPos> changedWires;
    std::unordered_set<BlockPos, BlockPosHash> visited;
};

// The walk of one wire update from p; source is the wire it came from.
Result<void> recomputeWire(WireUpdate& update, BlockPos p, BlockPos source);

// Notifies p and its six neighbours with id 55 when p holds wire.
Result<void> notifyWireAt(World& world, BlockPos p);

// The output direction of a repeater with facing f: the asker for which the
// repeater lies in that direction is powered.
inline constexpr int kRepeaterOutputDir[4] = {3, 4, 2, 5};

} // namespace quarrow
