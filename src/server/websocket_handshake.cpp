/*
 * Reads a WebSocket opening request and builds the answer to it. feedLine() takes one header line
 * per call and keeps the running size and the key between calls; once it returns Complete, key()
 * holds what handshakeReply() needs. A reader serves one request, since nothing resets that state.
 */
#include "server/websocket_handshake.h"

#include <openssl/evp.h>

#include <array>
#include <cstdlib>

#include "core/log.h"
#include "server/server_limits.h"

namespace quarrow {

namespace {

constexpr std::string_view kAcceptGuid = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
constexpr std::string_view kKeyHeader = "sec-websocket-key";

std::string_view trimBlanks(std::string_view s) {
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

} // namespace

std::string webSocketAccept(std::string_view key) {
    // The key's characters are hashed as they came, without decoding their Base64 first.
    std::string input(key);
    input += kAcceptGuid;
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int digestLength = 0;
    const bool hashed = EVP_Digest(input.data(), input.size(), digest.data(), &digestLength, EVP_sha1(), nullptr) == 1;
    if (!hashed || digestLength != 20) {
        logError("SHA-1 is not available");
        std::abort();
    }
    std::array<unsigned char, 29> text{}; // 28 characters and the terminator EVP_EncodeBlock writes
    EVP_EncodeBlock(text.data(), digest.data(), 20);
    // The explicit length keeps the terminator out of the string.
    return std::string(reinterpret_cast<const char*>(text.data()), 28);
}

std::string handshakeReply(std::string_view key) {
    std::string reply = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                        "Sec-WebSocket-Accept: ";
    reply += webSocketAccept(key);
    reply += "\r\n\r\n";
    return reply;
}

Result<HandshakeReader::Step> HandshakeReader::feedLine(std::string_view line) {
    total_ += line.size();
    if (total_ > kMaxHandshakeBytes) return std::unexpected(Error::RequestTooLong);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    if (line.empty()) {
        // A stored key has passed the length check below, so an empty key_ means that no key
        // header came.
        if (key_.empty()) return std::unexpected(Error::MissingKey);
        return Step::Complete;
    }
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) return Step::More; // the request line among others
    // The name is trimmed and compared without regard to case, so "SEC-WebSocket-Key :" matches as
    // well.
    if (!equalsIgnoringAsciiCase(trimBlanks(line.substr(0, colon)), kKeyHeader)) return Step::More;
    const std::string_view value = trimBlanks(line.substr(colon + 1));
    // Only the length is checked, not the alphabet. A key header with a blank value has length 0
    // and ends here as MalformedKey, not later as MissingKey.
    if (value.size() != kWebSocketKeyBytes) return std::unexpected(Error::MalformedKey);
    key_ = std::string(value);
    return Step::More;
}

} // namespace quarrow
