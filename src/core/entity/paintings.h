// Paintings: the table of arts and how a painting takes its place on the
// face of a wall block.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "core/records/entity_records.h"
#include "core/types.h"

namespace quarrow {

class GameRandom;
struct World;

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

// Whether the painting may hang where its record says: no block box reaches
// into it, the wall behind it is solid all over, and no painting of the list
// overlaps it but the one at skip (the painting itself, when listed).
bool canPaintingStay(const PaintingEntity& painting, World& world, std::span<const PaintingEntity> paintings,
                     std::optional<size_t> skip);

// The painting direction for a clicked block face; none for the top and bottom.
std::optional<uint8_t> paintingDirectionOfFace(uint8_t face);

// Hangs a painting on the wall block's side in the direction: one of the
// arts that fit, picked at random, with the store's next id. None when no
// art fits, and then nothing is drawn.
std::optional<EntityId> placePainting(World& world, BlockPos tile, uint8_t direction, GameRandom& random);

} // namespace quarrow
