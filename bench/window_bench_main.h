// The start of a benchmark that opens the client's window: it needs a
// display, a data folder of its own (so that no option or world of the
// user's is read or written) and no sound device.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "client/app/platform.h"

namespace quarrow::bench {

inline int runInOwnDataFolder(const char* name, int (*run)()) {
    if (!displayAvailable()) {
        std::fprintf(stderr, "%s: no display; run it under xvfb-run\n", name);
        return 1;
    }
    const std::filesystem::path data = std::filesystem::temp_directory_path() /
                                       ("quarrow-bench-" + std::string(name) + "-" + std::to_string(getpid()));
    std::filesystem::remove_all(data);
    std::filesystem::create_directories(data);
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    setenv("ALSOFT_DRIVERS", "null", 1);
    const int status = run();
    std::filesystem::remove_all(data);
    return status;
}

} // namespace quarrow::bench
