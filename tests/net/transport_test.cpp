/*
 * The WebSocket and raw streams are run over a connected pair of local sockets, so framing,
 * limits, deadlines and the end of the connection are met on real descriptors. A test either puts
 * a stream on both ends or writes bytes by hand into the far one and reads them through a stream
 * on the near one. Received data gathers in a vector that the caller owns and clears, while the
 * returned value tells data, control frames and the end apart.
 */
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/world/file_io.h"
#include "net/net_test_util.h"
#include "net/socket_io.h"
#include "net/transport.h"
#include "net/websocket.h"

namespace quarrow {
namespace {

using test::hexBytes;
using namespace std::chrono_literals;

// Two ends of one connection; the far end's bytes are written by hand.
struct SocketPair {
    // The streams are given only the descriptor numbers, so the pair has to outlive them.
    FileHandle near, far;
    SocketPair() {
        int fds[2];
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
        near = FileHandle(fds[0]);
        far = FileHandle(fds[1]);
    }
    // A failed ASSERT here returns from this helper only, and the calling test runs on.
    void write(const std::vector<uint8_t>& bytes) { ASSERT_TRUE(sendAll(far.get(), bytes)); }
    // Only the sending direction is shut: the near end reads what is left and then meets the end,
    // while the far end can still receive.
    void endFar() { ::shutdown(far.get(), SHUT_WR); }
};

std::vector<uint8_t> counting(size_t n) {
    std::vector<uint8_t> bytes(n);
    // The i / 256 term keeps the pattern from repeating every 256 bytes: byte 0 is 0 and byte 256
    // is 1, so a block that is lost or swapped shows up.
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(i * 31 + i / 256);
    return bytes;
}

WebSocketStream stream(const FileHandle& fd, WebSocketSide side) {
    return WebSocketStream(fd.get(), SocketReader(fd.get(), 4096), side);
}

// Larger than the reader's buffer, so payloads come in pieces and straight from the socket.
TEST(WebSocketStream, FramesCrossBothWaysMaskedOnlyFromTheClient) {
    SocketPair pair;
    WebSocketStream client = stream(pair.near, WebSocketSide::Client);
    WebSocketStream server = stream(pair.far, WebSocketSide::Server);
    const std::vector<uint8_t> up = counting(100'000), down = counting(70'000);
    // Sending needs its own thread, since a payload this large may fill the socket's buffer and
    // block until the other end reads.
    std::thread talk([&] {
        EXPECT_TRUE(client.send(up));
        EXPECT_TRUE(client.sendPong(std::vector<uint8_t>{'h', 'i'}));
    });
    std::vector<uint8_t> got;
    // The limit equals the payload, which is still allowed. Lengths above 65,535 need the 8-byte
    // length field, so both 100,000 and 70,000 use it.
    auto data = server.receive(got, up.size());
    ASSERT_TRUE(data) << errorName(data.error());
    EXPECT_EQ(data->kind, Incoming::Kind::Data);
    EXPECT_TRUE(data->frame.mask.has_value());
    EXPECT_EQ(data->frame.lengthBytes, 8);
    EXPECT_TRUE(got == up);
    // The two bytes of the pong pass a limit of 1, because control payloads are returned in the
    // result and not counted against the data limit.
    auto pong = server.receive(got, 1);
    ASSERT_TRUE(pong);
    EXPECT_EQ(pong->kind, Incoming::Kind::Control);
    EXPECT_EQ(pong->frame.opcode, kOpPong);
    EXPECT_EQ(pong->control, (std::vector<uint8_t>{'h', 'i'}));
    // Assigning to a thread that is still joinable would terminate the program.
    talk.join();
    talk = std::thread([&] {
        EXPECT_TRUE(server.send(down));
        EXPECT_TRUE(server.sendClose(kClosePolicy, "Bye"));
    });
    got.clear();
    data = client.receive(got, down.size());
    ASSERT_TRUE(data) << errorName(data.error());
    EXPECT_FALSE(data->frame.mask.has_value());
    EXPECT_EQ(data->frame.lengthBytes, 8);
    EXPECT_TRUE(got == down);
    auto close = client.receive(got, 1);
    ASSERT_TRUE(close);
    EXPECT_EQ(close->frame.opcode, kOpClose);
    EXPECT_EQ(close->control, closePayload(kClosePolicy, "Bye"));
    talk.join();
    pair.endFar();
    EXPECT_EQ(client.receive(got, 1)->kind, Incoming::Kind::Ended);
}

TEST(WebSocketStream, TheServerRefusesWhatAClientMayNotSend) {
    struct Case {
        const char* what;
        std::string bytes; // then the far end closes
        size_t limit;
        Result<Incoming::Kind> expected;
    };
    // In the 64-bit case the length is 0x400001, or 4,194,305, one more than the limit of 4 << 20,
    // and it is refused from the header with no payload sent. The ping of 126 bytes is well under
    // its limit of 1000 but over the 125 that a control frame may carry. 09 lacks the top bit,
    // FIN, and gives the same error. FE announces two length bytes, of which the short header has
    // one.
    const Case cases[] = {
        {"unmasked, told by the second byte alone", "82 05", 100, std::unexpected(Error::UnmaskedFrame)},
        {"more than the limit", "82 85 01 02 03 04 00 00 00 00 00", 4, std::unexpected(Error::PayloadTooLong)},
        {"a 64-bit length past the limit", "82 FF 00 00 00 00 00 40 00 01 11 22 33 44", 4u << 20,
         std::unexpected(Error::PayloadTooLong)},
        {"a ping of 126 bytes", "89 FE 00 7E 01 02 03 04", 1000, std::unexpected(Error::PayloadTooLong)},
        {"a ping without FIN", "09 80 01 02 03 04", 1000, std::unexpected(Error::PayloadTooLong)},
        {"a header cut short", "82 FE 00", 1000, std::unexpected(Error::EndOfStream)},
        {"a payload cut short", "82 83 01 02 03 04 00", 1000, std::unexpected(Error::EndOfStream)},
        {"the end between frames", "", 1000, Incoming::Kind::Ended},
        {"an empty frame", "82 80 01 02 03 04", 1000, Incoming::Kind::Data},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SocketPair pair;
        WebSocketStream server = stream(pair.near, WebSocketSide::Server);
        pair.write(hexBytes(c.bytes));
        // Ending the far side turns a frame cut short into an error instead of an endless wait.
        pair.endFar();
        std::vector<uint8_t> got;
        auto incoming = server.receive(got, c.limit);
        // Both must hold the same side, value or error, before either branch below reads it.
        ASSERT_EQ(incoming.has_value(), c.expected.has_value());
        if (incoming) {
            EXPECT_EQ(incoming->kind, *c.expected);
        } else {
            EXPECT_EQ(incoming.error(), c.expected.error());
        }
    }
}

// A wait that ends at its deadline loses nothing: the frame is read on
// from where it stopped, inside its header or its payload.
TEST(WebSocketStream, AReceivePastTheDeadlineGoesOnWhereItStopped) {
    SocketPair pair;
    WebSocketStream client = stream(pair.near, WebSocketSide::Client);
    const std::vector<uint8_t> payload = counting(10'000);
    std::vector<uint8_t> frame;
    appendFrameHeader(frame, kOpBinary, payload.size());
    frame.insert(frame.end(), payload.begin(), payload.end());
    std::vector<uint8_t> got;
    // The unmasked header for 10,000 bytes takes four, so a cut at 1 falls inside it and a cut at
    // 6000 comes after 5,996 bytes of payload. The second pass uses the same stream and so also
    // shows that the first left it at a frame boundary.
    for (const size_t cut : {size_t{1}, size_t{6000}}) {
        SCOPED_TRACE(cut);
        got.clear();
        pair.write({frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(cut)});
        client.input().setDeadline(std::chrono::steady_clock::now() + 20ms);
        auto early = client.receive(got, payload.size());
        ASSERT_FALSE(early);
        EXPECT_EQ(early.error(), Error::ReadFailed);
        pair.write({frame.begin() + static_cast<std::ptrdiff_t>(cut), frame.end()});
        // The old deadline has passed by now and has to be lifted before reading on. The vector is
        // not cleared here, as it may already hold the first part of the payload.
        client.input().setDeadline(std::nullopt);
        auto whole = client.receive(got, payload.size());
        ASSERT_TRUE(whole) << errorName(whole.error());
        EXPECT_EQ(whole->kind, Incoming::Kind::Data);
        EXPECT_TRUE(got == payload);
    }
}

TEST(RawStream, TheFirstBytesComeFirstAndWhatPassesTheLimitWaits) {
    SocketPair pair;
    const std::vector<uint8_t> first{1, 2, 3};
    RawStream raw(pair.near.get(), SocketReader(pair.near.get(), 4096, first));
    pair.write({4, 5, 6, 7});
    pair.endFar();
    std::vector<uint8_t> got;
    ASSERT_TRUE(raw.receive(got, 2));
    EXPECT_EQ(got, (std::vector<uint8_t>{1, 2}));
    // One call may return less than the limit, for instance the leftover 3 before the bytes from
    // the socket, so the loop runs until all seven are in.
    while (got.size() < 7) {
        auto more = raw.receive(got, 100);
        ASSERT_TRUE(more);
        ASSERT_EQ(more->kind, Incoming::Kind::Data);
    }
    EXPECT_EQ(got, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(raw.receive(got, 100)->kind, Incoming::Kind::Ended);
    // The three bytes handed over at the start count as read, along with the four from the socket.
    EXPECT_EQ(raw.input().bytesRead(), 7u);
    EXPECT_TRUE(raw.sendClose(kCloseNormal, "nothing on raw TCP"));
    uint8_t left = 0;
    // Without MSG_DONTWAIT this would block, as the near end is still open and silent.
    EXPECT_EQ(::recv(pair.far.get(), &left, 1, MSG_DONTWAIT), -1); // nothing came
}

} // namespace
} // namespace quarrow
