/*
 * Turns one block into triangles, reading its surroundings through a snapshot of 3 x 3 chunks.
 * meshBlock picks a shape by render type; cubes go to meshFullCube, which for each face asks
 * shouldDrawFace whether it shows, takes its tile from cubeTiles and its light from
 * smoothFaceLight or a single cell, and adds a quad. Faces are numbered 0 to 5 in the order of
 * kFaceTable throughout, and tests such as face <= 1 rely on it. The chunk snapshot has to be
 * built before any of this, and light samples may be kept in the cache it carries.
 */
#include "client/render/block_mesher.h"

#include <vector>

#include "client/render/block_shapes.h"
#include "client/render/block_tint.h"
#include "client/render/mesher_detail.h"
#include "core/registry/block_ids.h"
#include "core/registry/block_table.h"
#include "core/world/chunk.h"
#include "core/world/light.h"
#include "core/world/world.h"

namespace quarrow {

// The order is -y, +y, -z, +z, -x, +x, the same numbers that metadata uses for a block's front.
// Corners run counter-clockwise seen from outside, so changing their order would turn a face away.
// On the sides they go bottom, top, top, bottom, which faceUvs and smoothFaceLight's results
// follow corner by corner.
const std::array<FaceInfo, 6> kFaceTable = {{
    {0.5f, {0, -1, 0}, {{{1, 0, 0}, {1, 0, 1}, {0, 0, 1}, {0, 0, 0}}}, 0, 0, 2, true},
    {1.0f, {0, 1, 0}, {{{1, 1, 1}, {1, 1, 0}, {0, 1, 0}, {0, 1, 1}}}, 1, 0, 2, false},
    {0.8f, {0, 0, -1}, {{{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}}, 2, 0, 1, false},
    {0.8f, {0, 0, 1}, {{{1, 0, 1}, {1, 1, 1}, {0, 1, 1}, {0, 0, 1}}}, 3, 0, 1, false},
    {0.6f, {-1, 0, 0}, {{{0, 0, 1}, {0, 1, 1}, {0, 1, 0}, {0, 0, 0}}}, 4, 2, 1, false},
    {0.6f, {1, 0, 0}, {{{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {1, 0, 1}}}, 5, 2, 1, false},
}};

namespace {

using namespace mesher;

constexpr uint8_t kGrassOverlayTile = 38;
constexpr uint8_t kGrassSideTile = 3;
constexpr uint8_t kSnowyGrassSideTile = 68;

// Materials that let smooth lighting through: air, fire, portal, plants,
// snow layers and circuits.
inline bool occludes(uint8_t id) {
    switch (blockInfo(id).material) {
    case Material::Air:
    case Material::Fire:
    case Material::Portal:
    case Material::Plants:
    case Material::Snow:
    case Material::Circuits: return false;
    default: return true;
    }
}

// Packs what smooth lighting needs of a cell into one byte: the light level in the low four bits
// and the occluder flag above them.
inline uint8_t computeSample(const ChunkCache& cache, BlockPos p) {
    return static_cast<uint8_t>(renderLight(cache, p) | (occludes(idAt(cache, p)) ? LightCache::kOccluder : 0));
}

// Fills the light cache on demand. Slots are keyed by the position relative to the middle chunk,
// not by the chunk itself, so bytes left from another chunk or from before a block change would be
// taken for current ones.
inline uint8_t sampleByte(const ChunkCache& cache, BlockPos p) {
    LightCache* light = cache.lightCache;
    if (light == nullptr) return computeSample(cache, p);
    // Index 0 is the column just outside the middle chunk. For chunk 2, which starts at x = 32, x
    // = 31 gives 0 and x = 48 gives 17. Smaller values wrap to huge unsigned numbers and fail the
    // range test below.
    const uint32_t xi = static_cast<uint32_t>(p.x) - static_cast<uint32_t>((cache.baseChunkX + 1) * 16 - 1);
    const uint32_t zi = static_cast<uint32_t>(p.z) - static_cast<uint32_t>((cache.baseChunkZ + 1) * 16 - 1);
    // Shifted by one so that y = -1, the cell under the lowest block, has a slot too.
    const uint32_t yi = static_cast<uint32_t>(p.y + 1);
    if (xi >= LightCache::kSide || zi >= LightCache::kSide || yi >= LightCache::kHeight) {
        return computeSample(cache, p);
    }
    uint8_t& slot = light->bytes[(xi * LightCache::kSide + zi) * LightCache::kHeight + yi];
    if (slot == LightCache::kUnsampled) slot = computeSample(cache, p);
    return slot;
}

inline bool opaqueAt(const ChunkCache& cache, BlockPos p) { return opaqueCube(idAt(cache, p)); }

using FaceTiles = std::array<uint8_t, 6>;

// The chest turns its front away from a wall: a solid block at x-1 with none at x+1 gives face 5,
// +x. The x axis is asked first, so z counts only when x decides nothing. With no wall, or walls
// on both sides, the front is face 3, +z.
FaceTiles singleChestTiles(const ChunkCache& cache, BlockPos p) {
    const bool zm = opaqueAt(cache, p.offset(0, 0, -1)), zp = opaqueAt(cache, p.offset(0, 0, 1));
    const bool xm = opaqueAt(cache, p.offset(-1, 0, 0)), xp = opaqueAt(cache, p.offset(1, 0, 0));
    size_t front = 3;
    if (xm && !xp) {
        front = 5;
    } else if (xp && !xm) {
        front = 4;
    } else if (zp && !zm) {
        front = 2;
    }
    FaceTiles tiles = {25, 25, 26, 26, 26, 26};
    tiles[front] = 27;
    return tiles;
}

// A chest beside another is one half of a double chest: its front and back
// show the matching half of the large front and back tiles.
FaceTiles chestTiles(const ChunkCache& cache, BlockPos p) {
    // z-1, z+1, x-1, x+1, then (x-1, z-1), (x+1, z-1), (x-1, z+1), (x+1, z+1).
    constexpr int kAround[8][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}, {-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    std::array<uint8_t, 8> ids;
    for (size_t i = 0; i < ids.size(); ++i) ids[i] = idAt(cache, p.offset(kAround[i][0], 0, kAround[i][1]));
    const auto opaque = [&](size_t i) { return opaqueCube(ids[i]); };
    FaceTiles tiles = {25, 25, 26, 26, 26, 26};
    if (ids[0] == block::kChest || ids[1] == block::kChest) {
        const bool partnerBefore = ids[0] == block::kChest; // at z-1
        // The pair lies along z, so its front is +x or -x. It faces +x unless a solid block stands
        // on the +x side of either half and none on the -x side. The test treats both halves
        // alike, so each half, meshed on its own, reaches the same answer.
        const bool m = opaque(2), l = opaque(3);
        const bool pl = opaque(partnerBefore ? 5 : 7), pm = opaque(partnerBefore ? 4 : 6);
        const size_t front = (m || (!l && !pl) || pm) ? 5 : 4;
        tiles[front] = 42;
        tiles[front == 5 ? 4 : 5] = 58;
        // Tiles 42 and 58 are the right halves of front and back, and one less is the left half.
        // Seen from +x the half with the larger z is on the left, so with the partner at z-1 face
        // 5 takes the left tile; seen from -x it is the other way round.
        tiles[partnerBefore ? 5 : 4] -= 1;
        return tiles;
    }
    if (ids[2] == block::kChest || ids[3] == block::kChest) {
        const bool partnerBefore = ids[2] == block::kChest; // at x-1
        // The same choice for a pair along x, with the front on +z or -z: here opaque(0) and
        // opaque(1) are the z-1 and z+1 neighbours.
        const bool m = opaque(0), l = opaque(1);
        const bool pm = opaque(partnerBefore ? 4 : 5), pl = opaque(partnerBefore ? 6 : 7);
        const size_t front = (m || (!l && !pl) || pm) ? 3 : 2;
        tiles[front] = 42;
        tiles[front == 3 ? 2 : 3] = 58;
        tiles[partnerBefore ? 2 : 3] -= 1;
        return tiles;
    }
    return singleChestTiles(cache, p);
}

// Tiles are in face order: bottom, top, then the four sides. Metadata other than 1 to 3 gets the
// default look.
FaceTiles slabTiles(uint8_t metadata) {
    switch (metadata) {
    case 1: return {208, 176, 192, 192, 192, 192};
    case 2: return {4, 4, 4, 4, 4, 4};
    case 3: return {16, 16, 16, 16, 16, 16};
    default: return {6, 6, 5, 5, 5, 5};
    }
}

// Blocks whose front lies on the face their metadata names (2..5).
FaceTiles frontByMetadata(FaceTiles tiles, uint8_t metadata, uint8_t front, int fallbackFace) {
    // Metadata is used as an index only inside this range. Outside it the front goes to the
    // fallback face, or nowhere when that is negative: a furnace falls back to face 3, a dispenser
    // shows no front.
    if (metadata >= 2 && metadata <= 5) {
        tiles[metadata] = front;
    } else if (fallbackFace >= 0) {
        tiles[static_cast<size_t>(fallbackFace)] = front;
    }
    return tiles;
}

uint8_t woolTile(uint8_t metadata) {
    if (metadata == 0) return 64;
    // The tiles run backwards through two atlas columns, so the bits are inverted: the low three
    // choose the row, 16 tiles apart, and the fourth the column. Metadata 1 gives 113 + 96 + 1 =
    // 210, metadata 15 gives 113.
    const unsigned inverted = ~static_cast<unsigned>(metadata);
    return static_cast<uint8_t>(113 + ((inverted & 7) << 4) + ((inverted & 8) >> 3));
}

FaceTiles filled(uint8_t tile) {
    FaceTiles tiles;
    tiles.fill(tile);
    return tiles;
}

// Starts from the registry's tiles and replaces them for blocks whose look depends on metadata, a
// neighbour or the graphics setting. The result is indexed by a face's slot.
FaceTiles cubeTiles(const ChunkCache& cache, uint8_t id, uint8_t metadata, BlockPos p, bool fancy) {
    FaceTiles tiles = blockInfo(id).faceTextures;
    switch (id) {
    case block::kGrass: {
        const Material m = blockInfo(idAt(cache, above(p))).material;
        const uint8_t side = m == Material::Snow || m == Material::SnowBlock ? kSnowyGrassSideTile : kGrassSideTile;
        for (size_t f = 2; f < 6; ++f) tiles[f] = side;
        return tiles;
    }
    case block::kLog: {
        const uint8_t side = metadata == 1 ? 116 : metadata == 2 ? 117 : 20;
        return {21, 21, side, side, side, side};
    }
    // Fancy and fast leaves are neighbouring tiles, and the kind with low bits 1 lies 80 further
    // on, five atlas rows down: 132 when fancy, 133 when fast.
    case block::kLeaves: return filled(static_cast<uint8_t>((fancy ? 52 : 53) + ((metadata & 3) == 1 ? 80 : 0)));
    case block::kDispenser: return frontByMetadata({62, 62, 45, 45, 45, 45}, metadata, 46, -1);
    case block::kWool: return filled(woolTile(metadata));
    case block::kDoubleSlab:
    case block::kSlab: return slabTiles(metadata);
    case block::kChest: return chestTiles(cache, p);
    case block::kFarmland: return {2, static_cast<uint8_t>(metadata == 0 ? 87 : 86), 2, 2, 2, 2};
    case block::kFurnace:
    case block::kBurningFurnace:
        return frontByMetadata({62, 62, 45, 45, 45, 45}, metadata, id == block::kFurnace ? 44 : 61, 3);
    case block::kPumpkin:
    case block::kJackOLantern: {
        tiles = {102, 102, 118, 118, 118, 118};
        // Maps the four metadata values to faces +z, -x, -z and +x; a larger value leaves the
        // block without a face.
        constexpr size_t kFrontFace[4] = {3, 4, 2, 5};
        if (metadata < 4) tiles[kFrontFace[metadata]] = id == block::kPumpkin ? 119 : 120;
        return tiles;
    }
    case block::kLockedChest: return singleChestTiles(cache, p);
    default: return tiles;
    }
}

// Corners 0..3 of a face: the tile's right edge first, so a side face's
// texture stands upright; partial cubes show the lower part of their sides.
inline std::array<Float2, 4> faceUvs(uint8_t tile, int face, float height) {
    const TileRect t = tileRect(tile);
    // The v coordinate grows downward in the tile, so a side of height 0.5 runs from the middle of
    // the tile to its bottom edge instead of squeezing the whole tile. Top and bottom faces use
    // the full tile.
    const float vTop = face <= 1 ? t.vMin : t.vMax - (t.vMax - t.vMin) * height;
    return {{{t.uMax, t.vMax}, {t.uMax, vTop}, {t.uMin, vTop}, {t.uMin, t.vMax}}};
}

void meshFullCube(MeshBuilder& builder, const ChunkCache& cache, uint8_t id, uint8_t metadata, BlockPos worldPos,
                  Float3 localPos, const ColorMaps& maps, double temperature, double humidity,
                  const MeshSettings& settings) {
    const BlockInfo& row = blockInfo(id);
    FaceTiles tiles = cubeTiles(cache, id, metadata, worldPos, settings.fancyGraphics);
    // Applied after cubeTiles so that it wins over every special case. It also replaces the grass
    // side tile, which keeps the overlay below from covering the cracks.
    if (settings.overrideTileOn) tiles.fill(settings.overrideTile);
    const float height = row.renderType == RenderType::PartialCube ? row.partialHeight : 1.0f;
    const float inset = row.inset;
    const uint8_t emission = blockLightEmission(id) & 15;
    const bool grassOverlay = settings.fancyGraphics && id == block::kGrass;
    Rgb overlayColor = kWhite;
    if (grassOverlay) {
        overlayColor = colorMapEntry(maps.grass, temperature, humidity);
        if (settings.anaglyph3d) overlayColor = anaglyphMix(overlayColor);
    }
    for (int face = 0; face < 6; ++face) {
        const FaceInfo& info = kFaceTable[static_cast<size_t>(face)];
        const BlockPos neighbour = faceNeighbour(worldPos, face);
        if (!shouldDrawFace(settings.fancyGraphics, settings.drawAllFaces, cache, id, neighbour, face)) continue;
        std::array<Float3, 4> positions;
        for (size_t i = 0; i < 4; ++i) {
            const auto& c = info.corners[i];
            // Each side moves inward along its own normal while keeping its full width. The inset
            // leaves y alone; height scales the corners at 1 and not those at 0, so the bottom
            // stays in place.
            positions[i] = {localPos.x + c[0] - inset * static_cast<float>(info.normal[0]), localPos.y + height * c[1],
                            localPos.z + c[2] - inset * static_cast<float>(info.normal[2])};
        }
        Rgb tint = blockFaceColor(maps, id, metadata, face, temperature, humidity);
        if (settings.anaglyph3d) tint = anaglyphMix(tint);
        std::array<float, 4> factors;
        if (settings.ao) {
            factors = smoothFaceLight(cache, face, worldPos, emission);
            for (float& f : factors) f *= info.shade;
        } else {
            // A lowered top lies inside the block's own cell, so it takes the light there; the
            // cell above may be solid and dark.
            const BlockPos lit = face == 1 && height < 1.0f ? worldPos : neighbour;
            factors.fill(info.shade * brightnessAt(cache, lit, emission));
        }
        const uint8_t tile = tiles[info.slot];
        addQuad(builder, positions, faceUvs(tile, face, height),
                {shadeColor(factors[0], tint), shadeColor(factors[1], tint), shadeColor(factors[2], tint),
                 shadeColor(factors[3], tint)});
        // The same four positions give the overlay the same depth as the side under it, and adding
        // it second draws it on top. Snowy sides have another tile and get no overlay.
        if (grassOverlay && face >= 2 && tile == kGrassSideTile) {
            addQuad(builder, positions, faceUvs(kGrassOverlayTile, face, height),
                    {shadeColor(factors[0], overlayColor), shadeColor(factors[1], overlayColor),
                     shadeColor(factors[2], overlayColor), shadeColor(factors[3], overlayColor)});
        }
    }
}

} // namespace

// Takes the chunk and its eight neighbours, with the chunk itself at index 4, so lookups one block
// past its border need no search of the world. The snapshot points into the world and copies the
// sky darkening, so it should be rebuilt when chunks come or go or the daylight changes.
ChunkCache buildChunkCache(World& world, int32_t chunkX, int32_t chunkZ) {
    ChunkCache cache;
    cache.world = &world;
    cache.baseChunkX = chunkX - 1;
    cache.baseChunkZ = chunkZ - 1;
    for (int dz = 0; dz < 3; ++dz) {
        for (int dx = 0; dx < 3; ++dx) {
            cache.chunks[static_cast<size_t>(dz * 3 + dx)] =
                getChunk(world, cache.baseChunkX + dx, cache.baseChunkZ + dz);
        }
    }
    cache.brightness = world.brightness;
    cache.skyDarkening = world.skyDarkening & 15;
    return cache;
}

uint8_t cachedBlockId(const ChunkCache& cache, BlockPos pos) { return idAt(cache, pos); }

// Outside the world's height or in a chunk that is not loaded the answer is 0, the same as for
// plain metadata 0.
uint8_t cachedMetadata(const ChunkCache& cache, BlockPos pos) {
    if (!inHeightRange(pos.y)) return 0;
    const Chunk* chunk = chunkOf(cache, pos.x, pos.z);
    return chunk != nullptr ? chunk->metadataAt(blockIndexOf(pos)) : 0;
}

uint8_t rawLightAt(const ChunkCache& cache, BlockPos pos) { return rawLight(cache, pos); }
uint8_t renderLightAt(const ChunkCache& cache, BlockPos pos) { return renderLight(cache, pos); }

LightSample lightSample(const ChunkCache& cache, BlockPos pos) {
    const uint8_t b = sampleByte(cache, pos);
    return {static_cast<uint8_t>(b & 15), (b & LightCache::kOccluder) != 0};
}

// Gives each corner the mean brightness of the four cells that meet at it in the layer in front of
// the face. The results are in the order of the face's corners. The minimum light lifts every
// sample, so a glowing block is not darkened by its surroundings; it must stay within 0..15.
std::array<float, 4> smoothFaceLight(const ChunkCache& cache, int face, BlockPos pos, uint8_t minimumLight) {
    const FaceInfo& info = kFaceTable[static_cast<size_t>(face)];
    const BlockPos front = faceNeighbour(pos, face);
    const auto brightness = [&](uint8_t sample) {
        return cache.brightness[std::max<uint8_t>(sample & 15, minimumLight)];
    };
    const float centre = brightness(sampleByte(cache, front));
    std::array<float, 4> corners;
    for (size_t i = 0; i < 4; ++i) {
        // A corner at coordinate 0 looks toward the cell at -1, one at 1 toward +1, along each of
        // the face's two axes.
        const int du = info.corners[i][info.uAxis] != 0 ? 1 : -1;
        const int dv = info.corners[i][info.vAxis] != 0 ? 1 : -1;
        const BlockPos s1 = axisStep(front, info.uAxis, du), s2 = axisStep(front, info.vAxis, dv);
        const uint8_t a = sampleByte(cache, s1), b = sampleByte(cache, s2);
        const float b1 = brightness(a), b2 = brightness(b);
        // When both side cells are solid the diagonal one is hidden behind them, and its light
        // would leak through the corner. The first side stands in for it: with the centre at 1 and
        // both sides at 0 the corner gets 0.25 whatever the diagonal holds.
        const bool closed = (a & LightCache::kOccluder) != 0 && (b & LightCache::kOccluder) != 0;
        const float diagonal = closed ? b1 : brightness(sampleByte(cache, axisStep(s1, info.vAxis, dv)));
        corners[i] = 0.25f * (centre + b1 + b2 + diagonal);
    }
    return corners;
}

// The first rule that applies decides, so the special cases have to stay ahead of the general test
// at the end, which hides a face only behind an opaque cube.
bool shouldDrawFace(bool fancyGraphics, bool drawAllFaces, const ChunkCache& cache, uint8_t id, BlockPos neighbourPos,
                    int face) {
    if (drawAllFaces) return true;
    const uint8_t n = idAt(cache, neighbourPos);
    if (id == block::kPortal) {
        if (n == block::kPortal || face <= 1) return false;
        // A side shows where the portal is one block thick along the face's axis.
        const int axis = face <= 3 ? 2 : 0;
        // Seen from the neighbour, one of the cells at distance 1 is the block itself and distance
        // 2 is the cell behind it. In a portal spread along x, a z face has no portal behind it
        // and shows; the outer x edge has one and stays hidden.
        const auto portal = [&](int d) { return idAt(cache, axisStep(neighbourPos, axis, d)) == block::kPortal; };
        return (portal(-1) && !portal(-2)) || (portal(1) && !portal(2));
    }
    const BlockInfo& row = blockInfo(id);
    if (isLiquidMaterial(row.material)) {
        // Liquid of the same material merges into one body without inner walls, and ice hides the
        // face as well. Past this test the top always shows, even under an opaque block.
        if (blockInfo(n).material == row.material || n == block::kIce) return false;
        if (face == 1) return true;
    }
    if (id == block::kLeaves && !fancyGraphics && n == block::kLeaves) return false;
    if (row.hidesSharedFaces && n == id) return false;
    if (id == block::kDoubleSlab || id == block::kSlab) {
        // A half slab's top lies in the middle of its cell, where the block above cannot cover it.
        // For the same reason a slab below does not hide the bottom face, while slabs side by side
        // hide the sides they share.
        if (face == 1) return true;
        if (opaqueCube(n)) return false;
        return face == 0 || n != id;
    }
    return !opaqueCube(n);
}

// Computed on the first call and then shared; the language makes that first call safe across
// threads, and the reference stays valid for the rest of the run.
const std::array<bool, 256>& opaqueCubeFlags() {
    static const std::array<bool, 256> flags = [] {
        std::array<bool, 256> f{};
        for (int id = 0; id < 256; ++id) f[static_cast<size_t>(id)] = isOpaqueCube(static_cast<uint8_t>(id));
        return f;
    }();
    return flags;
}

std::span<const uint8_t> opaqueCubeTiles() {
    static const std::vector<uint8_t> tiles = [] {
        std::array<bool, 256> used{};
        const ChunkCache nothing; // air all around
        for (int id = 1; id < 256; ++id) {
            if (!isOpaqueCube(static_cast<uint8_t>(id))) continue;
            for (uint8_t metadata = 0; metadata < 16; ++metadata) {
                // Runs each opaque block through the real tile choice with all 16 metadata values,
                // so a new case in cubeTiles is picked up here unless it depends on a neighbour;
                // those tiles have to be listed by hand below.
                for (uint8_t tile : cubeTiles(nothing, static_cast<uint8_t>(id), metadata, {0, 64, 0}, true)) {
                    used[tile] = true;
                }
            }
        }
        // What neighbours change: snow over grass, a chest beside another.
        for (uint8_t tile : {kSnowyGrassSideTile, uint8_t{41}, uint8_t{42}, uint8_t{57}, uint8_t{58}})
            used[tile] = true;
        // Going through the flags in order leaves the list ascending and without duplicates.
        std::vector<uint8_t> list;
        for (int t = 0; t < 256; ++t) {
            if (used[static_cast<size_t>(t)]) list.push_back(static_cast<uint8_t>(t));
        }
        return list;
    }();
    return tiles;
}

// Truncates instead of rounding: factor 0.5 on 255 gives 127. The factor has to stay within 0..1,
// since converting a float beyond the byte's range is undefined. Red goes in the lowest byte and
// alpha is always full.
uint32_t shadeColor(float factor, Rgb color) {
    const auto channel = [factor](uint8_t c) {
        return static_cast<uint32_t>(static_cast<uint8_t>(factor * (static_cast<float>(c) / 255.0f) * 255.0f));
    };
    return channel(color[0]) | channel(color[1]) << 8 | channel(color[2]) << 16 | 0xFF000000u;
}

Rgb anaglyphMix(Rgb color) {
    // The four-byte argument selects the other overload; passing the Rgb itself would call this
    // function again without end. The alpha is only filler and is dropped.
    const std::array<uint8_t, 4> mixed = anaglyphMix(std::array<uint8_t, 4>{color[0], color[1], color[2], 255});
    return {mixed[0], mixed[1], mixed[2]};
}

void meshBlock(MeshBuilder& builder, const ChunkCache& cache, uint8_t id, uint8_t metadata, BlockPos worldPos,
               Float3 localPos, const ColorMaps& maps, double temperature, double humidity,
               const MeshSettings& settings) {
    if (id == block::kSignPost || id == block::kWallSign) return;
    const ShapeBlock b{builder, cache, id, metadata, worldPos, localPos, settings};
    // Evaluated only by the shapes that call it. These take one brightness from the block's own
    // cell, never below the light it gives off, where a cube is lit face by face.
    const auto brightness = [&] { return mesher::brightnessAt(cache, worldPos, blockLightEmission(id) & 15); };
    const auto bottomTile = [&] {
        return settings.overrideTileOn ? settings.overrideTile : blockInfo(id).faceTextures[0];
    };
    switch (blockInfo(id).renderType) {
    case RenderType::Cube:
    case RenderType::PartialCube:
        // Liquids share the cube render types, so the material has to be asked before a cube is
        // drawn.
        if (isLiquidMaterial(blockInfo(id).material)) {
            meshFluid(b);
        } else {
            meshFullCube(builder, cache, id, metadata, worldPos, localPos, maps, temperature, humidity, settings);
        }
        return;
    case RenderType::Cross: meshCrossPlanes(b, maps, temperature, humidity); return;
    case RenderType::Fire: meshFire(b); return;
    // The torch is passed plain white instead of a brightness, so it looks equally bright in the
    // dark.
    case RenderType::Torch: meshTorch(builder, bottomTile(), metadata, localPos, 0xFFFFFFFFu); return;
    case RenderType::Crops: {
        // One tile per growth stage, side by side from 88: stage 7 shows tile 95.
        const auto tile = static_cast<uint8_t>(88 + (metadata & 15));
        meshCrops(builder, settings.overrideTileOn ? settings.overrideTile : tile, brightness(), localPos);
        return;
    }
    case RenderType::Ladder: meshLadder(builder, bottomTile(), metadata, brightness(), localPos); return;
    case RenderType::Rail: meshRail(b); return;
    case RenderType::RedstoneDust: meshRedstoneWire(b); return;
    case RenderType::Portal:
    case RenderType::Button:
    case RenderType::PressurePlate:
    case RenderType::Trapdoor:
    case RenderType::Stairs:
    case RenderType::Cake:
    case RenderType::PistonBase: meshSimpleBoxes(b); return;
    case RenderType::PistonHead: meshPistonHead(b, 1.0f); return;
    case RenderType::Fence: meshFence(b); return;
    case RenderType::Lever: meshLever(b); return;
    case RenderType::Door: meshDoor(b); return;
    case RenderType::Bed: meshBed(b); return;
    case RenderType::Repeater: meshRepeater(b); return;
    // Signs are drawn by the entity pass and a moving piston's block by the
    // piston renderer.
    case RenderType::Sign:
    case RenderType::MovingPiston: return;
    }
    // A render type without a shape of its own is drawn as a cube.
    meshFullCube(builder, cache, id, metadata, worldPos, localPos, maps, temperature, humidity, settings);
}

} // namespace quarrow
