// Paintings hung on walls, arrows in flight or stuck, and signs: the board
// (on a post when it stands) and its four lines of black text. The sign
// builders also draw the editor's large sign. Each appends quads to a
// batch relative to its camera; none sets GL state.
#pragma once

#include <cstddef>
#include <cstdint>

#include "client/gui/font.h"
#include "client/render/mesh.h"
#include "core/records/entity_records.h"
#include "core/records/tile_records.h"

namespace quarrow {

struct World;

// One lit 16 x 16 tile after another across the art, each tile lit from
// the block at its centre; an art or facing outside the tables draws nothing.
void renderPainting(ModelBatch& paintings, World& world, const PaintingEntity& painting);

// Degrees added to an arrow's pitch while it quivers after a hit.
float arrowWobble(int32_t shake, float partialTick);
void renderArrow(ModelBatch& arrows, World& world, const ArrowEntity& arrow, float partialTick);

// Degrees a sign is turned in the world: a standing sign by its sixteenths,
// a wall sign by the wall it hangs on (metadata 2 to 5, any other unturned).
float signAngleDegrees(uint8_t blockId, uint8_t metadata);

// The editor's marked line: "> " + line + " <" when marks is set.
struct SignEditState {
    size_t line = 0;
    bool marks = false;
};

// The board (and the post of a standing sign, id 63) of the sign whose
// block's minimum corner is at `corner` in the builder's coordinates, grey
// by the brightness (1 draws it white).
void renderSignBoard(MeshBuilder& builder, float brightness, uint8_t blockId, uint8_t metadata, Float3 corner);
// The four lines, placed on the board renderSignBoard draws for the same
// arguments; a line length over 15 draws its first 15 bytes.
void renderSignText(MeshBuilder& builder, const Font& font, uint8_t blockId, uint8_t metadata, Float3 corner,
                    const SignTile& sign, SignEditState edit);

// Every sign record whose block is still a sign, into the two batches.
void renderWorldSigns(ModelBatch& boards, ModelBatch& text, World& world, const Font& font);

} // namespace quarrow
