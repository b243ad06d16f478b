/*
 * Turns a client's opening request into the 101 reply and builds pieces of the frames that follow.
 * HandshakeReader collects the key from the header lines, and handshakeReply() puts the accept
 * value derived from it into the reply. The frame functions keep no state: appendFrameHeader()
 * writes only what precedes a payload, while closePayload() and closeEchoFor() settle what a close
 * frame carries.
 */
#include "server/websocket.h"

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
    // Folds A to Z only, so the result does not depend on the locale as it could with tolower.
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// Codes a close frame may carry (RFC 6455 section 7.4).
bool sendableCloseCode(uint16_t code) {
    // Below 3000 only the listed codes pass: 1005, 1006 and 2999 all give false.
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
    default: return false;
    }
}

} // namespace

std::string webSocketAccept(std::string_view key) {
    std::string input(key);
    input += kAcceptGuid;
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int digestLength = 0;
    const bool hashed = EVP_Digest(input.data(), input.size(), digest.data(), &digestLength, EVP_sha1(), nullptr) == 1;
    // The encoding below relies on exactly 20 bytes: six groups of three and a last one of two
    // make 7 * 4 = 28 characters.
    if (!hashed || digestLength != 20) {
        logError("SHA-1 is not available");
        std::abort();
    }
    std::array<unsigned char, 29> text{}; // 28 characters and the terminator EVP_EncodeBlock writes
    EVP_EncodeBlock(text.data(), digest.data(), 20);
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
    // Line ends count too, and the sum is checked before the line is looked at, so a long run of
    // ignored headers also reaches the limit.
    total_ += line.size();
    if (total_ > kMaxHandshakeBytes) return std::unexpected(Error::RequestTooLong);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    if (line.empty()) {
        if (key_.empty()) return std::unexpected(Error::MissingKey);
        return Step::Complete;
    }
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) return Step::More; // the request line among others
    if (!equalsIgnoringAsciiCase(trimBlanks(line.substr(0, colon)), kKeyHeader)) return Step::More;
    const std::string_view value = trimBlanks(line.substr(colon + 1));
    if (value.size() != kWebSocketKeyBytes) return std::unexpected(Error::MalformedKey);
    // A repeated key header replaces the earlier key.
    key_ = std::string(value);
    return Step::More;
}

void appendFrameHeader(std::vector<uint8_t>& out, uint8_t opcode, uint64_t length) {
    out.push_back(static_cast<uint8_t>(kFrameFin | opcode));
    if (length <= 125) {
        out.push_back(static_cast<uint8_t>(length));
    } else if (length <= 0xFFFF) {
        // 126 announces two length bytes, high byte first: 300 is 0x012C and goes out as 126, 1,
        // 44.
        out.push_back(126);
        out.push_back(static_cast<uint8_t>(length >> 8));
        out.push_back(static_cast<uint8_t>(length));
    } else {
        out.push_back(127);
        for (int shift = 56; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(length >> shift));
    }
}

std::string_view utf8Prefix(std::string_view text, size_t max) {
    if (text.size() <= max) return text;
    // text[end] is the first byte left out, and it exists because the text is longer than `max`.
    // For the bytes 61 C3 A9 and a `max` of 2 it is A9, a continuation byte, so end drops to 1 and
    // only 61 is kept.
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
    if (payload.size() == 1) return {true, 1002};
    // The high byte comes first: 03 E8 is 1000 and is echoed, while 03 ED is 1005, which
    // sendableCloseCode() refuses, so the answer is 1002.
    const auto code = static_cast<uint16_t>(payload[0] << 8 | payload[1]);
    return {true, sendableCloseCode(code) ? code : static_cast<uint16_t>(1002)};
}

} // namespace quarrow
