/*
 * Builds one complete line in memory, then writes it to standard error with a single call under a
 * lock. The plain form comes from formatLogLine; the coloured form puts escape codes around the
 * level word and leaves the message uncoloured.
 */
#include "core/log.h"

#include <cstdio>
#include <mutex>
#include <unistd.h>

namespace quarrow {

namespace {

std::string_view levelWord(LogLevel level) {
    switch (level) {
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
    }
    // A value outside the three enumerators reads as an error.
    return "error";
}

std::string_view levelColour(LogLevel level) {
    switch (level) {
    case LogLevel::Info: return "\x1b[36m";
    case LogLevel::Warning: return "\x1b[33m";
    case LogLevel::Error: return "\x1b[31m";
    }
    return "";
}

} // namespace

std::string formatLogLine(LogLevel level, std::string_view message) {
    std::string line(levelWord(level));
    line += ": ";
    line += message;
    line += '\n';
    return line;
}

void logLine(LogLevel level, std::string_view message) {
    static std::mutex mutex; // lines from several threads must not interleave
    // Asked once, at the first line logged, and kept for the whole process.
    static const bool colour = isatty(STDERR_FILENO) == 1;
    std::string line;
    if (colour) {
        line += levelColour(level);
        line += levelWord(level);
        line += "\x1b[0m: ";
        line += message;
        line += '\n';
    } else {
        line = formatLogLine(level, message);
    }
    std::lock_guard lock(mutex);
    std::fwrite(line.data(), 1, line.size(), stderr);
}

} // namespace quarrow
