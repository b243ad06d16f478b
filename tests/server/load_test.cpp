#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <set>
#include <thread>
#include <vector>

#include "server_fixture.h"

namespace quarrow {
namespace {

using test::RunningServer;
using test::TestClient;
using test::Transport;

size_t entriesIn(const char* folder) {
    size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++n;
    return n;
}
size_t openDescriptors() { return entriesIn("/proc/self/fd"); }
size_t runningThreads() { return entriesIn("/proc/self/task"); }

TEST(ServerLoad, FiftyClientsLogInAtOnce) {
    // The first ticks make the world round the spawn; under a thread
    // sanitizer they take longer than the login deadline, which is not what this tests.
    ServerConfig config;
    config.loginTimeout = std::chrono::minutes(5);
    RunningServer server({}, config);
    ASSERT_TRUE(server.ok());
    constexpr int kClients = 50;
    std::vector<TestClient> clients(kClients);
    std::vector<int32_t> entityIds(kClients, 0);
    std::vector<std::string> failures(kClients);
    std::atomic<int> connected{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kClients; ++i) {
        threads.emplace_back([&, i] {
            auto client = server.connect(i % 2 == 0 ? Transport::Raw : Transport::WebSocket);
            ++connected;
            while (connected < kClients) std::this_thread::yield(); // every login starts together
            if (!client) {
                failures[i] = "connect: " + std::string(errorName(client.error()));
                return;
            }
            // Ticks are long while the world around the players is made, longest in a sanitised build.
            auto packets = client->logIn("Player" + std::to_string(i), 14, test::Millis(120'000));
            if (!packets || packets->size() != 8) {
                failures[i] = packets ? "packets: " + std::to_string(packets->size())
                                      : "login: " + std::string(errorName(packets.error()));
                return;
            }
            entityIds[i] = std::get<LoginPacket>((*packets)[1]).protocolOrEntityId;
            clients[i] = std::move(*client);
        });
    }
    for (std::thread& t : threads) t.join();
    for (int i = 0; i < kClients; ++i) EXPECT_EQ(failures[i], "") << "client " << i;
    EXPECT_EQ(std::set<int32_t>(entityIds.begin(), entityIds.end()).size(), static_cast<size_t>(kClients));
    EXPECT_EQ(connectionCounts(server.state()).open, static_cast<size_t>(kClients));
    clients.clear();
    // Fifty writers still sending their chunks into closed sockets, and slow ticks to reap them in.
    EXPECT_TRUE(server.settled(test::Millis(60'000)));
}

// Every connection's socket and threads are gone once it is reaped, so
// churn cannot run the server out of descriptors or threads.
TEST(ServerLoad, ConnectAndCloseCyclesLeaveNoDescriptorsOrThreads) {
    RunningServer server;
    ASSERT_TRUE(server.ok());
    ASSERT_TRUE(server.settled());
    const size_t descriptors = openDescriptors();
    const size_t threads = runningThreads();
    size_t mostHeld = 0;
    for (int i = 0; i < 2000; ++i) {
        const Transport transport = i % 4 == 3 ? Transport::WebSocket : Transport::Raw;
        auto client = server.connect(transport);
        ASSERT_TRUE(client) << "cycle " << i << ": " << errorName(client.error());
        if (i % 20 == 1) { // the reply waits for a tick, so only some cycles wait for it
            ASSERT_TRUE(client->send(HandshakePacket{"Churn"}));
            ASSERT_TRUE(client->receive());
        }
        client->close();
        if (i % 50 == 49) {
            const ConnectionCounts n = connectionCounts(server.state());
            mostHeld = std::max(mostHeld, n.open + n.closed);
            // A burst faster than two thread starts per connection overflows the
            // listen backlog, and the kernel makes the next connect wait a second.
            ASSERT_TRUE(server.settled());
        }
    }
    ASSERT_TRUE(server.settled());
    EXPECT_EQ(openDescriptors(), descriptors);
    EXPECT_EQ(runningThreads(), threads);
    EXPECT_LE(mostHeld, 50u); // reaped as they go, not kept to the end
}

} // namespace
} // namespace quarrow
