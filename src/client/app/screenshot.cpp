/*
 * Saves the frame in the window's back buffer as a PNG and tells the player the outcome in the
 * chat. takeScreenshot calls saveFrame, which opens the folder, reads and encodes the pixels,
 * takes the local time and leaves the search for a free name to writeScreenshotFile. Failures
 * travel back as Result values, so the chat line is the one place where they are reported.
 */
#include "client/app/screenshot.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <ctime>
#include <vector>

#include "client/app/app_state.h"
#include "client/render/back_buffer.h"
#include "client/render/png_image.h"
#include "core/world/file_io.h"

namespace quarrow {

namespace {

Result<std::string> saveFrame(AppState& app, WindowSize window) {
    auto folder = openFolderIn(app.baseDir.get(), kScreenshotFolder.data(), MakeFolder::Yes);
    if (!folder) return std::unexpected(folder.error());
    const std::vector<uint8_t> rgb = readBackBufferRgb(window);
    // The rows are read from the bottom of the window upwards, so the encoder has to be told; with
    // the other order the picture would be upside down.
    auto png = encodePngRgb(rgb, uint32_t(window.width), uint32_t(window.height), RowOrder::BottomFirst);
    if (!png) return std::unexpected(png.error());
    const std::optional<int64_t> now = app.clock->epochSeconds();
    // A clock without a reading and a time that cannot be converted both leave time empty and end
    // in the same error.
    const std::optional<LocalDateTime> time = now ? localDateTime(*now) : std::nullopt;
    if (!time) return std::unexpected(Error::Unexpected);
    return writeScreenshotFile(folder->get(), *time, *png);
}

} // namespace

std::optional<LocalDateTime> localDateTime(int64_t epochSeconds) {
    const auto t = std::time_t(epochSeconds);
    std::tm local{};
    if (localtime_r(&t, &local) == nullptr) return std::nullopt;
    // std::tm counts years from 1900 and months from 0, so tm_year 124 with tm_mon 0 becomes year
    // 2024, month 1.
    return LocalDateTime{.year = local.tm_year + 1900,
                         .month = local.tm_mon + 1,
                         .day = local.tm_mday,
                         .hour = local.tm_hour,
                         .minute = local.tm_min,
                         .second = local.tm_sec};
}

Result<std::string_view> screenshotFileName(std::span<char, kScreenshotNameBytes> buffer, const LocalDateTime& t,
                                            uint32_t attempt) {
    // Twelve bytes hold the longest suffix: the underscore, ten digits of a uint32_t and the
    // terminator. It stays empty for the first attempt.
    std::array<char, 12> suffix{};
    if (attempt > 1) std::snprintf(suffix.data(), suffix.size(), "_%u", attempt);
    const int n = std::snprintf(buffer.data(), buffer.size(), "%04d-%02d-%02d_%02d.%02d.%02d%s.png", t.year, t.month,
                                t.day, t.hour, t.minute, t.second, suffix.data());
    // snprintf returns the length it wanted to write, so a result of the buffer size or more means
    // the name was cut short.
    if (n < 0 || size_t(n) >= buffer.size()) return std::unexpected(Error::NameTooLong);
    return std::string_view(buffer.data(), size_t(n));
}

Result<std::string> writeScreenshotFile(int folderFd, const LocalDateTime& time, std::span<const uint8_t> png) {
    std::array<char, kScreenshotNameBytes> buffer{};
    for (uint32_t attempt = 1; attempt <= kMaxScreenshotAttempt; ++attempt) {
        auto name = screenshotFileName(buffer, time, attempt);
        if (!name) return std::unexpected(name.error());
        // O_EXCL makes creation fail if the name is taken, which leaves no gap between a check and
        // the open. Only that error moves on to the next suffix; others end the search.
        auto file = openRegularFile(folderFd, name->data(), O_WRONLY | O_CREAT | O_EXCL);
        if (!file && file.error() == Error::FileExists) continue;
        if (!file) return std::unexpected(file.error());
        if (auto written = pwriteAll(file->get(), png.data(), png.size(), 0); !written) {
            file->reset();
            ::unlinkat(folderFd, name->data(), 0); // no half picture is left behind
            return std::unexpected(written.error());
        }
        return std::string(*name);
    }
    return std::unexpected(Error::FileExists);
}

void takeScreenshot(AppState& app, WindowSize window) {
    // Cleared before the attempt, so a failing save is not repeated on the next frame.
    app.overlays.screenshotRequested = false;
    const Result<std::string> saved = saveFrame(app, window);
    const std::string message =
        saved ? "Saved screenshot as " + *saved : "Failed to save: " + std::string(errorName(saved.error()));
    addChatLine(app.chat, app.font.widths, message);
}

} // namespace quarrow
