// The client's one PNG decoder (libpng), for the built-in images and for the
// images of texture packs, which are outside input: the size is read from
// the header and bounded before any pixel memory is taken, and every libpng
// failure comes back as an Error. Beside it the encoder of screenshots.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/error.h"

namespace quarrow {

inline constexpr uint32_t kMaxImageSide = 4096; // a pack image must not take more than 64 MiB of pixels

// Decoded pixels: RGBA8, row-major, width * 4 bytes a row, not premultiplied.
struct Image {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> pixels;

    const uint8_t* pixel(uint32_t x, uint32_t y) const { return &pixels[(size_t(y) * width + x) * 4]; }
};

// DamagedData for bytes that are not a whole PNG image, Overflow for an image
// wider or taller than kMaxImageSide.
Result<Image> decodePng(std::span<const uint8_t> bytes);

// RGB8 pixels, width * 3 bytes a row, as the bytes of a PNG file; the rows
// as GL reads them back (bottom first) come out upright. Unexpected when
// libpng refuses.
enum class RowOrder : bool { TopFirst, BottomFirst };
Result<std::vector<uint8_t>> encodePngRgb(std::span<const uint8_t> rgb, uint32_t width, uint32_t height,
                                          RowOrder order);

} // namespace quarrow
