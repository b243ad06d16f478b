/*
 * Plays the client's end of a game connection, over plain TCP or a WebSocket. connect opens the
 * socket and builds the stream, which upgrade swaps for a WebSocket one before packets are
 * exchanged; logIn then makes the handshake and login. Received game data passes through next,
 * which records the end of the stream in ended_, and gathers in inbox_, where receive and
 * takeUnreadPackets decode it. receiveFrame hands out frames directly, so data it takes never
 * reaches inbox_. Packets are sent through the stream, hand-made bytes and frames straight to the
 * socket.
 */
#include "test_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "net/packet_codec.h"
#include "net/socket_io.h"
#include "net/transport.h"
#include "net/websocket.h"

namespace quarrow::testclient {

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kReadBytes = 64u << 10;
// What the server sends in one frame is a tick's output for one client.
constexpr size_t kMaxFrameBytes = 64u << 20;

Frame frameOf(const FrameHeader& header, std::vector<uint8_t> payload) {
    return {header.fin, header.opcode, header.mask.has_value(), header.lengthBytes, std::move(payload)};
}

std::string joinLine(std::string_view name) {
    // The two escapes are the UTF-8 bytes of the section sign. The literal is split after them
    // because a hex escape takes in every hex digit that follows, and the "e" would become part of
    // it. For "tester" the text after the sign is "etester joined the game."
    return "\xC2\xA7"
           "e" +
           std::string(name) + " joined the game.";
}

} // namespace

std::string upgradeRequest(std::string_view key) {
    std::string request = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                          "Sec-WebSocket-Version: 13\r\nSec-WebSocket-Key: ";
    request += key;
    request += "\r\n";
    return request;
}

TestClient::TestClient() = default;

// The member initializers run first, so fd_ is -1 when the assignment calls close, which then does
// nothing.
TestClient::TestClient(TestClient&& other) noexcept { *this = std::move(other); }

TestClient& TestClient::operator=(TestClient&& other) noexcept {
    if (this != &other) {
        // Frees the descriptor this object held before it is overwritten. The check for
        // self-assignment above keeps this from closing the very socket being moved.
        close();
        // The source is left with -1, so its destructor does not close the descriptor that now
        // belongs here.
        fd_ = std::exchange(other.fd_, -1);
        stream_ = std::move(other.stream_);
        webSocket_ = other.webSocket_;
        ended_ = other.ended_;
        inbox_ = std::move(other.inbox_);
        frameBytes_ = std::move(other.frameBytes_);
        closeFrame_ = std::move(other.closeFrame_);
        pongs_ = std::move(other.pongs_);
    }
    return *this;
}

TestClient::~TestClient() { close(); }

void TestClient::finishSending() {
    // Only the sending half ends; the descriptor stays open and replies can still be received.
    if (fd_ >= 0) ::shutdown(fd_, SHUT_WR);
}

// Can be called repeatedly, since fd_ is -1 after the first time. The stream and inbox_ are kept,
// so packets that had already arrived can still be taken afterwards.
void TestClient::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void TestClient::abort() {
    if (fd_ < 0) return;
    const linger now{1, 0}; // a zero linger time makes the close send a reset
    ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &now, sizeof now);
    close();
}

bool TestClient::wasReset() const { return stream_ && stream_->input().wasReset(); }

uint64_t TestClient::bytesReceived() const { return stream_ ? stream_->input().bytesRead() : 0; }

Result<TestClient> TestClient::connect(uint16_t port, Transport transport, std::string_view host,
                                       std::string_view from) {
    TestClient client;
    // From here on client owns the descriptor, so each early return below closes it through the
    // destructor.
    client.fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (client.fd_ < 0) return std::unexpected(Error::Unexpected);
    if (!from.empty()) {
        // The port stays zero, which lets the system pick a free one; only the local address is
        // fixed.
        sockaddr_in local{};
        local.sin_family = AF_INET;
        if (inet_pton(AF_INET, std::string(from).c_str(), &local.sin_addr) != 1) {
            return std::unexpected(Error::UnknownArgument);
        }
        if (::bind(client.fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
            return std::unexpected(Error::AddressInUse);
        }
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    if (inet_pton(AF_INET, std::string(host).c_str(), &address.sin_addr) != 1) {
        return std::unexpected(Error::UnknownArgument);
    }
    if (::connect(client.fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        return std::unexpected(Error::ConnectionRefused);
    }
    // Turns off Nagle's algorithm, so small packets leave at once instead of waiting for earlier
    // data to be acknowledged.
    int on = 1;
    ::setsockopt(client.fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    // A WebSocket connection starts with a raw stream too: upgrade reads the HTTP reply through
    // its reader and then replaces it.
    client.stream_ = std::make_unique<RawStream>(client.fd_, SocketReader(client.fd_, kReadBytes));
    if (transport == Transport::WebSocket) {
        // upgradeRequest leaves out the blank line so that callers can add headers; the extra line
        // break here ends the header block.
        auto reply = client.upgrade(upgradeRequest(kSampleKey) + "\r\n", kSampleKey);
        if (!reply) return std::unexpected(reply.error());
        // Both the status and the accept value for the sample key must be in the reply; if either
        // is absent the result is MissingKey.
        if (reply->find(" 101 ") == std::string::npos ||
            reply->find("Sec-WebSocket-Accept: " + std::string(kSampleAccept) + "\r\n") == std::string::npos) {
            return std::unexpected(Error::MissingKey);
        }
    }
    return client;
}

Result<std::string> TestClient::upgrade(std::string_view request, std::string_view) {
    webSocket_ = true;
    auto sent = sendBytes({reinterpret_cast<const uint8_t*>(request.data()), request.size()});
    if (!sent) return std::unexpected(sent.error());
    SocketReader& in = stream_->input();
    // Set once before the loop, so the limit covers the whole reply, however many reads it takes.
    in.setDeadline(Clock::now() + kDefaultWait);
    static constexpr std::string_view kEnd = "\r\n\r\n";
    while (true) {
        const auto bytes = in.buffered();
        // The search covers everything buffered on each pass, so a blank line split between two
        // reads is still found.
        auto end = std::search(bytes.begin(), bytes.end(), kEnd.begin(), kEnd.end());
        if (end != bytes.end()) {
            std::string reply(bytes.begin(), end + static_cast<std::ptrdiff_t>(kEnd.size()));
            // Takes off exactly the header block, so frame bytes read along with it stay in the
            // reader, which moves into the new stream. The reply was copied out first, and the old
            // stream, which owns the reader, is destroyed only once the new one is built.
            in.consume(reply.size());
            // What follows the reply is frames, the first perhaps already read.
            stream_ = std::make_unique<WebSocketStream>(fd_, std::move(in), WebSocketSide::Client);
            return reply;
        }
        auto filled = in.fill();
        if (!filled) return std::unexpected(filled.error());
        if (*filled == Fill::TimedOut) return std::unexpected(Error::ReadFailed);
        if (*filled == Fill::PeerClosed) {
            ended_ = true;
            return std::unexpected(Error::EndOfStream);
        }
    }
}

Result<void> TestClient::sendBytes(std::span<const uint8_t> bytes) { return sendAll(fd_, bytes); }

Result<void> TestClient::sendFrame(uint8_t opcode, std::span<const uint8_t> payload, FrameOptions options) {
    // RFC 6455 requires a client to mask its frames, hence the default. The unmasked path below
    // lets a test break that rule.
    if (options.masked) return sendBytes(maskedFrame(opcode, payload, options.fin));
    std::vector<uint8_t> frame;
    appendFrameHeader(frame, opcode, payload.size(), options.fin);
    frame.insert(frame.end(), payload.begin(), payload.end());
    return sendBytes(frame);
}

Result<void> TestClient::send(const PacketRecord& record) {
    std::vector<uint8_t> bytes;
    ByteWriter out(bytes);
    // The packet is encoded in full before sending, so one that fails to encode puts nothing on
    // the wire.
    if (auto r = encodePacket(out, record); !r) return r;
    return stream_->send(bytes);
}

Result<Incoming> TestClient::next(std::vector<uint8_t>& into, Clock::time_point deadline) {
    // Once the stream has ended, each further call reports the end again without touching the
    // socket. This comes before the descriptor check, so it also holds after close.
    if (ended_) return Incoming{Incoming::Kind::Ended, {}, {}};
    if (fd_ < 0 || !stream_) return std::unexpected(Error::ReadFailed);
    stream_->input().setDeadline(deadline);
    auto got = stream_->receive(into, kMaxFrameBytes);
    // A close and a reset both end the stream, between frames or inside one.
    if (got ? got->kind == Incoming::Kind::Ended : got.error() == Error::EndOfStream) ended_ = true;
    return got;
}

bool TestClient::drainToEnd(Clock::time_point deadline) {
    SocketReader& in = stream_->input();
    in.setDeadline(deadline);
    while (!ended_) {
        // Throws away what is buffered before each read, so the data passed over does not pile up.
        in.consume(in.buffered().size());
        auto filled = in.fill();
        if (!filled || *filled == Fill::TimedOut) return false;
        ended_ = *filled == Fill::PeerClosed;
    }
    return true;
}

void TestClient::keepControl(Frame frame) {
    // Payloads of pings and pongs share one list in order of arrival. For close frames just the
    // latest is kept.
    if (frame.opcode == kOpPing || frame.opcode == kOpPong) {
        pongs_.push_back(std::move(frame.payload));
    } else if (frame.opcode == kOpClose) {
        closeFrame_ = std::move(frame);
    }
}

Result<Frame> TestClient::receiveFrame(Millis wait) {
    auto got = next(frameBytes_, Clock::now() + wait);
    if (!got) return std::unexpected(got.error());
    switch (got->kind) {
    case Incoming::Kind::Ended: return std::unexpected(Error::EndOfStream);
    // Hands the payload over and leaves frameBytes_ empty, because next appends and the following
    // frame would otherwise begin with this one's bytes.
    case Incoming::Kind::Data: return frameOf(got->frame, std::exchange(frameBytes_, {}));
    case Incoming::Kind::Control: {
        Frame frame = frameOf(got->frame, std::move(got->control));
        // The close frame is copied, as the caller gets it too. Pings and pongs read this way are
        // only returned, not added to pongs_.
        if (frame.opcode == kOpClose) closeFrame_ = frame;
        return frame;
    }
    }
    return std::unexpected(Error::Unexpected);
}

Result<PacketRecord> TestClient::receive(Millis wait) {
    // One deadline for the whole call: control frames and partial packets do not extend it.
    const auto deadline = Clock::now() + wait;
    while (true) {
        // Buffered bytes come first, so one read that brought several packets serves several
        // calls, even after the stream has ended.
        if (!inbox_.empty()) {
            auto packet = decodeReceivedPacket(inbox_, PacketReceiver::Client);
            if (packet) {
                // Removes just the decoded packet: with 10 bytes buffered and a packet of 4, the
                // other 6 stay for the next call.
                inbox_.erase(inbox_.begin(), inbox_.begin() + static_cast<std::ptrdiff_t>(packet->byteCount));
                return std::move(packet->record);
            }
            // EndOfStream from the decoder means the packet is still incomplete, so more is read.
            // Any other error is returned with the bytes left in place.
            if (packet.error() != Error::EndOfStream) return std::unexpected(packet.error());
        }
        auto got = next(inbox_, deadline);
        if (!got) return std::unexpected(got.error());
        if (got->kind == Incoming::Kind::Ended) return std::unexpected(Error::EndOfStream);
        if (got->kind == Incoming::Kind::Control) keepControl(frameOf(got->frame, std::move(got->control)));
    }
}

Result<PacketRecord> TestClient::receiveSkippingWorld(Millis wait) {
    const auto deadline = Clock::now() + wait;
    while (true) {
        // Each pass gets only the time left: of 500 ms with 180 spent on world packets, about 320
        // remain. Past the deadline the wait is held at zero rather than going negative.
        auto packet = receive(std::max(Millis(0), std::chrono::duration_cast<Millis>(deadline - Clock::now())));
        if (!packet || !isWorldPacket(*packet)) return packet;
    }
}

std::vector<PacketRecord> TestClient::takeUnreadPackets() {
    std::vector<PacketRecord> packets;
    while (!inbox_.empty()) {
        auto packet = decodeReceivedPacket(inbox_, PacketReceiver::Client);
        // Stops at a packet that is cut off or cannot be decoded; its bytes and those after it
        // stay in inbox_.
        if (!packet) break;
        inbox_.erase(inbox_.begin(), inbox_.begin() + static_cast<std::ptrdiff_t>(packet->byteCount));
        packets.push_back(std::move(packet->record));
    }
    return packets;
}

bool TestClient::waitForEnd(Millis wait) {
    const auto deadline = Clock::now() + wait;
    while (!ended_) {
        // Game data still goes to inbox_, so takeUnreadPackets can show what the server sent
        // before it ended the stream.
        auto got = next(inbox_, deadline);
        if (got) {
            if (got->kind == Incoming::Kind::Control) keepControl(frameOf(got->frame, std::move(got->control)));
            continue;
        }
        // Time ran out, or the client has been closed on this side, so the end was not seen.
        if (got.error() == Error::ReadFailed) return false;
        // A frame that cannot be read: what follows it is passed over.
        if (!ended_) return drainToEnd(deadline);
    }
    return true;
}

// Success means that the exchange came to a conclusion, not that the player is in: callers look at
// the last packet to tell. On an error the packets seen so far are dropped.
Result<std::vector<PacketRecord>> TestClient::logIn(std::string_view name, int32_t protocol, Millis wait) {
    std::vector<PacketRecord> seen;
    if (auto r = send(HandshakePacket{std::string(name)}); !r) return std::unexpected(r.error());
    auto reply = receive(wait);
    if (!reply) return std::unexpected(reply.error());
    seen.push_back(std::move(*reply));
    // Any answer but a handshake, such as a disconnect, ends the attempt before the login is sent.
    if (!std::holds_alternative<HandshakePacket>(seen.back())) return seen;
    if (auto r = send(LoginPacket{protocol, std::string(name), 0, 0}); !r) return std::unexpected(r.error());
    const std::string join = joinLine(name);
    while (true) {
        // The wait applies to each packet anew, so it limits the silence between packets and not
        // the whole login.
        auto packet = receive(wait);
        if (!packet) return std::unexpected(packet.error());
        seen.push_back(std::move(*packet));
        if (std::holds_alternative<DisconnectPacket>(seen.back())) return seen;
        // The whole line is compared, so another player's join message does not end the login
        // early.
        if (const auto* chat = std::get_if<ChatPacket>(&seen.back()); chat && chat->message == join) return seen;
    }
}

bool isWorldPacket(const PacketRecord& record) {
    switch (packetIdOf(record)) {
    case PacketId::PreChunk:
    case PacketId::MapChunk:
    case PacketId::MultiBlockChange:
    case PacketId::BlockChange:
    case PacketId::BlockAction:
    case PacketId::WorldEffect:
    case PacketId::UpdateSign:
    // The entities around the player and the state messages every tick ends with.
    case PacketId::Noop:
    case PacketId::HealthUpdate:
    case PacketId::EntityEquipment:
    case PacketId::SpawnPlayer:
    case PacketId::SpawnItem:
    case PacketId::CollectItem:
    case PacketId::SpawnObject:
    case PacketId::SpawnMob:
    case PacketId::SpawnPainting:
    case PacketId::EntityVelocity:
    case PacketId::DestroyEntity:
    case PacketId::EntityMove:
    case PacketId::EntityLook:
    case PacketId::EntityMoveLook:
    case PacketId::EntityTeleport:
    case PacketId::EntityStatus:
    case PacketId::AttachEntity:
    case PacketId::EntityMetadata:
    case PacketId::Explosion:
    case PacketId::Thunderbolt:
    case PacketId::StateChange: return true;
    // A packet id not listed above counts as no world packet, so receiveSkippingWorld returns it
    // instead of passing over it.
    default: return false;
    }
}

std::string describePacket(const PacketRecord& record) {
    // The numeric id comes first for all packets; a type without a branch below is shown by its id
    // alone.
    std::string text = "packet " + std::to_string(static_cast<int>(packetIdOf(record)));
    if (const auto* p = std::get_if<LoginPacket>(&record)) {
        text += " login: entity " + std::to_string(p->protocolOrEntityId) + ", seed " + std::to_string(p->seed) +
                ", dimension " + std::to_string(p->dimension);
    } else if (const auto* p = std::get_if<HandshakePacket>(&record)) {
        text += " handshake: " + p->text;
    } else if (const auto* p = std::get_if<ChatPacket>(&record)) {
        text += " chat: " + p->message;
    } else if (const auto* p = std::get_if<SpawnPositionPacket>(&record)) {
        text += " spawn: " + std::to_string(p->x) + "," + std::to_string(p->y) + "," + std::to_string(p->z);
    } else if (const auto* p = std::get_if<TimeUpdatePacket>(&record)) {
        text += " time: " + std::to_string(p->time);
    } else if (const auto* p = std::get_if<WindowItemsPacket>(&record)) {
        // Gives the number of slots, not their contents, to keep the line short.
        text +=
            " window items: window " + std::to_string(p->windowId) + ", " + std::to_string(p->items.size()) + " slots";
    } else if (const auto* p = std::get_if<DisconnectPacket>(&record)) {
        text += " disconnect: " + p->reason;
    } else if (const auto* p = std::get_if<PreChunkPacket>(&record)) {
        text += " pre-chunk: " + std::to_string(p->chunkX) + "," + std::to_string(p->chunkZ) +
                (p->load ? " load" : " drop");
    } else if (const auto* p = std::get_if<MapChunkPacket>(&record)) {
        text += " map chunk: " + std::to_string(p->x) + "," + std::to_string(p->y) + "," + std::to_string(p->z) + ", " +
                std::to_string(p->data.size()) + " bytes";
    }
    return text;
}

} // namespace quarrow::testclient
