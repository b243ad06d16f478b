// Zip archives built by the tests, entry by entry, with any field of the
// central directory set wrong on purpose. Local headers, the central
// directory and the end record are laid out in that order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/world/compression.h"

namespace quarrow::test {

struct ZipEntry {
    std::string name = {};
    std::vector<uint8_t> data = {};                     // the entry's content, before deflating
    uint16_t method = 0;                                // 0 stored, 8 deflated, anything else as given
    std::optional<uint32_t> statedSize = std::nullopt;  // the central directory's uncompressed size, if not the data's
    std::optional<uint32_t> packedSize = std::nullopt;  // its compressed size, if not the real one
    std::optional<uint32_t> localOffset = std::nullopt; // its local header offset, if not the real one
    std::optional<std::vector<uint8_t>> rawPacked = std::nullopt; // the bytes stored, in place of data packed by method
    std::string extra = {};                                       // extra field bytes (central directory only)
    std::string comment = {};                                     // file comment
};

inline std::vector<uint8_t> bytesOf(std::string_view text) { return {text.begin(), text.end()}; }

// Raw deflate: the zlib stream without its two header and four trailer bytes.
inline std::vector<uint8_t> rawDeflate(const std::vector<uint8_t>& data) {
    auto zlib = compressBuffer(Container::Zlib, data);
    if (!zlib || zlib->size() < 6) return {};
    return {zlib->begin() + 2, zlib->end() - 4};
}

struct ZipLayout {
    std::optional<uint16_t> entryCount = std::nullopt;     // in the end record, if not the real count
    std::optional<uint32_t> directoryStart = std::nullopt; // in the end record, if not the real offset
    std::string archiveComment = {};
    std::optional<uint16_t> commentLength = std::nullopt; // in the end record, if not the comment's
};

class ZipWriter {
public:
    void put16(uint32_t v) {
        out.push_back(uint8_t(v));
        out.push_back(uint8_t(v >> 8));
    }
    void put32(uint32_t v) {
        put16(v & 0xFFFF);
        put16(v >> 16);
    }
    void put(std::string_view s) { out.insert(out.end(), s.begin(), s.end()); }
    void put(const std::vector<uint8_t>& b) { out.insert(out.end(), b.begin(), b.end()); }
    std::vector<uint8_t> out;
};

inline std::vector<uint8_t> buildZip(const std::vector<ZipEntry>& entries, const ZipLayout& layout = {}) {
    ZipWriter w;
    std::vector<uint32_t> offsets;
    std::vector<std::vector<uint8_t>> packed;
    for (const ZipEntry& e : entries) {
        offsets.push_back(uint32_t(w.out.size()));
        packed.push_back(e.rawPacked ? *e.rawPacked : e.method == 8 ? rawDeflate(e.data) : e.data);
        w.put32(0x04034b50);
        for (int i = 0; i < 11; ++i) w.put16(0); // version .. sizes: not read
        w.put16(uint32_t(e.name.size()));
        w.put16(0);
        w.put(e.name);
        w.put(packed.back());
    }
    const auto directory = uint32_t(w.out.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        const ZipEntry& e = entries[i];
        w.put32(0x02014b50);
        w.put16(20); // made by
        w.put16(20); // needed
        w.put16(0);  // flags
        w.put16(e.method);
        w.put32(0); // time and date
        w.put32(0); // CRC, not checked
        w.put32(e.packedSize.value_or(uint32_t(packed[i].size())));
        w.put32(e.statedSize.value_or(uint32_t(e.data.size())));
        w.put16(uint32_t(e.name.size()));
        w.put16(uint32_t(e.extra.size()));
        w.put16(uint32_t(e.comment.size()));
        w.put16(0); // disk
        w.put16(0); // internal attributes
        w.put32(0); // external attributes
        w.put32(e.localOffset.value_or(offsets[i]));
        w.put(e.name);
        w.put(e.extra);
        w.put(e.comment);
    }
    const auto directorySize = uint32_t(w.out.size()) - directory;
    w.put32(0x06054b50);
    w.put16(0);
    w.put16(0);
    w.put16(layout.entryCount.value_or(uint16_t(entries.size())));
    w.put16(layout.entryCount.value_or(uint16_t(entries.size())));
    w.put32(directorySize);
    w.put32(layout.directoryStart.value_or(directory));
    w.put16(layout.commentLength.value_or(uint16_t(layout.archiveComment.size())));
    w.put(layout.archiveComment);
    return w.out;
}

} // namespace quarrow::test
