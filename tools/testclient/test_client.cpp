#include "test_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>
#include <utility>

#include "net/packet_codec.h"

namespace quarrow::testclient {

namespace {

using Clock = std::chrono::steady_clock;

int millisUntil(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<Millis>(deadline - Clock::now()).count();
    return static_cast<int>(std::max<int64_t>(left, 0));
}

std::string joinLine(std::string_view name) {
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

TestClient::TestClient(TestClient&& other) noexcept { *this = std::move(other); }

TestClient& TestClient::operator=(TestClient&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
        webSocket_ = other.webSocket_;
        ended_ = other.ended_;
        reset_ = other.reset_;
        bytesReceived_ = other.bytesReceived_;
        wire_ = std::move(other.wire_);
        inbox_ = std::move(other.inbox_);
        closeFrame_ = std::move(other.closeFrame_);
        pongs_ = std::move(other.pongs_);
    }
    return *this;
}

TestClient::~TestClient() { close(); }

void TestClient::finishSending() {
    if (fd_ >= 0) ::shutdown(fd_, SHUT_WR);
}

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

Result<TestClient> TestClient::connect(uint16_t port, Transport transport, std::string_view host,
                                       std::string_view from) {
    TestClient client;
    client.fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (client.fd_ < 0) return std::unexpected(Error::Unexpected);
    if (!from.empty()) {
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
    int on = 1;
    ::setsockopt(client.fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    if (transport == Transport::WebSocket) {
        auto reply = client.upgrade(upgradeRequest(kSampleKey) + "\r\n", kSampleKey);
        if (!reply) return std::unexpected(reply.error());
        if (reply->find(" 101 ") == std::string::npos ||
            reply->find("Sec-WebSocket-Accept: " + std::string(kSampleAccept) + "\r\n") == std::string::npos) {
            return std::unexpected(Error::MissingKey);
        }
    }
    return client;
}

Result<std::string> TestClient::upgrade(std::string_view request, std::string_view) {
    webSocket_ = true; // what answers is parsed as frames from here on
    auto sent = sendBytes({reinterpret_cast<const uint8_t*>(request.data()), request.size()});
    if (!sent) return std::unexpected(sent.error());
    const auto deadline = Clock::now() + kDefaultWait;
    static constexpr std::string_view kEnd = "\r\n\r\n";
    while (true) {
        auto end = std::search(wire_.begin(), wire_.end(), kEnd.begin(), kEnd.end());
        if (end != wire_.end()) {
            std::string reply(wire_.begin(), end + static_cast<std::ptrdiff_t>(kEnd.size()));
            wire_.erase(wire_.begin(), end + static_cast<std::ptrdiff_t>(kEnd.size()));
            return reply;
        }
        auto more = readMore(deadline);
        if (!more) return std::unexpected(more.error());
        if (!*more) return std::unexpected(ended_ ? Error::EndOfStream : Error::ReadFailed);
    }
}

Result<void> TestClient::sendBytes(std::span<const uint8_t> bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(Error::WriteFailed);
        }
        bytes = bytes.subspan(static_cast<size_t>(n));
    }
    return kOk;
}

Result<void> TestClient::sendFrame(uint8_t opcode, std::span<const uint8_t> payload, FrameOptions options) {
    std::vector<uint8_t> frame;
    frame.push_back(static_cast<uint8_t>((options.fin ? 0x80 : 0) | opcode));
    const uint8_t maskBit = options.masked ? 0x80 : 0;
    const uint64_t n = payload.size();
    if (n <= 125) {
        frame.push_back(static_cast<uint8_t>(maskBit | n));
    } else if (n <= 0xFFFF) {
        frame.push_back(maskBit | 126);
        frame.push_back(static_cast<uint8_t>(n >> 8));
        frame.push_back(static_cast<uint8_t>(n));
    } else {
        frame.push_back(maskBit | 127);
        for (int shift = 56; shift >= 0; shift -= 8) frame.push_back(static_cast<uint8_t>(n >> shift));
    }
    static thread_local std::mt19937 random(std::random_device{}());
    uint8_t mask[4] = {};
    if (options.masked) {
        for (uint8_t& b : mask) b = static_cast<uint8_t>(random());
        frame.insert(frame.end(), mask, mask + 4);
    }
    const size_t start = frame.size();
    frame.insert(frame.end(), payload.begin(), payload.end());
    if (options.masked) {
        for (size_t i = 0; i < payload.size(); ++i) frame[start + i] ^= mask[i % 4];
    }
    return sendBytes(frame);
}

Result<void> TestClient::send(const PacketRecord& record) {
    std::vector<uint8_t> bytes;
    ByteWriter out(bytes);
    if (auto r = encodePacket(out, record); !r) return r;
    if (webSocket_) return sendFrame(0x2, bytes);
    return sendBytes(bytes);
}

Result<bool> TestClient::readMore(Clock::time_point deadline) {
    if (ended_) return false;
    pollfd p{fd_, POLLIN, 0};
    int ready = ::poll(&p, 1, millisUntil(deadline));
    if (ready < 0) return std::unexpected(Error::ReadFailed);
    if (ready == 0) return false;
    uint8_t buffer[65536];
    ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
    if (n <= 0) {
        ended_ = true; // a close and a reset both end the stream
        reset_ = n < 0 && errno == ECONNRESET;
        return false;
    }
    bytesReceived_ += static_cast<uint64_t>(n);
    wire_.insert(wire_.end(), buffer, buffer + n);
    if (!webSocket_) {
        inbox_.insert(inbox_.end(), wire_.begin(), wire_.end());
        wire_.clear();
    }
    return true;
}

Result<std::optional<Frame>> TestClient::parseFrame() {
    if (wire_.size() < 2) return std::optional<Frame>();
    Frame f;
    f.fin = (wire_[0] & 0x80) != 0;
    f.opcode = wire_[0] & 0x0F;
    f.masked = (wire_[1] & 0x80) != 0;
    uint64_t length = wire_[1] & 0x7F;
    size_t at = 2;
    if (length >= 126) {
        f.lengthBytes = length == 126 ? 2 : 8;
        if (wire_.size() < at + f.lengthBytes) return std::optional<Frame>();
        length = 0;
        for (size_t i = 0; i < f.lengthBytes; ++i) length = length << 8 | wire_[at + i];
        at += f.lengthBytes;
    }
    uint8_t mask[4] = {};
    if (f.masked) {
        if (wire_.size() < at + 4) return std::optional<Frame>();
        std::memcpy(mask, wire_.data() + at, 4);
        at += 4;
    }
    if (length > (64u << 20)) return std::unexpected(Error::PayloadTooLong);
    if (wire_.size() < at + length) return std::optional<Frame>();
    f.payload.assign(wire_.begin() + static_cast<std::ptrdiff_t>(at),
                     wire_.begin() + static_cast<std::ptrdiff_t>(at + length));
    if (f.masked) {
        for (size_t i = 0; i < f.payload.size(); ++i) f.payload[i] ^= mask[i % 4];
    }
    wire_.erase(wire_.begin(), wire_.begin() + static_cast<std::ptrdiff_t>(at + length));
    return std::optional<Frame>(std::move(f));
}

void TestClient::keepControl(Frame frame) {
    if (frame.opcode == 0x9 || frame.opcode == 0xA) {
        pongs_.push_back(std::move(frame.payload));
    } else if (frame.opcode == 0x8) {
        closeFrame_ = std::move(frame);
    }
}

Result<Frame> TestClient::receiveFrame(Millis wait) {
    const auto deadline = Clock::now() + wait;
    while (true) {
        auto frame = parseFrame();
        if (!frame) return std::unexpected(frame.error());
        if (*frame) {
            if ((*frame)->opcode == 0x8) closeFrame_ = **frame;
            return std::move(**frame);
        }
        auto more = readMore(deadline);
        if (!more) return std::unexpected(more.error());
        if (!*more) return std::unexpected(ended_ ? Error::EndOfStream : Error::ReadFailed);
    }
}

Result<PacketRecord> TestClient::receive(Millis wait) {
    const auto deadline = Clock::now() + wait;
    while (true) {
        if (webSocket_) {
            while (true) {
                auto frame = parseFrame();
                if (!frame) return std::unexpected(frame.error());
                if (!*frame) break;
                if ((*frame)->opcode & 0x8) {
                    keepControl(std::move(**frame));
                } else {
                    inbox_.insert(inbox_.end(), (*frame)->payload.begin(), (*frame)->payload.end());
                }
            }
        }
        if (!inbox_.empty()) {
            auto packet = decodeReceivedPacket(inbox_, PacketReceiver::Client);
            if (packet) {
                inbox_.erase(inbox_.begin(), inbox_.begin() + static_cast<std::ptrdiff_t>(packet->byteCount));
                return std::move(packet->record);
            }
            if (packet.error() != Error::EndOfStream) return std::unexpected(packet.error());
        }
        auto more = readMore(deadline);
        if (!more) return std::unexpected(more.error());
        if (!*more) return std::unexpected(ended_ ? Error::EndOfStream : Error::ReadFailed);
    }
}

Result<PacketRecord> TestClient::receiveSkippingWorld(Millis wait) {
    const auto deadline = Clock::now() + wait;
    while (true) {
        auto packet = receive(std::max(Millis(0), std::chrono::duration_cast<Millis>(deadline - Clock::now())));
        if (!packet || !isWorldPacket(*packet)) return packet;
    }
}

std::vector<PacketRecord> TestClient::takeUnreadPackets() {
    std::vector<PacketRecord> packets;
    while (!inbox_.empty()) {
        auto packet = decodeReceivedPacket(inbox_, PacketReceiver::Client);
        if (!packet) break;
        inbox_.erase(inbox_.begin(), inbox_.begin() + static_cast<std::ptrdiff_t>(packet->byteCount));
        packets.push_back(std::move(packet->record));
    }
    return packets;
}

bool TestClient::waitForEnd(Millis wait) {
    const auto deadline = Clock::now() + wait;
    while (!ended_) {
        auto more = readMore(deadline);
        if (!more || (!*more && !ended_)) return false;
    }
    if (webSocket_) {
        while (true) {
            auto frame = parseFrame();
            if (!frame || !*frame) break;
            if ((*frame)->opcode & 0x8) {
                keepControl(std::move(**frame));
            } else {
                inbox_.insert(inbox_.end(), (*frame)->payload.begin(), (*frame)->payload.end());
            }
        }
    }
    return true;
}

Result<std::vector<PacketRecord>> TestClient::logIn(std::string_view name, int32_t protocol, Millis wait) {
    std::vector<PacketRecord> seen;
    if (auto r = send(HandshakePacket{std::string(name)}); !r) return std::unexpected(r.error());
    auto reply = receive(wait);
    if (!reply) return std::unexpected(reply.error());
    seen.push_back(std::move(*reply));
    if (!std::holds_alternative<HandshakePacket>(seen.back())) return seen;
    if (auto r = send(LoginPacket{protocol, std::string(name), 0, 0}); !r) return std::unexpected(r.error());
    const std::string join = joinLine(name);
    while (true) {
        auto packet = receive(wait);
        if (!packet) return std::unexpected(packet.error());
        seen.push_back(std::move(*packet));
        if (std::holds_alternative<DisconnectPacket>(seen.back())) return seen;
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
    default: return false;
    }
}

std::string describePacket(const PacketRecord& record) {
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
