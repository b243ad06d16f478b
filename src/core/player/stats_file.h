// The stats file keeps the client's statistics between runs: JSON text with
// CR LF line ends in "stats/stats_player.dat" under the program's base
// folder, replaced through ".tmp" and ".old" companions. A checksum over the
// entries and the program's own constants lets the reader refuse files that
// were edited by hand; it is a tamper check and protects nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/error.h"
#include "core/player/stats.h"

namespace quarrow {

inline constexpr size_t kMaxStatsFileBytes = 1u << 20; // larger files are not ours

enum class StatsFile : uint8_t { Current, Backup, Temporary };
// "stats_player.dat", ".old" or ".tmp".
std::string_view statsFileName(StatsFile which);

// The constant that the checksum mixes in for a stat id; none for ids that
// the table does not list.
std::optional<std::string_view> statChecksumConstant(uint32_t id);
// Appends constant (or "null"), ",", value, "," to a checksum input.
void appendChecksumEntry(std::string& input, std::optional<std::string_view> constant, int32_t value);
// The MD5 digest (RFC 1321) in lowercase hexadecimal without leading zeros;
// Unexpected when the digest is not available.
Result<std::string> statsChecksumText(std::string_view input);

// The file's bytes for the map: its non-zero entries sorted by stat id.
Result<std::string> statsFileText(const StatMap& map);
// The statistics of one file's bytes, or none when the file is not
// acceptable (not JSON, wrong shape, a bad entry, a wrong checksum).
std::optional<StatMap> parseStatsFile(std::span<const uint8_t> bytes);

// Writes the file through ".tmp" and keeps the previous one as ".old"; a
// failed write or rename is reported, and the map's changed flag is cleared
// only after a complete write.
Result<void> writeStatsFile(const std::filesystem::path& baseDir, StatMap& map);

struct LoadedStats {
    StatMap map;                     // empty when no file was accepted
    std::optional<StatsFile> source; // the file that was
};
// Reads ".dat", then ".old" and ".tmp", the newer first: a complete ".tmp"
// newer than ".old" is a write that stopped between its renames. Problems
// with a file only move on to the next.
LoadedStats readStatsFile(const std::filesystem::path& baseDir);

} // namespace quarrow
