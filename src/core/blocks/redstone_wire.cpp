// The redstone wire walk. A wire's level is the highest level beside it minus
// one, or 15 when something else powers its position. A change spreads to
// the wires beside it (also one step up or down a block's side) until the
// levels settle; then every changed wire and its neighbours are notified,
// farthest first.
//
// The walk is written with an explicit stack rather than recursion: a large
// network would otherwise nest one call per wire and could overflow the
// thread's stack. The frames visit positions in exactly the order the
// recursive form would.
#include <algorithm>

#include "core/blocks/block_update.h"
#include "core/blocks/redstone.h"
#include "core/registry/block_ids.h"
#include "core/registry/block_table.h"
#include "core/world/world.h"

namespace quarrow {

namespace {

bool isWireAt(World& world, BlockPos p) { return blockIdAt(world, p) == block::kRedstoneWire; }

BlockPos sideOf(BlockPos p, int i) {
    static constexpr int kDx[4] = {-1, 1, 0, 0};
    static constexpr int kDz[4] = {0, 0, -1, 1};
    return p.offset(kDx[i], 0, kDz[i]);
}

// The level the wire at p should have, ignoring the wire it came from.
uint8_t targetLevel(World& world, BlockPos p, BlockPos source) {
    wirePowerSuppressed = true;
    const bool powered = isBlockPowered(world, p);
    wirePowerSuppressed = false;
    if (powered) return 15;

    uint8_t m = 0;
    auto count = [&](BlockPos q) {
        if (q != source && inHeightRange(q.y) && isWireAt(world, q)) m = std::max(m, blockMetadataAt(world, q));
    };
    const bool aboveIsCube = isNormalCube(blockIdAt(world, above(p)));
    for (int i = 0; i < 4; ++i) {
        const BlockPos n = sideOf(p, i);
        count(n);
        if (!isNormalCube(blockIdAt(world, n))) {
            count(below(n));
        } else if (!aboveIsCube) {
            count(above(n));
        }
    }
    return m > 0 ? static_cast<uint8_t>(m - 1) : 0;
}

uint8_t levelBelowSelf(World& world, BlockPos p) {
    const uint8_t level = blockMetadataAt(world, p);
    return level > 0 ? static_cast<uint8_t>(level - 1) : 0;
}

// One pending call of the walk, stopped at a side (0..3) and at the first
// (same height) or second (one up or down) candidate of that side.
struct WireFrame {
    BlockPos pos;
    uint8_t oldLevel = 0;
    uint8_t lastE = 0;
    int side = 0;
    bool secondCandidate = false;
};

// Enters one wire of the walk: its level from its neighbours and the
// source, written without neighbour updates; false when nothing changed.
Result<bool> enterWire(World& world, BlockPos p, BlockPos source, uint8_t& oldLevel) {
    oldLevel = blockMetadataAt(world, p);
    const uint8_t level = targetLevel(world, p, source);
    if (level == oldLevel) return false;
    world.suppressNeighborUpdates = true;
    Result<void> written = setBlockMetadata(world, p, level);
    world.suppressNeighborUpdates = false;
    if (!written) return std::unexpected(written.error());
    return true;
}

void collectChanged(WireUpdate& update, BlockPos p) {
    const BlockPos around[7] = {p,        p.offset(-1, 0, 0), p.offset(1, 0, 0), below(p),
                                above(p), p.offset(0, 0, -1), p.offset(0, 0, 1)};
    for (BlockPos q : around) {
        if (update.visited.insert(q).second) update.changedWires.push_back(q);
    }
}

} // namespace

Result<void> recomputeWire(WireUpdate& update, BlockPos start, BlockPos startSource) {
    World& world = update.world;
    std::vector<WireFrame> stack;

    uint8_t oldLevel = 0;
    auto entered = enterWire(world, start, startSource, oldLevel);
    if (!entered) return std::unexpected(entered.error());
    if (!*entered) return kOk;
    stack.push_back({start, oldLevel});

    while (!stack.empty()) {
        const size_t top = stack.size() - 1;
        const WireFrame frame = stack[top];
        if (frame.side == 4) {
            if (frame.oldLevel == 0 || frame.lastE == 0) collectChanged(update, frame.pos);
            stack.pop_back();
            continue;
        }
        const BlockPos n = sideOf(frame.pos, frame.side);
        BlockPos candidate = n;
        if (frame.secondCandidate) {
            const int dy = isNormalCube(blockIdAt(world, n)) ? 1 : -1;
            candidate = n.offset(0, dy, 0);
            stack[top].secondCandidate = false;
            stack[top].side += 1;
        } else {
            stack[top].secondCandidate = true;
        }
        const uint8_t e = levelBelowSelf(world, frame.pos);
        stack[top].lastE = e;
        if (!inHeightRange(candidate.y) || !isWireAt(world, candidate) || blockMetadataAt(world, candidate) == e) {
            continue;
        }
        auto next = enterWire(world, candidate, frame.pos, oldLevel);
        if (!next) return std::unexpected(next.error());
        if (*next) stack.push_back({candidate, oldLevel});
    }
    return kOk;
}

Result<void> updateWire(World& world, BlockPos p) {
    WireUpdate update{world, {}, {}};
    if (auto walked = recomputeWire(update, p, p); !walked) return walked;
    for (BlockPos q : update.changedWires) {
        if (auto r = notifyNeighbors(world, q, block::kRedstoneWire); !r) return r;
    }
    return kOk;
}

Result<void> notifyWireAt(World& world, BlockPos p) {
    if (!isWireAt(world, p)) return kOk;
    if (auto r = notifyNeighbors(world, p, block::kRedstoneWire); !r) return r;
    const BlockPos around[6] = {p.offset(-1, 0, 0), p.offset(1, 0, 0), p.offset(0, 0, -1),
                                p.offset(0, 0, 1),  below(p),          above(p)};
    for (BlockPos q : around) {
        if (auto r = notifyNeighbors(world, q, block::kRedstoneWire); !r) return r;
    }
    return kOk;
}

Result<void> notifyWireNeighbors(World& world, BlockPos p) {
    for (int i = 0; i < 4; ++i) {
        if (auto r = notifyWireAt(world, sideOf(p, i)); !r) return r;
    }
    for (int i = 0; i < 4; ++i) {
        const BlockPos n = sideOf(p, i);
        const int dy = isNormalCube(blockIdAt(world, n)) ? 1 : -1;
        if (auto r = notifyWireAt(world, n.offset(0, dy, 0)); !r) return r;
    }
    return kOk;
}

Result<void> notifyNeighborsAround(World& world, BlockPos p, uint8_t id) {
    const BlockPos around[6] = {below(p),          above(p),           p.offset(-1, 0, 0),
                                p.offset(1, 0, 0), p.offset(0, 0, -1), p.offset(0, 0, 1)};
    for (BlockPos q : around) {
        if (auto r = notifyNeighbors(world, q, id); !r) return r;
    }
    return kOk;
}

} // namespace quarrow
