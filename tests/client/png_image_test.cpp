// The PNG decoder takes outside input (texture packs): whole images come back
// as RGBA8, anything else as an error, and no size is trusted before it is
// bounded.
#include <gtest/gtest.h>
#include <png.h>

#include <string>
#include <vector>

#include "client/render/png_image.h"

namespace quarrow {
namespace {

std::vector<uint8_t> pngOf(uint32_t width, uint32_t height, uint32_t format, const std::vector<uint8_t>& pixels) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = width;
    png.height = height;
    png.format = format;
    png_alloc_size_t size = 0;
    EXPECT_NE(png_image_write_to_memory(&png, nullptr, &size, 0, pixels.data(), 0, nullptr), 0);
    std::vector<uint8_t> out(size);
    EXPECT_NE(png_image_write_to_memory(&png, out.data(), &size, 0, pixels.data(), 0, nullptr), 0);
    out.resize(size);
    return out;
}

// The PNG chunk checksum (the CRC-32 of ISO 3309).
uint32_t chunkCrc(const uint8_t* bytes, size_t n) {
    uint32_t c = 0xffffffffu;
    for (size_t i = 0; i < n; ++i) {
        c ^= bytes[i];
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
    }
    return c ^ 0xffffffffu;
}

TEST(PngImage, DecodesRgbaAsWritten) {
    const std::vector<uint8_t> pixels = {255, 0,  0,  255, 0, 255, 0, 128, 0,   0,   255, 0,
                                         10,  20, 30, 40,  1, 2,   3, 4,   250, 251, 252, 253};
    const auto image = decodePng(pngOf(3, 2, PNG_FORMAT_RGBA, pixels));
    ASSERT_TRUE(image) << errorName(image.error());
    EXPECT_EQ(image->width, 3u);
    EXPECT_EQ(image->height, 2u);
    EXPECT_EQ(image->pixels, pixels);
}

TEST(PngImage, GreyImagesBecomeOpaqueRgba) {
    const auto image = decodePng(pngOf(2, 1, PNG_FORMAT_GRAY, {7, 200}));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixels, (std::vector<uint8_t>{7, 7, 7, 255, 200, 200, 200, 255}));
}

// One pixel of 16-bit grey and alpha (0x1234, 0xffff) with no colour-space
// chunk: scaled to 8 bits like any sRGB sample, not treated as linear light.
TEST(PngImage, SixteenBitSamplesAreScaledDown) {
    const std::vector<uint8_t> png = {
        0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
        0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x10, 0x04, 0x00, 0x00, 0x00, 0xe5, 0x8c, 0xd0, 0x41, 0x00, 0x00, 0x00,
        0x0d, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0x10, 0x32, 0xf9, 0xff, 0x1f, 0x00, 0x03, 0xe6, 0x02, 0x45,
        0x2e, 0x42, 0x96, 0x75, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
    const auto image = decodePng(png);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixels, (std::vector<uint8_t>{0x12, 0x12, 0x12, 0xff}));
}

TEST(PngImage, BoundsTheSizeFromTheHeader) {
    EXPECT_TRUE(decodePng(pngOf(kMaxImageSide, 1, PNG_FORMAT_GRAY, std::vector<uint8_t>(kMaxImageSide))));
    const auto wide = decodePng(pngOf(kMaxImageSide + 1, 1, PNG_FORMAT_GRAY, std::vector<uint8_t>(kMaxImageSide + 1)));
    ASSERT_FALSE(wide);
    EXPECT_EQ(wide.error(), Error::Overflow);
    const auto tall = decodePng(pngOf(1, kMaxImageSide + 1, PNG_FORMAT_GRAY, std::vector<uint8_t>(kMaxImageSide + 1)));
    ASSERT_FALSE(tall);
    EXPECT_EQ(tall.error(), Error::Overflow);
}

// A header that claims 1,000,000 by 1,000,000 pixels is refused before any
// pixel memory is taken (the rest of the file is missing anyway).
TEST(PngImage, RefusesAHugeHeaderWithoutReadingOn) {
    std::vector<uint8_t> png = pngOf(1, 1, PNG_FORMAT_GRAY, {0});
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) png[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
    };
    put32(16, 1000000);
    put32(20, 1000000);
    put32(29, chunkCrc(&png[12], 17)); // a valid header checksum
    const auto image = decodePng(png);
    ASSERT_FALSE(image);
    EXPECT_EQ(image.error(), Error::Overflow);
}

TEST(PngImage, RefusesWhatIsNotAWholeImage) {
    const std::vector<uint8_t> good = pngOf(8, 8, PNG_FORMAT_RGBA, std::vector<uint8_t>(8 * 8 * 4, 0x5a));
    ASSERT_TRUE(decodePng(good));
    std::vector<uint8_t> badCrc = good;
    badCrc[30] ^= 0xff; // inside IHDR's checksum
    std::vector<uint8_t> badData = good;
    for (size_t i = 41; i < good.size() - 16; ++i) badData[i] ^= 0x5a; // the compressed pixels
    const std::string text = "hello, this is not an image";
    const std::vector<std::pair<std::string, std::vector<uint8_t>>> cases = {
        {"empty", {}},
        {"signature only", {good.begin(), good.begin() + 8}},
        {"header only", {good.begin(), good.begin() + 33}},
        {"cut in half", {good.begin(), good.begin() + std::ptrdiff_t(good.size() / 2)}},
        {"bad header checksum", badCrc},
        {"scrambled pixels", badData},
        {"text", {text.begin(), text.end()}},
    };
    for (const auto& [name, bytes] : cases) {
        const auto image = decodePng(bytes);
        ASSERT_FALSE(image) << name;
        EXPECT_EQ(image.error(), Error::DamagedData) << name;
    }
}

} // namespace
} // namespace quarrow
