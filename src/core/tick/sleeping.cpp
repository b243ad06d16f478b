#include "core/tick/sleeping.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/entity/bed_rest.h"
#include "core/entity/mob_kinds.h"
#include "core/entity/path_finding.h"
#include "core/entity/spawn_conditions.h"
#include "core/records/player_entity.h"
#include "core/registry/block_table.h"
#include "core/tick/natural_spawning.h"
#include "core/world/world.h"

namespace quarrow {

namespace {

constexpr std::array<MobKind, 3> kNightKinds = {MobKind::Spider, MobKind::Zombie, MobKind::Skeleton};
constexpr double kSleepingEyeHeight = 0.2;
constexpr int32_t kSpotSearchTop = 112;
constexpr int32_t kSpotSearchReach = 16;

int32_t floorToInt(double v) { return static_cast<int32_t>(std::floor(v)); }

bool opaqueAt(World& world, BlockPos p) { return isOpaqueCube(blockIdAt(world, p)); }

int64_t nextMorning(int64_t time) {
    const int64_t t = time + kDayLength;
    const int64_t days = t / kDayLength - (t % kDayLength < 0 ? 1 : 0);
    return days * kDayLength;
}

enum class Spawned : bool { No, Yes };

// One try to place a monster near the sleeper where it could walk to the bed.
Result<Spawned> tryNightSpawn(World& world, PlayerEntity& player) {
    GameRandom& random = world.random;
    const Vec3 eye{player.base.pos.x, player.base.pos.y + (player.sleeping ? kSleepingEyeHeight : kPlayerEyeHeight),
                   player.base.pos.z};
    const BlockPos at{floorToInt(eye.x), floorToInt(eye.y), floorToInt(eye.z)};
    int32_t x = at.x + random.nextInt(32);
    x -= random.nextInt(32);
    int32_t z = at.z + random.nextInt(32);
    z -= random.nextInt(32);
    int32_t y = at.y + random.nextInt(16);
    y -= random.nextInt(16);
    const MobKind kind = kNightKinds[static_cast<size_t>(random.nextInt(3))];
    y = std::clamp(y, 1, kWorldHeight);

    int32_t j = y;
    while (j >= 3 && !opaqueAt(world, {x, j - 1, z})) --j;
    const int32_t top = std::min(y, kSpotSearchTop) + kSpotSearchReach;
    while (j < top && !isStandingSpot(world, {x, j, z})) ++j;
    if (j >= top) return Spawned::No;

    Vec3 finalPos{x + 0.5, static_cast<double>(j + 1), z + 0.5};
    if (auto spot = findBedSpawnSpot(world, at, SkipFirst::Yes)) {
        finalPos = {spot->x + 0.5, static_cast<double>(spot->y), spot->z + 0.5};
    }
    MobHandle mob = createMob(kind, {x + 0.5, static_cast<double>(j), z + 0.5}, random);
    mob->yaw = mob->prevYaw = random.nextFloat() * 360.0f;
    if (!canMonsterSpawnHere(*mob, world, random) || !pathReachesPoint(world, *mob, eye)) return Spawned::No;

    mob->base.pos = mob->base.prevPos = finalPos;
    mob->yaw = mob->prevYaw = 0;
    mob->pitch = mob->prevPitch = 0;
    mob->base.entityId = world.entities.takeEntityId();
    const EntityId id = mob->base.entityId;
    MobBase& placed = *mob;
    world.entities.mobs.push_back({std::move(mob)});
    if (kind == MobKind::Spider) spawnSpiderJockey(world.entities, random, id, finalPos, 0);

    const std::string_view sound =
        placed.livingSoundHook != nullptr ? placed.livingSoundHook(placed, random) : placed.livingSound;
    const float a = random.nextFloat();
    const float b = random.nextFloat();
    if (!sound.empty()) playSound(world, sound, finalPos, 1.0f, (a - b) * 0.2f + 1.0f);

    if (auto r = wakeUpPlayer(player, world, WakeImmediately::Yes, SetSpawn::No); !r) {
        return std::unexpected(r.error());
    }
    return Spawned::Yes;
}

} // namespace

bool everyPlayerSleeping(const World& world) {
    if (world.players.empty()) return false;
    return std::ranges::all_of(world.players, [](const PlayerEntry& e) {
        return e.player != nullptr && e.player->sleeping && e.player->sleepTimer >= kSleptLongEnough;
    });
}

Result<void> skipNightWhenAllSleep(World& world) {
    if (!everyPlayerSleeping(world)) return kOk;
    bool spawned = false;
    if (world.difficulty != 0) {
        for (PlayerEntity* player : world.playerEntities) {
            for (int t = 0; t < kNightSpawnTries; ++t) {
                auto r = tryNightSpawn(world, *player);
                if (!r) return std::unexpected(r.error());
                if (*r == Spawned::Yes) {
                    spawned = true;
                    break;
                }
            }
        }
    }
    if (spawned) return kOk;
    world.time = nextMorning(world.time);
    for (const PlayerEntry& e : world.players) {
        if (!e.player->sleeping) continue;
        if (auto r = wakeUpPlayer(*e.player, world, WakeImmediately::No, SetSpawn::Yes); !r) return r;
    }
    world.rainTimer = world.thunderTimer = 0;
    world.raining = world.thundering = false;
    return kOk;
}

} // namespace quarrow
