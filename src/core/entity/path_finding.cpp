#include "core/entity/path_finding.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/records/player_entity.h"
#include "core/registry/block_table.h"
#include "core/saturate.h"
#include "core/world/world.h"

namespace quarrow {

namespace {

constexpr int kMaxDrop = 3; // a fourth free level below the landing rejects the step

struct Node {
    int32_t x = 0, y = 0, z = 0;
    float totalCost = 0;
    float distanceToTarget = 0;
    float estimate = 0;
    uint32_t parent = 0;
    uint32_t heapIndex = 0;
    bool hasParent = false;
    bool inHeap = false;
    bool closed = false;
};

// The square roots of the small whole numbers: a search takes most of its
// distances from here. Below the table's end every square and sum is exact
// in float, so an entry is the very root the sum would give.
constexpr int32_t kRootTableSize = 1024;

const std::array<float, kRootTableSize>& roots() {
    static const std::array<float, kRootTableSize> table = [] {
        std::array<float, kRootTableSize> t{};
        for (int32_t n = 0; n < kRootTableSize; ++n) t[static_cast<size_t>(n)] = std::sqrt(static_cast<float>(n));
        return t;
    }();
    return table;
}

// The distance between blocks whose coordinates differ by (ix, iy, iz).
float distanceOf(int64_t ix, int64_t iy, int64_t iz) {
    const int64_t squares = ix * ix + iy * iy + iz * iz;
    if (squares < kRootTableSize) return roots()[static_cast<size_t>(squares)];
    const auto dx = static_cast<float>(ix), dy = static_cast<float>(iy), dz = static_cast<float>(iz);
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

float distance(const Node& a, const Node& b) {
    return distanceOf(int64_t{b.x} - a.x, int64_t{b.y} - a.y, int64_t{b.z} - a.z);
}

// Per block id: bit 0 set when it stops the searcher (all but air, fire,
// portals, plants, snow layers and circuits), bit 1 when that block is lava.
constexpr uint8_t kStops = 1, kStopsOnLava = 2;

std::array<uint8_t, 256> stopTable() {
    std::array<uint8_t, 256> t{};
    for (size_t id = 0; id < t.size(); ++id) {
        switch (blockInfo(static_cast<uint8_t>(id)).material) {
        case Material::Air:
        case Material::Fire:
        case Material::Portal:
        case Material::Plants:
        case Material::Snow:
        case Material::Circuits: break;
        case Material::Lava: t[id] = kStops | kStopsOnLava; break;
        default: t[id] = kStops; break;
        }
    }
    return t;
}

const std::array<uint8_t, 256>& stops() {
    static const std::array<uint8_t, 256> table = stopTable();
    return table;
}

using Heights = unsigned __int128; // bit h: height h of a column
static_assert(sizeof(Heights) * 8 == kWorldHeight);

// 64 heights of a mask from lo up, bit i for height lo + i; heights
// outside the world are clear.
uint64_t heightsFrom(Heights m, int32_t lo) {
    if (lo >= 0) return lo < kWorldHeight ? static_cast<uint64_t>(m >> lo) : 0;
    return lo > -64 ? static_cast<uint64_t>(m) << -lo : 0;
}

bool hasHeight(Heights m, int32_t h) { return inHeightRange(h) && (m >> h & 1) != 0; }

// Columns are read 16 heights at a time; bit g of a granule set stands for
// heights 16g to 16g + 15.
constexpr int kGranule = 16;
using Granules = uint8_t;
static_assert(kWorldHeight / kGranule == 8);

Granules granulesBetween(int32_t lo, int32_t hi) {
    lo = std::max(lo, 0);
    hi = std::min(hi, kWorldHeight);
    if (hi <= lo) return 0;
    return static_cast<Granules>((2u << ((hi - 1) / kGranule)) - (1u << (lo / kGranule)));
}

constexpr std::array<Heights, 256> kGranuleHeights = [] { // entry s: the heights of granule set s
    std::array<Heights, 256> t{};
    for (size_t s = 0; s < t.size(); ++s) {
        for (int g = 0; g < 8; ++g) {
            if ((s >> g & 1) != 0) t[s] |= Heights{0xFFFF} << g * kGranule;
        }
    }
    return t;
}();

// A searcher's footprint at a height is free when none of its blocks stops
// it. Where it is not, the first stopping block in a scan with x outermost,
// then y, then z decides whether it stands on lava: in each slice of equal
// x the lowest stopping height wins, the smaller z on ties. Heights outside
// the world and chunks not held let the searcher through.
//
// A search reads each block once, a granule of a column at a time, into
// masks of the stopping and the lava blocks. A slab (sx columns of one x
// from z on) and a base (the corner column of a footprint: sx slabs from x
// on) keep the unions of their columns' masks, so one base answers every
// footprint at its place; only a landing over lava goes back to the
// columns. A searcher one block wide has its columns as bases.
struct Masks {
    Heights stops;
    Heights lava;
};

// Granule g of a mask is its bytes 2g and 2g + 1: written as one 16-bit
// store, not through shifts of the whole mask.
static_assert(std::endian::native == std::endian::little);
void setGranule(Heights& m, int g, uint16_t bits) {
    std::memcpy(reinterpret_cast<unsigned char*>(&m) + g * sizeof bits, &bits, sizeof bits);
}

// What one search read of a chunk: its blocks' stamp (none for a chunk not held).
struct ChunkRead {
    int32_t cx = 0, cz = 0;
    BlocksStamp blocks;
};

// The answers of recent searches, by start, goal, footprint and range, with
// the chunks each one read. A mob that finds no way asks again the next tick
// from the same block, and the search would read the same blocks to give the
// same answer; while every chunk it read keeps its stamp, the stored answer
// is that answer. The oldest goes first once kEntries are held.
class SearchMemo {
public:
    struct Key {
        int32_t x = 0, y = 0, z = 0;    // the start block
        int32_t gx = 0, gy = 0, gz = 0; // the goal block
        int32_t wide = 0, tall = 0;     // the footprint
        uint32_t range = 0;             // the bits of the distance limit
        friend bool operator==(const Key&, const Key&) = default;
    };
    struct Answer {
        std::optional<Path> path;
        size_t nodes = 0;
    };

    // The stored answer while what it read stands, else none.
    const Answer* find(World& world, const Key& key) const {
        auto it = index_.find(key);
        if (it == index_.end()) return nullptr;
        const Entry& e = entries_[it->second];
        for (const ChunkRead& read : e.reads) {
            const Chunk* c = getChunk(world, read.cx, read.cz);
            if ((c != nullptr ? c->blocks.stamp() : BlocksStamp{}) != read.blocks) return nullptr;
        }
        return &e.answer;
    }

    void store(const Key& key, const std::optional<Path>& path, size_t nodes, const std::vector<ChunkRead>& reads) {
        if ((path && path->points.size() > kMaxPoints) || reads.size() > kMaxReads) return;
        uint32_t slot = 0;
        if (auto it = index_.find(key); it != index_.end()) {
            slot = it->second; // an answer gone stale gives way to the new one
        } else {
            if (entries_.size() < kEntries) {
                slot = static_cast<uint32_t>(entries_.size());
                entries_.emplace_back();
            } else {
                slot = static_cast<uint32_t>(next_);
                next_ = (next_ + 1) % kEntries;
                index_.erase(entries_[slot].key);
            }
            index_.emplace(key, slot);
        }
        Entry& e = entries_[slot];
        e.key = key;
        e.answer = {path, nodes};
        e.reads = reads;
    }

    void clear() {
        entries_.clear();
        index_.clear();
        next_ = 0;
    }

private:
    // The searches of a thousand mobs, a tick or two of them. Only answers of
    // up to kMaxPoints points from up to kMaxReads chunks are kept, so that an
    // entry holds under 2 KiB and the memo under 4 MiB a thread; the answers
    // asked again are mostly none or short chases.
    static constexpr size_t kEntries = 2048;
    static constexpr size_t kMaxPoints = 64;
    static constexpr size_t kMaxReads = 36;

    struct Entry {
        Key key;
        Answer answer;
        std::vector<ChunkRead> reads;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const {
            uint64_t h = 0xCBF29CE484222325ull;
            for (const int32_t v : {k.x, k.y, k.z, k.gx, k.gy, k.gz, k.wide, k.tall}) {
                h = (h ^ static_cast<uint32_t>(v)) * 0x100000001B3ull;
            }
            h = (h ^ k.range) * 0x100000001B3ull;
            return static_cast<size_t>(h ^ (h >> 32));
        }
    };

    std::vector<Entry> entries_;
    std::unordered_map<Key, uint32_t, KeyHash> index_;
    size_t next_ = 0; // once full, the oldest entry
};

// The search's scratch: node list, position map, open heap and the masks
// of the blocks it read. Kept per thread and emptied, not freed, between
// searches; the node limit and the tile limit bound it.
class Search {
public:
    // The stored answer when the same search read the same blocks, else a run.
    std::optional<Path> find(World& world, const PathSearcher& s, Vec3 target, float maxDistance);
    size_t nodesTouched() const { return nodesTouched_; }
    void forgetAnswers() { memo_.clear(); }

private:
    // The top bits of the product mix all three coordinates; a table of
    // 2^n slots takes the top n.
    static uint64_t hashOf(int32_t x, int32_t y, int32_t z) {
        const uint64_t key = (static_cast<uint64_t>(static_cast<uint32_t>(x)) << 32 | static_cast<uint32_t>(z)) ^
                             static_cast<uint64_t>(static_cast<uint32_t>(y)) << 16;
        return key * 0x9E3779B97F4A7C15ull;
    }

    // A slot belongs to this search when its stamp is the search's, so
    // emptying the map costs nothing.
    struct Slot {
        int32_t x = 0, y = 0, z = 0;
        uint32_t node = 0;
        uint32_t stamp = 0;
    };
    // The heap holds each node's key beside it, so sifting reads no nodes.
    struct HeapEntry {
        float estimate = 0;
        uint32_t node = 0;
    };

    // The slabs and bases of a searcher wider than a block; they hold for
    // one search only, as they read the columns of the next chunks too.
    struct Footprints {
        std::array<Granules, 256> slabMade{};
        std::array<Granules, 256> baseMade{};
        std::array<Masks, 256> slabs{};
        std::array<Masks, 256> bases{};
    };
    // The columns, slabs and bases that start in one chunk. The columns
    // outlive the search: the next one takes them while the chunk's blocks
    // carry the same stamp, as mobs near one player search the same ground.
    struct Tile {
        int32_t cx = 0, cz = 0;
        const Chunk* chunk = nullptr;
        BlocksStamp blocks;
        uint32_t search = 0; // the last search that used the tile
        std::array<Granules, 256> columnRead{};
        std::array<Masks, 256> columns{};
        std::unique_ptr<Footprints> footprints;
    };
    struct TileSlot {
        int32_t cx = 0, cz = 0;
        uint32_t tile = 0;
        uint32_t stamp = 0;
    };
    // A search within 32 blocks of its goal reads at most 6 by 6 chunks;
    // the ground around 16 players fits. A tile holds 8.5 KiB, 25 with
    // footprints, so a thread keeps at most 2.4 MiB. A full set keeps the
    // tiles the current search uses; a search that fills it alone starts
    // afresh.
    static constexpr size_t kMaxTiles = 96;
    static constexpr size_t kTileSlots = 256; // a power of two past twice kMaxTiles
    static constexpr size_t kInitialSlots = 1024;

    std::optional<Path> run(World& world, const PathSearcher& s, Vec3 target, float maxDistance);
    void reset();
    [[gnu::noinline]] void grow();
    // Find or insert; none once the node limit is reached.
    std::optional<uint32_t> nodeAt(int32_t x, int32_t y, int32_t z) {
        size_t h = hashOf(x, y, z) >> slotShift_;
        while (slots_[h].stamp == stamp_) {
            if (slots_[h].x == x && slots_[h].y == y && slots_[h].z == z) return slots_[h].node;
            h = (h + 1) & slotMask_;
        }
        if (nodeCount_ >= kMaxPathNodes) {
            full_ = true;
            return std::nullopt;
        }
        return addNode(h, x, y, z);
    }
    [[gnu::always_inline]] inline uint32_t addNode(size_t slot, int32_t x, int32_t y, int32_t z);
    void push(uint32_t n);
    uint32_t pop();
    void changeEstimate(uint32_t n, float estimate);
    void rise(uint32_t slot, HeapEntry e);
    void sink(uint32_t slot, HeapEntry e);
    void place(uint32_t slot, HeapEntry e) {
        heap_[slot] = e;
        nodes_[e.node].heapIndex = slot;
    }

    void forgetTiles();
    void keepTilesOfThisSearch();
    // Called before each expansion, so that no tile it reads is forgotten
    // while it holds the masks.
    void makeRoomForExpansion() {
        if (tileCount_ + expansionTiles_ > kMaxTiles) keepTilesOfThisSearch();
    }
    [[gnu::always_inline]] Tile& tile(World& world, int32_t cx, int32_t cz) {
        Tile* t = recentTiles_[recentSlot(cx, cz)];
        if (t != nullptr && t->cx == cx && t->cz == cz) return *t;
        return findTile(world, cx, cz);
    }
    Tile& findTile(World& world, int32_t cx, int32_t cz);
    void useTile(World& world, Tile& t);
    static Footprints& footprints(Tile& t) {
        if (!t.footprints) t.footprints = std::make_unique<Footprints>();
        return *t.footprints;
    }
    static size_t cellOf(int32_t x, int32_t z) { return static_cast<size_t>((x & 15) << 4 | (z & 15)); }
    // The masks made for at least the granules asked for. Asked several
    // times per node, so kept in the search's loop.
    [[gnu::always_inline]] const Masks& column(World& world, int32_t x, int32_t z, Granules need) {
        Tile& t = tile(world, x >> 4, z >> 4);
        const size_t c = cellOf(x, z);
        if ((need & ~t.columnRead[c]) != 0) readColumn(t, x, z, need);
        return t.columns[c];
    }
    const Masks& slab(World& world, int32_t x, int32_t z, Granules need) {
        Footprints& f = *tile(world, x >> 4, z >> 4).footprints;
        const size_t c = cellOf(x, z);
        if ((need & ~f.slabMade[c]) != 0) makeSlab(world, f, x, z, need);
        return f.slabs[c];
    }
    const Masks& base(World& world, int32_t x, int32_t z, Granules need) {
        if (sx_ == 1) return column(world, x, z, need);
        Tile& t = tile(world, x >> 4, z >> 4);
        Footprints& f = *t.footprints;
        const size_t c = cellOf(x, z);
        if ((need & ~f.baseMade[c]) != 0) makeBase(world, t, x, z, need);
        return f.bases[c];
    }
    void readColumn(Tile& t, int32_t x, int32_t z, Granules need);
    void makeSlab(World& world, Footprints& f, int32_t x, int32_t z, Granules need);
    void makeBase(World& world, Tile& t, int32_t x, int32_t z, Granules need);
    bool landsOnLava(World& world, int32_t x, int32_t h, int32_t z);

    // What an expansion asks of the bases: their stops from four levels
    // under the node up, and, once a neighbour is a step higher, whether
    // the searcher can rise a level where it stands. Off the edges of a
    // tile, the node's base and its neighbours' lie in the node's tile.
    struct Expansion {
        int32_t lo = 0;
        Granules need = 0;
        int8_t stepUp = -1; // not yet asked
        Tile* near = nullptr;
        size_t cell = 0; // the node's own in the near tile
    };
    [[gnu::always_inline]] inline const Masks& expansionBase(World& world, const Expansion& e, int32_t x, int32_t z,
                                                             int cellStep);
    bool canStepUp(World& world, const Node& from, Expansion& e);
    std::optional<PathPoint> safePoint(World& world, const Node& from, int d, Expansion& e);
    Path buildPath(uint32_t end) const;

    // Sized for the node limit once, so that adding a node or a heap
    // entry never asks whether there is room.
    std::vector<Node> nodes_ = std::vector<Node>(kMaxPathNodes);
    std::vector<HeapEntry> heap_ = std::vector<HeapEntry>(kMaxPathNodes);
    uint32_t nodeCount_ = 0;
    uint32_t heapCount_ = 0;
    std::vector<Slot> slots_; // open addressing, a power of two long
    size_t slotMask_ = 0;
    int slotShift_ = 64; // 64 less the bits of a slot's index
    uint32_t stamp_ = 0;
    std::vector<std::unique_ptr<Tile>> tiles_;
    std::array<TileSlot, kTileSlots> tileSlots_{};
    size_t tileCount_ = 0;
    uint32_t tileStamp_ = 1; // the slots start at 0: free
    uint32_t searchStamp_ = 0;
    // The tiles this search used last, by their chunk's place modulo 4:
    // a search spans a few chunks, and its expansions move among them.
    static size_t recentSlot(int32_t cx, int32_t cz) { return static_cast<size_t>((cx & 3) << 2 | (cz & 3)); }
    std::array<Tile*, 16> recentTiles_{};
    size_t expansionTiles_ = 1; // the most tiles one expansion reads
    int32_t sx_ = 0, sy_ = 0;
    uint64_t span_ = 0; // the heights of a footprint standing at 0
    bool full_ = false;
    std::vector<ChunkRead> reads_; // the chunks this search read, at their first read
    SearchMemo memo_;
    size_t nodesTouched_ = 0;
};

void Search::reset() {
    nodeCount_ = 0;
    heapCount_ = 0;
    if (slots_.empty() || ++stamp_ == 0) {
        slots_.assign(kInitialSlots, Slot{});
        slotMask_ = kInitialSlots - 1;
        slotShift_ = 64 - std::countr_zero(kInitialSlots);
        stamp_ = 1;
    }
    if (++searchStamp_ == 0) { // a stamp come round again would pass old tiles for this search's
        forgetTiles();
        searchStamp_ = 1;
    }
    recentTiles_.fill(nullptr);
    full_ = false;
    reads_.clear();
}

void Search::grow() {
    std::vector<Slot> bigger(slots_.size() * 2);
    slotMask_ = bigger.size() - 1;
    --slotShift_;
    for (const Slot& slot : slots_) {
        if (slot.stamp != stamp_) continue;
        size_t h = hashOf(slot.x, slot.y, slot.z) >> slotShift_;
        while (bigger[h].stamp == stamp_) h = (h + 1) & slotMask_;
        bigger[h] = slot;
    }
    slots_.swap(bigger);
}

void Search::forgetTiles() {
    if (++tileStamp_ == 0) {
        tileSlots_.fill(TileSlot{});
        tileStamp_ = 1;
    }
    tileCount_ = 0;
    recentTiles_.fill(nullptr);
}

size_t tileHash(int32_t cx, int32_t cz, size_t slots) {
    uint64_t key = static_cast<uint64_t>(static_cast<uint32_t>(cx)) << 32 | static_cast<uint32_t>(cz);
    key ^= key >> 31;
    key *= 0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(key ^ (key >> 29)) & (slots - 1);
}

// Keeps the tiles this search has used, in their order, and forgets the
// others; all of them when this search's alone leave no room.
void Search::keepTilesOfThisSearch() {
    size_t kept = 0;
    for (size_t i = 0; i < tileCount_; ++i) {
        if (tiles_[i]->search == searchStamp_) std::swap(tiles_[kept++], tiles_[i]);
    }
    forgetTiles();
    if (kept + expansionTiles_ > kMaxTiles) return;
    for (; tileCount_ < kept; ++tileCount_) {
        const Tile& t = *tiles_[tileCount_];
        size_t h = tileHash(t.cx, t.cz, kTileSlots);
        while (tileSlots_[h].stamp == tileStamp_) h = (h + 1) & (kTileSlots - 1);
        tileSlots_[h] = {t.cx, t.cz, static_cast<uint32_t>(tileCount_), tileStamp_};
    }
}

Search::Tile& Search::findTile(World& world, int32_t cx, int32_t cz) {
    size_t h = tileHash(cx, cz, kTileSlots);
    while (tileSlots_[h].stamp == tileStamp_) {
        if (tileSlots_[h].cx == cx && tileSlots_[h].cz == cz) {
            Tile& t = *tiles_[tileSlots_[h].tile];
            if (t.search != searchStamp_) useTile(world, t);
            return *(recentTiles_[recentSlot(cx, cz)] = &t);
        }
        h = (h + 1) & (kTileSlots - 1);
    }
    QUARROW_CHECK(tileCount_ < kMaxTiles, "makeRoomForExpansion() forgets the tiles before they run out");
    if (tileCount_ == tiles_.size()) tiles_.push_back(std::make_unique<Tile>());
    tileSlots_[h] = {cx, cz, static_cast<uint32_t>(tileCount_), tileStamp_};
    Tile& t = *tiles_[tileCount_++];
    t.cx = cx;
    t.cz = cz;
    t.chunk = nullptr;
    t.blocks = {};
    t.columnRead.fill(0);
    useTile(world, t);
    return *(recentTiles_[recentSlot(cx, cz)] = &t);
}

// A tile's first use in a search: its columns stay while its chunk is the
// same with the same blocks; its footprints are this search's to make.
void Search::useTile(World& world, Tile& t) {
    const Chunk* chunk = getChunk(world, t.cx, t.cz);
    const BlocksStamp now = chunk != nullptr ? chunk->blocks.stamp() : BlocksStamp{};
    if (chunk != t.chunk || now != t.blocks) {
        t.chunk = chunk;
        t.blocks = now;
        t.columnRead.fill(0);
    }
    reads_.push_back({t.cx, t.cz, now});
    if (sx_ > 1) {
        Footprints& f = footprints(t);
        f.slabMade.fill(0);
        f.baseMade.fill(0);
    }
    t.search = searchStamp_;
}

void Search::readColumn(Tile& t, int32_t x, int32_t z, Granules need) {
    Masks& m = t.columns[cellOf(x, z)];
    Granules& read = t.columnRead[cellOf(x, z)];
    auto missing = static_cast<unsigned>(need & ~read);
    read = static_cast<Granules>(read | missing);
    const std::array<uint8_t, 256>& kind = stops();
    const uint8_t* ids = t.chunk != nullptr ? t.chunk->blocks.data() + blockIndexOf({x, 0, z}) : nullptr;
    for (; missing != 0; missing &= missing - 1) {
        const int g = std::countr_zero(missing);
        uint32_t stopping = 0, lava = 0;
        for (int half = 0; ids != nullptr && half < 2; ++half) {
            const uint8_t* eight = ids + g * kGranule + half * 8;
            uint64_t word;
            std::memcpy(&word, eight, sizeof word);
            uint32_t k = kind[eight[0]];
            uint32_t s = (k & kStops) * 0xFF, l = (k >> 1) * 0xFF;
            if (word != eight[0] * 0x0101010101010101ull) { // not one block throughout, as air and stone mostly are
                s = l = 0;
                // Without a branch on each block: air meets ground at a height no predictor knows.
                for (int j = 0; j < 8; ++j) {
                    k = kind[eight[j]];
                    s |= (k & kStops) << j;
                    l |= (k >> 1) << j;
                }
            }
            stopping |= s << half * 8;
            lava |= l << half * 8;
        }
        setGranule(m.stops, g, static_cast<uint16_t>(stopping));
        setGranule(m.lava, g, static_cast<uint16_t>(lava));
    }
}

// The union of n masks along an axis, made for the missing granules.
template <typename Part> void fold(Masks& m, Granules& made, Granules need, int32_t n, Part&& part) {
    const auto missing = static_cast<Granules>(need & ~made);
    made = static_cast<Granules>(made | missing);
    Heights stopping = 0, lava = 0;
    for (int32_t i = 0; i < n; ++i) {
        const Masks& p = part(i, missing);
        stopping |= p.stops;
        lava |= p.lava;
    }
    const Heights fresh = kGranuleHeights[missing];
    m.stops = (m.stops & ~fresh) | (stopping & fresh);
    m.lava = (m.lava & ~fresh) | (lava & fresh);
}

void Search::makeSlab(World& world, Footprints& f, int32_t x, int32_t z, Granules need) {
    fold(f.slabs[cellOf(x, z)], f.slabMade[cellOf(x, z)], need, sx_,
         [&](int32_t k, Granules g) -> const Masks& { return column(world, x, z + k, g); });
}

// A base in tile t; its slabs and columns are read from t without a
// lookup when the footprint lies within it.
void Search::makeBase(World& world, Tile& t, int32_t x, int32_t z, Granules need) {
    Footprints& f = *t.footprints;
    const size_t c = cellOf(x, z);
    if ((x & 15) + sx_ > 16 || (z & 15) + sx_ > 16) {
        fold(f.bases[c], f.baseMade[c], need, sx_,
             [&](int32_t i, Granules g) -> const Masks& { return slab(world, x + i, z, g); });
        return;
    }
    fold(f.bases[c], f.baseMade[c], need, sx_, [&](int32_t i, Granules g) -> const Masks& {
        const size_t s = c + static_cast<size_t>(16 * i);
        if ((g & ~f.slabMade[s]) != 0) {
            fold(f.slabs[s], f.slabMade[s], g, sx_, [&](int32_t k, Granules h) -> const Masks& {
                const size_t column = s + static_cast<size_t>(k);
                if ((h & ~t.columnRead[column]) != 0) readColumn(t, x + i, z + k, h);
                return t.columns[column];
            });
        }
        return f.slabs[s];
    });
}

// Whether the first stopping block at height h in the scan of the
// footprint at (x, z) is lava; its columns were read at that height.
bool Search::landsOnLava(World& world, int32_t x, int32_t h, int32_t z) {
    const Granules need = granulesBetween(h, h + 1);
    for (int32_t i = x; i < x + sx_; ++i) {
        for (int32_t k = z; k < z + sx_; ++k) {
            const Masks& col = column(world, i, k, need);
            if (hasHeight(col.stops, h)) return hasHeight(col.lava, h);
        }
    }
    return false;
}

uint32_t Search::addNode(size_t slot, int32_t x, int32_t y, int32_t z) {
    const uint32_t index = nodeCount_++;
    Node& n = nodes_[index];
    n = Node{};
    n.x = x;
    n.y = y;
    n.z = z;
    slots_[slot] = {x, y, z, index, stamp_};
    if (size_t{nodeCount_} * 2 > slotMask_ + 1) grow();
    return index;
}

// A new or improved element rises past strictly larger parents only, so
// the older of equal keys stays higher.
void Search::rise(uint32_t slot, HeapEntry e) {
    while (slot > 0) {
        const uint32_t parent = (slot - 1) >> 1;
        if (e.estimate >= heap_[parent].estimate) break;
        place(slot, heap_[parent]);
        slot = parent;
    }
    place(slot, e);
}

// Sinks below its smaller child, the right one on equal keys, while that
// child is strictly smaller; a missing right child counts as infinite.
void Search::sink(uint32_t slot, HeapEntry e) {
    const uint32_t count = heapCount_;
    for (;;) {
        const uint32_t left = 1 + (slot << 1), right = left + 1;
        if (left >= count) break;
        const float leftKey = heap_[left].estimate;
        const float rightKey = right < count ? heap_[right].estimate : std::numeric_limits<float>::infinity();
        const uint32_t child = leftKey < rightKey ? left : right;
        if (std::min(leftKey, rightKey) >= e.estimate) break;
        place(slot, heap_[child]);
        slot = child;
    }
    place(slot, e);
}

void Search::push(uint32_t n) {
    nodes_[n].inHeap = true;
    rise(heapCount_++, {nodes_[n].estimate, n});
}

uint32_t Search::pop() {
    const uint32_t root = heap_[0].node;
    nodes_[root].inHeap = false;
    const HeapEntry last = heap_[--heapCount_];
    if (heapCount_ != 0) sink(0, last);
    return root;
}

void Search::changeEstimate(uint32_t n, float estimate) {
    const float old = nodes_[n].estimate;
    nodes_[n].estimate = estimate;
    if (estimate < old) {
        rise(nodes_[n].heapIndex, {estimate, n});
    } else {
        sink(nodes_[n].heapIndex, {estimate, n});
    }
}

// The base at (x, z), in the near tile at cellStep from the node's cell.
const Masks& Search::expansionBase(World& world, const Expansion& e, int32_t x, int32_t z, int cellStep) {
    if (e.near == nullptr) return base(world, x, z, e.need);
    const size_t c = e.cell + static_cast<size_t>(cellStep);
    if (sx_ == 1) {
        if ((e.need & ~e.near->columnRead[c]) != 0) readColumn(*e.near, x, z, e.need);
        return e.near->columns[c];
    }
    Footprints& f = *e.near->footprints;
    if ((e.need & ~f.baseMade[c]) != 0) makeBase(world, *e.near, x, z, e.need);
    return f.bases[c];
}

bool Search::canStepUp(World& world, const Node& from, Expansion& e) {
    if (e.stepUp < 0) {
        const uint64_t here = heightsFrom(expansionBase(world, e, from.x, from.z, 0).stops, e.lo);
        e.stepUp = (here >> (kMaxDrop + 2) & span_) == 0;
    }
    return e.stepUp != 0;
}

// The four neighbours, in the order the search takes them.
constexpr int32_t kDx[4] = {0, -1, 1, 0}, kDz[4] = {1, 0, 0, -1};
constexpr int kCellStep[4] = {1, -16, 16, -1};

// The candidate of neighbour d: level, one step up, then down as far as
// three free levels, never onto lava. One base serves every height it
// asks about.
std::optional<PathPoint> Search::safePoint(World& world, const Node& from, int d, Expansion& e) {
    const int32_t x = from.x + kDx[d], z = from.z + kDz[d];
    const Masks& b = expansionBase(world, e, x, z, kCellStep[d]);
    const uint64_t stops = heightsFrom(b.stops, e.lo);
    int32_t step = 0; // the level stood on, over from.y
    if ((stops >> (kMaxDrop + 1) & span_) != 0) {
        if ((stops >> (kMaxDrop + 2) & span_) != 0 || !canStepUp(world, from, e)) return std::nullopt;
        step = 1;
    }
    const int32_t y = from.y + step;
    if (y <= 0) return PathPoint{x, y, z};
    // Free at y, the footprint one lower stops the searcher exactly where
    // height y - 1 does: it lands on the highest stop of the levels below.
    const int32_t lo = e.lo + step;
    const auto below = static_cast<uint32_t>(stops >> step) & 0xF; // bit i: height lo + i
    if (below == 0) {
        if (lo >= 0) return std::nullopt; // a fourth free level
        return PathPoint{x, 1, z};        // the bottom of the world: the lowest level above it
    }
    const int32_t h = lo + 31 - std::countl_zero(below);
    // h is within the world: the window's heights outside it are clear.
    if (b.lava != 0 && (b.lava >> h & 1) != 0 && landsOnLava(world, x, h, z)) return std::nullopt;
    return PathPoint{x, h + 1, z};
}

Path Search::buildPath(uint32_t end) const {
    size_t count = 1;
    for (uint32_t n = end; nodes_[n].hasParent; n = nodes_[n].parent) ++count;
    Path path;
    path.points.resize(count);
    uint32_t n = end;
    for (size_t i = count; i-- > 0;) {
        path.points[i] = {nodes_[n].x, nodes_[n].y, nodes_[n].z};
        n = nodes_[n].parent;
    }
    return path;
}

std::optional<Path> Search::run(World& world, const PathSearcher& s, Vec3 target, float maxDistance) {
    reset();
    sx_ = static_cast<int32_t>(std::floor(s.width + 1.0f));
    sy_ = static_cast<int32_t>(std::floor(s.height + 1.0f));
    // An expansion reads the footprints at the node and its neighbours:
    // sx + 2 columns across.
    const auto across = static_cast<size_t>(1 + (std::max(sx_, 1) + 2 + 14) / 16);
    expansionTiles_ = across * across;
    QUARROW_CHECK(expansionTiles_ <= kMaxTiles, "no mob is that wide");
    // The heights an expansion reads, four under the node to the top of
    // the footprint a level up, fit in 64.
    QUARROW_CHECK(sy_ <= 64 - (kMaxDrop + 2), "no mob is that tall");
    span_ = sy_ > 0 ? (uint64_t{1} << sy_) - 1 : 0;
    const uint32_t start = *nodeAt(floorToInt(s.minX), floorToInt(s.y), floorToInt(s.minZ));
    const uint32_t end =
        *nodeAt(floorToInt(target.x - s.width / 2.0f), floorToInt(target.y), floorToInt(target.z - s.width / 2.0f));
    nodes_[start].totalCost = 0;
    nodes_[start].distanceToTarget = nodes_[start].estimate = distance(nodes_[start], nodes_[end]);
    push(start);
    uint32_t closest = start;
    const int64_t endX = nodes_[end].x, endY = nodes_[end].y, endZ = nodes_[end].z;
    while (heapCount_ != 0 && !full_) {
        const uint32_t p = pop();
        if (p == end) return buildPath(end);
        // Every node in the heap holds its distance to the end.
        if (nodes_[p].distanceToTarget < nodes_[closest].distanceToTarget) closest = p;
        nodes_[p].closed = true;
        const Node from = nodes_[p];
        // Every height the expansion asks about: one step up to four levels down.
        Expansion e;
        e.lo = from.y - kMaxDrop - 1;
        e.need = granulesBetween(e.lo, from.y + 1 + sy_);
        makeRoomForExpansion();
        if (((from.x + 1) & 15) >= 2 && ((from.z + 1) & 15) >= 2) {
            e.near = &tile(world, from.x >> 4, from.z >> 4);
            e.cell = cellOf(from.x, from.z);
        }
        const int64_t toX = endX - from.x, toZ = endZ - from.z;
        uint32_t options[4];
        float toEnd[4], step[4];
        int count = 0;
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC unroll 4
#endif
        for (int d = 0; d < 4; ++d) {
            const auto c = safePoint(world, from, d, e);
            if (!c) continue;
            // Out of range candidates take no node: they would never be used.
            const float toGoal = distanceOf(toX - kDx[d], endY - c->y, toZ - kDz[d]);
            if (!(toGoal < maxDistance)) continue;
            const auto o = nodeAt(c->x, c->y, c->z);
            if (!o || nodes_[*o].closed) continue;
            toEnd[count] = toGoal;
            step[count] = distanceOf(kDx[d], int64_t{c->y} - from.y, kDz[d]);
            options[count++] = *o;
        }
        for (int i = 0; i < count; ++i) {
            const uint32_t o = options[i];
            const float g = from.totalCost + step[i];
            if (nodes_[o].inHeap && !(g < nodes_[o].totalCost)) continue;
            Node& n = nodes_[o];
            n.parent = p;
            n.hasParent = true;
            n.totalCost = g;
            n.distanceToTarget = toEnd[i];
            const float estimate = g + n.distanceToTarget;
            if (n.inHeap) {
                changeEstimate(o, estimate);
            } else {
                n.estimate = estimate;
                push(o);
            }
        }
    }
    if (closest == start) return std::nullopt;
    return buildPath(closest);
}

std::optional<Path> Search::find(World& world, const PathSearcher& s, Vec3 target, float maxDistance) {
    const SearchMemo::Key key{floorToInt(s.minX),
                              floorToInt(s.y),
                              floorToInt(s.minZ),
                              floorToInt(target.x - s.width / 2.0f),
                              floorToInt(target.y),
                              floorToInt(target.z - s.width / 2.0f),
                              static_cast<int32_t>(std::floor(s.width + 1.0f)),
                              static_cast<int32_t>(std::floor(s.height + 1.0f)),
                              std::bit_cast<uint32_t>(maxDistance)};
    if (const SearchMemo::Answer* known = memo_.find(world, key)) {
        nodesTouched_ = known->nodes;
        return known->path;
    }
    std::optional<Path> path = run(world, s, target, maxDistance);
    nodesTouched_ = nodeCount_;
    memo_.store(key, path, nodesTouched_, reads_);
    return path;
}

thread_local Search tSearch;

} // namespace

PathSearcher searcherOf(const MobBase& mob) {
    const EntityBase& b = mob.base;
    const Box box = b.box();
    return {box.minX, b.pos.y, box.minZ, static_cast<float>(b.width), static_cast<float>(b.height)};
}

std::optional<Path> findPath(World& world, const PathSearcher& searcher, Vec3 target, float maxDistance) {
    return tSearch.find(world, searcher, target, maxDistance);
}

size_t lastPathSearchNodes() { return tSearch.nodesTouched(); }

void forgetPathSearches() { tSearch.forgetAnswers(); }

void findPathToTarget(const TargetReaction& reaction, MobBase& mob, World& world, std::span<const PlayerView> players) {
    if (!reaction.hasTarget) return;
    const PlayerView* target = findPlayerView(players, reaction.targetId);
    if (target == nullptr) return;
    mob.path = findPath(world, searcherOf(mob), target->pos, kChaseRange);
}

bool pathReachesPoint(World& world, const MobBase& mob, Vec3 point) {
    const std::optional<Path> path = findPath(world, searcherOf(mob), point, kReachRange);
    if (!path || path->points.size() <= 1) return false;
    const PathPoint& last = path->points.back();
    return std::abs(last.x - point.x) <= 1.5 && std::abs(last.y - point.y) <= 1.5 && std::abs(last.z - point.z) <= 1.5;
}

} // namespace quarrow
