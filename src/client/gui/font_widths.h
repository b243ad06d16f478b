// The advance of each glyph of the font sheet: a 16 by 16 grid of 8 by 8
// cells, one per byte value, the cell of byte b at (8 (b mod 16), 8 (b div 16)).
// A glyph is as wide as its rightmost column that has a visible pixel, plus
// one column of spacing; an empty cell advances 1 and the space 4.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "core/player/chat.h"

namespace quarrow {

inline constexpr int kFontSheetSize = 128; // pixels on each side
inline constexpr uint8_t kSpaceAdvance = 4;

// Widths from the alpha of an RGBA sheet of at least 128 by 128 pixels,
// `width` pixels a row.
GlyphWidths measureGlyphWidths(std::span<const uint8_t> rgba, uint32_t width, uint32_t height);

} // namespace quarrow
