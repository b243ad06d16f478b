// A right click with nothing in reach to act on: food is eaten, the bow
// shoots, snowballs and eggs are thrown. The fishing rod casts or reels in
// whatever the click meets, so the click handler calls it for every click.
// Single player only: a connected client leaves all of it to the server.
#pragma once

#include <vector>

#include "core/error.h"
#include "core/records/entity_records.h"

namespace quarrow {

class GameRandom;
struct PlayerEntity;
struct StatMap;
struct World;

inline constexpr int32_t kEatingResistance = 10; // eating shields like a hit, without showing one
inline constexpr float kLaunchSpeed = 1.5f;      // arrows, snowballs, eggs and the hook
inline constexpr float kLaunchSpread = 1.0f;

// Uses the held item, when it is one: food, the bow, a snowball or an egg.
Result<void> useItemInAir(World& world, PlayerEntity& player, StatMap& stats);

// A bow's arrow leaves the player's eye along the look, shot by the player.
void shootArrow(std::vector<ArrowEntity>& arrows, const PlayerEntity& player, GameRandom& random);

// Single player draws, and throws away, the scatter of a dropped item
// before the pull of a landed fish; a server draws none.
enum class CatchScatter : bool { Drawn, Skipped };

// Reels in the player's hook (a fish when one bites), or casts a new one;
// either way the arm swings and the click counts as handled.
Result<void> useFishingRod(World& world, PlayerEntity& player, StatMap& stats,
                           CatchScatter scatter = CatchScatter::Drawn);

} // namespace quarrow
