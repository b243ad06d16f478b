// The accept thread. It takes each new socket and refuses it when too many
// connections are not logged in yet, in all or from its address; otherwise
// it registers the connection at once, so that the tick counts it and its
// login deadline runs. Then it watches the socket itself, in the one poll
// it makes on the listener, until the peer has sent a whole first request.
// Only then does the connection get its reader and writer threads: a socket
// that sends nothing, or a byte or two, costs a descriptor and a record,
// and no thread.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <string_view>
#include <system_error>

#include "core/log.h"
#include "net/packet_codec.h"
#include "net/socket_io.h"
#include "server/connection.h"
#include "server/websocket_handshake.h"

namespace quarrow {

namespace {

std::string peerText(const sockaddr_in& address) {
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
    return std::string(text) + ":" + std::to_string(ntohs(address.sin_port));
}

// Waits on the wake descriptor only, for the pause after a failed accept.
void pauseUnlessWoken(const ServerState& state) {
    pollfd wake{state.acceptWake.get(), POLLIN, 0};
    ::poll(&wake, 1, static_cast<int>(kAcceptRetryPause.count()));
}

bool loggingIn(const Connection& c) {
    return c.loginState == LoginState::Handshake || c.loginState == LoginState::Login;
}

// Why a socket from `ip` is refused, with the server lock held; empty when it is taken.
std::string_view refusal(const ServerState& state, uint32_t ip) {
    size_t total = 0, fromAddress = 0;
    for (const auto& c : state.connections) {
        if (!loggingIn(*c)) continue;
        ++total;
        if (c->peerIp == ip) ++fromAddress;
    }
    if (total >= state.config.maxPendingLogins) return "too many connections not logged in";
    if (fromAddress >= state.config.maxPendingLoginsPerAddress) return "too many from one address not logged in";
    return {};
}

// The accept thread's own state.
struct Acceptor {
    ServerState& state;
    std::vector<Connection*> unspoken; // registered, no threads yet; bounded by the pending limit
    std::vector<pollfd> polled;        // the listener, the wake descriptor, then one per unspoken connection
    bool failing = false;              // one log line per run of failed accepts, not one per try
    bool refusing = false;             // and one per run of refused sockets
};

void admit(Acceptor& a, int fd, const sockaddr_in& address) {
    ServerState& state = a.state;
    std::unique_ptr<Connection> owned;
    Connection* c = nullptr;
    std::string_view refused;
    try {
        owned = std::make_unique<Connection>(fd, peerText(address));
        c = owned.get();
        c->peerIp = address.sin_addr.s_addr;
        a.unspoken.reserve(a.unspoken.size() + 1);
        a.polled.reserve(a.unspoken.size() + 3);
        std::lock_guard guard(state.lock);
        refused = refusal(state, c->peerIp);
        if (refused.empty()) state.connections.push_back(std::move(owned));
    } catch (const std::bad_alloc&) {
        if (!owned) FileHandle closing(fd);
        return; // `owned`, when it still holds the record, closes the socket
    }
    if (!refused.empty()) {
        if (!a.refusing) {
            logWarning("refused a connection from " + c->peer + ": " + std::string(refused) +
                       " (the next refusals are not logged until a connection is taken)");
        }
        a.refusing = true;
        return; // `owned` closes the socket
    }
    a.refusing = false;
    a.unspoken.push_back(c); // its room was reserved
}

void acceptOne(Acceptor& a) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    const int fd = ::accept4(a.state.listener.get(), reinterpret_cast<sockaddr*>(&address), &length, SOCK_CLOEXEC);
    if (fd < 0) {
        if (errno == EINTR || errno == EAGAIN || errno == ECONNABORTED) return;
        if (!a.failing) logWarning(std::string("accept failed: ") + std::strerror(errno) + "; retrying");
        a.failing = true;
        pauseUnlessWoken(a.state);
        return;
    }
    a.failing = false;
    int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on); // a tick's packets go out at once
    admit(a, fd, address);
}

// The accept thread lets go of a connection it never started: with no
// threads to wait for, it is reaped once the tick has dropped it.
void letGo(ServerState& state, Connection& c, bool end) {
    std::lock_guard guard(state.lock);
    if (end) endConnection(c, {kCloseNormal, ""});
    c.readerDone = true;
    c.writerDone = true;
    c.threadsReady = true;
}

enum class FirstRequest : uint8_t { Waiting, Complete, Gone };

FirstRequest readFirstRequest(Connection& c) {
    if (!c.alive) return FirstRequest::Gone; // the tick dropped it (its deadline) and shut its socket
    switch (readArrived(c.socket.get(), c.firstBytes, kMaxFirstRequestBytes)) {
    case Arrived::Nothing: return FirstRequest::Waiting;
    case Arrived::PeerClosed: return FirstRequest::Gone; // before a whole request: nothing to answer
    case Arrived::Data: return firstRequestComplete(c.firstBytes) ? FirstRequest::Complete : FirstRequest::Waiting;
    }
    return FirstRequest::Gone;
}

// The unspoken connections whose sockets the poll found ready.
void watchUnspoken(Acceptor& a) {
    for (size_t i = a.unspoken.size(); i-- > 0;) {
        if (a.polled[i + 2].revents == 0) continue;
        Connection& c = *a.unspoken[i];
        FirstRequest step = FirstRequest::Gone;
        try {
            step = readFirstRequest(c);
        } catch (const std::bad_alloc&) {}
        if (step == FirstRequest::Waiting) continue;
        a.unspoken.erase(a.unspoken.begin() + static_cast<std::ptrdiff_t>(i));
        if (step == FirstRequest::Complete) {
            startConnectionThreads(a.state, c);
        } else {
            letGo(a.state, c, c.alive);
        }
    }
}

} // namespace

bool firstRequestComplete(std::span<const uint8_t> bytes) {
    if (bytes.empty()) return false;
    if (bytes.size() >= kMaxFirstRequestBytes) return true;
    if (bytes[0] != kWebSocketFirstByte) {
        auto packet = decodeReceivedPacket(bytes, PacketReceiver::Server);
        return packet || packet.error() != Error::EndOfStream;
    }
    HandshakeReader request;
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    for (size_t end = text.find('\n'); end != std::string_view::npos; end = text.find('\n')) {
        auto step = request.feedLine(text.substr(0, end + 1));
        if (!step || *step == HandshakeReader::Step::Complete) return true;
        text.remove_prefix(end + 1);
    }
    return false;
}

void acceptMain(ServerState& state) {
    Acceptor a{state, {}, {}};
    while (state.running) {
        a.polled.clear(); // its room was reserved for every connection admitted
        a.polled.push_back({state.listener.get(), POLLIN, 0});
        a.polled.push_back({state.acceptWake.get(), POLLIN, 0});
        for (Connection* c : a.unspoken) a.polled.push_back({c->socket.get(), POLLIN, 0});
        if (::poll(a.polled.data(), a.polled.size(), -1) < 0) {
            if (errno != EINTR) pauseUnlessWoken(state);
            continue;
        }
        if (!state.running) break;
        watchUnspoken(a);
        if (a.polled[0].revents & POLLIN) acceptOne(a);
    }
    for (Connection* c : a.unspoken) letGo(state, *c, false); // the shutdown ends them
}

void startConnectionThreads(ServerState& state, Connection& c) {
    std::thread reader, writer;
    try {
        reader = std::thread(readerMain, std::ref(state), std::ref(c));
    } catch (const std::system_error&) {}
    try {
        writer = std::thread(writerMain, std::ref(state), std::ref(c));
    } catch (const std::system_error&) {}
    std::lock_guard guard(state.lock);
    const bool started = reader.joinable() && writer.joinable();
    if (!reader.joinable()) {
        c.readerDone = true;
        c.transportKnown = true; // nobody will decide it; the writer must not wait
    }
    if (!writer.joinable()) c.writerDone = true;
    c.reader = std::move(reader);
    c.writer = std::move(writer);
    c.threadsReady = true;
    if (!started) {
        logWarning("could not start the threads of a connection from " + c.peer);
        endConnection(c, {kCloseGoingAway, "Server busy"});
    }
}

} // namespace quarrow
