#include "core/gen/ore_veins.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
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

using wide::Blob;

constexpr int32_t kMaxBatchedSteps = 64; // the sizes population uses are at most 32

// The wide form of a whole vein; false (nothing done) when a blob is too
// big for it or the vein leaves the 3 x 3 chunks around its start.
bool carveVeinWide(World& world, std::span<const Blob> blobs, double x1, double x2, double z1, double z2,
                   uint8_t replaced, uint8_t newId) {
    double h = 0;
    for (const Blob& b : blobs) h = std::max(h, b.h);
    if (!(h < wide::kMaxBlobHalfSize)) return false;
    // Every blob centre lies between the ends; its box reaches h beyond.
    const double lowX = std::min(x1, x2) - h, highX = std::max(x1, x2) + h;
    const double lowZ = std::min(z1, z2) - h, highZ = std::max(z1, z2) + h;
    constexpr double kRange = 2147483000.0; // the floors below stay in the int range
    if (!(lowX > -kRange && highX < kRange && lowZ > -kRange && highZ < kRange)) return false;
    wide::VeinChunks chunks;
    chunks.chunkX = fastFloor(lowX) >> 4;
    chunks.chunkZ = fastFloor(lowZ) >> 4;
    const int32_t lastX = fastFloor(highX) >> 4, lastZ = fastFloor(highZ) >> 4;
    if (lastX - chunks.chunkX > 2 || lastZ - chunks.chunkZ > 2) return false;
    for (int32_t i = 0; i <= lastX - chunks.chunkX; ++i) {
        for (int32_t k = 0; k <= lastZ - chunks.chunkZ; ++k) {
            Chunk* c = getChunk(world, chunks.chunkX + i, chunks.chunkZ + k);
            if (c == nullptr) continue;
            chunks.blocks[i][k] = c->blocks.writableData();
            chunks.modified[i][k] = &c->modified;
            ++c->version; // the carve below may write it: whatever was made of its cells is stale
        }
    }
    wide::carveVein(blobs.data(), blobs.size(), chunks, replaced, newId);
    return true;
}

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
            uint8_t* const cells = c->blocks.writableData() + blockIndex(x & 15, y0, z & 15);
            bool changed = false;
            for (int i = 0; i < span; ++i) {
                const bool hit = (ex + yTerms[static_cast<size_t>(i)]) + ez < 1.0 && cells[i] == replaced;
                cells[i] = hit ? newId : cells[i];
                changed |= hit;
            }
            if (changed) c->markModified();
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

    // Size 0 has no direction to step along (0 / 0): its one step places nothing.
    if (size == 0) {
        (void)random.nextDouble();
        return;
    }
    // The steps draw nothing once they start carving, so all of them are
    // drawn first; a vein of the usual sizes then goes to the wide form.
    auto blobAt = [&](int32_t i, double r) {
        double t = static_cast<double>(i) / static_cast<double>(size);
        float b = tableSin(static_cast<float>(i) * kPiF / s);
        return Blob{t * (x2 - x1) + x1, t * (y2 - y1) + y1, t * (z2 - z1) + z1,
                    (1.0 + r * static_cast<double>(b + 1.0f)) * 0.5};
    };
    if (size < kMaxBatchedSteps) {
        std::array<Blob, kMaxBatchedSteps> blobs;
        const size_t count = static_cast<size_t>(size) + 1;
        for (size_t i = 0; i < count; ++i) {
            blobs[i] = blobAt(static_cast<int32_t>(i), random.nextDouble() * static_cast<double>(s) * 0.0625);
        }
        if (wideFormsOn() && carveVeinWide(world, {blobs.data(), count}, x1, x2, z1, z2, replaced, newId)) return;
        ChunkWindow chunks(world, pos.x + 8, pos.z + 8);
        for (size_t i = 0; i < count; ++i) carveBlob(chunks, blobs[i], replaced, newId);
        return;
    }
    ChunkWindow chunks(world, pos.x + 8, pos.z + 8);
    for (int32_t i = 0; i <= size; ++i) {
        carveBlob(chunks, blobAt(i, random.nextDouble() * static_cast<double>(s) * 0.0625), replaced, newId);
    }
}

} // namespace quarrow
