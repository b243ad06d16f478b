// quarrow-load: drives a server with many clients and reports what it saw.
//
//   quarrow-load --port N [--host 127.0.0.1] [--mode play|churn|abrupt|silent]
//     play:   [--clients N] [--seconds S] [--websocket-every K] [--stalled N]
//             [--stall-pressure N] [--late-joiners N] [--ramp-ms N] [--probe-ms N]
//             [--activity walk|stand|explore] [--chat-after-logins 1]
//     churn:  [--cycles N] [--parallel N]
//     abrupt: [--rounds N]
//     silent: [--sockets N] [--from 127.0.0.2] [--seconds S] [--server-pid P]
//
// Prints key=value lines, then "result=pass" or the failures; exit status 0
// only on a pass.
#include <cstdio>
#include <string>
#include <string_view>

#include "cli_args.h"
#include "load_driver.h"

using namespace quarrow;
using namespace quarrow::load;

namespace {

// Parses into 64 bits so that the range is tested before the value is narrowed to int. Both bounds
// are inclusive, and out is written only on success: "70000" for a port fails against 65535 and
// leaves the caller's value as it was.
bool readInt(std::string_view text, int low, int high, int& out) {
    int64_t v = 0;
    if (!parseInt(text, v) || v < low || v > high) return false;
    out = static_cast<int>(v);
    return true;
}

// Reads the arguments as name and value pairs into o. An option given twice keeps its last value,
// and options not given leave their fields as the caller passed them. On false, o may be partly
// filled, so the caller must not run with it.
bool parse(int argc, char** argv, LoadOptions& o) {
    // The condition amounts to i < argc, so a last name without a value still enters the loop and
    // is turned away by the next line. With "--port 5 --mode", argc is 4 and i reaches 3, where i
    // + 1 >= argc.
    for (int i = 1; i + 1 < argc + 1; i += 2) {
        if (i + 1 >= argc) return false;
        const std::string_view name = argv[i], value = argv[i + 1];
        int port = 0;
        bool ok = true;
        if (name == "--port") {
            ok = readInt(value, 1, 65535, port);
            // The cast loses nothing, as readInt lets through at most 65535; after a failed read
            // port is still 0.
            o.port = static_cast<uint16_t>(port);
        } else if (name == "--host") {
            o.host = value;
        } else if (name == "--mode") {
            if (value == "play") o.mode = Mode::Play;
            else if (value == "churn") o.mode = Mode::Churn;
            else if (value == "abrupt") o.mode = Mode::Abrupt;
            else if (value == "silent") o.mode = Mode::Silent;
            else ok = false;
        } else if (name == "--clients") {
            ok = readInt(value, 0, kMaxClients, o.clients);
        } else if (name == "--seconds") {
            ok = readInt(value, 1, kMaxSeconds, o.seconds);
        } else if (name == "--websocket-every") {
            ok = readInt(value, 0, kMaxClients, o.webSocketEvery);
        } else if (name == "--stalled") {
            ok = readInt(value, 0, kMaxClients, o.stalled);
        } else if (name == "--stall-pressure") {
            ok = readInt(value, 0, 4000, o.stallPressure);
        } else if (name == "--late-joiners") {
            ok = readInt(value, 0, kMaxClients, o.lateJoiners);
        } else if (name == "--activity") {
            if (value == "walk") o.activity = Activity::Walk;
            else if (value == "stand") o.activity = Activity::Stand;
            else if (value == "explore") o.activity = Activity::Explore;
            else ok = false;
        } else if (name == "--chat-after-logins") {
            // Read as a number first because the field is a flag; words such as "true" are
            // refused.
            int on = 0;
            ok = readInt(value, 0, 1, on);
            o.chatAfterLogins = on == 1;
        } else if (name == "--ramp-ms") {
            ok = readInt(value, 0, 10'000, o.rampMillis);
        } else if (name == "--probe-ms") {
            ok = readInt(value, 500, 600'000, o.probeMillis);
        } else if (name == "--cycles") {
            ok = readInt(value, 1, kMaxCycles, o.cycles);
        } else if (name == "--parallel") {
            ok = readInt(value, 1, 64, o.parallel);
        } else if (name == "--rounds") {
            ok = readInt(value, 1, 1000, o.rounds);
        } else if (name == "--sockets") {
            ok = readInt(value, 1, kMaxSockets, o.sockets);
        } else if (name == "--from") {
            o.from = value;
        } else if (name == "--server-pid") {
            ok = readInt(value, 1, 1 << 30, o.serverPid);
        } else {
            ok = false;
        }
        // One check serves every branch, so a new option only has to set ok.
        if (!ok) {
            std::fprintf(stderr, "quarrow-load: bad option %s %s\n", argv[i], argv[i + 1]);
            return false;
        }
    }
    // Zero is below the range of --port, so it never comes from an accepted option. With no
    // arguments the loop is skipped and this test alone decides.
    return o.port != 0;
}

} // namespace

int main(int argc, char** argv) {
    LoadOptions o;
    if (!parse(argc, argv, o)) {
        std::fprintf(stderr,
                     "usage: quarrow-load --port N [--host ADDR] [--mode play|churn|abrupt|silent] [options]\n");
        // Status 2 marks a bad command line, apart from the 1 of a run that failed.
        return 2;
    }
    LoadReport report;
    // A new Mode needs a case here as well as a name in parse; without the case nothing runs and
    // the report stays as constructed.
    switch (o.mode) {
    case Mode::Play: report = runPlay(o); break;
    case Mode::Churn: report = runChurn(o); break;
    case Mode::Abrupt: report = runAbrupt(o); break;
    case Mode::Silent: report = runSilent(o); break;
    }
    for (const std::string& line : report.lines) std::printf("%s\n", line.c_str());
    // Measurements are printed even when the run failed, ahead of the failures.
    for (const std::string& failure : report.failures) std::printf("failure=%s\n", failure.c_str());
    std::printf("result=%s\n", report.failures.empty() ? "pass" : "fail");
    return report.failures.empty() ? 0 : 1;
}
