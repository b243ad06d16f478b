// quarrow-server on a world whose level file puts the spawn at the end of
// the 32-bit range, as a hand-edited or hostile file may.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <set>
#include <string>
#include <utility>
#include <variant>

#include "core/stream/level_file.h"
#include "core/world/world_dir.h"
#include "server_fixture.h"

namespace quarrow {
namespace {

using test::Millis;
using test::ServerProcess;
using test::TempFolder;
using test::TestClient;
using test::Transport;

constexpr int32_t kLimit = 1 << 25;      // blocks from the origin the world reaches
constexpr int32_t kEdge = kLimit >> 4;   // the chunks at its edge
constexpr Millis kPacketWait{60'000};    // a tick of chunk generation under the sanitizers on a busy machine
constexpr size_t kChunksInside = 10 * 9; // of the 17 by 17 around a player in the chunk next to a corner

// The player starts at the world's corner instead: it is served every chunk
// of its square inside the world and none beyond, and the server answers the
// login and SIGTERM as anywhere else.
TEST(WorldEdge, SpawnBeyondTheEdgeIsServedAtTheEdge) {
    TempFolder folder;
    {
        auto dir = openWorldDir(folder.path() / "saves" / "world");
        ASSERT_TRUE(dir.has_value());
        LevelInfo level;
        level.worldSeed = 3;
        level.levelName = "world";
        level.spawnX = INT32_MAX;
        level.spawnY = 70;
        level.spawnZ = INT32_MIN;
        ASSERT_TRUE(saveLevelDat(*dir, level).has_value());
        closeRegionFiles(*dir);
    }
    ServerProcess server(folder.path(), {"--port", "0"});
    const uint16_t port = server.port();
    ASSERT_NE(port, 0) << server.log();
    EXPECT_NE(server.log().find(", spawn 33554431,70,-33554432"), std::string::npos) << server.log();

    auto client = TestClient::connect(port, Transport::Raw);
    ASSERT_TRUE(client.has_value());
    auto joined = client->logIn("Edge", 14, kPacketWait);
    ASSERT_TRUE(joined.has_value()) << server.log();
    std::vector<PacketRecord> packets = std::move(*joined);
    std::set<std::pair<int32_t, int32_t>> announced;
    for (size_t i = 0; announced.size() < kChunksInside; ++i) {
        if (i == packets.size()) {
            auto next = client->receive(kPacketWait);
            ASSERT_TRUE(next.has_value()) << announced.size() << " chunks came\n" << server.log();
            packets.push_back(std::move(*next));
        }
        const auto* pre = std::get_if<PreChunkPacket>(&packets[i]);
        if (pre == nullptr || !pre->load) continue;
        EXPECT_LE(pre->chunkX, kEdge);
        EXPECT_GE(pre->chunkZ, -kEdge);
        announced.emplace(pre->chunkX, pre->chunkZ);
    }
    EXPECT_TRUE(announced.contains({kEdge - 1, -kEdge})); // the spawn's own
    EXPECT_TRUE(announced.contains({kEdge, -kEdge}));     // the corner

    server.signal(SIGTERM);
    EXPECT_EQ(server.wait(), 0) << server.log();
}

} // namespace
} // namespace quarrow
