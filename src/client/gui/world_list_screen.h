// The world list: every world folder of "saves" with a readable level file,
// newest first, one 36-unit row each (its name, then its folder, last-played
// date and size), five buttons under it and the shared list scrolling. The
// scan reads each level file once per opening of the screen; the draw and
// the click handler compute the same rows and buttons from the frame's scale.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/gui/widgets.h"
#include "core/error.h"

namespace quarrow {

struct LevelInfo;

inline constexpr size_t kWorldListNameBytes = 64; // the display name, as a session keeps it
inline constexpr float kWorldListBottomMargin = 64;
inline constexpr uint64_t kDoubleClickMs = 249; // a second click this soon after the first starts the world

struct WorldListEntry {
    std::string folderName;
    std::string displayName;      // the level's name, may be empty
    int64_t lastPlayed = 0;       // milliseconds since 1970
    uint64_t sizeOnDisk = 0;      // the plain files directly in the folder's "region"
    int64_t utcOffsetSeconds = 0; // of local time at lastPlayed, taken at the scan
};

struct WorldListState {
    std::vector<WorldListEntry> entries;
    uint64_t selected = 0;
    bool selectionValid = false;
    uint64_t lastClickMs = 0;
    float scroll = 0;
    // Why the last delete failed, shown over the list until it is opened again.
    std::string message;

    const WorldListEntry* selectedEntry() const {
        return selectionValid && selected < entries.size() ? &entries[size_t(selected)] : nullptr;
    }
};

// The entry of a folder from its level file: the display name cut to 64 bytes.
WorldListEntry worldListEntry(std::string_view folderName, const LevelInfo& level, uint64_t sizeOnDisk);
// Newest first; equal times by folder name, byte by byte, a prefix first.
void sortWorldList(std::vector<WorldListEntry>& entries);
// Every sub-folder of the open "saves" folder (at savesPath) that holds a
// readable "level.dat" or "level.dat_old", sorted. Links, "." and ".." are
// passed over and nothing in any world folder is written. An error of the
// walk itself.
Result<std::vector<WorldListEntry>> scanWorldFolders(int savesFd, const std::filesystem::path& savesPath);

// A moment in local time as the list shows it.
struct CivilTime {
    int64_t year = 1970;
    uint32_t month = 1, day = 1; // 1..12, 1..31
    uint32_t hour = 0, minute = 0;
};
// Seconds since 1970 in local time, counted in closed form; none before
// second 1 or past the year 9999.
std::optional<CivilTime> civilTime(int64_t localSeconds);
// "folder (M/D/YY h:mm AM, 1.50 MB)", or "folder (1.50 MB)" without a date.
std::string worldDetailLine(const WorldListEntry& entry);

enum class WorldListButton : uint8_t { Play, Rename, Delete, Create, Cancel };
inline constexpr size_t kWorldListButtonCount = 5;
// In WorldListButton order; the first three need a selection.
std::array<Button, kWorldListButtonCount> worldListButtons(const GuiScale& scale, bool selectionValid);
// The list from y 32 to H - 64 and its rows.
float worldListBottom(const GuiScale& scale);
ListScroll worldListScroll(size_t rows, float heightCeil);
// The row a press at p falls on, if any.
std::optional<size_t> worldListRowAt(GuiPoint p, const GuiScale& scale, float scroll, size_t rows);

// The whole screen; the scroll was clamped by the frame.
void drawSelectWorldScreen(const ScreenContext& context, const WorldListState& list);

} // namespace quarrow
