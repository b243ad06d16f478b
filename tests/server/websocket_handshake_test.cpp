/*
 * Checks the server side of a WebSocket opening handshake: the accept value, the full reply text,
 * and a reader that takes the request line by line. The reader tests share one helper that feeds
 * lines until the reader completes or fails, so each case needs only its lines and the expected
 * outcome.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/websocket_handshake.h"

namespace quarrow {
namespace {

TEST(WebSocket, AcceptValueOfTheStandardsSampleKey) {
    EXPECT_EQ(webSocketAccept("dGhlIHNhbXBsZSBub25jZQ=="), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
}

TEST(WebSocket, ReplyOffersNoSubprotocolNorExtension) {
    const std::string reply = handshakeReply("dGhlIHNhbXBsZSBub25jZQ==");
    // The whole reply is compared, so one extra header, such as a chosen subprotocol, fails the
    // test.
    EXPECT_EQ(reply, "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                     "Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n\r\n");
}

// Stops at the first error or at Complete, leaving later lines unfed; an empty list gives More.
Result<HandshakeReader::Step> feedAll(HandshakeReader& h, const std::vector<std::string>& lines) {
    Result<HandshakeReader::Step> step = HandshakeReader::Step::More;
    for (const std::string& line : lines) {
        step = h.feedLine(line);
        if (!step || *step == HandshakeReader::Step::Complete) return step;
    }
    return step;
}

TEST(WebSocket, HandshakeLines) {
    const std::string key = "dGhlIHNhbXBsZSBub25jZQ==";
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        Result<HandshakeReader::Step> expected;
    };
    // The two malformed keys have no blank line after them, so the error must come from the key
    // line itself; a reader that waited for the end would return More and fail.
    const Case cases[] = {
        {"plain",
         {"GET / HTTP/1.1\r\n", "Sec-WebSocket-Key: " + key + "\r\n", "\r\n"},
         HandshakeReader::Step::Complete},
        {"bare line feeds",
         {"GET / HTTP/1.1\n", "Sec-WebSocket-Key: " + key + "\n", "\n"},
         HandshakeReader::Step::Complete},
        {"capitals and blanks",
         {"GET /\r\n", "SEC-WEBSOCKET-KEY \t:  " + key + " \t\r\n", "\r\n"},
         HandshakeReader::Step::Complete},
        {"23-byte key",
         {"GET /\r\n", "Sec-WebSocket-Key: " + key.substr(1) + "\r\n"},
         std::unexpected(Error::MalformedKey)},
        {"empty key", {"GET /\r\n", "Sec-WebSocket-Key:\r\n"}, std::unexpected(Error::MalformedKey)},
        {"no key", {"GET /\r\n", "Host: x\r\n", "\r\n"}, std::unexpected(Error::MissingKey)},
        {"no colon line at all", {"GET /\r\n", "\r\n"}, std::unexpected(Error::MissingKey)},
    };
    for (const Case& c : cases) {
        HandshakeReader h;
        auto step = feedAll(h, c.lines);
        // Must stop the test on a mismatch, because error() may not be called on a result that
        // holds a value.
        ASSERT_EQ(step.has_value(), c.expected.has_value()) << c.what;
        if (step) {
            EXPECT_EQ(*step, *c.expected) << c.what;
            // The key comes back without the surrounding blanks, tabs or line ending.
            EXPECT_EQ(h.key(), key) << c.what;
        } else {
            EXPECT_EQ(step.error(), c.expected.error()) << c.what;
        }
    }
}

TEST(WebSocket, HeaderBlockOf8192BytesIsAcceptedAndOneMoreIsNot) {
    for (size_t total : {size_t{8192}, size_t{8193}}) {
        const std::string keyLine = "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n";
        const std::string end = "\r\n";
        // The 12 is "X-Filler: " plus the line ending. For 8192: 8192 - 45 - 2 - 12 = 8133
        // letters, so line endings and the closing blank line count towards the limit.
        const std::string filler = "X-Filler: " + std::string(total - keyLine.size() - end.size() - 12, 'a') + "\r\n";
        ASSERT_EQ(keyLine.size() + filler.size() + end.size(), total);
        HandshakeReader h;
        auto step = feedAll(h, {keyLine, filler, end});
        if (total == 8192) {
            EXPECT_TRUE(step && *step == HandshakeReader::Step::Complete);
        } else {
            ASSERT_FALSE(step);
            EXPECT_EQ(step.error(), Error::RequestTooLong);
        }
    }
}

} // namespace
} // namespace quarrow
