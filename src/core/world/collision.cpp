/*
 * Turns block ids and metadata into boxes in world coordinates and answers queries over a box:
 * which collision boxes lie around it, whether it holds liquid, and whether water reaches its
 * bottom. Each id is sorted once into a table as never colliding, a full cube or shaped, and the
 * gathering loop works out a shape only for the last kind. blockShapeBounds gives one box for any
 * id, colliding or not; blockBoxes borrows it for some shaped blocks and has its own sizes for
 * others. Queries limit their block ranges before looping, so a huge box cannot run without end.
 */
#include "core/world/collision.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/registry/block_ids.h"
#include "core/saturate.h"
#include "core/world/world.h"

namespace quarrow {

namespace {

constexpr ShapeBox kFullCube{0, 0, 0, 1, 1, 1};
// A box spanning more than this many blocks on an axis comes from a damaged
// entity; scanning all of it would stall the tick.
constexpr int64_t kMaxQuerySpan = 4096;

ShapeBox pistonBaseShape(uint8_t m) {
    // Bit 8 marks the extended base, which loses a quarter on the side it faces. Facing 0 is down,
    // so the box starts at y 0.25; facing 1 is up, so it ends at 0.75. Facings 6 and 7 fall in
    // with 5, toward +x.
    if ((m & 8) == 0) return kFullCube;
    switch (m & 7) {
    case 0: return {0, 0.25f, 0, 1, 1, 1};
    case 1: return {0, 0, 0, 1, 0.75f, 1};
    case 2: return {0, 0, 0.25f, 1, 1, 1};
    case 3: return {0, 0, 0, 1, 1, 0.75f};
    case 4: return {0.25f, 0, 0, 1, 1, 1};
    default: return {0, 0, 0, 0.75f, 1, 1};
    }
}

ShapeBox pistonHeadPlate(uint8_t m) {
    // The plate lies against the side the piston faces and the arm takes the rest of the depth:
    // for facing 1 the plate fills y 0.75 to 1 and the arm y 0 to 0.75. The two must keep meeting
    // at that height, or a gap or overlap appears in the collision.
    switch (m & 7) {
    case 0: return {0, 0, 0, 1, 0.25f, 1};
    case 1: return {0, 0.75f, 0, 1, 1, 1};
    case 2: return {0, 0, 0, 1, 1, 0.25f};
    case 3: return {0, 0, 0.75f, 1, 1, 1};
    case 4: return {0, 0, 0, 0.25f, 1, 1};
    default: return {0.75f, 0, 0, 1, 1, 1};
    }
}

// The arm runs from the plate to the far face: 0.25 square for up and down,
// 0.5 wide and 0.25 high for the sideways facings.
ShapeBox pistonHeadArm(uint8_t m) {
    switch (m & 7) {
    case 0: return {0.375f, 0.25f, 0.375f, 0.625f, 1, 0.625f};
    case 1: return {0.375f, 0, 0.375f, 0.625f, 0.75f, 0.625f};
    case 2: return {0.25f, 0.375f, 0.25f, 0.75f, 0.625f, 1};
    case 3: return {0.25f, 0.375f, 0, 0.75f, 0.625f, 0.75f};
    case 4: return {0.25f, 0.375f, 0.25f, 1, 0.625f, 0.75f};
    default: return {0, 0.375f, 0.25f, 0.75f, 0.625f, 0.75f};
    }
}

ShapeBox torchShape(uint8_t m) {
    // Values 1 to 4 set the box against one of the four sides, raised 0.2 from the floor; the rest
    // stand it in the middle of the floor.
    switch (m & 7) {
    case 1: return {0, 0.2f, 0.35f, 0.3f, 0.8f, 0.65f};
    case 2: return {0.7f, 0.2f, 0.35f, 1, 0.8f, 0.65f};
    case 3: return {0.35f, 0.2f, 0, 0.65f, 0.8f, 0.3f};
    case 4: return {0.35f, 0.2f, 0.7f, 0.65f, 0.8f, 1};
    default: return {0.4f, 0, 0.4f, 0.6f, 0.6f, 0.6f};
    }
}

ShapeBox doorShape(uint8_t m) {
    // Bit 4 adds one to the low two bits, which turns the panel to a neighbouring side. With m 0
    // the sum is 1 and the panel stands at x 0 to 0.1875; with m 4 it is 6, and 6 & 3 = 2 puts it
    // at z 0 to 0.1875. Bits 4 and 8 themselves vanish under the mask.
    switch ((m + 1 + ((m >> 2) & 1)) & 3) {
    case 0: return {0, 0, 0.8125f, 1, 1, 1};
    case 1: return {0, 0, 0, 0.1875f, 1, 1};
    case 2: return {0, 0, 0, 1, 1, 0.1875f};
    default: return {0.8125f, 0, 0, 1, 1, 1};
    }
}

ShapeBox ladderShape(uint8_t m) {
    // The whole metadata is compared here, not its low bits, so a value outside 2 to 5 gives the
    // full cube. wallSignShape follows the same rule.
    switch (m) {
    case 2: return {0, 0, 0.875f, 1, 1, 1};
    case 3: return {0, 0, 0, 1, 1, 0.125f};
    case 4: return {0.875f, 0, 0, 1, 1, 1};
    case 5: return {0, 0, 0, 0.125f, 1, 1};
    default: return kFullCube;
    }
}

ShapeBox wallSignShape(uint8_t m) {
    switch (m) {
    case 2: return {0, 0.28125f, 0.875f, 1, 0.78125f, 1};
    case 3: return {0, 0.28125f, 0, 1, 0.78125f, 0.125f};
    case 4: return {0.875f, 0.28125f, 0, 1, 0.78125f, 1};
    case 5: return {0, 0.28125f, 0, 0.125f, 0.78125f, 1};
    default: return kFullCube;
    }
}

ShapeBox leverShape(uint8_t m) {
    // The mask drops bit 8, so a change of that bit leaves the box as it was.
    switch (m & 7) {
    case 1: return {0, 0.2f, 0.3125f, 0.375f, 0.8f, 0.6875f};
    case 2: return {0.625f, 0.2f, 0.3125f, 1, 0.8f, 0.6875f};
    case 3: return {0.3125f, 0.2f, 0, 0.6875f, 0.8f, 0.375f};
    case 4: return {0.3125f, 0.2f, 0.625f, 0.6875f, 0.8f, 1};
    default: return {0.25f, 0, 0.25f, 0.75f, 0.6f, 0.75f};
    }
}

ShapeBox buttonShape(uint8_t m) {
    // Bit 8 halves how far the button stands out from its wall, from 1/8 to 1/16 of a block.
    const float d = (m & 8) ? 0.0625f : 0.125f;
    switch (m & 7) {
    case 1: return {0, 0.375f, 0.3125f, d, 0.625f, 0.6875f};
    case 2: return {1 - d, 0.375f, 0.3125f, 1, 0.625f, 0.6875f};
    case 3: return {0.3125f, 0.375f, 0, 0.6875f, 0.625f, d};
    default: return {0.3125f, 0.375f, 1 - d, 0.6875f, 0.625f, 1};
    }
}

ShapeBox trapdoorShape(uint8_t m) {
    // With bit 4 clear the panel lies flat, 3/16 high, whatever the low bits say. With it set they
    // choose the side: m 5 gives 5 & 3 = 1, upright at z 0 to 0.1875.
    if ((m & 4) == 0) return {0, 0, 0, 1, 0.1875f, 1};
    switch (m & 3) {
    case 0: return {0, 0, 0.8125f, 1, 1, 1};
    case 1: return {0, 0, 0, 1, 1, 0.1875f};
    case 2: return {0.8125f, 0, 0, 1, 1, 1};
    default: return {0, 0, 0, 0.1875f, 1, 1};
    }
}

// The -x side moves in by 1/8 for each step of metadata while the callers keep the far side at
// 15/16: m 0 starts at 1/16, m 3 at 7/16, and m 6 at 13/16, which leaves a piece 1/8 wide.
float cakeLeft(uint8_t m) { return static_cast<float>(2 * (m & 15) + 1) / 16.0f; }

Box placed(const ShapeBox& s, double x, double y, double z) {
    return {x + s.minX, y + s.minY, z + s.minZ, x + s.maxX, y + s.maxY, z + s.maxZ};
}

Box placedAt(const ShapeBox& s, BlockPos p) { return placed(s, p.x, p.y, p.z); }

// Two stair boxes, the lower step first.
void stairBoxes(uint8_t m, ShapeBox& a, ShapeBox& b) {
    // The low two bits choose the side of the full-height half: 0 is +x, 1 is -x, 2 is +z and 3 is
    // -z. The other half is 0.5 high, and the two meet at 0.5 without overlapping.
    switch (m & 3) {
    case 0:
        a = {0, 0, 0, 0.5f, 0.5f, 1};
        b = {0.5f, 0, 0, 1, 1, 1};
        break;
    case 1:
        a = {0, 0, 0, 0.5f, 1, 1};
        b = {0.5f, 0, 0, 1, 0.5f, 1};
        break;
    case 2:
        a = {0, 0, 0, 1, 0.5f, 0.5f};
        b = {0, 0, 0.5f, 1, 1, 1};
        break;
    default:
        a = {0, 0, 0, 1, 1, 0.5f};
        b = {0, 0, 0.5f, 1, 0.5f, 1};
        break;
    }
}

bool storedBlockCollides(uint8_t id) {
    // Asked about the block a move carries, not the one in the world. A carried kMovingPiston
    // gives no box, and the ladder is named so that its material has no say, as in collidesAs.
    switch (id) {
    case block::kWeb:
    case block::kMovingPiston:
    case block::kStonePlate:
    case block::kWoodPlate:
    case block::kAir:
    case block::kSignPost:
    case block::kWallSign: return false;
    case block::kLadder: return true;
    default: return isSolidMaterial(blockInfo(id).material);
    }
}

// The block a piston is moving, drawn back toward where it came from.
bool movingPistonBox(World& world, BlockPos p, Box& out) {
    auto it = world.pistonMoves.find(p);
    if (it == world.pistonMoves.end()) return false;
    const PistonMove& move = it->second;
    if (!storedBlockCollides(move.blockId)) return false;
    // The offset along the facing shrinks to 0 as progress reaches 1. At progress 0.25 an
    // extending block sits at 0.25 - 1 = -0.75, three quarters back from its cell, and a
    // retracting one at +0.75.
    const float a = move.extending ? move.previousProgress - 1.0f : 1.0f - move.previousProgress;
    // Keeps the index within the six faces when the stored facing is out of range.
    const int f = move.facing < 6 ? move.facing : 5;
    out = placed(blockShapeBounds(move.blockId, move.metadata), p.x + kFaceDx[f] * static_cast<double>(a),
                 p.y + kFaceDy[f] * static_cast<double>(a), p.z + kFaceDz[f] * static_cast<double>(a));
    return true;
}

// How a block id collides: not at all, as a whole cube, or by a shape its
// metadata, its kind or the world decides.
enum class Collides : uint8_t { Never, FullCube, ByShape };

Collides collidesAs(uint8_t id) {
    // The order of the tests matters: these ids are settled before their material is asked, so a
    // ladder keeps its shape and a web or plate stays passable whatever the block table says of
    // them.
    switch (id) {
    case block::kWeb:
    case block::kStonePlate:
    case block::kWoodPlate: return Collides::Never;
    case block::kLadder: return Collides::ByShape;
    default: break;
    }
    const BlockInfo& row = blockInfo(id);
    if (!isSolidMaterial(row.material) || id == block::kSignPost || id == block::kWallSign) return Collides::Never;
    // Farmland is decided before its render type is looked at, so it collides as a whole cube even
    // if its row describes something lower.
    switch (id) {
    case block::kFarmland: return Collides::FullCube;
    case block::kFence:
    case block::kCactus:
    case block::kSoulSand: return Collides::ByShape;
    default: break;
    }
    // A render type given ByShape here needs its own case in blockBoxes, or it ends there as a
    // full cube. The switch has no default, so a compiler that checks enum switches can point out
    // a newly added type.
    switch (row.renderType) {
    case RenderType::Door:
    case RenderType::Trapdoor:
    case RenderType::Ladder:
    case RenderType::PistonBase:
    case RenderType::Bed:
    case RenderType::Cake:
    case RenderType::PartialCube:
    case RenderType::Stairs:
    case RenderType::PistonHead:
    case RenderType::MovingPiston: return Collides::ByShape;
    case RenderType::Cube:
    case RenderType::Cross:
    case RenderType::Fire:
    case RenderType::Portal:
    case RenderType::Torch:
    case RenderType::Sign:
    case RenderType::RedstoneDust:
    case RenderType::Rail:
    case RenderType::Lever:
    case RenderType::Button:
    case RenderType::Fence:
    case RenderType::Crops:
    case RenderType::PressurePlate:
    case RenderType::Repeater: break;
    }
    return Collides::FullCube;
}

// The gathering of boxes reads this per block and looks at the metadata
// only for the shaped ones.
const std::array<Collides, 256>& collidesTable() {
    // Built on the first call; the language makes that initialization safe between threads. Later
    // changes to the block table would not show here.
    static const std::array<Collides, 256> table = [] {
        std::array<Collides, 256> t{};
        for (size_t id = 0; id < t.size(); ++id) t[id] = collidesAs(static_cast<uint8_t>(id));
        return t;
    }();
    return table;
}

// Boxes of one block, returned through out[0..1]; the count is the result.
int blockBoxes(World& world, BlockPos p, uint8_t id, uint8_t m, Box out[2]) {
    // Callers must give room for two boxes, since stairs and piston heads fill both. The world is
    // consulted only for a moving piston; the other results follow from the id, metadata and
    // position.
    switch (collidesTable()[id]) {
    case Collides::Never: return 0;
    case Collides::FullCube: out[0] = placedAt(kFullCube, p); return 1;
    case Collides::ByShape: break;
    }
    if (id == block::kLadder) {
        out[0] = placedAt(blockShapeBounds(id, m), p);
        return 1;
    }
    const BlockInfo& row = blockInfo(id);
    switch (id) {
    // The fence reaches half a block into the cell above, which is why getCollidingBoxes starts
    // its search one block below the query.
    case block::kFence: out[0] = placedAt({0, 0, 0, 1, 1.5f, 1}, p); return 1;
    // Lower than the box blockShapeBounds gives, 0.9375 against 1; the cake below differs in the
    // same way, 0.4375 against 0.5.
    case block::kCactus: out[0] = placedAt({0.0625f, 0, 0.0625f, 0.9375f, 0.9375f, 0.9375f}, p); return 1;
    case block::kSoulSand: out[0] = placedAt({0, 0, 0, 1, 0.875f, 1}, p); return 1;
    default: break;
    }
    switch (row.renderType) {
    case RenderType::Door:
    case RenderType::Trapdoor:
    case RenderType::Ladder:
    case RenderType::PistonBase: out[0] = placedAt(blockShapeBounds(id, m), p); return 1;
    case RenderType::Bed: out[0] = placedAt({0, 0, 0, 1, 0.5625f, 1}, p); return 1;
    case RenderType::Cake: out[0] = placedAt({cakeLeft(m), 0, 0.0625f, 0.9375f, 0.4375f, 0.9375f}, p); return 1;
    case RenderType::PartialCube: out[0] = placedAt({0, 0, 0, 1, row.partialHeight, 1}, p); return 1;
    case RenderType::Stairs: {
        ShapeBox a, b;
        stairBoxes(m, a, b);
        out[0] = placedAt(a, p);
        out[1] = placedAt(b, p);
        return 2;
    }
    case RenderType::PistonHead:
        out[0] = placedAt(pistonHeadPlate(m), p);
        out[1] = placedAt(pistonHeadArm(m), p);
        return 2;
    case RenderType::MovingPiston: return movingPistonBox(world, p, out[0]) ? 1 : 0;
    default: break; // collidesAs names every shaped render type above
    }
    out[0] = placedAt(kFullCube, p);
    return 1;
}

// Appends the boxes of the block at index of the chunk, which stands at p.
[[gnu::always_inline]] inline void addBlockBoxes(World& world, const std::array<Collides, 256>& collides,
                                                 const Chunk& c, int index, BlockPos p, std::vector<Box>& out) {
    const uint8_t id = c.blockAt(index);
    const Collides how = collides[id];
    if (how == Collides::Never) return;
    if (how == Collides::FullCube) {
        out.push_back(placedAt(kFullCube, p));
        return;
    }
    Box boxes[2];
    const int n = blockBoxes(world, p, id, c.metadataAt(index), boxes);
    // n is 0 for a moving piston without a recorded move or with a carried block that does not
    // collide; nothing is added then.
    out.insert(out.end(), boxes, boxes + n);
}

// The default is an empty range: with to below from, a loop over it does not run.
struct BlockRange {
    int64_t from = 0;
    int64_t to = -1; // inclusive
};

BlockRange clampSpan(BlockRange r) {
    // The low end stays and the high end gives way. As to is inclusive, 0 to 4095 is just allowed,
    // and 0 to 9000 is cut to 0 to 4095.
    if (r.to - r.from >= kMaxQuerySpan) r.to = r.from + kMaxQuerySpan - 1;
    return r;
}

} // namespace

ShapeBox blockShapeBounds(uint8_t id, uint8_t m) {
    switch (id) {
    case block::kBed: return {0, 0, 0, 1, 0.5625f, 1};
    case block::kPoweredRail:
    case block::kDetectorRail:
    case block::kRail:
        if (m >= 2 && m <= 5) return {0, 0, 0, 1, 0.625f, 1};
        return {0, 0, 0, 1, 0.125f, 1};
    case block::kStickyPiston:
    case block::kPiston: return pistonBaseShape(m);
    case block::kTallGrass:
    case block::kDeadBush: return {0.1f, 0, 0.1f, 0.9f, 0.8f, 0.9f};
    case block::kPistonHead: return pistonHeadPlate(m);
    case block::kDandelion:
    case block::kRose: return {0.3f, 0, 0.3f, 0.7f, 0.6f, 0.7f};
    case block::kBrownMushroom:
    case block::kRedMushroom: return {0.3f, 0, 0.3f, 0.7f, 0.4f, 0.7f};
    case block::kTorch:
    case block::kRedstoneTorchOff:
    case block::kRedstoneTorchOn: return torchShape(m);
    case block::kRedstoneWire: return {0, 0, 0, 1, 0.0625f, 1};
    case block::kSignPost: return {0.25f, 0, 0.25f, 0.75f, 1, 0.75f};
    case block::kWoodDoor:
    case block::kIronDoor: return doorShape(m);
    case block::kLadder: return ladderShape(m);
    case block::kWallSign: return wallSignShape(m);
    case block::kLever: return leverShape(m);
    case block::kStonePlate:
    case block::kWoodPlate: return {0.0625f, 0, 0.0625f, 0.9375f, (m & 15) == 1 ? 0.03125f : 0.0625f, 0.9375f};
    case block::kButton: return buttonShape(m);
    case block::kCactus: return {0.0625f, 0, 0.0625f, 0.9375f, 1, 0.9375f};
    case block::kReed: return {0.125f, 0, 0.125f, 0.875f, 1, 0.875f};
    case block::kPortal: return {0.375f, 0, 0, 0.625f, 1, 1};
    case block::kCake: return {cakeLeft(m), 0, 0.0625f, 0.9375f, 0.5f, 0.9375f};
    case block::kRepeaterOff:
    case block::kRepeaterOn: return {0, 0, 0, 1, 0.125f, 1};
    case block::kTrapdoor: return trapdoorShape(m);
    default: break;
    }
    // Ids without a case above, air among them, still get a box, so having bounds says nothing
    // about whether a block collides.
    const BlockInfo& row = blockInfo(id);
    const float h = row.renderType == RenderType::PartialCube ? row.partialHeight : 1.0f;
    return {0, 0, 0, 1, h, 1};
}

bool blockHasCollision(World& world, BlockPos p, uint8_t id, uint8_t metadata) {
    // The id and metadata come from the caller, so the block need not stand in the world yet. For
    // a moving piston the answer still depends on the move recorded at p.
    Box boxes[2];
    return blockBoxes(world, p, id, metadata, boxes) > 0;
}

size_t getCollidingBoxes(World& world, const Box& q, std::vector<Box>& out) {
    // Boxes are appended and earlier content of out is kept; the result counts only the new ones.
    // They come from every block in the range without a test against q, so some may not touch it
    // and the caller has to check.
    const size_t before = out.size();
    const std::array<Collides, 256>& collides = collidesTable();
    BlockRange xs = clampSpan({floorToInt<int64_t>(q.minX), floorToInt<int64_t>(q.maxX)});
    BlockRange zs = clampSpan({floorToInt<int64_t>(q.minZ), floorToInt<int64_t>(q.maxZ)});
    // The extra block below catches fences: a query from y 65.2 starts at 64, where a fence
    // reaches up to 65.5. The world height bounds this range, so it needs no clampSpan.
    BlockRange ys{std::max<int64_t>(floorToInt<int64_t>(q.minY) - 1, 0),
                  std::min<int64_t>(floorToInt<int64_t>(q.maxY), kWorldHeight - 1)};
    // A query a few blocks deep, as entities make, finds the chunk of each
    // of its columns once per x rather than once per block, and walks only
    // the heights between the lowest and highest block that may give a box:
    // most of an entity's box is air.
    constexpr int64_t kColumnsHeld = 16;
    if (ys.from > ys.to) return 0; // wholly below or above the world
    // A difference of 15 is 16 columns, which just fills the array below; wider queries look up
    // the chunk for each block instead.
    if (zs.to - zs.from >= kColumnsHeld) {
        for (int64_t x = xs.from; x <= xs.to; ++x) {
            for (int64_t y = ys.from; y <= ys.to; ++y) {
                for (int64_t z = zs.from; z <= zs.to; ++z) {
                    const BlockPos p{static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(z)};
                    if (const Chunk* c = chunkAt(world, p)) addBlockBoxes(world, collides, *c, blockIndexOf(p), p, out);
                }
            }
        }
        return out.size() - before;
    }
    struct Column {
        const Chunk* chunk;
        int index;      // of its height 0
        int64_t lo, hi; // the heights that may give a box lie in lo..hi
    };
    Column columns[kColumnsHeld];
    for (int64_t x = xs.from; x <= xs.to; ++x) {
        const auto bx = static_cast<int32_t>(x);
        int64_t lo = ys.to + 1, hi = ys.from - 1;
        for (int64_t z = zs.from; z <= zs.to; ++z) {
            const auto bz = static_cast<int32_t>(z);
            Column& col = columns[z - zs.from];
            // The height range starts out empty, and a missing chunk or a column that can give no
            // box leaves it so. blockIndexOf is taken at height 0 because y fills the lowest bits
            // of the index, so adding y walks up the column.
            col = {getChunk(world, bx >> 4, bz >> 4), blockIndexOf({bx, 0, bz}), ys.to + 1, ys.from - 1};
            if (col.chunk == nullptr) continue;
            const uint8_t* ids = col.chunk->blocks.data() + col.index;
            for (int64_t y = ys.from; y <= ys.to; ++y) {
                if (collides[ids[y]] == Collides::Never) continue;
                col.lo = std::min(col.lo, y);
                col.hi = y;
            }
            lo = std::min(lo, col.lo);
            hi = std::max(hi, col.hi);
        }
        // Heights run outside the z loop so that the boxes come out ordered by x, then y, then z,
        // just as on the wide path.
        for (int64_t y = lo; y <= hi; ++y) {
            for (int64_t z = zs.from; z <= zs.to; ++z) {
                const Column& col = columns[z - zs.from];
                // Also guards the dereference below: a column without a chunk has an empty range,
                // so it is skipped at every height.
                if (y < col.lo || y > col.hi) continue;
                addBlockBoxes(world, collides, *col.chunk, col.index + static_cast<int>(y),
                              {bx, static_cast<int32_t>(y), static_cast<int32_t>(z)}, out);
            }
        }
    }
    return out.size() - before;
}

bool isLiquidInBox(World& world, const Box& box) {
    auto range = [](double lo, double hi) {
        int64_t from = floorToInt<int64_t>(lo);
        // Below zero the search begins one block further out: -0.5 has floor -1 and starts at -2,
        // while 0.5 starts at 0. For y the clamp to 0 below removes the difference.
        if (lo < 0) --from;
        return clampSpan({from, floorToInt<int64_t>(hi + 1) - 1});
    };
    BlockRange xs = range(box.minX, box.maxX), ys = range(box.minY, box.maxY), zs = range(box.minZ, box.maxZ);
    ys.from = std::max<int64_t>(ys.from, 0);
    ys.to = std::min<int64_t>(ys.to, kWorldHeight - 1);
    for (int64_t x = xs.from; x <= xs.to; ++x) {
        for (int64_t y = ys.from; y <= ys.to; ++y) {
            for (int64_t z = zs.from; z <= zs.to; ++z) {
                uint8_t id =
                    blockIdAt(world, {static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(z)});
                // One liquid block of any kind in the range is enough; unlike isBoxInWater, its
                // surface height is not considered.
                if (isLiquidMaterial(blockInfo(id).material)) return true;
            }
        }
    }
    return false;
}

bool isBoxInWater(World& world, const Box& box) {
    auto range = [](double lo, double hi) {
        // The block holding hi is included even when hi lies on its lower edge: 2.9 gives 2 and
        // 3.0 gives 3.
        return clampSpan({floorToInt<int64_t>(lo), floorToInt<int64_t>(hi + 1) - 1});
    };
    BlockRange xs = range(box.minX, box.maxX), ys = range(box.minY, box.maxY), zs = range(box.minZ, box.maxZ);
    ys.from = std::max<int64_t>(ys.from, 0);
    ys.to = std::min<int64_t>(ys.to, kWorldHeight - 1);
    for (int64_t x = xs.from; x <= xs.to; ++x) {
        for (int64_t y = ys.from; y <= ys.to; ++y) {
            for (int64_t z = zs.from; z <= zs.to; ++z) {
                BlockPos p{static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(z)};
                uint8_t id = blockIdAt(world, p);
                if (id != block::kFlowingWater && id != block::kStillWater) continue;
                uint8_t m = blockMetadataAt(world, p);
                // This is the empty part above the water, not the filled one: m 2 gives 0.25, so
                // water in the block at y 63 has its surface at 63.75.
                double fill = (m & 8) ? 0.0 : m / 8.0; // falling water counts as full
                // Only the bottom of the box is compared, since the range already covers the rest.
                // With a surface at 63.75, a bottom at 63.5 or exactly 63.75 counts as in water
                // and one at 63.9 does not; the search then goes on to the other blocks.
                if (box.minY <= static_cast<double>(y) + 1.0 - fill) return true;
            }
        }
    }
    return false;
}

} // namespace quarrow
