// quarrow-load: many game clients against one server, to see whether it
// keeps its tick under load and through faults. Every client is a thread
// around the shared test client, so framing and login exist once.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace quarrow::load {

using Clock = std::chrono::steady_clock;
using Millis = std::chrono::milliseconds;

enum class Mode : uint8_t { Play, Churn, Abrupt, Silent };

// What a playing client does once logged in: walk a small circle round the
// spawn with digs, places, chats and chests; stand there; or walk straight
// away from the spawn, each client on a bearing of its own, into new land.
enum class Activity : uint8_t { Walk, Stand, Explore };

struct LoadOptions {
    Mode mode = Mode::Play;
    std::string host = "127.0.0.1"; // loopback unless the command line names another address
    uint16_t port = 0;
    int clients = 10;
    int seconds = 30;
    int webSocketEvery = 2; // every n-th client speaks WebSocket; 0: none
    int stalled = 0;        // clients that stop reading once logged in
    int stallPressure = 0;  // refused looks a stalled client sends per tick seen; each is answered to it alone
    int lateJoiners = 0;    // clients that join halfway, timed on their own
    Activity activity = Activity::Walk;
    // Once every client has logged in, the first one says a line; the
    // others time its arrival.
    bool chatAfterLogins = false;
    int rampMillis = 20;    // between two clients' starts
    int probeMillis = 5000; // between two clock probes
    int cycles = 500;       // churn: connections in all
    int parallel = 4;       // churn: connections at once
    int rounds = 4;         // abrupt: repeats of every login stage
    int sockets = 2000;     // silent: sockets that send one byte and wait
    int serverPid = 0;      // silent: the server's process, read in /proc when it runs here
    // silent: the address the sockets come from, another host than the players'
    std::string from = "127.0.0.2";
};

// Hard bounds on what the command line may ask, so a typo cannot run for a day.
inline constexpr int kMaxClients = 1000;
inline constexpr int kMaxSeconds = 3600;
inline constexpr int kMaxCycles = 100'000;
inline constexpr int kMaxSockets = 20'000;

// What a mode found; the process exits 0 only when `failures` is empty.
struct LoadReport {
    std::vector<std::string> lines;    // "key=value", printed in order
    std::vector<std::string> failures; // why the run did not pass
    void add(const std::string& key, const std::string& value) { lines.push_back(key + "=" + value); }
    void add(const std::string& key, double value);
};

LoadReport runPlay(const LoadOptions& o);
LoadReport runChurn(const LoadOptions& o);
LoadReport runAbrupt(const LoadOptions& o);
LoadReport runSilent(const LoadOptions& o);

// Nearest-rank percentile of unsorted samples; 0 for none.
double percentile(std::vector<double> samples, double p);

double millisSince(Clock::time_point start);

} // namespace quarrow::load
