#include "core/blocks/explosion.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <vector>

#include "core/blocks/block_drops.h"
#include "core/blocks/block_update.h"
#include "core/blocks/tile_entity.h"
#include "core/random.h"
#include "core/records/damage.h"
#include "core/records/entity_store.h"
#include "core/records/player_entity.h"
#include "core/registry/block_ids.h"
#include "core/registry/block_table.h"
#include "core/saturate.h"
#include "core/world/particles.h"
#include "core/world/ray_trace.h"
#include "core/world/world.h"

namespace quarrow {

namespace {

constexpr int kRayGrid = 16;     // rays leave through the surface of a 16-cube
constexpr double kRayStep = 0.3; // blocks per step of a ray
constexpr float kRayStepCost = 0.3f * 0.75f;
constexpr float kDropSurvival = 0.3f;        // each dropped item survives a blast with this chance
constexpr float kMinSampleStep = 1.0f / 128; // a damaged entity size must not make sampling endless

// The blocks a blast reaches, each once, in the order first reached. Every
// step of every ray lands in a block, most of them in one already reached,
// so the blocks of a blast small enough to stay near its centre are marked
// in a flat grid around it; only a larger one hashes them.
class Affected {
public:
    Affected(Vec3 centre, float power) {
        // A ray's strength lasts at most this many steps of 0.3 blocks.
        const double reach = std::ceil(power * 1.3 / kRayStepCost + 1) * kRayStep + 1;
        auto near = [](double v) { return std::abs(v) < kGridCentreLimit; }; // false for NaN too
        useGrid_ = power > 0 && reach < kHalfSide && near(centre.x) && near(centre.y) && near(centre.z);
        if (useGrid_) {
            origin_ = {floorToInt(centre.x) - kHalfSide, floorToInt(centre.y) - kHalfSide,
                       floorToInt(centre.z) - kHalfSide};
        }
    }
    Affected(const Affected&) = delete;
    Affected& operator=(const Affected&) = delete;
    ~Affected() {
        if (!useGrid_) return;
        std::vector<uint8_t>& marks = grid();
        for (BlockPos p : order) marks[index(p)] = 0;
    }

    void add(BlockPos p) {
        if (!useGrid_) {
            if (seen_.insert(p).second) order.push_back(p);
            return;
        }
        uint8_t& mark = grid()[index(p)];
        if (mark != 0) return;
        mark = 1;
        order.push_back(p);
    }

    std::vector<BlockPos> order; // first reached first

private:
    static constexpr int32_t kSide = 64;
    static constexpr int32_t kHalfSide = kSide / 2;
    static constexpr double kGridCentreLimit = 1.0e9; // block coordinates around it fit in 32 bits

    // Zero between blasts: each blast clears the marks it set.
    static std::vector<uint8_t>& grid() {
        thread_local std::vector<uint8_t> marks(static_cast<size_t>(kSide) * kSide * kSide, 0);
        return marks;
    }
    size_t index(BlockPos p) const {
        const auto x = static_cast<size_t>(p.x - origin_.x), y = static_cast<size_t>(p.y - origin_.y);
        const auto z = static_cast<size_t>(p.z - origin_.z);
        return (x * kSide + y) * kSide + z;
    }

    BlockPos origin_;
    bool useGrid_ = false;
    std::unordered_set<BlockPos, BlockPosHash> seen_;
};

BlockPos floorPos(double x, double y, double z) { return {floorToInt(x), floorToInt(y), floorToInt(z)}; }

// Steps of 0.3 blocks land about three times in each block: a step in the
// block of the step before costs the block's resistance again but needs no
// new look-up, and the block is already affected.
void castRay(World& world, Vec3 centre, Vec3 dir, float strength, Affected& affected) {
    double x = centre.x, y = centre.y, z = centre.z;
    BlockPos last{};
    uint8_t id = 0;
    bool first = true;
    do {
        const BlockPos b = floorPos(x, y, z);
        const bool same = !first && b == last;
        if (!same) id = blockIdAt(world, b);
        if (id != 0) strength -= (blockInfo(id).explosionResistance + 0.3f) * 0.3f;
        if (strength > 0 && !same) affected.add(b);
        last = b;
        first = false;
        x += dir.x * kRayStep;
        y += dir.y * kRayStep;
        z += dir.z * kRayStep;
        strength -= kRayStepCost;
    } while (strength > 0);
}

void castRays(World& world, Vec3 centre, float power, GameRandom& random, Affected& affected) {
    constexpr int last = kRayGrid - 1;
    for (int i = 0; i < kRayGrid; ++i) {
        for (int j = 0; j < kRayGrid; ++j) {
            for (int k = 0; k < kRayGrid; ++k) {
                if (i != 0 && i != last && j != 0 && j != last && k != 0 && k != last) continue;
                float fx = static_cast<float>(i) / 15.0f * 2.0f - 1.0f;
                float fy = static_cast<float>(j) / 15.0f * 2.0f - 1.0f;
                float fz = static_cast<float>(k) / 15.0f * 2.0f - 1.0f;
                double len = std::sqrt(double{fx} * fx + double{fy} * fy + double{fz} * fz);
                Vec3 dir{fx / len, fy / len, fz / len};
                float strength = power * (0.7f + random.nextFloat() * 0.6f);
                if (strength <= 0) continue;
                castRay(world, centre, dir, strength, affected);
            }
        }
    }
}

int32_t blastDamage(double impact, float radius) {
    return saturatingCast<int32_t>((impact * impact + impact) / 2.0 * 8.0 * radius + 1.0);
}

void push(Vec3& motion, const Exposure& e) {
    motion.x += e.direction.x * e.impact;
    motion.y += e.direction.y * e.impact;
    motion.z += e.direction.z * e.impact;
}

// A blast hit has no attacker.
void hurtEntities(World& world, std::span<PlayerEntity* const> players, Vec3 centre, float power, GameRandom& random) {
    const float radius = 2 * power;
    // Indexed and re-bounded every step: nothing here may invalidate the walk.
    for (size_t i = 0; i < world.entities.mobs.size(); ++i) {
        MobBase* mob = world.entities.mobs[i].mob.get();
        // A mob marked dead is leaving the world: a creeper's own blast
        // neither kills it again nor rolls its drops.
        if (mob == nullptr || mob->dead) continue;
        auto e = explosionExposure(world, centre, radius, mob->base.pos, mob->base.width, mob->base.height);
        if (!e) continue;
        damageMob(*mob, world, blastDamage(e->impact, radius), DamageSource{}, random);
        push(mob->base.motion, *e);
    }
    for (PlayerEntity* player : players) {
        if (player == nullptr) continue;
        const EntityBase& b = player->base;
        auto e = explosionExposure(world, centre, radius, b.pos, b.width, b.height);
        if (!e) continue;
        damagePlayer(*player, world, blastDamage(e->impact, radius), std::nullopt);
        push(player->base.motion, *e);
    }
}

void playBlastSound(World& world, Vec3 centre, GameRandom& random) {
    float f1 = random.nextFloat();
    float f2 = random.nextFloat();
    if (world.soundHook.present()) {
        world.soundHook.playSound("random.explode", centre, 4.0f, (1.0f + (f1 - f2) * 0.2f) * 0.7f);
    }
}

// One smoke puff and one cloud particle per affected position.
void spawnBlastParticles(World& world, BlockPos p, Vec3 centre, float power, GameRandom& random) {
    double qx = p.x + double{random.nextFloat()};
    double qy = p.y + double{random.nextFloat()};
    double qz = p.z + double{random.nextFloat()};
    float f4 = random.nextFloat();
    float f5 = random.nextFloat();
    Vec3 d{qx - centre.x, qy - centre.y, qz - centre.z};
    float n = static_cast<float>(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z));
    Vec3 v{};
    if (n > 0) { // a position exactly at the centre has no direction to fly in
        double speed = 0.5 / (n / power + 0.1) * (f4 * f5 + 0.3f);
        v = {d.x / n * speed, d.y / n * speed, d.z / n * speed};
    }
    Vec3 q{qx, qy, qz};
    Vec3 mid{(qx + centre.x) / 2, (qy + centre.y) / 2, (qz + centre.z) / 2};
    appendParticle(world.entities, initExplosionParticle(mid, v, random));
    appendParticle(world.entities, initSmokeParticle(q, v, random));
}

Result<void> breakBlock(World& world, BlockPos p, GameRandom& random) {
    uint8_t id = blockIdAt(world, p);
    if (id == 0) return kOk;
    if (id == block::kTnt) {
        if (auto e = setBlockAndMetadata(world, p, 0, 0); !e) return e;
        int32_t fuse = random.nextInt(20) + 10;
        world.pendingTnt.push_back({p, fuse});
        return kOk;
    }
    ItemStack drop = blockDrops(id, blockMetadataAt(world, p), random);
    if (drop.present && drop.count > 0) {
        int survivors = 0;
        for (int i = 0; i < drop.count; ++i) {
            if (random.nextFloat() <= kDropSurvival) ++survivors;
        }
        if (survivors > 0) {
            drop.count = static_cast<uint8_t>(survivors);
            world.pendingDrops.push_back({p, drop});
        }
    }
    if (id == block::kSignPost || id == block::kWallSign) removeSign(world.signTiles, p);
    return setBlockAndMetadata(world, p, 0, 0);
}

Result<void> setFires(World& world, const Affected& affected, GameRandom& random) {
    for (auto it = affected.order.rbegin(); it != affected.order.rend(); ++it) {
        BlockPos p = *it;
        if (blockIdAt(world, p) != 0 || !isOpaqueCube(blockIdAt(world, below(p)))) continue;
        if (random.nextInt(3) == 0) {
            if (auto e = setBlockAndMetadata(world, p, block::kFire, 0); !e) return e;
        }
    }
    return kOk;
}

void recordBlast(World& world, const Affected& affected, Vec3 centre, float power) {
    const int32_t cx = saturatingCast<int32_t>(centre.x);
    const int32_t cy = saturatingCast<int32_t>(centre.y);
    const int32_t cz = saturatingCast<int32_t>(centre.z);
    auto fits = [](int64_t d) { return d >= -128 && d <= 127; };
    EntityStore& store = world.entities;
    const uint64_t first = store.explodedBlockOffsets.size();
    for (BlockPos p : affected.order) {
        int64_t dx = int64_t{p.x} - cx, dy = int64_t{p.y} - cy, dz = int64_t{p.z} - cz;
        if (!fits(dx) || !fits(dy) || !fits(dz)) continue;
        store.explodedBlockOffsets.push_back(
            {static_cast<int8_t>(dx), static_cast<int8_t>(dy), static_cast<int8_t>(dz)});
    }
    store.explosionEvents.push_back({centre, first, store.explodedBlockOffsets.size() - first, power});
}

} // namespace

std::optional<Exposure> explosionExposure(World& world, Vec3 centre, float radius, Vec3 pos, double width,
                                          double height) {
    Vec3 d{pos.x - centre.x, pos.y - centre.y, pos.z - centre.z};
    float n = static_cast<float>(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z));
    if (n / radius > 1) return std::nullopt;
    const double lo[3] = {pos.x - width / 2, pos.y, pos.z - width / 2};
    const double ext[3] = {width, height, width};
    float step[3];
    for (int a = 0; a < 3; ++a) {
        step[a] = static_cast<float>(1.0 / (ext[a] * 2.0 + 1.0));
        if (!(step[a] >= kMinSampleStep)) step[a] = kMinSampleStep;
    }
    int clear = 0, all = 0;
    for (float a = 0; a <= 1; a += step[0]) {
        for (float b = 0; b <= 1; b += step[1]) {
            for (float c = 0; c <= 1; c += step[2]) {
                Vec3 s{lo[0] + ext[0] * a, lo[1] + ext[1] * b, lo[2] + ext[2] * c};
                Vec3 toCentre{centre.x - s.x, centre.y - s.y, centre.z - s.z};
                double len = std::sqrt(toCentre.x * toCentre.x + toCentre.y * toCentre.y + toCentre.z * toCentre.z);
                ++all;
                if (len == 0) {
                    ++clear;
                    continue;
                }
                Vec3 dir{toCentre.x / len, toCentre.y / len, toCentre.z / len};
                if (!rayTraceBlocks(world, s, dir, len, RayBlocks::Visible, RayLiquids::PassThrough).present) ++clear;
            }
        }
    }
    Exposure e;
    e.impact = (1.0 - double{n} / radius) * clear / all;
    // An entity exactly at the centre has no direction: it is hurt, not pushed.
    if (n > 0) e.direction = {d.x / n, d.y / n, d.z / n};
    return e;
}

Result<void> explode(World& world, std::span<PlayerEntity* const> players, Vec3 centre, float power, ExplosionFire fire,
                     GameRandom& random) {
    Affected affected(centre, power);
    castRays(world, centre, power, random, affected);
    hurtEntities(world, players, centre, power, random);
    playBlastSound(world, centre, random);
    for (auto it = affected.order.rbegin(); it != affected.order.rend(); ++it) {
        spawnBlastParticles(world, *it, centre, power, random);
        if (auto e = breakBlock(world, *it, random); !e) return e;
    }
    if (fire == ExplosionFire::Yes) {
        if (auto e = setFires(world, affected, random); !e) return e;
    }
    recordBlast(world, affected, centre, power);
    return kOk;
}

} // namespace quarrow
