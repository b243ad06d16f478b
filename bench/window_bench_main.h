// The start of a benchmark that opens the client's window: it needs a
// display, a data folder of its own (so that no option or world of the
// user's is read or written) and no sound device.
#pragma once

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "client/app/app_state.h"
#include "client/app/frame.h"
#include "client/app/platform.h"
#include "core/error.h"
#include "generated_square.h"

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

// Past the start-up logo, in game at noon over the (2 radius + 1)^2 chunks
// of the seed's overworld around chunk (cx, cz), made on 8 threads.
inline bool enterGeneratedWorldAtNoon(const char* name, AppState& app, uint64_t seed, int32_t radius, int32_t cx = 0,
                                      int32_t cz = 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(kLogoMs));
    app.menuState = MenuState::InGame;
    app.fogBrightness = app.prevFogBrightness = 1;
    app.world.time = 6000;
    app.world.generator.reset();
    if (auto r = provideGeneratedSquare(app.world, Dimension::Overworld, seed, cx, cz, radius, 8); !r) {
        std::fprintf(stderr, "%s: generating the world failed: %s\n", name, std::string(errorName(r.error())).c_str());
        return false;
    }
    return true;
}

} // namespace quarrow::bench
