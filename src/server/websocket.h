// The server's side of the WebSocket transport (RFC 6455): the opening
// handshake, read line by line, and the frames it sends. The game's byte
// stream travels in binary frames; the server sends them unmasked, one frame
// per batch, with the shortest length form.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"

namespace quarrow {

// Opcodes (RFC 6455 section 5.2).
inline constexpr uint8_t kOpContinuation = 0x0;
inline constexpr uint8_t kOpText = 0x1;
inline constexpr uint8_t kOpBinary = 0x2;
inline constexpr uint8_t kOpClose = 0x8;
inline constexpr uint8_t kOpPing = 0x9;
inline constexpr uint8_t kOpPong = 0xA;

// The first byte of an opening request; no packet a client may send has this id.
inline constexpr uint8_t kWebSocketFirstByte = 'G';

inline constexpr uint8_t kFrameFin = 0x80;
inline constexpr uint8_t kFrameMasked = 0x80;

// Base64 of the SHA-1 of the key and the protocol's fixed GUID: 28 characters.
std::string webSocketAccept(std::string_view key);

// The 101 reply. It offers no subprotocol and no extension, whatever the
// request asked for.
std::string handshakeReply(std::string_view key);

// Reads the request's header block one line at a time. Only the key header
// is looked at: method, path, version and the other headers are not checked.
class HandshakeReader {
public:
    enum class Step { More, Complete };

    // One line with its line feed. RequestTooLong once the lines add up to
    // more than the limit, MalformedKey for a key of any length but 24,
    // MissingKey at the blank line when no key came.
    Result<Step> feedLine(std::string_view line);

    size_t total() const { return total_; }
    const std::string& key() const { return key_; }

private:
    size_t total_ = 0;
    std::string key_;
};

// The header of one unmasked frame with FIN set.
void appendFrameHeader(std::vector<uint8_t>& out, uint8_t opcode, uint64_t length);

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
