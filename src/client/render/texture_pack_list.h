// The list of texture packs the pack screen shows: the built-in "Default"
// first, then every ".zip" file of the "texturepacks" folder in name order,
// each with the two description lines of its "pack.txt" and the bytes of
// its "pack.png". Archives are read one at a time, searched and freed; only
// the names, the lines and the icon bytes stay.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"

namespace quarrow {

inline constexpr size_t kPackDescriptionBytes = 34; // a line longer than this is cut
inline constexpr std::string_view kDefaultPackLine = "The default look of Stoneholm";

struct TexturePackEntry {
    std::string name; // the archive's file name, or "Default"
    std::string line1, line2;
    std::optional<std::vector<uint8_t>> icon; // "pack.png" as the archive holds it

    friend bool operator==(const TexturePackEntry&, const TexturePackEntry&) = default;
};

// The two lines of a "pack.txt": up to the first line feed, and from there
// to the next one or the end; trailing carriage returns dropped, each cut
// to 34 bytes.
struct PackDescription {
    std::string line1, line2;
};
PackDescription packDescription(std::span<const uint8_t> text);

// The entry of one archive's bytes. Anything that is not a usable archive
// still gives an entry: empty lines, no icon.
TexturePackEntry texturePackEntry(std::string name, std::span<const uint8_t> archive);
TexturePackEntry defaultPackEntry();

// A name the list takes: at least 4 bytes ending in ".zip" in any case.
bool isPackArchiveName(std::string_view name);
// Byte-wise on unsigned bytes, a prefix first.
bool packNameBefore(std::string_view a, std::string_view b);

// The whole list of the folder: "Default", then each regular file with an
// archive name in name order, read whole up to the pack limit; a file that
// cannot be read is left out. The error of the listing itself.
Result<std::vector<TexturePackEntry>> scanTexturePackEntries(int texturePacksFd);

// The first entry whose name is byte for byte `name`.
std::optional<size_t> findPackIndex(std::span<const TexturePackEntry> entries, std::string_view name);

} // namespace quarrow
