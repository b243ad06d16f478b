// Water and lava: a surface sloped by corner heights averaged over the
// columns around each corner, its texture turned along the flow.
#include <cmath>
#include <numbers>

#include "client/render/block_shapes.h"
#include "client/render/mesher_detail.h"
#include "core/registry/block_table.h"
#include "core/sine_table.h"
#include "core/world/light.h"

namespace quarrow {

using namespace mesher;

namespace {

inline uint32_t grey(float factor) { return shadeColor(factor, kWhite); }

inline Material liquidOf(bool lava) { return lava ? Material::Lava : Material::Water; }

inline Material materialAt(const ChunkCache& cache, BlockPos p) { return blockInfo(idAt(cache, p)).material; }

struct Flow {
    double x = 0, y = 0, z = 0;
};

Flow normalized(Flow v) {
    const auto length = static_cast<float>(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z));
    // A vector this short has no usable direction. Returning zero avoids a division by zero and
    // makes meshFluid treat the surface as still.
    if (length < 1.0e-4f) return {};
    return {v.x / length, v.y / length, v.z / length};
}

// Sums the four horizontal neighbours, each pulling the flow toward itself by how much lower its
// liquid stands. Levels grow as the liquid gets shallower, so a positive weight is downhill; pulls
// that cancel give zero.
Flow flowOf(const ChunkCache& cache, BlockPos p, bool lava, uint8_t metadata) {
    const int own = fluidLevelAt(lava, cache, p);
    Flow v;
    static constexpr int kDx[4] = {-1, 0, 1, 0}, kDz[4] = {0, -1, 0, 1};
    for (int i = 0; i < 4; ++i) {
        const BlockPos n = p.offset(kDx[i], 0, kDz[i]);
        const int level = fluidLevelAt(lava, cache, n);
        int weight = 0;
        // Without liquid beside us, a solid block takes no part, and an open one counts only if
        // liquid lies one block lower, as over a ledge. Own levels run 0 to 7, so adding 8 keeps
        // the weight positive: own 2 above a level 0 gives 0 - 2 + 8 = 6.
        if (level < 0) {
            if (isSolidMaterial(materialAt(cache, n))) continue;
            const int below = fluidLevelAt(lava, cache, n.offset(0, -1, 0));
            if (below < 0) continue;
            weight = below - own + 8;
        } else {
            // With own level 3, a west neighbour at 2 has weight -1, which times its dx of -1
            // pushes the flow east, away from the fuller block.
            weight = level - own;
        }
        v.x += kDx[i] * weight;
        v.z += kDz[i] * weight;
    }
    if ((metadata & 8) != 0) {
        const Material liquid = liquidOf(lava);
        const auto walls = [&](BlockPos q) {
            const uint8_t id = idAt(cache, q);
            const Material m = blockInfo(id).material;
            return id != block::kIce && m != liquid && isSolidMaterial(m);
        };
        bool wall = false;
        for (int dy = 0; dy <= 1 && !wall; ++dy) {
            wall = walls(p.offset(0, dy, -1)) || walls(p.offset(0, dy, 1)) || walls(p.offset(-1, dy, 0)) ||
                   walls(p.offset(1, dy, 0));
        }
        if (wall) {
            // Normalizing first gives the downward pull the same share whatever the neighbours
            // weighed. The ratio of x to z is kept, so the texture's angle does not change.
            v = normalized(v);
            v.y -= 6.0;
        }
    }
    return normalized(normalized(v));
}

} // namespace

// Gives -1 for anything but the asked liquid, heights outside the world included, so callers must
// test the sign before using the number. A set bit 8 counts as level 0, the fullest.
int fluidLevelAt(bool lava, const ChunkCache& cache, BlockPos pos) {
    if (!inHeightRange(pos.y) || materialAt(cache, pos) != liquidOf(lava)) return -1;
    const uint8_t metadata = cachedMetadata(cache, pos);
    return (metadata & 8) != 0 ? 0 : metadata & 15;
}

// Averages how far the surface lies below the block top in the four columns that meet at the low x
// and z corner of the given block. Only the world around the corner counts, so blocks that share
// it get the same height and their surfaces join.
float fluidCornerHeight(const ChunkCache& cache, BlockPos corner, bool lava) {
    const Material liquid = liquidOf(lava);
    static constexpr int kDx[4] = {0, -1, 0, -1}, kDz[4] = {0, 0, -1, -1};
    int n = 0;
    float s = 0;
    for (int i = 0; i < 4; ++i) {
        const BlockPos column = corner.offset(kDx[i], 0, kDz[i]);
        // Liquid overhead in one column lifts the corner to the full block, leaving no gap under
        // the liquid above.
        if (column.y + 1 <= kWorldHeight - 1 && materialAt(cache, above(column)) == liquid) return 1.0f;
        const Material m = materialAt(cache, column); // air above the world
        if (m != liquid) {
            // An open column counts as a drop of a whole block; a solid one has no say.
            if (!isSolidMaterial(m)) {
                n += 1;
                s += 1.0f;
            }
            continue;
        }
        const int level = cachedMetadata(cache, column) & 15;
        const int u = level >= 8 ? level - 16 : level; // a signed 4-bit value
        // A full or falling column counts eleven times, ten here and one below, each with a drop
        // of 1/9. One such column beside three open ones gives s = 11/9 + 3 = 4.22 over n = 14, a
        // height of about 0.70.
        if (u <= 0) {
            n += 10;
            s += 10.0f / 9.0f;
        }
        n += 1;
        s += u >= 1 ? static_cast<float>(u + 1) / 9.0f : 1.0f / 9.0f;
    }
    // Four solid columns only around a corner no liquid touches.
    if (n == 0) return 0.0f;
    return 1.0f - s / static_cast<float>(n);
}

void meshFluid(const ShapeBlock& b) {
    const BlockInfo& row = blockInfo(b.id);
    const bool lava = row.material == Material::Lava;
    const Material liquid = row.material;
    const uint8_t emission = blockLightEmission(b.id) & 15;
    const BlockPos p = b.worldPos;
    const auto light = [&](BlockPos q) { return brightnessAt(b.cache, q, emission); };
    const auto sameOrIce = [&](BlockPos q) {
        const uint8_t id = idAt(b.cache, q);
        return blockInfo(id).material == liquid || id == block::kIce;
    };
    const float h00 = fluidCornerHeight(b.cache, p, lava);
    const float h01 = fluidCornerHeight(b.cache, p.offset(0, 0, 1), lava);
    const float h11 = fluidCornerHeight(b.cache, p.offset(1, 0, 1), lava);
    const float h10 = fluidCornerHeight(b.cache, p.offset(1, 0, 0), lava);
    const float x = b.localPos.x, y = b.localPos.y, z = b.localPos.z;

    if (!sameOrIce(above(p))) {
        const Flow f = flowOf(b.cache, p, lava, b.metadata);
        const bool still = f.x == 0 && f.z == 0;
        const TileRect t = tileRect(row.faceTextures[still ? 1 : 2]);
        float angle = 0;
        Float2 c{t.uMin + 1.0f / 32.0f, t.vMin + 1.0f / 32.0f};
        if (!still) {
            // A flow toward +z gives angle 0 and one toward +x gives -pi/2; in both cases v grows
            // downstream.
            angle = static_cast<float>(std::atan2(f.z, f.x) - std::numbers::pi / 2);
            // The centre lies 16 texels in instead of 8. The turned square reaches at most 8 *
            // sqrt(2), about 11.3 texels, from it, so it stays within an area two tiles wide.
            c = {t.uMin + 1.0f / 16.0f, t.vMin + 1.0f / 16.0f};
        }
        const float S = tableSin(angle) / 32.0f, C = tableCos(angle) / 32.0f;
        const uint32_t color = grey(std::max(light(p), light(above(p))));
        addQuad(b.builder, {{{x, y + h00, z}, {x, y + h01, z + 1}, {x + 1, y + h11, z + 1}, {x + 1, y + h10, z}}},
                {{{c.u - C - S, c.v - C + S},
                  {c.u - C + S, c.v + C + S},
                  {c.u + C + S, c.v + C - S},
                  {c.u + C - S, c.v - C - S}}},
                {color, color, color, color});
    }
    const BlockPos below = p.offset(0, -1, 0);
    if (!sameOrIce(below) && !opaqueCube(idAt(b.cache, below))) {
        const TileRect t = tileRect(row.faceTextures[0]);
        const uint32_t color = grey(0.5f * std::max(light(below), light(p)));
        addQuad(b.builder, {{{x + 1, y, z}, {x + 1, y, z + 1}, {x, y, z + 1}, {x, y, z}}},
                {{{t.uMax, t.vMax}, {t.uMax, t.vMin}, {t.uMin, t.vMin}, {t.uMin, t.vMax}}},
                {color, color, color, color});
    }
    struct Side {
        int dx, dz, slot;
        float ax, az, bx, bz; // the top vertices' corners
        float shade;
    };
    // Heights at each side's a and b corners, in the order of kSides. Reordering one table alone
    // would part the sides from the top surface.
    const float ha[4] = {h00, h11, h01, h10}, hb[4] = {h10, h01, h00, h11};
    static constexpr Side kSides[4] = {
        {0, -1, 2, 0, 0, 1, 0, 0.8f},
        {0, 1, 3, 1, 1, 0, 1, 0.8f},
        {-1, 0, 4, 0, 1, 0, 0, 0.6f},
        {1, 0, 5, 1, 0, 1, 1, 0.6f},
    };
    for (int i = 0; i < 4; ++i) {
        const Side& s = kSides[i];
        const BlockPos n = p.offset(s.dx, 0, s.dz);
        if (sameOrIce(n) || opaqueCube(idAt(b.cache, n))) continue;
        const uint8_t tile = row.faceTextures[static_cast<size_t>(s.slot)];
        const auto col = static_cast<float>(tile & 15), rowIndex = static_cast<float>(tile >> 4);
        const float u0 = col * 16, u1 = col * 16 + 16 - 0.01f, vBottom = rowIndex * 16 + 16 - 0.01f;
        // Cuts the tile from the top instead of squeezing it: a height of 0.75 starts 4 texels
        // down and shows the lower 12.
        const float v0 = rowIndex * 16 + (1 - ha[i]) * 16, v1 = rowIndex * 16 + (1 - hb[i]) * 16;
        const uint32_t color = grey(s.shade * std::max(light(n), light(above(n))));
        addQuad(b.builder,
                {{{x + s.ax, y + ha[i], z + s.az},
                  {x + s.bx, y + hb[i], z + s.bz},
                  {x + s.bx, y, z + s.bz},
                  {x + s.ax, y, z + s.az}}},
                {{{u0 / 256, v0 / 256}, {u1 / 256, v1 / 256}, {u1 / 256, vBottom / 256}, {u0 / 256, vBottom / 256}}},
                {color, color, color, color});
    }
}

} // namespace quarrow
