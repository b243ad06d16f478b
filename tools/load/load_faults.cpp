// Churn and abrupt ends: connections that come and go in every way a
// client can leave, so the server's bookkeeping of them can be checked.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>

#include "load_driver.h"
#include "net/packet_codec.h"
#include "net/websocket.h"
#include "test_client.h"

namespace quarrow::load {

using testclient::TestClient;
using testclient::Transport;

// Whole numbers below 1e15 in size print without decimals and the rest with two, so 500 becomes
// "500" and 2.5 becomes "2.50". The bound keeps huge values, which all equal their own floor, out
// of the first branch.
void LoadReport::add(const std::string& key, double value) {
    char text[64];
    if (value == std::floor(value) && std::fabs(value) < 1e15) {
        std::snprintf(text, sizeof text, "%.0f", value);
    } else {
        std::snprintf(text, sizeof text, "%.2f", value);
    }
    add(key, std::string(text));
}

// The samples are taken by value, so the sort leaves the caller's order alone.
double percentile(std::vector<double> samples, double p) {
    if (samples.empty()) return 0;
    std::sort(samples.begin(), samples.end());
    // With ten samples, p 50 gives rank 5 and p 99 gives ceil(9.9) = 10, the largest sample.
    const auto rank = static_cast<size_t>(std::ceil(p / 100 * static_cast<double>(samples.size())));
    // The clamp raises rank 0, which p 0 gives, to 1, since subtracting one from an unsigned zero
    // would wrap around.
    return samples[std::clamp<size_t>(rank, 1, samples.size()) - 1];
}

double millisSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

namespace {

// Limit for each single wait on a server's answer, not for a whole connection.
constexpr Millis kLoginWait{30'000};

// Gives a packet's bytes in a vector, so that a stage can send just the first few of them.
std::vector<uint8_t> encoded(const PacketRecord& record) {
    std::vector<uint8_t> bytes;
    ByteWriter out(bytes);
    (void)encodePacket(out, record);
    return bytes;
}

// One connection's life, ended the way `cycle` picks.
Result<void> churnOnce(const LoadOptions& o, int cycle) {
    // Transport goes by cycle modulo 4, the stage reached by modulo 5 and the ending by parity, so
    // the mix repeats every 20 cycles. Cycle 7, for example, is a WebSocket that reads the
    // handshake's answer and then closes. WebSocket cycles are all odd, so they end in close() and
    // not in abort().
    const Transport transport = cycle % 4 == 3 ? Transport::WebSocket : Transport::Raw;
    auto client = TestClient::connect(o.port, transport, o.host);
    if (!client) return std::unexpected(client.error());
    switch (cycle % 5) {
    case 0: break; // gone before a byte
    case 1:
    case 2:
        if (auto r = client->send(HandshakePacket{"Churn"}); !r) return r;
        // Any packet will do as the answer; its content is not looked at.
        if (auto r = client->receive(kLoginWait); !r) return std::unexpected(r.error());
        break;
    case 3: {
        // The cycle number makes the name unique within the run, so parallel workers do not log in
        // under the same name.
        auto first = client->logIn("Churn" + std::to_string(cycle), 14, kLoginWait);
        if (!first) return std::unexpected(first.error());
        (void)client->send(DisconnectPacket{"Quitting"});
        break;
    }
    case 4: (void)client->send(HandshakePacket{"Churn"}); break; // gone without the answer
    }
    // Five is odd, so each kind meets both endings in turn: cycle 3 closes, cycle 8 aborts.
    if (cycle % 2 == 0) {
        client->abort();
    } else {
        client->close();
    }
    return kOk;
}

} // namespace

// Workers draw cycle numbers from one shared counter until it reaches o.cycles. A failed cycle is
// counted and the worker goes on with the next one.
LoadReport runChurn(const LoadOptions& o) {
    std::atomic<int> next{0};
    std::mutex failuresLock;
    std::map<std::string, int> failures;
    const auto start = Clock::now();
    std::vector<std::thread> workers;
    for (int w = 0; w < o.parallel; ++w) {
        workers.emplace_back([&] {
            // The post-increment hands each number to one worker only. Each worker stops on its
            // first number at or past the limit, so the counter ends above o.cycles.
            for (int cycle = next++; cycle < o.cycles; cycle = next++) {
                if (auto r = churnOnce(o, cycle); !r) {
                    std::lock_guard guard(failuresLock);
                    // Equal errors in the same cycle kind share one entry, so a fault repeated a
                    // hundred times is reported as one line starting with "100 x".
                    ++failures[std::string(errorName(r.error())) + " in cycle kind " + std::to_string(cycle % 5)];
                }
            }
        });
    }
    // After the joins no worker is left, so the map is read below without its lock.
    for (std::thread& t : workers) t.join();
    LoadReport report;
    report.add("cycles", o.cycles);
    report.add("seconds", millisSince(start) / 1000);
    for (const auto& [what, n] : failures) report.failures.push_back(std::to_string(n) + " x " + what);
    return report;
}

namespace {

// How far a client gets before it vanishes.
enum class Stage : uint8_t {
    Connected,         // nothing sent
    HalfHandshake,     // a handshake packet cut in two
    HandshakeSent,     // the reply not awaited
    HandshakeAnswered, // the reply read
    LoginSent,         // the login packet out, nothing awaited
    Playing,           // the own join line read
    HalfPacketInPlay,  // a chat packet cut in two while chunks stream
    UpgradeOnly,       // a WebSocket request and nothing more
    HalfFrame,         // a WebSocket frame header without its payload
};
// Both the run and the tally in runAbrupt go through this list, so a new stage takes part only
// once it is added here.
constexpr Stage kStages[] = {Stage::Connected,         Stage::HalfHandshake, Stage::HandshakeSent,
                             Stage::HandshakeAnswered, Stage::LoginSent,     Stage::Playing,
                             Stage::HalfPacketInPlay,  Stage::UpgradeOnly,   Stage::HalfFrame};

// Whether the server may have made a player of it: then it owes one leave line.
enum class Owed : uint8_t { None, AtMostOne, One };

// LoginSent leaves without reading the login's reply, so the client cannot know whether it became
// a player; both outcomes are accepted.
Owed owedFor(Stage s) {
    switch (s) {
    case Stage::LoginSent: return Owed::AtMostOne;
    case Stage::Playing:
    case Stage::HalfPacketInPlay: return Owed::One;
    case Stage::Connected:
    case Stage::HalfHandshake:
    case Stage::HandshakeSent:
    case Stage::HandshakeAnswered:
    case Stage::UpgradeOnly:
    case Stage::HalfFrame: return Owed::None;
    }
    return Owed::None;
}

Result<void> leaveAt(const LoadOptions& o, Stage stage, int round, const std::string& name) {
    // The two WebSocket stages need the upgrade in every round. The others use raw in even rounds
    // and WebSocket in odd ones, so it takes two rounds to see both.
    const bool upgradeFirst = stage == Stage::UpgradeOnly || stage == Stage::HalfFrame || round % 2 == 1;
    auto client = TestClient::connect(o.port, upgradeFirst ? Transport::WebSocket : Transport::Raw, o.host);
    if (!client) return std::unexpected(client.error());
    const std::vector<uint8_t> handshake = encoded(HandshakePacket{name});
    switch (stage) {
    case Stage::Connected:
    case Stage::UpgradeOnly: break;
    case Stage::HalfHandshake:
        // Over WebSocket the three bytes travel in a complete frame, so the cut falls inside the
        // game packet and not inside the frame.
        if (client->webSocket()) {
            if (auto r = client->sendFrame(kOpBinary, std::span(handshake).first(3)); !r) return r;
        } else if (auto r = client->sendBytes(std::span(handshake).first(3)); !r) {
            return r;
        }
        break;
    case Stage::HalfFrame: {
        std::vector<uint8_t> header; // ten bytes announced, none sent
        appendFrameHeader(header, kOpBinary, 10, true, MaskKey{1, 2, 3, 4});
        if (auto r = client->sendBytes(header); !r) return r;
        break;
    }
    case Stage::HandshakeSent:
        if (auto r = client->send(HandshakePacket{name}); !r) return r;
        break;
    case Stage::HandshakeAnswered:
        if (auto r = client->send(HandshakePacket{name}); !r) return r;
        if (auto r = client->receive(kLoginWait); !r) return std::unexpected(r.error());
        break;
    case Stage::LoginSent:
        if (auto r = client->send(HandshakePacket{name}); !r) return r;
        // The handshake's answer is read before the login goes out; the login's own reply is left
        // unread.
        if (auto r = client->receive(kLoginWait); !r) return std::unexpected(r.error());
        if (auto r = client->send(LoginPacket{14, name, 0, 0}); !r) return r;
        break;
    case Stage::Playing:
    case Stage::HalfPacketInPlay: {
        auto first = client->logIn(name, 14, kLoginWait);
        if (!first) return std::unexpected(first.error());
        if (stage == Stage::HalfPacketInPlay) {
            const std::vector<uint8_t> chat = encoded(ChatPacket{"half a line"});
            (void)client->sendBytes(std::span(chat).first(5));
        }
        break;
    }
    }
    if (round % 2 == 0) {
        client->abort();
    } else {
        client->close();
    }
    return kOk;
}

// Lines seen per player name. The watching thread writes the maps while the main thread polls
// them, hence the lock.
struct LineCounts {
    std::mutex lock;
    std::map<std::string, int> joins, leaves;
};

// The watcher stays the whole run and counts every join and leave line.
void watch(TestClient& watcher, LineCounts& counts, const std::atomic<bool>& done) {
    // The literal is split because a hex escape takes in every hex digit after it, and "e" is one.
    static constexpr std::string_view kColour = "\xC2\xA7"
                                                "e";
    static constexpr std::string_view kJoined = " joined the game.", kLeft = " left the game.";
    // The short receive timeout lets the loop notice `done` even when no packets come.
    while (!done) {
        auto packet = watcher.receive(Millis(100));
        if (!packet) {
            // ReadFailed means trying again; any other error ends the watching, and the counts
            // stay as they are.
            if (packet.error() == Error::ReadFailed) continue;
            return;
        }
        const auto* chat = std::get_if<ChatPacket>(&*packet);
        if (chat == nullptr || !chat->message.starts_with(kColour)) continue;
        std::string_view text = std::string_view(chat->message).substr(kColour.size());
        std::lock_guard guard(counts.lock);
        // What is left between the colour prefix and the suffix is the name, such as "Ab5r0".
        if (text.ends_with(kJoined)) ++counts.joins[std::string(text.substr(0, text.size() - kJoined.size()))];
        if (text.ends_with(kLeft)) ++counts.leaves[std::string(text.substr(0, text.size() - kLeft.size()))];
    }
}

// Playing in round 0 gives "Ab5r0". Names are unique per stage and round, so each line can be
// traced to one connection; the "Ab" prefix is what the stranger check relies on.
std::string nameFor(Stage stage, int round) {
    return "Ab" + std::to_string(static_cast<int>(stage)) + "r" + std::to_string(round);
}

// Compares totals only, and none on either side counts as settled; the check per name comes later
// in runAbrupt.
bool linesSettled(LineCounts& counts) {
    std::lock_guard guard(counts.lock);
    size_t joined = 0, left = 0;
    for (const auto& [name, n] : counts.joins) joined += static_cast<size_t>(n);
    for (const auto& [name, n] : counts.leaves) left += static_cast<size_t>(n);
    return joined == left;
}

} // namespace

// The watcher logs in before the first stage runs. The stages then go one after another, and the
// lines are judged once the watching thread has ended.
LoadReport runAbrupt(const LoadOptions& o) {
    LoadReport report;
    auto watcher = TestClient::connect(o.port, Transport::Raw, o.host);
    if (!watcher || !watcher->logIn("Watcher", 14, kLoginWait)) {
        report.failures.push_back("the watcher could not log in");
        return report;
    }
    LineCounts counts;
    std::atomic<bool> done{false};
    std::thread watching(watch, std::ref(*watcher), std::ref(counts), std::cref(done));
    for (int round = 0; round < o.rounds; ++round) {
        for (Stage stage : kStages) {
            if (auto r = leaveAt(o, stage, round, nameFor(stage, round)); !r) {
                report.failures.push_back(nameFor(stage, round) + ": " + std::string(errorName(r.error())));
            }
        }
    }
    // Every leave comes within a tick or two of its socket's end; the wait
    // only bounds a server that never says it.
    const auto until = Clock::now() + Millis(20'000);
    while (!linesSettled(counts) && Clock::now() < until) std::this_thread::sleep_for(Millis(50));
    std::this_thread::sleep_for(Millis(500)); // a second leave line would come in this time
    done = true;
    // From here on the counts are read without the lock, which holds only because the thread has
    // ended.
    watching.join();
    int owedLines = 0;
    for (int round = 0; round < o.rounds; ++round) {
        for (Stage stage : kStages) {
            const std::string name = nameFor(stage, round);
            // Indexing adds a zero for a name never seen, so a missing line counts as 0.
            const int joins = counts.joins[name], leaves = counts.leaves[name];
            const Owed owed = owedFor(stage);
            // Joins and leaves must match in every case. LoginSent passes with 0 and 0 or 1 and 1,
            // Playing only with 1 and 1, Connected only with 0 and 0.
            const bool right = joins == leaves && (owed == Owed::One         ? leaves == 1
                                                   : owed == Owed::AtMostOne ? leaves <= 1
                                                                             : leaves == 0);
            owedLines += leaves;
            if (!right) {
                report.failures.push_back(name + ": " + std::to_string(joins) + " joins, " + std::to_string(leaves) +
                                          " leaves");
            }
        }
    }
    // Any leaving name without the prefix fails the run, so other players should not leave the
    // server meanwhile.
    for (const auto& [name, n] : counts.leaves) {
        if (!name.starts_with("Ab")) report.failures.push_back("leave line for a stranger: " + name);
    }
    report.add("stages", static_cast<double>(std::size(kStages)));
    report.add("rounds", o.rounds);
    report.add("leave_lines", owedLines);
    return report;
}

} // namespace quarrow::load
