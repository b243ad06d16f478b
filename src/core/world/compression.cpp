#include "core/world/compression.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstddef>
#include <limits>

namespace quarrow {

namespace {

constexpr uint8_t kGzipHeader[10] = {0x1F, 0x8B, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03};
constexpr uint8_t kZlibHeader[2] = {0x78, 0x9C};
constexpr int kLevel = 6;
// The gzip trailer holds the length in 32 bits; zlib streams of any length
// are fine, but one limit for both keeps the two containers alike.
constexpr size_t kMaxInput = std::numeric_limits<uint32_t>::max();

void putLittle32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void putBig32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 3; i >= 0; --i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// One engine state per thread, made on first use: the compressor's tables
// cost more to set up than packing one chunk.
struct Compressor {
    libdeflate_compressor* engine = libdeflate_alloc_compressor(kLevel);
    ~Compressor() { libdeflate_free_compressor(engine); }
};

struct Decompressor {
    libdeflate_decompressor* engine = libdeflate_alloc_decompressor();
    ~Decompressor() { libdeflate_free_decompressor(engine); }
};

thread_local Compressor tCompressor;
thread_local Decompressor tDecompressor;

libdeflate_result decompressInto(libdeflate_decompressor* d, Container container, std::span<const uint8_t> input,
                                 std::span<uint8_t> out, size_t& produced) {
    switch (container) {
    case Container::Raw:
        return libdeflate_deflate_decompress(d, input.data(), input.size(), out.data(), out.size(), &produced);
    case Container::Gzip:
        return libdeflate_gzip_decompress(d, input.data(), input.size(), out.data(), out.size(), &produced);
    case Container::Zlib:
        return libdeflate_zlib_decompress(d, input.data(), input.size(), out.data(), out.size(), &produced);
    }
    return LIBDEFLATE_BAD_DATA;
}

} // namespace

Container containerFromSelector(uint8_t selector) {
    switch (selector) {
    case 0: return Container::Raw;
    case 1: return Container::Gzip;
    default: return Container::Zlib;
    }
}

Result<std::vector<uint8_t>> compressBuffer(Container container, std::span<const uint8_t> input) {
    if (input.size() > kMaxInput) return std::unexpected(Error::StreamTooLong);
    Compressor& c = tCompressor;
    if (c.engine == nullptr) return std::unexpected(Error::OutOfMemory);
    const bool gzip = container == Container::Gzip;
    const size_t head = gzip ? sizeof kGzipHeader : sizeof kZlibHeader;
    const uint8_t* header = gzip ? kGzipHeader : kZlibHeader;
    const size_t bound = libdeflate_deflate_compress_bound(c.engine, input.size());
    std::vector<uint8_t> out;
    if (bound <= kStorageUnpackCap) {
        // Packed into this thread's buffer and copied out at its size: a
        // fresh buffer of the bound for each chunk cost more in page faults
        // than the copy. The buffer stays as large as the storage cap.
        thread_local std::vector<uint8_t> scratch;
        if (scratch.size() < bound) scratch.resize(bound);
        const size_t packed = libdeflate_deflate_compress(c.engine, input.data(), input.size(), scratch.data(), bound);
        if (packed == 0) return std::unexpected(Error::WriteFailed); // the bound always fits; a broken engine
        out.reserve(head + packed + 8);
        out.insert(out.end(), header, header + head);
        out.insert(out.end(), scratch.begin(), scratch.begin() + static_cast<std::ptrdiff_t>(packed));
    } else {
        out.resize(head + bound);
        std::copy_n(header, head, out.begin());
        const size_t packed =
            libdeflate_deflate_compress(c.engine, input.data(), input.size(), out.data() + head, out.size() - head);
        if (packed == 0) return std::unexpected(Error::WriteFailed);
        out.resize(head + packed);
    }
    if (gzip) {
        putLittle32(out, libdeflate_crc32(0, input.data(), input.size()));
        putLittle32(out, static_cast<uint32_t>(input.size()));
    } else {
        putBig32(out, libdeflate_adler32(1, input.data(), input.size()));
    }
    return out;
}

Result<std::vector<uint8_t>> decompressBuffer(Container container, std::span<const uint8_t> input, size_t cap) {
    if (input.size() > kMaxInput) return std::unexpected(Error::StreamTooLong);
    Decompressor& d = tDecompressor;
    if (d.engine == nullptr) return std::unexpected(Error::OutOfMemory);
    // The whole stream is unpacked into one buffer, which never grows past
    // the cap: a stream that does not fit the cap is refused. Up to the
    // storage cap that buffer is this thread's, as large as the cap, and the
    // result is copied out of it: stored chunks pack from eight to eighty
    // times, too widely for one guess of the size.
    if (cap <= kStorageUnpackCap) {
        thread_local std::vector<uint8_t> scratch;
        if (scratch.size() < cap) scratch.resize(cap);
        size_t produced = 0;
        const libdeflate_result r = decompressInto(d.engine, container, input, {scratch.data(), cap}, produced);
        if (r == LIBDEFLATE_INSUFFICIENT_SPACE) return std::unexpected(Error::StreamTooLong);
        if (r != LIBDEFLATE_SUCCESS) return std::unexpected(Error::ReadFailed);
        return std::vector<uint8_t>(scratch.begin(), scratch.begin() + static_cast<std::ptrdiff_t>(produced));
    }
    // Beyond it, a guess that is too small is doubled and the stream
    // unpacked again.
    std::vector<uint8_t> out(std::min(cap, std::max<size_t>(input.size() * 8, 4096)));
    for (;;) {
        size_t produced = 0;
        const libdeflate_result r = decompressInto(d.engine, container, input, out, produced);
        if (r == LIBDEFLATE_SUCCESS) {
            out.resize(produced);
            if (out.capacity() / 2 > produced) out.shrink_to_fit(); // a guess far too large is not kept
            return out;
        }
        if (r != LIBDEFLATE_INSUFFICIENT_SPACE) return std::unexpected(Error::ReadFailed);
        if (out.size() >= cap) return std::unexpected(Error::StreamTooLong);
        out.resize(out.size() > cap / 2 ? cap : out.size() * 2);
    }
}

} // namespace quarrow
