#include "core/player/beds.h"

#include "core/registry/block_ids.h"
#include "core/registry/block_table.h"
#include "core/world/world.h"

namespace quarrow {

namespace {

// The foot area's low corner from the head, by (facing XOR 2) AND 3.
constexpr int32_t kFootAreaDx[4] = {-1, -2, -1, 0};
constexpr int32_t kFootAreaDz[4] = {0, -1, -2, -1};

bool airAt(World& world, BlockPos p) { return p.y >= kWorldHeight || blockIdAt(world, p) == block::kAir; }

bool standable(World& world, BlockPos p) {
    if (chunkAt(world, below(p)) == nullptr) return false; // a missing chunk gives no floor
    return isOpaqueCube(blockIdAt(world, below(p))) && airAt(world, p) && airAt(world, above(p));
}

// The 3 by 3 columns from (x0, z0), x outer.
std::optional<BlockPos> searchArea(World& world, int32_t x0, int32_t y, int32_t z0, bool& skip) {
    for (int32_t x = x0; x < x0 + 3; ++x) {
        for (int32_t z = z0; z < z0 + 3; ++z) {
            const BlockPos p{x, y, z};
            if (!standable(world, p)) continue;
            if (!skip) return p;
            skip = false;
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<BlockPos> findBedSpawnSpot(World& world, BlockPos head, SkipFirst skipFirst) {
    if (!inHeightRange(head.y) || blockIdAt(world, head) != block::kBed) return std::nullopt;
    if (head.y < 1) return std::nullopt;
    bool skip = skipFirst == SkipFirst::Yes;
    if (auto spot = searchArea(world, head.x - 1, head.y, head.z - 1, skip)) return spot;
    const auto row = static_cast<size_t>(((blockMetadataAt(world, head) & 3) ^ 2) & 3);
    return searchArea(world, head.x + kFootAreaDx[row], head.y, head.z + kFootAreaDz[row], skip);
}

} // namespace quarrow
