// The options file: its text, its reader's rules and what happens to files
// that are missing, too large or not writable.
#include <fcntl.h>
#include <sys/stat.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "client/app/options.h"
#include "core/world/file_io.h"
#include "core/world/storage_test_util.h"

namespace quarrow {
namespace {

// Checks the options code in memory first and then against real files in a temporary folder. Texts
// go through parse into an Options record, which is compared with single fields or with a
// default-constructed record; records go the other way through optionsFileText. The round trip
// joins both directions, so a writer and a reader that disagree on the format fail there. The
// folder tests hand a directory descriptor to saveOptions and loadOptions, and their steps must
// stay in order, since each one works on the file that the step before it left.
constexpr std::string_view kDefaultText = "music:1.0\n"
                                          "sound:1.0\n"
                                          "invertYMouse:false\n"
                                          "mouseSensitivity:0.5\n"
                                          "viewDistance:0\n"
                                          "guiScale:0\n"
                                          "bobView:true\n"
                                          "anaglyph3d:false\n"
                                          "advancedOpengl:false\n"
                                          "fullscreen:false\n"
                                          "autoJump:false\n"
                                          "touchScheme:0\n"
                                          "fpsLimit:1\n"
                                          "difficulty:2\n"
                                          "fancyGraphics:true\n"
                                          "ao:true\n"
                                          "skin:Default\n"
                                          "lastServer:\n"
                                          "key_key.forward:119\n"
                                          "key_key.left:97\n"
                                          "key_key.back:115\n"
                                          "key_key.right:100\n"
                                          "key_key.jump:32\n"
                                          "key_key.sneak:1073742049\n"
                                          "key_key.drop:113\n"
                                          "key_key.inventory:101\n"
                                          "key_key.chat:116\n"
                                          "key_key.fog:102\n";

// The parser takes bytes with an explicit length, so the text is passed as pointer and size
// without a copy and needs no terminator.
Options parse(std::string_view text) {
    return parseOptions({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

TEST(OptionsFile, DefaultsWriteThisFileByteForByte) {
    auto text = optionsFileText(Options{});
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, kDefaultText);
    // Equality here means that no default line moves a field away from its default. That other
    // values are really taken in is shown by the reader cases below.
    EXPECT_EQ(parse(kDefaultText), Options{});
}

TEST(OptionsFile, KeyTableIsInBindingOrder) {
    // The tests below index Options::keys by number and depend on this order: jump is the fifth
    // key line, so its code is in keys[4].
    for (size_t i = 0; i < kKeyBindings.size(); ++i) EXPECT_EQ(static_cast<size_t>(kKeyBindings[i].binding), i);
}

// The check is a predicate and not a whole expected record, because a case is mostly about one
// field; the cases about ignored lines compare the full record instead.
struct ReadCase {
    const char* text;
    std::function<bool(const Options&)> holds;
};

// Names and values are matched exactly: a blank before the name or the number, or a capital in
// "Ao", makes the line count for nothing, while a carriage return before the line feed is dropped.
// A flag is on for "true" alone. "fancyGraphics:1" shows that other text is not skipped but read
// as false, since that flag is on by default.
TEST(OptionsFile, ReaderRules) {
    // Two of the predicates capture this record by reference, so it must be declared before the
    // cases and outlive them.
    const Options d;
    // A refused number keeps what an earlier line set, not the default: 2 followed by 4 leaves
    // viewDistance at 2. The first line is needed because the default is 0, which would make a
    // refused value look like an accepted zero. Underscores count only between digits, so "0_3" is
    // 3 but "_3" and "3_" are refused, and "2_5e-2" is 25e-2, or 0.25. A minus sign is accepted on
    // zero alone. Key codes use the full 32 bits: 4294967295 is stored, one more leaves jump at
    // 32.
    const ReadCase cases[] = {
        {"music:0.5\r\n", [](const Options& o) { return o.music == 0.5f; }},
        {"music: 0.5\n", [&](const Options& o) { return o.music == d.music; }},
        {" music:0.5\n", [&](const Options& o) { return o.music == d.music; }},
        {"fullscreen:True\n", [](const Options& o) { return !o.fullscreen; }},
        {"fullscreen:true\n", [](const Options& o) { return o.fullscreen; }},
        {"fancyGraphics:1\n", [](const Options& o) { return !o.fancyGraphics; }},
        {"viewDistance:2\nviewDistance:4\n", [](const Options& o) { return o.viewDistance == 2; }},
        {"viewDistance:2\nviewDistance:-1\n", [](const Options& o) { return o.viewDistance == 2; }},
        {"viewDistance:2\nviewDistance:-0\n", [](const Options& o) { return o.viewDistance == 0; }},
        {"viewDistance:2\nviewDistance:-0_0\n", [](const Options& o) { return o.viewDistance == 0; }},
        {"viewDistance:2\nviewDistance:-_0\n", [](const Options& o) { return o.viewDistance == 2; }},
        {"guiScale:0_3\n", [](const Options& o) { return o.guiScale == 3; }},
        {"guiScale:+2\n", [](const Options& o) { return o.guiScale == 2; }},
        {"guiScale:_3\n", [](const Options& o) { return o.guiScale == 0; }},
        {"guiScale:3_\n", [](const Options& o) { return o.guiScale == 0; }},
        {"guiScale:+\n", [](const Options& o) { return o.guiScale == 0; }},
        {"guiScale:\n", [](const Options& o) { return o.guiScale == 0; }},
        {"fpsLimit:2\n", [](const Options& o) { return o.fpsLimit == 2; }},
        {"fpsLimit:3\n", [](const Options& o) { return o.fpsLimit == 1; }},
        {"touchScheme:1\ntouchScheme:2\n", [](const Options& o) { return o.touchScheme == 1; }},
        {"difficulty:3\n", [](const Options& o) { return o.difficulty == 3; }},
        {"difficulty:300\n", [](const Options& o) { return o.difficulty == 2; }},
        {"music:true\n", [](const Options& o) { return o.music == 1.0f; }},
        {"music:false\n", [](const Options& o) { return o.music == 0.0f; }},
        {"sound:0_.5\n", [](const Options& o) { return o.sound == 1.0f; }},
        {"sound:2_5e-2\n", [](const Options& o) { return o.sound == 0.25f; }},
        {"sound:0x1p-2\n", [](const Options& o) { return o.sound == 0.25f; }},
        {"sound:.5\n", [](const Options& o) { return o.sound == 0.5f; }},
        {"sound:1e\n", [](const Options& o) { return o.sound == 1.0f; }},
        {"lastServer:a:b\n", [](const Options& o) { return o.lastServer == "a:b"; }},
        {"key_key.jump:107\n", [](const Options& o) { return o.keys[4] == 107; }},
        {"key_key.walk:1\nkey.jump:107\n", [](const Options& o) { return o == Options{}; }},
        {"key_key.jump:4294967296\n", [](const Options& o) { return o.keys[4] == 32; }},
        {"key_key.jump:4294967295\n", [](const Options& o) { return o.keys[4] == 4294967295u; }},
        {"key_:5\nkey_\n", [](const Options& o) { return o == Options{}; }},
        {"no colon here\nao:false\n", [](const Options& o) { return !o.ao; }},
        {"ao:false\nao:true\n", [](const Options& o) { return o.ao; }},
        {"Ao:false\n", [](const Options& o) { return o.ao; }},
        {"\n\r\n\r\r\n", [](const Options& o) { return o == Options{}; }},
        {"fpsLimit:0", [](const Options& o) { return o.fpsLimit == 0; }}, // no line feed at the end
    };
    for (const ReadCase& c : cases) EXPECT_TRUE(c.holds(parse(c.text))) << c.text;
}

TEST(OptionsFile, LongTextsKeepTheirFirst128Bytes) {
    const std::string pack(200, 'p');
    // An overlong value is cut and still used; refusing it would leave the default skin here.
    EXPECT_EQ(parse("skin:" + pack + "\n").skin, pack.substr(0, 128));
}

// Volumes and the sensitivity come out of the file within 0..1, and
// not-a-number is the default: it would make the view, the player and the
// saved world not-a-number.
TEST(OptionsFile, UnitValuesAreClampedAndNanIsTheDefault) {
    // The music column also serves for sound, as both default to 1. Sensitivity needs its own
    // column because its default is 0.5, and that is what tells the two rules apart: "2" is
    // clamped to 1 in both columns, while "nan" gives 1 and 0.5.
    struct Row {
        const char* value;
        float music;
        float sensitivity;
    };
    // Values outside the range of a float are not refused: "1e40" is clamped to 1 like infinity,
    // and "1e-50" becomes 0.
    const Row rows[] = {
        {"nan", 1.0f, 0.5f},    {"NaN", 1.0f, 0.5f},   {"-nan", 1.0f, 0.5f},      {"2", 1.0f, 1.0f},
        {"-0.5", 0.0f, 0.0f},   {"inf", 1.0f, 1.0f},   {"-Infinity", 0.0f, 0.0f}, {"1e40", 1.0f, 1.0f},
        {"0.25", 0.25f, 0.25f}, {"1e-50", 0.0f, 0.0f},
    };
    for (const Row& r : rows) {
        const Options o =
            parse(std::string("music:") + r.value + "\nmouseSensitivity:" + r.value + "\nsound:" + r.value + "\n");
        EXPECT_EQ(o.music, r.music) << r.value;
        EXPECT_EQ(o.sound, r.music) << r.value;
        EXPECT_EQ(o.mouseSensitivity, r.sensitivity) << r.value;
    }
}

TEST(OptionsFile, FloatTextIsShortestWithoutExponent) {
    struct Row {
        float value;
        const char* text; // nullptr: NoSpaceLeft
    };
    // The number may take 32 characters. 1e-30 is "0.", 29 zeros and a 1, exactly 32; 1e-31 needs
    // one more, and 1e32 already has 33 digits before its point. 0.1 stays "0.1" because the
    // shortest digits that give the same float are written, not the stored value in full.
    const Row rows[] = {
        {1.0f, "1.0"},
        {0.0f, "0.0"},
        {0.1f, "0.1"},
        {1e-7f, "0.0000001"},
        {1e-30f, "0.000000000000000000000000000001"}, // 32 characters: still fits
        {1e-31f, nullptr},
        {1e32f, nullptr},
        {std::numeric_limits<float>::quiet_NaN(), "nan"},
        {std::numeric_limits<float>::infinity(), "inf"},
        {-std::numeric_limits<float>::infinity(), "-inf"},
    };
    for (const Row& r : rows) {
        // A fresh string for each row, so that the comparison below sees this row's line alone.
        std::string out;
        auto written = writeFloatOption(out, "music", r.value);
        if (r.text == nullptr) {
            EXPECT_EQ(written.error(), Error::NoSpaceLeft) << r.value;
            // A failed write has no value to look at, so the success checks are skipped.
            continue;
        }
        ASSERT_TRUE(written.has_value()) << r.value;
        EXPECT_EQ(out, std::string("music:") + r.text + "\n");
    }
}

TEST(OptionsFile, SavedRecordReadsBackTheSame) {
    // The fields set here all differ from their defaults. A default value would come back equal
    // even if its line were lost on the way.
    Options o;
    o.music = 0.3f;
    o.sound = 1e-20f;
    // More digits than a float can hold: the shortest text must still lead back to the very same
    // float.
    o.mouseSensitivity = 0.123456789f;
    o.skin = "pack.zip";
    o.lastServer = "127.0.0.1_25565";
    o.keys[9] = 4294967295u;
    o.fullscreen = o.invertYMouse = o.anaglyph3d = true;
    o.fancyGraphics = o.ao = o.bobView = false;
    o.viewDistance = 3;
    o.guiScale = 2;
    o.difficulty = 0;
    o.fpsLimit = 2;
    o.touchScheme = 1;
    auto text = optionsFileText(o);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(parse(*text), o);
}

// A pack name with a line feed in it adds no line of its own.
TEST(OptionsFile, TextOptionsNeverWriteControlBytes) {
    Options o;
    o.skin = "evil\nfullscreen:true\r\t.zip";
    auto text = optionsFileText(o);
    ASSERT_TRUE(text.has_value());
    // The line feed, carriage return and tab are removed and nothing takes their place, so the
    // parts run together. The line feeds at both ends of the pattern prove that this is one whole
    // line.
    EXPECT_NE(text->find("\nskin:evilfullscreen:true.zip\n"), std::string::npos);
    EXPECT_FALSE(parse(*text).fullscreen);
}

// The descriptor is declared after the folder, so it is destroyed before it.
class OptionsFolder : public ::testing::Test {
protected:
    void SetUp() override { fd_ = FileHandle(::open(folder_.path().c_str(), O_RDONLY | O_DIRECTORY)); }
    // This must be the name that saveOptions and loadOptions use inside the folder, because the
    // tests write and read the file behind their backs.
    std::filesystem::path file() const { return folder_.path() / "options.txt"; }
    int fd() const { return fd_.get(); }

    test::TempFolder folder_;
    FileHandle fd_;
};

TEST_F(OptionsFolder, FilesOfUnusableSizeGiveTheDefaults) {
    EXPECT_EQ(loadOptions(fd()), Options{}); // missing
    test::writeBytes(file(), {});
    EXPECT_EQ(loadOptions(fd()), Options{});
    // The option comes first and the rest is filled with line feeds, which the reader ignores. The
    // content is therefore valid at both sizes, and only the size decides whether ao becomes
    // false.
    std::string big = "ao:false\n";
    big.resize(65537, '\n');
    test::writeBytes(file(), std::vector<uint8_t>(big.begin(), big.end()));
    EXPECT_EQ(loadOptions(fd()), Options{});
    // One byte less, 65536, is the largest size that is still read.
    big.resize(65536);
    test::writeBytes(file(), std::vector<uint8_t>(big.begin(), big.end()));
    EXPECT_FALSE(loadOptions(fd()).ao);
    // A plain blocking open of a fifo for reading waits for a writer, so this step also shows that
    // the load comes back.
    test::makeNotRegular(file(), test::NotRegular::Fifo);
    EXPECT_EQ(loadOptions(fd()), Options{});
}

TEST_F(OptionsFolder, SaveReplacesTheFileAndAFailedSaveKeepsIt) {
    Options o;
    o.ao = false;
    saveOptions(fd(), o);
    EXPECT_FALSE(loadOptions(fd()).ao);

    // This volume would need 33 characters, one too many, so no text can be made for the record
    // and the save must fail.
    o.music = 1e-31f;
    ::testing::internal::CaptureStderr();
    // The caller gets no error back from a failed save; the warning on standard error is the sign
    // of it, hence the capture.
    saveOptions(fd(), o);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("warning: could not save options.txt: NoSpaceLeft\n"), std::string::npos) << log;
    const auto kept = test::fileBytes(file());
    // Music goes back to its default, the value it had in the first save. The record is then the
    // one saved first, and its text must match the kept file byte for byte.
    o.music = 1;
    EXPECT_EQ(std::string(kept.begin(), kept.end()), *optionsFileText(o));
    EXPECT_FALSE(std::filesystem::exists(folder_.path() / "options.txt.tmp"));
}

// The second argument is the largest value accepted, itself included: 255 passes a limit of 255
// and 256 does not. A run of underscores between digits is skipped whole, so "1__2" is 12.
TEST(OptionsNumbers, UnsignedBounds) {
    EXPECT_EQ(parseOptionUnsigned("255", 255), 255u);
    EXPECT_EQ(parseOptionUnsigned("256", 255), std::nullopt);
    EXPECT_EQ(parseOptionUnsigned("5", 3), std::nullopt);
    EXPECT_EQ(parseOptionUnsigned("1__2", 99), 12u);
    EXPECT_EQ(parseOptionUnsigned("18446744073709551615", UINT64_MAX), UINT64_MAX);
    // One above the 64-bit maximum would wrap round to 0 and pass the limit, so the overflow must
    // be noticed while the digits are added up.
    EXPECT_EQ(parseOptionUnsigned("18446744073709551616", UINT64_MAX), std::nullopt);
    EXPECT_EQ(parseOptionUnsigned("-", 9), std::nullopt);
    EXPECT_EQ(parseOptionUnsigned("1a", 99), std::nullopt);
}

} // namespace
} // namespace quarrow
