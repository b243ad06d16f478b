/*
 * Reads the saved worlds from disk into sorted entries, and draws the screen where one of them is
 * picked. The scan walks the saves folder, loads a level file from each real subfolder, leaves out
 * those without a readable one and returns the rest newest first. Drawing works from the
 * WorldListState it is given and does not touch the disk. Rows are not clipped when they are
 * built: the bands painted after them hide what sticks out of the view. worldListRowAt undoes the
 * row placement of addRows, so the two must change together.
 */
#include "client/gui/world_list_screen.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "client/app/platform.h"
#include "client/render/shader_program.h"
#include "core/stream/level_file.h"
#include "core/world/world_dir.h"

namespace quarrow {

namespace {

constexpr float kBackgroundTile = 32;
constexpr uint32_t kScreenTint = 0xFF404040;
constexpr uint32_t kListTint = 0xFF202020;
constexpr uint32_t kTitleColor = 0xFFFFFFFF;
constexpr uint32_t kNameColor = 0xFFFFFFFF;
constexpr uint32_t kDetailColor = 0xFF808080;
constexpr uint32_t kMessageColor = 0xFFFF6060;
constexpr int64_t kLastYear = 9999; // four digits: later dates are shown as none
constexpr std::string_view kTitle = "Select World";

struct ButtonRow {
    std::string_view label;
    float left;  // from floor(W / 2)
    float above; // from H
    float width;
};
// The order must match WorldListButton, because worldListButtons uses the index for both. The
// assert below catches a wrong count but not a wrong order.
constexpr ButtonRow kButtons[] = {
    {"Play Selected World", -154, 52, 150}, {"Rename", -154, 28, 70}, {"Delete", -74, 28, 70},
    {"Create New World", 4, 52, 150},       {"Cancel", 4, 28, 150},
};
static_assert(std::size(kButtons) == kWorldListButtonCount);

float centreOf(const GuiScale& s) { return std::floor(s.widthCeil / 2); }

// Closes the walk's stream whatever way the scan leaves.
struct DirCloser {
    void operator()(DIR* d) const { closedir(d); }
};

bool isFolder(int savesFd, const char* name) {
    struct stat st {};
    // Links are not followed, so a symbolic link to a world folder is not listed. An entry that
    // cannot be examined counts as no folder.
    return fstatat(savesFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
}

// The entry of one folder, or none when it has no readable level file.
std::optional<WorldListEntry> readEntry(int savesFd, const std::filesystem::path& savesPath, const char* name) {
    auto folder = openFolderIn(savesFd, name, MakeFolder::No);
    if (!folder) return std::nullopt;
    WorldDir dir;
    dir.path = savesPath / name;
    dir.worldFolder = std::move(*folder);
    auto level = loadLevelDat(dir, "level.dat");
    // The second file gives a world whose level.dat is missing or unreadable another chance to be
    // listed.
    if (!level) level = loadLevelDat(dir, "level.dat_old");
    if (!level) return std::nullopt;
    // A negative size is raised to 0 before the cast, since -1 would otherwise become the largest
    // 64-bit number.
    WorldListEntry entry = worldListEntry(name, *level, uint64_t(std::max<int64_t>(regionFolderSize(dir), 0)));
    // The offset is asked for at the time of play, not for now, because summer time can make the
    // two differ. A time below 1 means no date and needs no offset.
    if (entry.lastPlayed >= 1) entry.utcOffsetSeconds = localUtcOffset(entry.lastPlayed / 1000).value_or(0);
    return entry;
}

void appendTwoDigits(std::string& out, uint32_t v) {
    // The remainder keeps two digits and the leading zero: 5 becomes 05.
    out += char('0' + v / 10 % 10);
    out += char('0' + v % 10);
}

std::string dateText(const CivilTime& t) {
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on chained string sums here.
    std::string out = std::to_string(t.month);
    out += '/';
    out += std::to_string(t.day);
    out += '/';
    appendTwoDigits(out, uint32_t(t.year % 100));
    // A 12-hour clock has no hour 0: 0 is shown as 12 AM, 12 as 12 PM and 13 as 1 PM.
    const uint32_t h = t.hour % 12 == 0 ? 12 : t.hour % 12;
    out += ' ';
    out += std::to_string(h);
    out += ':';
    appendTwoDigits(out, t.minute);
    out += t.hour < 12 ? " AM" : " PM";
    return out;
}

void drawBackground(const ScreenContext& c, float bottom, float scroll) {
    const GuiScale& s = c.scale;
    const float u = s.widthCeil / kBackgroundTile;
    MeshBuilder builder(c.memory);
    addGuiQuad(builder, s, {0, 0, s.widthCeil, s.heightCeil}, {0, 0, u, s.heightCeil / kBackgroundTile}, kScreenTint);
    // Lies over the first quad in a darker tint. Adding the scroll moves the pattern with the
    // rows: at scroll 16 the list's top edge samples 48 / 32 = 1.5.
    addGuiQuad(builder, s, {0, kListTop, s.widthCeil, bottom},
               {0, (kListTop + scroll) / kBackgroundTile, u, (bottom + scroll) / kBackgroundTile}, kListTint);
    drawTexturedBuilder(builder, c.shader, c.texture(TextureId::Background).id);
}

void addRows(MeshBuilder& sheet, MeshBuilder& text, const ScreenContext& c, const WorldListState& list, float bottom) {
    const GuiScale& s = c.scale;
    const float centre = centreOf(s);
    for (size_t i = 0; i < list.entries.size(); ++i) {
        const float y = kListTop + 4 + kListRowHeight * float(i) - list.scroll;
        // A row that starts above the screen or below the list is skipped. One that only crosses
        // an edge is built whole, and the bands cover the rest.
        if (y < 0 || y > bottom) continue;
        const WorldListEntry& e = list.entries[i];
        if (list.selectionValid && list.selected == i) {
            addSolidRect(sheet, s, {centre - 110, y - 2, centre + 110, y + 34}, 0xFF808080);
            // One unit smaller on each side than the grey rectangle below it, which leaves a thin
            // grey frame round the selected row.
            addSolidRect(sheet, s, {centre - 109, y - 1, centre + 109, y + 33}, 0xFF000000);
        }
        const std::string_view name = e.displayName.empty() ? std::string_view(e.folderName) : e.displayName;
        drawShadowedText(text, c.font, name, centre - 106, y + 1, kNameColor, s);
        drawShadowedText(text, c.font, worldDetailLine(e), centre - 106, y + 12, kDetailColor, s);
    }
}

} // namespace

// Leaves the offset at 0; readEntry fills it in once it knows there is a date.
WorldListEntry worldListEntry(std::string_view folderName, const LevelInfo& level, uint64_t sizeOnDisk) {
    return {.folderName = std::string(folderName),
            .displayName = level.levelName.substr(0, kWorldListNameBytes),
            .lastPlayed = level.lastPlayed,
            .sizeOnDisk = sizeOnDisk,
            .utcOffsetSeconds = 0};
}

void sortWorldList(std::vector<WorldListEntry>& entries) {
    std::stable_sort(entries.begin(), entries.end(), [](const WorldListEntry& a, const WorldListEntry& b) {
        // Newest first. Equal times fall back to the folder name, so the order does not depend on
        // the order in which the folder is read.
        if (a.lastPlayed != b.lastPlayed) return a.lastPlayed > b.lastPlayed;
        return a.folderName < b.folderName; // std::string compares its bytes unsigned
    });
}

Result<std::vector<WorldListEntry>> scanWorldFolders(int savesFd, const std::filesystem::path& savesPath) {
    // closedir closes the descriptor it was opened on, so the walk gets a duplicate and savesFd
    // stays open for the lookups below and for the caller.
    const int walkFd = fcntl(savesFd, F_DUPFD_CLOEXEC, 0);
    if (walkFd < 0) return std::unexpected(errorFromErrno(errno, Error::ReadFailed));
    // On success the stream owns walkFd. Only when fdopendir fails must it be closed by hand.
    std::unique_ptr<DIR, DirCloser> walk(fdopendir(walkFd));
    if (!walk) {
        // Saved first, because close may overwrite errno.
        const int err = errno;
        ::close(walkFd);
        return std::unexpected(errorFromErrno(err, Error::ReadFailed));
    }
    // Without this, a second scan would begin where the last one stopped and find no worlds.
    rewinddir(walk.get()); // the duplicate shares its position with the folder's handle
    std::vector<WorldListEntry> entries;
    for (;;) {
        // readdir returns null both at the end and on an error, and only errno tells them apart.
        // It is cleared on each turn because the calls in the loop's body may set it.
        errno = 0;
        const dirent* d = readdir(walk.get());
        if (d == nullptr) {
            if (errno != 0) return std::unexpected(errorFromErrno(errno, Error::ReadFailed));
            break;
        }
        const std::string_view name = d->d_name;
        if (name == "." || name == ".." || !isFolder(savesFd, d->d_name)) continue;
        // One unreadable world is left out and does not fail the whole scan.
        if (auto entry = readEntry(savesFd, savesPath, d->d_name)) entries.push_back(std::move(*entry));
    }
    sortWorldList(entries);
    return entries;
}

std::optional<CivilTime> civilTime(int64_t s) {
    // From here on the values are not negative, so the truncating divisions below round down as
    // the calendar needs.
    if (s < 1) return std::nullopt;
    // Days to a civil date in the proleptic Gregorian calendar, in eras of
    // 400 years (146097 days) counted from 1 March of year 0.
    const int64_t days = s / 86400, second = s % 86400;
    // Moves the count from 1 January 1970 to the start of the eras.
    const int64_t z = days + 719468;
    const int64_t era = z / 146097;
    const int64_t dayOfEra = z - era * 146097;
    // The corrections take out the leap days before dividing. On 29 February 2000 dayOfEra is
    // 146096: divided by 365 alone it gives year 400, outside the era, while 146096 - 100 + 4 - 1
    // = 145999 gives 399.
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // With March as month 0 the leap day comes last in the year and needs no special case. Day 365
    // gives 1827 / 153 = 11, which is February, and the next line gives 365 - 337 + 1 = 29.
    const int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;
    const auto day = uint32_t(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
    const auto month = uint32_t(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
    // January and February close a year that began in March, so they belong to the next civil
    // year: 399 + 1600 + 1 = 2000.
    const int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    if (year > kLastYear) return std::nullopt;
    return CivilTime{.year = year,
                     .month = month,
                     .day = day,
                     .hour = uint32_t(second / 3600),
                     .minute = uint32_t(second / 60 % 60)};
}

// Gives a line such as World1 (3/7/24 12:05 AM, 1.50 MB), or World1 (1.50 MB) without a date. The
// closing bracket comes from the size's format.
std::string worldDetailLine(const WorldListEntry& e) {
    char size[64];
    // The shift drops any part of a KiB, then the division gives MiB: 1572864 bytes are 1536 KiB,
    // shown as 1.50.
    const float mb = float(e.sizeOnDisk >> 10) / 1024;
    std::snprintf(size, sizeof size, "%.2f MB)", double(mb));
    std::optional<CivilTime> when;
    // lastPlayed / 1000 stays far from the ends of the range, whatever the offset.
    if (e.lastPlayed >= 1) when = civilTime(e.lastPlayed / 1000 + e.utcOffsetSeconds);
    std::string line = e.folderName + " (";
    if (when) {
        line += dateText(*when);
        line += ", ";
    }
    line += size;
    return line;
}

std::array<Button, kWorldListButtonCount> worldListButtons(const GuiScale& s, bool selectionValid) {
    std::array<Button, kWorldListButtonCount> buttons;
    for (size_t i = 0; i < kWorldListButtonCount; ++i) {
        const ButtonRow& row = kButtons[i];
        // Places are measured from the middle and the bottom edge, so the rows of buttons stay at
        // the foot of any screen. Buttons before Create act on a world and need a valid selection.
        buttons[i] = {.label = row.label,
                      .x = centreOf(s) + row.left,
                      .y = s.heightCeil - row.above,
                      .width = row.width,
                      .enabled = i >= size_t(WorldListButton::Create) || selectionValid};
    }
    return buttons;
}

float worldListBottom(const GuiScale& s) { return s.heightCeil - kWorldListBottomMargin; }

ListScroll worldListScroll(size_t rows, float heightCeil) {
    return {.content = float(rows) * kListRowHeight, .view = heightCeil - kWorldListBottomMargin - kListTop};
}

std::optional<size_t> worldListRowAt(GuiPoint p, const GuiScale& s, float scroll, size_t rows) {
    const float centre = centreOf(s);
    // The bottom edge is excluded and the side edges are included. Rows hidden behind the bands
    // cannot be hit, whatever the scroll.
    if (p.y < kListTop || p.y >= worldListBottom(s) || p.x < centre - 110 || p.x > centre + 110) return std::nullopt;
    // The inverse of the y in addRows: at scroll 20 a click at y 100 gives 84, and 84 / 36 is row
    // 2, which is drawn from 88.
    const float t = scroll + (p.y - kListTop) - 4;
    // The space above the first row. This must come before the cast, since a negative float has no
    // defined value as size_t.
    if (t < 0) return std::nullopt;
    const auto row = size_t(std::floor(t / kListRowHeight));
    if (row >= rows) return std::nullopt;
    return row;
}

void drawSelectWorldScreen(const ScreenContext& c, const WorldListState& list) {
    const GuiPass pass;
    const GuiScale& s = c.scale;
    const float bottom = worldListBottom(s), centre = centreOf(s);
    drawBackground(c, bottom, list.scroll);
    {
        // The rows get builders of their own, drawn before the bands. In the later pair they would
        // lie over the bands and show outside the list.
        MeshBuilder sheet(c.memory), text(c.memory);
        addRows(sheet, text, c, list, bottom);
        drawTexturedBuilder(sheet, c.shader, c.texture(TextureId::Gui).id);
        drawTexturedBuilder(text, c.shader, c.font.texture);
    }
    drawListBands(c, bottom);
    MeshBuilder sheet(c.memory), text(c.memory);
    drawListShadows(sheet, s, bottom);
    // The bar starts 14 units right of the rows' edge at centre + 110, so a press on it does not
    // also select a row.
    drawListScrollBar(sheet, s, worldListScroll(list.entries.size(), s.heightCeil), list.scroll, centre + 124);
    const GuiPoint mouse = mouseGuiPoint(c.mouseX, c.mouseY, s);
    for (const Button& b : worldListButtons(s, list.selectionValid))
        drawButton(sheet, text, c.font, b, buttonHovered(b, mouse), s);
    drawShadowedText(text, c.font, kTitle, centredTextX(c.font, kTitle, centre), 20, kTitleColor, s);
    // The message sits at y 6, above the title at 20, so the layout is the same with or without
    // it.
    if (!list.message.empty()) {
        drawShadowedText(text, c.font, list.message, centredTextX(c.font, list.message, centre), 6, kMessageColor, s);
    }
    drawTexturedBuilder(sheet, c.shader, c.texture(TextureId::Gui).id);
    drawTexturedBuilder(text, c.shader, c.font.texture);
}

} // namespace quarrow
