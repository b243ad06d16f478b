#include "client/render/texture_packs.h"

#include <string>

#include "core/world/file_io.h"

namespace quarrow {

bool isPlainPackName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

std::optional<std::vector<uint8_t>> readSelectedPack(int texturePacksFd, std::string_view skin) {
    if (skin == kDefaultPackName || !isPlainPackName(skin)) return std::nullopt;
    // The size is checked before the read, and the read never takes more
    // than that size even if the file grows meanwhile.
    auto bytes = readWholeFile(texturePacksFd, std::string(skin).c_str(), kMaxTexturePackBytes);
    if (!bytes) return std::nullopt;
    return std::move(*bytes);
}

} // namespace quarrow
