// The entities' step of a tick while connected: the server runs the world,
// so the client only lets the bolts flash, slides the other players, boats
// and minecarts toward where the server put them, runs the mobs' own ticks
// (which follow the server instead of thinking) and those of the other
// lists, and drops falling blocks until they land.
#pragma once

#include <vector>

#include "client/app/server_packets.h"
#include "core/error.h"
#include "core/world/world.h"

namespace quarrow {

// An error of a list's tick ends the step with it. The world's queued
// effects are drained after it by the connected step.
Result<void> tickMultiplayerEntities(World& world, std::vector<RemotePlayer>& remotePlayers);

} // namespace quarrow
