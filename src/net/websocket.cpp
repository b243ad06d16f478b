/*
 * Translates between WebSocket frame fields and their bytes, and builds and answers close
 * payloads. parseFrameHeader and appendFrameHeader mirror each other, both with the most
 * significant byte first. The functions share no state except the per-thread generator behind
 * newMaskKey, and none of them touches a socket.
 */
#include "net/websocket.h"

#include <random>

namespace quarrow {

namespace {

// Codes a close frame may carry (RFC 6455 section 7.4).
bool sendableCloseCode(uint16_t code) {
    if (code >= 3000 && code <= 4999) return true;
    switch (code) {
    case 1000:
    case 1001:
    case 1002:
    case 1003:
    case 1007:
    case 1008:
    case 1009:
    case 1010:
    case 1011: return true;
    // Among those refused are 1005 and 1006, which are reserved for local reporting and must not
    // appear in a frame.
    default: return false;
    }
}

} // namespace

std::optional<FrameHeader> parseFrameHeader(std::span<const uint8_t> bytes) {
    if (bytes.size() < 2) return std::nullopt;
    FrameHeader f;
    f.fin = (bytes[0] & kFrameFin) != 0;
    f.opcode = bytes[0] & 0x0F;
    const bool masked = (bytes[1] & kFrameMasked) != 0;
    f.length = bytes[1] & 0x7F;
    // 126 and 127 are markers, not lengths: the real length follows in 2 or 8 bytes.
    if (f.length >= 126) f.lengthBytes = f.length == 126 ? 2 : 8;
    const size_t size = 2 + f.lengthBytes + (masked ? 4 : 0);
    // Too few bytes is not an error; the caller retries from the same start with more. A masked
    // header with a 2-byte length needs 2 + 2 + 4 = 8.
    if (bytes.size() < size) return std::nullopt;
    if (f.lengthBytes != 0) {
        // Clears the marker before the shifts; bytes 0x01 0x2C then give 300.
        f.length = 0;
        for (size_t i = 0; i < f.lengthBytes; ++i) f.length = f.length << 8 | bytes[2 + i];
    }
    if (masked) {
        MaskKey key;
        for (size_t i = 0; i < key.size(); ++i) key[i] = bytes[2 + f.lengthBytes + i];
        f.mask = key;
    }
    return f;
}

void appendFrameHeader(std::vector<uint8_t>& out, uint8_t opcode, uint64_t length, bool fin,
                       std::optional<MaskKey> mask) {
    out.push_back(static_cast<uint8_t>((fin ? kFrameFin : 0) | opcode));
    const uint8_t maskBit = mask ? kFrameMasked : 0;
    // The shortest form that fits is used, as the protocol demands: 125 stays in the second byte,
    // 300 becomes 126, 1, 44, and 65536 takes eight bytes.
    if (length <= 125) {
        out.push_back(static_cast<uint8_t>(maskBit | length));
    } else if (length <= 0xFFFF) {
        out.push_back(maskBit | 126);
        out.push_back(static_cast<uint8_t>(length >> 8));
        out.push_back(static_cast<uint8_t>(length));
    } else {
        out.push_back(maskBit | 127);
        for (int shift = 56; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(length >> shift));
    }
    if (mask) out.insert(out.end(), mask->begin(), mask->end());
}

void applyMask(std::span<uint8_t> bytes, const MaskKey& mask, uint64_t offset) {
    // XOR undoes itself, so the same call masks and unmasks. offset is the number of payload bytes
    // already handled.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] ^= mask[(offset + i) % 4];
}

MaskKey newMaskKey() {
    // One generator per thread, seeded on first use, so concurrent senders need no lock.
    static thread_local std::mt19937 random(std::random_device{}());
    MaskKey key;
    for (uint8_t& b : key) b = static_cast<uint8_t>(random());
    return key;
}

std::string_view utf8Prefix(std::string_view text, size_t max) {
    if (text.size() <= max) return text;
    size_t end = max;
    // Step back over continuation bytes to the start of the cut character.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

std::vector<uint8_t> closePayload(uint16_t code, std::string_view reason) {
    const std::string_view kept = utf8Prefix(reason, kMaxCloseReasonBytes);
    std::vector<uint8_t> payload;
    payload.reserve(2 + kept.size());
    payload.push_back(static_cast<uint8_t>(code >> 8));
    payload.push_back(static_cast<uint8_t>(code));
    payload.insert(payload.end(), kept.begin(), kept.end());
    return payload;
}

CloseEcho closeEchoFor(std::span<const uint8_t> payload) {
    if (payload.empty()) return {};
    // One byte cannot hold a code, so the answer is a protocol error.
    if (payload.size() == 1) return {true, 1002};
    const auto code = static_cast<uint16_t>(payload[0] << 8 | payload[1]);
    // A valid code is returned as it came: 0x03 0xE8 reads as 1000 and is echoed, while 1005 is
    // answered with kCloseProtocolError.
    return {true, sendableCloseCode(code) ? code : kCloseProtocolError};
}

} // namespace quarrow
