// Rail shapes, the turning of neighbouring rails and the powered-rail chain.
#include "core/blocks/rails.h"

#include <algorithm>

#include "core/blocks/block_update.h"
#include "core/blocks/redstone.h"
#include "core/registry/block_ids.h"
#include "core/world/world.h"

namespace quarrow {

namespace {

// Lies outside the shapes 0 to 9, so applyRailSlope passes it through unchanged. It is replaced by
// 0 before metadata is written.
constexpr int kUndecided = -1;

// Offsets of a shape's two ends from the rail itself. Shape 2 joins x - 1 on the level with x + 1
// one higher, so it climbs toward x + 1.
struct ShapeEnds {
    int dx0, dy0, dz0, dx1, dy1, dz1;
};
// The two positions each shape connects to; shapes 10..15 connect nothing.
constexpr ShapeEnds kShapeEnds[10] = {
    {0, 0, -1, 0, 0, 1}, {-1, 0, 0, 1, 0, 0}, {-1, 0, 0, 1, 1, 0}, {-1, 1, 0, 1, 0, 0},  {0, 1, -1, 0, 0, 1},
    {0, 0, -1, 0, 1, 1}, {1, 0, 0, 0, 0, 1},  {-1, 0, 0, 0, 0, 1}, {-1, 0, 0, 0, 0, -1}, {1, 0, 0, 0, 0, -1},
};
static_assert(std::size(kShapeEnds) == 10);

bool isRailAt(World& world, BlockPos p) { return isRailBlock(blockIdAt(world, p)); }

void setConnections(RailLogic& logic, int shape) {
    // Cleared first, so afterwards the list holds either two ends or, for a shape out of range,
    // none.
    logic.connections.clear();
    if (shape < 0 || shape > 9) return;
    const ShapeEnds& e = kShapeEnds[shape];
    logic.connections.push_back(logic.pos.offset(e.dx0, e.dy0, e.dz0));
    logic.connections.push_back(logic.pos.offset(e.dx1, e.dy1, e.dz1));
}

// Height is ignored on purpose of slopes: an end one block higher or lower is still the same
// connection.
bool hasColumn(const RailLogic& logic, int x, int z) {
    return std::any_of(logic.connections.begin(), logic.connections.end(),
                       [&](BlockPos c) { return c.x == x && c.z == z; });
}

// Keeps the connections whose rail connects back to this one, at that rail's height.
void refreshConnections(World& world, RailLogic& logic) {
    // The index moves on only when an entry is kept, because erasing shifts the next entry into
    // the current place.
    for (size_t i = 0; i < logic.connections.size();) {
        std::optional<RailLogic> other = findRailLogic(world, logic.connections[i]);
        if (other && hasColumn(*other, logic.pos.x, logic.pos.z)) {
            logic.connections[i] = other->pos;
            ++i;
        } else {
            logic.connections.erase(logic.connections.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
}

// Gives a curve only when exactly two neighbours meet at a right angle. Straight pairs, single
// neighbours and junctions stay undecided.
int singleCurve(bool n, bool s, bool w, bool e) {
    if (s && e && !n && !w) return 6;
    if (s && w && !n && !e) return 7;
    if (n && w && !s && !e) return 8;
    if (n && e && !s && !w) return 9;
    return kUndecided;
}

// The junction bend: toward n-w first when powered, toward s-e first when not.
int junctionCurve(bool n, bool s, bool w, bool e, bool powered) {
    // Power picks another branch where three or four rails meet. With rails at n, s and e, an
    // unpowered junction takes s-e (6) and a powered one takes n-e (9).
    if (powered) {
        if (n && w) return 8;
        if (n && e) return 9;
        if (s && w) return 7;
        if (s && e) return 6;
    } else {
        if (s && e) return 6;
        if (s && w) return 7;
        if (n && e) return 9;
        if (n && w) return 8;
    }
    return kUndecided;
}

int ownShape(World& world, const RailLogic& logic, bool powered) {
    const BlockPos p = logic.pos;
    const bool n = canRailConnect(world, logic, p.offset(0, 0, -1));
    const bool s = canRailConnect(world, logic, p.offset(0, 0, 1));
    const bool w = canRailConnect(world, logic, p.offset(-1, 0, 0));
    const bool e = canRailConnect(world, logic, p.offset(1, 0, 0));
    int shape = kUndecided;
    // These two settle the shape when the neighbours lie along one axis only. A mix of both axes
    // is left undecided for the steps below.
    if ((n || s) && !(w || e)) shape = 0;
    if ((w || e) && !(n || s)) shape = 1;
    if (!logic.straightOnly) {
        if (int curve = singleCurve(n, s, w, e); curve != kUndecided) shape = curve;
        if (shape == kUndecided) {
            if (w || e) {
                shape = 1;
            } else if (n || s) {
                shape = 0;
            }
            if (int curve = junctionCurve(n, s, w, e, powered); curve != kUndecided) shape = curve;
        }
    } else if (shape == kUndecided && (w || e)) {
        // A rail that cannot curve takes the x axis when it has neighbours on both axes.
        shape = 1;
    }
    shape = applyRailSlope(world, logic, shape);
    // With no rail to connect to, the shape falls back to 0, along z.
    return shape == kUndecided ? 0 : shape;
}

uint8_t powerBitOf(World& world, const RailLogic& logic) {
    // Bit 8 is separate from the shape only on rails that cannot curve. On a plain rail it is part
    // of shapes 8 and 9, so it must not be carried over.
    return logic.straightOnly ? (blockMetadataAt(world, logic.pos) & 8) : 0;
}

// Turns the neighbouring rail toward the rail at self.
Result<void> turnNeighbour(World& world, BlockPos self, RailLogic nb) {
    // Ends that no longer lead to a rail pointing back are dropped first, which frees them for the
    // rail at self. nb is a copy, so the changes reach the world only through the metadata set at
    // the end.
    refreshConnections(world, nb);
    if (hasColumn(nb, self.x, self.z)) {
        if (nb.connections.size() < 4) nb.connections.push_back(self);
    } else {
        if (nb.connections.size() == 2) return kOk; // a finished line keeps its shape
        nb.connections.push_back(self);
    }
    const BlockPos q = nb.pos;
    // The directions come from the neighbour's own connections, not from the rails around it, so
    // its existing link is kept. A link at x + 1 plus a new one at z + 1 gives curve 6.
    const bool n = hasColumn(nb, q.x, q.z - 1);
    const bool s = hasColumn(nb, q.x, q.z + 1);
    const bool w = hasColumn(nb, q.x - 1, q.z);
    const bool e = hasColumn(nb, q.x + 1, q.z);
    int shape = kUndecided;
    if (w || e) {
        shape = 1;
    } else if (n || s) {
        shape = 0;
    }
    if (!nb.straightOnly) {
        if (int curve = singleCurve(n, s, w, e); curve != kUndecided) shape = curve;
    }
    shape = applyRailSlope(world, nb, shape);
    if (shape == kUndecided) shape = 0;
    // The shape is rewritten but the power bit is kept, so turning a lit powered rail does not
    // switch it off.
    return setBlockMetadata(world, q, static_cast<uint8_t>(shape | powerBitOf(world, nb)));
}

// The level shape and the two slopes along z. Curves belong to neither axis, which matters to the
// powered-rail chain.
bool isZAxis(int shape) { return shape == 0 || shape == 4 || shape == 5; }
bool isXAxis(int shape) { return shape == 1 || shape == 2 || shape == 3; }

} // namespace

bool isRailBlock(uint8_t id) { return id == block::kPoweredRail || id == block::kDetectorRail || id == block::kRail; }

int railShape(uint8_t id, uint8_t metadata) {
    // Powered and detector rails keep a flag in bit 8, so metadata 10 means shape 2. A plain rail
    // needs the whole value, since its curves go up to 9.
    return id == block::kPoweredRail || id == block::kDetectorRail ? (metadata & 7) : metadata;
}

// The connections are what the metadata claims. Whether rails really stand there and point back is
// checked by refreshConnections.
RailLogic initRailLogic(World& world, BlockPos p) {
    RailLogic logic;
    logic.pos = p;
    const uint8_t id = blockIdAt(world, p);
    logic.straightOnly = id == block::kPoweredRail || id == block::kDetectorRail;
    const uint8_t m = blockMetadataAt(world, p);
    setConnections(logic, railShape(id, m));
    return logic;
}

// Tries p, then one above, then one below, and the first rail found wins. The result's pos can
// therefore differ from p in height.
std::optional<RailLogic> findRailLogic(World& world, BlockPos p) {
    if (isRailAt(world, p)) return initRailLogic(world, p);
    const BlockPos up = above(p);
    if (isRailAt(world, up)) return initRailLogic(world, up);
    const BlockPos down = below(p);
    if (inHeightRange(down.y) && isRailAt(world, down)) return initRailLogic(world, down);
    return std::nullopt;
}

bool canRailConnect(World& world, const RailLogic& logic, BlockPos p) {
    std::optional<RailLogic> nb = findRailLogic(world, p);
    if (!nb) return false;
    // Without this, ends that lead nowhere would count as taken and the neighbour would look full.
    refreshConnections(world, *nb);
    if (nb->connections.empty() || hasColumn(*nb, logic.pos.x, logic.pos.z)) return true;
    // One live link leaves an end free; two links to other rails leave no room.
    return nb->connections.size() != 2;
}

int applyRailSlope(World& world, const RailLogic& logic, int shape) {
    const BlockPos p = logic.pos;
    if (!inHeightRange(p.y + 1)) return shape;
    // A straight rail climbs toward a rail one higher at either end. The second test wins when
    // both ends have one, so shape 0 becomes 5 and shape 1 becomes 3. Curves pass through
    // unchanged.
    if (shape == 0) {
        if (isRailAt(world, p.offset(0, 1, -1))) shape = 4;
        if (isRailAt(world, p.offset(0, 1, 1))) shape = 5;
    } else if (shape == 1) {
        if (isRailAt(world, p.offset(1, 1, 0))) shape = 2;
        if (isRailAt(world, p.offset(-1, 1, 0))) shape = 3;
    }
    return shape;
}

bool isRailNear(World& world, BlockPos p) {
    if (isRailAt(world, p)) return true;
    const BlockPos up = above(p);
    if (inHeightRange(up.y) && isRailAt(world, up)) return true;
    const BlockPos down = below(p);
    return inHeightRange(down.y) && isRailAt(world, down);
}

// Counts the sides, 0 to 4, that have a rail on the level or one block up or down, whether or not
// it connects to this one.
int countAdjacentRails(World& world, const RailLogic& logic) {
    const BlockPos p = logic.pos;
    const BlockPos around[4] = {p.offset(0, 0, -1), p.offset(0, 0, 1), p.offset(-1, 0, 0), p.offset(1, 0, 0)};
    return static_cast<int>(
        std::count_if(std::begin(around), std::end(around), [&](BlockPos q) { return isRailNear(world, q); }));
}

int countAdjacentRailsAt(World& world, BlockPos p) { return countAdjacentRails(world, initRailLogic(world, p)); }

Result<void> refreshRailShape(World& world, BlockPos p, JustPlaced justPlaced) {
    if (!isRailAt(world, p)) return kOk;
    RailLogic logic = initRailLogic(world, p);
    // Power matters to the shape only at a junction, where it selects the branch.
    const bool powered = isBlockPowered(world, p);
    const int shape = ownShape(world, logic, powered);
    // The list now holds the ends of the new shape, and those are the neighbours turned below.
    setConnections(logic, shape);
    const uint8_t metadata = static_cast<uint8_t>(shape | powerBitOf(world, logic));
    // An unchanged rail stops here and leaves its neighbours alone. A new one goes on even if its
    // metadata already matches, because its neighbours have not yet been turned toward it.
    if (justPlaced == JustPlaced::No && blockMetadataAt(world, p) == metadata) return kOk;
    if (auto r = setBlockMetadata(world, p, metadata); !r) return r;
    const std::vector<BlockPos> ends = logic.connections;
    for (BlockPos c : ends) {
        // Looked up afresh for each end, because the metadata changes before it may have altered
        // the neighbour.
        std::optional<RailLogic> nb = findRailLogic(world, c);
        if (!nb) continue;
        if (auto r = turnNeighbour(world, p, *nb); !r) return r;
    }
    return kOk;
}

bool isPoweredRailChainPowered(World& world, BlockPos p, uint8_t metadata, ChainDirection direction, int depth) {
    const bool forward = direction == ChainDirection::Forward;
    // Ends the recursion, which would otherwise have no limit of its own.
    if (depth > kMaxRailChainDepth) return false;
    const int shape = metadata & 7;
    BlockPos q = p;
    // A level or descending end may continue one block lower, so that position is tried too. A
    // climbing end turns this off: shape 2 goes backward to x + 1 one higher and looks nowhere
    // else.
    bool tryBelow = true;
    switch (shape) {
    case 0: q = forward ? p.offset(0, 0, 1) : p.offset(0, 0, -1); break;
    case 1: q = forward ? p.offset(-1, 0, 0) : p.offset(1, 0, 0); break;
    case 2:
        q = forward ? p.offset(-1, 0, 0) : p.offset(1, 1, 0);
        tryBelow = forward;
        break;
    case 3:
        q = forward ? p.offset(-1, 1, 0) : p.offset(1, 0, 0);
        tryBelow = !forward;
        break;
    case 4:
        q = forward ? p.offset(0, 0, 1) : p.offset(0, 1, -1);
        tryBelow = forward;
        break;
    case 5:
        q = forward ? p.offset(0, 1, 1) : p.offset(0, 0, -1);
        tryBelow = !forward;
        break;
    default: break; // 6 and 7 look at their own position
    }
    auto counts = [&](BlockPos r) {
        if (blockIdAt(world, r) != block::kPoweredRail) return false;
        const uint8_t m = blockMetadataAt(world, r);
        // A powered rail that is not lit breaks the chain.
        if ((m & 8) == 0) return false;
        const int other = m & 7;
        // A rail running across this one does not pass power on.
        if (isZAxis(shape)) return !isXAxis(other);
        if (isXAxis(shape)) return !isZAxis(other);
        return true;
    };
    auto feeds = [&](BlockPos r) {
        if (!counts(r)) return false;
        // Power on the rail or on the block above it ends the search. Otherwise the walk goes on
        // from r in the same direction, one level deeper, using the shape of r.
        if (isBlockPowered(world, r) || isBlockPowered(world, above(r))) return true;
        return isPoweredRailChainPowered(world, r, blockMetadataAt(world, r), direction, depth + 1);
    };
    if (feeds(q)) return true;
    return tryBelow && feeds(below(q));
}

} // namespace quarrow
