// The tiles of the two atlases that the client draws: every face tile of the
// block table and icon of the item table, and the tiles the block mesher and
// the icon code name beyond them (grass overlay, leaf variants, wool colours,
// chest halves, crop stages, crack stages and the like).
#pragma once

#include <vector>

namespace quarrow::art {

std::vector<int> usedTerrainTiles();
std::vector<int> usedItemTiles();

// Tiles the colour maps or a fixed colour tint, drawn in grey: grass top,
// grass side overlay, tall grass, fern, the two leaf tiles of each kind, and
// the redstone dust the mesher colours by its power.
inline constexpr int kTintedTerrainTiles[] = {0, 38, 39, 56, 52, 53, 132, 133, 164, 165};

} // namespace quarrow::art
