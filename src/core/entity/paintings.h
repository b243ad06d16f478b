// Paintings: the table of arts and how a painting takes its place on the
// face of a wall block.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/records/entity_records.h"
#include "core/types.h"

namespace quarrow {

// Sizes in pixels of 1/16 block; u and v place the art in the painting texture.
struct PaintingArt {
    std::string_view name;
    uint8_t width = 0;
    uint8_t height = 0;
    uint8_t u = 0;
    uint8_t v = 0;
};

inline constexpr size_t kPaintingArtCount = 25;
extern const std::array<PaintingArt, kPaintingArtCount> paintingArts;

// The art whose name equals the text exactly.
std::optional<uint8_t> findPaintingArt(std::string_view name);

// Fills the painting's centre, box, wall block, direction (0..3) and art
// (a row of paintingArts); its id and stay-check counter become 0.
void paintingSetFacing(PaintingEntity& painting, BlockPos tile, uint8_t direction, uint8_t art);

} // namespace quarrow
