// Note blocks: the instrument comes from the block below, the pitch from the
// note the player tuned (0..24, two octaves), kept in the block's tile record.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/blocks/mechanisms.h"
#include "core/error.h"
#include "core/types.h"

namespace quarrow {

struct World;
enum class Material : uint8_t;

inline constexpr uint8_t kNoteCount = 25;

struct Instrument {
    uint8_t id;
    std::string_view sound;
};
Instrument instrumentFor(Material below);

// Sound pitch of a note: 0.5 at note 0, 1.0 at 12, 2.0 at 24.
float notePitch(uint8_t note);

// Raises the note one step and plays it.
void tuneNoteBlock(World& world, BlockPos p);

} // namespace quarrow
