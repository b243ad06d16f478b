// Which rectangles of a model texture are wholly opaque. A box whose faces
// toward the eye are all opaque hides its own far faces, so those need not
// be sent; a texture pack may make any texel see-through, so this is read
// from the image actually loaded.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "client/render/mesh.h"

namespace quarrow {

struct TexelOpacity {
    uint32_t width = 0;
    uint32_t height = 0;
    // Texels with alpha below 255 above and left of each corner,
    // (width + 1) by (height + 1).
    std::vector<uint32_t> seeThrough;

    // Whether every texel a quad with these texture coordinates samples is
    // opaque; an empty table knows of none.
    bool opaque(const std::array<Float2, 4>& uvs) const;
};

// The table of an RGBA image, rows top first.
TexelOpacity texelOpacity(std::span<const uint8_t> rgba, uint32_t width, uint32_t height);

} // namespace quarrow
