// Screenshots (F2): the frame that next reaches its end, after every screen,
// overlay and the toast, is read back from the window, encoded as PNG and
// written to a new file in "screenshots" under the base folder, named by the
// local date and time. The chat says where it went or why it did not; the
// game goes on either way.
//
// A file is only ever created new: the name is taken exclusively, so neither
// a file that appears in the meantime nor a link left at the name is
// written through; a taken name moves on to the next suffix, up to a limit.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/error.h"
#include "core/gui_scale.h"

namespace quarrow {

struct AppState;

inline constexpr std::string_view kScreenshotFolder = "screenshots";
inline constexpr uint32_t kMaxScreenshotAttempt = 1000; // names up to _1000 in one second; then FileExists
inline constexpr size_t kScreenshotNameBytes = 40;

struct LocalDateTime {
    int32_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};
// The local calendar of a reading in seconds since 1970; none when the
// system cannot convert it.
std::optional<LocalDateTime> localDateTime(int64_t epochSeconds);

// year-month-day_hour.minute.second.png with the year at least four digits
// and the rest two; from attempt 2 on, "_" and the attempt before ".png".
Result<std::string_view> screenshotFileName(std::span<char, kScreenshotNameBytes> buffer, const LocalDateTime& time,
                                            uint32_t attempt);

// The bytes as a new file of the folder under the first free name of that
// second; the name, or the error (a failed write leaves no partial file).
Result<std::string> writeScreenshotFile(int folderFd, const LocalDateTime& time, std::span<const uint8_t> png);

// The whole operation on the window's back buffer of that size; it clears
// the request and reports in the chat.
void takeScreenshot(AppState& app, WindowSize window);

} // namespace quarrow
