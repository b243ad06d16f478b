// Lying in a bed and getting up, and the free standing spot next to a bed
// where a player who slept in it wakes and respawns. Below the player's
// actions, since the world tick's night skip wakes its sleepers too.
//
// Metadata of a bed block: bits 0..1 the facing, 4 the head's occupied
// mark, 8 the head half.
#pragma once

#include <cstdint>
#include <optional>

#include "core/error.h"
#include "core/types.h"

namespace quarrow {

struct PlayerEntity;
struct World;

enum class SkipFirst : bool { No, Yes };
enum class WakeImmediately : bool { No, Yes };
enum class SetSpawn : bool { No, Yes };

inline constexpr uint8_t kBedFacingMask = 3;
inline constexpr uint8_t kBedOccupied = 4;
inline constexpr uint8_t kBedHead = 8;
inline constexpr int32_t kFullSleepTimer = 100;

// The bed half one block from p toward the head, by p's metadata.
BlockPos bedHeadFrom(BlockPos p, uint8_t metadata);
// The other half, one block from the head against its facing.
BlockPos bedFootFrom(BlockPos head, uint8_t metadata);

// Lays the player into the bed whose head is given.
void placeInBed(PlayerEntity& player, World& world, BlockPos head);

// Gets the player up beside the bed (or on top of it when nothing is free)
// and clears the bed's occupied mark. Waking immediately leaves the sleep
// timer at 0, otherwise at 100 for the wake-up fade; SetSpawn copies the bed
// into the spawn point.
Result<void> wakeUpPlayer(PlayerEntity& player, World& world, WakeImmediately immediately, SetSpawn setSpawn);

// A column by the bed, head area first, then the foot area, whose block
// below is an opaque cube and whose two blocks at the head's height are air;
// its position at that height. None when the head is no bed. With SkipFirst
// the first such column is passed over.
std::optional<BlockPos> findBedSpawnSpot(World& world, BlockPos head, SkipFirst skipFirst);

} // namespace quarrow
