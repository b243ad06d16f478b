#include "core/world/compression.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace quarrow {

namespace {

constexpr uint8_t kGzipHeader[10] = {0x1F, 0x8B, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03};
constexpr uint8_t kZlibHeader[2] = {0x78, 0x9C};
constexpr int kLevel = 6;
constexpr int kWindowBits = 15;
constexpr size_t kMaxChunkIn = std::numeric_limits<uInt>::max();

void putLittle32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void putBig32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 3; i >= 0; --i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// One engine state per thread, reset between calls: setting up and tearing
// down the deflate state (about 256 KiB) per chunk cost more than packing it.
struct Deflater {
    z_stream z{};
    bool live = false;
    ~Deflater() {
        if (live) deflateEnd(&z);
    }
    bool start() {
        if (live) return deflateReset(&z) == Z_OK;
        z = {};
        live = deflateInit2(&z, kLevel, Z_DEFLATED, -kWindowBits, 8, Z_DEFAULT_STRATEGY) == Z_OK;
        return live;
    }
};

struct Inflater {
    z_stream z{};
    bool live = false;
    ~Inflater() {
        if (live) inflateEnd(&z);
    }
    bool start(int windowBits) {
        if (live) return inflateReset2(&z, windowBits) == Z_OK;
        z = {};
        live = inflateInit2(&z, windowBits) == Z_OK;
        return live;
    }
};

thread_local Deflater tDeflater;
thread_local Inflater tInflater;

} // namespace

Container containerFromSelector(uint8_t selector) {
    switch (selector) {
    case 0: return Container::Raw;
    case 1: return Container::Gzip;
    default: return Container::Zlib;
    }
}

Result<std::vector<uint8_t>> compressBuffer(Container container, std::span<const uint8_t> input) {
    if (input.size() > kMaxChunkIn) return std::unexpected(Error::StreamTooLong);
    const bool gzip = container == Container::Gzip;
    std::vector<uint8_t> out;
    out.reserve(std::max<size_t>(64, input.size() / 2) + 18);
    if (gzip) {
        out.insert(out.end(), std::begin(kGzipHeader), std::end(kGzipHeader));
    } else {
        out.insert(out.end(), std::begin(kZlibHeader), std::end(kZlibHeader));
    }

    Deflater& d = tDeflater;
    if (!d.start()) return std::unexpected(Error::OutOfMemory);
    d.z.next_in = const_cast<Bytef*>(input.data());
    d.z.avail_in = static_cast<uInt>(input.size());
    size_t head = out.size();
    out.resize(head + deflateBound(&d.z, static_cast<uLong>(input.size())));
    for (;;) {
        d.z.next_out = out.data() + head;
        d.z.avail_out = static_cast<uInt>(std::min<size_t>(out.size() - head, kMaxChunkIn));
        int rc = deflate(&d.z, Z_FINISH);
        head = static_cast<size_t>(d.z.next_out - out.data());
        if (rc == Z_STREAM_END) break;
        if (rc != Z_OK && rc != Z_BUF_ERROR) return std::unexpected(Error::WriteFailed);
        out.resize(out.size() + out.size() / 2 + 64);
    }
    out.resize(head);
    d.z.next_in = nullptr; // the caller's input is not kept past the call

    if (gzip) {
        uLong crc = crc32(0L, input.data(), static_cast<uInt>(input.size()));
        putLittle32(out, static_cast<uint32_t>(crc));
        putLittle32(out, static_cast<uint32_t>(input.size()));
    } else {
        uLong adler = adler32(1L, input.data(), static_cast<uInt>(input.size()));
        putBig32(out, static_cast<uint32_t>(adler));
    }
    return out;
}

Result<std::vector<uint8_t>> decompressBuffer(Container container, std::span<const uint8_t> input, size_t cap) {
    if (input.size() > kMaxChunkIn) return std::unexpected(Error::StreamTooLong);
    int windowBits = 0;
    switch (container) {
    case Container::Raw: windowBits = -kWindowBits; break;
    case Container::Gzip: windowBits = 16 + kWindowBits; break;
    case Container::Zlib: windowBits = kWindowBits; break;
    }
    Inflater& inf = tInflater;
    if (!inf.start(windowBits)) return std::unexpected(Error::OutOfMemory);
    inf.z.next_in = const_cast<Bytef*>(input.data());
    inf.z.avail_in = static_cast<uInt>(input.size());

    // The buffer never grows beyond cap + 1: one byte past the cap is enough
    // to know that the stream is too long.
    const size_t limit = cap == std::numeric_limits<size_t>::max() ? cap : cap + 1;
    std::vector<uint8_t> out;
    // Stored chunks unpack to about eight times their size.
    out.resize(std::min(limit, std::max<size_t>(input.size() * 8, 4096)));
    size_t produced = 0;
    for (;;) {
        if (produced == out.size()) {
            if (out.size() >= limit) return std::unexpected(Error::StreamTooLong);
            out.resize(std::min(limit, out.size() * 2));
        }
        inf.z.next_out = out.data() + produced;
        inf.z.avail_out = static_cast<uInt>(std::min(out.size() - produced, kMaxChunkIn));
        int rc = inflate(&inf.z, Z_NO_FLUSH);
        produced = static_cast<size_t>(inf.z.next_out - out.data());
        if (produced > cap) return std::unexpected(Error::StreamTooLong);
        if (rc == Z_STREAM_END) break;
        if (rc == Z_MEM_ERROR) return std::unexpected(Error::OutOfMemory);
        if (rc == Z_OK) continue;
        // Z_BUF_ERROR with output room left means the input ended early.
        if (rc == Z_BUF_ERROR && inf.z.avail_out == 0) continue;
        return std::unexpected(Error::ReadFailed);
    }
    out.resize(produced);
    out.shrink_to_fit();
    return out;
}

} // namespace quarrow
