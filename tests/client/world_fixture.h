// The world screens and the session without a window: the input fixture's
// application record with a base folder of its own ("saves" open in it), a
// clock the test moves, and level files written straight into world folders.
#pragma once

#include <fcntl.h>

#include <filesystem>
#include <string>

#include "client/app/client_files.h"
#include "client/input_fixture.h"
#include "core/stream/level_file.h"
#include "core/world/compression.h"
#include "core/world/storage_test_util.h"
#include "core/world/tag.h"

namespace quarrow::test {

// Each reading moves the clock on by `step`.
class SteppingClock final : public Clock {
public:
    uint64_t nowNs() override {
        const uint64_t t = now;
        now += step;
        return t;
    }
    void sleepNs(uint64_t ns) override { now += ns; }
    uint64_t now = 1'000'000'000'000;
    uint64_t step = 0;
};

class WorldFolderTest : public InputTest {
protected:
    WorldFolderTest() {
        app.basePath = tmp.path();
        std::filesystem::create_directories(saves());
        app.savesDir = *createFolderIn(AT_FDCWD, saves().c_str());
        app.clock = &clock;
    }
    ~WorldFolderTest() override { resetClientWorld(app); }

    std::filesystem::path saves() const { return tmp.path() / "saves"; }
    std::filesystem::path world(const std::string& folder) const { return saves() / folder; }

    // A level file of the info in the folder, made when missing.
    void writeLevel(const std::string& folder, const LevelInfo& info, const char* file = "level.dat") {
        std::filesystem::create_directories(world(folder) / "region");
        auto bytes = serializeRoot(levelCompound(info));
        ASSERT_TRUE(bytes.has_value());
        auto packed = compressBuffer(Container::Gzip, *bytes);
        ASSERT_TRUE(packed.has_value());
        writeBytes(world(folder) / file, *packed);
    }
    static LevelInfo namedLevel(std::string name, int64_t lastPlayed = 0) {
        LevelInfo info;
        info.levelName = std::move(name);
        info.lastPlayed = lastPlayed;
        info.worldSeed = 7;
        return info;
    }
    // The pointer at GUI unit (x, y) of the 854 x 480 default, then a press.
    void clickAt(float x, float y) {
        handle(motionEvent(2 * x, 2 * y));
        handle(buttonEvent(EventTag::MouseButtonDown, kMouseLeft));
        handle(buttonEvent(EventTag::MouseButtonUp, kMouseLeft));
    }

    TempFolder tmp;
    SteppingClock clock;
};

} // namespace quarrow::test
