// What a right click with an item does to an animal itself: a saddle on a
// pig, a sheep's wool shorn, pork for a hurt tamed wolf, a tamed wolf told
// to sit or stand, a bone that may tame a wild one. The item-use
// dispatcher checks the held item, consumes it, counts the use and shows
// what came of it.
#pragma once

#include <optional>
#include <string_view>

#include "core/entity/mob_kinds.h"
#include "core/records/mob_record.h"

namespace quarrow {

class GameRandom;

// A saddle on a pig that has none; true when it was put on.
bool saddlePig(PigMob& pig);
// Shearing a sheep that still has its fleece: 2 to 4 wool blocks of its colour.
std::optional<MobDrop> shearSheep(SheepMob& sheep, GameRandom& random);

// A tamed wolf below full health eats pork.
bool wolfWantsPork(const WolfMob& wolf);
void feedWolfPork(WolfMob& wolf);
// A tamed wolf clicked otherwise sits down or stands up.
void toggleWolfSitting(WolfMob& wolf);
// A bone tames a calm wild wolf one time in three; true when it did.
bool canTameWithBone(const WolfMob& wolf);
bool tryTameWolf(WolfMob& wolf, EntityId ownerId, std::string_view ownerName, GameRandom& random);

} // namespace quarrow
