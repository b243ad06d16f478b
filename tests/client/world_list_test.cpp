// The world list without a window: its order, which folders it lists, the
// detail line's date and size, and the rows a press falls on.
#include <ctime>
#include <random>

#include "client/gui/world_list_screen.h"
#include "client/world_fixture.h"

namespace quarrow::test {
namespace {

// Checks how the world list is built, ordered, worded and hit by the pointer. The sorting, text
// and layout tests feed hand-made values to plain functions, and the layout ones share this scale.
// Only the scan test touches the disk: it fills a temporary saves folder through the
// WorldFolderTest helpers, scans it once and compares the entries with what was written.
const GuiScale kScale = computeGuiScale(WindowSize{854, 480}, 0); // 427 x 240 units

// The display name stays empty, so the "W" that the detail lines start with can only come from the
// folder name.
WorldListEntry entry(std::string folder, int64_t lastPlayed, uint64_t size = 0, int64_t offset = 0) {
    return {.folderName = std::move(folder),
            .displayName = {},
            .lastPlayed = lastPlayed,
            .sizeOnDisk = size,
            .utcOffsetSeconds = offset};
}

std::vector<std::string> folders(const std::vector<WorldListEntry>& entries) {
    std::vector<std::string> out;
    for (const WorldListEntry& e : entries) out.push_back(e.folderName);
    return out;
}

TEST(WorldList, NewestFirstThenFolderNamesByteByByte) {
    // Z wins by its time and the other five tie at 5. Among them a prefix sorts before the longer
    // name, and bytes compare unsigned: 0xC3 taken as a signed char would put the last name first.
    std::vector<WorldListEntry> entries = {entry("B", 5), entry("AB", 5),       entry("A", 5),
                                           entry("Z", 9), entry("\xC3\xA9", 5), entry("a", 5)};
    sortWorldList(entries);
    EXPECT_EQ(folders(entries), (std::vector<std::string>{"Z", "A", "AB", "B", "a", "\xC3\xA9"}));
}

// 00:07 on 1 January 2005 is 1104538020 s after 1970 (UTC).
constexpr int64_t kNewYear2005Ms = 1'104'538'020'000;

TEST(WorldList, DetailLineDateAndSize) {
    const struct {
        int64_t lastPlayed;
        // Seconds added to the UTC time before the date is split: -3600 turns 00:07 on 1 January
        // into 23:07 on 31 December. The offset can't rescue a negative time: -1 ms with +3600 s
        // still shows no date.
        int64_t offset;
        // Bytes, shown in units of 2^20: 1536 * 1024 gives 1.50.
        uint64_t size;
        std::string_view line;
    } rows[] = {
        {kNewYear2005Ms, 0, 0, "W (1/1/05 12:07 AM, 0.00 MB)"},
        {kNewYear2005Ms, 3600, 0, "W (1/1/05 1:07 AM, 0.00 MB)"},
        {kNewYear2005Ms, -3600, 0, "W (12/31/04 11:07 PM, 0.00 MB)"},
        {kNewYear2005Ms + 12 * 3'600'000, 0, 1536 * 1024, "W (1/1/05 12:07 PM, 1.50 MB)"},
        {951'782'400'000 + 59'000, 0, 1023, "W (2/29/00 12:00 AM, 0.00 MB)"}, // leap day of 2000; 1023 bytes are no KiB
        {253'402'300'740'000, 0, 0, "W (12/31/99 11:59 PM, 0.00 MB)"},        // the last minute shown
        {253'402'300'800'000, 0, 0, "W (0.00 MB)"},                           // the year 10000
        {INT64_MAX, 0, 0, "W (0.00 MB)"},
        {0, 0, 5u << 20, "W (5.00 MB)"},
        {-1, 3600, 0, "W (0.00 MB)"},
        {1'500, -3600, 0, "W (0.00 MB)"}, // before 1970 in local time
        {1'000, 0, 0, "W (1/1/70 12:00 AM, 0.00 MB)"},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(worldDetailLine(entry("W", r.lastPlayed, r.size, r.offset)), r.line) << r.lastPlayed;
    }
}

// The closed form against the C library's own calendar, over every era the list shows.
TEST(WorldList, CivilTimeAgreesWithTheCalendar) {
    std::mt19937_64 random(5);
    std::uniform_int_distribution<int64_t> seconds(1, 253'402'300'799);
    for (int i = 0; i < 20000; ++i) {
        // The first ten samples step by one second less than a day, so they fall on or near
        // midnight: 1, 86400 (the first second of day two), 172799 (its last). The rest are spread
        // over the whole accepted range.
        const int64_t s = i < 10 ? int64_t(i) * 86399 + 1 : seconds(random);
        const auto t = static_cast<std::time_t>(s);
        std::tm utc{};
        ASSERT_NE(gmtime_r(&t, &utc), nullptr);
        const auto c = civilTime(s);
        ASSERT_TRUE(c.has_value()) << s;
        EXPECT_EQ(c->year, utc.tm_year + 1900) << s;
        EXPECT_EQ(c->month, uint32_t(utc.tm_mon + 1)) << s;
        EXPECT_EQ(c->day, uint32_t(utc.tm_mday)) << s;
        EXPECT_EQ(c->hour, uint32_t(utc.tm_hour)) << s;
        EXPECT_EQ(c->minute, uint32_t(utc.tm_min)) << s;
    }
    // Both ends are shut: second 0 counts as no time, and the first second of the year 10000 is
    // past the range.
    EXPECT_FALSE(civilTime(0).has_value());
    EXPECT_FALSE(civilTime(253'402'300'800).has_value());
}

class WorldScanTest : public WorldFolderTest {};

TEST_F(WorldScanTest, ListsFoldersWithAReadableLevelFileAndWritesNothing) {
    writeLevel("Both", namedLevel("Both files", 30));
    writeLevel("Both", namedLevel("older", 1), "level.dat_old");
    writeLevel("OldOnly", namedLevel("From the backup", 20), "level.dat_old");
    std::filesystem::create_directories(world("Empty") / "region");
    writeLevel("Damaged", namedLevel("x", 10));
    // Replaces the good level file with four bytes, fewer than a gzip header takes. With no
    // level.dat_old beside it to fall back on, the folder must drop out of the list.
    writeBytes(world("Damaged") / "level.dat", {0x1f, 0x8b, 8, 0});
    writeBytes(saves() / "plain file", {1, 2, 3});
    // Were links followed, the same world would be listed twice.
    std::filesystem::create_directory_symlink(world("Both"), saves() / "Linked");
    writeLevel(std::string(40, 'n'), namedLevel(std::string(100, 'd'), 10));
    // The expected size below is exactly this file's 1.5 MiB, so the level files in the same
    // folder are not counted.
    writeBytes(world("Both") / "region" / "r.0.0.mcr", std::vector<uint8_t>(1536 * 1024, 1));

    auto list = scanWorldFolders(app.savesDir.get(), saves());
    ASSERT_TRUE(list.has_value()) << errorName(list.error());
    EXPECT_EQ(folders(*list), (std::vector<std::string>{"Both", "OldOnly", std::string(40, 'n')}));
    EXPECT_EQ((*list)[0].displayName, "Both files");
    EXPECT_EQ((*list)[0].sizeOnDisk, 1536u * 1024);
    EXPECT_EQ((*list)[1].displayName, "From the backup");
    EXPECT_EQ((*list)[2].displayName, std::string(64, 'd')) << "the name a session keeps";
    for (const char* folder : {"Both", "OldOnly", "Empty"}) {
        EXPECT_FALSE(std::filesystem::exists(world(folder) / "session.lock")) << folder;
    }
}

// Rows are 36 units from y 36 - scroll; three rows at H 240 sit centred at scroll -16.
TEST(WorldList, RowsUnderThePressAndTheCentredShortList) {
    const ListScroll three = worldListScroll(3, kScale.heightCeil);
    // Three rows take 108 units of a view of 240 - 64 - 32 = 144, of which 140 are usable. The
    // limit is 108 - 140 = -32, and a list that falls short is held at half of that.
    const float scroll = clampListScroll(three, 0);
    EXPECT_EQ(scroll, -16);
    EXPECT_LE(listScrollLimit(three), 0) << "no scroll bar";
    const struct {
        // With scroll -16, row 0 covers y 52 up to but not including 88, where row 1 starts.
        // Sideways a row reaches 110 units either way from x 213, both edges included.
        float x, y;
        std::optional<size_t> row;
    } presses[] = {
        {213, 36 + 16, 0},        {213, 36 + 16 + 35.9f, 0}, {213, 36 + 16 + 36, 1}, {213, 36 + 16 + 72, 2},
        {213, 36 + 16 + 108, {}}, {213, 36 + 15.9f, {}},     {213 - 110, 60, 0},     {213 + 110, 60, 0},
        {213 + 110.5f, 60, {}},   {213, 240 - 64, {}},       {213, 31.9f, {}},
    };
    for (const auto& p : presses) {
        EXPECT_EQ(worldListRowAt({p.x, p.y}, kScale, scroll, 3), p.row) << p.x << "," << p.y;
    }
    // Ten rows scroll: the row under y = 32 + 4 - scroll + 36 r is r.
    EXPECT_EQ(worldListRowAt({213, 36 - 100 + 36 * 5}, kScale, 100, 10), 5u);
}

TEST(WorldList, PlayRenameAndDeleteNeedASelection) {
    for (bool selected : {false, true}) {
        const auto buttons = worldListButtons(kScale, selected);
        EXPECT_EQ(buttons[size_t(WorldListButton::Play)].enabled, selected);
        EXPECT_EQ(buttons[size_t(WorldListButton::Rename)].enabled, selected);
        EXPECT_EQ(buttons[size_t(WorldListButton::Delete)].enabled, selected);
        EXPECT_TRUE(buttons[size_t(WorldListButton::Create)].enabled);
        EXPECT_TRUE(buttons[size_t(WorldListButton::Cancel)].enabled);
    }
    const auto b = worldListButtons(kScale, true);
    // The columns start at 213 - 154, 213 - 74 and 213 + 4, the button rows at 240 - 52 and 240 -
    // 28. The clicks in the menu tests rely on these places.
    EXPECT_EQ((std::array{b[0].x, b[0].y, b[2].x, b[2].y, b[3].x, b[4].y}),
              (std::array<float, 6>{59, 188, 139, 212, 217, 212}));
}

} // namespace
} // namespace quarrow::test
