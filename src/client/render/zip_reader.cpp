// Zip structures as the format's application note lays them out: the end
// of central directory record at the end of the file, the central directory
// it points to, and each entry's local header in front of its data. Only
// the fields needed to find and unpack one entry are read; the CRC is not
// checked and the local header's sizes are not used.
#include "client/render/zip_reader.h"

#include "core/world/compression.h"

namespace quarrow {

namespace {

constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr uint32_t kLocalSignature = 0x04034b50;
constexpr uint64_t kEndRecordBytes = 22;
constexpr uint64_t kCentralHeaderBytes = 46;
constexpr uint64_t kLocalHeaderBytes = 30;
constexpr uint64_t kMaxCommentBytes = 0xFFFF; // the comment length is a 16-bit field
constexpr uint16_t kMethodStored = 0;
constexpr uint16_t kMethodDeflated = 8;

// Callers have checked that the bytes lie inside the archive.
uint16_t le16(std::span<const uint8_t> a, uint64_t at) { return uint16_t(a[at] | a[at + 1] << 8); }
uint32_t le32(std::span<const uint8_t> a, uint64_t at) {
    return uint32_t(le16(a, at)) | uint32_t(le16(a, at + 2)) << 16;
}

// [offset, offset + length) lies inside an archive of `size` bytes.
bool inside(uint64_t offset, uint64_t length, uint64_t size) { return offset <= size && length <= size - offset; }

// The last position whose signature matches and whose comment reaches
// exactly to the end of the file.
std::optional<uint64_t> findEndRecord(std::span<const uint8_t> a) {
    const uint64_t last = a.size() - kEndRecordBytes;
    const uint64_t first = last > kMaxCommentBytes ? last - kMaxCommentBytes : 0;
    for (uint64_t p = last + 1; p-- > first;) {
        if (le32(a, p) == kEndSignature && le16(a, p + 20) == last - p) return p;
    }
    return std::nullopt;
}

Result<std::optional<std::vector<uint8_t>>> readEntry(std::span<const uint8_t> a, uint64_t header) {
    const uint16_t method = le16(a, header + 10);
    const uint64_t packedSize = le32(a, header + 20);
    const uint64_t size = le32(a, header + 24);
    const uint64_t local = le32(a, header + 42);
    if (size > kMaxZipEntryBytes) return std::unexpected(Error::StreamTooLong);
    if (!inside(local, kLocalHeaderBytes, a.size()) || le32(a, local) != kLocalSignature) {
        return std::unexpected(Error::CorruptArchive);
    }
    const uint64_t data = local + kLocalHeaderBytes + le16(a, local + 26) + le16(a, local + 28);
    if (!inside(data, packedSize, a.size())) return std::unexpected(Error::CorruptArchive);
    const auto packed = a.subspan(size_t(data), size_t(packedSize));
    switch (method) {
    case kMethodStored:
        // Stored bytes are their own size: a disagreement is a damaged directory.
        if (packedSize != size) return std::unexpected(Error::CorruptArchive);
        return std::vector<uint8_t>(packed.begin(), packed.end());
    case kMethodDeflated: {
        // Never more than the entry says it holds.
        auto bytes = decompressBuffer(Container::Raw, packed, size_t(size));
        if (!bytes) return std::unexpected(bytes.error());
        return std::move(*bytes);
    }
    default: return std::unexpected(Error::UnsupportedCompression);
    }
}

} // namespace

Result<std::optional<std::vector<uint8_t>>> zipFindEntry(std::span<const uint8_t> archive, std::string_view name) {
    if (archive.size() < kEndRecordBytes) return std::unexpected(Error::NotAnArchive);
    const auto end = findEndRecord(archive);
    if (!end) return std::unexpected(Error::NotAnArchive);
    const uint16_t entries = le16(archive, *end + 10);
    uint64_t header = le32(archive, *end + 16);
    for (uint32_t i = 0; i < entries; ++i) {
        if (!inside(header, kCentralHeaderBytes, archive.size()) || le32(archive, header) != kCentralSignature) {
            return std::unexpected(Error::CorruptArchive);
        }
        const uint64_t nameLength = le16(archive, header + 28);
        if (!inside(header + kCentralHeaderBytes, nameLength, archive.size())) {
            return std::unexpected(Error::CorruptArchive);
        }
        const auto* entryName = reinterpret_cast<const char*>(archive.data() + header + kCentralHeaderBytes);
        if (std::string_view(entryName, size_t(nameLength)) == name) return readEntry(archive, header);
        header += kCentralHeaderBytes + nameLength + le16(archive, header + 30) + le16(archive, header + 32);
    }
    return std::nullopt;
}

} // namespace quarrow
