// WebSocket frames (RFC 6455 section 5), for either end of the connection:
// their headers read and written, masking, and the close frame's payload.
// A client masks every frame it sends and a server none; the opening
// handshake is each side's own business.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace quarrow {

// Opcodes (RFC 6455 section 5.2).
inline constexpr uint8_t kOpContinuation = 0x0;
inline constexpr uint8_t kOpText = 0x1;
inline constexpr uint8_t kOpBinary = 0x2;
inline constexpr uint8_t kOpClose = 0x8;
inline constexpr uint8_t kOpPing = 0x9;
inline constexpr uint8_t kOpPong = 0xA;

inline constexpr uint8_t kFrameFin = 0x80;
inline constexpr uint8_t kFrameMasked = 0x80;

// Close codes (RFC 6455 section 7.4.1).
inline constexpr uint16_t kCloseNormal = 1000;
inline constexpr uint16_t kCloseGoingAway = 1001;
inline constexpr uint16_t kCloseProtocolError = 1002;
inline constexpr uint16_t kClosePolicy = 1008;
inline constexpr uint16_t kCloseTooBig = 1009;

// RFC 6455 section 5.5: control frames carry at most 125 bytes.
inline constexpr size_t kMaxControlPayloadBytes = 125;
// Text after the two code bytes of a close frame: 125 - 2.
inline constexpr size_t kMaxCloseReasonBytes = kMaxControlPayloadBytes - 2;
// The longest header: two bytes, an eight-byte length and a mask.
inline constexpr size_t kMaxFrameHeaderBytes = 14;

using MaskKey = std::array<uint8_t, 4>;

struct FrameHeader {
    bool fin = true;
    uint8_t opcode = kOpBinary;
    uint8_t lengthBytes = 0; // the extended length's width: 0, 2 or 8
    uint64_t length = 0;
    std::optional<MaskKey> mask;
    size_t size() const { return 2 + lengthBytes + (mask ? 4 : 0); }
    bool control() const { return (opcode & 0x08) != 0; }
};

// The header at the start of `bytes`; none while it has not all come.
std::optional<FrameHeader> parseFrameHeader(std::span<const uint8_t> bytes);

// The header of one frame with the shortest length form; unmasked when no
// key is given.
void appendFrameHeader(std::vector<uint8_t>& out, uint8_t opcode, uint64_t length, bool fin = true,
                       std::optional<MaskKey> mask = std::nullopt);

// Masks or unmasks in place; `offset` is where the bytes start in the payload.
void applyMask(std::span<uint8_t> bytes, const MaskKey& mask, uint64_t offset = 0);

// A fresh key for each frame a client sends.
MaskKey newMaskKey();

// A close frame's payload: the code and as much of the reason as fits,
// never cut inside a UTF-8 character.
std::vector<uint8_t> closePayload(uint16_t code, std::string_view reason);

// The code to echo for a peer's close payload: its own code when that is one
// a frame may carry, 1002 otherwise; none for an empty payload.
struct CloseEcho {
    bool hasCode = false;
    uint16_t code = 0;
};
CloseEcho closeEchoFor(std::span<const uint8_t> payload);

// The longest prefix of at most `max` bytes that ends on a character boundary.
std::string_view utf8Prefix(std::string_view text, size_t max);

} // namespace quarrow
