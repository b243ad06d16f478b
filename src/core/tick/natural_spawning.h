// Natural spawning, once per world tick: the chunks within 8 of every
// player are offered, category by category (monsters, creatures, water
// creatures), a pack of a kind drawn by weight, as long as the category's
// count is within its cap for that many chunks. A spot must be at least
// 24 blocks from every player and from the world spawn, and pass the
// kind's own spawn test.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/error.h"
#include "core/records/mob_record.h"
#include "core/types.h"

namespace quarrow {

struct World;

enum class SpawnCategory : uint8_t { Monster = 0, Creature = 1, Water = 2 };
inline constexpr size_t kSpawnCategoryCount = 3;

inline constexpr int32_t kSpawnChunkRadius = 8;
inline constexpr double kMinPlayerDistanceSq = 576; // 24 blocks

struct SpawnEntry {
    uint32_t weight = 0;
    MobKind kind = MobKind::Pig;
};

// Per 256 eligible chunks.
constexpr uint32_t spawnCap(SpawnCategory c) {
    switch (c) {
    case SpawnCategory::Monster: return 70;
    case SpawnCategory::Creature: return 15;
    case SpawnCategory::Water: return 5;
    }
    return 0;
}

// The category a kind counts against; none for the giant.
std::optional<SpawnCategory> spawnCategoryOf(MobKind kind);

// The chunks around the players in order of first insertion: for each
// player, dx outer and dz inner from -8 to 8.
std::vector<ChunkKey> eligibleSpawnChunks(const World& world);

// The creature list a chunk's corner climate gives (forest and taiga add wolves).
std::span<const SpawnEntry> creatureSpawnsFor(float temperature, float humidity);

// Where a walking mob may appear: an opaque cube below, neither an opaque
// cube nor a liquid at the spot, no opaque cube above.
bool isStandingSpot(World& world, BlockPos p);

// Closer than 24 blocks to a player, or to the world spawn (that one in 32-bit floats).
bool isTooNearPlayerOrSpawn(const World& world, Vec3 spot);

// Builds a mob of the kind at the spot facing a random way, tests it with
// its kind's spawn test and appends it; a sheep's colour is drawn after the
// test; a spider may bring its jockey. Whether the mob joined the world.
bool trySpawnMob(World& world, MobKind kind, Vec3 spot);

Result<void> spawnMobsNaturally(World& world);

} // namespace quarrow
