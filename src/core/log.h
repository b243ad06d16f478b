// Log lines on standard error: the level word, a colon and a blank, then the
// message; coloured only when standard error is a terminal. No log file.
#pragma once

#include <string>
#include <string_view>

namespace quarrow {

enum class LogLevel { Info, Warning, Error };

void logLine(LogLevel level, std::string_view message);
inline void logInfo(std::string_view m) { logLine(LogLevel::Info, m); }
inline void logWarning(std::string_view m) { logLine(LogLevel::Warning, m); }
inline void logError(std::string_view m) { logLine(LogLevel::Error, m); }

// The complete line without colour, as written when standard error is not a terminal.
std::string formatLogLine(LogLevel level, std::string_view message);

} // namespace quarrow
