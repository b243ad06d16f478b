// The transport: one connected stream of the game's bytes over a TCP
// socket, raw or inside WebSocket binary frames, behind the GameStream
// interface that both ends of the wire use. A connection's reader thread
// receives while its writer thread sends; neither half is used from two
// threads at once. The socket stays its owner's, who shuts and closes it;
// the stream reads it through a SocketReader of its own, which may already
// hold what the owner read before the stream began (the bytes after a
// handshake).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "net/socket_io.h"
#include "net/websocket.h"

namespace quarrow {

// What one receive brought.
struct Incoming {
    enum class Kind : uint8_t {
        Data,    // game bytes, appended to the caller's list
        Control, // a WebSocket close, ping or pong, its payload in `control`
        Ended,   // the stream ended between frames
    };
    Kind kind = Kind::Data;
    FrameHeader frame;            // the frame it came in; raw bytes read as one final binary frame
    std::vector<uint8_t> control; // a control frame's payload
};

class GameStream {
public:
    virtual ~GameStream() = default;

    // Waits for what comes next. Game bytes are appended to `data`, at most
    // `limit` of them (more than 0): raw bytes beyond it wait for the next
    // receive, a data frame with more is refused with PayloadTooLong. A
    // wait past the input's deadline ends with ReadFailed and loses nothing:
    // the next receive goes on where this one stopped. EndOfStream when the
    // stream ends inside a frame.
    virtual Result<Incoming> receive(std::vector<uint8_t>& data, size_t limit) = 0;
    // A batch of the game stream, whole: as it is, or as one binary frame.
    virtual Result<void> send(std::span<const uint8_t> bytes) = 0;
    // The answer to a ping; raw TCP has none and sends nothing.
    virtual Result<void> sendPong(std::span<const uint8_t> payload) = 0;
    // The last words before the sending side shuts: a close frame with the
    // code (none: an empty payload) and the reason; nothing on raw TCP.
    virtual Result<void> sendClose(std::optional<uint16_t> code, std::string_view reason) = 0;
    // The reader under the stream: its deadline, its end, what the owner
    // reads itself.
    virtual SocketReader& input() = 0;
};

class RawStream final : public GameStream {
public:
    RawStream(int fd, SocketReader in) : fd_(fd), in_(std::move(in)) {}

    Result<Incoming> receive(std::vector<uint8_t>& data, size_t limit) override;
    Result<void> send(std::span<const uint8_t> bytes) override;
    Result<void> sendPong(std::span<const uint8_t>) override { return kOk; }
    Result<void> sendClose(std::optional<uint16_t>, std::string_view) override { return kOk; }
    SocketReader& input() override { return in_; }

private:
    int fd_;
    SocketReader in_;
};

// A server reads masked frames only (UnmaskedFrame otherwise) and sends
// unmasked ones; a client masks what it sends and unmasks whatever it reads.
enum class WebSocketSide : uint8_t { Server, Client };

// Control frames are whole and short (RFC 6455 section 5.5).
constexpr bool controlFrameFits(const FrameHeader& f) { return f.fin && f.length <= kMaxControlPayloadBytes; }

// The frame bytes a client sends: masked with a fresh key, the payload copied.
std::vector<uint8_t> maskedFrame(uint8_t opcode, std::span<const uint8_t> payload, bool fin = true);

class WebSocketStream final : public GameStream {
public:
    WebSocketStream(int fd, SocketReader in, WebSocketSide side) : fd_(fd), side_(side), in_(std::move(in)) {}

    Result<Incoming> receive(std::vector<uint8_t>& data, size_t limit) override;
    Result<void> send(std::span<const uint8_t> bytes) override { return sendFrame(kOpBinary, bytes); }
    Result<void> sendPong(std::span<const uint8_t> payload) override { return sendFrame(kOpPong, payload); }
    Result<void> sendClose(std::optional<uint16_t> code, std::string_view reason) override;
    SocketReader& input() override { return in_; }

    // The two halves of receive, for a reader with rules of its own to apply
    // between them. The next frame's header, none when the stream ended
    // between frames; a frame whose payload has not all been read yet
    // comes back again.
    Result<std::optional<FrameHeader>> nextHeader();
    // That frame's payload appended to `out`, unmasked.
    Result<void> readPayload(std::vector<uint8_t>& out);
    // One whole frame with FIN set.
    Result<void> sendFrame(uint8_t opcode, std::span<const uint8_t> payload);

private:
    // A frame whose header has been read, with how much of its payload.
    struct Partial {
        FrameHeader header;
        uint64_t read = 0;
    };

    int fd_;
    WebSocketSide side_;
    SocketReader in_;
    std::optional<Partial> partial_;
    std::vector<uint8_t> control_;
};

} // namespace quarrow
