#include "core/gen/ore_veins.h"

#include "core/gen/gen_blocks.h"
#include "core/saturate.h"
#include "core/sine_table.h"

namespace quarrow {

namespace {

constexpr float kPiF = 3.1415927f;

struct Blob {
    double cx, cy, cz, h;
};

void carveBlob(World& world, const Blob& b, uint8_t replaced, uint8_t newId) {
    int32_t x0 = floorToInt(b.cx - b.h), x1 = floorToInt(b.cx + b.h);
    int32_t y0 = floorToInt(b.cy - b.h), y1 = floorToInt(b.cy + b.h);
    int32_t z0 = floorToInt(b.cz - b.h), z1 = floorToInt(b.cz + b.h);
    if (x0 > x1 || y0 > y1 || z0 > z1) return;
    for (int32_t x = x0; x <= x1; ++x) {
        double fx = (x + 0.5 - b.cx) / b.h;
        double ex = fx * fx;
        if (ex >= 1.0) continue;
        for (int32_t y = y0; y <= y1; ++y) {
            double fy = (y + 0.5 - b.cy) / b.h;
            double ey = ex + fy * fy;
            if (ey >= 1.0 || !inHeightRange(y)) continue;
            for (int32_t z = z0; z <= z1; ++z) {
                double fz = (z + 0.5 - b.cz) / b.h;
                if (ey + fz * fz < 1.0 && gen::readBlock(world, x, y, z) == replaced) {
                    gen::writeBlock(world, {x, y, z}, newId);
                }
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
