#include "core/gen/ore_veins.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "core/gen/gen_blocks.h"
#include "core/gen/gen_math.h"
#include "core/gen/gen_wide.h"
#include "core/gen/wide_forms.h"
#include "core/saturate.h"
#include "core/sine_table.h"

namespace quarrow {

using gen::fastFloor;

namespace {

constexpr float kPiF = 3.1415927f;

struct Blob {
    double cx, cy, cz, h;
};

// The chunks around a vein, each looked up once per vein instead of once
// per column: blobs that straddle a border would otherwise miss the world's
// one-entry cache at every other column. Chunks beyond the 3 x 3 go to the
// world's map.
class ChunkWindow {
public:
    ChunkWindow(World& world, int32_t centreX, int32_t centreZ)
        : world_(world), originX_(static_cast<int64_t>(centreX >> 4) - 1),
          originZ_(static_cast<int64_t>(centreZ >> 4) - 1) {}

    Chunk* at(int32_t cx, int32_t cz) {
        const int64_t i = cx - originX_, k = cz - originZ_;
        if (i < 0 || i > 2 || k < 0 || k > 2) return getChunk(world_, cx, cz);
        Slot& slot = slots_[static_cast<size_t>(i * 3 + k)];
        if (!slot.looked) {
            slot.chunk = getChunk(world_, cx, cz);
            slot.looked = true;
        }
        return slot.chunk;
    }

private:
    struct Slot {
        Chunk* chunk = nullptr;
        bool looked = false;
    };
    World& world_;
    int64_t originX_, originZ_;
    std::array<Slot, 9> slots_{};
};

// The wide form of carveBlob for boxes of up to 16 cells a side; false
// (nothing done) for larger ones.
bool carveBlobWide(ChunkWindow& chunks, const Blob& b, int32_t x0, int32_t x1, int32_t y0, int32_t y1, int32_t z0,
                   int32_t z1, uint8_t replaced, uint8_t newId) {
    if (int64_t{x1} - x0 >= wide::kMaxBlobSpan || int64_t{z1} - z0 >= wide::kMaxBlobSpan ||
        y1 - y0 >= wide::kMaxBlobSpan) {
        return false;
    }
    wide::BlobBox box{b.cx, b.cy, b.cz, b.h, x0, x1, y0, y1, z0, z1, x0 >> 4, z0 >> 4};
    for (int i = 0; i < 2; ++i) {
        for (int k = 0; k < 2; ++k) {
            const int32_t cx = box.chunkX + i, cz = box.chunkZ + k;
            if (cx > (x1 >> 4) || cz > (z1 >> 4)) continue;
            Chunk* c = chunks.at(cx, cz);
            if (c == nullptr) continue;
            box.blocks[i][k] = c->blocks.data();
            box.modified[i][k] = &c->modified;
        }
    }
    wide::carveBlob(box, replaced, newId);
    return true;
}

// Walks x, then z, then y so each column's chunk is looked up once; the sums
// keep their order ((x term + y term) + z term), so the cells are the same as
// an x, y, z walk would find. Every sum is at least the sum of its x and z
// terms, so a column whose two reach 1 is skipped whole. Along y the test is
// a select, not a branch: the runs are short and end at random.
void carveBlob(ChunkWindow& chunks, const Blob& b, uint8_t replaced, uint8_t newId) {
    int32_t x0 = fastFloor(b.cx - b.h), x1 = fastFloor(b.cx + b.h);
    int32_t y0 = fastFloor(b.cy - b.h), y1 = fastFloor(b.cy + b.h);
    int32_t z0 = fastFloor(b.cz - b.h), z1 = fastFloor(b.cz + b.h);
    if (x0 > x1 || y0 > y1 || z0 > z1) return;
    y0 = std::max(y0, 0);
    y1 = std::min(y1, kWorldHeight - 1);
    if (y0 > y1) return;
    if (wideFormsOn() && carveBlobWide(chunks, b, x0, x1, y0, y1, z0, z1, replaced, newId)) return;
    auto term = [&](int32_t v, double centre) {
        double f = (v + 0.5 - centre) / b.h;
        return f * f;
    };
    thread_local std::vector<double> yTerms, zTerms;
    yTerms.resize(static_cast<size_t>(y1 - y0 + 1));
    zTerms.resize(static_cast<size_t>(int64_t{z1} - z0 + 1));
    for (int32_t y = y0; y <= y1; ++y) yTerms[static_cast<size_t>(y - y0)] = term(y, b.cy);
    for (int32_t z = z0; z <= z1; ++z) zTerms[static_cast<size_t>(int64_t{z} - z0)] = term(z, b.cz);
    const int span = y1 - y0 + 1;
    for (int32_t x = x0; x <= x1; ++x) {
        const double ex = term(x, b.cx);
        if (ex >= 1.0) continue;
        for (int32_t z = z0; z <= z1; ++z) {
            const double ez = zTerms[static_cast<size_t>(int64_t{z} - z0)];
            if (ex + ez >= 1.0) continue; // the y term cannot bring the sum below 1
            Chunk* c = chunks.at(x >> 4, z >> 4);
            if (c == nullptr) continue; // reads as air, and writes there are skipped
            uint8_t* const cells = c->blocks.data() + blockIndex(x & 15, y0, z & 15);
            bool changed = false;
            for (int i = 0; i < span; ++i) {
                const bool hit = (ex + yTerms[static_cast<size_t>(i)]) + ez < 1.0 && cells[i] == replaced;
                cells[i] = hit ? newId : cells[i];
                changed |= hit;
            }
            if (changed) c->modified = true;
            if (z == INT32_MAX) break;
        }
        if (x == INT32_MAX) break;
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

    ChunkWindow chunks(world, pos.x + 8, pos.z + 8);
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
        carveBlob(chunks, blob, replaced, newId);
    }
}

} // namespace quarrow
