// The resources walk over damaged trees: an unreadable folder, a link loop
// and a tree deeper than the walk goes still give the files that can be read.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "client/app/sound_engine.h"

namespace quarrow {
namespace {

namespace fs = std::filesystem;

// The content is a single letter and no Ogg data, so these tests rely on the walk adding files by
// path without decoding them.
void touch(const fs::path& p) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "x";
}

class SoundResourcesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep runs at the same time out of each other's
        // folders.
        base = fs::temp_directory_path() / ("quarrow-resources-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(base);
        fs::create_directories(base);
        fs::permissions(base, fs::perms::all); // the walk may run as another user, below
    }
    void TearDown() override {
        std::error_code ec;
        for (auto& p : fs::recursive_directory_iterator(base, fs::directory_options::skip_permission_denied, ec)) {
            // A folder without owner rights can't be listed, so remove_all would fail on it; the
            // rights come back first.
            fs::permissions(p.path(), fs::perms::owner_all, fs::perm_options::add, ec);
        }
        fs::permissions(base / "resources/sound/locked", fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(base, ec);
    }
    fs::path base;
    // Records keep their digits because a record's name may be nothing else, such as 13.
    SoundPool effects{StripDigits::Yes}, records{StripDigits::No}, music{StripDigits::Yes};
};

TEST_F(SoundResourcesTest, AnUnreadableFolderIsSkippedWithAWarningNamingIt) {
    fs::path r = base / "resources";
    touch(r / "sound/open/fine1.ogg");
    touch(r / "sound/locked/hidden1.ogg");
    touch(r / "music/calm1.ogg");
    // The target is relative to the link's own folder, sound/open, so it leads back to resources;
    // following it would never end.
    fs::create_directory_symlink("../..", r / "sound/open/loop");
    for (auto& p : fs::recursive_directory_iterator(r)) {
        // Setting permissions follows links, so the link is passed over. Its target, the root, is
        // not among the entries and gets its rights after the loop.
        if (!fs::is_symlink(p.symlink_status())) fs::permissions(p.path(), fs::perms::all);
    }
    fs::permissions(r, fs::perms::all);
    // Must come after the loop, which would open the folder again.
    fs::permissions(r / "sound/locked", fs::perms::none);
    // Root reads every folder: the walk then runs as an ordinary user in a child.
    EXPECT_EXIT(
        {
            if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) std::_Exit(3);
            addResourceFiles(r, effects, records, music);
            bool ok = effects.names.contains("open.fine") && !effects.names.contains("locked.hidden") &&
                      effects.variants.size() == 1 && music.names.contains("calm");
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "warning: sound resources: skipping the folder .*sound/locked");
}

TEST_F(SoundResourcesTest, TheWalkStopsAtItsDepth) {
    fs::path deep = base / "resources/sound";
    // Two levels more than the limit, so the lost file stays out of reach if the constant changes.
    for (int i = 0; i < kMaxResourceDepth + 2; ++i) deep /= "d";
    touch(deep / "lost1.ogg");
    touch(base / "resources/sound/d/d/kept1.ogg");
    ::testing::internal::CaptureStderr();
    addResourceFiles(base / "resources", effects, records, music);
    std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(effects.names.contains("d.d.kept"));
    // One variant in all shows that the deep file was not added under some other name either.
    EXPECT_EQ(effects.variants.size(), 1u);
    EXPECT_NE(log.find("too deep"), std::string::npos) << log;
}

TEST_F(SoundResourcesTest, AMissingFolderAddsNothingAndSaysNothing) {
    ::testing::internal::CaptureStderr();
    addResourceFiles(base / "resources", effects, records, music);
    // Having no resources folder is an ordinary case, so not even a warning may appear.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(effects.variants.empty() && records.variants.empty() && music.variants.empty());
}

} // namespace
} // namespace quarrow
