// Reading, checking, decoding and encoding whole packets. Stateless: every
// call works only on the reader, writer and record it is given, so any
// number of connection threads may use it at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/error.h"
#include "net/packets.h"
#include "net/wire.h"

namespace quarrow {

// Which program may send a packet: toClient the server, toServer the client.
struct PacketDirection {
    bool toClient = false;
    bool toServer = false;
    friend constexpr bool operator==(const PacketDirection&, const PacketDirection&) = default;
};

// Takes one byte; UnknownPacketId when it is none of the 57 ids (the byte is consumed).
Result<PacketId> readPacketId(ByteReader& in);

// Both flags false for a value that is no packet id.
PacketDirection packetDirection(PacketId id);

// Decodes the fields of a packet whose id byte was already read. On failure
// nothing is kept: the error alone comes back, with the reader wherever the
// failing read stopped. EndOfStream means that the bytes ran out.
Result<PacketRecord> decodePacket(ByteReader& in, PacketId id);

// Appends the id byte and the fields. On failure the writer is left as it
// was before the call, so a refused packet never reaches the peer half
// written. The decoder's count limits are not checked here; records whose
// wire form would be ambiguous (mapData over 255 bytes, multiBlockChange
// arrays of different lengths, counts wider than their field) are refused
// with MalformedPacket.
Result<void> encodePacket(ByteWriter& out, const PacketRecord& record);

// The program that receives a stream of packets.
enum class PacketReceiver : uint8_t { Client, Server };

struct ReceivedPacket {
    PacketRecord record;
    size_t byteCount = 0; // id byte included
};

// Decodes the first packet of the bytes received so far. EndOfStream means
// that the packet is not complete yet: nothing is consumed and the same
// bytes, with more behind them, may be offered again. WrongDirection for an
// id the receiver does not accept; every other error ends the connection,
// since packets carry no length to skip by.
Result<ReceivedPacket> decodeReceivedPacket(std::span<const uint8_t> received, PacketReceiver receiver);

} // namespace quarrow
