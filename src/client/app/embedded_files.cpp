/*
 * Binary search by name over a sorted table of built-in files; in a table out of order, names that
 * are present could be missed.
 */
#include "client/app/embedded_files.h"

#include <algorithm>

namespace quarrow {

std::optional<std::span<const unsigned char>> findEmbeddedFile(std::span<const EmbeddedFile> files,
                                                               std::string_view name) {
    auto it = std::lower_bound(files.begin(), files.end(), name,
                               [](const EmbeddedFile& f, std::string_view n) { return f.name < n; });
    // The search gives the first name not below the wanted one, which may be a different name.
    if (it == files.end() || it->name != name) return std::nullopt;
    return it->bytes;
}

} // namespace quarrow
