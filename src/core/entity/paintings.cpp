/*
 * Hangs paintings on walls and takes them down again once their place no longer holds.
 * paintingSetFacing turns a wall block, direction and art into a centre and a thin box, and
 * canPaintingStay judges that stored geometry, so the first must have run before the second.
 * placePainting runs the pair over each art to gather the candidates; tickPaintings repeats the
 * test from time to time and swaps a failed painting for a dropped item.
 */
#include "core/entity/paintings.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/entity/item_drops.h"
#include "core/log.h"
#include "core/random.h"
#include "core/records/entity_store.h"
#include "core/registry/block_table.h"
#include "core/registry/item_ids.h"
#include "core/saturate.h"
#include "core/world/collision.h"
#include "core/world/world.h"

namespace quarrow {

// A record stores its art as a row number, so moving rows changes the art of paintings that hold
// one. Each width and height must be a multiple of 16, because wallIsSolid divides by 16 to count
// blocks.
constexpr std::array<PaintingArt, kPaintingArtCount> paintingArts = {{
    {"Kebab", 16, 16, 0, 0},
    {"Aztec", 16, 16, 16, 0},
    {"Alban", 16, 16, 32, 0},
    {"Aztec2", 16, 16, 48, 0},
    {"Bomb", 16, 16, 64, 0},
    {"Plant", 16, 16, 80, 0},
    {"Wasteland", 16, 16, 96, 0},
    {"Pool", 32, 16, 0, 32},
    {"Vornett", 32, 16, 32, 32},
    {"Sea", 32, 16, 64, 32},
    {"Sunset", 32, 16, 96, 32},
    {"Creebet", 32, 16, 128, 32},
    {"Wanderer", 16, 32, 0, 64},
    {"Graham", 16, 32, 16, 64},
    {"Match", 32, 32, 0, 128},
    {"Bust", 32, 32, 32, 128},
    {"Stage", 32, 32, 64, 128},
    {"Void", 32, 32, 96, 128},
    {"SkullAndRoses", 32, 32, 128, 128},
    {"Fighters", 64, 32, 0, 96},
    {"Pointer", 64, 64, 0, 192},
    {"Pigscene", 64, 64, 64, 192},
    {"BurningSkull", 64, 64, 128, 192},
    {"Skeleton", 64, 48, 192, 64},
    {"DonkeyKong", 64, 48, 192, 112},
}};

std::optional<uint8_t> findPaintingArt(std::string_view name) {
    for (size_t i = 0; i < paintingArts.size(); ++i) {
        if (paintingArts[i].name == name) return static_cast<uint8_t>(i);
    }
    return std::nullopt;
}

namespace {

constexpr float kWallOffset = 0.5625f; // from the wall block's centre to the painting's face
constexpr double kThinHalf = 1.0 / 64; // half the painting's depth
constexpr double kInset = 0.00625;     // boxes of paintings on neighbouring blocks do not touch

// Half a block for the even sizes, so that the art centres on a block edge.
float evenOffset(uint8_t pixels) { return pixels == 32 || pixels == 64 ? 0.5f : 0.0f; }

bool blocksReachInto(World& world, const Box& box) {
    std::vector<Box> boxes;
    getCollidingBoxes(world, box, boxes);
    for (const Box& b : boxes) {
        if (b.intersects(box)) return true;
    }
    return false;
}

// The blocks behind the painting, a column per block of its width and a row per block of its height.
bool wallIsSolid(World& world, const PaintingEntity& p) {
    const PaintingArt& a = paintingArts[p.art];
    const bool alongX = p.direction == 0 || p.direction == 2;
    // Works back from the centre to the lowest block: a 32 pixel wide art of direction 0 hung on x
    // 10 is centred at 10.0, so first is floor(10.0 - 1.0) = 9 and columns 9 and 10 are tested.
    // The depth comes from tile instead, as the centre lies in front of the wall.
    const int32_t first = floorToInt<int32_t>((alongX ? p.pos.x : p.pos.z) - a.width / 32.0);
    const int32_t bottom = floorToInt<int32_t>(p.pos.y - a.height / 32.0);
    for (int32_t i = 0; i < a.width / 16; ++i) {
        for (int32_t j = 0; j < a.height / 16; ++j) {
            const BlockPos b =
                alongX ? BlockPos{first + i, bottom + j, p.tile.z} : BlockPos{p.tile.x, bottom + j, first + i};
            if (!isSolidMaterial(blockInfo(blockIdAt(world, b)).material)) return false;
        }
    }
    return true;
}

} // namespace

bool canPaintingStay(const PaintingEntity& painting, World& world, std::span<const PaintingEntity> paintings,
                     std::optional<size_t> skip) {
    if (blocksReachInto(world, painting.box) || !wallIsSolid(world, painting)) return false;
    for (size_t i = 0; i < paintings.size(); ++i) {
        // A listed painting overlaps its own box, so without this the check in tickPaintings would
        // fail for each one.
        if (skip && *skip == i) continue;
        if (paintings[i].box.intersects(painting.box)) return false;
    }
    return true;
}

void paintingSetFacing(PaintingEntity& painting, BlockPos tile, uint8_t direction, uint8_t art) {
    // A bad direction or art ends the process, so values from outside must be checked before the
    // call.
    if (direction > 3 || art >= paintingArts.size()) {
        logError("a painting was hung with no such direction or art");
        std::abort();
    }
    const PaintingArt& a = paintingArts[art];
    const float xo = evenOffset(a.width), yo = evenOffset(a.height);
    float x = static_cast<float>(tile.x) + 0.5f;
    float y = static_cast<float>(tile.y) + 0.5f + yo;
    float z = static_cast<float>(tile.z) + 0.5f;
    // The depth axis moves the centre out of the wall, to -z, -x, +z or +x. The half-block shift
    // turns along with it, so the extra column of an even width falls on the same side for whoever
    // faces the art.
    switch (direction) {
    case 0:
        z -= kWallOffset;
        x -= xo;
        break;
    case 1:
        x -= kWallOffset;
        z += xo;
        break;
    case 2:
        z += kWallOffset;
        x += xo;
        break;
    default:
        x += kWallOffset;
        z -= xo;
        break;
    }
    const double halfWidth = a.width / 32.0, halfHeight = a.height / 32.0;
    const bool alongX = direction == 0 || direction == 2;
    // Across its depth the box reaches 1/64 - 0.00625 = 0.009375 either way from a centre 0.0625
    // in front of the wall block's surface, so it stays clear of that block.
    const double hx = (alongX ? halfWidth : kThinHalf) - kInset;
    const double hy = halfHeight - kInset;
    const double hz = (alongX ? kThinHalf : halfWidth) - kInset;
    painting.pos = {x, y, z};
    painting.box = {x - hx, y - hy, z - hz, x + hx, y + hy, z + hz};
    painting.tile = tile;
    painting.direction = direction;
    painting.art = art;
    painting.entityId = 0;
    painting.stayCheckCounter = 0;
}

std::optional<uint8_t> paintingDirectionOfFace(uint8_t face) {
    switch (face) {
    case 2: return 0;
    case 4: return 1;
    case 3: return 2;
    case 5: return 3;
    default: return std::nullopt;
    }
}

std::optional<EntityId> placePainting(World& world, BlockPos tile, uint8_t direction, GameRandom& random) {
    EntityStore& store = world.entities;
    std::vector<uint8_t> fitting;
    PaintingEntity painting;
    for (uint8_t art = 0; art < paintingArts.size(); ++art) {
        paintingSetFacing(painting, tile, direction, art);
        if (canPaintingStay(painting, world, store.paintings, std::nullopt)) fitting.push_back(art);
    }
    if (fitting.empty()) return std::nullopt;
    const uint8_t art = fitting[static_cast<size_t>(random.nextInt(static_cast<int32_t>(fitting.size())))];
    // The scratch record still holds the last art tried, so it is set again for the picked one.
    // The id is taken only after this, so a failed attempt uses none up.
    paintingSetFacing(painting, tile, direction, art);
    painting.entityId = store.takeEntityId();
    store.paintings.push_back(painting);
    return painting.entityId;
}

Result<void> tickPaintings(World& world) {
    std::vector<PaintingEntity>& paintings = world.entities.paintings;
    // Going backwards, an erase shifts only paintings already visited, and the lower indexes stay
    // valid.
    for (size_t i = paintings.size(); i-- > 0;) {
        PaintingEntity& p = paintings[i];
        // The counter climbs from 0 to the period and the next tick checks, so checks lie one tick
        // more than the period apart.
        if (p.stayCheckCounter != kPaintingCheckPeriod) {
            ++p.stayCheckCounter;
            continue;
        }
        p.stayCheckCounter = 0;
        if (canPaintingStay(p, world, paintings, i)) continue;
        // Copied first, because the erase leaves p referring to another painting or to none.
        const Vec3 at = p.pos;
        paintings.erase(paintings.begin() + static_cast<std::ptrdiff_t>(i));
        if (auto r = dropItemAt(world.entities, at, ItemStack::of(item::kPainting, 1), world.random); !r) return r;
    }
    return kOk;
}

} // namespace quarrow
