// Whole-buffer deflate in the containers stored files and the network use,
// through libdeflate. Headers and trailers are written here, not by the
// engine, so a stream starts with the same bytes on every platform (RFC 1950,
// RFC 1952); any valid stream reads, whichever engine wrote it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/error.h"

namespace quarrow {

enum class Container : uint8_t { Raw = 0, Gzip = 1, Zlib = 2 };

inline constexpr size_t kStorageUnpackCap = 1u << 20; // stored files and chunks never unpack beyond 1 MiB

// Level 6 deflate into gzip or zlib (Raw is for reading only and packs as zlib).
Result<std::vector<uint8_t>> compressBuffer(Container container, std::span<const uint8_t> input);

// Unpacks one whole stream; what follows its end is ignored. The output
// never grows past the cap, so a small input cannot make it large: a stream
// that unpacks beyond the cap gives StreamTooLong. Any fault of the stream:
// ReadFailed.
Result<std::vector<uint8_t>> decompressBuffer(Container container, std::span<const uint8_t> input, size_t cap);

// Maps a stored selector byte (0 raw, 1 gzip, 2 and 3 zlib) to a container.
Container containerFromSelector(uint8_t selector);

} // namespace quarrow
