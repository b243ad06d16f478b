// A game client for tests and manual checks: connects over raw TCP or
// WebSocket, logs in, and sends and receives packets through the shared
// codec and transport (net/transport.h, the client's side of a WebSocket
// stream). It also sends hand-made bytes and frames, so tests can feed the
// server what no well-behaved client would.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "net/packets.h"

namespace quarrow {
class GameStream;
struct Incoming;
} // namespace quarrow

namespace quarrow::testclient {

enum class Transport : uint8_t { Raw, WebSocket };

using Millis = std::chrono::milliseconds;
// Generous: a sanitizer build of the server on a busy machine answers in
// seconds what it answers in milliseconds alone, and a wait that is met
// costs nothing.
inline constexpr Millis kDefaultWait{120'000};

// A valid key and the accept value the server must answer it with (RFC 6455 section 1.3).
inline constexpr std::string_view kSampleKey = "dGhlIHNhbXBsZSBub25jZQ==";
inline constexpr std::string_view kSampleAccept = "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=";

// One frame from the server as it came.
struct Frame {
    bool fin = false;
    uint8_t opcode = 0;
    bool masked = false;
    size_t lengthBytes = 0; // 0 for the 7-bit form, else 2 or 8
    std::vector<uint8_t> payload;
};

struct FrameOptions {
    bool fin = true;
    bool masked = true;
};

// The request line and headers of an opening handshake, without the blank line.
std::string upgradeRequest(std::string_view key);

class TestClient {
public:
    TestClient();
    TestClient(TestClient&& other) noexcept;
    TestClient& operator=(TestClient&& other) noexcept;
    TestClient(const TestClient&) = delete;
    TestClient& operator=(const TestClient&) = delete;
    ~TestClient();

    // A plain TCP connection; with WebSocket the upgrade is made and checked.
    // `from` names the local address to connect from (any of 127.0.0.0/8
    // reaches a loopback server), so one machine can play many hosts.
    static Result<TestClient> connect(uint16_t port, Transport transport, std::string_view host = "127.0.0.1",
                                      std::string_view from = {});

    // Sends the request (headers and the blank line) and reads the reply's
    // header block; MissingKey when the accept value is not the key's.
    Result<std::string> upgrade(std::string_view request, std::string_view key);

    Result<void> sendBytes(std::span<const uint8_t> bytes);
    Result<void> sendFrame(uint8_t opcode, std::span<const uint8_t> payload, FrameOptions options = {});
    // One packet: its bytes on a raw connection, one binary frame on a WebSocket.
    Result<void> send(const PacketRecord& record);

    // The next packet. Control frames on the way are answered nowhere; they
    // are kept (closeFrame, pongs). EndOfStream when the server ended the
    // stream, ReadFailed when nothing came in time.
    Result<PacketRecord> receive(Millis wait = kDefaultWait);
    // The next packet that is no world packet; those before it are passed over.
    Result<PacketRecord> receiveSkippingWorld(Millis wait = kDefaultWait);
    // The packets among the bytes that arrived and were not read yet; a
    // packet cut off at the end stays unread.
    std::vector<PacketRecord> takeUnreadPackets();
    // The next frame as it came; WebSocket only.
    Result<Frame> receiveFrame(Millis wait = kDefaultWait);
    // Reads until the server ends the stream, keeping what came (frames
    // parsed on a WebSocket). False when it did not end in time.
    bool waitForEnd(Millis wait = kDefaultWait);
    // Game bytes that arrived and were not decoded into packets.
    std::span<const uint8_t> unread() const { return inbox_; }

    // Handshake and login with this name; every packet up to and including
    // the own join line.
    Result<std::vector<PacketRecord>> logIn(std::string_view name, int32_t protocol = 14, Millis wait = kDefaultWait);

    void close();
    // Closes with a reset instead of an orderly end, as a crashed client would.
    void abort();
    // Shuts the sending side: the server reads the end of the stream.
    void finishSending();
    // The stream ended with a reset rather than an orderly close.
    bool wasReset() const;
    bool webSocket() const { return webSocket_; }
    const std::optional<Frame>& closeFrame() const { return closeFrame_; }
    const std::vector<std::vector<uint8_t>>& pongs() const { return pongs_; }
    // Every byte that came from the socket, frames and handshake included.
    uint64_t bytesReceived() const;

private:
    // The next frame (or raw bytes) with its game bytes appended to `into`,
    // waiting until the deadline; the stream's end once it has ended.
    Result<Incoming> next(std::vector<uint8_t>& into, std::chrono::steady_clock::time_point deadline);
    // Reads and passes over whatever comes until the end; false when it did not come in time.
    bool drainToEnd(std::chrono::steady_clock::time_point deadline);
    void keepControl(Frame frame);

    int fd_ = -1;
    std::unique_ptr<GameStream> stream_;
    bool webSocket_ = false;
    bool ended_ = false;
    std::vector<uint8_t> inbox_;      // game stream bytes not decoded yet
    std::vector<uint8_t> frameBytes_; // the payload of the frame receiveFrame is reading
    std::optional<Frame> closeFrame_;
    std::vector<std::vector<uint8_t>> pongs_;
};

// The world around the player: chunks and their signs, block changes,
// world effects and block actions, the entities near it and the state
// messages that close every tick (health, equipment, rain, keep-alive),
// which stream in between everything else.
bool isWorldPacket(const PacketRecord& record);

// A readable one-line picture of a packet: its id and main fields.
std::string describePacket(const PacketRecord& record);

} // namespace quarrow::testclient
