#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <random>
#include <vector>

#include "core/entity/path_finding.h"
#include "core/living_world.h"
#include "core/registry/block_ids.h"

namespace quarrow {
namespace {

using testing::kFloorY;
using testing::LivingWorld;

// A zombie's footprint: one block wide, two tall, standing on the floor.
PathSearcher zombieAt(double x, double z) { return {x - 0.3, kFloorY + 1.0, z - 0.3, 0.6f, 1.8f}; }

constexpr int kGround = kFloorY + 1;

// Solid ground under the floor, so that pits have bottoms.
struct PathWorld : LivingWorld {
    PathWorld() { fill({-16, kFloorY - 10, -16}, {31, kFloorY - 1, 31}, block::kStone); }
};

std::vector<PathPoint> pointsOf(const std::optional<Path>& path) {
    return path ? path->points : std::vector<PathPoint>{};
}

// A running digest of searches: each one's node count, its points and its
// length (-1 for no path), in that order.
struct PathDigest {
    uint64_t value = 0xCBF29CE484222325ull;
    void mix(int64_t v) { value = (value ^ static_cast<uint64_t>(v)) * 0x100000001B3ull; }
    void add(const std::optional<Path>& path) {
        mix(static_cast<int64_t>(lastPathSearchNodes()));
        for (const PathPoint& p : pointsOf(path)) {
            mix(p.x);
            mix(p.y);
            mix(p.z);
        }
        mix(path ? static_cast<int64_t>(path->points.size()) : -1);
    }
};

TEST(PathFinding, OpenGroundGivesOnePointPerBlockFromTheStart) {
    PathWorld w;
    const auto path = findPath(w.world, zombieAt(0.5, 0.5), {5.5, kGround, 0.5}, 16);
    ASSERT_TRUE(path);
    std::vector<PathPoint> want;
    for (int x = 0; x <= 5; ++x) want.push_back({x, kGround, 0});
    EXPECT_EQ(path->points, want);
    EXPECT_EQ(path->current, 0u);
}

TEST(PathFinding, StepsUpOneBlockButNotTwo) {
    PathWorld one;
    one.fill({3, kGround, -16}, {8, kGround, 31}, block::kStone);
    const auto up = findPath(one.world, zombieAt(0.5, 0.5), {5.5, kGround + 1, 0.5}, 16);
    ASSERT_TRUE(up);
    EXPECT_EQ(up->points.back(), (PathPoint{5, kGround + 1, 0}));

    PathWorld two;
    two.fill({3, kGround, -16}, {8, kGround + 1, 31}, block::kStone);
    const auto blocked = findPath(two.world, zombieAt(0.5, 0.5), {5.5, kGround + 2, 0.5}, 16);
    ASSERT_TRUE(blocked); // to the nearest point it reached, at the foot of the wall
    EXPECT_EQ(blocked->points.back(), (PathPoint{2, kGround, 0}));
}

// A pit across the whole floor, its bottom `depth` blocks below the ground.
void digPit(LivingWorld& w, int depth) { w.fill({2, kGround - depth, -16}, {6, kFloorY, 31}, block::kAir); }

TEST(PathFinding, DropsThreeBlocksButNeverFour) {
    PathWorld three;
    digPit(three, 3);
    const auto down = findPath(three.world, zombieAt(0.5, 0.5), {4.5, kGround - 3, 0.5}, 16);
    ASSERT_TRUE(down);
    EXPECT_EQ(down->points.back(), (PathPoint{4, kGround - 3, 0}));
    EXPECT_EQ(down->points[2], (PathPoint{2, kGround - 3, 0})); // straight down from the edge

    PathWorld four;
    digPit(four, 4);
    for (const PathPoint& p : pointsOf(findPath(four.world, zombieAt(0.5, 0.5), {4.5, kGround - 4, 0.5}, 16))) {
        EXPECT_LT(p.x, 2);
    }
}

// A trench one block deep across the floor with a liquid under it.
void trench(LivingWorld& w, uint8_t liquid) {
    w.fill({3, kFloorY, -16}, {3, kFloorY, 31}, block::kAir);
    w.fill({3, kFloorY - 1, -16}, {3, kFloorY - 1, 31}, liquid);
}

TEST(PathFinding, NeverLandsOnLavaButMayLandOnWater) {
    PathWorld lava;
    trench(lava, block::kStillLava);
    for (const PathPoint& p : pointsOf(findPath(lava.world, zombieAt(0.5, 0.5), {6.5, kGround, 0.5}, 16))) {
        EXPECT_LT(p.x, 3);
    }

    PathWorld water;
    trench(water, block::kStillWater);
    const auto across = findPath(water.world, zombieAt(0.5, 0.5), {6.5, kGround, 0.5}, 16);
    ASSERT_TRUE(across);
    EXPECT_EQ(across->points.back(), (PathPoint{6, kGround, 0}));
    EXPECT_EQ(across->points[3], (PathPoint{3, kFloorY, 0})); // on the water's surface
}

TEST(PathFinding, DoesNotWalkThroughWater) {
    PathWorld w;
    w.fill({3, kGround, -16}, {3, kGround + 2, 31}, block::kStillWater);
    for (const PathPoint& p : pointsOf(findPath(w.world, zombieAt(0.5, 0.5), {6.5, kGround, 0.5}, 16))) {
        EXPECT_LT(p.x, 3);
    }
}

TEST(PathFinding, ATargetBeyondTheRangeGivesNoPath) {
    PathWorld w;
    EXPECT_FALSE(findPath(w.world, zombieAt(0.5, 0.5), {20.5, kGround, 0.5}, 16));
    EXPECT_TRUE(findPath(w.world, zombieAt(0.5, 0.5), {14.5, kGround, 0.5}, 16));
}

// The giant's footprint is 4 by 4 blocks and 11 tall: a corridor of 4
// lets it through, one of 3 does not.
TEST(PathFinding, TheGiantNeedsACorridorFourBlocksWide) {
    const PathSearcher giant{2 - 1.8, kGround, 2 - 1.8, 3.6f, 10.8f};
    for (const int width : {4, 3}) {
        SCOPED_TRACE(width);
        PathWorld w;
        w.fill({-2, kGround, -1}, {24, kGround + 12, -1}, block::kStone);
        w.fill({-2, kGround, width}, {24, kGround + 12, width}, block::kStone);
        const auto path = findPath(w.world, giant, {14, kGround, 2}, 16);
        if (width == 4) {
            ASSERT_TRUE(path);
            EXPECT_EQ(path->points.back(), (PathPoint{12, kGround, 0}));
        } else {
            EXPECT_FALSE(path);
        }
    }
}

// Whether a footprint lands on lava is decided by the first blocking block
// of a scan with x outermost: a giant whose leading slice stands on stone
// lands even with lava under its far slice, and is turned back once the
// lava is under its leading slice.
TEST(PathFinding, TheFirstBlockOfTheScanDecidesWhetherAGiantLandsOnLava) {
    PathWorld w;
    w.fill({5, kFloorY, -16}, {5, kFloorY, 31}, block::kStillLava);
    const PathSearcher giant{0, kGround, 0, 3.6f, 10.8f};
    const auto path = findPath(w.world, giant, {14, kGround, 1.8}, 16);
    ASSERT_TRUE(path);
    EXPECT_EQ(path->points.back(), (PathPoint{4, kGround, 0}));
}

TEST(PathFinding, ReachingAPointNeedsAPathEndingWithinOneAndAHalf) {
    PathWorld w;
    w.fill({3, kGround, -16}, {8, kGround + 1, 31}, block::kStone); // a wall two high
    MobHandle zombie = createMob(MobKind::Zombie, {0.5, kGround, 0.5}, w.random);
    EXPECT_TRUE(pathReachesPoint(w.world, *zombie, {1.5, kGround, 0.5}));
    EXPECT_FALSE(pathReachesPoint(w.world, *zombie, {5.5, kGround + 2, 0.5})); // ends 3 short
    EXPECT_FALSE(pathReachesPoint(w.world, *zombie, {0.5, kGround, 0.5}));     // a path of one point
}

// A goal that cannot be reached in a wide open field: the search stops at
// its node limit and still returns the nearest point it found.
TEST(PathFinding, ASearchStopsAtTheNodeLimit) {
    LivingWorld w(false);
    for (int cx = -4; cx <= 4; ++cx)
        for (int cz = -4; cz <= 4; ++cz) getOrCreateChunk(w.world, cx, cz);
    w.fill({-64, kFloorY, -64}, {79, kFloorY, 79}, block::kStone);
    const auto path = findPath(w.world, zombieAt(0.5, 0.5), {8.5, 120, 8.5}, 200);
    EXPECT_EQ(lastPathSearchNodes(), kMaxPathNodes);
    ASSERT_TRUE(path);
    EXPECT_EQ(path->points.front(), (PathPoint{0, kGround, 0}));
    EXPECT_EQ(path->points.back().y, kGround);
}

// What a search read of the blocks serves the next search only while the
// blocks stay: a wall built between two searches turns the second aside.
TEST(PathFinding, ASearchSeesTheBlocksChangedSinceTheLastOne) {
    PathWorld w;
    const Vec3 goal{5.5, kGround, 0.5};
    EXPECT_EQ(pointsOf(findPath(w.world, zombieAt(0.5, 0.5), goal, 16)).size(), 6u);
    w.fill({3, kGround, -1}, {3, kGround + 1, 1}, block::kStone);
    const auto around = pointsOf(findPath(w.world, zombieAt(0.5, 0.5), goal, 16));
    ASSERT_FALSE(around.empty());
    EXPECT_EQ(around.back(), (PathPoint{5, kGround, 0}));
    EXPECT_GT(around.size(), 6u);
    for (const PathPoint& p : around) EXPECT_FALSE(p.x == 3 && p.z >= -1 && p.z <= 1);
}

// An equal search over the same blocks is answered from what the thread
// kept: more searches than it keeps, then all of them again from the last
// (the last ones kept, the first ones forgotten), must give each search's
// own path and node count, and so must each after a wall went up under
// some of them.
TEST(PathFinding, SearchesAskedAgainGetTheirOwnAnswers) {
    PathWorld w;
    for (int x = -16; x < 32; x += 3)
        for (int z = -16; z < 32; z += 5) w.fill({x, kGround, z}, {x, kGround + 1, z + (x & 1)}, block::kStone);
    struct Asked {
        PathSearcher searcher;
        Vec3 goal;
    };
    std::vector<Asked> asked;
    for (int x = -14; x < 30; ++x) {
        for (int z = -14; z < 30; ++z) {
            asked.push_back({zombieAt(x + 0.5, z + 0.5), {x + 6.5, kGround, z - 3.5}});
            asked.push_back({zombieAt(x + 0.5, z + 0.5), {x - 2.5, kGround, z + 7.5}});
        }
    }
    struct Answer {
        std::vector<PathPoint> points;
        size_t nodes;
        bool operator==(const Answer&) const = default;
    };
    const auto ask = [&](const Asked& a) {
        const auto path = findPath(w.world, a.searcher, a.goal, 16);
        return Answer{pointsOf(path), lastPathSearchNodes()};
    };
    std::vector<Answer> first;
    for (const Asked& a : asked) first.push_back(ask(a));
    for (size_t i = asked.size(); i-- > 0;) ASSERT_EQ(ask(asked[i]), first[i]) << "search " << i;
    w.fill({0, kGround, -14}, {0, kGround + 1, 29}, block::kStone); // a wall through some of them
    std::vector<Answer> after;
    for (const Asked& a : asked) after.push_back(ask(a));
    size_t changed = 0;
    for (size_t i = 0; i < asked.size(); ++i) {
        forgetPathSearches();
        ASSERT_EQ(ask(asked[i]), after[i]) << "search " << i;
        changed += after[i] != first[i];
    }
    EXPECT_GT(changed, 100u);
}

// Searches of every footprint size over rough ground (steps of one and of
// several blocks, drops of up to five, pillars, lava and water at the
// surface, plants and snow), near the bottom and the top of the world and
// across the edge of the held chunks. The digest of their paths and node
// counts is pinned: a faster search must find the very same paths.
TEST(PathFinding, PathsOverRoughGroundArePinned) {
    LivingWorld w(false);
    std::mt19937 field(7);
    const auto roll = [&](unsigned n) { return static_cast<int>(field() % n); };
    constexpr uint8_t kPassable[] = {block::kTallGrass, block::kSnowLayer, block::kRedstoneWire, block::kFire};
    std::array<std::array<int, 12>, 12> cells{}; // ground heights over 4 by 4 columns
    const auto groundAt = [&](int band, int x, int z) { return band + cells[(x + 16) / 4][(z + 16) / 4]; };
    for (const int band : {0, 110}) {
        for (auto& row : cells)
            for (int& h : row) h = 2 + roll(6);
        for (int x = -16; x < 32; ++x) {
            for (int z = -16; z < 32; ++z) {
                const int h = groundAt(band, x, z);
                w.fill({x, band, z}, {x, h - 1, z}, block::kStone);
                const int r = roll(100);
                if (r < 6) w.put({x, h - 1, z}, block::kStillLava);
                else if (r < 10) w.put({x, h - 1, z}, block::kStillWater);
                else if (r < 14) w.fill({x, h, z}, {x, h + roll(3), z}, block::kStone);
                else if (r < 26) w.put({x, h, z}, kPassable[roll(4)]);
                else if (r < 28) w.put({x, h + 2, z}, block::kStone); // a low ceiling
            }
        }
    }
    const PathSearcher sizes[] = {
        {0, 0, 0, 0.3f, 0.4f}, {0, 0, 0, 0.6f, 1.8f}, {0, 0, 0, 1.4f, 0.9f},
        {0, 0, 0, 0.9f, 1.3f}, {0, 0, 0, 2.4f, 2.4f}, {0, 0, 0, 3.6f, 10.8f},
    };
    PathDigest digest;
    size_t found = 0, nodes = 0;
    for (int i = 0; i < 240; ++i) {
        PathSearcher s = sizes[i % 6];
        const int band = i % 3 == 2 ? 110 : 0;
        const int x = roll(56) - 20, z = roll(56) - 20; // a few start outside the held chunks
        s.minX = x + roll(10) / 10.0;
        s.minZ = z + roll(10) / 10.0;
        s.y = x >= -16 && x < 32 && z >= -16 && z < 32 ? groundAt(band, x, z) : band + 4;
        const int tx = std::clamp(x + roll(41) - 20, -16, 31), tz = std::clamp(z + roll(41) - 20, -16, 31);
        const Vec3 target{tx + 0.5, static_cast<double>(groundAt(band, tx, tz)), tz + 0.5};
        const auto path = findPath(w.world, s, target, i % 2 == 0 ? 16.0f : 32.0f);
        digest.add(path);
        nodes += lastPathSearchNodes();
        found += path.has_value();
    }
    std::printf("paths found: %zu, nodes %zu, digest %016llx\n", found, nodes,
                static_cast<unsigned long long>(digest.value));
    EXPECT_GT(found, 90u);
    EXPECT_EQ(digest.value, 0xd27997b3e7f746a1ull);
}

// Searches that read heights beyond the world: starts and goals below its
// bottom and above its top, ground on the lowest levels and a ceiling
// under the highest, and footprints up to 58 blocks tall.
// The digest is pinned: heights outside the world stop nothing.
TEST(PathFinding, PathsAtTheEdgesOfTheWorldArePinned) {
    LivingWorld w(false);
    std::mt19937 field(11);
    const auto roll = [&](unsigned n) { return static_cast<int>(field() % n); };
    for (int x = -16; x < 32; ++x) {
        for (int z = -16; z < 32; ++z) {
            const int floor = roll(4) - 1; // none where it is -1
            if (floor >= 0) w.fill({x, 0, z}, {x, floor, z}, block::kStone);
            if (roll(5) == 0) w.put({x, 0, z}, block::kStillLava);
            const int ceiling = 124 + roll(5); // none where it is 128
            if (ceiling < 128) w.fill({x, ceiling, z}, {x, 127, z}, block::kStone);
            if (roll(6) == 0) w.put({x, 119 + roll(4), z}, block::kStone);
        }
    }
    constexpr int kStarts[] = {-70, -57, -20, -5,  -1,  0,   1,   2,   3,   4,  5,
                               119, 122, 124, 126, 127, 128, 130, 131, 132, 200};
    constexpr float kHeights[] = {0.4f, 1.8f, 20.0f, 57.5f};
    PathDigest digest;
    size_t found = 0;
    for (const int y : kStarts) {
        for (int i = 0; i < 8; ++i) {
            const float width = i % 2 == 0 ? 0.6f : 1.4f;
            const PathSearcher s{roll(30) - 8.0, static_cast<double>(y), roll(30) - 8.0, width, kHeights[i % 4]};
            const int ty = i < 4 ? y : kStarts[roll(21)];
            const Vec3 target{s.minX + roll(21) - 10, static_cast<double>(ty), s.minZ + roll(21) - 10};
            const auto path = findPath(w.world, s, target, 32);
            digest.add(path);
            found += path.has_value();
        }
    }
    std::printf("paths found: %zu, digest %016llx\n", found, static_cast<unsigned long long>(digest.value));
    EXPECT_GT(found, 50u);
    EXPECT_EQ(digest.value, 0x43a77814dcb7e702ull);
}

} // namespace
} // namespace quarrow
