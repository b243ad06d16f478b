// Arbitrary bytes as a peer might send them. Read as a stream by each side of
// a connection, and as the fields of any packet whatever its direction. The
// decoder must never crash, leak or read past the input, and whatever it
// accepts must encode again into bytes that decode to the same packet.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "net/packet_codec.h"

using namespace quarrow;

namespace {

std::array<PacketId, kPacketKindCount> allPacketIds() {
    std::array<PacketId, kPacketKindCount> ids{};
    size_t n = 0;
    for (int byte = 0; byte < 256; ++byte) {
        PacketDirection d = packetDirection(static_cast<PacketId>(byte));
        if (d.toClient || d.toServer) ids[n++] = static_cast<PacketId>(byte);
    }
    if (n != kPacketKindCount) std::abort();
    return ids;
}

std::vector<uint8_t> encodeOrDie(const PacketRecord& record) {
    std::vector<uint8_t> out;
    ByteWriter writer(out);
    if (!encodePacket(writer, record)) std::abort();
    return out;
}

// Encoding a decoded record must work, and its bytes must be a fixed point:
// decoding them and encoding again gives the same bytes.
void checkReencodes(const PacketRecord& record) {
    std::vector<uint8_t> first = encodeOrDie(record);
    ByteReader in(first);
    auto id = readPacketId(in);
    if (!id || *id != packetIdOf(record)) std::abort();
    auto again = decodePacket(in, *id);
    if (!again || in.remaining() != 0) std::abort();
    if (encodeOrDie(*again) != first) std::abort();
}

void decodeStream(std::span<const uint8_t> bytes, PacketReceiver receiver) {
    while (!bytes.empty()) {
        auto packet = decodeReceivedPacket(bytes, receiver);
        if (!packet) return;
        if (packet->byteCount == 0 || packet->byteCount > bytes.size()) std::abort();
        checkReencodes(packet->record);
        bytes = bytes.subspan(packet->byteCount);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::array<PacketId, kPacketKindCount> ids = allPacketIds();
    std::span<const uint8_t> bytes(data, size);
    decodeStream(bytes, PacketReceiver::Client);
    decodeStream(bytes, PacketReceiver::Server);
    if (size > 0) {
        // The first byte picks a packet, the rest are its fields.
        ByteReader in(bytes.subspan(1));
        auto record = decodePacket(in, ids[data[0] % kPacketKindCount]);
        if (record) checkReencodes(*record);
    }
    return 0;
}
