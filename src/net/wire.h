// Field encodings of the game protocol: big-endian fixed fields, string16
// (UTF-16 on the wire, UTF-8 in memory), string8, item stacks and entity
// metadata lists. A packet is its fields back to back, with no length, so
// every reader must consume exactly what its writer wrote.
#pragma once

#include <bit>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "core/error.h"
#include "core/records/watched_values.h"

namespace quarrow {

// Reads from the bytes received so far. A read that needs more than remains
// fails with EndOfStream and consumes nothing.
class ByteReader {
public:
    explicit ByteReader(std::span<const uint8_t> bytes) : data(bytes) {}

    Result<std::span<const uint8_t>> take(size_t n) {
        if (n > data.size() - offset) return std::unexpected(Error::EndOfStream);
        std::span<const uint8_t> view = data.subspan(offset, n);
        offset += n;
        return view;
    }
    bool has(size_t n) const { return n <= data.size() - offset; }
    size_t position() const { return offset; }
    size_t remaining() const { return data.size() - offset; }

private:
    std::span<const uint8_t> data;
    size_t offset = 0;
};

// Appends to a byte list. Growth failure throws std::bad_alloc like any
// container; encodePacket turns it into WriteFailed.
class ByteWriter {
public:
    explicit ByteWriter(std::vector<uint8_t>& out) : bytes(out) {}

    // Room for n more bytes, to be filled by the caller.
    uint8_t* extend(size_t n) {
        size_t at = bytes.size();
        bytes.resize(at + n);
        return bytes.data() + at;
    }
    void write(std::span<const uint8_t> src) { bytes.insert(bytes.end(), src.begin(), src.end()); }
    size_t size() const { return bytes.size(); }
    // Drops what was written after `n` bytes, so a failed packet leaves nothing.
    void truncate(size_t n) { bytes.resize(n); }

private:
    std::vector<uint8_t>& bytes;
};

// The fixed-width field types of the wire.
template <typename T>
concept WireFixed = std::same_as<T, bool> || std::same_as<T, int8_t> || std::same_as<T, uint8_t> ||
    std::same_as<T, int16_t> || std::same_as<T, uint16_t> || std::same_as<T, int32_t> || std::same_as<T, int64_t> ||
    std::same_as<T, float> || std::same_as<T, double>;

namespace wire_detail {
template <size_t N> struct UnsignedOf;
template <> struct UnsignedOf<1> { using Type = uint8_t; };
template <> struct UnsignedOf<2> { using Type = uint16_t; };
template <> struct UnsignedOf<4> { using Type = uint32_t; };
template <> struct UnsignedOf<8> { using Type = uint64_t; };
} // namespace wire_detail

// A code that travels as the fixed field of its underlying type.
template <typename T>
concept WireCode = std::is_enum_v<T> && WireFixed<std::underlying_type_t<T>>;

template <WireFixed T> constexpr T loadBigEndian(const uint8_t* p) {
    if constexpr (std::same_as<T, bool>) {
        return p[0] != 0; // any non-zero byte is true
    } else {
        using U = typename wire_detail::UnsignedOf<sizeof(T)>::Type;
        U u = 0;
        for (size_t i = 0; i < sizeof(T); ++i) u = static_cast<U>((u << 8) | p[i]);
        return std::bit_cast<T>(u);
    }
}

template <WireFixed T> constexpr void storeBigEndian(uint8_t* p, T value) {
    if constexpr (std::same_as<T, bool>) {
        p[0] = value ? 1 : 0;
    } else {
        using U = typename wire_detail::UnsignedOf<sizeof(T)>::Type;
        U u = std::bit_cast<U>(value);
        for (size_t i = sizeof(T); i-- > 0;) {
            p[i] = static_cast<uint8_t>(u);
            if constexpr (sizeof(T) > 1) u = static_cast<U>(u >> 8);
        }
    }
}

template <WireFixed T> Result<T> readFixed(ByteReader& in) {
    auto bytes = in.take(sizeof(T));
    if (!bytes) return std::unexpected(bytes.error());
    return loadBigEndian<T>(bytes->data());
}

template <WireFixed T> void writeFixed(ByteWriter& out, T value) { storeBigEndian(out.extend(sizeof(T)), value); }

// An item stack inside a packet. Not present: every field zero.
struct PacketItem {
    int16_t id = 0;
    int16_t damage = 0;
    uint8_t count = 0;
    bool present = false;
    friend constexpr bool operator==(const PacketItem&, const PacketItem&) = default;
};

inline constexpr uint8_t kMetadataEnd = 0x7F;

// Text fields. Lengths are checked right after the length field, before any
// unit is read; the writers check everything before their first byte.
Result<std::string> readString16(ByteReader& in, uint16_t maxUnits);
Result<void> writeString16(ByteWriter& out, std::string_view text, uint16_t maxUnits);
Result<std::string> readString8(ByteReader& in);
Result<void> writeString8(ByteWriter& out, std::string_view text);

Result<PacketItem> readItemStack(ByteReader& in);
// A stack marked present with a negative id is written as the empty stack:
// its count and damage would follow an id that tells the reader to stop.
void writeItemStack(ByteWriter& out, const PacketItem& item);

// At most kMaxMetadataEntries entries; more fail with StringTooLong.
Result<std::vector<MetadataEntry>> readEntityMetadata(ByteReader& in);
// Checks every entry before writing: a float at index 31 would read as the
// end of the list (MalformedPacket), a string over 64 units is StringTooLong.
Result<void> writeEntityMetadata(ByteWriter& out, std::span<const MetadataEntry> entries);

} // namespace quarrow
