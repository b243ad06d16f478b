#include "core/gen/ore_veins.h"

#include <algorithm>
#include <array>

#include "core/gen/gen_blocks.h"
#include "core/saturate.h"
#include "core/sine_table.h"

namespace quarrow {

namespace {

constexpr float kPiF = 3.1415927f;

struct Blob {
    double cx, cy, cz, h;
};

constexpr int kMaxSpan = 64; // cached terms; a blob spans about size / 8 + 3 blocks

// Walks x, then z, then y so each column's chunk is looked up once; the sums
// keep their order ((x term + y term) + z term), so the cells are the same as
// an x, y, z walk would find.
void carveBlob(World& world, const Blob& b, uint8_t replaced, uint8_t newId) {
    int32_t x0 = floorToInt(b.cx - b.h), x1 = floorToInt(b.cx + b.h);
    int32_t y0 = floorToInt(b.cy - b.h), y1 = floorToInt(b.cy + b.h);
    int32_t z0 = floorToInt(b.cz - b.h), z1 = floorToInt(b.cz + b.h);
    if (x0 > x1 || y0 > y1 || z0 > z1) return;
    y0 = std::max(y0, 0);
    y1 = std::min(y1, kWorldHeight - 1);
    if (y0 > y1) return;
    auto term = [&](int32_t v, double centre) {
        double f = (v + 0.5 - centre) / b.h;
        return f * f;
    };
    bool cached = y1 - y0 < kMaxSpan && z1 - z0 < kMaxSpan;
    std::array<double, kMaxSpan> yTerms, zTerms;
    if (cached) {
        for (int32_t y = y0; y <= y1; ++y) yTerms[static_cast<size_t>(y - y0)] = term(y, b.cy);
        for (int32_t z = z0; z <= z1; ++z) zTerms[static_cast<size_t>(z - z0)] = term(z, b.cz);
    }
    auto yTerm = [&](int32_t y) { return cached ? yTerms[static_cast<size_t>(y - y0)] : term(y, b.cy); };
    auto zTerm = [&](int32_t z) { return cached ? zTerms[static_cast<size_t>(z - z0)] : term(z, b.cz); };
    // Both sums only grow as y leaves the centre, so the cells that pass form
    // one run around the y nearest the centre: walk out from there both ways.
    int32_t yMid = std::clamp(floorToInt(b.cy), y0, y1);
    for (int32_t x = x0; x <= x1; ++x) {
        double ex = term(x, b.cx);
        if (ex >= 1.0) continue;
        for (int32_t z = z0; z <= z1; ++z) {
            double ez = zTerm(z);
            if (ez >= 1.0) continue; // adding the other terms cannot bring it below 1
            Chunk* c = getChunk(world, x >> 4, z >> 4);
            if (c == nullptr) continue; // reads as air, and writes there are skipped
            int column = blockIndex(x & 15, 0, z & 15);
            auto visit = [&](int32_t y) {
                double ey = ex + yTerm(y);
                if (ey >= 1.0 || ey + ez >= 1.0) return false;
                uint8_t& cell = c->blocks[static_cast<size_t>(column + y)];
                if (cell == replaced) {
                    cell = newId;
                    c->modified = true;
                }
                return true;
            };
            for (int32_t y = yMid; y >= y0 && visit(y); --y) {
            }
            for (int32_t y = yMid + 1; y <= y1 && visit(y); ++y) {
            }
        }
    }
}

} // namespace

void generateOreVein(World& world, GameRandom& random, BlockPos pos, uint8_t replaced, uint8_t newId, int32_t size) {
    float a = random.nextFloat() * kPiF;
    float s = static_cast<float>(size);
    float sa = s * tableSin(a);
    float ca = tableCos(a) * s;
    double midX = static_cast<double>(pos.x + 8);
    double midZ = static_cast<double>(pos.z + 8);
    double x1 = midX + static_cast<double>(sa * 0.125f);
    double x2 = midX - static_cast<double>(sa * 0.125f);
    double z1 = midZ + static_cast<double>(ca * 0.125f);
    double z2 = midZ - static_cast<double>(ca * 0.125f);
    double y1 = pos.y + 2 + random.nextInt(3);
    double y2 = pos.y + 2 + random.nextInt(3);
    if (size < 0) return;

    for (int32_t i = 0; i <= size; ++i) {
        double r = random.nextDouble() * static_cast<double>(s) * 0.0625;
        // Size 0 has no direction to step along (0 / 0): its one step places nothing.
        if (size == 0) return;
        double t = static_cast<double>(i) / static_cast<double>(size);
        float b = tableSin(static_cast<float>(i) * kPiF / s);
        Blob blob;
        blob.cx = t * (x2 - x1) + x1;
        blob.cy = t * (y2 - y1) + y1;
        blob.cz = t * (z2 - z1) + z1;
        blob.h = (1.0 + r * static_cast<double>(b + 1.0f)) * 0.5;
        carveBlob(world, blob, replaced, newId);
    }
}

} // namespace quarrow
