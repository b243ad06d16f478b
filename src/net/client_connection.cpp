/*
 * Turns the text of a server address into a connected socket and then moves packets over it with
 * two threads. Text goes through splitServerAddress, resolveNumericHost and connectTcp in that
 * order, and the blocking descriptor that results is handed to ClientConnection::start, which owns
 * it from then on. The reader keeps unfinished bytes in a buffer of its own, and the writer swaps
 * the outgoing list out so that it sends without holding the mutex. Either thread marks the
 * connection dead as it ends; close() wakes both, joins them, and only then gives the descriptor
 * back.
 */
#include "net/client_connection.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "net/packet_codec.h"
#include "net/socket_io.h"
#include "net/transport.h"

namespace quarrow {

namespace {

constexpr size_t kReadBufferBytes = 64u << 10;
constexpr size_t kMaxZoneBytes = 29;
// The writer has no condition variable to wait on: with nothing queued it sleeps this long and
// looks again.
constexpr auto kWriterPoll = std::chrono::milliseconds(1);

// Compares directly because std::isdigit is undefined for a negative char.
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Four dot-separated decimal parts of 0..255 without leading zeros.
bool parseIpv4(std::string_view text, in_addr& out) {
    // Built in host order, first part highest: parts 1, 2, 3, 4 give 0x01020304, which htonl turns
    // to network order.
    uint32_t value = 0;
    int parts = 0;
    size_t i = 0;
    while (parts < 4) {
        const size_t start = i;
        uint32_t part = 0;
        while (i < text.size() && isDigit(text[i]) && i - start < 3) part = part * 10 + uint32_t(text[i++] - '0');
        const size_t digits = i - start;
        // At most three digits were taken, so part cannot pass 999; a fourth digit fails the dot
        // or end check below. A lone 0 is accepted, 00 and 01 are not.
        if (digits == 0 || part > 255 || (digits > 1 && text[start] == '0')) return false;
        value = value << 8 | part;
        ++parts;
        if (parts < 4) {
            if (i >= text.size() || text[i] != '.') return false;
            ++i;
        }
    }
    if (i != text.size()) return false;
    out.s_addr = htonl(value);
    return true;
}

Error connectError(int error) {
    switch (error) {
    case ECONNREFUSED: return Error::ConnectionRefused;
    case ETIMEDOUT: return Error::ConnectionTimedOut;
    case ENETUNREACH:
    case EHOSTUNREACH: return Error::NetworkUnreachable;
    case ENOMEM:
    case ENOBUFS: return Error::OutOfMemory;
    default: return Error::Unexpected;
    }
}

struct Decoded {
    size_t used = 0;    // bytes of the whole packets decoded
    bool fault = false; // a packet the client may not get, or a damaged one, came next
};

// Decodes the whole packets at the start of `bytes`, up to a fault.
Decoded decodeWhole(std::span<const uint8_t> bytes, std::vector<PacketRecord>& records) {
    Decoded d;
    while (d.used < bytes.size()) {
        auto packet = decodeReceivedPacket(bytes.subspan(d.used), PacketReceiver::Client);
        if (!packet) {
            // EndOfStream only means the packet is still arriving, so its bytes stay beyond `used`
            // for a later try. Every other error is a fault.
            d.fault = packet.error() != Error::EndOfStream;
            break;
        }
        d.used += packet->byteCount;
        records.push_back(std::move(packet->record));
    }
    return d;
}

} // namespace

std::string_view trimSpaces(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

// Examples: "+2_5" gives 25, "-0" gives 0, while "-1", "5_" and "+_5" give the default.
uint16_t parseServerPort(std::string_view text) {
    text = trimSpaces(text);
    if (text.empty()) return kDefaultServerPort;
    bool negative = false;
    if (text.front() == '+' || text.front() == '-') {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty() || text.front() == '_' || text.back() == '_') return kDefaultServerPort;
    uint32_t value = 0;
    bool anyDigit = false;
    for (char c : text) {
        if (c == '_') continue;
        if (!isDigit(c)) return kDefaultServerPort;
        anyDigit = true;
        value = value * 10 + uint32_t(c - '0');
        // Tested after each digit, so value is at most 65535 before the next multiplication and
        // cannot overflow however long the text is.
        if (value > 65535) return kDefaultServerPort;
    }
    if (!anyDigit || (negative && value != 0)) return kDefaultServerPort;
    return static_cast<uint16_t>(value);
}

// "[a:b]:80" gives host a:b and port 80. After the bracket, text that does not begin with a colon
// is ignored and the port is the default; a bracket never closed falls through to the colon count.
ServerAddress splitServerAddress(std::string_view text) {
    if (text.starts_with('[')) {
        const size_t close = text.find(']', 1);
        if (close != std::string_view::npos) {
            const std::string_view rest = trimSpaces(text.substr(close + 1));
            const uint16_t port = rest.starts_with(':') ? parseServerPort(rest.substr(1)) : kDefaultServerPort;
            return {std::string(text.substr(1, close - 1)), port};
        }
    }
    const size_t colons = size_t(std::count(text.begin(), text.end(), ':'));
    if (colons != 1) return {std::string(text), kDefaultServerPort};
    const size_t colon = text.find(':');
    return {std::string(text.substr(0, colon)), parseServerPort(text.substr(colon + 1))};
}

Result<NumericAddress> resolveNumericHost(std::string_view host, uint16_t port) {
    NumericAddress address;
    in_addr v4{};
    if (parseIpv4(host, v4)) {
        auto& sa = reinterpret_cast<sockaddr_in&>(address.storage);
        sa.sin_family = AF_INET;
        sa.sin_port = htons(port);
        sa.sin_addr = v4;
        address.length = sizeof(sockaddr_in);
        return address;
    }
    std::string_view text = host;
    std::string_view zone;
    if (const size_t percent = host.find('%'); percent != std::string_view::npos) {
        text = host.substr(0, percent);
        zone = host.substr(percent + 1);
        // Checked before the address text, so an overlong zone is NameTooLong even behind a
        // malformed address.
        if (zone.size() > kMaxZoneBytes) return std::unexpected(Error::NameTooLong);
    }
    // inet_pton needs a terminated string, which a view does not promise.
    const std::string v6Text(text);
    auto& sa = reinterpret_cast<sockaddr_in6&>(address.storage);
    if (v6Text.find(':') == std::string::npos || inet_pton(AF_INET6, v6Text.c_str(), &sa.sin6_addr) != 1) {
        return std::unexpected(Error::ParseFailed);
    }
    if (!zone.empty()) {
        const std::string zoneText(zone);
        uint32_t index = 0;
        // All digits are the interface index itself; other text is looked up as an interface name,
        // with 0 meaning not found.
        if (std::all_of(zoneText.begin(), zoneText.end(), isDigit)) {
            index = uint32_t(std::strtoul(zoneText.c_str(), nullptr, 10));
        } else {
            index = if_nametoindex(zoneText.c_str());
            if (index == 0) return std::unexpected(Error::ParseFailed);
        }
        sa.sin6_scope_id = index;
    } else if (host.find('%') != std::string_view::npos) {
        // A '%' with nothing after it is refused rather than read as no zone.
        return std::unexpected(Error::ParseFailed);
    }
    sa.sin6_family = AF_INET6;
    sa.sin6_port = htons(port);
    address.length = sizeof(sockaddr_in6);
    return address;
}

// The socket is non-blocking only while connecting, so that poll can enforce the limit. The caller
// owns the returned descriptor; on failure it is already closed.
Result<int> connectTcp(const NumericAddress& address, std::chrono::milliseconds limit) {
    const int fd = ::socket(address.storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return std::unexpected(connectError(errno));
    // The error arrives as a finished argument, so errno has been read before ::close can change
    // it.
    const auto fail = [fd](Error e) -> Result<int> {
        ::close(fd);
        return std::unexpected(e);
    };
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address.storage), address.length) != 0) {
        if (errno != EINPROGRESS) return fail(connectError(errno));
        pollfd p{fd, POLLOUT, 0};
        int ready = 0;
        // Fixed once, so a signal does not restart the limit: interrupted after 4 s of 10, the
        // next poll gets about 6.
        const auto deadline = std::chrono::steady_clock::now() + limit;
        do {
            // Rounded up so that 0.4 ms left still waits 1 ms; the clamp below matters because a
            // negative timeout makes poll wait forever.
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
            ready = ::poll(&p, 1, int(std::max<int64_t>(left, 0)));
        } while (ready < 0 && errno == EINTR);
        if (ready == 0) return fail(Error::ConnectionTimedOut);
        if (ready < 0) return fail(connectError(errno));
        // POLLOUT is raised for a failed connect too; SO_ERROR tells which it was.
        int error = 0;
        socklen_t size = sizeof error;
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) return fail(connectError(errno));
        if (error != 0) return fail(connectError(error));
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return fail(Error::Unexpected);
    // Small packets go out without Nagle's delay. The result is ignored, since the connection
    // works either way.
    int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return fd;
}

// The object holds the socket before any thread exists, so a failed thread start can clean up
// through close(). The threads use a raw pointer, valid because close() joins them before the
// object goes.
Result<std::unique_ptr<ClientConnection>> ClientConnection::start(int socket) {
    std::unique_ptr<ClientConnection> c(new ClientConnection(socket));
    try {
        c->reader_ = std::thread([p = c.get()] { p->readerMain(); });
        c->writer_ = std::thread([p = c.get()] { p->writerMain(); });
    } catch (const std::system_error&) {
        c->close(); // joins the reader if it started
        return std::unexpected(Error::Unexpected);
    }
    return c;
}

ClientConnection::~ClientConnection() { close(); }

void ClientConnection::close() {
    running_.store(false);
    {
        // Under the lock, so a reader about to wait for room sees the flag.
        std::lock_guard guard(mutex_);
    }
    roomForMore_.notify_all();
    // Shutdown, not close, ends a blocked receive or send while the descriptor number stays
    // reserved until both threads have stopped using it.
    if (socket_ >= 0) ::shutdown(socket_, SHUT_RDWR);
    // Joined without the mutex, which both threads need for markDead().
    if (reader_.joinable()) reader_.join();
    if (writer_.joinable()) writer_.join();
    if (socket_ >= 0) ::close(socket_);
    socket_ = -1;
    std::lock_guard guard(mutex_);
    received_.clear();
    receivedBytes_ = 0;
    outgoing_.clear();
    alive_ = false;
}

std::vector<PacketRecord> ClientConnection::takeReceived() {
    std::vector<PacketRecord> taken;
    {
        std::lock_guard guard(mutex_);
        taken.swap(received_);
        receivedBytes_ = 0;
    }
    // Notified after unlocking, so the woken reader can take the mutex at once.
    roomForMore_.notify_all();
    return taken;
}

void ClientConnection::queueOutgoing(std::vector<uint8_t>& bytes) {
    if (bytes.empty()) return;
    std::lock_guard guard(mutex_);
    // If the writer has drained the list, the buffers trade places and nothing is copied.
    if (outgoing_.empty()) {
        outgoing_.swap(bytes);
    } else {
        outgoing_.insert(outgoing_.end(), bytes.begin(), bytes.end());
        bytes.clear();
    }
}

bool ClientConnection::alive() const {
    std::lock_guard guard(mutex_);
    return alive_;
}

size_t ClientConnection::waitingBytes() const {
    std::lock_guard guard(mutex_);
    return receivedBytes_;
}

// A dead reader ends the writer once nothing is queued; a dead writer does not stop the reader.
void ClientConnection::markDead() {
    std::lock_guard guard(mutex_);
    alive_ = false;
}

void ClientConnection::readerMain() {
    RawStream stream(socket_, SocketReader(socket_, kReadBufferBytes));
    std::vector<uint8_t> pending; // the start of a packet still coming
    std::vector<PacketRecord> records;
    while (running_.load()) {
        const Decoded decoded = decodeWhole(pending, records);
        if (!records.empty()) {
            std::unique_lock lock(mutex_);
            for (PacketRecord& r : records) received_.push_back(std::move(r));
            receivedBytes_ += decoded.used;
            records.clear();
            // The batch is added first, so the list may exceed the limit by one batch. Waiting
            // releases the mutex for takeReceived(), and close() also ends it.
            roomForMore_.wait(lock, [&] { return !running_.load() || receivedBytes_ <= kMaxWaitingPacketBytes; });
        }
        // What came before a fault still reaches the tick; nothing after it.
        if (decoded.fault) break;
        pending.erase(pending.begin(), pending.begin() + std::ptrdiff_t(decoded.used));
        // Whole packets are already gone, so a full buffer here is one packet over the limit. The
        // test also keeps the room asked for below above zero.
        if (!running_.load() || pending.size() >= kMaxPartialServerPacketBytes) break;
        auto got = stream.receive(pending, kMaxPartialServerPacketBytes - pending.size());
        if (!got || got->kind == Incoming::Kind::Ended) break;
    }
    markDead();
}

void ClientConnection::writerMain() {
    std::vector<uint8_t> taken;
    while (true) {
        bool alive = false;
        {
            std::lock_guard guard(mutex_);
            alive = alive_;
            taken.swap(outgoing_);
        }
        // Ending is considered only with nothing taken, so bytes already queued are still tried
        // after the connection is marked dead.
        if (taken.empty()) {
            if (!alive || !running_.load()) break;
            std::this_thread::sleep_for(kWriterPoll);
            continue;
        }
        if (!sendAll(socket_, taken)) break;
        taken.clear();
    }
    markDead();
}

} // namespace quarrow
