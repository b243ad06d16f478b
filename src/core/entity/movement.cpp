#include "core/entity/movement.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/entity/survival.h"
#include "core/random.h"
#include "core/records/damage.h"
#include "core/records/mob_record.h"
#include "core/registry/block_ids.h"
#include "core/registry/block_table.h"
#include "core/saturate.h"
#include "core/world/collision.h"
#include "core/world/world.h"

namespace quarrow {

namespace {

constexpr double kSneakEdgeStep = 0.05; // how far a sneaking move backs off an edge per test
constexpr double kStepOffsetDecay = 0.4;
constexpr double kWebHorizontal = 0.25;
constexpr double kWebVertical = 0.05;
constexpr double kSoulSandSlowdown = 0.4;
constexpr float kStepVolume = 0.15f;
constexpr float kLandingVolume = 0.5f;
constexpr double kRangeInset = 0.001;
constexpr double kMinPushDistance = 0.01;
constexpr double kPushStrength = 0.05;

Box shifted(const Box& b, double dx, double dy, double dz) {
    return {b.minX + dx, b.minY + dy, b.minZ + dz, b.maxX + dx, b.maxY + dy, b.maxZ + dz};
}

// The box grown toward the move on each axis.
Box expandedToward(const Box& b, double dx, double dy, double dz) {
    Box e = b;
    (dx < 0 ? e.minX : e.maxX) += dx;
    (dy < 0 ? e.minY : e.maxY) += dy;
    (dz < 0 ? e.minZ : e.maxZ) += dz;
    return e;
}

// Scratch list of collision boxes, reused from move to move on the world's thread.
std::vector<Box>& scratchBoxes() {
    thread_local std::vector<Box> boxes;
    boxes.clear();
    return boxes;
}

// One axis of a box, so that one clip serves all three.
struct Axis {
    double Box::*min;
    double Box::*max;
};
constexpr Axis kAxisX{&Box::minX, &Box::maxX};
constexpr Axis kAxisY{&Box::minY, &Box::maxY};
constexpr Axis kAxisZ{&Box::minZ, &Box::maxZ};

bool overlapsOn(const Box& b, const Box& o, Axis a) { return o.*a.max > b.*a.min && o.*a.min < b.*a.max; }

// Cuts a move of d along the axis so that b stops at o, when o overlaps b
// strictly on the two other axes and lies ahead of it.
double clip(const Box& b, const Box& o, double d, Axis along, Axis u, Axis v) {
    if (!overlapsOn(b, o, u) || !overlapsOn(b, o, v)) return d;
    if (d > 0 && o.*along.min >= b.*along.max) return std::min(d, o.*along.min - b.*along.max);
    if (d < 0 && o.*along.max <= b.*along.min) return std::max(d, o.*along.max - b.*along.min);
    return d;
}

struct Sweep {
    Box box;
    double x = 0, y = 0, z = 0; // the distances moved
};

// The collision resolver: block boxes, then the extra boxes, cut the move
// axis by axis in the order y, x, z.
Sweep sweep(World& world, const Box& from, double dx, double dy, double dz, std::span<const Box> extra) {
    const Box reach = expandedToward(from, dx, dy, dz);
    std::vector<Box>& boxes = scratchBoxes();
    getCollidingBoxes(world, reach, boxes);
    for (const Box& e : extra) {
        if (e.intersects(reach)) boxes.push_back(e);
    }
    Sweep s{from, dx, dy, dz};
    for (const Box& o : boxes) s.y = clip(s.box, o, s.y, kAxisY, kAxisX, kAxisZ);
    s.box = shifted(s.box, 0, s.y, 0);
    for (const Box& o : boxes) s.x = clip(s.box, o, s.x, kAxisX, kAxisY, kAxisZ);
    s.box = shifted(s.box, s.x, 0, 0);
    for (const Box& o : boxes) s.z = clip(s.box, o, s.z, kAxisZ, kAxisX, kAxisY);
    s.box = shifted(s.box, 0, 0, s.z);
    return s;
}

bool anyBlockBoxOverlaps(World& world, const Box& query) {
    std::vector<Box>& boxes = scratchBoxes();
    getCollidingBoxes(world, query, boxes);
    return std::any_of(boxes.begin(), boxes.end(), [&](const Box& b) { return b.intersects(query); });
}

// Backs one horizontal move off toward 0 until ground stays under the shifted box.
double keepOnEdge(World& world, const Box& box, double d, bool alongX) {
    while (d != 0) {
        const Box test = alongX ? shifted(box, d, -1, 0) : shifted(box, 0, -1, d);
        if (anyBlockBoxOverlaps(world, test)) break;
        if (d < kSneakEdgeStep && d >= -kSneakEdgeStep) {
            d = 0;
        } else {
            d += d > 0 ? -kSneakEdgeStep : kSneakEdgeStep;
        }
    }
    return d;
}

float stepPitch(StepSound kind) { return kind == StepSound::Metal ? 1.5f : 1.0f; }

void playBlockSound(World& world, uint8_t id, Vec3 at, float volume, float pitch) {
    if (!world.soundHook.present()) return;
    world.soundHook.playSound(stepSoundOf(blockInfo(id).stepSound).name, at, volume, pitch);
}

// Records the block stepped on and plays its step sound each time the
// walked distance passes the next step mark.
void takeSteps(EntityBase& e, World& world, Vec3 before) {
    const double hx = e.pos.x - before.x, hz = e.pos.z - before.z;
    e.distanceWalked += static_cast<float>(std::sqrt(hx * hx + hz * hz) * 0.6);
    const BlockPos at{floorToInt(e.pos.x), floorToInt(e.pos.y - 0.2), floorToInt(e.pos.z)};
    Chunk* c = chunkAt(world, at);
    if (c == nullptr) return;
    uint8_t id = c->blockAt(blockIndexOf(at));
    if (blockIdAt(world, at.offset(0, -1, 0)) == block::kFence) id = block::kFence;
    if (!(e.distanceWalked > static_cast<float>(e.nextStepDistance)) || id == 0) return;
    e.nextStepDistance += 1;
    e.stepped = true;
    e.steppedBlock = at;
    uint8_t soundOf = id;
    if (blockIdAt(world, at.offset(0, 1, 0)) == block::kSnowLayer) {
        soundOf = block::kSnowLayer;
    } else if (isLiquidMaterial(blockInfo(id).material)) {
        return;
    }
    playBlockSound(world, soundOf, e.pos, kStepVolume, stepPitch(blockInfo(soundOf).stepSound));
}

// The inclusive block range a box covers, inset so that touching faces do not count.
struct BlockSpan {
    int32_t x0, y0, z0, x1, y1, z1;
};

BlockSpan insetSpan(const Box& b) {
    return {floorToInt(b.minX + kRangeInset), floorToInt(b.minY + kRangeInset), floorToInt(b.minZ + kRangeInset),
            floorToInt(b.maxX - kRangeInset), floorToInt(b.maxY - kRangeInset), floorToInt(b.maxZ - kRangeInset)};
}

bool chunksLoaded(World& world, int32_t x0, int32_t z0, int32_t x1, int32_t z1) {
    for (int32_t cx = x0 >> 4; cx <= x1 >> 4; ++cx) {
        for (int32_t cz = z0 >> 4; cz <= z1 >> 4; ++cz) {
            if (getChunk(world, cx, cz) == nullptr) return false;
        }
    }
    return true;
}

// Calls f(column, y0, y1) for each column of the inset range, with its ids
// (as blockColumnAt gives them) and the heights y0..y1 inside the world;
// nothing when the range lies outside the height or reaches a missing chunk.
// f returns true to stop.
template <typename F> void forEachInsetColumn(World& world, const Box& box, F&& f) {
    const BlockSpan s = insetSpan(box);
    if (s.y1 < 0 || s.y0 > kWorldHeight - 1) return;
    if (!chunksLoaded(world, s.x0, s.z0, s.x1, s.z1)) return;
    const int32_t y0 = std::max(s.y0, 0), y1 = std::min(s.y1, kWorldHeight - 1);
    for (int32_t x = s.x0; x <= s.x1; ++x) {
        for (int32_t z = s.z0; z <= s.z1; ++z) {
            if (f(blockColumnAt(world, x, z), y0, y1)) return; // held: tested above
        }
    }
}

uint32_t countInColumn(const uint8_t* column, int32_t y0, int32_t y1, uint8_t id) {
    uint32_t n = 0;
    for (int32_t y = y0; y <= y1; ++y) n += column[y] == id;
    return n;
}

// The kinds of block the inset scans ask about, a bit each.
constexpr uint8_t kKindWeb = 1, kKindSoulSand = 2, kKindCactus = 4, kKindPortal = 8, kKindFire = 16, kKindLava = 32;

constexpr std::array<uint8_t, 256> kInsetKinds = [] {
    std::array<uint8_t, 256> t{};
    t[block::kWeb] = kKindWeb;
    t[block::kSoulSand] = kKindSoulSand;
    t[block::kCactus] = kKindCactus;
    t[block::kPortal] = kKindPortal;
    t[block::kFire] = kKindFire;
    t[block::kFlowingLava] = kKindLava;
    t[block::kStillLava] = kKindLava;
    return t;
}();

// The last box whose inset range was read, and the kinds found in it. An
// entity's update asks about the same box several times (the move's webs
// and soul sand, then fire, then cactus) and almost always finds none; the
// answer holds while the box is the same and no block of its chunks was
// written, which their stamps tell.
struct InsetKinds {
    const World* world = nullptr;
    Box box{};
    struct Held {
        int32_t cx, cz;
        const Chunk* chunk;
        BlocksStamp stamp;
    };
    Held chunks[4];
    int chunkCount = 0;
    uint8_t kinds = 0;

    bool holds(World& w, const Box& b) const {
        if (world != &w || !(box == b)) return false;
        for (int i = 0; i < chunkCount; ++i) {
            const Chunk* c = getChunk(w, chunks[i].cx, chunks[i].cz);
            if (c != chunks[i].chunk || c->blocks.stamp() != chunks[i].stamp) return false;
        }
        return true;
    }
};

// The kinds of block in the inset range of the box; none when the range
// lies outside the height or reaches a missing chunk.
uint8_t insetKinds(World& world, const Box& box) {
    thread_local InsetKinds last;
    if (last.holds(world, box)) return last.kinds;
    last.world = nullptr;
    uint8_t kinds = 0;
    forEachInsetColumn(world, box, [&](const uint8_t* column, int32_t y0, int32_t y1) {
        int32_t y = y0;
        for (; y + 7 <= y1; y += 8) { // the tall boxes of big mobs are mostly air
            uint64_t ids = 0;
            std::memcpy(&ids, column + y, sizeof ids);
            if (ids == 0) continue;
            for (int32_t k = 0; k < 8; ++k) kinds |= kInsetKinds[column[y + k]];
        }
        for (; y <= y1; ++y) kinds |= kInsetKinds[column[y]];
        return false;
    });
    const BlockSpan s = insetSpan(box);
    const int32_t cx0 = s.x0 >> 4, cz0 = s.z0 >> 4, cx1 = s.x1 >> 4, cz1 = s.z1 >> 4;
    if (cx1 - cx0 > 1 || cz1 - cz0 > 1) return kinds; // a box over more chunks is not kept
    int n = 0;
    for (int32_t cx = cx0; cx <= cx1; ++cx) {
        for (int32_t cz = cz0; cz <= cz1; ++cz) {
            const Chunk* c = getChunk(world, cx, cz);
            if (c == nullptr) return kinds; // then nothing was read
            last.chunks[n++] = {cx, cz, c, c->blocks.stamp()};
        }
    }
    last.world = &world;
    last.box = box;
    last.chunkCount = n;
    last.kinds = kinds;
    return kinds;
}

bool isWater(uint8_t id) { return id == block::kFlowingWater || id == block::kStillWater; }

// A block's id and metadata, read through one chunk lookup; air outside
// the height or in a chunk not held.
struct Cell {
    uint8_t id = 0;
    uint8_t metadata = 0;
};

Cell cellAt(World& world, BlockPos p) {
    const Chunk* c = chunkAt(world, p);
    if (c == nullptr) return {};
    const int index = blockIndexOf(p);
    return {c->blockAt(index), c->metadataAt(index)};
}

// A water block's level: its metadata, with falling water (8 and up) as 0; -1 for no water.
int waterLevel(Cell cell) {
    if (!isWater(cell.id)) return -1;
    return cell.metadata >= 8 ? 0 : cell.metadata;
}

Vec3 normalised(Vec3 v) {
    const double len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (len < 1.0e-4) return {};
    return {v.x / len, v.y / len, v.z / len};
}

constexpr int kFlowDirections[4][2] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}};

// Falling water is held back by a wall it runs down along.
bool blocksFallingWater(uint8_t id) { return isSolidMaterial(blockInfo(id).material) && id != block::kIce; }

// The flow at a water block, given what it holds; read(dx, dy, dz) gives the
// cell at that offset from it.
template <typename Read> Vec3 flowVectorOf(Read&& read, Cell at) {
    const int d = waterLevel(at);
    Vec3 v{};
    for (const auto& dir : kFlowDirections) {
        const Cell side = read(dir[0], 0, dir[1]);
        int diff = 0;
        if (const int l = waterLevel(side); l >= 0) {
            diff = l - d;
        } else if (!isSolidMaterial(blockInfo(side.id).material)) {
            const int below = waterLevel(read(dir[0], -1, dir[1]));
            if (below < 0) continue;
            diff = below - (d - 8);
        }
        v.x += dir[0] * diff;
        v.z += dir[1] * diff;
    }
    if (at.metadata >= 8) {
        bool wall = false;
        for (const auto& dir : kFlowDirections) {
            wall = wall || blocksFallingWater(read(dir[0], 0, dir[1]).id) ||
                   blocksFallingWater(read(dir[0], 1, dir[1]).id);
        }
        if (wall) {
            v = normalised(v);
            v.y -= 6.0;
        }
    }
    return normalised(v);
}

// Every cell the flow at p reads lies in p's chunk and height range when p
// is off the chunk's rim and the world's floor and ceiling; then the cells
// are read from the chunk by their index, without a lookup each.
Vec3 flowVector(World& world, const Chunk& c, BlockPos p, Cell at) {
    const int lx = p.x & 15, lz = p.z & 15;
    if (lx >= 1 && lx <= 14 && lz >= 1 && lz <= 14 && p.y >= 1 && p.y <= kWorldHeight - 2) {
        const int index = blockIndexOf(p);
        return flowVectorOf(
            [&](int dx, int dy, int dz) {
                const int i = index + dx * 2048 + dz * 128 + dy; // the steps of x, z and y in blockIndexOf
                return Cell{c.blockAt(i), c.metadataAt(i)};
            },
            at);
    }
    return flowVectorOf([&](int dx, int dy, int dz) { return cellAt(world, p.offset(dx, dy, dz)); }, at);
}

} // namespace

MoveResult moveEntity(EntityBase& e, World& world, std::span<const Box> extraBoxes) {
    double dx = e.motion.x, dy = e.motion.y, dz = e.motion.z;
    if (e.inWeb) {
        e.inWeb = false;
        e.motion = {};
        dx *= kWebHorizontal;
        dy *= kWebVertical;
        dz *= kWebHorizontal;
    }
    const Box start = e.box();
    const bool edgeGuard = e.sneaking && e.onGround;
    if (edgeGuard) {
        dx = keepOnEdge(world, start, dx, true);
        dz = keepOnEdge(world, start, dz, false);
    }
    e.stepOffset *= kStepOffsetDecay;

    Sweep moved = sweep(world, start, dx, dy, dz, extraBoxes);
    const bool climbs = e.stepHeight > 0 && (e.onGround || (dy < 0 && moved.y != dy)) &&
                        (edgeGuard || e.stepOffset < 0.05) && (moved.x != dx || moved.z != dz);
    if (climbs) {
        const Sweep up = sweep(world, start, dx, e.stepHeight, dz, extraBoxes);
        const Sweep down = sweep(world, up.box, 0, -e.stepHeight, 0, extraBoxes);
        if (moved.x * moved.x + moved.z * moved.z < up.x * up.x + up.z * up.z) {
            moved = {down.box, up.x, down.y, up.z};
            const double f = moved.box.minY - std::trunc(moved.box.minY);
            if (f > 0) e.stepOffset += f + 0.01;
        }
    }

    const Vec3 before = e.pos;
    e.pos = {(moved.box.minX + moved.box.maxX) / 2, moved.box.minY, (moved.box.minZ + moved.box.maxZ) / 2};
    MoveResult r{moved.x, moved.y, moved.z, moved.x != dx, moved.y != dy, moved.z != dz};
    e.onGround = r.collidedY && dy < 0;
    e.collidedHorizontally = r.collidedX || r.collidedZ;
    if (r.collidedX) e.motion.x = 0;
    if (r.collidedY) e.motion.y = 0;
    if (r.collidedZ) e.motion.z = 0;

    if (e.makesStepSounds && !edgeGuard) takeSteps(e, world, before);

    uint32_t webs = 0, soulSand = 0;
    if ((insetKinds(world, e.box()) & (kKindWeb | kKindSoulSand)) != 0) {
        forEachInsetColumn(world, e.box(), [&](const uint8_t* column, int32_t y0, int32_t y1) {
            webs += countInColumn(column, y0, y1, block::kWeb);
            soulSand += countInColumn(column, y0, y1, block::kSoulSand);
            return false;
        });
    }
    if (webs > 0) e.inWeb = true;
    for (uint32_t n = soulSand; n > 0; --n) {
        e.motion.x *= kSoulSandSlowdown;
        e.motion.z *= kSoulSandSlowdown;
    }
    return r;
}

void updateFallState(MobBase& mob, World& world, double movedY, GameRandom& random) {
    if (!mob.base.onGround) {
        if (movedY < 0) mob.fallDistance -= static_cast<float>(movedY);
        return;
    }
    if (mob.fallDistance <= 0) return;
    mob.lastFallDistance = mob.fallDistance;
    if (mob.takesFallDamage) {
        const int32_t damage = saturatingCast<int32_t>(std::ceil(mob.fallDistance - kSafeFall));
        if (damage > 0) {
            damageMob(mob, world, damage, DamageSource{}, random);
            const Vec3 p = mob.base.pos;
            const uint8_t id = blockIdAt(world, {floorToInt(p.x), floorToInt(p.y - 0.2), floorToInt(p.z)});
            if (id != 0) {
                const bool metal = blockInfo(id).stepSound == StepSound::Metal;
                playBlockSound(world, id, p, kLandingVolume, metal ? 1.125f : 0.75f);
            }
        }
    }
    mob.fallDistance = 0;
}

bool isOffsetFree(const EntityBase& entity, World& world, double dx, double dy, double dz) {
    const Box b = shifted(entity.box(), dx, dy, dz);
    return !anyBlockBoxOverlaps(world, b) && !isLiquidInBox(world, b);
}

uint32_t countBlocksInBox(World& world, const Box& box, uint8_t id) {
    if (kInsetKinds[id] != 0 && (insetKinds(world, box) & kInsetKinds[id]) == 0) return 0;
    uint32_t count = 0;
    forEachInsetColumn(world, box, [&](const uint8_t* column, int32_t y0, int32_t y1) {
        count += countInColumn(column, y0, y1, id);
        return false;
    });
    return count;
}

bool boxTouchesFireOrLava(World& world, const Box& box) {
    return (insetKinds(world, box) & (kKindFire | kKindLava)) != 0;
}

bool boxTouchesLava(World& world, const Box& box) {
    const int32_t x0 = floorToInt(box.minX + 0.1), x1 = floorToInt(box.maxX - 0.1 + 1);
    const int32_t y0 = floorToInt(box.minY + 0.4), y1 = floorToInt(box.maxY - 0.4 + 1);
    const int32_t z0 = floorToInt(box.minZ + 0.1), z1 = floorToInt(box.maxZ - 0.1 + 1);
    const int32_t from = std::max(y0, 0), to = std::min(y1, kWorldHeight);
    // Any lava answers, so the columns are read whole, in any order.
    for (int32_t x = x0; x < x1; ++x) {
        for (int32_t z = z0; z < z1; ++z) {
            const uint8_t* column = blockColumnAt(world, x, z);
            if (column == nullptr) continue;
            if (columnHoldsEither(column, from, to - 1, block::kFlowingLava, block::kStillLava)) return true;
        }
    }
    return false;
}

bool isPointInLiquid(World& world, Material material, double x, double y, double z) {
    const BlockPos p{floorToInt(x), floorToInt(y), floorToInt(z)};
    if (!inHeightRange(p.y) || blockInfo(blockIdAt(world, p)).material != material) return false;
    int m = blockMetadataAt(world, p);
    if (m >= 8) m = 0;
    return y < static_cast<double>(p.y + 1) - m / 9.0;
}

void pushApartSideways(EntityBase& a, EntityBase& b) {
    double dx = a.pos.x - b.pos.x;
    double dz = a.pos.z - b.pos.z;
    const double d = std::max(std::abs(dx), std::abs(dz));
    if (d < kMinPushDistance) return;
    const double s = std::sqrt(d);
    dx /= s;
    dz /= s;
    const double k = std::min(1.0 / s, 1.0) * kPushStrength;
    b.motion.x -= dx * k;
    b.motion.z -= dz * k;
    a.motion.x += dx * k;
    a.motion.z += dz * k;
}

WaterPush pushByWaterFlow(World& world, const Box& box) {
    const int32_t x0 = floorToInt(box.minX + kRangeInset), x1 = floorToInt(box.maxX - kRangeInset + 1);
    const int32_t y0 = floorToInt(box.minY + kRangeInset), y1 = floorToInt(box.maxY - kRangeInset + 1);
    const int32_t z0 = floorToInt(box.minZ + kRangeInset), z1 = floorToInt(box.maxZ - kRangeInset + 1);
    WaterPush out;
    if (y1 < 0 || y0 >= kWorldHeight || !chunksLoaded(world, x0, z0, x1 - 1, z1 - 1)) return out;
    const int32_t from = std::max(y0, 0), to = std::min(y1, kWorldHeight); // to is past the last
    // Most boxes hold no water: a look at whole columns answers them.
    bool water = false;
    for (int32_t x = x0; x < x1 && !water; ++x) {
        for (int32_t z = z0; z < z1 && !water; ++z) {
            water = columnHoldsEither(blockColumnAt(world, x, z), from, to - 1, block::kFlowingWater,
                                      block::kStillWater); // held: tested above
        }
    }
    if (!water) return out;
    Vec3 sum{};
    for (int32_t x = x0; x < x1; ++x) {
        for (int32_t y = from; y < to; ++y) {
            for (int32_t z = z0; z < z1; ++z) {
                const BlockPos p{x, y, z};
                const Chunk* c = getChunk(world, x >> 4, z >> 4); // held: tested above
                const int index = blockIndexOf(p);
                const uint8_t id = c->blockAt(index);
                if (!isWater(id)) continue;
                const Cell cell{id, c->metadataAt(index)};
                const int level = waterLevel(cell);
                const float surface = static_cast<float>(y + 1) - static_cast<float>(level + 1) / 9.0f;
                if (static_cast<double>(y1) < surface) continue;
                out.inWater = true;
                const Vec3 f = flowVector(world, *c, p, cell);
                sum = {sum.x + f.x, sum.y + f.y, sum.z + f.z};
            }
        }
    }
    const double len = std::sqrt(sum.x * sum.x + sum.y * sum.y + sum.z * sum.z);
    if (len > 0) out.push = {sum.x / len * 0.014, sum.y / len * 0.014, sum.z / len * 0.014};
    return out;
}

} // namespace quarrow
