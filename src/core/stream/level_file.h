// The level file: what belongs to the world as a whole (seed, spawn, time,
// weather, name) and the single-player player, as a gzip tag tree. It is
// replaced through "level.dat_new" and keeps the previous save as
// "level.dat_old".
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/types.h"
#include "core/world/stored_slot.h"

namespace quarrow {

class Compound;
struct PlayerEntity;
struct World;
struct WorldDir;

inline constexpr int32_t kLevelVersion = 19132;
inline constexpr size_t kMaxLevelFileBytes = 1u << 20;

struct LevelPlayer {
    Vec3 position{0, 64, 0};
    Vec3 motion;
    std::vector<SavedSlot> inventory;
    float yaw = 0, pitch = 0;
    float fallDistance = 0;
    std::optional<BlockPos> spawnPoint;
    int16_t fire = 0, air = 300, health = 10, hurtTime = 0, deathTime = 0, attackTime = 0, sleepTimer = 0;
    bool onGround = false, sleeping = false;
    Dimension dimension = Dimension::Overworld;
};

struct LevelInfo {
    int64_t worldSeed = 0;
    int64_t worldTime = 0;
    int64_t lastPlayed = 0; // milliseconds since the Unix epoch
    int64_t sizeOnDisk = 0;
    std::string levelName;
    std::optional<LevelPlayer> player;
    int32_t spawnX = 0, spawnY = 64, spawnZ = 0;
    int32_t rainTime = 0, thunderTime = 0;
    bool raining = false, thundering = false;
};

Compound levelCompound(const LevelInfo& info);
// Both readers move a spawn or a player position beyond the world's limit
// (world_limits.h) to its edge.
LevelInfo levelInfoFrom(const Compound& data);

Result<void> saveLevelDat(WorldDir& dir, const LevelInfo& info);
Result<LevelInfo> loadLevelDat(WorldDir& dir, std::string_view fileName);
// A level file's bytes, as loadLevelDat reads them from its file.
Result<LevelInfo> parseLevelFile(std::span<const uint8_t> bytes);

// The world's level: "level.dat", else its backups. When "level.dat" is
// missing, a "level.dat_new" that reads whole is the newest save (one killed
// between its renames): it is taken and renamed to "level.dat". None when the
// world has no level file at all (a new world); DamagedData when files are
// there but none can be read, so a damaged world is never opened as a new one.
// A world opened from a backup says so in a warning naming it, and keeps it
// (WorldDir::levelBackup) until saveLevelDat has written a good level.dat.
Result<std::optional<LevelInfo>> openLevel(WorldDir& dir);

// The inventory as saved: stacks of the 36 slots, then armour as 103..100.
std::vector<SavedSlot> savedSlotsOf(const PlayerEntity& player);
// Bytes of the plain files in the current region folder.
int64_t regionFolderSize(const WorldDir& dir);
// Gathers the running game's level data and saves it.
Result<void> saveWorld(World& world, const PlayerEntity* player, std::string_view levelName, Dimension dimension);
// The reverse for the world as a whole: its time, weather (a raining world
// at full rain strength, thunder only while it rains) and spawn.
void applyLevel(World& world, const LevelInfo& level);

} // namespace quarrow
