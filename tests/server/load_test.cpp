#include <sys/resource.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <thread>
#include <unordered_set>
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

size_t residentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmRSS:")) return std::stoul(line.substr(6));
    }
    return 0;
}

// Raises the soft descriptor limit as far as the hard one lets it; how
// many of the sockets wanted fit with `spare` descriptors left over.
size_t socketsThatFit(size_t wanted, size_t spare) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return wanted;
    const rlim_t needed = wanted + spare + openDescriptors();
    if (limit.rlim_cur < needed) {
        limit.rlim_cur = std::min(needed, limit.rlim_max);
        (void)::setrlimit(RLIMIT_NOFILE, &limit);
        (void)::getrlimit(RLIMIT_NOFILE, &limit);
    }
    if (limit.rlim_cur >= needed) return wanted;
    return limit.rlim_cur > spare + openDescriptors() ? limit.rlim_cur - spare - openDescriptors() : 0;
}

// Reads until every chunk of a player's view at rest has come.
bool receiveFullView(TestClient& client) {
    std::unordered_set<uint64_t> seen;
    while (seen.size() < 17 * 17) {
        auto packet = client.receive(test::Millis(300'000)); // the world round the spawn is made meanwhile
        if (!packet) return false;
        if (const auto* m = std::get_if<MapChunkPacket>(&*packet)) {
            seen.insert(uint64_t(uint32_t(m->x >> 4)) << 32 | uint32_t(m->z >> 4));
        }
    }
    return true;
}

struct TimeSample {
    std::chrono::steady_clock::time_point at;
    int64_t worldTime = 0;
};

// A login, and the world's time it was told, at the middle of the wait.
std::optional<TimeSample> logInTimed(RunningServer& server, Transport transport, const std::string& name,
                                     TestClient& client) {
    const auto before = std::chrono::steady_clock::now();
    auto connected = server.connect(transport);
    if (!connected) return std::nullopt;
    client = std::move(*connected);
    auto first = client.logIn(name, 14, test::kPatience);
    if (!first) return std::nullopt;
    for (const PacketRecord& p : *first) {
        if (const auto* t = std::get_if<TimeUpdatePacket>(&p)) {
            return TimeSample{before + (std::chrono::steady_clock::now() - before) / 2, t->time};
        }
    }
    return std::nullopt;
}

// The world's pace over the next five seconds, as its time shows.
double paceOverFiveSeconds(RunningServer& server) {
    const auto worldTime = [&] {
        std::lock_guard guard(server.state().lock);
        return server.state().overworld.world.time;
    };
    const auto from = std::chrono::steady_clock::now();
    const int64_t start = worldTime();
    std::this_thread::sleep_until(from + std::chrono::seconds(5));
    const int64_t end = worldTime();
    return static_cast<double>(end - start) /
           std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

// A socket from `from` that sends one byte and then nothing: even ones the
// start of a WebSocket request, odd ones of a raw handshake packet.
Result<TestClient> silentSocket(RunningServer& server, const char* from, size_t index) {
    auto client = TestClient::connect(server.port(), Transport::Raw, "127.0.0.1", from);
    if (!client) return client;
    const uint8_t first[] = {static_cast<uint8_t>(index % 2 == 0 ? 'G' : 0x02)};
    (void)client->sendBytes(first); // one refused already may fail here
    return client;
}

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
            // Ticks are long while the world around the players is made, longest in a sanitised
            // build on a busy machine, and each connection is taken in only between two ticks.
            auto packets = client->logIn("Player" + std::to_string(i), 14, test::Millis(300'000));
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
    EXPECT_TRUE(server.settled());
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

namespace quarrow {
namespace {

// 2000 sockets from one host that send a byte each and wait: the server
// keeps as many as one address may have logging in, refuses the rest at
// once, starts no thread for any of them, and meanwhile logs players in
// over both transports at its tick rate.
TEST(ServerLimits, SilentSocketsCostNoThreadAndLoginsGoOn) {
    ServerConfig config;
    config.loginTimeout = std::chrono::minutes(10); // the silent sockets stay for the whole test
    RunningServer server({}, config);
    ASSERT_TRUE(server.ok());
    auto keeper = server.connect(); // the world's time runs only with a player in it
    ASSERT_TRUE(keeper && keeper->logIn("Keeper", 14, test::Millis(120'000)));
    ASSERT_TRUE(receiveFullView(*keeper)); // the world round the spawn is made before the ticks are counted
    // The pace without the attack, before it and after it: a sanitizer build
    // on a busy machine ticks well under 20 a second, at a pace that drifts
    // with the machine's other work.
    const double before = paceOverFiveSeconds(server);
    const size_t threads = runningThreads(), descriptors = openDescriptors(), resident = residentKiB();
    // Both ends of every socket are in this process.
    const size_t count = socketsThatFit(2000, kMaxPendingLoginsPerAddress + 64);
    ASSERT_GT(count, kMaxPendingLoginsPerAddress) << "too few descriptors to pass the limit";
    std::vector<TestClient> silent;
    for (size_t i = 0; i < count; ++i) {
        auto client = silentSocket(server, "127.0.0.2", i);
        ASSERT_TRUE(client) << "socket " << i << ": " << errorName(client.error());
        silent.push_back(std::move(*client));
    }
    // Sockets are accepted in order: once this login is through, each silent one was kept or refused.
    TestClient raw, webSocket;
    ASSERT_TRUE(logInTimed(server, Transport::Raw, "Raw", raw));
    const size_t held = std::min(count, kMaxPendingLoginsPerAddress);
    EXPECT_EQ(connectionCounts(server.state()).open, 2 + held); // the two players and the silent ones kept
    EXPECT_EQ(runningThreads(), threads + 2);                   // the raw player's reader and writer
    EXPECT_LE(openDescriptors(), descriptors + count + held + 2);
    EXPECT_LT(residentKiB(), resident + (64u << 10));
    // The world's pace over a few seconds of the attack, with its players at rest.
    ASSERT_TRUE(receiveFullView(raw));
    const double during = paceOverFiveSeconds(server);
    ASSERT_TRUE(logInTimed(server, Transport::WebSocket, "WebSocket", webSocket));
    size_t refused = 0;
    for (TestClient& s : silent) refused += s.waitForEnd(test::Millis(0)) ? 1 : 0;
    EXPECT_EQ(refused, count - held);
    silent.clear();
    ASSERT_TRUE(receiveFullView(webSocket));
    EXPECT_GE(during, std::min(before, paceOverFiveSeconds(server)) / 2);
}

// Only connections still logging in count, in all and per address, and a
// socket over either limit is closed before a byte is read.
TEST(ServerLimits, LoginsUnderWayAreLimitedInAllAndPerAddress) {
    ServerConfig config;
    config.loginTimeout = std::chrono::minutes(10); // the silent sockets stay for the whole test
    config.maxPendingLogins = 6;
    config.maxPendingLoginsPerAddress = 4;
    RunningServer server({}, config);
    ASSERT_TRUE(server.ok());
    // Ticks are long while the world round the players is made, and the accept thread waits for each.
    const auto openIs = [&](size_t n) {
        return test::eventually([&] { return connectionCounts(server.state()).open == n; }, test::Millis(120'000));
    };
    std::vector<TestClient> kept;
    for (int i = 0; i < 5; ++i) { // logged in: no longer counted
        auto player = TestClient::connect(server.port(), Transport::Raw, "127.0.0.1", "127.0.0.2");
        ASSERT_TRUE(player && player->logIn("Player" + std::to_string(i), 14, test::Millis(120'000)));
        kept.push_back(std::move(*player));
    }
    const auto keep = [&](const char* from, size_t open) {
        auto s = silentSocket(server, from, kept.size());
        ASSERT_TRUE(s);
        kept.push_back(std::move(*s));
        EXPECT_TRUE(openIs(open)) << from;
    };
    const auto refuse = [&](const char* from) {
        auto s = silentSocket(server, from, 1);
        ASSERT_TRUE(s);
        EXPECT_TRUE(s->waitForEnd(test::Millis(120'000))) << from;
        EXPECT_TRUE(s->unread().empty());
    };
    for (size_t i = 0; i < 4; ++i) keep("127.0.0.2", 6 + i);
    refuse("127.0.0.2"); // its address is at its limit
    keep("127.0.0.3", 10);
    keep("127.0.0.3", 11);
    refuse("127.0.0.4"); // all are at their limit
    auto late = TestClient::connect(server.port(), Transport::Raw, "127.0.0.1");
    ASSERT_TRUE(late);
    EXPECT_FALSE(late->logIn("Late", 14, test::Millis(120'000)));
    kept.back().close(); // a silent one goes: there is room again
    ASSERT_TRUE(openIs(10));
    auto next = TestClient::connect(server.port(), Transport::WebSocket, "127.0.0.1");
    ASSERT_TRUE(next && next->logIn("Next", 14, test::Millis(120'000)));
}

} // namespace
} // namespace quarrow
