/*
 * Puts a player to bed, wakes them again and finds a place beside the bed to stand. placeInBed
 * shrinks the player and remembers the head block in bedPosition; wakeUpPlayer restores the size
 * and uses that position to free the bed and call findBedSpawnSpot. Directions come from the
 * facing bits in the bed's metadata, turned into a table row by directionRow.
 */
#include "core/entity/bed_rest.h"

#include "core/blocks/block_update.h"
#include "core/records/player_entity.h"
#include "core/registry/block_ids.h"
#include "core/registry/block_table.h"
#include "core/world/world.h"

namespace quarrow {

namespace {

// From the foot toward the head, by (facing XOR 2) AND 3.
constexpr int32_t kHeadDx[4] = {0, 1, 0, -1};
constexpr int32_t kHeadDz[4] = {-1, 0, 1, 0};
// The foot area's low corner from the head, by (facing XOR 2) AND 3.
constexpr int32_t kFootAreaDx[4] = {-1, -2, -1, 0};
// Each corner is the foot's offset from the head less 1 on both axes, which centres the area on
// the foot. In row 2 the foot is at (0, -1), so the corner is (-1, -2).
constexpr int32_t kFootAreaDz[4] = {0, -1, -2, -1};

constexpr double kLyingSize = 0.2; // width and height of a player in bed
constexpr double kBedTop = 0.9375;
constexpr float kLyingOffset = 1.8f;

// Facing 0 gives row 2, where the head lies toward +z; facing 1 gives row 3, toward -x. All four
// tables share this row order and must be changed together.
size_t directionRow(uint8_t metadata) { return static_cast<size_t>(((metadata & kBedFacingMask) ^ 2) & 3); }

// Above the world counts as air, so the height test comes first and the block is not looked up
// there.
bool airAt(World& world, BlockPos p) { return p.y >= kWorldHeight || blockIdAt(world, p) == block::kAir; }

bool standable(World& world, BlockPos p) {
    if (chunkAt(world, below(p)) == nullptr) return false; // a missing chunk gives no floor
    return isOpaqueCube(blockIdAt(world, below(p))) && airAt(world, p) && airAt(world, above(p));
}

// The 3 by 3 columns from (x0, z0), x outer.
std::optional<BlockPos> searchArea(World& world, int32_t x0, int32_t y, int32_t z0, bool& skip) {
    // The skip flag is the caller's and is cleared by the first standable cell, so it passes over
    // one cell in total even when two areas are searched in turn.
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

BlockPos bedHeadFrom(BlockPos p, uint8_t metadata) {
    const size_t row = directionRow(metadata);
    return p.offset(kHeadDx[row], 0, kHeadDz[row]);
}

BlockPos bedFootFrom(BlockPos head, uint8_t metadata) {
    const size_t row = directionRow(metadata);
    return head.offset(-kHeadDx[row], 0, -kHeadDz[row]);
}

void placeInBed(PlayerEntity& player, World& world, BlockPos head) {
    player.base.width = kLyingSize;
    player.base.height = kLyingSize;
    player.lyingOffsetX = player.lyingOffsetZ = 0;
    double x = head.x + 0.5, z = head.z + 0.5;
    // A position outside the height range does not count as a missing chunk. When the chunk really
    // is missing the facing is unknown, and the player lies at the block's centre with no offset.
    const bool chunkMissing = inHeightRange(head.y) && chunkAt(world, head) == nullptr;
    if (!chunkMissing) {
        // Outside the world the facing reads as 0.
        switch (blockMetadataAt(world, head) & kBedFacingMask) {
        // The player is placed near the head end of the block, and the offset points from the head
        // toward the foot. For facing 0 the foot is toward -z, hence 0.9 and a negative offset.
        case 0:
            z = head.z + 0.9;
            player.lyingOffsetZ = -kLyingOffset;
            break;
        case 1:
            x = head.x + 0.1;
            player.lyingOffsetX = kLyingOffset;
            break;
        case 2:
            z = head.z + 0.1;
            player.lyingOffsetZ = kLyingOffset;
            break;
        default:
            x = head.x + 0.9;
            player.lyingOffsetX = -kLyingOffset;
            break;
        }
    }
    // With the head at y = 64 this gives 64 + 0.9375 - 0.2 = 64.7375.
    player.base.pos = {x, head.y + kBedTop - kLyingSize, z};
    player.base.motion = {};
    player.sleeping = true;
    player.sleepTimer = 0;
    player.bedPosition = head;
}

Result<void> wakeUpPlayer(PlayerEntity& player, World& world, WakeImmediately immediately, SetSpawn setSpawn) {
    player.base.width = kPlayerWidth;
    player.base.height = kPlayerHeight;
    player.stepOffset = 0;
    // If the bed is gone, the player wakes where they lie and no metadata is written.
    if (player.bedPosition && inHeightRange(player.bedPosition->y) &&
        blockIdAt(world, *player.bedPosition) == block::kBed) {
        const BlockPos bed = *player.bedPosition;
        // Only the occupied bit is cleared; the facing must survive because findBedSpawnSpot reads
        // it next.
        const auto metadata = static_cast<uint8_t>(blockMetadataAt(world, bed) & ~kBedOccupied & 0xF);
        if (auto r = setBlockMetadata(world, bed, metadata); !r) return r;
        if (auto spot = findBedSpawnSpot(world, bed, SkipFirst::No)) {
            player.base.pos = {spot->x + 0.5, spot->y + 0.1, spot->z + 0.5};
        } else {
            // With no free spot around the bed, the player is put on top of it.
            player.base.pos = {bed.x + 0.5, bed.y + 1.1, bed.z + 0.5};
        }
    }
    player.sleeping = false;
    player.sleepTimer = immediately == WakeImmediately::Yes ? 0 : kFullSleepTimer;
    if (setSpawn == SetSpawn::Yes) player.spawnPoint = player.bedPosition;
    return kOk;
}

std::optional<BlockPos> findBedSpawnSpot(World& world, BlockPos head, SkipFirst skipFirst) {
    if (!inHeightRange(head.y) || blockIdAt(world, head) != block::kBed) return std::nullopt;
    // Standing at y = 0 would need a floor at y = -1, below the world.
    if (head.y < 1) return std::nullopt;
    bool skip = skipFirst == SkipFirst::Yes;
    // The area around the head is searched before the one around the foot, both at the bed's own
    // level.
    if (auto spot = searchArea(world, head.x - 1, head.y, head.z - 1, skip)) return spot;
    const size_t row = directionRow(blockMetadataAt(world, head));
    return searchArea(world, head.x + kFootAreaDx[row], head.y, head.z + kFootAreaDz[row], skip);
}

} // namespace quarrow
