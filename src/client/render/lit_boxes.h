// Lit geometry built untransformed for renderers that draw with a matrix
// of their own (the first-person hand, held blocks, dropped blocks): a
// model box, an item icon extruded into a thin slab, and a block's box.
// Each face is shaded on the CPU from its normal as model boxes are.
#pragma once

#include <cstdint>

#include "client/render/block_shapes.h"
#include "client/render/model_box.h"

namespace quarrow {

// The box's six faces as renderModelBox cuts them from a 64 x 32 texture,
// not turned: each corner is (corner, inflated, plus offset) / 16.
void addLitModelBox(MeshBuilder& builder, const ModelBox& box, Float3 offset, const ModelLighting& lighting);

// The tile of a 16 x 16-tile atlas as a unit square 1/16 thick: front and
// back, and a strip face on each side of every texel row and column, 66
// quads in all; the draw's alpha test removes the clear texels.
inline constexpr int kExtrudedSpriteQuads = 66;
void addExtrudedSprite(MeshBuilder& builder, uint8_t tile, const ModelLighting& lighting);

// One render box of a block, centred on the origin, the side faces moved
// in by the inset, then scaled.
void addLitBlockBox(MeshBuilder& builder, float scale, const ShapeBounds& box, const FaceTiles& tiles, float inset,
                    const ModelLighting& lighting);

} // namespace quarrow
