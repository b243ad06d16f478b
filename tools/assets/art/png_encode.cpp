#include <png.h>

#include "art.h"

namespace quarrow::art {

// libpng's simplified writer: its error jumps stay inside libpng, failures
// come back as a 0 result. The generator's own images never fail; if one
// did, the empty result fails the size check of the build.
std::vector<uint8_t> encodePng(const Canvas& image) {
    const std::vector<uint8_t> rgba = image.rgbaBytes();
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = uint32_t(image.width());
    png.height = uint32_t(image.height());
    png.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    if (png_image_write_to_memory(&png, nullptr, &size, 0, rgba.data(), 0, nullptr) == 0) return {};
    std::vector<uint8_t> out(size);
    if (png_image_write_to_memory(&png, out.data(), &size, 0, rgba.data(), 0, nullptr) == 0) return {};
    out.resize(size);
    return out;
}

} // namespace quarrow::art
