// A single-player world session: the time between opening a world folder
// and leaving it. Opening fills the client's one World from the folder's
// level file (or starts a new world with a spawn on sand), installs the
// client's hooks, places the player record and hands over to the loading
// step; leaving saves everything and returns to the title.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/error.h"
#include "core/types.h"

namespace quarrow {

struct AppState;
struct LevelPlayer;
struct PlayerEntity;
class TerrainPool;
struct TerrainGenerator;
struct World;

inline constexpr size_t kSessionNameBytes = 64; // the display name a session keeps
// Each spawn candidate may make nine chunks; a world with no sand near the
// origin starts on the last dry surface found among this many instead.
inline constexpr int kMaxSpawnCandidates = 64;

enum class UseSeed : bool { No, Yes };

// The hooks of the client's presentation that exist; the world reaches the
// sound engine only through them.
void installClientHooks(AppState& app);

// The world's generator for the dimension and seed, with a terrain pool of its own.
void installGenerator(AppState& app, Dimension dimension, uint64_t seed);

// Opens (or creates) "saves/<folder>" and shows the loading screen. A level
// file that is there but cannot be read opens nothing: DamagedData. Any
// failure leaves no world open, so nothing half set up is ever saved.
Result<void> startWorldSession(AppState& app, std::string_view folderName, std::string_view displayName, int64_t seed,
                               UseSeed useSeed);

// Saves the open world (map data, every chunk, the level file) and returns
// to the title; the first failing save is returned and the world stays open.
Result<void> saveAndQuitToTitle(AppState& app);

// Everything of the open world to disk at once: the map data, every chunk
// held (the save queue then empty) and the level file; the first error.
Result<void> saveOpenWorldNow(AppState& app);

// A new world's spawn: from (0, 0) a walk of random steps until a column's
// surface above y 63 is sand, at height 64.
Result<BlockPos> searchNewWorldSpawn(World& world, TerrainGenerator& generator, TerrainPool* pool);

// The player record from the level file. A place it cannot stand on is
// dropped: the player then waits at its new-player place for the spawn.
enum class SavedPlace : bool { Dropped, Kept };
SavedPlace restoreSavedPlayer(PlayerEntity& player, const LevelPlayer& saved);

// A saved player can stand where it was saved: every coordinate and motion
// finite and inside the world (one the level reader moved to the world's
// edge is not).
bool playerPositionUsable(const LevelPlayer& saved);

} // namespace quarrow
