#include "core/world/compression.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace quarrow {
namespace {

std::vector<uint8_t> sample(size_t n) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>((i * 7) ^ (i >> 5));
    return v;
}

TEST(Compression, HeadersAreFixed) {
    auto gz = compressBuffer(Container::Gzip, sample(1000));
    ASSERT_TRUE(gz.has_value());
    const std::vector<uint8_t> gzipHead = {0x1F, 0x8B, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03};
    EXPECT_TRUE(std::equal(gzipHead.begin(), gzipHead.end(), gz->begin()));
    auto z = compressBuffer(Container::Zlib, sample(1000));
    ASSERT_TRUE(z.has_value());
    EXPECT_EQ((*z)[0], 0x78);
    EXPECT_EQ((*z)[1], 0x9C);
}

TEST(Compression, EmptyInputRoundTripsWithZeroTrailer) {
    auto gz = compressBuffer(Container::Gzip, {});
    ASSERT_TRUE(gz.has_value());
    ASSERT_GE(gz->size(), 18u);
    EXPECT_TRUE(std::all_of(gz->end() - 8, gz->end(), [](uint8_t b) { return b == 0; }));
    auto back = decompressBuffer(Container::Gzip, *gz, 0);
    ASSERT_TRUE(back.has_value());
    EXPECT_TRUE(back->empty());
}

TEST(Compression, RoundTripsBothContainers) {
    for (Container c : {Container::Gzip, Container::Zlib}) {
        auto data = sample(80 * 1024);
        auto packed = compressBuffer(c, data);
        ASSERT_TRUE(packed.has_value());
        auto back = decompressBuffer(c, *packed, data.size());
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(*back, data);
    }
}

TEST(Compression, CapBoundary) {
    auto data = sample(5000);
    auto packed = compressBuffer(Container::Zlib, data);
    ASSERT_TRUE(packed.has_value());
    EXPECT_TRUE(decompressBuffer(Container::Zlib, *packed, 5000).has_value());
    auto over = decompressBuffer(Container::Zlib, *packed, 4999);
    ASSERT_FALSE(over.has_value());
    EXPECT_EQ(over.error(), Error::StreamTooLong);
}

TEST(Compression, BombStopsAtCapWhileInflating) {
    std::vector<uint8_t> zeros(64u << 20, 0); // 64 MiB of zeros packs to about 64 KiB
    auto packed = compressBuffer(Container::Zlib, zeros);
    ASSERT_TRUE(packed.has_value());
    zeros = {};
    EXPECT_LT(packed->size(), 100u * 1024);
    auto r = decompressBuffer(Container::Zlib, *packed, kStorageUnpackCap);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), Error::StreamTooLong);
}

TEST(Compression, DamagedStreamsFailWithReadFailed) {
    auto data = sample(3000);
    auto gz = *compressBuffer(Container::Gzip, data);
    auto z = *compressBuffer(Container::Zlib, data);
    auto cut = z;
    cut.pop_back();
    auto flipped = z;
    flipped.back() ^= 0x01;
    auto flippedGzipLength = gz;
    flippedGzipLength.back() ^= 0x01;
    struct Case {
        const char* name;
        Container container;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"gzip given as zlib", Container::Zlib, gz},
        {"zlib given as gzip", Container::Gzip, z},
        {"cut by one byte", Container::Zlib, cut},
        {"flipped checksum", Container::Zlib, flipped},
        {"wrong gzip length", Container::Gzip, flippedGzipLength},
        {"empty input", Container::Zlib, {}},
        {"garbage", Container::Raw, {0xFF, 0xFF, 0xFF}},
    };
    for (const auto& c : cases) {
        auto r = decompressBuffer(c.container, c.bytes, kStorageUnpackCap);
        ASSERT_FALSE(r.has_value()) << c.name;
        EXPECT_EQ(r.error(), Error::ReadFailed) << c.name;
    }
}

} // namespace
} // namespace quarrow
