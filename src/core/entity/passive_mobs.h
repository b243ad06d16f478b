// The kinds that never attack: pigs, sheep, cows and chickens wander by
// the animal AI; chickens flap, fall slowly and lay eggs; squid swim by
// their own stroke and turn only in water. What a right click with an item
// does to an animal is here too; the caller checks and uses up the item.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "core/entity/mob_kinds.h"
#include "core/error.h"
#include "core/records/mob_record.h"

namespace quarrow {

class GameRandom;
struct PlayerView;
struct World;

inline constexpr int32_t kEggDelayBase = 6000, kEggDelaySpread = 6000;

// The wool colour of a new sheep: mostly white, some black, greys and
// brown, one in ten thousand pink.
uint8_t rollFleeceColor(GameRandom& random);

Result<void> chickenTick(MobBase& mob, World& world, std::span<const PlayerView> players, GameRandom& random);
void squidSwimUpdate(MobBase& mob, World& world, GameRandom& random);
Result<void> squidAi(MobBase& mob, World& world, std::span<const PlayerView> players, GameRandom& random);

// A saddle on a pig that has none; true when it was put on.
bool saddlePig(PigMob& pig);
// Shearing a sheep that still has its fleece: 2 to 4 wool blocks of its colour.
std::optional<MobDrop> shearSheep(SheepMob& sheep, GameRandom& random);

} // namespace quarrow
