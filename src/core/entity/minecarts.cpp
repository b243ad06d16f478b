/*
 * Updates the carts in list order and takes broken ones out of the world. A cart first pushes the
 * bodies it touches and gathers the entity boxes that may block it, then rides the rail under it
 * or rolls free. Rail riding rests on a table of two ends per shape, which aligning, snapping and
 * the rail point lookups share. The steps change the cart in place and each builds on the motion
 * or position the one before left, so their order matters. Breaking is handled after the update,
 * when the cart can be removed without disturbing it.
 */
#include "core/entity/minecarts.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "core/blocks/rails.h"
#include "core/blocks/redstone_components.h"
#include "core/entity/combat.h"
#include "core/entity/item_drops.h"
#include "core/entity/movement.h"
#include "core/entity/riding.h"
#include "core/random.h"
#include "core/records/entity_store.h"
#include "core/records/player_entity.h"
#include "core/registry/block_ids.h"
#include "core/registry/block_table.h"
#include "core/registry/item_ids.h"
#include "core/saturate.h"
#include "core/world/particles.h"
#include "core/world/world.h"

namespace quarrow {

namespace {

constexpr int kShapeCount = 10;
constexpr double kContactReach = 0.2;
// A squared distance: centres closer than 0.01 blocks get no push, since dividing by so small a
// distance gives no useful direction.
constexpr double kMinContactSq = 1.0e-4;
constexpr double kContactPush = 0.1 * 0.5;
constexpr double kMountSpeedSq = 0.01; // a plain cart this fast picks up the mob it runs into
constexpr double kBoxReachSide = 0.65; // around the swept cart, where blocking boxes are gathered
constexpr double kBoxReachUp = 0.25;
constexpr double kGravity = 0.04;
constexpr double kBrakeStop = 0.03;
constexpr double kBoost = 0.06;
constexpr double kStartPush = 0.02; // a powered rail starts a cart at rest away from a wall
constexpr double kMinPushLength = 0.01;
constexpr double kFlipTurn = 170; // a heading turned this far flips the cart around
constexpr int32_t kFuelDrawChance = 4;
constexpr double kCollideCosine = 0.8;
constexpr double kSmokeRise = kCartRailLift + 0.8;
constexpr double kDegPerRad = 180.0 / std::numbers::pi;

struct RailEnd {
    int dx = 0, dy = 0, dz = 0;
};
// Shapes 0 and 1 are straight along z and x, 2 to 5 are slopes and 6 to 9 are curves. On straight
// and sloped rails a is the end at the lower x or z; the snapping code relies on that to read the
// distance along the track straight from the position.
struct CartShape {
    RailEnd a, b;
};
// Each shape's two ends relative to its rail block; a rising rail's low
// end lies one block down.
constexpr CartShape kCartShapes[kShapeCount] = {
    {{0, 0, -1}, {0, 0, 1}},  {{-1, 0, 0}, {1, 0, 0}},  {{-1, -1, 0}, {1, 0, 0}}, {{-1, 0, 0}, {1, -1, 0}},
    {{0, 0, -1}, {0, -1, 1}}, {{0, -1, -1}, {0, 0, 1}}, {{0, 0, 1}, {1, 0, 0}},   {{0, 0, 1}, {-1, 0, 0}},
    {{0, 0, -1}, {-1, 0, 0}}, {{0, 0, -1}, {1, 0, 0}},
};
static_assert(std::size(kCartShapes) == kShapeCount);

bool isSloped(int shape) { return shape >= 2 && shape <= 5; }

struct RailAt {
    BlockPos pos;
    uint8_t id = 0;
    int shape = 0; // kShapeCount and up: a rail block with no valid shape
};

// The rail at the point, or the one just below it.
std::optional<RailAt> railAt(World& world, double x, double y, double z) {
    BlockPos p{floorToInt(x), floorToInt(y), floorToInt(z)};
    // The lower block is tried first, so a rail there wins over one at the point itself.
    if (inHeightRange(p.y - 1) && isRailBlock(blockIdAt(world, below(p)))) p = below(p);
    if (!inHeightRange(p.y)) return std::nullopt;
    const uint8_t id = blockIdAt(world, p);
    if (!isRailBlock(id)) return std::nullopt;
    return RailAt{p, id, railShape(id, blockMetadataAt(world, p))};
}

struct EndPoints {
    double ax, ay, az, bx, by, bz;
};
// Each end is the middle of a block side: half the offset from the block's centre. For shape 2 in
// block p, a is at p.y and b at p.y + 0.5, so the ends show only half of a slope's one-block rise.
EndPoints endPoints(BlockPos p, const CartShape& s) {
    return {p.x + 0.5 + 0.5 * s.a.dx, p.y + 0.5 + 0.5 * s.a.dy, p.z + 0.5 + 0.5 * s.a.dz,
            p.x + 0.5 + 0.5 * s.b.dx, p.y + 0.5 + 0.5 * s.b.dy, p.z + 0.5 + 0.5 * s.b.dz};
}

double hypot2(double x, double z) { return std::sqrt(x * x + z * z); }

// The cart's box grown sideways, what it touches mobs, players and carts with.
Box contactBox(const MinecartEntity& cart) {
    const Box b = cart.base.box();
    return {b.minX - kContactReach, b.minY, b.minZ - kContactReach,
            b.maxX + kContactReach, b.maxY, b.maxZ + kContactReach};
}

// The push between the cart and a body it touches, d pointing from the cart to the body.
struct Contact {
    double ux = 0, uz = 0; // (d / r) * k
};
std::optional<Contact> contactPush(double dx, double dz) {
    const double d2 = dx * dx + dz * dz;
    if (d2 < kMinContactSq) return std::nullopt;
    const double r = std::sqrt(d2);
    // Within one block the push is a constant 0.05, and farther out it fades with distance: at
    // 1.25 blocks it is 0.04.
    const double k = std::min(1.0 / r, 1.0) * kContactPush;
    return Contact{dx / r * k, dz / r * k};
}

void pushBody(MinecartEntity& cart, EntityBase& body) {
    const auto c = contactPush(body.pos.x - cart.base.pos.x, body.pos.z - cart.base.pos.z);
    if (!c) return;
    // The cart takes the whole push backward and the body a quarter of it forward.
    cart.base.motion.x -= c->ux;
    cart.base.motion.z -= c->uz;
    body.motion.x += c->ux / 4;
    body.motion.z += c->uz / 4;
}

// A fast plain cart without a rider picks up a mob without a ride it runs into.
void touchMobs(MinecartEntity& cart, World& world) {
    const Box reach = contactBox(cart);
    for (MobEntry& entry : world.entities.mobs) {
        MobBase& mob = *entry.mob;
        // Skipping the rider keeps the cart from pushing its own passenger away.
        if (mob.dead || mob.health <= 0 || mob.base.entityId == cart.riderId) continue;
        if (!reach.intersects(mob.base.box())) continue;
        const Vec3 m = cart.base.motion;
        if (mob.rideLinkId == 0 && cart.riderId == 0 && cart.kind == MinecartKind::Plain &&
            m.x * m.x + m.z * m.z > kMountSpeedSq) {
            // Both sides of the link are set together. Once riderId is filled, later mobs in this
            // loop can't board, so a cart picks up one mob at most.
            mob.rideLinkId = cart.base.entityId;
            cart.riderId = mob.base.entityId;
        }
        pushBody(cart, mob.base);
    }
}

void touchPlayers(MinecartEntity& cart, World& world) {
    const Box reach = contactBox(cart);
    for (PlayerEntity* p : world.playerEntities) {
        if (p->health <= 0 || p->base.entityId == cart.riderId || !reach.intersects(p->base.box())) continue;
        pushBody(cart, p->base);
    }
}

template <typename List> void gatherBoxes(const List& list, const Box& reach, const void* self, std::vector<Box>& out) {
    for (const auto& record : list) {
        // Compared by address, so the cart's own box doesn't block it; the other lists pass null
        // and skip nothing.
        if (static_cast<const void*>(&record) == self) continue;
        const Box b = record.base.box();
        if (reach.intersects(b)) out.push_back(b);
    }
}

// The boxes of the entities near the cart's way, which stop it as blocks do.
void gatherEntityBoxes(const MinecartEntity& cart, const EntityStore& s, std::vector<Box>& out) {
    out.clear();
    // The box is stretched only on the side the cart moves toward: a motion of -0.4 in x shifts
    // minX and leaves maxX. This uses the motion from before the tick's gravity and rail pushes,
    // and the margins added below widen it further.
    Box r = cart.base.box();
    const Vec3 m = cart.base.motion;
    (m.x < 0 ? r.minX : r.maxX) += m.x;
    (m.y < 0 ? r.minY : r.maxY) += m.y;
    (m.z < 0 ? r.minZ : r.maxZ) += m.z;
    r = {r.minX - kBoxReachSide, r.minY - kBoxReachUp, r.minZ - kBoxReachSide,
         r.maxX + kBoxReachSide, r.maxY + kBoxReachUp, r.maxZ + kBoxReachSide};
    gatherBoxes(s.items, r, nullptr, out);
    gatherBoxes(s.arrows, r, nullptr, out);
    gatherBoxes(s.fireballs, r, nullptr, out);
    gatherBoxes(s.throwables, r, nullptr, out);
    gatherBoxes(s.fallingBlocks, r, nullptr, out);
    gatherBoxes(s.primedTnt, r, nullptr, out);
    gatherBoxes(s.boats, r, nullptr, out);
    gatherBoxes(s.minecarts, r, &cart, out);
    gatherBoxes(s.fishingHooks, r, nullptr, out);
    for (const MobEntry& entry : s.mobs) {
        const Box b = entry.mob->base.box();
        if (r.intersects(b)) out.push_back(b);
    }
    // Paintings carry their box directly instead of a base, so the shared helper doesn't fit them.
    for (const PaintingEntity& p : s.paintings) {
        if (r.intersects(p.box)) out.push_back(p.box);
    }
}

struct RailRun {
    RailAt rail;
    CartShape shape;
    std::optional<Vec3> start; // the rail point before the move
    Vec3 aligned;              // the motion after aligning and braking
    bool boost = false;
    bool brake = false;
};

// The push points to the low end of each slope: shape 2 is low on the -x side, so x falls.
void slopePush(Vec3& m, int shape) {
    switch (shape) {
    case 2: m.x -= kSlopePush; break;
    case 3: m.x += kSlopePush; break;
    case 4: m.z += kSlopePush; break;
    case 5: m.z -= kSlopePush; break;
    default: break;
    }
}

// The sideways speed turned along the track, toward the end it heads for.
void alignToTrack(Vec3& m, const CartShape& s) {
    double wx = s.b.dx - s.a.dx, wz = s.b.dz - s.a.dz;
    // A motion against a-to-b flips the direction, and one exactly across the track heads for b.
    // The speed is kept whole: (0.4, 0) on shape 6 becomes about (0.283, -0.283). The ends of
    // every shape differ in x or z, so w isn't zero.
    if (m.x * wx + m.z * wz < 0) {
        wx = -wx;
        wz = -wz;
    }
    const double speed = hypot2(m.x, m.z), w = hypot2(wx, wz);
    m.x = speed * wx / w;
    m.z = speed * wz / w;
}

void brakeOn(Vec3& m) {
    // Halving alone would never reach rest, so slow carts are stopped outright: 0.05 becomes
    // 0.025, and a cart that slow is stopped by the next brake.
    if (hypot2(m.x, m.z) < kBrakeStop) {
        m.x = m.z = 0;
    } else {
        m.x /= 2;
        m.z /= 2;
    }
}

// Puts the cart onto the line between the rail's ends.
void snapToTrack(EntityBase& b, const RailRun& run) {
    const EndPoints e = endPoints(run.rail.pos, run.shape);
    const BlockPos p = run.rail.pos;
    double t = 0;
    if (e.bx == e.ax) {
        t = b.pos.z - p.z;
    } else if (e.bz == e.az) {
        t = b.pos.x - p.x;
    } else {
        // The ends of a curve are a squared distance of 0.5 apart, so multiplying by 2 divides by
        // that length and gives t = 0 at a and t = 1 at b.
        t = ((b.pos.x - e.ax) * (e.bx - e.ax) + (b.pos.z - e.az) * (e.bz - e.az)) * 2;
    }
    // On a slope the cart is held at the top of the rail's block for the move; stepOntoSlope and
    // followRailHeight settle its real height afterwards.
    b.pos = {e.ax + (e.bx - e.ax) * t, static_cast<double>(p.y + (isSloped(run.rail.shape) ? 1 : 0)),
             e.az + (e.bz - e.az) * t};
}

// The move itself uses a slower step for a ridden cart, within the speed
// limit; the cart keeps its aligned motion but for the blocked axes.
void moveOnTrack(MinecartEntity& cart, World& world, const RailRun& run, std::span<const Box> boxes) {
    Vec3& m = cart.base.motion;
    const double step = cart.riderId != 0 ? kRiddenStep : 1.0;
    m = {std::clamp(m.x * step, -kCartMaxSpeed, kCartMaxSpeed), 0,
         std::clamp(m.z * step, -kCartMaxSpeed, kCartMaxSpeed)};
    const MoveResult moved = moveEntity(cart.base, world, boxes);
    // The clamp and the rider's slower step apply to this move alone. Restoring the aligned motion
    // keeps a cart from losing stored speed to the limit.
    m = run.aligned;
    if (moved.collidedX) m.x = 0;
    if (moved.collidedZ) m.z = 0;
}

// Onto the next block of a slope when the cart crossed into its low end's column.
void stepOntoSlope(EntityBase& b, const RailRun& run) {
    const int shape = run.rail.shape;
    const BlockPos p = run.rail.pos;
    const int cx = floorToInt(b.pos.x) - p.x, cz = floorToInt(b.pos.z) - p.z;
    // The low end is a for shapes 2 and 5 and b for 3 and 4, with dy = -1. Leaving by it takes
    // back the block that snapToTrack added. This must come before the next rail lookup, which
    // searches only the block at its point and the one under it.
    if ((shape == 2 || shape == 5) && cx == run.shape.a.dx && cz == run.shape.a.dz) b.pos.y += run.shape.a.dy;
    if ((shape == 3 || shape == 4) && cx == run.shape.b.dx && cz == run.shape.b.dz) b.pos.y += run.shape.b.dy;
}

// Friction; a furnace cart with a push drives itself. True when it pushed.
bool rollOn(MinecartEntity& cart) {
    Vec3& m = cart.base.motion;
    bool pushing = false;
    if (cart.riderId != 0) {
        // A ridden cart keeps 99.7 percent of its speed per tick against 96 for an empty one. Each
        // path here also clears the vertical speed, so gravity doesn't build up on rails.
        m = {m.x * 0.997, 0, m.z * 0.997};
        return false;
    }
    if (cart.kind == MinecartKind::Furnace) {
        const double p = hypot2(cart.push.x, cart.push.z);
        if (p > kMinPushLength) {
            // Only the direction of the push counts, so it is brought to length 1. On a level
            // straight rail the speed then settles where v = (0.8 v + 0.04) * 0.96, near 0.166
            // blocks per tick.
            cart.push = {cart.push.x / p, 0, cart.push.z / p};
            m = {m.x * 0.8 + cart.push.x * 0.04, 0, m.z * 0.8 + cart.push.z * 0.04};
            pushing = true;
        } else {
            m = {m.x * 0.9, 0, m.z * 0.9};
        }
    }
    m = {m.x * 0.96, 0, m.z * 0.96};
    return pushing;
}

// The speed follows the height lost or gained along the rail, and the
// cart sits at the rail point.
void followRailHeight(MinecartEntity& cart, World& world, const RailRun& run) {
    EntityBase& b = cart.base;
    const auto end = minecartRailPosition(world, b.pos.x, b.pos.y + kCartRailLift, b.pos.z);
    // Without a rail point on both sides of the move there is no height to compare, and the cart
    // keeps the height it has.
    if (!run.start || !end) return;
    const double s = hypot2(b.motion.x, b.motion.z);
    if (s > 0) {
        // A drop of 0.2 adds 0.01 to the speed. A climb that costs more than the cart has makes
        // the factor negative and sends it back down. At speed 0 there is no direction to scale,
        // hence the check above.
        const double scaled = (s + (run.start->y - end->y) * 0.05) / s;
        b.motion.x *= scaled;
        b.motion.z *= scaled;
    }
    b.pos.y = end->y - kCartRailLift;
}

void headIntoNextBlock(EntityBase& b, BlockPos p) {
    const int cx = floorToInt(b.pos.x) - p.x, cz = floorToInt(b.pos.z) - p.z;
    if (cx == 0 && cz == 0) return;
    const double s = hypot2(b.motion.x, b.motion.z);
    // On crossing into a neighbouring block the whole speed goes along the axis crossed: a cart
    // leaving a curve with (0.2, 0.2) into the +x block goes on with about (0.283, 0).
    b.motion.x = s * cx;
    b.motion.z = s * cz;
}

// A furnace cart's push turns with the way it goes, and stops when turned against it.
void steerPush(MinecartEntity& cart) {
    if (cart.kind != MinecartKind::Furnace) return;
    const Vec3 m = cart.base.motion;
    // A cart that barely moves gives no reliable direction, so its push stays as it was.
    if (hypot2(cart.push.x, cart.push.z) <= kMinPushLength || m.x * m.x + m.z * m.z <= 0.001) return;
    const bool along = cart.push.x * m.x + cart.push.z * m.z >= 0;
    // The push takes the size of the motion here, and rollOn brings it back to length 1 before
    // using it.
    cart.push = along ? Vec3{m.x, 0, m.z} : Vec3{};
}

void boostOn(MinecartEntity& cart, World& world, const RailRun& run) {
    Vec3& m = cart.base.motion;
    const double s = hypot2(m.x, m.z);
    // A moving cart gains 0.06 along its own direction. A slower one has no clear direction, so it
    // is started only on a flat straight rail, away from a solid block at one end; with blocks at
    // both ends the lower x or z side decides.
    if (s > 0.01) {
        m.x += kBoost * m.x / s;
        m.z += kBoost * m.z / s;
        return;
    }
    const BlockPos p = run.rail.pos;
    auto wall = [&](int dx, int dz) { return isNormalCube(blockIdAt(world, p.offset(dx, 0, dz))); };
    if (run.rail.shape == 1) {
        if (wall(-1, 0)) {
            m.x = kStartPush;
        } else if (wall(1, 0)) {
            m.x = -kStartPush;
        }
    } else if (run.rail.shape == 0) {
        if (wall(0, -1)) {
            m.z = kStartPush;
        } else if (wall(0, 1)) {
            m.z = -kStartPush;
        }
    }
}

// True when the furnace cart pushed this tick.
bool runOnRails(MinecartEntity& cart, World& world, const RailAt& rail, std::span<const Box> boxes) {
    EntityBase& b = cart.base;
    RailRun run{rail,
                kCartShapes[rail.shape],
                minecartRailPosition(world, b.pos.x, b.pos.y + kCartRailLift, b.pos.z),
                {},
                false,
                false};
    if (rail.id == block::kPoweredRail) {
        // Bit 8 of the metadata marks a powered rail that is on; without it the same rail brakes.
        run.boost = (blockMetadataAt(world, rail.pos) & 8) != 0;
        run.brake = !run.boost;
    }
    slopePush(b.motion, rail.shape);
    alignToTrack(b.motion, run.shape);
    if (run.brake) brakeOn(b.motion);
    // Stored after the slope push and the brake, so the motion restored after the move includes
    // both.
    run.aligned = b.motion;
    snapToTrack(b, run);
    moveOnTrack(cart, world, run, boxes);
    stepOntoSlope(b, run);
    const bool pushing = rollOn(cart);
    followRailHeight(cart, world, run);
    headIntoNextBlock(b, rail.pos);
    steerPush(cart);
    // Comes last, so the boost isn't cut by this tick's friction and first moves the cart in the
    // next tick.
    if (run.boost) boostOn(cart, world, run);
    return pushing;
}

void rollFree(MinecartEntity& cart, World& world, std::span<const Box> boxes) {
    Vec3& m = cart.base.motion;
    m.x = std::clamp(m.x, -kCartMaxSpeed, kCartMaxSpeed);
    m.z = std::clamp(m.z, -kCartMaxSpeed, kCartMaxSpeed);
    // This test sees the ground state left by the last move and the one after moveEntity sees the
    // new state. A cart that lands in this tick is therefore slowed by neither.
    if (cart.base.onGround) m = {m.x / 2, m.y / 2, m.z / 2};
    moveEntity(cart.base, world, boxes);
    if (!cart.base.onGround) m = {m.x * 0.95, m.y * 0.95, m.z * 0.95};
}

// The cart faces the way it went; a turn of 170 degrees or more flips it instead.
void turn(MinecartEntity& cart) {
    cart.pitch = 0;
    const double dx = cart.base.prevPos.x - cart.base.pos.x;
    const double dz = cart.base.prevPos.z - cart.base.pos.z;
    // Below about 0.03 blocks of travel the old yaw is kept, so a nearly resting cart doesn't
    // spin.
    if (dx * dx + dz * dz > 0.001) {
        cart.yaw = static_cast<float>(std::atan2(dz, dx) * kDegPerRad);
        if (cart.flipped) cart.yaw += 180.0f;
    }
    double delta = double{cart.yaw} - cart.prevYaw;
    while (delta >= 180) delta -= 360;
    while (delta < -180) delta += 360;
    // Example: a cart with yaw 0 that reverses computes 180, and delta wraps to -180. The flip
    // makes the yaw 360, and from then on 180 is added to the computed angle, so the next tick
    // sees no turn at all.
    if (delta < -kFlipTurn || delta >= kFlipTurn) {
        cart.yaw += 180.0f;
        cart.flipped = !cart.flipped;
    }
}

// About one pushing tick in four burns a unit of fuel, and puffs smoke.
void burnFuel(MinecartEntity& cart, World& world, GameRandom& random) {
    if (random.nextInt(kFuelDrawChance) != 0) return;
    // The count is tested before it drops: at 1 the fuel becomes 0 and the push stays, and the
    // next draw that succeeds clears the push.
    if (cart.fuel-- < 1) cart.push = {};
    const Vec3 p = cart.base.pos;
    appendParticle(world.entities, initSmokeParticle({p.x, p.y + kSmokeRise, p.z}, {}, random, kLargeSmoke));
}

Result<void> tripDetectorRails(const MinecartEntity& cart, World& world) {
    const Box b = cart.base.box();
    for (int32_t x = floorToInt(b.minX); x <= floorToInt(b.maxX); ++x) {
        // Rows outside the world's height are cut off, so a cart partly below or above it reads no
        // invalid blocks.
        for (int32_t y = std::max(floorToInt(b.minY), 0); y <= std::min(floorToInt(b.maxY), kWorldHeight - 1); ++y) {
            for (int32_t z = floorToInt(b.minZ); z <= floorToInt(b.maxZ); ++z) {
                const BlockPos p{x, y, z};
                if (blockIdAt(world, p) != block::kDetectorRail) continue;
                // The cart has to overlap this low inset plate; brushing the rail block's edge
                // doesn't trip it.
                const Box sensor{x + 0.125, double(y), z + 0.125, x + 0.875, y + 0.25, z + 0.875};
                if (!b.intersects(sensor)) continue;
                if (auto r = updateDetectorRail(world, p, true); !r) return r;
            }
        }
    }
    return kOk;
}

void collide(MinecartEntity& ci, MinecartEntity& cj) {
    // The offset points from cj to ci, so ci gets the push added and cj gets it subtracted.
    const double dx = ci.base.pos.x - cj.base.pos.x, dz = ci.base.pos.z - cj.base.pos.z;
    const double d2 = dx * dx + dz * dz;
    if (d2 < kMinContactSq) return;
    const double r = std::sqrt(d2);
    if (!cartsCollide(dx, dz, r, ci)) return;
    const double k = std::min(1.0 / r, 1.0) * kContactPush;
    const double ux = dx / r * k, uz = dz / r * k;
    Vec3& mi = ci.base.motion;
    Vec3& mj = cj.base.motion;
    // Both results are worked out from the speeds before the hit, so the old values are copied
    // before either cart is written.
    const double ix = mi.x, iz = mi.z, jx = mj.x, jz = mj.z;
    const bool furnaceI = ci.kind == MinecartKind::Furnace, furnaceJ = cj.kind == MinecartKind::Furnace;
    if (furnaceI && !furnaceJ) {
        // A furnace cart hands its full speed to the other, which keeps a fifth of its own, while
        // the furnace cart holds on to 70 percent and can go on shoving.
        mj.x = jx * 0.2 + (ix - ux);
        mj.z = jz * 0.2 + (iz - uz);
        mi.x = ix * 0.7;
        mi.z = iz * 0.7;
    } else if (furnaceJ && !furnaceI) {
        mi.x = ix * 0.2 + ux + jx;
        mi.z = iz * 0.2 + uz + jz;
        mj.x = jx * 0.7;
        mj.z = jz * 0.7;
    } else {
        // Both move toward their mean speed: leaving out the push, 0.4 against 0 becomes 0.28 and
        // 0.2.
        const double mx = (ix + jx) / 2, mz = (iz + jz) / 2;
        mj.x = jx * 0.2 + (mx - ux);
        mj.z = jz * 0.2 + (mz - uz);
        mi.x = ix * 0.2 + mx + ux;
        mi.z = iz * 0.2 + mz + uz;
    }
}

void touchCarts(std::vector<MinecartEntity>& carts, size_t i) {
    // Collisions change motion and not position, so the box stays right for the whole loop. The
    // other cart runs the same test in its own update, so a pair that still touches can be handled
    // twice in a tick.
    const Box reach = contactBox(carts[i]);
    for (size_t j = 0; j < carts.size(); ++j) {
        if (j == i || carts[j].dead || !reach.intersects(carts[j].base.box())) continue;
        collide(carts[i], carts[j]);
    }
}

Result<void> dropWreck(World& world, const MinecartEntity& cart, GameRandom& random) {
    const Vec3 p = cart.base.pos;
    const BlockPos at{floorToInt(p.x), floorToInt(p.y), floorToInt(p.z)};
    EntityStore& store = world.entities;
    // The cart item comes first, then the contents, then the chest or furnace. Each drop draws
    // from the random, so this order affects where everything lands. An error stops here and
    // leaves the earlier drops in the store.
    if (auto r = dropBlockItem(store, at, ItemStack::of(item::kMinecart, 1), random); !r) return r;
    for (const ItemStack& slot : cart.slots) {
        if (!slot.present || slot.count == 0) continue;
        if (auto r = dropBlockItem(store, at, slot, random); !r) return r;
    }
    switch (cart.kind) {
    case MinecartKind::Plain: return kOk;
    case MinecartKind::Chest: return dropBlockItem(store, at, ItemStack::of(block::kChest, 1), random);
    case MinecartKind::Furnace: return dropBlockItem(store, at, ItemStack::of(block::kFurnace, 1), random);
    }
    return kOk;
}

// A mob riding a broken cart is set down on top of it.
void setRiderDown(const MinecartEntity& cart, World& world) {
    if (cart.riderId == 0) return;
    // Only mobs are searched, so a player's id finds nothing here and the function leaves that
    // rider alone.
    MobEntry* entry = world.entities.find<MobEntry>(cart.riderId);
    if (entry == nullptr) return;
    const Vec3 p = cart.base.pos;
    MobBase& mob = *entry->mob;
    mob.rideLinkId = 0;
    // The previous position is set as well, so the mob doesn't appear to slide from its old place.
    mob.base.pos = mob.base.prevPos = {p.x, p.y + cart.base.height, p.z};
}

// One cart's update but its breaking: touching bodies, timers, gravity, the
// ride on rails or off them, turning, cactus, fuel, detector rails and other carts.
Result<void> updateCart(std::vector<MinecartEntity>& carts, size_t i, World& world, std::vector<Box>& boxes) {
    MinecartEntity& cart = carts[i];
    EntityBase& b = cart.base;
    touchMobs(cart, world);
    touchPlayers(cart, world);
    // Done before the cart moves, into a buffer that is cleared and refilled for each cart.
    gatherEntityBoxes(cart, world.entities, boxes);
    if (cart.timeSinceHit > 0) --cart.timeSinceHit;
    if (cart.damage > 0) --cart.damage;
    // Must be saved before the move, because turn derives the heading from the difference.
    b.prevPos = b.pos;
    cart.prevYaw = cart.yaw;
    cart.prevPitch = cart.pitch;
    b.motion.y -= kGravity;
    bool pushing = false;
    if (const auto rail = railAt(world, b.pos.x, b.pos.y + kCartRailLift, b.pos.z)) {
        // On a rail block with a shape outside the table the cart is moved by neither branch and
        // stays in place for the tick.
        if (rail->shape < kShapeCount) pushing = runOnRails(cart, world, *rail, boxes);
    } else {
        rollFree(cart, world, boxes);
    }
    turn(cart);
    scrapeOnCactus(cart, world);
    // Fuel is drawn for only when the furnace drove the cart in this tick, so a coasting or ridden
    // cart burns none.
    if (pushing) burnFuel(cart, world, world.random);
    if (auto r = tripDetectorRails(cart, world); !r) return r;
    touchCarts(carts, i);
    return kOk;
}

} // namespace

// The reference points into the cart vector, so don't hold it across another spawn or a removal,
// either of which can move the carts.
MinecartEntity& spawnMinecart(EntityStore& store, Vec3 pos, MinecartKind kind) {
    MinecartEntity cart;
    cart.base = newEntityBase(pos, kCartWidth, kCartHeight);
    cart.base.entityId = store.takeEntityId();
    cart.kind = kind;
    store.minecarts.push_back(cart);
    return store.minecarts.back();
}

std::optional<Vec3> minecartRailPosition(World& world, double x, double y, double z) {
    const auto rail = railAt(world, x, y, z);
    if (!rail || rail->shape >= kShapeCount) return std::nullopt;
    const EndPoints e = endPoints(rail->pos, kCartShapes[rail->shape]);
    const BlockPos p = rail->pos;
    // The height is doubled because the ends differ by half a block while a slope climbs a whole
    // one.
    const double wx = e.bx - e.ax, wy = (e.by - e.ay) * 2, wz = e.bz - e.az;
    double t = 0;
    if (wx == 0) {
        t = z - p.z;
    } else if (wz == 0) {
        t = x - p.x;
    } else {
        t = ((x - e.ax) * wx + (z - e.az) * wz) * 2;
    }
    Vec3 point{e.ax + wx * t, e.ay + wy * t, e.az + wz * t};
    // These shifts make heights meet between rails: the low end of a slope comes out at p.y + 0.5,
    // the same as a flat rail in that block, and the high end at p.y + 1.5, whichever of a and b
    // is the low one.
    if (wy < 0) point.y += 1;
    if (wy > 0) point.y += 0.5;
    return point;
}

std::optional<Vec3> minecartRailOffset(World& world, double x, double y, double z, double distance) {
    const auto rail = railAt(world, x, y, z);
    if (!rail || rail->shape >= kShapeCount) return std::nullopt;
    const CartShape& s = kCartShapes[rail->shape];
    const BlockPos p = rail->pos;
    // Starts from the top of a slope's block and steps down at its low end, by the same rule the
    // moving cart uses.
    double yy = p.y + (isSloped(rail->shape) ? 1 : 0);
    const double wx = s.b.dx - s.a.dx, wz = s.b.dz - s.a.dz, w = hypot2(wx, wz);
    // Goes along the track from a to b, or toward a for a negative distance. The result is empty
    // if no usable rail lies at the new point.
    const double xx = x + wx / w * distance, zz = z + wz / w * distance;
    const int cx = floorToInt(xx) - p.x, cz = floorToInt(zz) - p.z;
    if ((rail->shape == 2 || rail->shape == 5) && cx == s.a.dx && cz == s.a.dz) yy += s.a.dy;
    if ((rail->shape == 3 || rail->shape == 4) && cx == s.b.dx && cz == s.b.dz) yy += s.b.dy;
    return minecartRailPosition(world, xx, yy, zz);
}

bool cartsCollide(double dx, double dz, double r, const MinecartEntity& i) {
    if (r == 0) return false;
    const double yaw = double{i.yaw} / kDegPerRad;
    // With r the length of (dx, dz), this is the cosine between the cart's axis and the line
    // joining the carts. 0.8 allows about 37 degrees off either its front or its back, so carts
    // passing side by side don't collide.
    return std::abs(dx * std::cos(yaw) + dz * std::sin(yaw)) / r >= kCollideCosine;
}

// The gathered-box buffer lives across the pass, so carts cost no allocation each.
Result<void> tickMinecarts(World& world) {
    std::vector<MinecartEntity>& carts = world.entities.minecarts;
    std::vector<Box> boxes;
    // The index moves on only when the cart stays, since erasing shifts the next one into the same
    // place.
    for (size_t i = 0; i < carts.size();) {
        if (auto r = updateCart(carts, i, world, boxes); !r) return r;
        if (!carts[i].dead) {
            ++i;
            continue;
        }
        // A copy is needed because the erase overwrites this slot, while the id, slots and
        // position are still used afterwards.
        const MinecartEntity wreck = carts[i];
        setRiderDown(wreck, world);
        carts.erase(carts.begin() + static_cast<std::ptrdiff_t>(i));
        unlinkEntity(world, wreck.base.entityId);
        // By now the cart is out of the list, so an error here can't make it drop its goods again
        // in a later tick.
        if (auto r = dropWreck(world, wreck, world.random); !r) return r;
    }
    return kOk;
}

} // namespace quarrow
