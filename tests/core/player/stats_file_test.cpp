/*
 * Tests the text of the stats file, its checksum, the parser and the handling of the files on
 * disk. The helpers build a `StatMap` or a file from a short list of ids and values, and
 * `checksumOf` computes a matching checksum, so a test can damage one thing and leave the rest
 * valid. The `StatsFolder` tests place a current, a backup and a temporary file in a fresh folder
 * and check which one is read. They also check that a failed write leaves `changed` set, so the
 * counts are still due to be written.
 */
#include "core/player/stats_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/player/stat_constants.h"
#include "core/world/storage_test_util.h"

namespace quarrow {
namespace {

using Entries = std::vector<std::pair<uint32_t, int32_t>>;

// Only a view: the text must outlive the call it is passed to.
std::span<const uint8_t> bytesOf(std::string_view s) { return {reinterpret_cast<const uint8_t*>(s.data()), s.size()}; }

// Hashes the word `local`, the session id in the file, followed by each entry's constant and
// value. It takes a list and not a map because order, repeated ids and zero values all change the
// checksum, even where they leave the resulting map alone.
std::string checksumOf(const Entries& entries) {
    std::string input = "local";
    for (auto [id, v] : entries) appendChecksumEntry(input, statChecksumConstant(id), v);
    return statsChecksumText(input).value();
}

// A file with the given "stats-change" elements and checksum.
std::string fileWith(std::string_view elements, std::string_view checksum) {
    // The elements are pasted in as they are, so they may be malformed on purpose. The user
    // section is left out, which the parser accepts.
    return std::string("{\"stats-change\":[") + std::string(elements) + "],\"checksum\":\"" + std::string(checksum) +
           "\"}";
}

// Goes through `incrementStat`, so repeated ids add up and the map is marked as changed, which the
// write tests rely on. Each id must be one that `decodeStatId` knows, since the result is
// dereferenced unchecked.
StatMap mapOf(const Entries& entries) {
    StatMap map;
    for (auto [id, v] : entries) incrementStat(map, *decodeStatId(id), v);
    return map;
}

TEST(StatsFileText, SampleByteForByte) {
    // The expected text is written out in full, checksum included, so a change to line ends,
    // spacing or entry order shows up even if the parser would still accept it.
    const StatMap map = mapOf({{1000, 3}, {2010, 12}});
    const std::string expected = "{\r\n"
                                 "  \"user\":{\r\n"
                                 "    \"name\":\"Player\",\r\n"
                                 "    \"sessionid\":\"local\"\r\n"
                                 "  },\r\n"
                                 "  \"stats-change\":[\r\n"
                                 "    {\"1000\":3},\r\n"
                                 "    {\"2010\":12}\r\n"
                                 "  ],\r\n"
                                 "  \"checksum\":\"ef652788855189654170e6508e4daf2f\"\r\n"
                                 "}";
    EXPECT_EQ(statsFileText(map).value(), expected);
}

TEST(StatsFileText, EmptyListAndNegativeValues) {
    StatMap map;
    incrementStat(map, StatKey::general(GeneralStat::TimesPlayed), 5);
    incrementStat(map, StatKey::general(GeneralStat::TimesPlayed), -5); // an entry of 0 is not written
    const std::string text = statsFileText(map).value();
    // The brackets keep their own lines when there is nothing between them.
    EXPECT_NE(text.find("\"stats-change\":[\r\n  ],\r\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("1000"), std::string::npos);

    incrementStat(map, StatKey::general(GeneralStat::DamageTaken), -5);
    const std::string negative = statsFileText(map).value();
    EXPECT_NE(negative.find("{\"2021\":-5}"), std::string::npos);
    // Reading the text back shows that the sign survives both directions and enters the checksum
    // the same way.
    EXPECT_EQ(parseStatsFile(bytesOf(negative))->find(StatKey::general(GeneralStat::DamageTaken)), -5);
}

TEST(StatsChecksum, Md5WithoutLeadingZeros) {
    // RFC 1321 test suite; the digest of "a" begins with a zero digit.
    EXPECT_EQ(statsChecksumText("").value(), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(statsChecksumText("a").value(), "cc175b9c0f1b6a831c399e269772661");
    EXPECT_EQ(statsChecksumText("abc").value(), "900150983cd24fb0d6963f7d28e17f72");
    // A map whose checksum loses two leading zeros.
    const std::string text = statsFileText(mapOf({{1000, 316}})).value();
    EXPECT_NE(text.find("\"checksum\":\"425cb1a629def9391befbf0352e051\""), std::string::npos) << text;
}

TEST(StatsChecksum, ConstantTable) {
    EXPECT_EQ(statChecksumConstant(1000), "582fe27df67dabaf8e5dce7aa90bea61");
    EXPECT_FALSE(statChecksumConstant(3000));
    EXPECT_FALSE(statChecksumConstant(100)); // no id is a prefix of another's line
    std::string input;
    // An id without a constant contributes the word `null`, so its value still counts in the
    // checksum.
    appendChecksumEntry(input, std::nullopt, -7);
    appendChecksumEntry(input, "ab", 12);
    EXPECT_EQ(input, "null,-7,ab,12,");
}

// The table lists every id for which a statistic can be kept, by the rules
// that say which blocks and items have one.
TEST(StatsChecksum, ConstantTableCoversTheRegistries) {
    size_t lines = 0;
    size_t byKind[6] = {};
    std::string_view rest = statConstantTable;
    // Walks the table line by line. Each line is an id, a comma and a constant, and the last one
    // needs its line end too.
    while (!rest.empty()) {
        const size_t end = rest.find("\r\n");
        // Has to stop the test: with no line end found, `end + 2` would wrap around to 1 and the
        // walk would go on in the middle of a line.
        ASSERT_NE(end, std::string_view::npos);
        const std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end + 2);
        const size_t comma = line.find(',');
        const uint32_t id = static_cast<uint32_t>(std::stoul(std::string(line.substr(0, comma))));
        const std::string_view constant = line.substr(comma + 1);
        // Constants have their leading zeros stripped like the checksum, so they may be shorter
        // than the 32 digits of an MD5 digest but cannot begin with a zero.
        EXPECT_GE(constant.size(), 29u);
        EXPECT_LE(constant.size(), 32u);
        EXPECT_NE(constant.front(), '0');
        // The lookup must find this very line, which also rules out two different constants for
        // one id.
        EXPECT_EQ(statChecksumConstant(id), constant);
        const std::optional<StatKey> key = decodeStatId(id);
        ASSERT_TRUE(key) << id;
        // The kind's number is the index, so the six counters rely on the kinds running from 0 to
        // 5.
        ++byKind[static_cast<size_t>(key->kind)];
        ++lines;
    }
    size_t mined = 0, used = 0, broken = 0;
    // The expected counts come from the registries and not from the table, so adding a block
    // without its constant makes the comparison fail.
    for (uint16_t b = 0; b < 256; ++b) mined += blockHasMineStat({b, false});
    used = mined + 106;
    // On an empty map, `statValue` still tells a statistic that exists from one that cannot, so
    // this counts the items that can break.
    for (uint16_t i = 256; i < 2304; ++i) broken += statValue(StatMap{}, StatKey::broken({i, true})).has_value();
    EXPECT_EQ(byKind[0], kGeneralStatCount);
    EXPECT_EQ(byKind[1], kAchievementCount);
    EXPECT_EQ(byKind[2], mined);
    EXPECT_EQ(byKind[3], 117u); // recipe results, dye, wool and the furnace's
    EXPECT_EQ(byKind[4], used);
    EXPECT_EQ(byKind[5], broken);
    EXPECT_EQ(lines, 468u);
    // The kind totals could agree by chance with the wrong blocks listed. This checks each block
    // id in both directions.
    for (uint16_t b = 0; b < 256; ++b) {
        EXPECT_EQ(statChecksumConstant(0x1000000u + b).has_value(), blockHasMineStat({b, false})) << b;
    }
}

TEST(StatsFileParse, AcceptedFiles) {
    struct Case {
        const char* what;
        std::string file;
        Entries expected;
    };
    // The checksum covers the entries as the file states them, while `expected` is what the map
    // keeps. Two entries of 2147483647 and 5 are both hashed, but their sum stays at 2147483647.
    // Number strings may hold underscores and a plus sign: `1_2` is 12 and `+1_000` is 1000, and
    // the checksum uses the numbers, not their spelling.
    const Case cases[] = {
        {"the writer's sample", statsFileText(mapOf({{1000, 3}, {2010, 12}})).value(), {{1000, 3}, {2010, 12}}},
        {"duplicates add up, saturating",
         fileWith(R"({"2010":2147483647},{"2010":5})", checksumOf({{2010, 2147483647}, {2010, 5}})),
         {{2010, 2147483647}}},
        {"a value of 0 counts in the checksum only",
         fileWith(R"({"1001":0},{"1000":1})", checksumOf({{1001, 0}, {1000, 1}})),
         {{1000, 1}}},
        {"only the first member counts", fileWith(R"({"1000":3,"1001":4})", checksumOf({{1000, 3}})), {{1000, 3}}},
        {"unknown ids are skipped",
         fileWith(R"({"3000":9},{"2010":1})", checksumOf({{3000, 9}, {2010, 1}})),
         {{2010, 1}}},
        {"a string value in the command number syntax",
         fileWith(R"({"2010":"1_2"})", checksumOf({{2010, 12}})),
         {{2010, 12}}},
        {"an id in the command number syntax",
         fileWith(R"({"+1_000":-2147483648})", checksumOf({{1000, -2147483648}})),
         {{1000, -2147483648}}},
        {"an empty list", fileWith("", checksumOf({})), {}},
    };
    for (const Case& c : cases) {
        const std::optional<StatMap> map = parseStatsFile(bytesOf(c.file));
        ASSERT_TRUE(map) << c.what;
        EXPECT_EQ(map->values, mapOf(c.expected).values) << c.what;
    }
}

TEST(StatsFileParse, RefusedFiles) {
    // The bad number cases carry this valid checksum for 1000 and 3. A parser that took `3.0` or
    // `3e0` as 3 would find the checksum right and accept the file, so the refusal must come from
    // the number check itself.
    const std::string good = checksumOf({{1000, 3}});
    struct Case {
        const char* what;
        std::string file;
    };
    // In the same way, the element without a member comes with the checksum of an empty list, so
    // quietly skipping it would let the file pass.
    const Case cases[] = {
        {"wrong checksum", fileWith(R"({"1000":4})", good)},
        {"a leading zero the writer strips", fileWith(R"({"1000":316})", "0" + checksumOf({{1000, 316}}))},
        {"checksum missing", R"({"stats-change":[{"1000":3}]})"},
        {"checksum not a string", R"({"stats-change":[],"checksum":5})"},
        {"list missing", R"({"checksum":")" + checksumOf({}) + "\"}"},
        {"list not an array", R"({"stats-change":{},"checksum":")" + checksumOf({}) + "\"}"},
        {"root not an object", "[]"},
        {"element not an object", fileWith("[1000,3]", good)},
        {"element with no member", fileWith("{}", checksumOf({}))},
        {"id not a number", fileWith(R"({"abc":3})", good)},
        {"negative id", fileWith(R"({"-1000":3})", good)},
        {"id over 32 bits", fileWith(R"({"4294967296":3})", good)},
        {"value with a fraction", fileWith(R"({"1000":3.0})", good)},
        {"value with an exponent", fileWith(R"({"1000":3e0})", good)},
        {"value over 32 bits", fileWith(R"({"1000":2147483648})", good)},
        {"value string unreadable", fileWith(R"({"1000":"3x"})", good)},
        {"value of another type", fileWith(R"({"1000":true})", good)},
        {"not JSON", "stats"},
        {"trailing bytes", fileWith(R"({"1000":3})", good) + "x"},
        {"truncated", fileWith(R"({"1000":3})", good).substr(0, 30)},
        {"empty", ""},
    };
    for (const Case& c : cases) EXPECT_FALSE(parseStatsFile(bytesOf(c.file))) << c.what;
}

TEST(StatsFileParse, EveryKindRoundTrips) {
    // Takes ids from each group, with the largest and the smallest 32-bit value among them, to
    // show that neither the id nor the sign is lost on the way through the text.
    StatMap map = mapOf({{1000, 1},
                         {0x500003, 2},
                         {0x1000001, 5},
                         {0x1010100, -7},
                         {0x1020000 + 2257, 2147483647},
                         {0x1030000 + 256, -2147483648},
                         {0x1010000 + 40000, 3}});
    const std::optional<StatMap> back = parseStatsFile(bytesOf(statsFileText(map).value()));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->values, map.values);
    // A map that was just parsed counts as changed, although its values equal those in the file.
    EXPECT_TRUE(back->changed);
}

// Works in the `stats` folder inside a temporary folder of its own. That folder is not created up
// front: `put` makes it, and tests about a missing or replaced folder depend on its absence.
struct StatsFolder : ::testing::Test {
    test::TempFolder base;
    std::filesystem::path folder() const { return base.path() / "stats"; }
    std::filesystem::path file(StatsFile which) const { return folder() / statsFileName(which); }

    void put(StatsFile which, std::string_view bytes) {
        std::filesystem::create_directories(folder());
        test::writeBytes(file(which), std::vector<uint8_t>(bytes.begin(), bytes.end()));
    }
    void putMap(StatsFile which, const Entries& entries) { put(which, statsFileText(mapOf(entries)).value()); }
    void setModified(StatsFile which, time_t seconds) {
        // Sets the access and modification times to fixed values, so the tests of which file is
        // newer do not depend on how fast they run.
        const timespec times[2] = {{seconds, 0}, {seconds, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, file(which).c_str(), times, 0), 0);
    }
    std::string read(StatsFile which) const {
        const std::vector<uint8_t> b = test::fileBytes(file(which));
        return {b.begin(), b.end()};
    }
};

TEST_F(StatsFolder, WriteThenRead) {
    StatMap map = mapOf({{1000, 3}, {2010, 12}});
    ASSERT_TRUE(writeStatsFile(base.path(), map));
    EXPECT_FALSE(map.changed); // so the frame does not write it again every 100 ticks
    EXPECT_EQ(read(StatsFile::Current), statsFileText(map).value());
    // The temporary file is renamed into place, so none is left after a complete write.
    EXPECT_FALSE(std::filesystem::exists(file(StatsFile::Temporary)));

    incrementStat(map, StatKey::general(GeneralStat::Jumps), 1);
    ASSERT_TRUE(writeStatsFile(base.path(), map));
    // The second write moved the first file to the backup, so it still says 12 jumps while the
    // current file says 13.
    EXPECT_EQ(parseStatsFile(bytesOf(read(StatsFile::Backup)))->find(StatKey::general(GeneralStat::Jumps)), 12);

    const LoadedStats loaded = readStatsFile(base.path());
    EXPECT_EQ(loaded.source, StatsFile::Current);
    EXPECT_EQ(loaded.map.values, map.values);
}

TEST_F(StatsFolder, NothingToRead) {
    // No stats folder, no base folder and an empty stats folder all give an empty source, not an
    // error.
    EXPECT_FALSE(readStatsFile(base.path()).source);
    EXPECT_FALSE(readStatsFile(base.path() / "missing").source);
    std::filesystem::create_directories(folder());
    const LoadedStats loaded = readStatsFile(base.path());
    EXPECT_FALSE(loaded.source);
    EXPECT_TRUE(loaded.map.values.empty());
}

TEST_F(StatsFolder, DamagedCurrentFileFallsBackToTheBackup) {
    const Entries backup = {{1000, 7}};
    const std::string good = statsFileText(mapOf({{1000, 3}})).value();
    struct Case {
        const char* what;
        std::string bytes;
    };
    // The oversized case is a good file padded with spaces, which JSON allows, so only the size
    // limit can refuse it. The others fail in the JSON or at the checksum.
    const Case cases[] = {
        {"empty", ""},
        {"over 1 MiB", good + std::string(kMaxStatsFileBytes, ' ')},
        {"not JSON", "\x1f\x8b garbage"},
        {"truncated", good.substr(0, good.size() / 2)},
        {"wrong checksum", fileWith(R"({"1000":3})", "1234")},
    };
    for (const Case& c : cases) {
        // Both files are written anew for each case, because the write at the end of the previous
        // one has replaced them.
        put(StatsFile::Current, c.bytes);
        putMap(StatsFile::Backup, backup);
        LoadedStats loaded = readStatsFile(base.path());
        EXPECT_EQ(loaded.source, StatsFile::Backup) << c.what;
        EXPECT_EQ(loaded.map.values, mapOf(backup).values) << c.what;
        // The next write replaces the damaged file.
        ASSERT_TRUE(writeStatsFile(base.path(), loaded.map));
        // Reading `Current` again proves that the fallback repairs itself: the loaded backup was
        // written out as a complete file.
        EXPECT_EQ(readStatsFile(base.path()).source, StatsFile::Current) << c.what;
    }
}

TEST_F(StatsFolder, InterruptedWritePrefersTheNewerCompleteTemporaryFile) {
    // Killed between the two renames: no current file, the backup and the new file.
    putMap(StatsFile::Backup, {{1000, 1}});
    putMap(StatsFile::Temporary, {{1000, 2}});
    // The times decide between the two: at 2000 the temporary file is newer than the backup at
    // 1000 and wins, and at 500 it loses.
    setModified(StatsFile::Backup, 1000);
    setModified(StatsFile::Temporary, 2000);
    LoadedStats loaded = readStatsFile(base.path());
    EXPECT_EQ(loaded.source, StatsFile::Temporary);
    // The value 2 exists only in the temporary file, so the content must come from there as well
    // as the label.
    EXPECT_EQ(loaded.map.find(StatKey::general(GeneralStat::TimesPlayed)), 2);

    // An older temporary file comes after the backup.
    setModified(StatsFile::Temporary, 500);
    EXPECT_EQ(readStatsFile(base.path()).source, StatsFile::Backup);

    // An incomplete one is passed over however new.
    const std::string text = statsFileText(mapOf({{1000, 2}})).value();
    // Cuts off the last line end and the closing brace. The checksum is still whole, but the
    // object is not closed, so the file does not count as complete.
    put(StatsFile::Temporary, text.substr(0, text.size() - 3));
    setModified(StatsFile::Temporary, 3000);
    EXPECT_EQ(readStatsFile(base.path()).source, StatsFile::Backup);
}

TEST_F(StatsFolder, FifoInPlaceOfTheFileDoesNotBlock) {
    std::filesystem::create_directories(folder());
    // A plain open for reading would wait here until something opened the other end of the pipe,
    // and the test would hang.
    ASSERT_EQ(mkfifo(file(StatsFile::Current).c_str(), 0644), 0);
    putMap(StatsFile::Backup, {{2010, 4}});
    EXPECT_EQ(readStatsFile(base.path()).source, StatsFile::Backup);

    ASSERT_EQ(mkfifo(file(StatsFile::Temporary).c_str(), 0644), 0);
    StatMap map = mapOf({{2010, 5}});
    EXPECT_FALSE(writeStatsFile(base.path(), map));
    // The refused write leaves the map marked, so the counts are not taken for saved.
    EXPECT_TRUE(map.changed);
}

// A link in place of a stats file is not followed, neither to read a file
// elsewhere nor to write over it.
TEST_F(StatsFolder, ALinkInPlaceOfTheFileIsNotFollowed) {
    std::filesystem::create_directories(folder());
    const std::filesystem::path elsewhere = base.path() / "elsewhere";
    // The file behind the link is valid and holds 9. If the link were followed, the source would
    // be `Current`, so getting the backup proves it was not.
    const std::string text = statsFileText(mapOf({{2010, 9}})).value();
    test::writeBytes(elsewhere, std::vector<uint8_t>(text.begin(), text.end()));
    std::filesystem::create_symlink(elsewhere, file(StatsFile::Current));
    putMap(StatsFile::Backup, {{2010, 4}});
    EXPECT_EQ(readStatsFile(base.path()).source, StatsFile::Backup);

    std::filesystem::create_symlink(elsewhere, file(StatsFile::Temporary));
    // The bytes are taken before the write, to show afterwards that nothing went through the link.
    const std::vector<uint8_t> before = test::fileBytes(elsewhere);
    StatMap map = mapOf({{2010, 5}});
    EXPECT_FALSE(writeStatsFile(base.path(), map));
    EXPECT_TRUE(map.changed);
    EXPECT_EQ(test::fileBytes(elsewhere), before);
}

// A link in place of the stats folder is not followed either: nothing is
// read from what it points at, the write is refused, and the files there
// stay as they were.
TEST_F(StatsFolder, ALinkInPlaceOfTheFolderIsNotFollowed) {
    const std::filesystem::path elsewhere = base.path() / "elsewhere";
    std::filesystem::create_directories(elsewhere);
    const std::string text = statsFileText(mapOf({{2010, 9}})).value();
    test::writeBytes(elsewhere / statsFileName(StatsFile::Current), std::vector<uint8_t>(text.begin(), text.end()));
    // The link can take the folder's name because nothing has created the folder yet, which is why
    // this test does not call `put`.
    std::filesystem::create_symlink(elsewhere, folder());
    EXPECT_FALSE(readStatsFile(base.path()).source.has_value());

    StatMap map = mapOf({{2010, 5}});
    EXPECT_FALSE(writeStatsFile(base.path(), map));
    EXPECT_TRUE(map.changed);
    EXPECT_EQ(test::fileBytes(elsewhere / statsFileName(StatsFile::Current)),
              std::vector<uint8_t>(text.begin(), text.end()));
    // The one entry is the file placed there at the start, so no temporary or backup file was left
    // behind the link.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(elsewhere), {}), 1);
}

TEST_F(StatsFolder, FailedWriteIsReportedAndKeepsTheFiles) {
    putMap(StatsFile::Current, {{1000, 1}});
    const std::string before = read(StatsFile::Current);
    StatMap map = mapOf({{1000, 2}});

    // The temporary file cannot be created.
    std::filesystem::create_directories(file(StatsFile::Temporary));
    // A folder sits at the temporary file's name. The write fails before it touches the current
    // file, which must keep its old bytes.
    EXPECT_FALSE(writeStatsFile(base.path(), map));
    EXPECT_TRUE(map.changed);
    EXPECT_EQ(read(StatsFile::Current), before);
    std::filesystem::remove(file(StatsFile::Temporary));

    // The current file cannot become the backup.
    std::filesystem::create_directories(file(StatsFile::Backup) / "in-the-way");
    // A file cannot be renamed over a folder, so the step that makes the backup fails. The current
    // file must still be in its place and not lost halfway.
    EXPECT_FALSE(writeStatsFile(base.path(), map));
    EXPECT_TRUE(map.changed);
    EXPECT_EQ(read(StatsFile::Current), before);
    std::filesystem::remove_all(file(StatsFile::Backup));

    // No stats folder can be made.
    std::filesystem::remove_all(folder());
    // An ordinary file takes the folder's name, so the folder can be neither opened nor created.
    test::writeBytes(folder(), {'x'});
    EXPECT_FALSE(writeStatsFile(base.path(), map));
    // The base folder must exist already; a write does not create it.
    EXPECT_FALSE(writeStatsFile(base.path() / "missing", map));
    EXPECT_TRUE(map.changed);
}

} // namespace
} // namespace quarrow
