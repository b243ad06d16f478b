#include "core/entity/path_finding.h"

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
    const auto dx = static_cast<float>(b.x - a.x), dy = static_cast<float>(b.y - a.y), dz = static_cast<float>(b.z - a.z);
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

bool letsThrough(uint8_t id) {
    switch (blockInfo(id).material) {
    case Material::Air:
    case Material::Fire:
    case Material::Portal:
    case Material::Plants:
    case Material::Snow:
    case Material::Circuits: return true;
    default: return false;
    }
}

enum class Footprint : uint8_t { Free, Blocked, OnLava };

// Scans x outermost, then y, then z; the first blocking block decides.
Footprint footprintAt(World& world, int32_t x, int32_t y, int32_t z, int32_t sx, int32_t sy) {
    for (int32_t i = x; i < x + sx; ++i) {
        for (int32_t j = y; j < y + sy; ++j) {
            for (int32_t k = z; k < z + sx; ++k) {
                const uint8_t id = blockIdAt(world, {i, j, k});
                if (letsThrough(id)) continue;
                return blockInfo(id).material == Material::Lava ? Footprint::OnLava : Footprint::Blocked;
            }
        }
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
    static uint64_t keyOf(int32_t x, int32_t y, int32_t z) {
        return (static_cast<uint64_t>(static_cast<uint32_t>(x)) << 32) ^
               (static_cast<uint64_t>(static_cast<uint32_t>(z)) << 7) ^ static_cast<uint64_t>(static_cast<uint32_t>(y));
    }
    static size_t hashOf(uint64_t key) {
        key ^= key >> 31;
        key *= 0x9E3779B97F4A7C15ull;
        return static_cast<size_t>(key ^ (key >> 29));
    }

    void reset();
    void grow();
    std::optional<uint32_t> nodeAt(int32_t x, int32_t y, int32_t z);
    void push(uint32_t n);
    uint32_t pop();
    void changeEstimate(uint32_t n, float estimate);
    void rise(uint32_t slot);
    void sink(uint32_t slot);
    void place(uint32_t slot, uint32_t n) {
        heap_[slot] = n;
        nodes_[n].heapIndex = slot;
    }
    std::optional<uint32_t> safePoint(World& world, const Node& from, int32_t x, int32_t z, bool up);
    Path buildPath(uint32_t end) const;

    std::vector<Node> nodes_;
    std::vector<uint32_t> heap_;
    // Open addressing; a slot belongs to this search when its stamp is the
    // search's, so emptying the map costs nothing.
    std::vector<uint64_t> slotKeys_;
    std::vector<uint32_t> slotNodes_;
    std::vector<uint32_t> slotStamps_;
    uint32_t stamp_ = 0;
    int32_t sx_ = 0, sy_ = 0;
    bool full_ = false;
    static constexpr size_t kInitialSlots = 1024;
};

void Search::reset() {
    nodes_.clear();
    heap_.clear();
    if (slotKeys_.empty() || ++stamp_ == 0) {
        slotKeys_.assign(kInitialSlots, 0);
        slotNodes_.assign(kInitialSlots, 0);
        slotStamps_.assign(kInitialSlots, 0);
        stamp_ = 1;
    }
    full_ = false;
}

void Search::grow() {
    const size_t size = slotKeys_.size() * 2, mask = size - 1;
    std::vector<uint64_t> keys(size, 0);
    std::vector<uint32_t> values(size, 0), stamps(size, 0);
    for (size_t i = 0; i < slotKeys_.size(); ++i) {
        if (slotStamps_[i] != stamp_) continue;
        size_t h = hashOf(slotKeys_[i]) & mask;
        while (stamps[h] == stamp_) h = (h + 1) & mask;
        keys[h] = slotKeys_[i];
        values[h] = slotNodes_[i];
        stamps[h] = stamp_;
    }
    slotKeys_.swap(keys);
    slotNodes_.swap(values);
    slotStamps_.swap(stamps);
}

// Find or insert; none once the node limit is reached.
std::optional<uint32_t> Search::nodeAt(int32_t x, int32_t y, int32_t z) {
    const uint64_t key = keyOf(x, y, z);
    const size_t mask = slotKeys_.size() - 1;
    size_t h = hashOf(key) & mask;
    while (slotStamps_[h] == stamp_) {
        if (slotKeys_[h] == key) {
            const Node& n = nodes_[slotNodes_[h]];
            if (n.x == x && n.y == y && n.z == z) return slotNodes_[h];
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
    slotKeys_[h] = key;
    slotNodes_[h] = index;
    slotStamps_[h] = stamp_;
    if (nodes_.size() * 2 > slotKeys_.size()) grow();
    return index;
}

// A new or improved element rises past strictly larger parents only, so
// the older of equal keys stays higher.
void Search::rise(uint32_t slot) {
    const uint32_t n = heap_[slot];
    const float key = nodes_[n].estimate;
    while (slot > 0) {
        const uint32_t parent = (slot - 1) >> 1;
        if (key >= nodes_[heap_[parent]].estimate) break;
        place(slot, heap_[parent]);
        slot = parent;
    }
    place(slot, n);
}

// Sinks below its smaller child, the right one on equal keys, while that
// child is strictly smaller; a missing right child counts as infinite.
void Search::sink(uint32_t slot) {
    const uint32_t n = heap_[slot];
    const float key = nodes_[n].estimate;
    const auto count = static_cast<uint32_t>(heap_.size());
    for (;;) {
        const uint32_t left = 1 + (slot << 1), right = left + 1;
        if (left >= count) break;
        const float leftKey = nodes_[heap_[left]].estimate;
        const float rightKey = right < count ? nodes_[heap_[right]].estimate : std::numeric_limits<float>::infinity();
        const uint32_t child = leftKey < rightKey ? left : right;
        if (std::min(leftKey, rightKey) >= key) break;
        place(slot, heap_[child]);
        slot = child;
    }
    place(slot, n);
}

void Search::push(uint32_t n) {
    nodes_[n].inHeap = true;
    heap_.push_back(n);
    rise(static_cast<uint32_t>(heap_.size() - 1));
}

uint32_t Search::pop() {
    const uint32_t root = heap_.front();
    nodes_[root].inHeap = false;
    const uint32_t last = heap_.back();
    heap_.pop_back();
    if (!heap_.empty()) {
        heap_[0] = last;
        sink(0);
    }
    return root;
}

void Search::changeEstimate(uint32_t n, float estimate) {
    const float old = nodes_[n].estimate;
    nodes_[n].estimate = estimate;
    if (estimate < old) {
        rise(nodes_[n].heapIndex);
    } else {
        sink(nodes_[n].heapIndex);
    }
}

// The candidate of a neighbour column: level, one step up, then down as
// far as three free levels, never onto lava.
std::optional<uint32_t> Search::safePoint(World& world, const Node& from, int32_t x, int32_t z, bool up) {
    int32_t y = from.y;
    if (footprintAt(world, x, y, z, sx_, sy_) != Footprint::Free) {
        if (!up || footprintAt(world, x, y + 1, z, sx_, sy_) != Footprint::Free) return std::nullopt;
        ++y;
    }
    int32_t candidateY = y;
    int dropped = 0;
    while (y > 0) {
        const Footprint below = footprintAt(world, x, y - 1, z, sx_, sy_);
        if (below == Footprint::OnLava) return std::nullopt;
        if (below == Footprint::Blocked) break;
        if (++dropped > kMaxDrop) return std::nullopt;
        --y;
        if (y > 0) candidateY = y;
    }
    return nodeAt(x, candidateY, z);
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
    const uint32_t start = *nodeAt(floorToInt(s.minX), floorToInt(s.y), floorToInt(s.minZ));
    const uint32_t end = *nodeAt(floorToInt(target.x - s.width / 2.0f), floorToInt(target.y),
                                 floorToInt(target.z - s.width / 2.0f));
    nodes_[start].totalCost = 0;
    nodes_[start].distanceToTarget = nodes_[start].estimate = distance(nodes_[start], nodes_[end]);
    push(start);
    uint32_t closest = start;
    constexpr int32_t kDx[4] = {0, -1, 1, 0}, kDz[4] = {1, 0, 0, -1};
    while (!heap_.empty() && !full_) {
        const uint32_t p = pop();
        if (p == end) return buildPath(end);
        if (distance(nodes_[p], nodes_[end]) < distance(nodes_[closest], nodes_[end])) closest = p;
        nodes_[p].closed = true;
        const Node from = nodes_[p];
        const bool up = footprintAt(world, from.x, from.y + 1, from.z, sx_, sy_) == Footprint::Free;
        uint32_t options[4];
        int count = 0;
        for (int d = 0; d < 4; ++d) {
            const auto o = safePoint(world, from, from.x + kDx[d], from.z + kDz[d], up);
            if (!o || nodes_[*o].closed || !(distance(nodes_[*o], nodes_[end]) < maxDistance)) continue;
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
            n.distanceToTarget = distance(n, nodes_[end]);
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

const PlayerView* viewWithId(std::span<const PlayerView> players, EntityId id) {
    for (const PlayerView& v : players) {
        if (v.entityId == id) return &v;
    }
    return nullptr;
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
    const PlayerView* target = viewWithId(players, reaction.targetId);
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
