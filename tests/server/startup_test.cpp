/*
 * Runs the server program in temporary folders and judges it by its exit code, its log and the
 * world it leaves on disk; the last two tests call the spawn search and the save directly, without
 * a process. A run with --ticks 0 starts up, saves and exits by itself, so a chain of such runs
 * shows what one start hands to the next. A world is read back only after its process has ended,
 * because opening a world folder takes it away from whoever holds it.
 */
#include <gtest/gtest.h>

#include <signal.h>

#include <cctype>
#include <string>

#include "core/registry/block_ids.h"
#include "core/stream/level_file.h"
#include "core/world/tag.h"
#include "server/server_loop.h"
#include "server/server_startup.h"
#include "server_fixture.h"

namespace quarrow {
namespace {

using test::Millis;
using test::ServerProcess;
using test::TempFolder;
using test::TestClient;
using test::Transport;

std::filesystem::path worldFolder(const TempFolder& folder) { return folder.path() / "saves" / "world"; }

// Opening the folder takes it over, so a server still holding it can no longer save. Call this
// only after the last save that has to succeed.
Result<LevelInfo> savedLevel(const std::filesystem::path& world, const char* name = "level.dat") {
    auto dir = openWorldDir(world);
    if (!dir) return std::unexpected(dir.error());
    return loadLevelDat(*dir, name);
}

// Reads the count out of the stop line: "stopped after 104 ticks" gives 104. A missing line or an
// empty count gives nullopt and never reaches std::stoull, which throws on text without digits.
std::optional<uint64_t> stoppedAfter(const std::string& log) {
    static constexpr std::string_view kStop = "info: quarrow-server stopped after ";
    const size_t at = log.find(kStop);
    if (at == std::string::npos) return std::nullopt;
    const size_t digits = at + kStop.size();
    const size_t end = log.find(" ticks\n", digits);
    if (end == std::string::npos || end == digits) return std::nullopt;
    return std::stoull(log.substr(digits, end - digits));
}

// The listening line up to the port, and what follows the port.
bool hasListeningLine(const std::string& log, const std::string& afterPort) {
    static constexpr std::string_view kStart = "info: quarrow-server listening on port ";
    const size_t at = log.find(kStart);
    if (at == std::string::npos) return false;
    // The port differs from run to run, so its digits are skipped, not compared. i ends at
    // log.size() at the latest, where compare still works on an empty rest.
    size_t i = at + kStart.size();
    while (i < log.size() && std::isdigit(static_cast<unsigned char>(log[i]))) ++i;
    return log.compare(i, afterPort.size(), afterPort) == 0;
}

TEST(ServerStartup, NewWorldIsLoggedAsNewAndKeepsItsSeedOnTheNextStart) {
    TempFolder folder;
    {
        ServerProcess first(folder.path(), {"--port", "0", "--ticks", "0", "--seed", "-5"});
        ASSERT_EQ(first.wait(), 0) << first.log();
        const std::string log = first.log();
        // The spawn height is not known here, so the spawn text, for example ", spawn 8,70,8
        // (new)", is cut out of the log and put back into the expected line. What is then checked
        // is the world name, the seed, and that nothing stands between seed and spawn.
        const size_t spawn = log.find(", spawn 8,");
        ASSERT_NE(spawn, std::string::npos) << log;
        const size_t end = log.find('\n', spawn);
        const std::string tail = log.substr(spawn, end - spawn);
        EXPECT_TRUE(hasListeningLine(log, ": world \"world\", seed -5" + tail)) << log;
        EXPECT_TRUE(tail.ends_with(",8 (new)")) << tail;
        EXPECT_EQ(stoppedAfter(first.log()), 0u) << first.log();
    }
    auto level = savedLevel(worldFolder(folder));
    ASSERT_TRUE(level) << errorName(level.error());
    EXPECT_EQ(level->worldSeed, -5);
    EXPECT_EQ(level->levelName, "world");
    EXPECT_FALSE(level->player); // the server keeps no player data
    // A world that exists keeps the seed in its level file, so the 77 given here must have no
    // effect.
    ServerProcess second(folder.path(), {"--port", "0", "--ticks", "0", "--seed", "77"});
    ASSERT_EQ(second.wait(), 0) << second.log();
    EXPECT_NE(second.log().find(", seed -5, spawn "), std::string::npos) << second.log();
    EXPECT_EQ(second.log().find("(new)"), std::string::npos) << second.log();
}

TEST(ServerStartup, TickLimitEndsWithTheStopLine) {
    TempFolder folder;
    ServerProcess server(folder.path(), {"--port", "0", "--ticks", "100"});
    ASSERT_EQ(server.wait(), 0) << server.log();
    const auto ticks = stoppedAfter(server.log());
    ASSERT_TRUE(ticks) << server.log();
    EXPECT_GE(*ticks, 100u); // the limit is tested after each pass of up to ten ticks
    // A pass that begins at 99 ticks is still below the limit and may run ten more: 99 + 10 = 109.
    EXPECT_LE(*ticks, 109u);
}

TEST(ServerStartup, SigtermDuringPlaySavesAWorldTheNextStartOpens) {
    TempFolder folder;
    {
        ServerProcess server(folder.path(), {"--port", "0", "--seed", "7"});
        const uint16_t port = server.port();
        ASSERT_NE(port, 0) << server.log();
        auto client = TestClient::connect(port, Transport::WebSocket);
        ASSERT_TRUE(client && client->logIn("Stayer"));
        ASSERT_TRUE(client->send(ChatPacket{"still here"}));
        ASSERT_TRUE(client->receive()); // relayed: the player has been in the world for a tick
        server.signal(SIGTERM);
        ASSERT_EQ(server.wait(), 0) << server.log();
        EXPECT_TRUE(stoppedAfter(server.log())) << server.log();
    }
    auto level = savedLevel(worldFolder(folder));
    ASSERT_TRUE(level) << errorName(level.error());
    EXPECT_EQ(level->worldSeed, 7);
    EXPECT_GT(level->worldTime, 0); // time ran while the player was there
    ServerProcess again(folder.path(), {"--port", "0", "--ticks", "0"});
    ASSERT_EQ(again.wait(), 0) << again.log();
    EXPECT_NE(again.log().find(", seed 7, spawn "), std::string::npos) << again.log();
    EXPECT_EQ(again.log().find("(new)"), std::string::npos);
}

TEST(ServerStartup, SaveInUseWhenAnotherProcessTookTheWorld) {
    TempFolder folder;
    ServerProcess first(folder.path(), {"--port", "0"});
    // Asking for the port waits for the listening line, so the first process holds the world
    // before the second opens it. The order matters because the last one to open the folder owns
    // it.
    ASSERT_NE(first.port(), 0) << first.log();
    ServerProcess second(folder.path(), {"--port", "0", "--ticks", "0"});
    ASSERT_EQ(second.wait(), 0) << second.log();
    first.signal(SIGINT);
    EXPECT_EQ(first.wait(), 1) << first.log(); // a failed final save is a failed run
    EXPECT_NE(first.log().find("error: could not save the world: SaveInUse"), std::string::npos) << first.log();
}

TEST(ServerStartup, UnreadableLevelFileStopsStartUpAndStaysAsItWas) {
    TempFolder folder;
    std::filesystem::create_directories(worldFolder(folder));
    const std::vector<uint8_t> garbage{0x1F, 0x8B, 0x08, 0x00, 0xDE, 0xAD};
    // No level.dat_old lies beside it, so there is nothing to fall back on. Start-up must then
    // refuse to run, since a new world would overwrite the file.
    test::writeBytes(worldFolder(folder) / "level.dat", garbage);
    ServerProcess server(folder.path(), {"--port", "0", "--ticks", "0"});
    EXPECT_EQ(server.wait(), 1);
    EXPECT_NE(server.log().find("level.dat"), std::string::npos) << server.log();
    EXPECT_EQ(server.log().find("listening"), std::string::npos) << server.log();
    EXPECT_EQ(test::fileBytes(worldFolder(folder) / "level.dat"), garbage);
}

TEST(ServerStartup, DamagedLevelFileFallsBackToTheBackup) {
    TempFolder folder;
    {
        // Two runs are needed: the first save of a new world leaves no backup, only the second one
        // does.
        ServerProcess make(folder.path(), {"--port", "0", "--ticks", "0", "--seed", "31"});
        ASSERT_EQ(make.wait(), 0);
        ServerProcess again(folder.path(), {"--port", "0", "--ticks", "0"});
        ASSERT_EQ(again.wait(), 0); // its save leaves the first one's file as level.dat_old
    }
    ASSERT_TRUE(std::filesystem::exists(worldFolder(folder) / "level.dat_old"));
    test::writeBytes(worldFolder(folder) / "level.dat", {1, 2, 3});
    // Seed 5 would show in the log if this start made a new world; 31 can only come from the
    // backup.
    ServerProcess server(folder.path(), {"--port", "0", "--ticks", "0", "--seed", "5"});
    ASSERT_EQ(server.wait(), 0) << server.log();
    EXPECT_NE(server.log().find(", seed 31, spawn "), std::string::npos) << server.log();
    EXPECT_EQ(server.log().find("(new)"), std::string::npos);
}

TEST(ServerStartup, SpawnStandsOnTheFirstSolidBlockOfColumnEightEight) {
    World world;
    Chunk& chunk = getOrCreateChunk(world, 0, 0);
    auto put = [&](int y, uint8_t id) { chunk.setBlockId(blockIndexOf({8, y, 8}), id); };
    for (int y = 1; y < 127; ++y) put(y, block::kStillWater);
    // Water is not ground, so the column offers nothing to stand on and the height falls back to
    // 64.
    EXPECT_EQ(findNewWorldSpawn(world), (BlockPos{8, 64, 8}));
    put(40, block::kStone);
    put(41, block::kTallGrass);
    put(42, block::kSnowLayer);
    // Tall grass and the snow layer are not ground either. The stone at 40 is, and the spawn is
    // the cell above it, 40 + 1 = 41.
    EXPECT_EQ(findNewWorldSpawn(world), (BlockPos{8, 41, 8}));
}

TEST(ServerSave, LevelFileWithoutPlayerAndTheBackupOfTheSaveBefore) {
    TempFolder folder;
    ServerOptions options;
    options.seed = 3;
    options.worldName = "named";
    ServerConfig config;
    config.savesFolder = folder.path() / "saves";
    auto state = openServerWorlds(options, config);
    ASSERT_TRUE(state) << errorName(state.error());
    const auto world = folder.path() / "saves" / "named";
    ASSERT_TRUE(saveServerWorld(**state));
    EXPECT_TRUE(std::filesystem::exists(world / "level.dat"));
    EXPECT_FALSE(std::filesystem::exists(world / "level.dat_old"));
    EXPECT_TRUE(std::filesystem::exists(world / "region" / "r.0.0.shr"));
    (*state)->overworld.world.time = 1234;
    // The first save held time 0. It becomes the backup now, so the two times tell the files
    // apart.
    ASSERT_TRUE(saveServerWorld(**state));
    auto level = savedLevel(world);
    auto backup = savedLevel(world, "level.dat_old");
    ASSERT_TRUE(level && backup);
    EXPECT_EQ(level->worldTime, 1234);
    EXPECT_EQ(backup->worldTime, 0);
    EXPECT_EQ(level->levelName, "named");
    EXPECT_EQ(level->spawnX, 8);
    EXPECT_FALSE(level->player);
    // Another process opening the folder takes it over: nothing more is written.
    ASSERT_TRUE(openWorldDir(world));
    (*state)->overworld.world.time = 999;
    // The folder object opened above is already gone, yet the takeover lasts: the earlier holder
    // stays locked out, and 999 must not reach the disk.
    auto refused = saveServerWorld(**state);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), Error::SaveInUse);
    EXPECT_EQ(savedLevel(world)->worldTime, 1234);
}

} // namespace
} // namespace quarrow
