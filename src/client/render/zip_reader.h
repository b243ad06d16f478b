// The one reader of zip archives (texture packs): finds a named entry in an
// archive held whole in memory and returns its bytes, stored or inflated.
// The archive is outside input: every offset and length it gives is tested
// against its size before use, in 64-bit arithmetic, and nothing is
// allocated beyond the entry's stated size and kMaxZipEntryBytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/error.h"

namespace quarrow {

inline constexpr size_t kMaxZipEntryBytes = 16u << 20; // no pack image or text needs more

// The entry's bytes; none when the archive has no entry of exactly that name
// (case-sensitive). A present entry may be empty. Errors: NotAnArchive (no
// end record), CorruptArchive (a header or range outside the archive, a
// stored entry whose two sizes differ), UnsupportedCompression (neither
// stored nor deflated), StreamTooLong (stated or inflated beyond the limit),
// ReadFailed (a broken deflate stream).
Result<std::optional<std::vector<uint8_t>>> zipFindEntry(std::span<const uint8_t> archive, std::string_view name);

} // namespace quarrow
