// Screenshot names and the writer's table of name cases, on a folder of
// the test's own; the picture itself is a window test.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "client/app/app_state.h"
#include "client/app/screenshot.h"

namespace quarrow::test {
namespace {

// Reads in binary so the bytes come back unchanged. A file that cannot be opened gives an empty
// string, the same as an empty file.
std::string fileText(const std::filesystem::path& path) {
    std::stringstream s;
    s << std::ifstream(path, std::ios::binary).rdbuf();
    return s.str();
}

// Holds a fresh folder and an open descriptor on it. The writer gets the descriptor, while the
// checks go through the path in root.
class ScreenshotFolder : public ::testing::Test {
protected:
    // The process id and the test name together make the path, so tests running at the same time
    // in separate processes do not share a folder.
    ScreenshotFolder()
        : root(std::filesystem::temp_directory_path() /
               ("quarrow-shots-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
        // An interrupted run with the same process id may have left files here, and they would
        // shift the suffixes and the entry counts.
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
        folder = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    ~ScreenshotFolder() override {
        ::close(folder);
        std::filesystem::remove_all(root);
    }
    // Every call uses the same fixed time, so repeated calls compete for one name. The error is
    // only read when the check fails, and the empty string returned then makes the caller's
    // comparison fail too.
    std::string write(std::string_view bytes) {
        auto name =
            writeScreenshotFile(folder, time, std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
        EXPECT_TRUE(name.has_value()) << errorName(name.error());
        return name.value_or("");
    }

    std::filesystem::path root;
    int folder = -1;
    LocalDateTime time{.year = 2024, .month = 5, .day = 1, .hour = 13, .minute = 7, .second = 42};
};

TEST(ScreenshotName, FieldsKeepTheirLeadingZerosAndTheSuffixComesBeforeTheExtension) {
    struct Case {
        LocalDateTime time;
        uint32_t attempt;
        std::string_view name;
    };
    // Attempt 1 adds no suffix and attempt 2 adds "_2". Year 987 is padded to 0987, while attempt
    // 1000 shows a suffix of four digits.
    const Case cases[] = {
        {{2024, 5, 1, 13, 7, 42}, 1, "2024-05-01_13.07.42.png"},
        {{2024, 5, 1, 13, 7, 42}, 2, "2024-05-01_13.07.42_2.png"},
        {{2025, 1, 9, 0, 0, 5}, 1, "2025-01-09_00.00.05.png"}, // midnight is hour 00
        {{987, 12, 31, 23, 59, 59}, 1000, "0987-12-31_23.59.59_1000.png"},
    };
    for (const Case& c : cases) {
        std::array<char, kScreenshotNameBytes> buffer{};
        auto name = screenshotFileName(buffer, c.time, c.attempt);
        ASSERT_TRUE(name.has_value());
        EXPECT_EQ(*name, c.name);
    }
}

TEST(ScreenshotName, TheDateComesFromTheClockInLocalTime) {
    const char* zone = std::getenv("TZ");
    // Copied because setenv may invalidate the pointer that getenv returned.
    const std::string saved = zone != nullptr ? zone : "";
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    // 1,714,521,600 is 19,844 whole days of 86,400 seconds, so in UTC the time of day must be
    // exactly zero.
    const auto midnight = localDateTime(1'714'521'600); // 2024-05-01 00:00:00 UTC
    // The zone is put back before the first assertion, since a failed ASSERT returns at once and
    // would leave UTC set for later tests. An unset TZ is unset again because an empty value is
    // not the same thing.
    if (zone != nullptr) ::setenv("TZ", saved.c_str(), 1);
    else ::unsetenv("TZ");
    ::tzset();
    ASSERT_TRUE(midnight.has_value());
    std::array<char, kScreenshotNameBytes> buffer{};
    EXPECT_EQ(screenshotFileName(buffer, *midnight, 1).value_or(""), "2024-05-01_00.00.00.png");
}

TEST_F(ScreenshotFolder, ThreeInOneSecondTakePlainThenTwoThenThree) {
    EXPECT_EQ(write("first"), "2024-05-01_13.07.42.png");
    EXPECT_EQ(write("second"), "2024-05-01_13.07.42_2.png");
    EXPECT_EQ(write("third"), "2024-05-01_13.07.42_3.png");
    EXPECT_EQ(fileText(root / "2024-05-01_13.07.42_2.png"), "second");
}

// The first three candidates are taken by a file, a link to a file and a link to nothing, so the
// picture must land on attempt 4.
TEST_F(ScreenshotFolder, NeitherAFileNorALinkAtTheNameIsWrittenThrough) {
    std::ofstream(root / "2024-05-01_13.07.42.png") << "kept by hand";
    const auto outside = root / "outside.txt";
    std::ofstream(outside) << "not ours";
    std::filesystem::create_symlink(outside, root / "2024-05-01_13.07.42_2.png");
    // A check that follows links would report this name as free, and an ordinary create would then
    // make the file the link points to.
    std::filesystem::create_symlink(root / "nowhere", root / "2024-05-01_13.07.42_3.png"); // dangling
    EXPECT_EQ(write("new"), "2024-05-01_13.07.42_4.png");
    EXPECT_EQ(fileText(root / "2024-05-01_13.07.42.png"), "kept by hand");
    EXPECT_EQ(fileText(outside), "not ours");
    EXPECT_FALSE(std::filesystem::exists(root / "nowhere"));
}

TEST_F(ScreenshotFolder, AWriteThatFailsLeavesNoPartOfThePictureBehind) {
    // A file size limit of 10 bytes makes the write stop part of the way.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // The default action of SIGXFSZ ends the process. With the signal ignored, the write past the
    // limit returns an error instead.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered; the hard limit stays, so the saved value can be restored
    // without privileges.
    small.rlim_cur = 10;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string bytes(100, 'p');
    auto r = writeScreenshotFile(folder, time, std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    // Limit and signal are restored before the assertions, which may leave the function early.
    std::signal(SIGXFSZ, previous);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), Error::WriteFailed);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root), {}), 0);
}

TEST_F(ScreenshotFolder, WhenEveryNameOfTheSecondIsTakenNothingIsWritten) {
    // Takes every name from attempt 1 up to and including the last. Each temporary stream creates
    // an empty file and closes it at once.
    for (uint32_t n = 1; n <= kMaxScreenshotAttempt; ++n) {
        std::array<char, kScreenshotNameBytes> buffer{};
        std::ofstream(root / std::string(*screenshotFileName(buffer, time, n)));
    }
    auto r = writeScreenshotFile(folder, time, std::span<const uint8_t>());
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), Error::FileExists);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root), {}), ptrdiff_t(kMaxScreenshotAttempt));
}

TEST_F(ScreenshotFolder, AFileNamedScreenshotsFailsTheSaveInTheChatAndWritesNothing) {
    std::ofstream(root / "screenshots") << "a file, not a folder";
    auto app = std::make_unique<AppState>();
    // The app gets a duplicate, so its descriptor is separate from the one the fixture closes.
    app->baseDir = FileHandle(::dup(folder));
    app->overlays.screenshotRequested = true;
    takeScreenshot(*app, WindowSize{854, 480});
    // The request is cleared although the save failed, so one key press does not report the same
    // failure again on later frames.
    EXPECT_FALSE(app->overlays.screenshotRequested);
    ASSERT_EQ(app->chat.count, 1u);
    EXPECT_EQ(app->chat.lines[0].view(), "Failed to save: NotRegularFile");
    EXPECT_EQ(fileText(root / "screenshots"), "a file, not a folder");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root), {}), 1);
}

} // namespace
} // namespace quarrow::test
