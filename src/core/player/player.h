// Making a player record, and the record's own per-tick timers (eye
// height while sneaking, portal time, arm swing, sleep) that the client
// tick advances. A record enters a world through addPlayer.
#pragma once

#include <memory>
#include <string_view>

#include "core/records/player_entity.h"
#include "core/types.h"

namespace quarrow {

struct LevelPlayer;
struct World;

inline constexpr Vec3 kNewClientPlayerPos{8, 90, 8}; // until the spawn search moves the player
// The single-player name, as the stats file writes it; a tamed wolf keeps it as its owner.
inline constexpr std::string_view kSinglePlayerName = "Player";

// The client's own player at creation, named, before the spawn search moves it.
std::shared_ptr<PlayerEntity> newClientPlayer();

// The client's player filled from the level file's player block.
void loadPlayerFromLevel(PlayerEntity& player, const LevelPlayer& saved);

// A server's player at login: at the world's spawn, its name cut to 16 bytes.
std::shared_ptr<PlayerEntity> newServerPlayer(const World& world, std::string_view name);

// Rays from the player start at the eye and follow the look direction.
Vec3 eyePoint(const PlayerEntity& player);
Vec3 lookDirection(const PlayerEntity& player);

// The eye sinks while the player sneaks and rises back, one step per tick.
void updateEyeOffset(PlayerEntity& player);

// Time in a portal: true in the tick it reaches 1, when the dimension changes.
bool updatePortalTime(PlayerEntity& player);

void updateArmSwing(PlayerEntity& player);
void updateSleepTimer(PlayerEntity& player);

} // namespace quarrow
