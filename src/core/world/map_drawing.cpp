/*
 * Turns loaded chunks into map pixels and places the markers over them. redrawMapStripe works out
 * the holder's pixel and the radius, then gives each selected column to redrawColumn, which walks
 * the rows in rising z because a pixel's shade comes from its height against the row before. In
 * the overworld a pixel sums up columnTop over a square of blocks; in the nether it comes from the
 * coordinates alone. The picture, the counter and the markers all live in the MapData passed in,
 * so nothing is kept here between calls.
 */
#include "core/world/map_drawing.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <utility>

#include "core/registry/block_ids.h"
#include "core/registry/block_table.h"
#include "core/saturate.h"
#include "core/world/chunk.h"
#include "core/world/world.h"

namespace quarrow {

namespace {

// Must equal what materialColor returns for water, since shadeOf uses it to choose shading by
// depth instead of slope.
constexpr uint8_t kWaterColor = 12;
constexpr int kLowestLiquidDepthProbe = 2;

// Colour 0 means nothing to draw, and columnTop looks through such blocks to the one below. The
// highest colour is 13, so colour times 4 plus a shade is at most 54 and fits the stored byte.
uint8_t materialColor(Material m) {
    switch (m) {
    case Material::Air:
    case Material::Fire:
    case Material::Portal:
    case Material::Glass:
    case Material::Circuits:
    case Material::Cake: return 0;
    case Material::Grass: return 1;
    case Material::Sand: return 2;
    case Material::Sponge:
    case Material::Cloth: return 3;
    case Material::Tnt:
    case Material::Lava: return 4;
    case Material::Ice: return 5;
    case Material::Iron: return 6;
    case Material::Leaves:
    case Material::Plants:
    case Material::Pumpkin:
    case Material::Cactus: return 7;
    case Material::Snow:
    case Material::SnowBlock: return 8;
    case Material::Clay: return 9;
    case Material::Ground: return 10;
    case Material::Rock:
    case Material::Piston: return 11;
    case Material::Water: return 12;
    case Material::Wood: return 13;
    }
    return 0;
}

uint8_t blockColor(uint8_t id) { return materialColor(blockInfo(id).material); }

struct Pixel {
    uint8_t blockId = block::kAir;
    double height = 0;
    int depth = 0;
};

// The top block of one block column with a colour, and the liquid's depth there.
struct ColumnTop {
    // One above the block's y. It stays 0 for a chunk that isn't loaded or a column without any
    // coloured block.
    int height = 0;
    uint8_t blockId = block::kAir;
    int depth = 0;
};

ColumnTop columnTop(World& world, int32_t bx, int32_t bz, const MapColumnRules& rules) {
    ColumnTop top;
    Chunk* chunk = chunkAt(world, {bx, 0, bz});
    if (chunk == nullptr) return top;
    const int h = chunk->heightMap[static_cast<size_t>(columnIndex(bx, bz))];
    if (h == 0) {
        top.height = 1;
        return top;
    }
    // The clamp matters when the height-map value equals the world height and scanStart is 0. With
    // a value of 64 the server rules start at y 63 and the client rules at 64.
    for (int y = std::min(h + rules.scanStart, kWorldHeight - 1); y >= 0; --y) {
        const uint8_t id = chunk->blockAt(blockIndexOf({bx, y, bz}));
        if (blockColor(id) == 0) continue;
        top.height = y + 1;
        top.blockId = id;
        if (isLiquidMaterial(blockInfo(id).material)) {
            int below = 0;
            // Water with its top at y 62 over a solid block at 59 gives depth 3 when counting
            // starts below the top, and 4 when it starts at the top.
            for (int yy = rules.depthCountsTop ? y : y - 1; yy >= kLowestLiquidDepthProbe; --yy) {
                if (!isLiquidMaterial(blockInfo(chunk->blockAt(blockIndexOf({bx, yy, bz}))).material)) break;
                ++below;
            }
            top.depth = 1 + below;
        }
        return top;
    }
    return top;
}

Pixel overworldPixel(World& world, int32_t bx0, int32_t bz0, int s, const MapColumnRules& rules) {
    std::array<int, 256> counts{};
    int heights = 0, depth = 0;
    for (int i = 0; i < s; ++i) {
        for (int j = 0; j < s; ++j) {
            const ColumnTop top = columnTop(world, bx0 + i, bz0 + j, rules);
            heights += top.height;
            depth += top.depth;
            // Unloaded columns vote too, as air, and add height 0, so they can win the pixel or
            // pull its average down.
            ++counts[top.blockId];
        }
    }
    Pixel px;
    // The most common block wins; max_element keeps the first of equal maxima, the lowest id.
    px.blockId = static_cast<uint8_t>(std::distance(counts.begin(), std::ranges::max_element(counts, std::less{})));
    px.height = static_cast<double>(heights) / (s * s);
    // Whole-number division: depths 1, 1, 1 and 0 in a 2 by 2 square average to 0.
    px.depth = depth / (s * s);
    return px;
}

// The nether is drawn as a fixed pattern of stone and dirt.
Pixel netherPixel(int32_t bx, int32_t bz) {
    // Unsigned arithmetic, so the products may wrap without undefined behaviour. One bit of the
    // result picks the block.
    uint32_t v = static_cast<uint32_t>(bx) + static_cast<uint32_t>(bz) * 231871u;
    v = (v * 1926993u + 11u) * v;
    return {(v >> 20 & 1u) != 0 ? block::kStone : block::kDirt, 100, 0};
}

uint8_t shadeOf(uint8_t color, const Pixel& p, double previousHeight, int x, int z, int s) {
    if (color == kWaterColor) {
        // The chequer term blends neighbouring shades: depth 4 gives 0.4 or 0.6, so shades 2 and 1
        // alternate, while depth 10 gives at least 1.0 and shade 0 throughout.
        const double v = p.depth * 0.1 + ((x + z) & 1) * 0.2;
        return v < 0.5 ? 2 : v > 0.9 ? 0 : 1;
    }
    // The slope counts for less as a pixel covers more blocks. At s 4 a rise of one block gives
    // 0.5, then 0.3 or 0.7 after the chequer term, so shades 1 and 2 alternate; level ground stays
    // at 1.
    const double v = (p.height - previousHeight) * 4.0 / (s + 4) + ((((x + z) & 1)) - 0.5) * 0.4;
    return v > 0.6 ? 2 : v < -0.6 ? 0 : 1;
}

// What stays fixed for all columns of one pass. It holds references to the caller's objects, so it
// must not outlive the call.
struct Stripe {
    World& world;
    MapData& map;
    const MapColumnRules& rules;
    bool nether;
    int s;
    int radius;
    int px, pz;
};

// One column of the picture; the range of rows that changed, lowest > highest for none.
std::pair<int, int> redrawColumn(const Stripe& e, int x) {
    int lowest = 255, highest = 0;
    double previousHeight = 0;
    // The first block of the pixel, with pixel 64 at the centre. For centre 128, s 8 and x 70 this
    // is (16 + 6) * 8 = 176.
    const int32_t bx0 = (e.map.xCenter / e.s + x - 64) * e.s;
    const int r = e.radius;
    // Starts above the rows that can be drawn: the first row visited is always skipped below and
    // only supplies previousHeight for the next.
    for (int z = std::max(e.pz - r - 1, -1); z <= std::min(e.pz + r - 1, kMapSize - 1); ++z) {
        const int d2 = (x - e.px) * (x - e.px) + (z - e.pz) * (z - e.pz);
        // The outer ring is drawn on alternate pixels only, which softens the rim. With r 16, a
        // squared distance of 225 exceeds 196, so that pixel is stored only if x + z is odd.
        const bool edge = d2 > (r - 2) * (r - 2);
        const int32_t bz0 = (e.map.zCenter / e.s + z - 64) * e.s;
        const Pixel p = e.nether ? netherPixel(bx0, bz0) : overworldPixel(e.world, bx0, bz0, e.s, e.rules);
        const uint8_t color = blockColor(p.blockId);
        const uint8_t shade = shadeOf(color, p, previousHeight, x, z, e.s);
        // Must come before the skip, or the next row would be shaded against a height from further
        // back.
        previousHeight = p.height;
        if (z < 0 || d2 >= r * r || (edge && ((x + z) & 1) == 0)) continue;
        const auto value = static_cast<uint8_t>(color * 4 + shade);
        uint8_t& stored = e.map.colors[static_cast<size_t>(z * kMapSize + x)];
        if (stored == value) continue;
        stored = value;
        lowest = std::min(lowest, z);
        highest = std::max(highest, z);
    }
    return {lowest, highest};
}

} // namespace

void rebuildMapMarkers(MapData& map, float holderYaw, Dimension holderDimension, std::span<const Vec3> carriers) {
    map.decorations.clear();
    const float turned = holderYaw * 16.0f / 360.0f;
    // Sixteenths of a full turn: yaw 90 gives 4. The step through int32_t is needed because
    // converting a negative float straight to an unsigned type is undefined.
    uint8_t rotation = static_cast<uint8_t>(static_cast<int32_t>(static_cast<double>(turned) + 0.5));
    if (map.dimension == Dimension::Nether) {
        // In the nether the markers spin.
        const uint32_t k = static_cast<uint32_t>(map.updateCounter / 10);
        rotation = static_cast<uint8_t>(((k * (k * 108401u + 121u)) >> 15) & 15u);
    }
    // Tested after the clear, so markers left from an earlier call don't linger.
    if (map.dimension != holderDimension) return;
    const float pixel = static_cast<float>(1 << map.scale);
    for (const Vec3& at : carriers) {
        const float dx = static_cast<float>(at.x - map.xCenter) / pixel;
        const float dz = static_cast<float>(at.z - map.zCenter) / pixel;
        if (std::fabs(dx) > 64 || std::fabs(dz) > 64) continue;
        // Positions are in half pixels from the centre: dx 10.3 becomes 21.
        map.decorations.push_back({0, static_cast<int8_t>(static_cast<int32_t>(2 * dx + 0.5f)),
                                   static_cast<int8_t>(static_cast<int32_t>(2 * dz + 0.5f)), rotation});
    }
}

MapRedraw redrawMapStripe(World& world, MapData& map, Vec3 holderPos, const MapColumnRules& rules) {
    Stripe e{world, map, rules, map.dimension == Dimension::Nether, 1 << map.scale, 0, 0, 0};
    // In pixels, so a map with more blocks per pixel redraws a smaller circle: 128 at s 1, 16 at s
    // 8.
    e.radius = (e.nether ? 64 : 128) / e.s;
    e.px = floorToInt(holderPos.x - map.xCenter) / e.s + 64;
    e.pz = floorToInt(holderPos.z - map.zCenter) / e.s + 64;
    ++map.updateCounter;
    MapRedraw redraw;
    for (int x = std::max(e.px - e.radius + 1, 0); x <= std::min(e.px + e.radius - 1, kMapSize - 1); ++x) {
        // A counter of 17 selects columns 1, 17, 33 and so on. Sixteen calls in a row cover every
        // column within reach.
        if ((x & 15) != (map.updateCounter & 15)) continue;
        const auto [lowest, highest] = redrawColumn(e, x);
        if (lowest > highest) continue;
        map.modified = true;
        redraw.columns[redraw.count++] = {x, lowest, highest};
    }
    return redraw;
}

} // namespace quarrow
