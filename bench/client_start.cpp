// Start to first swap: from the start callback to the end of the first frame,
// which shows the window's first picture. Each start runs in a fresh child
// process, so each loads the GL driver as the program does; printed as the
// median and the slowest of the runs. Needs a display (make bench gives it
// an X server on Mesa's software renderer).
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "client/app/platform.h"

namespace {

constexpr int kRuns = 7;

// In the child: one start, one frame, the quit. Nanoseconds, or -1.
int64_t timeOneStart() {
    using namespace std::chrono;
    const auto begin = steady_clock::now();
    quarrow::AppLoop loop;
    quarrow::AppResult r = loop.start();
    if (r == quarrow::AppResult::Continue) r = loop.step();
    const auto end = steady_clock::now();
    loop.finish(r);
    if (r != quarrow::AppResult::Continue) return -1;
    return duration_cast<nanoseconds>(end - begin).count();
}

int64_t startInChild() {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        close(fds[0]);
        const int64_t ns = timeOneStart();
        const ssize_t written = write(fds[1], &ns, sizeof ns);
        _exit(written == static_cast<ssize_t>(sizeof ns) ? 0 : 1);
    }
    close(fds[1]);
    int64_t ns = -1;
    if (read(fds[0], &ns, sizeof ns) != static_cast<ssize_t>(sizeof ns)) ns = -1;
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return ns;
}

} // namespace

int main() {
    if (!quarrow::displayAvailable()) {
        std::fprintf(stderr, "client_start: no display; run it under xvfb-run\n");
        return 1;
    }
    const std::filesystem::path data =
        std::filesystem::temp_directory_path() / ("quarrow-bench-" + std::to_string(getpid()));
    std::filesystem::remove_all(data);
    std::filesystem::create_directories(data);
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    std::vector<int64_t> times;
    for (int i = 0; i < kRuns; ++i) {
        const int64_t ns = startInChild();
        if (ns < 0) {
            std::fprintf(stderr, "client_start: a start failed\n");
            std::filesystem::remove_all(data);
            return 1;
        }
        times.push_back(ns);
    }
    std::filesystem::remove_all(data);
    std::sort(times.begin(), times.end());
    std::printf(
        "client start to first swap (%d fresh processes): median %.1f ms, slowest %.1f ms (goal: under 1000 ms)\n",
        kRuns, static_cast<double>(times[kRuns / 2]) / 1e6, static_cast<double>(times.back()) / 1e6);
    return 0;
}
