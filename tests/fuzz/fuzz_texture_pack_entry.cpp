// Any bytes as one archive of the texture-pack list: the entry builder
// reads its "pack.txt" and "pack.png" without reading outside the archive,
// keeps each description line within its 34 bytes and any icon within the
// entry limit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "client/render/texture_pack_list.h"
#include "client/render/zip_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const quarrow::TexturePackEntry entry = quarrow::texturePackEntry("fuzz.zip", std::span<const uint8_t>(data, size));
    if (entry.name != "fuzz.zip") std::abort();
    if (entry.line1.size() > quarrow::kPackDescriptionBytes || entry.line2.size() > quarrow::kPackDescriptionBytes)
        std::abort();
    if (entry.icon && entry.icon->size() > quarrow::kMaxZipEntryBytes) std::abort();
    return 0;
}
