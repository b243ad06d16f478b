// The reader thread: starts with the bytes the accept thread read, picks
// the transport from the first byte, performs the WebSocket handshake when
// it is "G", and decodes the client's packets into the connection's queue.
// Packets are decoded outside any lock and appended in batches under the
// queue's own lock, never the server's: a reader does not wait for a tick
// to end.
#include <sys/socket.h>

#include <algorithm>
#include <string_view>

#include "core/log.h"
#include "net/packet_codec.h"
#include "server/connection.h"
#include "server/socket_io.h"
#include "server/websocket.h"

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
    SocketReader in;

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

    void setTransport(bool webSocket) {
        c.webSocket = webSocket;
        c.transportKnown = true;
        c.outgoing.wake();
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

ReadResult readRawPackets(Reader& r) {
    std::vector<PacketRecord> records;
    while (!r.stopping()) {
        auto used = decodeWholePackets(r.in.buffered(), records);
        if (!used) return std::unexpected(used.error());
        r.in.consume(*used);
        if (!records.empty()) {
            auto appended = r.append(records);
            if (!appended) return std::unexpected(appended.error());
            if (!*appended) return ReadEnd::Stopped;
        }
        if (r.in.buffered().size() >= kMaxPartialPacketBytes) return std::unexpected(Error::PayloadTooLong);
        auto filled = r.in.fill();
        if (!filled) return std::unexpected(filled.error());
        if (*filled == Fill::PeerClosed) {
            if (!r.in.buffered().empty()) return std::unexpected(Error::EndOfStream); // cut inside a packet
            return ReadEnd::PeerClosed;
        }
    }
    return ReadEnd::Stopped;
}

// The request's header block, line by line; the key when it is complete.
Result<std::string> readHandshake(Reader& r) {
    HandshakeReader handshake;
    while (true) {
        const auto bytes = r.in.buffered();
        const auto newline = std::find(bytes.begin(), bytes.end(), uint8_t{'\n'});
        if (newline != bytes.end()) {
            const size_t length = static_cast<size_t>(newline - bytes.begin()) + 1;
            std::string_view line(reinterpret_cast<const char*>(bytes.data()), length);
            auto step = handshake.feedLine(line);
            r.in.consume(length);
            if (!step) return std::unexpected(step.error());
            if (*step == HandshakeReader::Step::Complete) return handshake.key();
            continue;
        }
        if (handshake.total() + bytes.size() > kMaxHandshakeBytes) return std::unexpected(Error::RequestTooLong);
        auto filled = r.in.fill();
        if (!filled) return std::unexpected(filled.error());
        if (*filled == Fill::PeerClosed) return std::unexpected(Error::EndOfStream);
    }
}

struct FrameHeader {
    bool fin = false;
    uint8_t opcode = 0;
    uint64_t length = 0;
    uint8_t mask[4] = {};
};

Result<FrameHeader> readFrameHeader(Reader& r) {
    uint8_t head[2];
    if (auto got = r.in.readExact(head, 2); !got) return std::unexpected(got.error());
    FrameHeader f;
    f.fin = (head[0] & kFrameFin) != 0;
    f.opcode = head[0] & 0x0F;
    if ((head[1] & kFrameMasked) == 0) return std::unexpected(Error::UnmaskedFrame);
    f.length = head[1] & 0x7F;
    if (f.length >= 126) {
        const size_t width = f.length == 126 ? 2 : 8;
        uint8_t bytes[8];
        if (auto got = r.in.readExact(bytes, width); !got) return std::unexpected(got.error());
        f.length = 0;
        for (size_t i = 0; i < width; ++i) f.length = f.length << 8 | bytes[i];
    }
    if (auto got = r.in.readExact(f.mask, 4); !got) return std::unexpected(got.error());
    return f;
}

// Reads the payload onto the end of `out` and unmasks it in place.
Result<void> readPayload(Reader& r, const FrameHeader& f, std::vector<uint8_t>& out) {
    const size_t start = out.size();
    out.resize(start + static_cast<size_t>(f.length));
    if (auto got = r.in.readExact(out.data() + start, static_cast<size_t>(f.length)); !got) return got;
    for (size_t i = 0; i < f.length; ++i) out[start + i] ^= f.mask[i % 4];
    return kOk;
}

// Close, ping and pong. A close is answered with the peer's own code; a
// ping with a pong that carries its payload (RFC 6455 sections 5.5.1, 5.5.2).
Result<bool> handleControlFrame(Reader& r, const FrameHeader& f) {
    if (!f.fin || f.length > kMaxControlPayloadBytes) return std::unexpected(Error::PayloadTooLong);
    std::vector<uint8_t> payload;
    if (auto got = readPayload(r, f, payload); !got) return std::unexpected(got.error());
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
    bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(*used));
    if (m.kind == MessageState::Kind::Text && !bytes.empty()) return std::unexpected(Error::MalformedPacket);
    if (bytes.size() > kMaxPartialPacketBytes) return std::unexpected(Error::PayloadTooLong);
    m.kind = MessageState::Kind::None;
    m.messageBytes = 0;
    return kOk;
}

Result<void> readDataFrame(Reader& r, const FrameHeader& f, MessageState& m) {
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
    return readPayload(r, f, m.kind == Kind::Text ? m.text : m.binary);
}

ReadResult readFrames(Reader& r) {
    MessageState message;
    std::vector<PacketRecord> records;
    while (!r.stopping()) {
        if (r.in.buffered().empty()) {
            auto filled = r.in.fill();
            if (!filled) return std::unexpected(filled.error());
            if (*filled == Fill::PeerClosed) return ReadEnd::PeerClosed;
        }
        auto f = readFrameHeader(r);
        if (!f) return std::unexpected(f.error());
        if (f->opcode & 0x08) {
            auto closed = handleControlFrame(r, *f);
            if (!closed) return std::unexpected(closed.error());
            if (*closed) return ReadEnd::CloseFrame;
            continue;
        }
        if (auto got = readDataFrame(r, *f, message); !got) return std::unexpected(got.error());
        if (!f->fin) continue;
        if (auto done = finishMessage(message, records); !done) return std::unexpected(done.error());
        if (!records.empty()) {
            auto appended = r.append(records);
            if (!appended) return std::unexpected(appended.error());
            if (!*appended) return ReadEnd::Stopped;
        }
    }
    return ReadEnd::Stopped;
}

ReadResult readWebSocket(Reader& r) {
    auto key = readHandshake(r);
    if (!key) return std::unexpected(key.error());
    const std::string reply = handshakeReply(*key);
    const auto* bytes = reinterpret_cast<const uint8_t*>(reply.data());
    if (auto sent = sendAll(r.c.socket.get(), {bytes, reply.size()}); !sent) return std::unexpected(sent.error());
    r.setTransport(true);
    return readFrames(r);
}

ReadResult readConnection(Reader& r) {
    if (r.in.buffered().empty()) {
        auto filled = r.in.fill();
        if (!filled) return std::unexpected(filled.error());
        if (*filled == Fill::PeerClosed) return ReadEnd::PeerClosed;
    }
    if (r.stopping()) return ReadEnd::Stopped;
    if (r.in.buffered()[0] == kWebSocketFirstByte) return readWebSocket(r);
    r.setTransport(false);
    return readRawPackets(r);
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
    Reader r{state, c, SocketReader(c.socket.get(), kReadBufferBytes, c.firstBytes)};
    std::vector<uint8_t>().swap(c.firstBytes);
    const ReadResult result = readConnection(r);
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
    if (!peerClosed) discardUntilClosed(r.in);
    c.readerDone = true;
}

} // namespace quarrow
