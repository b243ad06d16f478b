// Lookups in the grass and foliage colour maps (ColorMaps, from the texture
// set): 256 x 256 RGB tables that tint grass, leaves and tall grass by the
// climate of their column. Temperature picks the column of the table,
// temperature times humidity the row.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "client/render/texture_set.h"

namespace quarrow {

using Rgb = std::array<uint8_t, 3>;

inline constexpr Rgb kWhite = {0xFF, 0xFF, 0xFF};
inline constexpr size_t kColorMapSide = 256;
inline constexpr size_t kColorMapEntries = kColorMapSide * kColorMapSide;

static_assert(ColorMaps::kBytes == kColorMapEntries * 3);

// The entry for a column's climate; white for an empty map. Temperature and
// humidity are clamped to 0..1 (not a number counts as 0.5) first: a world
// file or a server may carry any value, and the index must stay in the table.
Rgb colorMapEntry(std::span<const uint8_t> map, double temperature, double humidity);

} // namespace quarrow
