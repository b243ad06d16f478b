// What the client makes of the world's events and note plays: sounds
// through the world's sound hook, and particles in its list (64 fragments
// of a broken block, a dispenser's smoke, a coloured note).
#pragma once

#include <cstdint>

#include "core/world/world_hooks.h"

namespace quarrow {

struct AppState;

// Hostile ids and data are fine: rows are found only through the registry.
void onWorldEvent(AppState& app, uint32_t event, BlockPos pos, int32_t data);
// A note of pitch 0..24 above the block, coloured round the colour wheel.
void spawnNoteParticle(AppState& app, BlockPos pos, uint8_t instrument, uint8_t pitch);

// The hooks a client world gets, with the application as their user.
WorldEventHook worldEventHookFor(AppState& app);
BlockEventHook blockEventHookFor(AppState& app);

} // namespace quarrow
