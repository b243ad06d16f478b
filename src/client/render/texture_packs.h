// Texture packs: zip archives in the "texturepacks" folder of the base
// folder, each read whole into memory. The `skin` option names the selected
// one by its file name, or is "Default" for the built-in images.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace quarrow {

inline constexpr std::string_view kTexturePacksFolderName = "texturepacks";
inline constexpr std::string_view kDefaultPackName = "Default";
inline constexpr size_t kMaxTexturePackBytes = 16u << 20; // a pack is read whole; a larger file is not one

// A name that stays inside the folder: not empty, no separator or NUL,
// not "." or "..". Anything else could name any file of the user's.
bool isPlainPackName(std::string_view name);

// The selected pack's bytes, or none for "Default" and for any failure: a
// name that is not plain, anything but a regular file (a link is not
// followed), a file over the limit, a failed read. Says nothing.
std::optional<std::vector<uint8_t>> readSelectedPack(int texturePacksFd, std::string_view skin);

} // namespace quarrow
