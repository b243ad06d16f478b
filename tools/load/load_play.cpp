// Play: clients that log in, walk a circle round the spawn, dig, place,
// chat and open chests (or stand, or walk away into new land), while a
// probe reads the world's time at login now and then to see how many ticks
// the server holds.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <functional>
#include <mutex>
#include <numbers>
#include <thread>
#include <unordered_set>

#include "load_driver.h"
#include "test_client.h"

namespace quarrow::load {

using testclient::TestClient;
using testclient::Transport;

namespace {

constexpr Millis kStep{50};           // one client step, the length of a server tick
constexpr Millis kLoginWait{30'000};  // a loaded server makes the world around a newcomer first
constexpr size_t kFullView = 17 * 17; // every chunk a player at rest is sent
constexpr double kWalkRadius = 3;     // blocks round the spawn
constexpr float kRefusedPitch = 1000; // a look the server answers with the player's place
constexpr int16_t kDirt = 3;
// How long past the run's end the others play on while a stalled client
// waits for its drop; one not dropped by then fails the run.
constexpr Millis kStallDropWait{300'000};
constexpr double kWalkPerStep = 4.317 / 20; // a player's walking speed, blocks a tick
constexpr double kExploreHeight = 100;      // above the land, whatever its shape
constexpr std::string_view kAllInLine = "all logged in";

struct ClientStats {
    std::string name;
    int index = 0; // among the playing clients
    bool loggedIn = false;
    bool stalled = false;
    bool late = false;
    bool droppedAfterStall = false;
    std::string error; // empty when everything went as asked
    uint64_t bytes = 0;
    double loginMs = 0;
    double fullViewMs = -1; // login to the last of the 289 chunks
    size_t chunks = 0;
    size_t keepAlives = 0;
    size_t chatLines = 0;
    size_t windowsOpened = 0;
    double chatDelayMs = -1; // the all-logged-in line, from its send to its arrival here
    size_t viewAtEnd = 0;    // chunks of the square round the last place that had come
};

struct TimeSample {
    Clock::time_point at;
    int64_t worldTime = 0;
};

struct Spawn {
    int32_t x = 0, y = 64, z = 0;
};

Spawn spawnOf(const std::vector<PacketRecord>& first) {
    for (const PacketRecord& p : first) {
        if (const auto* s = std::get_if<SpawnPositionPacket>(&p)) return {s->x, s->y, s->z};
    }
    return {};
}

std::optional<int64_t> timeOf(const std::vector<PacketRecord>& first) {
    for (const PacketRecord& p : first) {
        if (const auto* t = std::get_if<TimeUpdatePacket>(&p)) return t->time;
    }
    return std::nullopt;
}

// How many playing clients have had their whole view: until they all have,
// the world round the spawn is still being made and ticks are long, so a
// stalled client holds its pressure back, lest it only fill its input queue.
// Afterwards it presses once for each tick that has served the pacer (the
// first playing client, which sends a refused look every step and counts
// the answers): a long tick or a save then holds up the pressure with the
// tick, so the input queue holds at most a few steps of it, never its limit.
struct Progress {
    std::atomic<int> fullViews{0};
    std::atomic<int> loggedIn{0};
    int players = 0;
    std::atomic<uint64_t> paceAnswers{0};
    std::atomic<int> stallsLeft{0};      // stalled clients not yet dropped or given up; the others play on meanwhile
    std::atomic<int64_t> allInSentAt{0}; // steady-clock nanoseconds; 0 until sent
};

int64_t nowNanos() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

class PlayClient {
public:
    PlayClient(const LoadOptions& o, ClientStats& stats, Progress& progress, Clock::time_point deadline, bool pacer)
        : o_(o), stats_(stats), progress_(progress), deadline_(deadline), pacer_(pacer) {}

    void run(Transport transport) {
        runClient(transport);
        if (stats_.stalled) --progress_.stallsLeft;
    }

private:
    void runClient(Transport transport) {
        const auto start = Clock::now();
        auto client = TestClient::connect(o_.port, transport, o_.host);
        if (!client) return fail("connect: " + std::string(errorName(client.error())));
        client_ = std::move(*client);
        auto first = client_.logIn(stats_.name, 14, kLoginWait);
        if (!first) return fail("login: " + std::string(errorName(first.error())));
        if (const auto* d = std::get_if<DisconnectPacket>(&first->back())) return fail("kicked at login: " + d->reason);
        stats_.loggedIn = true;
        if (!stats_.stalled && !stats_.late) ++progress_.loggedIn;
        loggedInAt_ = Clock::now();
        stats_.loginMs = millisSince(start);
        spawn_ = spawnOf(*first);
        if (stats_.stalled) {
            stall();
        } else {
            play();
        }
        stats_.bytes = client_.bytesReceived();
    }

    void fail(std::string why) {
        if (stats_.error.empty()) stats_.error = std::move(why);
    }

    void take(const PacketRecord& p) {
        if (const auto* m = std::get_if<MapChunkPacket>(&p)) {
            seen_.insert(uint64_t(uint32_t(m->x >> 4)) << 32 | uint32_t(m->z >> 4));
            stats_.chunks = seen_.size();
            if (seen_.size() == kFullView && stats_.fullViewMs < 0) {
                stats_.fullViewMs = millisSince(loggedInAt_);
                ++progress_.fullViews;
            }
        } else if (std::holds_alternative<NoopPacket>(p)) {
            ++stats_.keepAlives;
        } else if (const auto* chat = std::get_if<ChatPacket>(&p)) {
            ++stats_.chatLines;
            const int64_t sent = progress_.allInSentAt.load();
            if (chat->message.find(kAllInLine) != std::string::npos && stats_.chatDelayMs < 0 && sent != 0) {
                stats_.chatDelayMs = static_cast<double>(nowNanos() - sent) / 1e6;
            }
        } else if (const auto* w = std::get_if<OpenWindowPacket>(&p)) {
            ++stats_.windowsOpened;
            (void)client_.send(CloseWindowPacket{w->windowId});
        } else if (const auto* d = std::get_if<DisconnectPacket>(&p)) {
            fail("kicked: " + d->reason);
        } else if (pacer_ && std::holds_alternative<PlayerPositionLookPacket>(p)) {
            ++progress_.paceAnswers;
        }
    }

    // Reads until the step's end; false once the stream is over.
    bool drainUntil(Clock::time_point until) {
        while (Clock::now() < until) {
            auto left = std::chrono::duration_cast<Millis>(until - Clock::now());
            auto packet = client_.receive(std::max(left, Millis(1)));
            if (packet) {
                take(*packet);
                continue;
            }
            if (packet.error() == Error::ReadFailed) continue; // nothing came in time
            if (quitting_ && packet.error() == Error::EndOfStream) return false;
            fail("receive: " + std::string(errorName(packet.error())));
            return false;
        }
        return stats_.error.empty();
    }

    Result<void> step(int n) {
        if (auto r = sayAllIn(); !r) return r;
        switch (o_.activity) {
        case Activity::Walk: return walkStep(n);
        case Activity::Stand: return client_.send(PlayerOnGroundPacket{true});
        case Activity::Explore: return exploreStep(n);
        }
        return kOk;
    }

    // The first client's line once every playing client is in.
    Result<void> sayAllIn() {
        if (!o_.chatAfterLogins || stats_.index != 0 || saidAllIn_) return kOk;
        if (progress_.loggedIn.load() < progress_.players) return kOk;
        saidAllIn_ = true;
        progress_.allInSentAt = nowNanos();
        return client_.send(ChatPacket{std::string(kAllInLine)});
    }

    // Straight out from the spawn on this client's own bearing.
    Result<void> exploreStep(int n) {
        const double bearing = 2 * std::numbers::pi * stats_.index / std::max(o_.clients, 1);
        const double d = n * kWalkPerStep;
        x_ = spawn_.x + 0.5 + d * std::cos(bearing);
        z_ = spawn_.z + 0.5 + d * std::sin(bearing);
        const auto yaw = static_cast<float>(bearing * 180 / std::numbers::pi);
        return client_.send(PlayerPositionLookPacket{x_, kExploreHeight, kExploreHeight + 1.62, z_, yaw, 0, false});
    }

    // The chunks of the square round the last place that had come.
    size_t viewAt(double x, double z) const {
        const auto cx = static_cast<int32_t>(std::floor(x)) >> 4, cz = static_cast<int32_t>(std::floor(z)) >> 4;
        size_t n = 0;
        for (int32_t i = -8; i <= 8; ++i) {
            for (int32_t k = -8; k <= 8; ++k) n += seen_.count(uint64_t(uint32_t(cx + i)) << 32 | uint32_t(cz + k));
        }
        return n;
    }

    Result<void> walkStep(int n) {
        const double angle = n * 0.05 + static_cast<double>(std::hash<std::string>{}(stats_.name) % 628) / 100;
        const double x = spawn_.x + 0.5 + kWalkRadius * std::cos(angle);
        const double z = spawn_.z + 0.5 + kWalkRadius * std::sin(angle);
        const double y = spawn_.y;
        const auto yaw = static_cast<float>(angle * 180 / std::numbers::pi);
        x_ = x;
        z_ = z;
        if (auto r = client_.send(PlayerPositionLookPacket{x, y, y + 1.62, z, yaw, 0, true}); !r) return r;
        const auto bx = static_cast<int32_t>(std::floor(x)), bz = static_cast<int32_t>(std::floor(z));
        const auto below = static_cast<uint8_t>(std::clamp(spawn_.y - 1, 0, 127));
        if (n % 40 == 0) {
            if (auto r = client_.send(DiggingPacket{DigStatus::Started, bx, below, bz, 1}); !r) return r;
            if (auto r = client_.send(DiggingPacket{DigStatus::Finished, bx, below, bz, 1}); !r) return r;
        }
        if (n % 40 == 20) {
            const PacketItem dirt{kDirt, 0, 1, true};
            if (auto r = client_.send(PlaceBlockPacket{bx, below, bz, 1, dirt}); !r) return r;
        }
        if (n % 200 == 100) { // a right click with an empty hand: a chest there opens
            if (auto r = client_.send(PlaceBlockPacket{spawn_.x + 2, below, spawn_.z, 1, {}}); !r) return r;
        }
        if (n % 100 == 50) {
            if (auto r = client_.send(ChatPacket{"step " + std::to_string(n) + " of " + stats_.name}); !r) return r;
        }
        if (pacer_) {
            if (auto r = client_.send(PlayerLookPacket{yaw, kRefusedPitch, true}); !r) return r;
        }
        return kOk;
    }

    // Until the run's end, and on while a stalled client waits for its drop.
    bool playing() const {
        const auto now = Clock::now();
        return now < deadline_ || (progress_.stallsLeft > 0 && now < deadline_ + kStallDropWait);
    }

    void play() {
        x_ = spawn_.x + 0.5;
        z_ = spawn_.z + 0.5;
        auto next = Clock::now();
        for (int n = 0; playing(); ++n) {
            if (auto r = step(n); !r) return fail("send: " + std::string(errorName(r.error())));
            next += kStep;
            if (!drainUntil(next)) return;
        }
        stats_.viewAtEnd = viewAt(x_, z_);
        quitting_ = true;
        (void)client_.send(DisconnectPacket{"Quitting"});
        drainUntil(Clock::now() + Millis(200));
        client_.waitForEnd(Millis(5000));
    }

    // Reads nothing more; refused looks make the server queue answers for
    // this client alone, so its output limit comes sooner. Presses until
    // the server has shut the connection, which a send then shows.
    void stall() {
        auto next = Clock::now();
        const auto pressFrom = Clock::now() + (deadline_ - Clock::now()) / 3;
        const bool paced = progress_.players > 0;
        uint64_t served = progress_.paceAnswers;
        bool shut = false;
        while (!shut && Clock::now() < deadline_ + kStallDropWait) {
            const bool press = progress_.fullViews >= progress_.players || Clock::now() >= pressFrom;
            const uint64_t answers = progress_.paceAnswers;
            if (press && (!paced || answers != served)) {
                served = answers;
                for (int i = 0; i < o_.stallPressure; ++i) {
                    if (!client_.send(PlayerLookPacket{0, kRefusedPitch, true})) {
                        shut = true;
                        break;
                    }
                }
            }
            // A step missed on a busy machine is not made up in a burst.
            next = std::max(next + kStep, Clock::now());
            std::this_thread::sleep_until(next);
        }
        // A client the server dropped sees its stream end once it reads again.
        stats_.droppedAfterStall = client_.waitForEnd(Millis(20'000));
    }

    const LoadOptions& o_;
    ClientStats& stats_;
    Progress& progress_;
    Clock::time_point deadline_;
    bool pacer_;
    TestClient client_;
    Clock::time_point loggedInAt_;
    Spawn spawn_;
    bool quitting_ = false;
    bool saidAllIn_ = false;
    double x_ = 0, z_ = 0; // the place last sent
    std::unordered_set<uint64_t> seen_;
};

// Logs in now and then only to read the world's time.
void probeClock(const LoadOptions& o, Clock::time_point deadline, std::vector<TimeSample>& samples,
                std::vector<std::string>& errors) {
    for (int k = 0; Clock::now() < deadline; ++k) {
        const auto before = Clock::now();
        auto client = TestClient::connect(o.port, Transport::Raw, o.host);
        if (client) {
            auto first = client->logIn("LoadClock", 14, kLoginWait);
            auto time = first ? timeOf(*first) : std::nullopt;
            if (time) {
                // The reply left the server halfway through the wait, near enough.
                samples.push_back({before + (Clock::now() - before) / 2, *time});
            } else {
                errors.push_back("probe " + std::to_string(k) + ": no time at login");
            }
            (void)client->send(DisconnectPacket{"Quitting"});
        } else {
            errors.push_back("probe " + std::to_string(k) + ": " + std::string(errorName(client.error())));
        }
        std::this_thread::sleep_until(std::min(before + Millis(o.probeMillis), deadline));
    }
}

void reportClock(const std::vector<TimeSample>& samples, LoadReport& report) {
    report.add("clock_probes", static_cast<double>(samples.size()));
    if (samples.size() < 2) return;
    const auto rate = [](const TimeSample& a, const TimeSample& b) {
        return (b.worldTime - a.worldTime) / std::chrono::duration<double>(b.at - a.at).count();
    };
    double lowest = 1e9;
    for (size_t i = 1; i < samples.size(); ++i) lowest = std::min(lowest, rate(samples[i - 1], samples[i]));
    report.add("tick_rate", rate(samples.front(), samples.back()));
    report.add("tick_rate_lowest_interval", lowest);
}

void reportClients(const LoadOptions& o, const std::vector<ClientStats>& all, LoadReport& report) {
    std::vector<double> bytes, logins, views, lateViews, chatDelays, endViews;
    size_t loggedIn = 0, keepAlives = 0, windows = 0, dropped = 0, stalled = 0;
    for (const ClientStats& s : all) {
        if (!s.error.empty()) report.failures.push_back(s.name + ": " + s.error);
        if (!s.loggedIn) continue;
        ++loggedIn;
        if (s.stalled) {
            ++stalled;
            if (s.droppedAfterStall) ++dropped;
            continue;
        }
        bytes.push_back(static_cast<double>(s.bytes));
        logins.push_back(s.loginMs);
        keepAlives += s.keepAlives;
        windows += s.windowsOpened;
        if (!s.late) endViews.push_back(static_cast<double>(s.viewAtEnd));
        if (o.chatAfterLogins && !s.late && s.index != 0) {
            if (s.chatDelayMs >= 0) {
                chatDelays.push_back(s.chatDelayMs);
            } else {
                report.failures.push_back(s.name + ": the all-logged-in line never came");
            }
        }
        if (s.fullViewMs < 0) continue;
        (s.late ? lateViews : views).push_back(s.fullViewMs);
    }
    report.add("clients_logged_in", static_cast<double>(loggedIn));
    report.add("clients_total", static_cast<double>(all.size()));
    report.add("bytes_per_client_min", bytes.empty() ? 0 : *std::min_element(bytes.begin(), bytes.end()));
    report.add("bytes_per_client_p50", percentile(bytes, 50));
    report.add("bytes_per_client_max", percentile(bytes, 100));
    report.add("login_ms_p50", percentile(logins, 50));
    report.add("login_ms_max", percentile(logins, 100));
    report.add("full_view_clients", static_cast<double>(views.size()));
    report.add("full_view_ms_p50", percentile(views, 50));
    report.add("full_view_ms_max", percentile(views, 100));
    report.add("late_full_view_ms_max", percentile(lateViews, 100));
    report.add("keep_alives", static_cast<double>(keepAlives));
    report.add("windows_opened", static_cast<double>(windows));
    report.add("stalled_clients", static_cast<double>(stalled));
    report.add("stalled_dropped", static_cast<double>(dropped));
    report.add("view_at_end_min", endViews.empty() ? 0 : *std::min_element(endViews.begin(), endViews.end()));
    report.add("view_at_end_p50", percentile(endViews, 50));
    if (o.chatAfterLogins) {
        report.add("chat_reached", static_cast<double>(chatDelays.size()));
        report.add("chat_delay_ms_p50", percentile(chatDelays, 50));
        report.add("chat_delay_ms_max", percentile(chatDelays, 100));
    }
    if (loggedIn != all.size()) report.failures.push_back("not every client logged in");
    if (dropped != stalled) report.failures.push_back("a client that stopped reading was not dropped");
}

} // namespace

LoadReport runPlay(const LoadOptions& o) {
    const int total = o.clients + o.stalled + o.lateJoiners;
    std::vector<ClientStats> stats(static_cast<size_t>(total));
    const auto start = Clock::now();
    const auto deadline = start + std::chrono::seconds(o.seconds);
    std::vector<std::thread> threads;
    Progress progress;
    progress.players = o.clients;
    progress.stallsLeft = o.stalled;
    std::vector<TimeSample> samples;
    std::vector<std::string> probeErrors;
    std::thread probe(probeClock, std::cref(o), deadline, std::ref(samples), std::ref(probeErrors));
    for (int i = 0; i < total; ++i) {
        ClientStats& s = stats[static_cast<size_t>(i)];
        s.stalled = i >= o.clients && i < o.clients + o.stalled;
        s.late = i >= o.clients + o.stalled;
        s.name = (s.stalled ? "Stall" : s.late ? "Late" : "Load") + std::to_string(i);
        s.index = i;
        const Transport transport = o.webSocketEvery > 0 && i % o.webSocketEvery == o.webSocketEvery - 1
                                        ? Transport::WebSocket
                                        : Transport::Raw;
        if (s.late) std::this_thread::sleep_until(std::max(Clock::now(), start + (deadline - start) / 2));
        const bool pacer = i == 0 && o.stalled > 0;
        threads.emplace_back([&o, &s, &progress, deadline, transport, pacer] {
            PlayClient(o, s, progress, deadline, pacer).run(transport);
        });
        std::this_thread::sleep_for(Millis(o.rampMillis));
    }
    for (std::thread& t : threads) t.join();
    probe.join();
    LoadReport report;
    report.add("seconds", millisSince(start) / 1000);
    reportClock(samples, report);
    reportClients(o, stats, report);
    for (const std::string& e : probeErrors) report.failures.push_back(e);
    return report;
}

} // namespace quarrow::load
