// What a right click with an item does to an animal: shears take a sheep's
// wool, porkchops heal a tamed wolf, a bone may tame a wild one, and a click
// makes a tamed wolf sit or stand. The player's side (which item, what is
// consumed and counted) belongs to the item-use dispatcher.
#pragma once

#include <string_view>

#include "core/error.h"
#include "core/records/entity_base.h"
#include "core/records/mob_record.h"

namespace quarrow {

struct World;

// A sheep that still has its wool is shorn: two to four wool items fall
// around it. False when it was shorn already.
Result<bool> shearSheep(World& world, SheepMob& sheep);

// A porkchop heals a tamed wolf by 3 up to 20; false when it is not hurt.
bool feedWolf(WolfMob& wolf);

// A tamed wolf sits down or stands up.
void toggleWolfSitting(WolfMob& wolf);

// A bone given to a wild wolf: one time in three it takes the player as its
// owner. Hearts show a new owner, smoke a refusal. True when it was tamed.
bool offerBone(World& world, WolfMob& wolf, EntityId ownerId, std::string_view ownerName);

} // namespace quarrow
