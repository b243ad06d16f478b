#include "core/entity/path_finding.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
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

float distance(const Node& a, const Node& b) {
    const auto dx = static_cast<float>(b.x - a.x), dy = static_cast<float>(b.y - a.y),
               dz = static_cast<float>(b.z - a.z);
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Air, fire, portals, plants, snow layers and circuits let the searcher through.
std::array<bool, 256> passableTable() {
    std::array<bool, 256> t{};
    for (size_t id = 0; id < t.size(); ++id) {
        switch (blockInfo(static_cast<uint8_t>(id)).material) {
        case Material::Air:
        case Material::Fire:
        case Material::Portal:
        case Material::Plants:
        case Material::Snow:
        case Material::Circuits: t[id] = true; break;
        default: break;
        }
    }
    return t;
}

const std::array<bool, 256>& passable() {
    static const std::array<bool, 256> table = passableTable();
    return table;
}

enum class Footprint : uint8_t { Free, Blocked, OnLava };

Footprint blocking(uint8_t id) {
    return blockInfo(id).material == Material::Lava ? Footprint::OnLava : Footprint::Blocked;
}

// Decided by the first blocking block in a scan with x outermost, then y,
// then z. Each column is read from its chunk up to its lowest blocking
// block, and the lowest of a slice of equal x wins, the smaller z on ties:
// the block that scan would meet first. Heights outside the world and
// chunks not held let the searcher through.
Footprint footprintAt(World& world, int32_t x, int32_t y, int32_t z, int32_t sx, int32_t sy) {
    const std::array<bool, 256>& through = passable();
    const int32_t y0 = std::max(y, 0), y1 = std::min(y + sy, kWorldHeight);
    if (y0 >= y1) return Footprint::Free;
    for (int32_t i = x; i < x + sx; ++i) {
        int32_t lowest = y1;
        uint8_t lowestId = 0;
        for (int32_t k = z; k < z + sx; ++k) {
            const Chunk* c = getChunk(world, i >> 4, k >> 4);
            if (c == nullptr) continue;
            const int base = blockIndexOf({i, 0, k});
            for (int32_t j = y0; j < lowest; ++j) {
                const uint8_t id = c->blockAt(base | j);
                if (through[id]) continue;
                lowest = j;
                lowestId = id;
                break;
            }
        }
        if (lowest < y1) return blocking(lowestId);
    }
    return Footprint::Free;
}

// The search's scratch: node list, position map and open heap. Kept per
// thread and emptied, not freed, between searches; the node limit bounds it.
class Search {
public:
    std::optional<Path> run(World& world, const PathSearcher& s, Vec3 target, float maxDistance);
    size_t nodesTouched() const { return nodes_.size(); }

private:
    // Exact for coordinates within 2^26 of the origin; the map compares
    // coordinates on a key match, so farther ones stay correct.
    static uint64_t keyOf(int32_t x, int32_t y, int32_t z) {
        return (static_cast<uint64_t>(static_cast<uint32_t>(x) & 0x7FFFFFF) << 37) |
               (static_cast<uint64_t>(static_cast<uint32_t>(z) & 0x7FFFFFF) << 10) |
               (static_cast<uint64_t>(static_cast<uint32_t>(y)) & 0x3FF);
    }
    static size_t hashOf(uint64_t key) {
        key ^= key >> 31;
        key *= 0x9E3779B97F4A7C15ull;
        return static_cast<size_t>(key ^ (key >> 29));
    }

    // A slot belongs to this search when its stamp is the search's, so
    // emptying the map costs nothing.
    struct Slot {
        uint64_t key = 0;
        uint32_t node = 0;
        uint32_t stamp = 0;
    };
    // The heap holds each node's key beside it, so sifting reads no nodes.
    struct HeapEntry {
        float estimate = 0;
        uint32_t node = 0;
    };

    void reset();
    void grow();
    std::optional<uint32_t> nodeAt(int32_t x, int32_t y, int32_t z);
    void push(uint32_t n);
    uint32_t pop();
    void changeEstimate(uint32_t n, float estimate);
    void rise(uint32_t slot, HeapEntry e);
    void sink(uint32_t slot, HeapEntry e);
    void place(uint32_t slot, HeapEntry e) {
        heap_[slot] = e;
        nodes_[e.node].heapIndex = slot;
    }
    std::optional<PathPoint> safePoint(World& world, const Node& from, int32_t x, int32_t z, bool up);
    Footprint footprint(World& world, int32_t x, int32_t y, int32_t z);
    Path buildPath(uint32_t end) const;

    std::vector<Node> nodes_;
    std::vector<HeapEntry> heap_;
    std::vector<Slot> slots_; // open addressing, a power of two long
    // Large footprints are asked for again and again (from each parent, and
    // in every fall): their answers are kept for the search, the answer in
    // the slot's node field.
    std::vector<Slot> footprints_;
    size_t footprintCount_ = 0;
    bool memo_ = false;
    // Their columns are read once a search, 64 heights at a time, into bit
    // masks of the blocking and the lava blocks.
    struct Column {
        uint64_t key = 0;
        uint32_t stamp = 0;
        uint8_t have = 0; // bit w: word w read
        uint64_t blocked[2] = {};
        uint64_t lava[2] = {};
    };
    std::vector<Column> columns_;
    size_t columnCount_ = 0;
    Column& column(World& world, int32_t x, int32_t z, int word);
    Footprint footprintFromColumns(World& world, int32_t x, int32_t y, int32_t z);
    uint32_t stamp_ = 0;
    int32_t sx_ = 0, sy_ = 0;
    bool full_ = false;
    static constexpr size_t kInitialSlots = 1024;
    static constexpr int64_t kMemoFootprintAbove = 8; // blocks; smaller ones are cheaper read again
};

void Search::reset() {
    nodes_.clear();
    heap_.clear();
    if (slots_.empty() || ++stamp_ == 0) {
        slots_.assign(kInitialSlots, Slot{});
        footprints_.assign(kInitialSlots, Slot{});
        columns_.assign(kInitialSlots, Column{});
        stamp_ = 1;
    }
    footprintCount_ = 0;
    columnCount_ = 0;
    full_ = false;
}

// The footprint memo is as bounded as the node list: past twice the node
// limit it only answers from the blocks.
Footprint Search::footprint(World& world, int32_t x, int32_t y, int32_t z) {
    constexpr int32_t kExactKeys = (1 << 26) - 1; // keyOf is one to one within this
    if (!memo_ || std::abs(x) >= kExactKeys || std::abs(z) >= kExactKeys) return footprintAt(world, x, y, z, sx_, sy_);
    const uint64_t key = keyOf(x, y, z);
    size_t mask = footprints_.size() - 1;
    size_t h = hashOf(key) & mask;
    while (footprints_[h].stamp == stamp_) {
        if (footprints_[h].key == key) return static_cast<Footprint>(footprints_[h].node >> 1);
        h = (h + 1) & mask;
    }
    const Footprint f = footprintFromColumns(world, x, y, z);
    if (footprintCount_ >= 2 * kMaxPathNodes) return f;
    footprints_[h] = {key, static_cast<uint32_t>(f) << 1, stamp_};
    if (++footprintCount_ * 2 > footprints_.size()) {
        std::vector<Slot> bigger(footprints_.size() * 2);
        mask = bigger.size() - 1;
        for (const Slot& slot : footprints_) {
            if (slot.stamp != stamp_) continue;
            size_t g = hashOf(slot.key) & mask;
            while (bigger[g].stamp == stamp_) g = (g + 1) & mask;
            bigger[g] = slot;
        }
        footprints_.swap(bigger);
    }
    return f;
}

void Search::grow() {
    std::vector<Slot> bigger(slots_.size() * 2);
    const size_t mask = bigger.size() - 1;
    for (const Slot& slot : slots_) {
        if (slot.stamp != stamp_) continue;
        size_t h = hashOf(slot.key) & mask;
        while (bigger[h].stamp == stamp_) h = (h + 1) & mask;
        bigger[h] = slot;
    }
    slots_.swap(bigger);
}

// The column with the word of heights read; a full table (past twice the
// node limit) is emptied, so the memory stays bounded.
Search::Column& Search::column(World& world, int32_t x, int32_t z, int word) {
    const uint64_t key = keyOf(x, 0, z);
    size_t mask = columns_.size() - 1;
    size_t h = hashOf(key) & mask;
    while (columns_[h].stamp == stamp_ && columns_[h].key != key) h = (h + 1) & mask;
    if (columns_[h].stamp != stamp_) {
        if (columnCount_ >= 2 * kMaxPathNodes) {
            for (Column& c : columns_) c.stamp = 0;
            columnCount_ = 0;
            h = hashOf(key) & mask;
        }
        columns_[h] = Column{key, stamp_, 0, {}, {}};
        if (++columnCount_ * 2 > columns_.size()) {
            std::vector<Column> bigger(columns_.size() * 2);
            mask = bigger.size() - 1;
            for (const Column& c : columns_) {
                if (c.stamp != stamp_) continue;
                size_t g = hashOf(c.key) & mask;
                while (bigger[g].stamp == stamp_) g = (g + 1) & mask;
                bigger[g] = c;
            }
            columns_.swap(bigger);
            h = hashOf(key) & mask;
            while (columns_[h].key != key) h = (h + 1) & mask;
        }
    }
    Column& c = columns_[h];
    if ((c.have >> word & 1) != 0) return c;
    c.have = static_cast<uint8_t>(c.have | 1 << word);
    const Chunk* chunk = getChunk(world, x >> 4, z >> 4);
    if (chunk == nullptr) return c; // lets the searcher through
    const std::array<bool, 256>& through = passable();
    const int base = blockIndexOf({x, 0, z});
    for (int j = 0; j < 64; ++j) {
        const uint8_t id = chunk->blockAt(base | (word * 64 + j));
        if (through[id]) continue;
        c.blocked[word] |= uint64_t{1} << j;
        if (blocking(id) == Footprint::OnLava) c.lava[word] |= uint64_t{1} << j;
    }
    return c;
}

// As footprintAt, from the column masks: in each slice of equal x the lowest
// blocking height wins, the smaller z on ties.
Footprint Search::footprintFromColumns(World& world, int32_t x, int32_t y, int32_t z) {
    const int32_t y0 = std::max(y, 0), y1 = std::min(y + sy_, kWorldHeight);
    if (y0 >= y1) return Footprint::Free;
    for (int32_t i = x; i < x + sx_; ++i) {
        int32_t lowest = y1;
        bool lava = false;
        for (int32_t k = z; k < z + sx_; ++k) {
            for (int word = y0 / 64; word <= (y1 - 1) / 64; ++word) {
                const int32_t from = std::max(y0, word * 64), to = std::min(std::min(y1, lowest), word * 64 + 64);
                if (from >= to) continue;
                const Column& c = column(world, i, k, word);
                const int lo = from - word * 64, n = to - from;
                const uint64_t range = (n == 64 ? ~uint64_t{0} : ((uint64_t{1} << n) - 1)) << lo;
                const uint64_t hit = c.blocked[word] & range;
                if (hit == 0) continue;
                const int bit = std::countr_zero(hit);
                lowest = word * 64 + bit;
                lava = (c.lava[word] >> bit & 1) != 0;
                break;
            }
        }
        if (lowest < y1) return lava ? Footprint::OnLava : Footprint::Blocked;
    }
    return Footprint::Free;
}

// Find or insert; none once the node limit is reached.
std::optional<uint32_t> Search::nodeAt(int32_t x, int32_t y, int32_t z) {
    const uint64_t key = keyOf(x, y, z);
    const size_t mask = slots_.size() - 1;
    size_t h = hashOf(key) & mask;
    while (slots_[h].stamp == stamp_) {
        if (slots_[h].key == key) {
            const Node& n = nodes_[slots_[h].node];
            if (n.x == x && n.y == y && n.z == z) return slots_[h].node;
        }
        h = (h + 1) & mask;
    }
    if (nodes_.size() >= kMaxPathNodes) {
        full_ = true;
        return std::nullopt;
    }
    const auto index = static_cast<uint32_t>(nodes_.size());
    Node n;
    n.x = x;
    n.y = y;
    n.z = z;
    nodes_.push_back(n);
    slots_[h] = {key, index, stamp_};
    if (nodes_.size() * 2 > slots_.size()) grow();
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
    const auto count = static_cast<uint32_t>(heap_.size());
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
    heap_.push_back({});
    rise(static_cast<uint32_t>(heap_.size() - 1), {nodes_[n].estimate, n});
}

uint32_t Search::pop() {
    const uint32_t root = heap_.front().node;
    nodes_[root].inHeap = false;
    const HeapEntry last = heap_.back();
    heap_.pop_back();
    if (!heap_.empty()) sink(0, last);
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

// The candidate of a neighbour column: level, one step up, then down as
// far as three free levels, never onto lava.
std::optional<PathPoint> Search::safePoint(World& world, const Node& from, int32_t x, int32_t z, bool up) {
    int32_t y = from.y;
    if (footprint(world, x, y, z) != Footprint::Free) {
        if (!up || footprint(world, x, y + 1, z) != Footprint::Free) return std::nullopt;
        ++y;
    }
    int32_t candidateY = y;
    int dropped = 0;
    while (y > 0) {
        const Footprint below = footprint(world, x, y - 1, z);
        if (below == Footprint::OnLava) return std::nullopt;
        if (below == Footprint::Blocked) break;
        if (++dropped > kMaxDrop) return std::nullopt;
        --y;
        if (y > 0) candidateY = y;
    }
    return PathPoint{x, candidateY, z};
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
    memo_ = int64_t{sx_} * sx_ * sy_ > kMemoFootprintAbove;
    const uint32_t start = *nodeAt(floorToInt(s.minX), floorToInt(s.y), floorToInt(s.minZ));
    const uint32_t end =
        *nodeAt(floorToInt(target.x - s.width / 2.0f), floorToInt(target.y), floorToInt(target.z - s.width / 2.0f));
    nodes_[start].totalCost = 0;
    nodes_[start].distanceToTarget = nodes_[start].estimate = distance(nodes_[start], nodes_[end]);
    push(start);
    uint32_t closest = start;
    constexpr int32_t kDx[4] = {0, -1, 1, 0}, kDz[4] = {1, 0, 0, -1};
    while (!heap_.empty() && !full_) {
        const uint32_t p = pop();
        if (p == end) return buildPath(end);
        // Every node in the heap holds its distance to the end.
        if (nodes_[p].distanceToTarget < nodes_[closest].distanceToTarget) closest = p;
        nodes_[p].closed = true;
        const Node from = nodes_[p];
        const bool up = footprint(world, from.x, from.y + 1, from.z) == Footprint::Free;
        uint32_t options[4];
        float toEnd[4];
        int count = 0;
        for (int d = 0; d < 4; ++d) {
            const auto c = safePoint(world, from, from.x + kDx[d], from.z + kDz[d], up);
            if (!c) continue;
            // Out of range candidates take no node: they would never be used.
            Node at;
            at.x = c->x;
            at.y = c->y;
            at.z = c->z;
            const float e = distance(at, nodes_[end]);
            if (!(e < maxDistance)) continue;
            const auto o = nodeAt(c->x, c->y, c->z);
            if (!o || nodes_[*o].closed) continue;
            toEnd[count] = e;
            options[count++] = *o;
        }
        for (int i = 0; i < count; ++i) {
            const uint32_t o = options[i];
            const float g = from.totalCost + distance(from, nodes_[o]);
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

thread_local Search tSearch;

} // namespace

PathSearcher searcherOf(const MobBase& mob) {
    const EntityBase& b = mob.base;
    const Box box = b.box();
    return {box.minX, b.pos.y, box.minZ, static_cast<float>(b.width), static_cast<float>(b.height)};
}

std::optional<Path> findPath(World& world, const PathSearcher& searcher, Vec3 target, float maxDistance) {
    return tSearch.run(world, searcher, target, maxDistance);
}

size_t lastPathSearchNodes() { return tSearch.nodesTouched(); }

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
