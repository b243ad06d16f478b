// The headless tools at the world's edge, run as the programs they are: a
// square of chunks that touches the edge is made, options that reach past it
// are refused at once, and a world folder whose level file puts the spawn at
// the end of the 32-bit range is simulated at the edge instead.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "child_process.h"
#include "core/stream/level_file.h"
#include "core/world/storage_test_util.h"
#include "core/world/world_dir.h"

namespace quarrow {
namespace {

using test::ChildProcess;
using test::Millis;
using test::TempFolder;

constexpr int32_t kLimit = 1 << 25; // blocks from the origin the world reaches

// Deadlines a sanitizer build on a busy machine meets; a run that needs
// longer has gone wrong (a refusal takes no time at all).
constexpr Millis kRunDeadline{240'000};

struct Finished {
    std::optional<int> status;
    std::string log;
};

std::string joined(const std::vector<std::string>& args) {
    std::string line;
    for (const std::string& a : args) line += (line.empty() ? "" : " ") + a;
    return line;
}

Finished run(const char* program, const std::vector<std::string>& args) {
    TempFolder folder;
    ChildProcess child(program, folder.path(), args);
    Finished r;
    r.status = child.wait(kRunDeadline);
    r.log = child.log();
    return r;
}

// The squares touch the world's four corners: chunks -2^21 and 2^21.
TEST(WorldgenTool, SquaresAtTheWorldsCornersAreMade) {
    const std::vector<std::vector<std::string>> cases = {
        {"--radius", "1", "--x", std::to_string(kLimit - 16), "--z", std::to_string(-kLimit + 16)},
        {"--radius", "1", "--x", std::to_string(-kLimit + 16), "--z", std::to_string(kLimit - 16), "--nether"},
        {"--radius", "0", "--x", std::to_string(kLimit), "--z", std::to_string(kLimit)},
        {"--radius", "0", "--x", std::to_string(-kLimit), "--z", std::to_string(-kLimit), "--threads", "2"},
    };
    for (std::vector<std::string> args : cases) {
        args.insert(args.begin(), {"--seed", "1"});
        const Finished r = run(QUARROW_WORLDGEN_BINARY, args);
        EXPECT_EQ(r.status, 0) << joined(args) << "\n" << r.log;
        EXPECT_NE(r.log.find("world hash "), std::string::npos) << r.log;
    }
}

TEST(WorldgenTool, SquaresReachingPastTheEdgeAreRefused) {
    const std::vector<std::vector<std::string>> cases = {
        {"--x", "2147483647"},
        {"--x", "0", "--z", "2147483647"},
        {"--x", "-2147483648", "--z", "-2147483648"},
        {"--radius", "0", "--x", std::to_string(kLimit + 1)},
        {"--radius", "0", "--z", std::to_string(-kLimit - 1)},
        {"--radius", "2", "--x", std::to_string(kLimit - 16)}, // its last column lies beyond
    };
    for (std::vector<std::string> args : cases) {
        args.insert(args.begin(), {"--seed", "1"});
        const Finished r = run(QUARROW_WORLDGEN_BINARY, args);
        EXPECT_EQ(r.status, 1) << joined(args) << "\n" << r.log;
        EXPECT_NE(r.log.find("usage: quarrow-worldgen"), std::string::npos) << r.log;
        EXPECT_EQ(r.log.find("world hash "), std::string::npos) << r.log;
    }
}

// A hand-edited or hostile level file: the spawn at the corner of the
// 32-bit range. The world is simulated at the world's corner, and saved
// with the spawn there.
TEST(SimTool, SpawnAtTheEndOfTheIntRangeIsSimulatedAtTheWorldsEdge) {
    TempFolder folder;
    const auto world = folder.path() / "edge";
    {
        auto dir = openWorldDir(world);
        ASSERT_TRUE(dir.has_value());
        LevelInfo level;
        level.worldSeed = 11;
        level.levelName = "edge";
        level.spawnX = INT32_MAX;
        level.spawnY = 70;
        level.spawnZ = INT32_MIN;
        ASSERT_TRUE(saveLevelDat(*dir, level).has_value());
        closeRegionFiles(*dir);
    }
    ChildProcess sim(QUARROW_SIM_BINARY, folder.path(),
                     {"--world", world.string(), "--players", "2", "--mobs", "30", "--ticks", "40", "--tnt", "8"});
    ASSERT_EQ(sim.wait(kRunDeadline), 0) << sim.log();
    auto dir = openWorldDir(world);
    ASSERT_TRUE(dir.has_value());
    auto saved = loadLevelDat(*dir, "level.dat");
    ASSERT_TRUE(saved.has_value()) << errorName(saved.error());
    EXPECT_EQ(saved->spawnX, kLimit - 1);
    EXPECT_EQ(saved->spawnY, 70);
    EXPECT_EQ(saved->spawnZ, -kLimit);
}

} // namespace
} // namespace quarrow
