// Any bytes as a texture pack: the zip reader finds, stores or inflates the
// entries the client asks for without reading outside the archive or
// returning more than the entry limit, and each entry found goes on to the
// image decoder as a pack's image does.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include "client/render/png_image.h"
#include "client/render/zip_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> archive(data, size);
    for (std::string_view name : {"terrain.png", "gui/items.png", "pack.txt", "pack.png"}) {
        const auto entry = quarrow::zipFindEntry(archive, name);
        if (!entry || !*entry) continue;
        if ((*entry)->size() > quarrow::kMaxZipEntryBytes) std::abort();
        const auto image = quarrow::decodePng(**entry);
        if (image && image->pixels.size() != size_t(image->width) * image->height * 4) std::abort();
    }
    return 0;
}
