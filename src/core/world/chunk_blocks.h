// The block ids of a chunk (x << 11 | z << 7 | y) and, beside them, one mark
// a cell telling whether its block does anything at a random tick, with one
// bit for each layer holding a mark. A crowded server makes millions of
// random picks a tick and most land on stone, air or water: the layer bits
// and the 4 KiB of marks answer those picks without reading the 32 KiB of
// ids. The marks are kept layer by layer (32 bytes a layer), so the few
// layers near the ground that hold marks stay in a handful of cache lines.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <span>

#include "core/registry/block_ids.h"
#include "core/registry/block_table.h"
#include "core/types.h"

namespace quarrow {

inline constexpr int kChunkBlocks = 16 * 16 * kWorldHeight;

// Leaves decay at a random tick through their own road; every other block
// that ticks names its operation in the table.
inline bool ticksAtRandom(uint8_t id) {
    return id == block::kLeaves || blockInfo(id).randomTickOp != RandomTickOp::None;
}

// One state of one chunk's block ids: the serial names the ids' holder (a
// copy takes a serial of its own) and the count of writes rises with every
// write, so what a reader made of the ids holds while the stamp is the same.
// One bit for each layer y that holds a marked cell: 16 bytes, so that a
// visit's first read of a chunk is one cache line.
struct LayerMarks {
    std::array<uint64_t, kWorldHeight / 64> bits{};
    int operator[](size_t y) const { return static_cast<int>((bits[y >> 6] >> (y & 63)) & 1); }
    void set(size_t y, bool on) {
        const uint64_t bit = uint64_t{1} << (y & 63);
        bits[y >> 6] = on ? bits[y >> 6] | bit : bits[y >> 6] & ~bit;
    }
};

struct BlocksStamp {
    uint64_t serial = 0; // 0 stands for no blocks
    uint64_t writes = 0;
    friend bool operator==(const BlocksStamp&, const BlocksStamp&) = default;
};

class ChunkBlocks {
public:
    using Ids = std::array<uint8_t, kChunkBlocks>;

    uint8_t operator[](size_t index) const { return ids_[index]; }
    static constexpr size_t size() { return kChunkBlocks; }
    const uint8_t* data() const { return ids_.data(); }
    Ids::const_iterator begin() const { return ids_.begin(); }
    Ids::const_iterator end() const { return ids_.end(); }
    const Ids& ids() const { return ids_; }
    friend bool operator==(const ChunkBlocks& a, const ChunkBlocks& b) { return a.ids_ == b.ids_; }

    // One cell; its mark follows at once.
    void set(size_t index, uint8_t id) {
        ids_[index] = id;
        ++writes_;
        if (stale_) return;
        const uint64_t bit = markBit(index);
        uint64_t& word = marks_[markWordIndex(index)];
        const bool was = (word & bit) != 0, now = ticksAtRandom(id);
        if (was == now) return;
        word ^= bit;
        ++version_;
        const size_t y = index & (kWorldHeight - 1);
        layerMarks_.set(y, layerHoldsMarks(y));
    }

    // For writers of many cells at once (generation, loading): the marks are
    // rebuilt when next read, so the span must not be written after that.
    std::span<uint8_t, kChunkBlocks> writable() {
        stale_ = true;
        ++version_;
        ++writes_;
        return ids_;
    }
    uint8_t* writableData() { return writable().data(); }

    // Brings the marks up to date after bulk writes; the reads below need it.
    void refresh() const {
        if (stale_) rebuildMarks();
    }
    // Whether the block at index ticks at random.
    bool ticksAt(size_t index) const {
        refresh();
        return markAt(index);
    }
    // 1 for each layer y holding a marked cell, else 0; after refresh().
    const LayerMarks& layersWithMarks() const { return layerMarks_; }
    // The mark of a cell; after refresh().
    bool markAt(size_t index) const { return (marks_[markWordIndex(index)] & markBit(index)) != 0; }
    // Whether bulk writes wait for a rebuild of the marks.
    bool stale() const { return stale_; }
    // Changes whenever a mark may have changed.
    uint32_t version() const { return version_; }
    // Changes at every write of the ids.
    BlocksStamp stamp() const { return {serial_.value, writes_}; }
    // What a visit reads first (the stale flag and the layers), to fetch it ahead.
    const void* summary() const { return &stale_; }
    static constexpr size_t kSummaryBytes = 8 + sizeof(LayerMarks);

    // True when every mark and layer bit agrees with the blocks (stale ones agree by definition).
    bool marksAgree() const {
        if (stale_) return true;
        std::array<bool, kWorldHeight> layers{};
        for (size_t i = 0; i < ids_.size(); ++i) {
            const bool ticks = ticksAtRandom(ids_[i]);
            if (markAt(i) != ticks) return false;
            layers[i & (kWorldHeight - 1)] |= ticks;
        }
        for (size_t y = 0; y < layers.size(); ++y) {
            if (layerMarks_[y] != (layers[y] ? 1 : 0)) return false;
        }
        return true;
    }

private:
    void rebuildMarks() const {
        std::array<uint8_t, 256> ticks;
        for (size_t id = 0; id < ticks.size(); ++id) ticks[id] = ticksAtRandom(static_cast<uint8_t>(id)) ? 1 : 0;
        marks_.fill(0);
        for (size_t column = 0; column < 256; ++column) {
            const uint8_t* ids = ids_.data() + column * kWorldHeight;
            uint64_t* words = marks_.data() + (column >> 6);
            const uint64_t bit = uint64_t{1} << (column & 63);
            for (size_t y = 0; y < kWorldHeight; ++y) words[y * kLayerWords] |= ticks[ids[y]] != 0 ? bit : 0;
        }
        for (size_t y = 0; y < kWorldHeight; ++y) layerMarks_.set(y, layerHoldsMarks(y));
        stale_ = false;
    }

    // Layer y's marks are words 4y to 4y + 3, the column x << 4 | z a bit of them.
    static constexpr size_t kLayerWords = 256 / 64;
    static constexpr size_t markWordIndex(size_t index) {
        return (index & (kWorldHeight - 1)) * kLayerWords + (index >> 13);
    }
    static constexpr uint64_t markBit(size_t index) { return uint64_t{1} << ((index >> 7) & 63); }
    bool layerHoldsMarks(size_t y) const {
        const uint64_t* w = marks_.data() + y * kLayerWords;
        return (w[0] | w[1] | w[2] | w[3]) != 0;
    }

    // The summary first, so a visit's first reads share two cache lines.
    mutable bool stale_ = false;
    uint32_t version_ = 0;
    mutable LayerMarks layerMarks_;
    mutable std::array<uint64_t, kChunkBlocks / 64> marks_{}; // all clear: right for a chunk of air
    struct Serial {
        uint64_t value = next();
        Serial() = default;
        Serial(const Serial&) : value(next()) {}
        Serial& operator=(const Serial&) {
            value = next();
            return *this;
        }
        static uint64_t next() {
            static std::atomic<uint64_t> counter{1}; // chunks are made on worker threads too
            return counter.fetch_add(1, std::memory_order_relaxed);
        }
    };
    Serial serial_;
    uint64_t writes_ = 0;
    Ids ids_{};
};

} // namespace quarrow
