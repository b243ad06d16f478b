/*
 * Pins the wire format of every packet kind and the limits the codec keeps. A table pairs one
 * record of each id with its bytes; the general tests run it through encoding, decoding, every
 * shortened prefix and a joined stream. The later tests build bytes by hand around one length,
 * count or size, to show which error comes back and, in places, how far the reader got. Small
 * helpers carry the data between the two forms, and the one that decodes a whole packet ignores
 * direction, so direction is tested through the receiving function instead.
 */
#include "net/packet_codec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "net/net_test_util.h"
#include "net/protocol_limits.h"

namespace quarrow {
namespace {

using test::hexBytes;
using test::hexText;

// The record has to be in the form decoding gives back, because it is compared both ways. A value
// that does not travel, such as a velocity on an object without an owner, would fail here.
struct WireCase {
    PacketRecord record;
    const char* hex; // the id byte and the fields in wire order
};

// One packet of every id, with values that tell the fields apart. Each case
// is built by its own small function, which keeps the compiler's work small.
using MakeWireCase = WireCase (*)();
// clang-format off
constexpr MakeWireCase kWireCases[] = {
    [] { return WireCase{NoopPacket{}, "00"}; },
    [] { return WireCase{LoginPacket{14, "Bob", 0x0102030405060708, -1}, "01 0000000E 0003 0042 006F 0062 0102030405060708 FF"}; },
    [] { return WireCase{HandshakePacket{"-"}, "02 0001 002D"}; },
    [] { return WireCase{ChatPacket{"a\xC3\xA9\xF0\x9F\x98\x80"}, "03 0004 0061 00E9 D83D DE00"}; },
    [] { return WireCase{TimeUpdatePacket{-2}, "04 FFFFFFFFFFFFFFFE"}; },
    [] { return WireCase{EntityEquipmentPacket{0x01020304, 4, -1, 0x0506}, "05 01020304 0004 FFFF 0506"}; },
    [] { return WireCase{SpawnPositionPacket{-1, 64, 300}, "06 FFFFFFFF 00000040 0000012C"}; },
    [] { return WireCase{UseEntityPacket{7, 9, static_cast<UseEntityAction>(2)}, "07 00000007 00000009 02"}; },
    [] { return WireCase{HealthUpdatePacket{-3}, "08 FFFD"}; },
    [] { return WireCase{RespawnPacket{-1}, "09 FF"}; },
    [] { return WireCase{PlayerOnGroundPacket{true}, "0A 01"}; },
    [] { return WireCase{PlayerPositionPacket{1.0, 2.5, 4.0, -0.5, true},
         "0B 3FF0000000000000 4004000000000000 4010000000000000 BFE0000000000000 01"}; },
    [] { return WireCase{PlayerLookPacket{90.0f, -45.0f, false}, "0C 42B40000 C2340000 00"}; },
    [] { return WireCase{PlayerPositionLookPacket{1.0, 2.5, 4.0, -0.5, 90.0f, -45.0f, true},
         "0D 3FF0000000000000 4004000000000000 4010000000000000 BFE0000000000000 42B40000 C2340000 01"}; },
    [] { return WireCase{DiggingPacket{DigStatus::Finished, 100, 64, -5, 1}, "0E 02 00000064 40 FFFFFFFB 01"}; },
    [] { return WireCase{PlaceBlockPacket{-1, 255, -1, 255, {0x115, 3, 1, true}}, "0F FFFFFFFF FF FFFFFFFF FF 0115 01 0003"}; },
    [] { return WireCase{HeldSlotPacket{8}, "10 0008"}; },
    [] { return WireCase{UseBedPacket{5, BedState::GoesToBed, 10, 65, 20}, "11 00000005 00 0000000A 41 00000014"}; },
    [] { return WireCase{AnimationPacket{5, AnimationKind::Swing}, "12 00000005 01"}; },
    [] { return WireCase{EntityActionPacket{5, EntityAction::StopSneaking}, "13 00000005 02"}; },
    [] { return WireCase{SpawnPlayerPacket{0x10, "Al", 32, 2048, -32, 64, -128, 0},
         "14 00000010 0002 0041 006C 00000020 00000800 FFFFFFE0 40 80 0000"}; },
    [] { return WireCase{SpawnItemPacket{0x11, 264, 3, 0, 1, 2, 3, -1, 0, 127},
         "15 00000011 0108 03 0000 00000001 00000002 00000003 FF 00 7F"}; },
    [] { return WireCase{CollectItemPacket{0x11, 0x10}, "16 00000011 00000010"}; },
    [] { return WireCase{SpawnObjectPacket{0x12, ObjectKind::Minecart, 1, 2, 3, 1, -8000, 0, 8000},
         "17 00000012 0A 00000001 00000002 00000003 00000001 E0C0 0000 1F40"}; },
    [] { return WireCase{SpawnMobPacket{0x13, 90, 4, 5, 6, 0, 64, {{0, int8_t{1}}, {16, int32_t{300}}}},
         "18 00000013 5A 00000004 00000005 00000006 00 40  00 01 50 0000012C 7F"}; },
    [] { return WireCase{SpawnPaintingPacket{0x14, "Kebab", 1, 64, -1, 2},
         "19 00000014 0005 004B 0065 0062 0061 0062 00000001 00000040 FFFFFFFF 00000002"}; },
    [] { return WireCase{ReservedInputPacket{1, 2, 3, 4, true, false}, "1B 00000001 00000002 00000003 00000004 01 00"}; },
    [] { return WireCase{EntityVelocityPacket{0x15, 1, -1, 2}, "1C 00000015 0001 FFFF 0002"}; },
    [] { return WireCase{DestroyEntityPacket{0x15}, "1D 00000015"}; },
    [] { return WireCase{EntityNoopPacket{0x16}, "1E 00000016"}; },
    [] { return WireCase{EntityMovePacket{0x17, 1, -1, 4}, "1F 00000017 01 FF 04"}; },
    [] { return WireCase{EntityLookPacket{0x17, 64, -64}, "20 00000017 40 C0"}; },
    [] { return WireCase{EntityMoveLookPacket{0x17, 1, 2, 3, 4, 5}, "21 00000017 01 02 03 04 05"}; },
    [] { return WireCase{EntityTeleportPacket{0x17, 32, 64, 96, 1, 2}, "22 00000017 00000020 00000040 00000060 01 02"}; },
    [] { return WireCase{EntityStatusPacket{0x17, EntityStatus::Hurt}, "26 00000017 02"}; },
    [] { return WireCase{AttachEntityPacket{0x17, -1}, "27 00000017 FFFFFFFF"}; },
    [] { return WireCase{EntityMetadataPacket{0x18,
                              {{0, std::string("Hi")},
                               {1, 1.0f},
                               {2, MetadataItem{-1, 7, 5}},
                               {3, MetadataVector{1, -1, 2}},
                               {4, int16_t{3}}}},
         "28 00000018  80 0002 0048 0069  61 3F800000  A2 FFFF 05 0007  C3 00000001 FFFFFFFF 00000002  24 0003  7F"}; },
    [] { return WireCase{PreChunkPacket{-1, 2, true}, "32 FFFFFFFF 00000002 01"}; },
    [] { return WireCase{MapChunkPacket{16, 0, -16, 16, 128, 16, {0x78, 0x9C, 0x03, 0x00}},
         "33 00000010 0000 FFFFFFF0 0F 7F 0F 00000004 789C0300"}; },
    [] { return WireCase{MultiBlockChangePacket{1, -1, {0x1234, 0xFFFF}, {1, 2}, {3, 4}},
         "34 00000001 FFFFFFFF 0002 1234 FFFF 01 02 03 04"}; },
    [] { return WireCase{BlockChangePacket{10, 64, -10, 1, 2}, "35 0000000A 40 FFFFFFF6 01 02"}; },
    [] { return WireCase{BlockActionPacket{10, 64, -10, 3, 24}, "36 0000000A 0040 FFFFFFF6 03 18"}; },
    [] { return WireCase{ExplosionPacket{1.0, 2.5, 4.0, 3.0f, {{1, -1, 0}, {-128, 127, 2}}},
         "3C 3FF0000000000000 4004000000000000 4010000000000000 40400000 00000002 01 FF 00 80 7F 02"}; },
    [] { return WireCase{WorldEffectPacket{2001, 1, 64, 2, 4}, "3D 000007D1 00000001 40 00000002 00000004"}; },
    [] { return WireCase{StateChangePacket{StateChangeReason::RainStarts}, "46 01"}; },
    [] { return WireCase{ThunderboltPacket{0x19, ThunderboltKind::Lightning, 32, 64, 96}, "47 00000019 01 00000020 00000040 00000060"}; },
    [] { return WireCase{OpenWindowPacket{1, WindowType::Chest, "Chest", 27}, "64 01 00 0005 4368657374 1B"}; },
    [] { return WireCase{CloseWindowPacket{1}, "65 01"}; },
    [] { return WireCase{WindowClickPacket{0, 36, 1, 5, true, {1, 0, 64, true}}, "66 00 0024 01 0005 01 0001 40 0000"}; },
    [] { return WireCase{SetSlotPacket{255, -1, {}}, "67 FF FFFF FFFF"}; },
    [] { return WireCase{WindowItemsPacket{0, {{3, 0, 2, true}, {}, {256, 5, 1, true}}}, "68 00 0003 0003 02 0000 FFFF 0100 01 0005"}; },
    [] { return WireCase{WindowProgressPacket{1, ProgressBar::FurnaceCook, 200}, "69 01 0000 00C8"}; },
    [] { return WireCase{WindowTransactionPacket{1, -3, true}, "6A 01 FFFD 01"}; },
    [] { return WireCase{UpdateSignPacket{1, 64, -1, "a", "", "bc", "d"},
         "82 00000001 0040 FFFFFFFF 0001 0061 0000 0002 0062 0063 0001 0064"}; },
    [] { return WireCase{MapDataPacket{358, 7, {1, 2, 3}}, "83 0166 0007 03 010203"}; },
    [] { return WireCase{StatisticPacket{1000, -5}, "C8 000003E8 FB"}; },
    [] { return WireCase{DisconnectPacket{"Bye"}, "FF 0003 0042 0079 0065"}; },
};
// clang-format on
static_assert(std::size(kWireCases) == kPacketKindCount);

// Not constexpr on purpose: the compiler would otherwise try to evaluate the
// whole table at compile time before giving up.
std::vector<WireCase> buildWireCases() {
    std::vector<WireCase> all;
    // Keeps the table's order, so packets joined from it later follow that order too.
    for (MakeWireCase make : kWireCases) all.push_back(make());
    return all;
}

// Built on the first call and shared by all tests after that, so callers get a const reference
// that stays valid for the whole run.
const std::vector<WireCase>& wireCases() {
    static const std::vector<WireCase> cases = buildWireCases();
    return cases;
}

std::vector<uint8_t> encoded(const PacketRecord& record) {
    std::vector<uint8_t> out;
    ByteWriter writer(out);
    auto ok = encodePacket(writer, record);
    // The error is read only when the check fails, as the streamed part of a gtest check is not
    // evaluated otherwise. The bytes are returned even then, and the caller's own comparison goes
    // on with them.
    EXPECT_TRUE(ok) << errorName(ok.error());
    return out;
}

// Decodes one whole packet, whatever its direction; the bytes must be used up exactly.
Result<PacketRecord> decodedWhole(const std::vector<uint8_t>& bytes) {
    // Reads the id first and then hands the same reader on, because decodePacket expects to stand
    // on the first field. No receiver is involved, so packets of both directions can be decoded
    // here.
    ByteReader in(bytes);
    auto id = readPacketId(in);
    if (!id) return std::unexpected(id.error());
    auto record = decodePacket(in, *id);
    // Left-over bytes count only after success; a refused packet may well stop in the middle of
    // its fields.
    if (record) {
        EXPECT_EQ(in.remaining(), 0u);
    }
    return record;
}

// Ids that travel both ways go to the client. An id that is no packet would end up with the
// server, so this is for known ids only.
PacketReceiver acceptingReceiver(PacketId id) {
    return packetDirection(id).toClient ? PacketReceiver::Client : PacketReceiver::Server;
}

// A packet built from its id byte and hand-made field bytes.
std::vector<uint8_t> packetBytes(PacketId id, std::vector<uint8_t> fields) {
    // The fields come in by value, so putting the id in front does not change the caller's copy.
    fields.insert(fields.begin(), static_cast<uint8_t>(id));
    return fields;
}

TEST(PacketCodec, EveryPacketMatchesItsWireLayoutBothWays) {
    std::set<PacketId> ids;
    for (const WireCase& c : wireCases()) {
        PacketId id = packetIdOf(c.record);
        SCOPED_TRACE(static_cast<int>(id));
        ids.insert(id);
        std::vector<uint8_t> expected = hexBytes(c.hex);
        // Compared as hex text, so a mismatch prints readable bytes.
        EXPECT_EQ(hexText(encoded(c.record)), hexText(expected));
        EXPECT_EQ(decodedWhole(expected), c.record);
    }
    // The table's size alone would not notice one id listed twice and another left out; the set
    // does.
    EXPECT_EQ(ids.size(), kPacketKindCount);
}

TEST(PacketCodec, EveryPrefixOfAPacketIsIncompleteAndConsumesNothing) {
    for (const WireCase& c : wireCases()) {
        PacketId id = packetIdOf(c.record);
        std::vector<uint8_t> bytes = hexBytes(c.hex);
        PacketReceiver receiver = acceptingReceiver(id);
        for (size_t n = 0; n < bytes.size(); ++n) {
            // Every cut, from no bytes at all to one byte short, has to give EndOfStream and no
            // other error. A caller can then tell an unfinished packet from a bad one, keep its
            // bytes and try again when more arrive.
            auto r = decodeReceivedPacket(std::span(bytes).first(n), receiver);
            EXPECT_EQ(r, std::unexpected(Error::EndOfStream)) << static_cast<int>(id) << " prefix " << n;
        }
        // With the next packet's first bytes behind it, exactly this packet is taken.
        bytes.push_back(0x00);
        bytes.push_back(0x01);
        // The two extra bytes are themselves ids of known packets, 0 and 1. The count has to leave
        // both of them unread.
        auto whole = decodeReceivedPacket(bytes, receiver);
        ASSERT_TRUE(whole) << static_cast<int>(id);
        EXPECT_EQ(whole->byteCount, bytes.size() - 2);
        EXPECT_EQ(whole->record, c.record);
    }
}

// Goes through all 256 byte values against three hand-written lists of 14, 7 and 36 ids, 57
// together. An id added to the codec has to be added to one of these lists as well.
TEST(PacketCodec, OnlyTheFiftySevenIdsArePackets) {
    const std::set<int> both{0, 1, 2, 3, 9, 10, 11, 12, 13, 18, 101, 106, 130, 255};
    const std::set<int> toServerOnly{7, 14, 15, 16, 19, 27, 102};
    const std::set<int> toClientOnly{4,  5,  6,  8,  17, 20, 21, 22, 23, 24, 25, 28, 29,  30,  31,  32,  33,  34,
                                     38, 39, 40, 50, 51, 52, 53, 54, 60, 61, 70, 71, 100, 103, 104, 105, 131, 200};
    ASSERT_EQ(both.size() + toServerOnly.size() + toClientOnly.size(), kPacketKindCount);
    for (int byte = 0; byte < 256; ++byte) {
        SCOPED_TRACE(byte);
        bool known = both.contains(byte) || toServerOnly.contains(byte) || toClientOnly.contains(byte);
        // The second byte is there to show that reading an id takes exactly one byte, also when
        // the id is unknown.
        std::vector<uint8_t> bytes{static_cast<uint8_t>(byte), 0xEE};
        ByteReader in(bytes);
        auto id = readPacketId(in);
        EXPECT_EQ(in.position(), 1u);
        // The first flag is towards the client, the second towards the server. For an unknown id
        // both are false.
        PacketDirection expected{both.contains(byte) || toClientOnly.contains(byte),
                                 both.contains(byte) || toServerOnly.contains(byte)};
        EXPECT_EQ(packetDirection(static_cast<PacketId>(byte)), expected);
        if (known) {
            EXPECT_EQ(id, static_cast<PacketId>(byte));
        } else {
            EXPECT_EQ(id, std::unexpected(Error::UnknownPacketId));
        }
    }
}

// The first two packets are complete, so it is the direction that gets them refused and not a lack
// of bytes. 0x1A and 0x38 are in neither direction and count as unknown whoever receives them, and
// empty input is merely unfinished.
TEST(PacketCodec, ReceiverRefusesPacketsOfTheOtherDirection) {
    struct Case {
        std::vector<uint8_t> bytes;
        PacketReceiver receiver;
        Error error;
    } cases[] = {
        {hexBytes("07 00000001 00000002 01"), PacketReceiver::Client, Error::WrongDirection},
        {hexBytes("04 0000000000000001"), PacketReceiver::Server, Error::WrongDirection},
        {hexBytes("1A 00"), PacketReceiver::Client, Error::UnknownPacketId},
        {hexBytes("38 00"), PacketReceiver::Server, Error::UnknownPacketId},
        {{}, PacketReceiver::Server, Error::EndOfStream},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decodeReceivedPacket(c.bytes, c.receiver), std::unexpected(c.error)) << hexText(c.bytes);
    }
}

TEST(PacketCodec, PacketsBackToBackAreTakenOneAtATime) {
    std::vector<uint8_t> stream;
    for (const WireCase& c : wireCases()) {
        // Leaves out what only a server accepts; one such packet would end the stream with
        // WrongDirection.
        if (!packetDirection(packetIdOf(c.record)).toClient) continue;
        std::vector<uint8_t> bytes = hexBytes(c.hex);
        stream.insert(stream.end(), bytes.begin(), bytes.end());
    }
    std::span<const uint8_t> rest(stream);
    size_t count = 0;
    while (!rest.empty()) {
        auto packet = decodeReceivedPacket(rest, PacketReceiver::Client);
        ASSERT_TRUE(packet) << errorName(packet.error()) << " at packet " << count;
        // The next packet is found by this count alone. If it were off by one, the following read
        // would take a field byte for an id.
        rest = rest.subspan(packet->byteCount);
        ++count;
    }
    // 14 ids that travel both ways and 36 only to the client.
    EXPECT_EQ(count, 50u);
}

// Here the bytes do not come back as they were, only the record does: 7E is read as true, and true
// is written as 01.
TEST(PacketCodec, NonZeroBoolReadsTrueAndIsWrittenAsOne) {
    auto record = decodedWhole(hexBytes("0A 7E"));
    ASSERT_TRUE(record);
    EXPECT_EQ(*record, PacketRecord{PlayerOnGroundPacket{true}});
    EXPECT_EQ(encoded(*record), hexBytes("0A 01"));
}

// An owner id of 0 or below means no owner. The fields are then 4 + 1 + 12 + 4 = 21 bytes; an
// owner adds three 16-bit velocities, which makes 27.
TEST(SpawnObject, VelocitiesTravelOnlyBehindAnOwner) {
    struct Case {
        int32_t ownerId;
        size_t fieldBytes;
    } cases[] = {{-1, 21}, {0, 21}, {1, 27}, {INT32_MAX, 27}};
    for (const Case& c : cases) {
        SpawnObjectPacket sent{1, ObjectKind::Arrow, 2, 3, 4, c.ownerId, 100, -200, 300};
        std::vector<uint8_t> bytes = encoded(sent);
        EXPECT_EQ(bytes.size(), 1 + c.fieldBytes) << c.ownerId;
        SpawnObjectPacket expected = sent;
        // Without an owner the encoder leaves the velocities out, so the decoded record has zeros
        // where 100, -200 and 300 were set.
        if (c.ownerId <= 0) expected.velocityX = expected.velocityY = expected.velocityZ = 0;
        EXPECT_EQ(decodedWhole(bytes), PacketRecord{expected}) << c.ownerId;
    }
}

TEST(MapChunk, SizesTravelMinusOneInOneByte) {
    // The three size bytes stand for 256, 1 and 128. The size field holds a single byte, so 256 is
    // kept as 0, and writing takes one off again, which turns 0 back into FF.
    auto record = decodedWhole(hexBytes("33 00000000 0000 00000000 FF 00 7F 00000000"));
    ASSERT_TRUE(record);
    const auto& chunk = std::get<MapChunkPacket>(*record);
    EXPECT_EQ(chunk.sizeX, 0);
    EXPECT_EQ(chunk.sizeY, 1);
    EXPECT_EQ(chunk.sizeZ, 128);
    EXPECT_TRUE(chunk.data.empty());
    EXPECT_EQ(encoded(*record), hexBytes("33 00000000 0000 00000000 FF 00 7F 00000000"));
}

// The announced length and the real number of data bytes are set apart from each other, so a test
// can make them disagree.
std::vector<uint8_t> mapChunkWithLength(int32_t length, size_t dataBytes) {
    std::vector<uint8_t> fields = hexBytes("00000000 0000 00000000 0F 7F 0F");
    // Writes the length high byte first. The cast to unsigned keeps the shifts plain for negative
    // lengths: -1 becomes FF FF FF FF.
    for (int shift = 24; shift >= 0; shift -= 8) fields.push_back(static_cast<uint8_t>(uint32_t(length) >> shift));
    fields.resize(fields.size() + dataBytes, 0x5A);
    return packetBytes(PacketId::MapChunk, fields);
}

TEST(MapChunk, DataLengthIsBoundedBeforeAnythingIsAllocated) {
    constexpr int32_t kMax = static_cast<int32_t>(kMaxChunkDataBytes);
    // The limit itself is still accepted, so the refusals below start exactly one byte above it.
    auto atMax = decodedWhole(mapChunkWithLength(kMax, kMaxChunkDataBytes));
    ASSERT_TRUE(atMax);
    EXPECT_EQ(std::get<MapChunkPacket>(*atMax).data.size(), kMaxChunkDataBytes);

    // One byte over the limit is refused both with no data behind it and with all of it there, so
    // the length is judged before the bytes are looked for. Only a length within the limit, 100
    // with 99 bytes, gets as far as running out of input.
    struct Case {
        int32_t length;
        size_t dataBytes;
        Error error;
    } cases[] = {
        {-1, 0, Error::NegativeLength},       {INT32_MIN, 0, Error::NegativeLength},
        {kMax + 1, 0, Error::StringTooLong},  {kMax + 1, kMaxChunkDataBytes + 1, Error::StringTooLong},
        {INT32_MAX, 0, Error::StringTooLong}, {100, 99, Error::EndOfStream},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decodedWhole(mapChunkWithLength(c.length, c.dataBytes)), std::unexpected(c.error)) << c.length;
    }
}

// Read as a signed number, FFFF would be -1. The layout is all positions, then all block ids, then
// all metadata, not entry by entry.
TEST(MultiBlockChange, CountIsUnsignedSoFFFFIs65535Entries) {
    std::vector<uint8_t> fields = hexBytes("00000003 FFFFFFFD FFFF");
    MultiBlockChangePacket expected{3, -3, {}, {}, {}};
    // Since 7 is odd, the 65535 positions are all different even after wrapping at 16 bits, so any
    // swap or shift shows.
    for (size_t i = 0; i < 65535; ++i) expected.positions.push_back(static_cast<uint16_t>(i * 7));
    for (uint16_t p : expected.positions) {
        fields.push_back(static_cast<uint8_t>(p >> 8));
        fields.push_back(static_cast<uint8_t>(p));
    }
    for (size_t i = 0; i < 65535; ++i) expected.blockIds.push_back(static_cast<uint8_t>(i));
    for (size_t i = 0; i < 65535; ++i) expected.metadata.push_back(static_cast<uint8_t>(i % 16));
    fields.insert(fields.end(), expected.blockIds.begin(), expected.blockIds.end());
    fields.insert(fields.end(), expected.metadata.begin(), expected.metadata.end());
    std::vector<uint8_t> bytes = packetBytes(PacketId::MultiBlockChange, fields);

    EXPECT_EQ(decodedWhole(bytes), PacketRecord{expected});
    EXPECT_EQ(encoded(expected), bytes);
    // One metadata byte short: nothing of the two arrays before it is kept.
    bytes.pop_back();
    EXPECT_EQ(decodedWhole(bytes), std::unexpected(Error::EndOfStream));
}

// Three doubles, the float radius and the count come first; a record is three bytes. The count
// need not agree with the bytes that follow.
std::vector<uint8_t> explosionWithCount(int32_t count, size_t recordBytes) {
    std::vector<uint8_t> fields = hexBytes("3FF0000000000000 4004000000000000 4010000000000000 40400000");
    for (int shift = 24; shift >= 0; shift -= 8) fields.push_back(static_cast<uint8_t>(uint32_t(count) >> shift));
    fields.resize(fields.size() + recordBytes, 0x01);
    return packetBytes(PacketId::Explosion, fields);
}

TEST(Explosion, RecordCountLimits) {
    constexpr int32_t kMax = kMaxExplosionRecords;
    auto atMax = decodedWhole(explosionWithCount(kMax, 3 * size_t{kMax}));
    ASSERT_TRUE(atMax);
    // The literal pins the limit at 1,048,576 records, so changing the constant alone fails here.
    EXPECT_EQ(std::get<ExplosionPacket>(*atMax).records.size(), size_t{0x100000});

    struct Case {
        int32_t count;
        Error error;
    } cases[] = {{kMax + 1, Error::StringTooLong}, {-1, Error::NegativeLength}};
    // Both inputs have bytes enough for one record more than the limit, so neither can fail for
    // want of data.
    for (const Case& c : cases) {
        // Refused right behind the count: coordinates, radius and count were read.
        std::vector<uint8_t> bytes = explosionWithCount(c.count, 3 * size_t{kMax} + 3);
        // The reader is made here rather than in the decoding helper, so that its position can be
        // seen after the failure.
        ByteReader in(bytes);
        ASSERT_EQ(readPacketId(in), PacketId::Explosion);
        EXPECT_EQ(decodePacket(in, PacketId::Explosion), std::unexpected(c.error)) << c.count;
        // 1 id byte, 24 of coordinates, 4 of radius and 4 of count: the reader stops at 33, before
        // the first record.
        EXPECT_EQ(in.position(), 1u + 3 * 8 + 4 + 4) << c.count;
    }
}

std::vector<uint8_t> windowItemsWithCount(int16_t count) {
    std::vector<uint8_t> fields{0x02, static_cast<uint8_t>(uint16_t(count) >> 8), static_cast<uint8_t>(count)};
    // At least 300 stacks follow whatever the count says. So 257 is refused for its size and -1
    // for its sign, not because the input ran out.
    for (int i = 0; i < std::max<int>(count, 300); ++i) {
        // Alternate empty and present stacks.
        std::vector<uint8_t> stack = i % 2 ? hexBytes("FFFF") : hexBytes("0004 10 0001");
        // An empty stack is the id -1 alone, two bytes; a present one has id, count and damage,
        // five bytes. Mixing them shows that each stack's length is taken from its own id.
        fields.insert(fields.end(), stack.begin(), stack.end());
    }
    return packetBytes(PacketId::WindowItems, fields);
}

TEST(WindowItems, CountLimits) {
    for (int16_t count : {int16_t{0}, int16_t{1}, int16_t{256}}) {
        std::vector<uint8_t> bytes = windowItemsWithCount(count);
        // Stacks beyond the count stay unread here, so the helper that wants every byte used up
        // would not do.
        ByteReader in(bytes);
        ASSERT_EQ(readPacketId(in), PacketId::WindowItems);
        auto record = decodePacket(in, PacketId::WindowItems);
        ASSERT_TRUE(record) << count;
        const auto& items = std::get<WindowItemsPacket>(*record).items;
        ASSERT_EQ(items.size(), size_t(count));
        if (count > 1) {
            // 0004 10 0001 on the wire is id 4, count 16, damage 1, while the struct lists damage
            // before count.
            EXPECT_EQ(items[0], (PacketItem{4, 1, 16, true}));
            EXPECT_EQ(items[1], PacketItem{});
        }
    }
    EXPECT_EQ(decodedWhole(windowItemsWithCount(257)), std::unexpected(Error::StringTooLong));
    EXPECT_EQ(decodedWhole(windowItemsWithCount(-1)), std::unexpected(Error::NegativeLength));
    // Three stacks are announced; the first two are whole and the third ends after its id.
    EXPECT_EQ(decodedWhole(hexBytes("68 00 0003 0001 01 0000 FFFF 0002")), std::unexpected(Error::EndOfStream));
}

TEST(MapData, TheLengthByteIsTheOnlyLength) {
    MapDataPacket full{358, 1, std::vector<uint8_t>(255)};
    // Counts down from 255 to 1, so neighbouring bytes differ and a shift in the data would show.
    for (size_t i = 0; i < 255; ++i) full.data[i] = static_cast<uint8_t>(255 - i);
    std::vector<uint8_t> bytes = encoded(full);
    ASSERT_EQ(bytes.size(), 1u + 2 + 2 + 1 + 255);
    // Index 5 is the length byte, behind the id byte and two 16-bit fields. 255 is the most it can
    // hold.
    EXPECT_EQ(bytes[5], 0xFF);
    EXPECT_EQ(decodedWhole(bytes), PacketRecord{full});
}

TEST(UpdateSign, FailureOnTheFourthLineKeepsNothing) {
    // Three good lines, then a fourth that fails in each way a line can.
    const std::string head = "82 00000001 0040 FFFFFFFF 0001 0061 0001 0062 0002 0063 0063 ";
    // The ways to fail: 16 characters, over the line limit and all present; a length of -16; a low
    // surrogate without its high one; and three characters announced with two there.
    struct Case {
        const char* line4;
        Error error;
    } cases[] = {
        {"0010 0061 0061 0061 0061 0061 0061 0061 0061 0061 0061 0061 0061 0061 0061 0061 0061", Error::StringTooLong},
        {"FFF0", Error::NegativeLength},
        {"0002 0064 DC00", Error::InvalidUtf16},
        {"0003 0064 0064", Error::EndOfStream},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decodedWhole(hexBytes(head + c.line4)), std::unexpected(c.error)) << c.line4;
    }
    // The same three lines with an empty fourth are accepted, which shows that the failures above
    // come from the fourth line.
    EXPECT_TRUE(decodedWhole(hexBytes(head + "0000")));
}

TEST(SpawnMob, MetadataLimitFailsThePacket) {
    std::string hex = "18 00000001 5A 00000000 00000000 00000000 00 00 ";
    // 0x80 is a string at index 0, the type in the top three bits and the index in the lower five.
    // All the strings and the end byte are present, so the number of entries is what fails.
    for (int i = 0; i < 33; ++i) hex += "80 0001 0061 "; // 33 strings, then the end
    hex += "7F";
    EXPECT_EQ(decodedWhole(hexBytes(hex)), std::unexpected(Error::StringTooLong));
}

TEST(Encoder, RefusedChatLeavesTheWriterAsItWas) {
    std::vector<uint8_t> out;
    ByteWriter writer(out);
    ASSERT_TRUE(encodePacket(writer, ChatPacket{std::string(119, 'c')}));
    const std::vector<uint8_t> before = out;
    // 120 characters are one too many. The first message is already in the same buffer, so a
    // refused packet may not leave its id or length behind it there.
    EXPECT_EQ(encodePacket(writer, ChatPacket{std::string(120, 'c')}), std::unexpected(Error::StringTooLong));
    EXPECT_EQ(out, before);
    // The id, a 16-bit length and two bytes for each of the 119 characters.
    EXPECT_EQ(out.size(), 1u + 2 + 2 * 119);
}

// Most of these would not fit their count or length: 256 data bytes would show as 0 in one byte,
// and 65536 positions as 0 in two. Block ids and metadata have no count of their own and must
// match the positions. A float, type 3, at index 31 would give 3 * 32 + 31 = 0x7F, the byte that
// ends the metadata.
TEST(Encoder, RecordsWhoseWireFormWouldBeAmbiguousAreRefused) {
    struct Case {
        const char* name;
        PacketRecord record;
        Error error;
    } cases[] = {
        {"map data over 255 bytes", MapDataPacket{1, 2, std::vector<uint8_t>(256)}, Error::MalformedPacket},
        {"block ids shorter than positions", MultiBlockChangePacket{0, 0, {1, 2}, {1}, {1, 2}}, Error::MalformedPacket},
        {"metadata longer than positions", MultiBlockChangePacket{0, 0, {1}, {1}, {1, 2}}, Error::MalformedPacket},
        {"more positions than the count holds",
         MultiBlockChangePacket{0, 0, std::vector<uint16_t>(65536), std::vector<uint8_t>(65536),
                                std::vector<uint8_t>(65536)},
         Error::MalformedPacket},
        {"metadata float at index 31", EntityMetadataPacket{1, {{31, 0.5f}}}, Error::MalformedPacket},
        {"malformed sign line", UpdateSignPacket{0, 0, 0, "a", "b", "c", "\xED\xA0\x80"}, Error::InvalidUtf8},
        {"window title over 64 bytes", OpenWindowPacket{1, WindowType::Chest, std::string(65, 't'), 27},
         Error::StringTooLong},
    };
    for (const Case& c : cases) {
        // Starts with a byte already in the buffer, so a refusal has to go back to where the
        // packet began and not just clear everything.
        std::vector<uint8_t> out{0x00};
        ByteWriter writer(out);
        EXPECT_EQ(encodePacket(writer, c.record), std::unexpected(c.error)) << c.name;
        EXPECT_EQ(out, std::vector<uint8_t>{0x00}) << c.name;
    }
}

TEST(Encoder, DecoderLimitsAreTheReceiversToEnforce) {
    // Written as they are; the receiving decoder refuses them.
    WindowItemsPacket items{0, std::vector<PacketItem>(257)};
    // The encoder accepts 257 empty stacks of two bytes, one more than the decoder takes, so a
    // successful encode does not mean that the other side will accept the packet.
    std::vector<uint8_t> bytes = encoded(items);
    EXPECT_EQ(bytes.size(), 1u + 1 + 2 + 2 * 257);
    EXPECT_EQ(decodedWhole(bytes), std::unexpected(Error::StringTooLong));
}

} // namespace
} // namespace quarrow
