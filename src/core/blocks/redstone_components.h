// The blocks that switch power on and off or act on it with a delay:
// redstone torches with their burn-out guard, repeaters, buttons, levers,
// pressure plates, the detector rail's power state, glowing redstone ore and
// the dispenser's shot. Most of it runs from scheduled block ticks.
#pragma once

#include <cstdint>

#include "core/blocks/mechanisms.h"
#include "core/error.h"
#include "core/types.h"

namespace quarrow {

struct World;

inline constexpr int kTorchBurnoutSwitchOffs = 8;   // switch-offs that burn a torch out
inline constexpr int64_t kTorchBurnoutWindow = 100; // ticks a switch-off stays on record
inline constexpr uint32_t kPressedTicks = 20;       // recheck period of plates, buttons and detector rails

// Delay of a repeater in ticks (2, 4, 6 or 8) from its metadata.
constexpr uint32_t repeaterDelay(uint8_t metadata) { return ((metadata >> 1) & 6u) + 2u; }

Result<void> updatePressurePlate(World& world, BlockPos p);
Result<void> updateDetectorRail(World& world, BlockPos p, bool occupied);

struct Activation {
    bool handled = false;
};
// The use action on a repeater, button or lever.
Result<Activation> activateBlock(World& world, BlockPos p);

// Writes the nibble and marks the chunk modified; nothing is recorded or
// notified. Nothing outside y 0..127 or in a chunk not loaded.
void writeMetadataQuiet(World& world, BlockPos p, uint8_t metadata);

} // namespace quarrow
