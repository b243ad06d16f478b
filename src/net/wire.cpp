/*
 * Converts strings, item stacks and metadata lists between memory and wire bytes. Each UTF-16
 * conversion runs in two passes: the first validates the text and counts its size in the other
 * encoding, the second fills a buffer of exactly that size without checking anything, so it must
 * only see input the first has accepted. Readers return the first error they meet, and the fields
 * read before it stay consumed. The string and metadata writers finish their checks before the
 * first byte goes out, so bad text or a bad entry leaves the output as it was.
 */
#include "net/wire.h"

#include <algorithm>
#include <bit>
#include <climits>

#include "net/protocol_limits.h"

namespace quarrow {

namespace {

// Lies above U+10FFFF, so no decoded character can equal it.
constexpr uint32_t kInvalidCodePoint = 0xFFFFFFFF;

// Goes through memcpy because p may have any alignment. The caller must know that eight bytes are
// readable; the loops below test that before each load.
uint64_t load64(const uint8_t* p) {
    uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// The high bit of every byte: any set bit means a byte outside ASCII.
constexpr uint64_t kUtf8HighBits = 0x8080808080808080;
// Four big-endian UTF-16 units, loaded in host order, are ASCII when each
// high byte is zero and each low byte is below 0x80.
constexpr uint64_t kUtf16NonAscii =
    std::endian::native == std::endian::little ? 0x80FF80FF80FF80FF : 0xFF80FF80FF80FF80;

// Decodes the well-formed UTF-8 sequence at s[i] (Unicode's table of
// well-formed byte sequences: no overlong form, no surrogate, nothing above
// U+10FFFF, nothing cut off) and moves i past it; kInvalidCodePoint otherwise.
uint32_t nextCodePoint(const uint8_t* s, size_t n, size_t& i) {
    uint8_t lead = s[i];
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    size_t length;
    uint8_t lo = 0x80, hi = 0xBF; // allowed range of the second byte
    uint32_t cp;
    // C0 and C1 are left out because they could only start overlong two-byte forms of ASCII
    // characters.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        cp = lead & 0x0F;
        // After E0, a second byte below A0 would spell a value under 0x800, which fits in two
        // bytes. After ED, one above 9F would spell a surrogate, D800 to DFFF.
        if (lead == 0xE0) lo = 0xA0;
        if (lead == 0xED) hi = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        cp = lead & 0x07;
        // After F0, a second byte below 90 would give a value under 0x10000; after F4, one above
        // 8F would pass U+10FFFF.
        if (lead == 0xF0) lo = 0x90;
        if (lead == 0xF4) hi = 0x8F;
    } else {
        return kInvalidCodePoint;
    }
    // Has to come before s[i + 1] is read. Callers guarantee i < n, so the subtraction cannot
    // wrap. On failure i stays where it was.
    if (length > n - i) return kInvalidCodePoint;
    if (s[i + 1] < lo || s[i + 1] > hi) return kInvalidCodePoint;
    // Each continuation byte adds six bits. For E2 82 AC, cp goes from 0x2 to 0x82 to 0x20AC.
    for (size_t k = 1; k < length; ++k) {
        uint8_t c = s[i + k];
        if ((c & 0xC0) != 0x80) return kInvalidCodePoint;
        cp = (cp << 6) | (c & 0x3F);
    }
    i += length;
    return cp;
}

bool isWellFormedUtf8(std::span<const uint8_t> bytes) {
    const uint8_t* s = bytes.data();
    size_t n = bytes.size(), i = 0;
    while (i < n) {
        while (i + 8 <= n && (load64(s + i) & kUtf8HighBits) == 0) i += 8;
        // The fast loop may stop exactly at the end, and nextCodePoint reads s[i] without a bounds
        // test.
        if (i >= n) break;
        if (nextCodePoint(s, n, i) == kInvalidCodePoint) return false;
    }
    return true;
}

// UTF-16 units of well-formed UTF-8 text, or InvalidUtf8.
Result<size_t> utf16Length(std::string_view text) {
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    size_t n = text.size(), i = 0, units = 0;
    while (i < n) {
        // Eight ASCII bytes are eight units, so a plain run is counted without decoding.
        while (i + 8 <= n && (load64(s + i) & kUtf8HighBits) == 0) {
            i += 8;
            units += 8;
        }
        if (i >= n) break;
        uint32_t cp = nextCodePoint(s, n, i);
        if (cp == kInvalidCodePoint) return std::unexpected(Error::InvalidUtf8);
        // A character above 0xFFFF needs a surrogate pair, hence two units.
        units += cp > 0xFFFF ? 2 : 1;
    }
    return units;
}

// Writes the low sixteen bits, high byte first, and returns the position after them so that calls
// can be chained.
uint8_t* putUnit(uint8_t* p, uint32_t unit) {
    p[0] = static_cast<uint8_t>(unit >> 8);
    p[1] = static_cast<uint8_t>(unit);
    return p + 2;
}

// Converts text that utf16Length accepted.
void encodeUtf16(std::string_view text, uint8_t* p) {
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    size_t n = text.size(), i = 0;
    while (i < n) {
        if (s[i] < 0x80) {
            p[0] = 0;
            p[1] = s[i++];
            p += 2;
            continue;
        }
        // The result needs no test here: utf16Length has already decoded the same bytes with the
        // same function.
        uint32_t cp = nextCodePoint(s, n, i);
        if (cp > 0xFFFF) {
            // U+1F600 becomes 0xF600; its top ten bits, 0x3D, give D83D and its low ten, 0x200,
            // give DE00.
            cp -= 0x10000;
            p = putUnit(p, 0xD800 + (cp >> 10));
            p = putUnit(p, 0xDC00 + (cp & 0x3FF));
        } else {
            p = putUnit(p, cp);
        }
    }
}

bool isHighSurrogate(uint32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool isLowSurrogate(uint32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// UTF-8 size of big-endian UTF-16 units, or InvalidUtf16.
Result<size_t> utf8Length(std::span<const uint8_t> units) {
    const uint8_t* s = units.data();
    // i and n count units, not bytes, which is why the loads use 2 * i.
    size_t n = units.size() / 2, i = 0, bytes = 0;
    while (i < n) {
        while (i + 4 <= n && (load64(s + 2 * i) & kUtf16NonAscii) == 0) {
            i += 4;
            bytes += 4;
        }
        if (i >= n) break;
        uint32_t u = loadBigEndian<uint16_t>(s + 2 * i);
        if (u < 0x80) {
            bytes += 1;
        } else if (u < 0x800) {
            bytes += 2;
        } else if (isHighSurrogate(u)) {
            // A high half must be followed at once by a low half. The bounds test stands first so
            // that a high half at the very end is refused without reading past it.
            if (i + 1 >= n || !isLowSurrogate(loadBigEndian<uint16_t>(s + 2 * i + 2)))
                return std::unexpected(Error::InvalidUtf16);
            bytes += 4;
            // Skips the low half; the increment at the end of the loop skips the high one.
            ++i;
        } else if (isLowSurrogate(u)) {
            return std::unexpected(Error::InvalidUtf16);
        } else {
            bytes += 3;
        }
        ++i;
    }
    return bytes;
}

// Converts units that utf8Length accepted.
void decodeUtf16(std::span<const uint8_t> units, char* out) {
    const uint8_t* s = units.data();
    size_t n = units.size() / 2;
    // Captures the pointer by reference, so each call stores one byte and moves out forward.
    auto put = [&out](uint32_t b) { *out++ = static_cast<char>(static_cast<uint8_t>(b)); };
    for (size_t i = 0; i < n; ++i) {
        uint32_t u = loadBigEndian<uint16_t>(s + 2 * i);
        if (u < 0x80) {
            put(u);
        } else if (u < 0x800) {
            put(0xC0 | (u >> 6));
            put(0x80 | (u & 0x3F));
        } else if (isHighSurrogate(u)) {
            // Read without a bounds test, since utf8Length has refused any high half that has no
            // partner.
            uint32_t low = loadBigEndian<uint16_t>(s + 2 * i + 2);
            // Reverses the split in encodeUtf16: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
            // 0x1F600, written below as F0 9F 98 80.
            uint32_t cp = 0x10000 + ((u & 0x3FF) << 10) + (low & 0x3FF);
            put(0xF0 | (cp >> 18));
            put(0x80 | ((cp >> 12) & 0x3F));
            put(0x80 | ((cp >> 6) & 0x3F));
            put(0x80 | (cp & 0x3F));
            ++i;
        } else {
            put(0xE0 | (u >> 12));
            put(0x80 | ((u >> 6) & 0x3F));
            put(0x80 | (u & 0x3F));
        }
    }
}

// The type is the top three bits of an entry's header, so it can be 0 to 7; 7 has no case and ends
// in UnknownMetadataType. The case numbers must agree with what entry.type() gives the writer.
Result<MetadataValue> readMetadataValue(ByteReader& in, uint8_t type) {
    auto lift = [](auto r) -> Result<MetadataValue> {
        if (!r) return std::unexpected(r.error());
        return MetadataValue{std::move(*r)};
    };
    switch (type) {
    case 0: return lift(readFixed<int8_t>(in));
    case 1: return lift(readFixed<int16_t>(in));
    case 2: return lift(readFixed<int32_t>(in));
    case 3: return lift(readFixed<float>(in));
    case 4: return lift(readString16(in, kMaxMetadataStringUnits));
    case 5: {
        auto bytes = in.take(5);
        if (!bytes) return std::unexpected(bytes.error());
        const uint8_t* p = bytes->data();
        // On the wire the count sits between the two shorts: id in bytes 0 and 1, count in byte 2,
        // damage in bytes 3 and 4.
        return MetadataItem{loadBigEndian<int16_t>(p), loadBigEndian<int16_t>(p + 3), p[2]};
    }
    case 6: {
        auto bytes = in.take(12);
        if (!bytes) return std::unexpected(bytes.error());
        const uint8_t* p = bytes->data();
        return MetadataVector{loadBigEndian<int32_t>(p), loadBigEndian<int32_t>(p + 4), loadBigEndian<int32_t>(p + 8)};
    }
    }
    return std::unexpected(Error::UnknownMetadataType);
}

Result<void> checkMetadataEntry(const MetadataEntry& entry) {
    // Type 3 with index 31 makes the header (3 << 5) | 31 = 0x7F, which is kMetadataEnd. The index
    // is masked as the writer masks it, so 63 is refused as well.
    if (entry.type() == MetadataType::Float && (entry.index & 0x1F) == 0x1F)
        return std::unexpected(Error::MalformedPacket);
    if (const auto* text = std::get_if<std::string>(&entry.value)) {
        // writeString16 would find the same errors, but only after earlier entries had been
        // written.
        auto units = utf16Length(*text);
        if (!units) return std::unexpected(units.error());
        if (*units > kMaxMetadataStringUnits) return std::unexpected(Error::StringTooLong);
    }
    return kOk;
}

// Visitor for the value of one entry. Widths come from the types of the fields and the order from
// the calls, so both must stay in step with readMetadataValue.
struct MetadataValueWriter {
    ByteWriter& out;
    template <WireFixed T> Result<void> operator()(T v) {
        writeFixed(out, v);
        return kOk;
    }
    Result<void> operator()(const std::string& v) { return writeString16(out, v, kMaxMetadataStringUnits); }
    Result<void> operator()(const MetadataItem& v) {
        writeFixed(out, v.id);
        writeFixed(out, v.count);
        writeFixed(out, v.damage);
        return kOk;
    }
    Result<void> operator()(const MetadataVector& v) {
        writeFixed(out, v.x);
        writeFixed(out, v.y);
        writeFixed(out, v.z);
        return kOk;
    }
};

} // namespace

Result<std::string> readString16(ByteReader& in, uint16_t maxUnits) {
    auto length = readFixed<int16_t>(in);
    if (!length) return std::unexpected(length.error());
    if (*length < 0) return std::unexpected(Error::NegativeLength);
    if (*length > maxUnits) return std::unexpected(Error::StringTooLong);
    if (*length == 0) return std::string{};
    auto units = in.take(2 * static_cast<size_t>(*length));
    if (!units) return std::unexpected(units.error());
    // Measuring first lets the string be allocated once at its final size, and makes decodeUtf16
    // safe to run on it.
    auto bytes = utf8Length(*units);
    if (!bytes) return std::unexpected(bytes.error());
    std::string text(*bytes, '\0');
    decodeUtf16(*units, text.data());
    return text;
}

Result<void> writeString16(ByteWriter& out, std::string_view text, uint16_t maxUnits) {
    auto units = utf16Length(text);
    if (!units) return std::unexpected(units.error());
    // The length field is signed: a larger maximum would announce a negative length.
    size_t limit = std::min<size_t>(maxUnits, INT16_MAX);
    if (*units > limit) return std::unexpected(Error::StringTooLong);
    // The text "A" takes four bytes: 00 01 for the unit count, then 00 41. The pointer holds only
    // until the writer grows again.
    uint8_t* p = out.extend(2 + 2 * *units);
    storeBigEndian(p, static_cast<int16_t>(*units));
    encodeUtf16(text, p + 2);
    return kOk;
}

// The length counts bytes, not characters or UTF-16 units, and the bytes are copied unchanged once
// they prove well formed.
Result<std::string> readString8(ByteReader& in) {
    auto length = readFixed<uint16_t>(in);
    if (!length) return std::unexpected(length.error());
    if (*length > kMaxString8Bytes) return std::unexpected(Error::StringTooLong);
    auto bytes = in.take(*length);
    if (!bytes) return std::unexpected(bytes.error());
    if (!isWellFormedUtf8(*bytes)) return std::unexpected(Error::InvalidUtf8Text);
    return std::string(bytes->begin(), bytes->end());
}

Result<void> writeString8(ByteWriter& out, std::string_view text) {
    if (text.size() > kMaxString8Bytes) return std::unexpected(Error::StringTooLong);
    writeFixed(out, static_cast<uint16_t>(text.size()));
    out.write({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
    return kOk;
}

Result<PacketItem> readItemStack(ByteReader& in) {
    auto id = readFixed<int16_t>(in);
    if (!id) return std::unexpected(id.error());
    // A negative id is the whole encoding of an empty stack; reading on would eat the next field.
    if (*id < 0) return PacketItem{};
    auto rest = in.take(3);
    if (!rest) return std::unexpected(rest.error());
    // The wire has count before damage, while PacketItem declares damage before count.
    return PacketItem{*id, loadBigEndian<int16_t>(rest->data() + 1), (*rest)[0], true};
}

void writeItemStack(ByteWriter& out, const PacketItem& item) {
    if (!item.present || item.id < 0) {
        writeFixed(out, int16_t{-1});
        return;
    }
    // Two bytes of id, one of count, two of damage: id 276, count 1, damage 0 is 01 14 01 00 00.
    uint8_t* p = out.extend(5);
    storeBigEndian(p, item.id);
    p[2] = item.count;
    storeBigEndian(p + 3, item.damage);
}

Result<std::vector<MetadataEntry>> readEntityMetadata(ByteReader& in) {
    std::vector<MetadataEntry> entries;
    for (;;) {
        auto header = readFixed<uint8_t>(in);
        if (!header) return std::unexpected(header.error());
        // Tested before the header is split, because 0x7F would otherwise pass for a float at
        // index 31.
        if (*header == kMetadataEnd) return entries;
        // Comes after the end test, so a list of exactly the maximum length is still accepted.
        if (entries.size() == kMaxMetadataEntries) return std::unexpected(Error::StringTooLong);
        auto value = readMetadataValue(in, static_cast<uint8_t>(*header >> 5));
        if (!value) return std::unexpected(value.error());
        // A header of 0x86 means type 4, a string, at index 6.
        entries.push_back({static_cast<uint8_t>(*header & 0x1F), std::move(*value)});
    }
}

Result<void> writeEntityMetadata(ByteWriter& out, std::span<const MetadataEntry> entries) {
    // A separate pass, so that a bad entry late in the list is found before the earlier ones are
    // written.
    for (const MetadataEntry& entry : entries) {
        if (auto ok = checkMetadataEntry(entry); !ok) return ok;
    }
    for (const MetadataEntry& entry : entries) {
        writeFixed(out, static_cast<uint8_t>((static_cast<uint8_t>(entry.type()) << 5) | (entry.index & 0x1F)));
        if (auto ok = std::visit(MetadataValueWriter{out}, entry.value); !ok) return ok;
    }
    writeFixed(out, kMetadataEnd);
    return kOk;
}

} // namespace quarrow
