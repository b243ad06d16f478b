// Power queries: pure reads of ids and metadata; nothing here writes.
#include "core/blocks/redstone.h"

#include "core/registry/block_ids.h"
#include "core/registry/block_table.h"
#include "core/world/world.h"

namespace quarrow {

// Answers whether power reaches a position by reading the blocks around it. isBlockPowered asks
// the six neighbours: a normal cube only relays strong power that it receives itself, while
// another block is asked for its own weak power. Wire answers through wireProvidesPower, which
// works out the wire's connections anew on each call. The flag below is shared with the wire walk,
// which sets it around its isBlockPowered call so that wire does not feed its own level; it must
// be cleared afterwards, or wire stays dead in both queries.
bool wirePowerSuppressed = false;

namespace {

// The direction from an attached component into its support, by the
// attachment code 1..5 of levers, buttons and torches; -1 for other codes.
int supportDirection(uint8_t attachment) {
    switch (attachment) {
    // The result is the component as seen from its support, matching the d of the queries: code 1
    // has its support at x-1, so the support finds the component at x+1, direction 5.
    case 1: return 5;
    case 2: return 4;
    case 3: return 3;
    case 4: return 2;
    case 5: return 1;
    default: return -1;
    }
}

bool normalCubeAt(World& world, BlockPos p) { return isNormalCube(blockIdAt(world, p)); }

} // namespace

bool isProvidingPower(World& world, BlockPos p, int d) {
    const uint8_t id = blockIdAt(world, p);
    switch (id) {
    case block::kDetectorRail:
    case block::kLever:
    case block::kButton: return (blockMetadataAt(world, p) & 8) != 0;
    case block::kRedstoneWire: return wireProvidesPower(world, p, d);
    case block::kStonePlate:
    case block::kWoodPlate: return blockMetadataAt(world, p) != 0;
    // A lit torch powers all sides but its support. One standing on a block (code 5) gives 1 here,
    // so only the asker directly below it is refused.
    case block::kRedstoneTorchOn: return supportDirection(blockMetadataAt(world, p)) != d;
    case block::kRepeaterOn: return kRepeaterOutputDir[blockMetadataAt(world, p) & 3] == d;
    default: return false;
    }
}

bool isProvidingStrongPower(World& world, BlockPos p, int d) {
    const uint8_t id = blockIdAt(world, p);
    switch (id) {
    // With d == 1 the asker is the block under the rail, so only the ground it lies on gets strong
    // power.
    case block::kDetectorRail: return (blockMetadataAt(world, p) & 8) != 0 && d == 1;
    case block::kRedstoneWire: return !wirePowerSuppressed && wireProvidesPower(world, p, d);
    case block::kLever: {
        const uint8_t m = blockMetadataAt(world, p);
        const uint8_t attachment = m & 7;
        // A lever on the floor may be stored as 5 or 6.
        return (m & 8) != 0 && supportDirection(attachment == 6 ? 5 : attachment) == d;
    }
    case block::kButton: {
        const uint8_t m = blockMetadataAt(world, p);
        return (m & 8) != 0 && supportDirection(m & 7) == d;
    }
    case block::kStonePlate:
    case block::kWoodPlate: return d == 1 && blockMetadataAt(world, p) != 0;
    // With d == 0 the asker sits on top of the torch, whatever the torch is fixed to.
    case block::kRedstoneTorchOn: return d == 0;
    case block::kRepeaterOn: return kRepeaterOutputDir[blockMetadataAt(world, p) & 3] == d;
    default: return false;
    }
}

bool isStronglyPowered(World& world, BlockPos p) {
    for (int d = 0; d < 6; ++d) {
        if (isProvidingStrongPower(world, faceNeighbor(p, d), d)) return true;
    }
    return false;
}

bool isBlockPowered(World& world, BlockPos p) {
    for (int d = 0; d < 6; ++d) {
        const BlockPos n = faceNeighbor(p, d);
        // A cube gives no power of its own, hence the second look around it: a switched-on lever
        // on the far side of a stone powers p through the stone.
        const bool powered = normalCubeAt(world, n) ? isStronglyPowered(world, n) : isProvidingPower(world, n, d);
        if (powered) return true;
    }
    return false;
}

bool isRepeaterInputPowered(World& world, BlockPos p, uint8_t metadata) {
    // The input lies behind the repeater, opposite its output.
    static constexpr int kInputDir[4] = {3, 4, 2, 5};
    // These are the same numbers as kRepeaterOutputDir, because the powered block sees the
    // repeater in the direction in which the repeater sees its input. Facing 0 gives 3: input at
    // z+1, output at z-1.
    const int d = kInputDir[metadata & 3];
    const BlockPos input = faceNeighbor(p, d);
    const bool powered =
        normalCubeAt(world, input) ? isStronglyPowered(world, input) : isProvidingPower(world, input, d);
    if (powered) return true;
    // Wire at the input counts whatever its connections.
    return blockIdAt(world, input) == block::kRedstoneWire && blockMetadataAt(world, input) > 0;
}

bool isPowerSource(uint8_t id) {
    switch (id) {
    case block::kDetectorRail:
    case block::kLever:
    case block::kStonePlate:
    case block::kWoodPlate:
    case block::kRedstoneTorchOff:
    case block::kRedstoneTorchOn:
    case block::kButton: return true;
    default: return false;
    }
}

bool wireConnectsTo(World& world, BlockPos p, int dir, RepeaterAllowed repeaterAllowed) {
    static constexpr int kRepeaterInputSide[4] = {2, 3, 0, 1};
    const uint8_t id = blockIdAt(world, p);
    switch (id) {
    case block::kRedstoneWire: return true;
    case block::kRepeaterOff:
    case block::kRepeaterOn:
        // Facing 0 expects side code 2: the repeater is at z-1 of the wire, so the wire is at z+1
        // of the repeater, its input.
        return repeaterAllowed == RepeaterAllowed::Yes && dir == kRepeaterInputSide[blockMetadataAt(world, p) & 3];
    default: return isPowerSource(id);
    }
}

bool wireProvidesPower(World& world, BlockPos p, int d) {
    if (wirePowerSuppressed || !inHeightRange(p.y) || blockMetadataAt(world, p) == 0) return false;
    if (d == 1) return true;

    // Sides in the order W, E, N, S with their wire codes.
    const BlockPos side[4] = {p.offset(-1, 0, 0), p.offset(1, 0, 0), p.offset(0, 0, -1), p.offset(0, 0, 1)};
    static constexpr int kCode[4] = {1, 3, 2, 0};
    bool connected[4] = {};
    for (int i = 0; i < 4; ++i) {
        const BlockPos n = side[i];
        // Wire one step down connects only if no cube fills the side. The dir 0 is a filler, since
        // dir matters only for repeaters, which are not allowed here.
        connected[i] = wireConnectsTo(world, n, kCode[i], RepeaterAllowed::Yes) ||
                       (!normalCubeAt(world, n) && wireConnectsTo(world, below(n), 0, RepeaterAllowed::No));
    }
    // A step up needs a cube to climb and no cube over this wire, which would cut the link.
    if (!normalCubeAt(world, above(p))) {
        for (int i = 0; i < 4; ++i) {
            if (normalCubeAt(world, side[i]) && wireConnectsTo(world, above(side[i]), 0, RepeaterAllowed::No)) {
                connected[i] = true;
            }
        }
    }
    const bool w = connected[0], e = connected[1], n = connected[2], s = connected[3];
    // Unconnected wire powers all four sides but not the block above it (d 0).
    if (!w && !e && !n && !s) return d >= 2;
    switch (d) {
    // The asker is at z+1 and gets power only if the wire comes from the opposite side, z-1, with
    // no branch to x-1 or x+1. A line thus powers what lies straight past its end.
    case 2: return n && !w && !e;
    case 3: return s && !w && !e;
    case 4: return w && !n && !s;
    case 5: return e && !n && !s;
    default: return false;
    }
}

} // namespace quarrow
