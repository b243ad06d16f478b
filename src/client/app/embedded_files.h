// Files built into the program by the asset generators (images, sounds,
// texts), looked up by their path name, as "terrain.png".
#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace quarrow {

struct EmbeddedFile {
    std::string_view name;
    std::span<const unsigned char> bytes;
};

// The entry of `files` (sorted by name, as the generators write them) named `name`.
std::optional<std::span<const unsigned char>> findEmbeddedFile(std::span<const EmbeddedFile> files,
                                                               std::string_view name);

} // namespace quarrow
