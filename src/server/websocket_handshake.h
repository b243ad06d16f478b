// The server's side of the WebSocket opening handshake (RFC 6455 section
// 4.2): the request's header block read line by line, and the 101 reply.
// The frames that follow are net's (net/websocket.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/error.h"

namespace quarrow {

// The first byte of an opening request; no packet a client may send has this id.
inline constexpr uint8_t kWebSocketFirstByte = 'G';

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

} // namespace quarrow
