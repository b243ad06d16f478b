// The reader thread: starts with the bytes the accept thread read, picks
// the transport from the first byte, performs the WebSocket handshake when
// it is "G", and decodes the client's packets into the connection's queue.
// Packets are decoded outside any lock and appended in batches under the
// queue's own lock, never the server's: a reader does not wait for a tick
// to end.
#include <sys/socket.h>

#include <algorithm>
#include <memory>
#include <string_view>

#include "core/log.h"
#include "net/packet_codec.h"
#include "net/socket_io.h"
#include "net/transport.h"
#include "net/websocket.h"
#include "server/connection.h"
#include "server/websocket_handshake.h"

namespace quarrow {

namespace {

// Why the reading ended without a fault of the peer.
enum class ReadEnd : uint8_t {
    PeerClosed, // the stream ended between packets
    Stopped,    // the tick dropped the connection or the server stops
    CloseFrame, // a WebSocket close, already answered through the writer
};

using ReadResult = Result<ReadEnd>;

struct Reader {
    ServerState& state;
    Connection& c;

    bool stopping() const { return !state.running || !c.alive; }

    // Hands decoded records to the tick. False when the connection ended
    // meanwhile: its records would never be read.
    Result<bool> append(std::vector<PacketRecord>& records) {
        std::lock_guard guard(c.intakeLock);
        if (!c.alive) return false;
        if (c.received.size() + records.size() > kMaxReceivedPackets) return std::unexpected(Error::QueueFull);
        for (PacketRecord& r : records) c.received.push_back(std::move(r));
        records.clear();
        return true;
    }

    // The stream the client chose, for this thread to read and the writer to send on.
    template <typename Stream> Stream& setTransport(std::unique_ptr<Stream> stream) {
        Stream& chosen = *stream;
        c.transport = std::move(stream);
        c.transportKnown = true;
        c.outgoing.wake();
        return chosen;
    }
};

// Decodes the whole packets at the start of `bytes` into `records`. Returns
// how many bytes they took; the rest is the start of a packet still coming.
Result<size_t> decodeWholePackets(std::span<const uint8_t> bytes, std::vector<PacketRecord>& records) {
    size_t used = 0;
    while (used < bytes.size()) {
        auto packet = decodeReceivedPacket(bytes.subspan(used), PacketReceiver::Server);
        if (!packet) {
            if (packet.error() == Error::EndOfStream) break;
            return std::unexpected(packet.error());
        }
        used += packet->byteCount;
        records.push_back(std::move(packet->record));
        if (records.size() > kMaxReceivedPackets) return std::unexpected(Error::QueueFull);
    }
    return used;
}

void dropFront(std::vector<uint8_t>& bytes, size_t n) {
    bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
}

ReadResult readRawPackets(Reader& r, GameStream& stream) {
    std::vector<uint8_t> pending; // a packet still coming
    std::vector<PacketRecord> records;
    while (!r.stopping()) {
        auto used = decodeWholePackets(pending, records);
        if (!used) return std::unexpected(used.error());
        dropFront(pending, *used);
        if (!records.empty()) {
            auto appended = r.append(records);
            if (!appended) return std::unexpected(appended.error());
            if (!*appended) return ReadEnd::Stopped;
        }
        if (pending.size() >= kMaxPartialPacketBytes) return std::unexpected(Error::PayloadTooLong);
        auto got = stream.receive(pending, kMaxPartialPacketBytes - pending.size());
        if (!got) return std::unexpected(got.error());
        if (got->kind == Incoming::Kind::Ended) {
            if (!pending.empty()) return std::unexpected(Error::EndOfStream); // cut inside a packet
            return ReadEnd::PeerClosed;
        }
    }
    return ReadEnd::Stopped;
}

// The request's header block, line by line; the key when it is complete.
Result<std::string> readHandshake(SocketReader& in) {
    HandshakeReader handshake;
    while (true) {
        const auto bytes = in.buffered();
        const auto newline = std::find(bytes.begin(), bytes.end(), uint8_t{'\n'});
        if (newline != bytes.end()) {
            const size_t length = static_cast<size_t>(newline - bytes.begin()) + 1;
            std::string_view line(reinterpret_cast<const char*>(bytes.data()), length);
            auto step = handshake.feedLine(line);
            in.consume(length);
            if (!step) return std::unexpected(step.error());
            if (*step == HandshakeReader::Step::Complete) return handshake.key();
            continue;
        }
        if (handshake.total() + bytes.size() > kMaxHandshakeBytes) return std::unexpected(Error::RequestTooLong);
        auto filled = in.fill();
        if (!filled) return std::unexpected(filled.error());
        if (*filled == Fill::PeerClosed) return std::unexpected(Error::EndOfStream);
    }
}

// Close, ping and pong. A close is answered with the peer's own code; a
// ping with a pong that carries its payload (RFC 6455 sections 5.5.1, 5.5.2).
Result<bool> handleControlFrame(Reader& r, WebSocketStream& ws, const FrameHeader& f) {
    if (!controlFrameFits(f)) return std::unexpected(Error::PayloadTooLong);
    std::vector<uint8_t> payload;
    if (auto got = ws.readPayload(payload); !got) return std::unexpected(got.error());
    switch (f.opcode) {
    case kOpClose: {
        const CloseEcho echo = closeEchoFor(payload);
        CloseFrame frame;
        if (echo.hasCode) frame.code = echo.code;
        std::lock_guard guard(r.state.lock);
        endConnection(r.c, std::move(frame));
        return true;
    }
    case kOpPing: r.c.outgoing.leavePong(std::move(payload)); return false;
    default: return false; // pongs and reserved control opcodes change nothing
    }
}

// The game stream travels in binary messages and may be split anywhere, a
// packet spanning messages. A text message is decoded on its own and must
// hold whole packets: it never joins, or cuts into, the binary stream.
struct MessageState {
    enum class Kind : uint8_t { None, Binary, Text } kind = Kind::None;
    std::vector<uint8_t> binary; // a partial packet carried over, then the current message
    std::vector<uint8_t> text;
    size_t messageBytes = 0;
};

Result<void> finishMessage(MessageState& m, std::vector<PacketRecord>& records) {
    std::vector<uint8_t>& bytes = m.kind == MessageState::Kind::Text ? m.text : m.binary;
    auto used = decodeWholePackets(bytes, records);
    if (!used) return std::unexpected(used.error());
    dropFront(bytes, *used);
    if (m.kind == MessageState::Kind::Text && !bytes.empty()) return std::unexpected(Error::MalformedPacket);
    if (bytes.size() > kMaxPartialPacketBytes) return std::unexpected(Error::PayloadTooLong);
    m.kind = MessageState::Kind::None;
    m.messageBytes = 0;
    return kOk;
}

Result<void> readDataFrame(WebSocketStream& ws, const FrameHeader& f, MessageState& m) {
    using Kind = MessageState::Kind;
    if (f.opcode != kOpContinuation) {
        // A new message may not start inside another one (RFC 6455 section 5.4).
        if (m.kind != Kind::None) return std::unexpected(Error::MalformedPacket);
        m.kind = f.opcode == kOpText ? Kind::Text : Kind::Binary;
    } else if (m.kind == Kind::None) {
        m.kind = Kind::Binary;
    }
    if (f.length > kMaxWebSocketMessageBytes - m.messageBytes) return std::unexpected(Error::PayloadTooLong);
    m.messageBytes += static_cast<size_t>(f.length);
    return ws.readPayload(m.kind == Kind::Text ? m.text : m.binary);
}

ReadResult readFrames(Reader& r, WebSocketStream& ws) {
    MessageState message;
    std::vector<PacketRecord> records;
    while (!r.stopping()) {
        auto f = ws.nextHeader();
        if (!f) return std::unexpected(f.error());
        if (!*f) return ReadEnd::PeerClosed;
        if ((*f)->control()) {
            auto closed = handleControlFrame(r, ws, **f);
            if (!closed) return std::unexpected(closed.error());
            if (*closed) return ReadEnd::CloseFrame;
            continue;
        }
        if (auto got = readDataFrame(ws, **f, message); !got) return std::unexpected(got.error());
        if (!(*f)->fin) continue;
        if (auto done = finishMessage(message, records); !done) return std::unexpected(done.error());
        if (!records.empty()) {
            auto appended = r.append(records);
            if (!appended) return std::unexpected(appended.error());
            if (!*appended) return ReadEnd::Stopped;
        }
    }
    return ReadEnd::Stopped;
}

ReadResult readWebSocket(Reader& r, SocketReader& in) {
    auto key = readHandshake(in);
    if (!key) return std::unexpected(key.error());
    const std::string reply = handshakeReply(*key);
    const auto* bytes = reinterpret_cast<const uint8_t*>(reply.data());
    const int fd = r.c.socket.get();
    if (auto sent = sendAll(fd, {bytes, reply.size()}); !sent) return std::unexpected(sent.error());
    auto& ws = r.setTransport(std::make_unique<WebSocketStream>(fd, std::move(in), WebSocketSide::Server));
    return readFrames(r, ws);
}

ReadResult readConnection(Reader& r, SocketReader& in) {
    if (in.buffered().empty()) {
        auto filled = in.fill();
        if (!filled) return std::unexpected(filled.error());
        if (*filled == Fill::PeerClosed) return ReadEnd::PeerClosed;
    }
    if (r.stopping()) return ReadEnd::Stopped;
    if (in.buffered()[0] == kWebSocketFirstByte) return readWebSocket(r, in);
    auto& raw = r.setTransport(std::make_unique<RawStream>(r.c.socket.get(), std::move(in)));
    return readRawPackets(r, raw);
}

// What the WebSocket peer is told when its input was at fault.
CloseFrame closeFrameFor(Error error) {
    const uint16_t code =
        error == Error::PayloadTooLong || error == Error::QueueFull ? kCloseTooBig : kCloseProtocolError;
    return {code, std::string(errorName(error))};
}

// What still arrives after the end is read and thrown away, so that unread
// data never turns the close into a reset. Ends when the peer closes, or
// when the main thread shuts the socket after the linger time.
void discardUntilClosed(SocketReader& in) {
    while (true) {
        in.consume(in.buffered().size());
        auto filled = in.fill();
        if (!filled || *filled == Fill::PeerClosed) return;
    }
}

} // namespace

void readerMain(ServerState& state, Connection& c) {
    SocketReader in(c.socket.get(), kReadBufferBytes, c.firstBytes);
    std::vector<uint8_t>().swap(c.firstBytes);
    Reader r{state, c};
    const ReadResult result = readConnection(r, in);
    const bool peerClosed = result && *result == ReadEnd::PeerClosed;
    std::string name;
    {
        std::lock_guard guard(state.lock);
        name = c.logName;
        // A reader that stopped because the server is stopping must not pick
        // the close frame before the shutdown does.
        const CloseFrame frame = !result          ? closeFrameFor(result.error())
                                 : !state.running ? stoppingFrame()
                                                  : CloseFrame{kCloseNormal, ""};
        endConnection(c, frame);
        c.transportKnown = true; // a writer still waiting for the decision goes on
        c.outgoing.wake();
    }
    if (!result) logConnectionEnd(name, "reader", result.error());
    // Once the client chose, the stream holds the reader and what it buffered.
    if (!peerClosed) discardUntilClosed(c.transport ? c.transport->input() : in);
    c.readerDone = true;
}

} // namespace quarrow
