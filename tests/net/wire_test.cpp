/*
 * Pins down the binary form of the protocol's values by comparing written bytes with hand-written
 * hex, then reading such bytes back. It goes from fixed-size numbers through the two string forms
 * to item stacks and metadata lists, which are built from them. Besides the values, the tests hold
 * the code to its behaviour on failure: which error is returned, how far the reader has moved, and
 * that a refused write leaves the output as it was. A change that alters one of these bytes or
 * positions changes what the peer sees.
 */
#include "net/wire.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/net_test_util.h"
#include "net/protocol_limits.h"

namespace quarrow {
namespace {

using test::hexBytes;

// Runs `write` on a writer over a fresh buffer and returns what was appended. An ASSERT_TRUE
// inside the callback leaves only the callback, so the caller's comparison of the bytes still runs
// after a failed write.
std::vector<uint8_t> written(auto&& write) {
    std::vector<uint8_t> out;
    ByteWriter writer(out);
    write(writer);
    return out;
}

// The bytes of a string16 with `units` copies of 'a'.
std::vector<uint8_t> asciiString16(size_t units) {
    // The length prefix counts units, not bytes, and goes high byte first: 119 units give 00 77,
    // followed by 238 bytes of text.
    std::vector<uint8_t> bytes{static_cast<uint8_t>(units >> 8), static_cast<uint8_t>(units)};
    for (size_t i = 0; i < units; ++i) {
        bytes.push_back(0);
        bytes.push_back('a');
    }
    return bytes;
}

TEST(WireFixed, BigEndianBitPatterns) {
    // The argument's type alone decides the width, hence the braced types: 2 + 4 + 8 + 4 + 8 + 1 =
    // 27 bytes here. A plain -2 would be an int and take four bytes.
    std::vector<uint8_t> out = written([](ByteWriter& w) {
        writeFixed(w, int16_t{-2});
        writeFixed(w, int32_t{0x01020304});
        writeFixed(w, int64_t{-1});
        writeFixed(w, 1.0f);
        writeFixed(w, -2.5);
        writeFixed(w, true);
    });
    EXPECT_EQ(out, hexBytes("FFFE 01020304 FFFFFFFFFFFFFFFF 3F800000 C004000000000000 01"));

    ByteReader in(out);
    EXPECT_EQ(readFixed<int16_t>(in), -2);
    EXPECT_EQ(readFixed<int32_t>(in), 0x01020304);
    EXPECT_EQ(readFixed<int64_t>(in), -1);
    EXPECT_EQ(readFixed<float>(in), 1.0f);
    EXPECT_EQ(readFixed<double>(in), -2.5);
    EXPECT_EQ(readFixed<bool>(in), true);
    // The six reads above used up all 27 bytes, so even a single byte more is refused.
    EXPECT_EQ(readFixed<uint8_t>(in), std::unexpected(Error::EndOfStream));
}

TEST(WireFixed, AnyNonZeroByteIsTrue) {
    // 2 and 0x80 would come out false if the reader tested only the lowest bit, and a comparison
    // with 1 would miss all but the first value.
    for (uint8_t byte : {1, 2, 0x80, 0xFF}) {
        std::vector<uint8_t> bytes{byte};
        ByteReader in(bytes);
        EXPECT_EQ(readFixed<bool>(in), true) << int(byte);
    }
}

TEST(WireFixed, ShortReadConsumesNothing) {
    std::vector<uint8_t> bytes = hexBytes("010203");
    ByteReader in(bytes);
    EXPECT_EQ(readFixed<int32_t>(in), std::unexpected(Error::EndOfStream));
    EXPECT_EQ(in.position(), 0u);
    // The refused four-byte read left the position at 0, so this one starts at the first byte
    // again and gets 0102, not 03.
    EXPECT_EQ(readFixed<int16_t>(in), 0x0102);
}

TEST(String16, EmptyTextIsTwoZeroBytes) {
    EXPECT_EQ(written([](ByteWriter& w) { ASSERT_TRUE(writeString16(w, "", 119)); }), hexBytes("0000"));
    std::vector<uint8_t> bytes = hexBytes("0000");
    ByteReader in(bytes);
    EXPECT_EQ(readString16(in, 119), "");
    EXPECT_EQ(in.position(), 2u);
}

TEST(String16, MixedTextRoundTripsThroughItsUnits) {
    // U+00E9 and U+20AC take one unit each, U+1F600 a surrogate pair; U+0000 is carried too.
    std::string text = std::string("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80") + '\0' + "z";
    // Seven units follow the length, the surrogate pair counting as two, so the maximum of 7 used
    // below is met exactly. The zero unit in the middle shows that the length, not a terminator,
    // ends the text.
    std::vector<uint8_t> expected = hexBytes("0007 0061 00E9 20AC D83D DE00 0000 007A");
    EXPECT_EQ(written([&](ByteWriter& w) { ASSERT_TRUE(writeString16(w, text, 7)); }), expected);
    ByteReader in(expected);
    EXPECT_EQ(readString16(in, 7), text);
}

TEST(String16, NonAsciiAtEveryOffsetOfAsciiRuns) {
    // The converters take ASCII several units at a time; a non-ASCII character
    // anywhere in or after a run must come out the same. U+00E9 differs from
    // ASCII only in its low byte, U+0100 only in its high byte.
    struct Char {
        const char* utf8;
        uint8_t high, low;
    } chars[] = {{"\xC3\xA9", 0x00, 0xE9}, {"\xC4\x80", 0x01, 0x00}};
    for (const Char& c : chars) {
        // Lengths up to 40 with the odd character at each index put it at the start, in the middle
        // and at the end of runs, whatever block size the converters work in.
        for (size_t length = 1; length <= 40; ++length) {
            for (size_t at = 0; at < length; ++at) {
                std::string text;
                for (size_t i = 0; i < length; ++i) text += i == at ? c.utf8 : "q";
                std::vector<uint8_t> bytes = written([&](ByteWriter& w) { ASSERT_TRUE(writeString16(w, text, 119)); });
                ASSERT_EQ(bytes.size(), 2 + 2 * length);
                // Both characters take one unit, so the unit at index `at` starts after the two
                // length bytes and two bytes for each unit before it: for `at` = 3 the high byte
                // is at 8 and the low byte at 9.
                EXPECT_EQ(bytes[2 + 2 * at], c.high);
                EXPECT_EQ(bytes[3 + 2 * at], c.low);
                ByteReader in(bytes);
                EXPECT_EQ(readString16(in, 119), text) << length << " " << at;
            }
        }
    }
}

TEST(String16, EveryFieldMaximumAcceptedAndOneUnitMoreRefused) {
    // The limits come from the protocol's own constants, so a changed limit is tested at its new
    // value without an edit here.
    for (uint16_t max : {kMaxPaintingTitleUnits, kMaxSignLineUnits, kMaxUserNameUnits, kMaxHandshakeUnits,
                         kMaxMetadataStringUnits, kMaxDisconnectReasonUnits, kMaxChatUnits}) {
        SCOPED_TRACE(max);
        std::vector<uint8_t> out;
        ByteWriter w(out);
        EXPECT_TRUE(writeString16(w, std::string(max, 'a'), max));
        EXPECT_EQ(out, asciiString16(max));
        out.clear();
        EXPECT_EQ(writeString16(w, std::string(max + 1, 'a'), max), std::unexpected(Error::StringTooLong));
        // The refusal comes without even the length prefix having been appended; a stray prefix
        // would shift whatever is written next.
        EXPECT_TRUE(out.empty());

        std::vector<uint8_t> atMax = asciiString16(max);
        ByteReader in(atMax);
        EXPECT_EQ(readString16(in, max), std::string(max, 'a'));

        // Refused right after the length, before any unit is read.
        std::vector<uint8_t> over = asciiString16(max + 1);
        ByteReader overIn(over);
        EXPECT_EQ(readString16(overIn, max), std::unexpected(Error::StringTooLong));
        EXPECT_EQ(overIn.position(), 2u);
    }
}

TEST(String16, CharacterAboveBmpCountsTwoUnits) {
    const std::string grin = "\xF0\x9F\x98\x80";
    std::vector<uint8_t> out;
    ByteWriter w(out);
    // The maximum is in UTF-16 units, not UTF-8 bytes: this character has four bytes but needs two
    // units, so 2 is enough and 1 is not.
    EXPECT_TRUE(writeString16(w, grin, 2));
    EXPECT_EQ(writeString16(w, grin, 1), std::unexpected(Error::StringTooLong));
    EXPECT_EQ(writeString16(w, "a" + grin, 2), std::unexpected(Error::StringTooLong));
    // Only the first write shows; the two refused ones added nothing after it.
    EXPECT_EQ(out, hexBytes("0002 D83D DE00"));
}

TEST(String16, NegativeLengthWhateverTheMaximum) {
    // The length is signed: FFFF is -1 and 8000 is -32768. With a maximum of 0xFFFF an unsigned
    // comparison would accept both, so the sign has to be checked apart from the maximum. In the
    // third case a unit follows and stays unread.
    for (const char* hex : {"FFFF", "8000", "FFFF 0061"}) {
        std::vector<uint8_t> bytes = hexBytes(hex);
        for (uint16_t max : {uint16_t{0}, uint16_t{119}, uint16_t{0xFFFF}}) {
            ByteReader in(bytes);
            EXPECT_EQ(readString16(in, max), std::unexpected(Error::NegativeLength)) << hex << " " << max;
            EXPECT_EQ(in.position(), 2u);
        }
    }
}

TEST(String16, MalformedUtf16Refused) {
    struct Case {
        const char* name;
        const char* hex;
    } cases[] = {
        {"high surrogate last", "0002 0061 D800"},
        {"lone low surrogate", "0001 DC00"},
        {"high then plain unit", "0002 D800 0041"},
        {"high then high", "0003 D800 D800 DC00"},
        {"low before high", "0002 DC00 D800"},
        {"after an ascii run", "0009 0061 0061 0061 0061 0061 0061 0061 0061 DFFF"},
    };
    // Each length matches the units that follow and is below 119, so neither the limit nor the end
    // of the bytes can cause the refusal. In "high then high" the last two units form a valid
    // pair; the first one alone is at fault.
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = hexBytes(c.hex);
        ByteReader in(bytes);
        EXPECT_EQ(readString16(in, 119), std::unexpected(Error::InvalidUtf16)) << c.name;
    }
}

TEST(String16, CutOffUnitsAreEndOfStream) {
    // Three units need six bytes but only five follow, so the input ends halfway through the third
    // unit.
    std::vector<uint8_t> bytes = hexBytes("0003 0061 0062 00");
    ByteReader in(bytes);
    EXPECT_EQ(readString16(in, 119), std::unexpected(Error::EndOfStream));
}

TEST(String16, MalformedUtf8WritesNothing) {
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {
        {"lone continuation byte", "a\x80"},        {"overlong two-byte nul", "\xC0\x80"},
        {"overlong two-byte", "\xC1\xBF"},          {"overlong three-byte", "\xE0\x80\x80"},
        {"overlong four-byte", "\xF0\x80\x80\x80"}, {"encoded surrogate", "\xED\xA0\x80"},
        {"above U+10FFFF", "\xF4\x90\x80\x80"},     {"lead byte 11111xxx", "\xF8\x88\x80\x80\x80"},
        {"cut off at the end", "ab\xE2\x82"},       {"missing continuation", "\xE2\x28\xA1"},
        {"after an ascii run", "abcdefghij\xFF"},
    };
    for (const Case& c : cases) {
        // The byte already in the buffer must survive: a refused write may neither append to
        // earlier output nor clear it.
        std::vector<uint8_t> out{0xAA};
        ByteWriter w(out);
        EXPECT_EQ(writeString16(w, c.text, 119), std::unexpected(Error::InvalidUtf8)) << c.name;
        EXPECT_EQ(out, std::vector<uint8_t>{0xAA}) << c.name;
    }
}

TEST(String8, SixtyFourBytesAcceptedSixtyFiveRefused) {
    std::vector<uint8_t> out;
    ByteWriter w(out);
    EXPECT_TRUE(writeString8(w, std::string(64, 'x')));
    // This form counts bytes, one per character here: two for the length 0x0040 and 64 of text.
    EXPECT_EQ(out.size(), 66u);
    EXPECT_EQ(out[0], 0x00);
    EXPECT_EQ(out[1], 0x40);
    ByteReader in(out);
    EXPECT_EQ(readString8(in), std::string(64, 'x'));

    out.clear();
    EXPECT_EQ(writeString8(w, std::string(65, 'x')), std::unexpected(Error::StringTooLong));
    EXPECT_TRUE(out.empty());

    std::vector<uint8_t> over = hexBytes("0041");
    // All 65 announced bytes are present, so the error can come only from the length, and the
    // position of 2 shows that the text was not touched.
    over.resize(2 + 65, 'x');
    ByteReader overIn(over);
    EXPECT_EQ(readString8(overIn), std::unexpected(Error::StringTooLong));
    EXPECT_EQ(overIn.position(), 2u);
}

TEST(String8, ReceivedMalformedUtf8RefusedWhileWritingPassesItThrough) {
    // C3 opens a two-byte character, but 28 is no continuation byte.
    std::vector<uint8_t> bytes = hexBytes("0003 41 C3 28");
    ByteReader in(bytes);
    EXPECT_EQ(readString8(in), std::unexpected(Error::InvalidUtf8Text));

    std::vector<uint8_t> out;
    ByteWriter w(out);
    EXPECT_TRUE(writeString8(w, "A\xC3\x28"));
    EXPECT_EQ(out, bytes);
}

TEST(ItemStackWire, EmptyAndPresentForms) {
    // Not present: -1 alone, whatever the other fields hold; so is a present
    // stack with a negative id, whose count and damage could not be read back.
    EXPECT_EQ(written([](ByteWriter& w) { writeItemStack(w, {7, 3, 9, false}); }), hexBytes("FFFF"));
    EXPECT_EQ(written([](ByteWriter& w) { writeItemStack(w, {-5, 3, 9, true}); }), hexBytes("FFFF"));
    // The second initialiser is the damage and the third the count, while on the wire the count
    // comes first: id 0, then 64 as the single byte 40, then -1 as FFFF. Id 0 counts as present;
    // only negative ids are empty.
    EXPECT_EQ(written([](ByteWriter& w) { writeItemStack(w, {0, -1, 64, true}); }), hexBytes("0000 40 FFFF"));

    // FFFE is -2, not the -1 the writer uses. The reader takes it as empty too and stops after the
    // id, leaving the three bytes behind it for whatever is read next.
    std::vector<uint8_t> negative = hexBytes("FFFE 0102 03");
    ByteReader in(negative);
    EXPECT_EQ(readItemStack(in), PacketItem{});
    EXPECT_EQ(in.position(), 2u);

    std::vector<uint8_t> present = hexBytes("0115 01 0003");
    ByteReader presentIn(present);
    EXPECT_EQ(readItemStack(presentIn), (PacketItem{0x115, 3, 1, true}));
}

TEST(Metadata, EmptyListIsTheTerminator) {
    EXPECT_EQ(written([](ByteWriter& w) { ASSERT_TRUE(writeEntityMetadata(w, {})); }), hexBytes("7F"));
    std::vector<uint8_t> bytes = hexBytes("7F");
    ByteReader in(bytes);
    EXPECT_EQ(readEntityMetadata(in), std::vector<MetadataEntry>{});
}

TEST(Metadata, EveryTypeWithItsHeader) {
    // The header byte holds the type in its upper three bits and the index in the lower five: a
    // short (type 1) at index 3 is 0x20 + 3 = 23, a vector (type 6) at index 31 is 0xC0 + 31 = DF.
    // Entries keep the order of the list and are not sorted by index.
    std::vector<MetadataEntry> entries{
        {0, int8_t{-1}},
        {3, int16_t{0x1234}},
        {16, int32_t{-2}},
        {30, 1.0f},
        {2, std::string("Hi")},
        {12, MetadataItem{-1, 7, 5}},
        {31, MetadataVector{1, -1, 2}},
    };
    // The item at AC has id -1 and still carries its count and damage, unlike an item stack, where
    // a negative id stands alone.
    std::vector<uint8_t> expected = hexBytes("00 FF  23 1234  50 FFFFFFFE  7E 3F800000  82 0002 0048 0069  AC FFFF 05 "
                                             "0007  DF 00000001 FFFFFFFF 00000002  7F");
    EXPECT_EQ(written([&](ByteWriter& w) { ASSERT_TRUE(writeEntityMetadata(w, entries)); }), expected);
    ByteReader in(expected);
    EXPECT_EQ(readEntityMetadata(in), entries);
    EXPECT_EQ(in.remaining(), 0u);
}

TEST(Metadata, TypeSevenRefusedAfterAString) {
    // E1 is 111 00001 in binary: type 7 at index 1. It is met as a header only if the string entry
    // before it was consumed to its last byte.
    std::vector<uint8_t> bytes = hexBytes("80 0003 0061 0062 0063  E1 00");
    ByteReader in(bytes);
    EXPECT_EQ(readEntityMetadata(in), std::unexpected(Error::UnknownMetadataType));
}

TEST(Metadata, ThirtyTwoEntriesAcceptedThirtyThreeRefused) {
    auto list = [](size_t n) {
        std::vector<uint8_t> bytes;
        for (size_t i = 0; i < n; ++i) {
            // The mask keeps the type bits at 0, so each entry is one header and one value byte.
            // Without it the 33rd entry, i = 32, would become 0x20, a short at index 0 that needs
            // two value bytes; with it, index 0 simply comes a second time.
            bytes.push_back(static_cast<uint8_t>(i & 0x1F)); // byte at index i
            bytes.push_back(static_cast<uint8_t>(i));
        }
        bytes.push_back(kMetadataEnd);
        return bytes;
    };
    std::vector<uint8_t> atLimit = list(kMaxMetadataEntries);
    ByteReader in(atLimit);
    auto entries = readEntityMetadata(in);
    ASSERT_TRUE(entries);
    EXPECT_EQ(entries->size(), kMaxMetadataEntries);

    std::vector<uint8_t> over = list(kMaxMetadataEntries + 1);
    ByteReader overIn(over);
    EXPECT_EQ(readEntityMetadata(overIn), std::unexpected(Error::StringTooLong));
}

TEST(Metadata, WriterRefusesWhatCouldNotBeReadBackAndWritesNothing) {
    struct Case {
        const char* name;
        std::vector<MetadataEntry> entries;
        Error error;
    } cases[] = {
        // Type 3 at index 31 is the byte 0x7F, which ends the list.
        {"float at index 31", {{0, int8_t{1}}, {31, 2.0f}}, Error::MalformedPacket},
        {"string over 64 units", {{0, int8_t{1}}, {1, std::string(65, 's')}}, Error::StringTooLong},
        {"malformed string", {{1, std::string("\xC0\x80")}}, Error::InvalidUtf8},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> out;
        ByteWriter w(out);
        EXPECT_EQ(writeEntityMetadata(w, c.entries), std::unexpected(c.error)) << c.name;
        // In the first two cases a valid entry comes before the bad one, and it must not be left
        // in the output either.
        EXPECT_TRUE(out.empty()) << c.name;
    }
}

} // namespace
} // namespace quarrow
