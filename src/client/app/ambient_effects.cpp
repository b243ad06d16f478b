/*
 * Spawns particles and sounds around the player from the world's random generator. The tick picks
 * random positions, reads the block at each and passes it to the function for that kind of block;
 * rain is handled afterwards, in the overworld only. The helpers share one Effects record, which
 * refers to the world and its generator. Since particle setup draws from that generator too,
 * reordering calls, or adding or dropping a draw, changes the random numbers that follow.
 */
#include "client/app/ambient_effects.h"

#include <algorithm>

#include "client/app/app_state.h"
#include "client/render/weather.h"
#include "core/entity/block_contact.h"
#include "core/random.h"
#include "core/registry/block_ids.h"
#include "core/registry/block_table.h"
#include "core/saturate.h"
#include "core/world/chunk.h"
#include "core/world/particles.h"
#include "core/world/world.h"

namespace quarrow {

namespace {

// Reaches are passed to spread, which excludes the bound itself: 16 gives offsets from -15 to 15
// and 10 gives -9 to 9. Small offsets are the likeliest, so effects gather near the player.
constexpr int kDisplayReach = 16;
constexpr int kRainReach = 10;
constexpr int kPortalSwirls = 4;

// Holds references only, so it must not outlive the world it was made from.
struct Effects {
    World& world;
    GameRandom& r;

    float f() { return r.nextFloat(); }
    // One draw up, then one down: the two are taken in this order.
    int32_t spread(int32_t n) {
        // The first draw gets its own variable because C++ does not fix which operand of a
        // subtraction is evaluated first.
        const int32_t up = r.nextInt(n);
        return up - r.nextInt(n);
    }
    void add(const Particle& p) { appendParticle(world.entities, p); }
    void smoke(Vec3 at, float size = 1.0f) { add(initSmokeParticle(at, {}, r, size)); }
    void flame(Vec3 at) { add(initFlameParticle(at, r)); }
    void dust(Vec3 at, float red, float green, float blue) { add(initDustParticle(at, red, green, blue, r)); }
    // A small random offset around a point, +-0.1.
    double jitter() { return 0.2 * (f() - 0.5); }
};

// Air outside the height range or in a missing chunk.
uint8_t idAt(World& world, BlockPos p) { return blockIdAt(world, p); }
bool flammableAt(World& world, BlockPos p) { return blockInfo(idAt(world, p)).flammable; }

// Metadata 1 to 4 means a torch leaning on a side: its tip is 0.27 off the centre and 0.22 higher
// than that of a standing one. For metadata 1, x is 0.5 - 0.27 = 0.23.
void torch(Effects& e, BlockPos p, uint8_t meta) {
    const double x = p.x, y = p.y, z = p.z;
    Vec3 at{x + 0.5, y + 0.7, z + 0.5};
    switch (meta) {
    case 1: at = {x + 0.23, y + 0.92, z + 0.5}; break;
    case 2: at = {x + 0.77, y + 0.92, z + 0.5}; break;
    case 3: at = {x + 0.5, y + 0.92, z + 0.23}; break;
    case 4: at = {x + 0.5, y + 0.92, z + 0.77}; break;
    default: break;
    }
    e.smoke(at);
    e.flame(at);
}

void fire(Effects& e, BlockPos p) {
    const double x = p.x, y = p.y, z = p.z;
    if (e.r.nextInt(24) == 0) {
        // Volume and pitch are drawn before the call because the evaluation order of call
        // arguments is unspecified in C++.
        const float volume = 1 + e.f();
        const float pitch = 0.3f + 0.7f * e.f();
        playSound(e.world, "fire.fire", {x + 0.5, y + 0.5, z + 0.5}, volume, pitch);
    }
    const uint8_t below = idAt(e.world, {p.x, p.y - 1, p.z});
    // Fire with a solid or flammable block beneath smokes from the upper half of its own block,
    // and its sides are then not looked at.
    if (isNormalCube(below) || blockInfo(below).flammable) {
        for (int i = 0; i < 3; ++i) {
            const double ax = x + e.f(), ay = y + 0.5 + 0.5 * e.f(), az = z + e.f();
            e.smoke({ax, ay, az}, kLargeSmoke);
        }
        return;
    }
    // Fire hanging on a burning side smokes from that side.
    const auto sideSmoke = [&](BlockPos neighbour, auto position) {
        if (!flammableAt(e.world, neighbour)) return;
        // The position is computed anew for each puff, so the two differ. A neighbour that does
        // not burn costs no draws.
        for (int i = 0; i < 2; ++i) e.smoke(position(), kLargeSmoke);
    };
    sideSmoke({p.x - 1, p.y, p.z}, [&]() -> Vec3 {
        const double ax = x + 0.1 * e.f(), ay = y + e.f(), az = z + e.f();
        return {ax, ay, az};
    });
    sideSmoke({p.x + 1, p.y, p.z}, [&]() -> Vec3 {
        const double ax = x + 1 - 0.1 * e.f(), ay = y + e.f(), az = z + e.f();
        return {ax, ay, az};
    });
    sideSmoke({p.x, p.y, p.z - 1}, [&]() -> Vec3 {
        const double ax = x + e.f(), ay = y + e.f(), az = z + 0.1 * e.f();
        return {ax, ay, az};
    });
    sideSmoke({p.x, p.y, p.z + 1}, [&]() -> Vec3 {
        const double ax = x + e.f(), ay = y + e.f(), az = z + 1 - 0.1 * e.f();
        return {ax, ay, az};
    });
    // The block above counts as a side too; its smoke starts in the top tenth of the fire's block.
    sideSmoke({p.x, p.y + 1, p.z}, [&]() -> Vec3 {
        const double ax = x + e.f(), ay = y + 1 - 0.1 * e.f(), az = z + e.f();
        return {ax, ay, az};
    });
}

// Brightness follows the power. At 15, f is 1 and the colour is red 1.0, green 0.2, blue 0; green
// is cut to 0 below power 13, where 0.7 f^2 no longer exceeds 0.5.
void redstoneWire(Effects& e, BlockPos p, uint8_t power) {
    if (power == 0) return;
    const double ax = p.x + 0.5 + e.jitter(), az = p.z + 0.5 + e.jitter();
    const float f = static_cast<float>(power) / 15.0f;
    e.dust({ax, p.y + 0.0625, az}, 0.4f + 0.6f * f, std::max(0.0f, 0.7f * f * f - 0.5f),
           std::max(0.0f, 0.6f * f * f - 0.7f));
}

// The flame sits 0.52 from the block's centre, just 0.02 outside the front face, so the furnace
// does not hide it. The offset s moves it up to 0.3 sideways along that face.
void furnace(Effects& e, BlockPos p, uint8_t meta) {
    const double x = p.x + 0.5, z = p.z + 0.5;
    const double y = p.y + 0.375 * e.f();
    const double s = 0.6 * e.f() - 0.3;
    Vec3 at{x + s, y, z + 0.52};
    switch (meta) {
    case 4: at = {x - 0.52, y, z + s}; break;
    case 5: at = {x + 0.52, y, z + s}; break;
    case 2: at = {x + s, y, z - 0.52}; break;
    default: break;
    }
    e.smoke(at);
    e.flame(at);
}

// The offsets added for metadata 1 to 4 lead to the same tip positions as in torch, here with
// jitter on all three axes.
void redstoneTorch(Effects& e, BlockPos p, uint8_t meta) {
    const double j1 = e.jitter(), j2 = e.jitter(), j3 = e.jitter();
    Vec3 at{p.x + 0.5 + j1, p.y + 0.7 + j2, p.z + 0.5 + j3};
    if (meta >= 1 && meta <= 4) at.y += 0.22;
    if (meta == 1) at.x -= 0.27;
    if (meta == 2) at.x += 0.27;
    if (meta == 3) at.z -= 0.27;
    if (meta == 4) at.z += 0.27;
    e.dust(at, 0, 0, 0);
}

void portal(Effects& e, BlockPos p) {
    const double x = p.x, y = p.y, z = p.z;
    if (e.r.nextInt(100) == 0)
        playSound(e.world, "portal.portal", {x + 0.5, y + 0.5, z + 0.5}, 0.5f, 0.8f + 0.4f * e.f());
    // A portal block to the west or east means the sheet runs along x; otherwise it is taken to
    // run along z.
    const bool alongX =
        idAt(e.world, {p.x - 1, p.y, p.z}) == block::kPortal || idAt(e.world, {p.x + 1, p.y, p.z}) == block::kPortal;
    for (int i = 0; i < kPortalSwirls; ++i) {
        float r[8];
        // All eight numbers are drawn for either orientation, so a swirl takes the same count of
        // draws here both ways.
        for (float& v : r) v = e.f();
        // The sign s picks the side of the sheet: the swirl starts 0.25 from the middle plane and
        // its velocity across the plane has the same sign.
        const double s = r[3] < 0.5f ? -1 : 1;
        const Vec3 at =
            alongX ? Vec3{x + r[0], y + r[1], z + 0.5 + 0.25 * s} : Vec3{x + 0.5 + 0.25 * s, y + r[1], z + r[2]};
        const Vec3 v = alongX ? Vec3{0.5 * (r[4] - 0.5), 0.5 * (r[5] - 0.5), 2 * r[7] * s}
                              : Vec3{2 * r[7] * s, 0.5 * (r[5] - 0.5), 0.5 * (r[6] - 0.5)};
        e.add(initPortalParticle(at, v, e.r));
    }
}

// The low two metadata bits are the facing and the next two the delay. Metadata 13 is facing 1
// with delay 3: the delay torch lies at dx = -(-0.0625 + 0.375) = -0.3125 and the output torch at
// dx = 0.3125. Each call shows just one of the two, chosen at random.
void repeater(Effects& e, BlockPos p, uint8_t meta) {
    const int facing = meta & 3, delay = (meta >> 2) & 3;
    double dx = 0, dz = 0;
    if (e.r.nextBool()) {
        // the delay torch, which moves with the delay
        const double o = -0.0625 + 0.125 * delay;
        if (facing == 0) dz = o;
        if (facing == 1) dx = -o;
        if (facing == 2) dz = -o;
        if (facing == 3) dx = o;
    } else {
        // the output torch
        if (facing == 0) dz = -0.3125;
        if (facing == 1) dx = 0.3125;
        if (facing == 2) dz = 0.3125;
        if (facing == 3) dx = -0.3125;
    }
    const double j1 = e.jitter(), j2 = e.jitter(), j3 = e.jitter();
    e.dust({p.x + 0.5 + j1 + dx, p.y + 0.4 + j2, p.z + 0.5 + j3 + dz}, 0, 0, 0);
}

void displayTick(Effects& e, BlockPos p) {
    Chunk* chunk = chunkAt(e.world, p);
    // A missing chunk ends the call before any effect draws a number.
    if (chunk == nullptr) return;
    const int index = blockIndexOf(p);
    const uint8_t id = chunk->blockAt(index);
    const uint8_t meta = chunk->metadataAt(index);
    switch (id) {
    case block::kFlowingWater:
    case block::kStillWater:
        // The draw comes first in the condition, so it is taken for water of any metadata; only
        // levels 1 to 7 can sound.
        if (e.r.nextInt(64) == 0 && meta >= 1 && meta <= 7) {
            const float volume = 0.75f + 0.25f * e.f();
            const float pitch = 0.5f + e.f();
            playSound(e.world, "liquid.water", {p.x + 0.5, p.y + 0.5, p.z + 0.5}, volume, pitch);
        }
        break;
    case block::kFlowingLava:
    case block::kStillLava:
        // Here the block test comes first, so covered lava takes no draw.
        if (idAt(e.world, {p.x, p.y + 1, p.z}) == block::kAir && e.r.nextInt(100) == 0) {
            const double ax = p.x + e.f(), az = p.z + e.f();
            e.add(initLavaParticle({ax, p.y + 1.0, az}, e.r));
        }
        break;
    case block::kTorch: torch(e, p, meta); break;
    case block::kFire: fire(e, p); break;
    case block::kRedstoneWire: redstoneWire(e, p, meta); break;
    case block::kBurningFurnace: furnace(e, p, meta); break;
    case block::kGlowingRedstoneOre: redstoneOreParticles(e.world, p); break;
    case block::kRedstoneTorchOn: redstoneTorch(e, p, meta); break;
    case block::kPortal: portal(e, p); break;
    case block::kRepeaterOn: repeater(e, p, meta); break;
    default: break;
    }
}

// 1 + the highest stopping block of the column, -1 without one or its chunk.
int rainTop(World& world, int32_t x, int32_t z) {
    // The shift rounds down, so block -1 belongs to chunk -1; dividing by 16 would give chunk 0.
    const Chunk* chunk = getChunk(world, x >> 4, z >> 4);
    return chunk != nullptr ? weatherColumnTop(*chunk, x, z) : -1;
}

bool rainyColumn(World& world, int32_t x, int32_t z) {
    const Chunk* chunk = getChunk(world, x >> 4, z >> 4);
    return chunk == nullptr || columnWeather(*chunk, x, z) == ColumnWeather::Rain;
}

void rainEffects(AppState& app, Effects& e, BlockPos player) {
    float s = app.world.rainStrength;
    // Halving the strength quarters the number of drops, as n grows with its square: 100 at full
    // strength, 25 without fancy graphics. Below 0.1 the count is 0 and the sound counter stays as
    // it is.
    if (!app.options.fancyGraphics) s /= 2;
    if (!(s > 0)) return;
    const auto n = static_cast<int32_t>(s * s * 100);
    if (n == 0) return;
    Vec3 soundAt{};
    for (int32_t i = 0; i < n; ++i) {
        const int32_t x = player.x + e.spread(kRainReach);
        const int32_t z = player.z + e.spread(kRainReach);
        const int t = rainTop(e.world, x, z);
        if (t < player.y - kRainReach || t > player.y + kRainReach) continue;
        if (!rainyColumn(e.world, x, z)) continue;
        const uint8_t ground = idAt(e.world, {x, t - 1, z});
        // Also catches missing chunks: their top is -1, which passes the height test when the
        // player is at y 9 or lower, and the block at -2 reads as air.
        if (ground == block::kAir) continue;
        const double ax = x + e.f();
        const double ay = t + 0.1;
        const double az = z + e.f();
        // A drop on lava becomes smoke and is no candidate for the sound's position.
        if (ground == block::kFlowingLava || ground == block::kStillLava) {
            e.smoke({ax, ay, az});
            continue;
        }
        // Keeps one landing place for the sound, with each later drop replacing it at a chance of
        // 1 in i + 1.
        if (e.r.nextInt(i + 1) == 0) soundAt = {ax, ay, az};
        e.add(initRainParticle({ax, ay, az}, e.r));
    }
    // The chance grows with the ticks since the last sound: none at counter 0, then 1/3, 2/3 and
    // certain at 3. While rain lasts, sounds are therefore 2 to 4 ticks apart.
    if (e.r.nextInt(3) < app.rainSoundCounter) {
        app.rainSoundCounter = 0;
        const double feet = app.player->base.pos.y;
        // Cover needs both a sound more than one block above the feet and a stopping block at or
        // above the player's own block in that column.
        const bool covered = soundAt.y > feet + 1 && rainTop(e.world, player.x, player.z) > player.y;
        playSound(e.world, "ambient.weather.rain", soundAt, covered ? 0.1f : 0.2f, covered ? 0.5f : 1.0f);
    } else {
        ++app.rainSoundCounter;
    }
}

} // namespace

Result<void> tickAmbientEffects(AppState& app) {
    World& world = app.world;
    const Vec3 pos = app.player->base.pos;
    // Rounding down, not toward zero, keeps the block right at negative coordinates: -0.5 lies in
    // block -1.
    const BlockPos player{floorToInt(pos.x), floorToInt(pos.y), floorToInt(pos.z)};
    Effects e{world, world.random};
    for (int i = 0; i < kDisplayTicksPerTick; ++i) {
        const int32_t x = player.x + e.spread(kDisplayReach);
        const int32_t y = player.y + e.spread(kDisplayReach);
        const int32_t z = player.z + e.spread(kDisplayReach);
        // Tested after all three draws, so a position outside the world still uses up its numbers
        // and its turn.
        if (!inHeightRange(y)) continue;
        displayTick(e, {x, y, z});
    }
    if (app.currentDimension == Dimension::Overworld) rainEffects(app, e, player);
    return kOk;
}

} // namespace quarrow
