#include "tile_lists.h"

#include <algorithm>

#include "core/registry/block_table.h"
#include "core/registry/item_table.h"

namespace quarrow::art {

namespace {

// Tiles the mesher and the icon code choose by id and metadata.
constexpr int kNamedTerrainTiles[] = {
    3,   68,  38,  52,  53,  132, 133,                        // grass sides, leaves
    116, 117,                                                 // spruce and birch bark
    15,  63,  79,  11,  39,  56,  55,  13,  12,  29,  28, 73, // sprites
    46,  44,  61,                                             // dispenser and furnace fronts
    176, 208, 192, 16,                                        // slab kinds
    27,  41,  42,  57,  58,                                   // chest fronts and backs
    86,  87,  88,  89,  90,  91,  92,  93,  94,  95,          // farmland, crop stages
    81,  82,  97,  98,                                        // door halves
    112, 128, 163, 179, 195,                                  // rails
    164, 165,                                                 // redstone dust
    99,  115, 96,                                             // torches, lever
    106, 107, 108, 109, 110,                                  // pistons
    131, 147,                                                 // repeaters
    119, 120, 121, 122, 123, 124,                             // pumpkin faces, cake
    134, 135, 149, 150, 151, 152,                             // bed
    240, 241, 242, 243, 244, 245, 246, 247, 248, 249,         // crack stages
};

} // namespace

std::vector<int> usedTerrainTiles() {
    std::vector<int> tiles(std::begin(kNamedTerrainTiles), std::end(kNamedTerrainTiles));
    for (int id = 1; id < kBlockKindCount; ++id)
        for (uint8_t t : blockTable[size_t(id)].faceTextures) tiles.push_back(t);
    for (int m = 1; m < 16; ++m) tiles.push_back(113 + ((~m & 7) << 4) + ((~m & 8) >> 3)); // wool colours
    std::sort(tiles.begin(), tiles.end());
    tiles.erase(std::unique(tiles.begin(), tiles.end()), tiles.end());
    return tiles;
}

std::vector<int> usedItemTiles() {
    std::vector<int> tiles;
    for (const ItemInfo& row : itemTable)
        if (row.icon) tiles.push_back(*row.icon);
    for (int d = 0; d < 16; ++d) tiles.push_back(78 + 16 * (d % 8) + (d / 8) % 2); // dyes by damage
    std::sort(tiles.begin(), tiles.end());
    tiles.erase(std::unique(tiles.begin(), tiles.end()), tiles.end());
    return tiles;
}

} // namespace quarrow::art
