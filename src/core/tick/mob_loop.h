// The world tick's mob step: every mob ticks and acts through its kind's
// row, is hurt by cactus, pushes apart the mobs it overlaps, lets out its
// drowning bubbles, turns its pending drops into dropped items, and is
// removed when dead or when a hostile kind meets a peaceful world. Mobs
// riding mobs are put onto their mounts afterwards.
#pragma once

#include <span>

#include "core/entity/mob_kinds.h"
#include "core/error.h"

namespace quarrow {

struct MobBase;
struct World;

// Walks the mob list by index: a removal shifts the later mobs down and the
// walk goes on at the same index; mobs appended meanwhile are updated in
// the same walk. The kind table is a parameter so that its calls can be watched.
Result<void> updateMobs(World& world, std::span<const MobKindInfo, kMobKindCount> kinds = mobKinds);

// The push that one mob gives another it overlaps, and takes back.
void pushApart(MobBase& mob, MobBase& other);

// Riders of live mobs sit on them; a link to a dead or missing mount is
// dropped, and riders of minecarts are left to the minecarts.
void placeMobRiders(World& world);

} // namespace quarrow
