// Any bytes given to the PNG decoder (a texture pack's image) are refused or
// give an image within the size bound whose pixels fill it exactly.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "client/render/png_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto image = quarrow::decodePng(std::span<const uint8_t>(data, size));
    if (!image) return 0;
    if (image->width == 0 || image->height == 0 || image->width > quarrow::kMaxImageSide ||
        image->height > quarrow::kMaxImageSide || image->pixels.size() != size_t(image->width) * image->height * 4) {
        std::abort();
    }
    return 0;
}
