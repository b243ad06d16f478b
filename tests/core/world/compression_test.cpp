/*
 * Checks compressBuffer and decompressBuffer through round trips, fixed header bytes, the output
 * cap and damaged input. The last argument of decompressBuffer is the most bytes it may produce:
 * going past it gives StreamTooLong, while damaged data gives ReadFailed. Direct zlib calls stand
 * at the other end in both directions, so a mistake shared by the two functions cannot cancel
 * itself out.
 */
#include "core/world/compression.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <numeric>
#include <vector>

namespace quarrow {
namespace {

std::vector<uint8_t> sample(size_t n) {
    std::vector<uint8_t> v(n);
    // The bytes depend on the index alone, so every run packs the same data. The product repeats
    // every 256 bytes and the shifted part breaks that up: for i = 40, 280 ^ 1 is 281, stored as
    // 25.
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>((i * 7) ^ (i >> 5));
    return v;
}

TEST(Compression, HeadersAreFixed) {
    auto gz = compressBuffer(Container::Gzip, sample(1000));
    ASSERT_TRUE(gz.has_value());
    // The header's time field, bytes 4 to 7, is zero, so the packed bytes do not depend on the
    // clock.
    const std::vector<uint8_t> gzipHead = {0x1F, 0x8B, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03};
    EXPECT_TRUE(std::equal(gzipHead.begin(), gzipHead.end(), gz->begin()));
    auto z = compressBuffer(Container::Zlib, sample(1000));
    ASSERT_TRUE(z.has_value());
    EXPECT_EQ((*z)[0], 0x78);
    // A zlib header read as one big-endian number must divide by 31: 0x789C is 30876, which is 996
    // times 31.
    EXPECT_EQ((*z)[1], 0x9C);
}

TEST(Compression, EmptyInputRoundTripsWithZeroTrailer) {
    auto gz = compressBuffer(Container::Gzip, {});
    ASSERT_TRUE(gz.has_value());
    // Ten header bytes and eight trailer bytes are the least a gzip stream can have; stopping here
    // also keeps end() - 8 inside the buffer.
    ASSERT_GE(gz->size(), 18u);
    // The trailer holds the checksum and the length of the unpacked data, and both are zero for no
    // data.
    EXPECT_TRUE(std::all_of(gz->end() - 8, gz->end(), [](uint8_t b) { return b == 0; }));
    // A cap of 0 still admits an empty result, since the output does not exceed it.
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
    // The cap is inclusive: 5000 bytes fit a cap of 5000, and a cap of 4999 is one short.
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
    // The refusal relies on kStorageUnpackCap being below 64 MiB; the packed size gives no hint of
    // how much will come out.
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
    // The last byte of a zlib stream belongs to its checksum, so the deflate data still unpacks
    // and only the comparison at the end can notice the change.
    flipped.back() ^= 0x01;
    auto flippedGzipLength = gz;
    // Gzip ends with the length in little-endian order, so this flips a bit in its top byte: 3000
    // becomes 3000 + 2^24 = 16780216.
    flippedGzipLength.back() ^= 0x01;
    // Raw has neither header nor checksum, so its garbage must fail in the deflate data itself:
    // 0xFF opens with block type 3, which deflate reserves.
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

// The containers stay what other programs read and write: zlib unpacks our
// streams, and we unpack zlib's (its header flags differ at other levels).
TEST(Compression, StreamsAreReadByZlibAndZlibsByUs) {
    const auto data = sample(70 * 1024);
    for (Container c : {Container::Gzip, Container::Zlib}) {
        auto packed = compressBuffer(c, data);
        ASSERT_TRUE(packed.has_value());
        z_stream z{};
        // A window of 15 bits makes zlib expect its own header; adding 16 makes it expect gzip's.
        ASSERT_EQ(inflateInit2(&z, c == Container::Gzip ? 16 + 15 : 15), Z_OK);
        // The 16 spare bytes let a stream that unpacks to too much show up as a wrong size.
        std::vector<uint8_t> back(data.size() + 16);
        z.next_in = packed->data();
        z.avail_in = static_cast<uInt>(packed->size());
        z.next_out = back.data();
        z.avail_out = static_cast<uInt>(back.size());
        EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
        back.resize(z.total_out);
        inflateEnd(&z);
        EXPECT_EQ(back, data);
    }
    for (int level : {1, 6, 9}) {
        for (Container c : {Container::Gzip, Container::Zlib}) {
            z_stream z{};
            ASSERT_EQ(deflateInit2(&z, level, Z_DEFLATED, c == Container::Gzip ? 16 + 15 : 15, 8, Z_DEFAULT_STRATEGY),
                      Z_OK);
            // The bound depends on the stream's settings, so it is asked for after deflateInit2; a
            // buffer of that size lets one deflate call finish the stream.
            std::vector<uint8_t> packed(deflateBound(&z, static_cast<uLong>(data.size())));
            z.next_in = const_cast<Bytef*>(data.data());
            z.avail_in = static_cast<uInt>(data.size());
            z.next_out = packed.data();
            z.avail_out = static_cast<uInt>(packed.size());
            ASSERT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
            packed.resize(z.total_out);
            deflateEnd(&z);
            auto back = decompressBuffer(c, packed, data.size());
            ASSERT_TRUE(back.has_value()) << level;
            EXPECT_EQ(*back, data) << level;
        }
    }
}

// A stream the first guess of the output buffer cannot hold is unpacked in
// full, up to the cap exactly; past it, it is refused however far it goes.
TEST(Compression, OutputLargerThanTheFirstGuessUpToTheCap) {
    std::vector<uint8_t> zeros(600 * 1024, 0); // packs to far less than an eighth
    auto packed = compressBuffer(Container::Zlib, zeros);
    ASSERT_TRUE(packed.has_value());
    // The test has a point only if eight times the packed size stays below the output size, so it
    // stops here otherwise.
    ASSERT_LT(packed->size() * 8, zeros.size());
    auto back = decompressBuffer(Container::Zlib, *packed, zeros.size());
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, zeros);
    auto over = decompressBuffer(Container::Zlib, *packed, zeros.size() - 1);
    ASSERT_FALSE(over.has_value());
    EXPECT_EQ(over.error(), Error::StreamTooLong);
}

} // namespace
} // namespace quarrow
