// Piston power test, push rules, extension, retraction and the life of the
// moving-block records.
#include "core/blocks/pistons.h"

#include <algorithm>

#include "core/blocks/block_update.h"
#include "core/blocks/redstone.h"
#include "core/blocks/redstone_components.h"
#include "core/registry/block_ids.h"
#include "core/registry/block_table.h"
#include "core/world/tile_kinds.h"
#include "core/world/world.h"

namespace quarrow {

// Up while extend and retract make their block changes, and down for a moment inside
// clearBlockForPiston. It is one flag for the whole process, not one per World.
bool pistonBusy = false;

namespace {

// pistonBusy is cleared on every way out of an update.
struct BusyScope {
    BusyScope() { pistonBusy = true; }
    ~BusyScope() { pistonBusy = false; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;
};

bool isBase(uint8_t id) { return blockInfo(id).pistonBase; }

// A normal cube only passes on strong power, so it is asked about its own position; anything else
// is asked whether it gives power in direction d.
bool poweredFrom(World& world, BlockPos p, int d) {
    return isNormalCube(blockIdAt(world, p)) ? isStronglyPowered(world, p) : isProvidingPower(world, p, d);
}

// The base's front face never powers it; what would power the block above
// the base powers the base too.
bool isPistonPowered(World& world, BlockPos p, uint8_t facing) {
    // The facing is three bits of metadata, so 6 and 7 can arrive here. They are treated as 5,
    // which makes the probe toward x + 1 the skipped one.
    const uint8_t f = facing > 5 ? 5 : facing;
    struct Probe {
        int dx, dy, dz, d, skipFacing;
    };
    // The first six rows are the base's own neighbours, with skipFacing equal to the facing of
    // that side. The other six cover the base position itself and the five outer neighbours of the
    // block above; their -1 never equals f, so they are not skipped. A base facing up (1) ignores
    // the block directly above it but still asks the one two above.
    static constexpr Probe kProbes[] = {
        {0, -1, 0, 0, 0}, {0, 1, 0, 1, 1},  {0, 0, -1, 2, 2},  {0, 0, 1, 3, 3},  {1, 0, 0, 5, 5},   {-1, 0, 0, 4, 4},
        {0, 0, 0, 0, -1}, {0, 2, 0, 1, -1}, {0, 1, -1, 2, -1}, {0, 1, 1, 3, -1}, {-1, 1, 0, 4, -1}, {1, 1, 0, 5, -1},
    };
    static_assert(std::size(kProbes) == 12);
    for (const Probe& probe : kProbes) {
        if (probe.skipFacing == f) continue;
        if (poweredFrom(world, p.offset(probe.dx, probe.dy, probe.dz), probe.d)) return true;
    }
    return false;
}

// Blocks whose contents live in a tile record: moving the block would leave
// the record behind and lose what it holds.
bool holdsTileRecord(World& world, BlockPos p, uint8_t id) {
    // The listed ids refuse by id alone, whether or not a record exists at p yet. Other blocks are
    // left to holdsTileEntity.
    switch (id) {
    case block::kDispenser:
    case block::kNoteBlock:
    case block::kMobSpawner:
    case block::kChest:
    case block::kFurnace:
    case block::kBurningFurnace:
    case block::kJukebox: return true;
    default: break;
    }
    return holdsTileEntity(world, p);
}

void playPistonSound(World& world, BlockPos p, const char* name, float pitchSpan) {
    // A draw of 0.5 with a span of 0.25 gives 0.5 * 0.25 + 0.6 = 0.725.
    const float pitch = world.random.nextFloat() * pitchSpan + 0.6f; // drawn with or without a listener
    if (world.soundHook.present()) world.soundHook.playSound(name, {p.x + 0.5, p.y + 0.5, p.z + 0.5}, 0.5f, pitch);
}

// What a moving block carries: a block pushed out, a block pulled in, or the
// retracting base itself (the record's source).
enum class Move : uint8_t { Pushed, Pulled, RetractingBase };

// The moving block is set first and its record stored only if that worked, so a failed set leaves
// no new record. finishPistonMoveAt needs both halves: it places the carried block only where the
// moving block still stands.
Result<void> startMove(World& world, BlockPos q, uint8_t id, uint8_t metadata, uint8_t facing, Move move) {
    if (auto r = setBlockAndMetadata(world, q, block::kMovingPiston, metadata); !r) return r;
    const bool extending = move == Move::Pushed;
    const bool source = move == Move::RetractingBase;
    pistonMoveAt(world, q, PistonMove{0, 0, id, metadata, facing, extending, source});
    return kOk;
}

Result<void> extend(World& world, BlockPos base, uint8_t baseId, uint8_t f) {
    const BlockPos step = facingStep(f);
    // The extended bit goes in before anything moves, so an updatePiston call on this base during
    // the changes sees it as extended and does not start a second extension.
    writeMetadataQuiet(world, base, f | 8);
    BusyScope busy;

    BlockPos end = base + step;
    // Finds the position that takes the last moved block. The loop allows thirteen steps: twelve
    // blocks and the free space behind them. With one stone in front of the base, end stops at
    // base + 2 steps.
    for (int i = 0; i <= kMaxPushedBlocks; ++i) {
        if (chunkAt(world, end) == nullptr) break;
        const uint8_t id = blockIdAt(world, end);
        if (id == block::kAir) break;
        if (breaksWhenPushed(blockInfo(id).material)) {
            // The drops are queued while the block still stands, since the next call replaces it
            // with air.
            queueBlockDrops(world, end);
            if (auto r = setBlockAndMetadata(world, end, block::kAir, 0); !r) return r;
            break;
        }
        end = end + step;
    }

    // Works from the far end back to the base so that s is read before it is overwritten. With a
    // stone at base + 1 and air at base + 2, the stone moves to base + 2 first and the head then
    // takes base + 1. Going the other way would write the head over the stone before it was
    // copied.
    for (BlockPos q = end; q != base; q = q - step) {
        const BlockPos s = q - step;
        uint8_t id = blockIdAt(world, s);
        uint8_t metadata = blockMetadataAt(world, s);
        // The base itself stays put; in its place a head is sent out. The head's metadata is the
        // facing, plus 8 for a sticky base, so a sticky piston facing 3 gets 11.
        if (s == base && id == baseId) {
            id = block::kPistonHead;
            metadata = static_cast<uint8_t>(f | (baseId == block::kStickyPiston ? 8 : 0));
        }
        if (auto r = startMove(world, q, id, metadata, f, Move::Pushed); !r) return r;
    }

    if (chunkAt(world, base) != nullptr) {
        // Written again after the line has moved, so the notification that follows finds the base
        // in its extended state.
        writeMetadataQuiet(world, base, f | 8);
        if (auto r = notifyBlockChanged(world, base); !r) return r;
    }
    playPistonSound(world, base, "tile.piston.out", 0.25f);
    return kOk;
}

Result<void> pullIntoFront(World& world, BlockPos base, uint8_t f) {
    const BlockPos step = facingStep(f);
    const BlockPos front = base + step;
    const BlockPos pulled = front + step;
    // Id and metadata are read now because the pulled position becomes air before startMove puts
    // them in the record.
    const uint8_t id2 = blockIdAt(world, pulled);
    const uint8_t m2 = blockMetadataAt(world, pulled);
    if (!inHeightRange(pulled.y) || id2 == block::kAir) return clearBlockForPiston(world, front);
    if (id2 == block::kMovingPiston) {
        const PistonMove* pushing = findPistonMove(world, pulled);
        if (pushing != nullptr && pushing->facing == f && pushing->extending) {
            return finishPistonMoveAt(world, pulled); // a block this piston is still pushing lands at once
        }
    }
    const Material material = blockInfo(id2).material;
    // Only a retracted base may be pulled: an extended one would leave its
    // head behind and later clear whatever stands in front of it.
    const bool pullable = isPushable(world, pulled, BreakAllowed::No) &&
                          (isBase(id2) || (!breaksWhenPushed(material) && material != Material::Piston));
    // Nothing is pulled, but the head in front still has to go.
    if (!pullable) return clearBlockForPiston(world, front);
    if (auto r = setBlockAndMetadata(world, pulled, block::kAir, 0); !r) return r;
    // The moving block takes the head's position, so the head needs no separate clearing on this
    // path.
    return startMove(world, front, id2, m2, f, Move::Pulled);
}

Result<void> retract(World& world, BlockPos base, uint8_t baseId, uint8_t f) {
    const BlockPos front = base + facingStep(f);
    writeMetadataQuiet(world, base, f);
    BusyScope busy;

    // A record already at the front must be finished and erased first, because the steps below
    // clear that position or start a new move there.
    if (findPistonMove(world, front) != nullptr) {
        if (auto r = finishPistonMoveAt(world, front); !r) return r; // a head still extending lands at once
    }
    // The base turns into a moving block that carries itself with metadata f, without the extended
    // bit, and becomes a base again when the record is finished.
    if (auto r = startMove(world, base, baseId, f, f, Move::RetractingBase); !r) return r;
    if (baseId == block::kStickyPiston) {
        if (auto r = pullIntoFront(world, base, f); !r) return r;
    } else {
        if (auto r = clearBlockForPiston(world, front); !r) return r;
    }
    playPistonSound(world, base, "tile.piston.in", 0.15f);
    return kOk;
}

} // namespace

bool breaksWhenPushed(Material material) {
    // There is no default case, so a compiler that checks enum switches can point out a material
    // missing here.
    switch (material) {
    case Material::Fire:
    case Material::Leaves:
    case Material::Plants:
    case Material::Water:
    case Material::Lava:
    case Material::Snow:
    case Material::Pumpkin:
    case Material::Cactus:
    case Material::Circuits:
    case Material::Cake: return true;
    case Material::Air:
    case Material::Portal:
    case Material::Rock:
    case Material::Iron:
    case Material::Grass:
    case Material::Ground:
    case Material::Sand:
    case Material::Wood:
    case Material::Sponge:
    case Material::Cloth:
    case Material::Glass:
    case Material::Tnt:
    case Material::SnowBlock:
    case Material::Ice:
    case Material::Clay:
    case Material::Piston: return false;
    }
    return false;
}

bool isPushable(World& world, BlockPos p, BreakAllowed breakAllowed) {
    const uint8_t id = blockIdAt(world, p);
    if (id == block::kObsidian) return false;
    const BlockInfo& info = blockInfo(id);
    // A base is judged by its extended bit and the tile-record test alone; the hardness and
    // material rules below do not apply to it.
    if (info.pistonBase) {
        if (blockMetadataAt(world, p) & 8) return false;
    } else {
        if (info.hardness < 0) return false;
        // This answers before the tile-record test, so a breakable block counts as pushable
        // whenever breaking is allowed.
        if (breaksWhenPushed(info.material)) return breakAllowed == BreakAllowed::Yes;
        if (info.material == Material::Piston) return false; // the head
    }
    return !holdsTileRecord(world, p, id);
}

// A dry run of the line that extend will move; it changes nothing. Twelve pushable blocks followed
// by air succeed on the thirteenth step, while a thirteenth pushable block uses up the loop and
// gives false.
bool canExtendPiston(World& world, BlockPos p, uint8_t facing) {
    const BlockPos step = facingStep(facing);
    BlockPos q = p;
    for (int i = 0; i <= kMaxPushedBlocks; ++i) {
        q = q + step;
        // Neither the lowest nor the highest layer may take part, so a piston facing up at
        // kWorldHeight - 2 cannot extend.
        if (q.y < 1 || q.y > kWorldHeight - 2) return false;
        // A line that runs into a chunk not loaded would lose its last block.
        if (chunkAt(world, q) == nullptr) return false;
        const uint8_t id = blockIdAt(world, q);
        if (id == block::kAir) return true;
        if (!isPushable(world, q, BreakAllowed::Yes)) return false;
        if (breaksWhenPushed(blockInfo(id).material)) return true;
    }
    return false;
}

Result<void> updatePiston(World& world, BlockPos p) {
    const uint8_t id = blockIdAt(world, p);
    if (!isBase(id)) return kOk;
    const uint8_t m = blockMetadataAt(world, p);
    if (m == 7) return kOk; // retracted facing 7 never moves
    // The low three bits are the facing and bit 8 is the extended state: 11 means extended with
    // facing 3.
    const uint8_t f = m & 7;
    const bool extended = (m & 8) != 0;
    const bool powered = isPistonPowered(world, p, f);
    if (powered && !extended) {
        // A blocked piston stays retracted and remembers nothing; a later update has to test the
        // line again.
        if (!canExtendPiston(world, p, f)) return kOk;
        return extend(world, p, id, f);
    }
    if (!powered && extended) return retract(world, p, id, f);
    return kOk;
}

Result<void> finishPistonMoveAt(World& world, BlockPos p) {
    auto it = world.pistonMoves.find(p);
    if (it == world.pistonMoves.end()) return kOk;
    // Copied and erased before the block is set, so a nested call for p finds no record and cannot
    // place the block twice.
    const PistonMove move = it->second;
    world.pistonMoves.erase(it);
    // If something else has replaced the moving block, it stays and the carried block is dropped.
    if (blockIdAt(world, p) != block::kMovingPiston) return kOk;
    return setBlockAndMetadata(world, p, move.blockId, move.metadata);
}

Result<void> clearBlockForPiston(World& world, BlockPos p) {
    // Call this only inside a BusyScope: a successful call ends with pistonBusy true, and the
    // scope's destructor is what clears it.
    pistonBusy = false;
    if (auto r = setBlockAndMetadata(world, p, block::kAir, 0); !r) return r;
    pistonBusy = true;
    return kOk;
}

Result<void> advancePistonMoves(World& world, const PistonPushRequest& push) {
    world.finishedPistonPositions.clear();
    // This pass only advances and collects. Finishing erases from the map, and doing that here
    // would invalidate the iteration.
    for (auto& [pos, move] : world.pistonMoves) {
        // A move whose chunk is not loaded waits for it rather than losing its block.
        if (inHeightRange(pos.y) && getChunk(world, pos.x >> 4, pos.z >> 4) == nullptr) continue;
        // The moving block is gone, so the record is queued just to be erased; finishPistonMoveAt
        // places nothing for it.
        if (blockIdAt(world, pos) != block::kMovingPiston) {
            world.finishedPistonPositions.push_back(pos);
            continue;
        }
        move.previousProgress = move.progress;
        if (move.progress >= 1.0f) {
            if (push) push(pos, move, 1.0f, 0.25f); // the last push
            world.finishedPistonPositions.push_back(pos);
            continue;
        }
        move.progress = std::min(move.progress + 0.5f, 1.0f);
        // A normal step asks for 0.5 + 0.0625 = 0.5625. Only extending moves push here, whereas
        // the last push above is made for retracting ones too.
        if (push && move.extending) push(pos, move, move.progress, (move.progress - move.previousProgress) + 0.0625f);
    }
    for (BlockPos pos : world.finishedPistonPositions) {
        if (auto r = finishPistonMoveAt(world, pos); !r) return r;
        world.pistonMoves.erase(pos);
    }
    world.finishedPistonPositions.clear();
    return kOk;
}

} // namespace quarrow
