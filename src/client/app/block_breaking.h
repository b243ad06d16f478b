// Digging on the client: while the attack button is held, each client tick
// digs the block under the crosshair (the core's continueDigging) and
// throws one fragment of it from the face being dug; the broken block's
// drops and sounds go out through the world's effects.
#pragma once

#include "core/error.h"
#include "core/types.h"

namespace quarrow {

struct AppState;
struct BlockHit;
struct Particle;
struct World;
struct ColorMaps;

// The client tick's digging step. Releasing the button forgets the dig.
Result<void> updateBlockBreaking(AppState& app);

// The fragment a dig throws off the hit face, drawing from the world's random.
Particle digParticle(World& world, const ColorMaps& colors, const BlockHit& hit, uint8_t blockId);

} // namespace quarrow
