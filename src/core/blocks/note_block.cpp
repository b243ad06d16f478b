// Playing and tuning note blocks.
#include "core/blocks/note_block.h"

#include <cmath>

#include "core/blocks/tile_entity.h"
#include "core/registry/block_ids.h"
#include "core/registry/block_table.h"
#include "core/world/world.h"

namespace quarrow {

// Materials not listed fall back to the harp with id 0.
Instrument instrumentFor(Material below) {
    switch (below) {
    case Material::Rock: return {1, "note.bd"};
    case Material::Sand: return {2, "note.snare"};
    case Material::Glass: return {3, "note.hat"};
    case Material::Wood: return {4, "note.bassattack"};
    default: return {0, "note.harp"};
    }
}

// Twelve notes double the pitch: note 18 gives 2^0.5, about 1.41.
float notePitch(uint8_t note) { return static_cast<float>(std::pow(2.0, (static_cast<double>(note) - 12.0) / 12.0)); }

void playNoteBlock(World& world, BlockPos p) {
    const BlockPos up = above(p);
    // At the top of the world there is no cell above to look up, so the height test comes first
    // and the block can sound.
    if (inHeightRange(up.y) && blockIdAt(world, up) != block::kAir) return; // muffled
    const uint8_t note = noteBlockAt(world, p).pitch;
    const Instrument instrument = instrumentFor(blockInfo(blockIdAt(world, below(p))).material);
    if (world.soundHook.present()) {
        world.soundHook.playSound(instrument.sound, {p.x + 0.5, p.y + 0.5, p.z + 0.5}, 3.0f, notePitch(note));
    }
    // Sent whether or not a sound hook is present; it carries the instrument id and the raw note
    // instead of a name and pitch.
    if (world.blockEventHook.present()) world.blockEventHook.blockEvent(p, instrument.id, note);
}

void tuneNoteBlock(World& world, BlockPos p) {
    NoteBlockTile& record = noteBlockAt(world, p);
    // Stored before playing, because playNoteBlock reads the pitch back from the tile record. Note
    // 24 wraps to 0.
    record.pitch = static_cast<uint8_t>((record.pitch + 1) % kNoteCount);
    playNoteBlock(world, p);
}

} // namespace quarrow
