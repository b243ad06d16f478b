/*
 * Checks the exact bytes and codes that the WebSocket framing helpers give for chosen inputs,
 * without opening a connection. The cases sit on the edges: lengths where the header changes form,
 * a close reason that has to be cut, and received close payloads whose code may or may not be
 * echoed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/net_test_util.h"
#include "net/websocket.h"

namespace quarrow {
namespace {

TEST(WebSocket, FrameHeaderUsesTheShortestLengthForm) {
    struct Case {
        uint64_t length;
        const char* header;
    };
    // The second byte holds lengths up to 125 itself; 7E there announces a 16-bit length and 7F a
    // 64-bit one, both big-endian.
    const Case cases[] = {
        {0, "82 00"},
        {125, "82 7D"},
        {126, "82 7E 00 7E"},
        {65535, "82 7E FF FF"},
        {65536, "82 7F 00 00 00 00 00 01 00 00"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> out;
        appendFrameHeader(out, kOpBinary, c.length);
        EXPECT_EQ(test::hexText(out), c.header) << c.length;
    }
}

TEST(WebSocket, CloseReasonIsCutOnACharacterBoundary) {
    std::string reason(120, 'a');
    reason += "\xC3\xA9\xC3\xA9"; // two two-byte characters: bytes 121 to 124
    const auto payload = closePayload(1008, reason);
    EXPECT_EQ(payload.size(), 2u + 122u); // 120 + one whole character; the second would pass 123
    // 1008 is 0x03F0, written high byte first.
    EXPECT_EQ(payload[0], 0x03);
    EXPECT_EQ(payload[1], 0xF0);
    EXPECT_EQ(utf8Prefix("\xE2\x82\xAC", 2), "");
}

TEST(WebSocket, CloseEchoKeepsSendableCodes) {
    EXPECT_FALSE(closeEchoFor({}).hasCode);
    const std::vector<uint8_t> normal{0x03, 0xE8, 'b', 'y', 'e'};
    EXPECT_EQ(closeEchoFor(normal).code, 1000);
    const std::vector<uint8_t> reserved{0x03, 0xED}; // 1005 may never travel in a frame
    EXPECT_EQ(closeEchoFor(reserved).code, 1002);
    const std::vector<uint8_t> oneByte{0x03};
    EXPECT_EQ(closeEchoFor(oneByte).code, 1002);
}

} // namespace
} // namespace quarrow
