#include "client/render/png_image.h"

#include <png.h>

namespace quarrow {

namespace {

// libpng's simplified interface keeps its error jumps inside libpng's own
// frames and reports failure by return value, so no jump ever crosses a C++
// frame of ours. The struct holds no C++ objects; png_image_free releases it.
struct PngReader {
    png_image image{};

    PngReader() { image.version = PNG_IMAGE_VERSION; }
    ~PngReader() { png_image_free(&image); }
    PngReader(const PngReader&) = delete;
    PngReader& operator=(const PngReader&) = delete;
};

} // namespace

Result<Image> decodePng(std::span<const uint8_t> bytes) {
    if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) return std::unexpected(Error::DamagedData);
    PngReader reader;
    if (png_image_begin_read_from_memory(&reader.image, bytes.data(), bytes.size()) == 0) {
        return std::unexpected(Error::DamagedData);
    }
    const uint32_t width = reader.image.width, height = reader.image.height;
    if (width == 0 || height == 0) return std::unexpected(Error::DamagedData);
    if (width > kMaxImageSide || height > kMaxImageSide) return std::unexpected(Error::Overflow);
    reader.image.format = PNG_FORMAT_RGBA;
    // Sixteen-bit samples without colour-space chunks are sRGB as 8-bit ones
    // are: scaled down, not converted from linear light.
    reader.image.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
    Image out;
    out.width = width;
    out.height = height;
    out.pixels.resize(size_t(width) * height * 4);
    if (png_image_finish_read(&reader.image, nullptr, out.pixels.data(), int32_t(width * 4), nullptr) == 0) {
        return std::unexpected(Error::DamagedData);
    }
    return out;
}

Result<std::vector<uint8_t>> encodePngRgb(std::span<const uint8_t> rgb, uint32_t width, uint32_t height,
                                          RowOrder order) {
    QUARROW_CHECK(rgb.size() == size_t(width) * height * 3, "the pixels fill the image");
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGB;
    // A negative stride walks the rows from the last one up.
    const auto stride = int32_t(width * 3);
    // The bound of the simplified writer, so that one pass writes the file.
    std::vector<uint8_t> out(PNG_IMAGE_PNG_SIZE_MAX(image));
    png_alloc_size_t size = out.size();
    const int ok = png_image_write_to_memory(&image, out.data(), &size, 0, rgb.data(),
                                             order == RowOrder::BottomFirst ? -stride : stride, nullptr);
    png_image_free(&image);
    if (ok == 0) return std::unexpected(Error::Unexpected);
    out.resize(size);
    return out;
}

} // namespace quarrow
