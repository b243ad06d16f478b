#include "server/connection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <system_error>

#include "core/log.h"
#include "net/packet_codec.h"

namespace quarrow {

Connection::Connection(int fd, std::string peerAddress)
    : socket(fd), peer(std::move(peerAddress)), acceptedAt(ServerClock::now()), logName(peer) {}

ServerState::ServerState() {
    overworld.server = this;
    nether.server = this;
    overworld.dimension = Dimension::Overworld;
    nether.dimension = Dimension::Nether;
}

ServerState::~ServerState() = default;

ConnectionCounts connectionCounts(ServerState& state) {
    std::lock_guard guard(state.lock);
    return {state.connections.size(), state.closedConnections.size()};
}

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

} // namespace

void acceptMain(ServerState& state) {
    bool failing = false; // one log line per run of failures, not one per try
    while (state.running) {
        pollfd fds[2] = {{state.listener.get(), POLLIN, 0}, {state.acceptWake.get(), POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno != EINTR) pauseUnlessWoken(state);
            continue;
        }
        if (!state.running) break;
        if ((fds[0].revents & POLLIN) == 0) continue;
        sockaddr_in address{};
        socklen_t length = sizeof address;
        int fd = ::accept4(state.listener.get(), reinterpret_cast<sockaddr*>(&address), &length, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == ECONNABORTED) continue;
            if (!failing) logWarning(std::string("accept failed: ") + std::strerror(errno) + "; retrying");
            failing = true;
            pauseUnlessWoken(state);
            continue;
        }
        failing = false;
        int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on); // a tick's packets go out at once
        registerConnection(state, fd, peerText(address));
    }
}

void registerConnection(ServerState& state, int fd, std::string peer) {
    std::unique_ptr<Connection> owned;
    try {
        owned = std::make_unique<Connection>(fd, std::move(peer));
    } catch (const std::bad_alloc&) {
        FileHandle closing(fd);
        return;
    }
    Connection& c = *owned;
    try {
        std::lock_guard guard(state.lock);
        state.connections.push_back(std::move(owned));
    } catch (const std::bad_alloc&) {
        return; // `owned` still holds the record and closes the socket
    }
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

void endConnection(Connection& c, CloseFrame frame) {
    if (!c.closeFrame) c.closeFrame = std::move(frame);
    c.alive = false;
    c.outgoing.wake();
}

Result<void> sendPacket(Connection& c, const PacketRecord& record) {
    ByteWriter out(c.pendingOutput);
    auto encoded = encodePacket(out, record);
    if (!encoded) {
        logInfo(c.logName + ": could not encode packet " + std::to_string(static_cast<int>(packetIdOf(record))) + ": " +
                std::string(errorName(encoded.error())));
        endConnection(c, {kCloseGoingAway, "Server error"});
    }
    return encoded;
}

void sendEncoded(Connection& c, std::span<const uint8_t> bytes) {
    try {
        c.pendingOutput.insert(c.pendingOutput.end(), bytes.begin(), bytes.end());
    } catch (const std::bad_alloc&) {
        endConnection(c, {kCloseGoingAway, "Server error"}); // a packet missing from the stream would tear it
    }
}

void flushConnectionWriter(Connection& c) {
    if (c.pendingOutput.empty()) return;
    switch (c.outgoing.hand(c.pendingOutput, kMaxUnsentOutputBytes)) {
    case Handed::Queued: return;
    case Handed::WakeDue: c.writerWakeDue = true; return;
    case Handed::TooMuch:
        logInfo(c.logName + ": dropped, it stopped reading (" + std::to_string(c.outgoing.size()) + " bytes unsent)");
        c.pendingOutput.clear();
        endConnection(c, {kClosePolicy, "Not reading"});
        return;
    case Handed::NoMemory:
        // Nothing of the batch went out; sending the rest would tear the stream.
        c.pendingOutput.clear();
        endConnection(c, {kCloseGoingAway, "Server error"});
        return;
    }
}

void collectWriterWakes(ServerState& state, std::vector<std::shared_ptr<WriterSignal>>& wakes) {
    for (auto* list : {&state.connections, &state.closedConnections}) {
        for (auto& c : *list) {
            if (!c->writerWakeDue) continue;
            c->writerWakeDue = false;
            try {
                wakes.push_back(c->outgoing.signal());
            } catch (const std::bad_alloc&) {
                c->outgoing.wake(); // no room to defer it: this one costs the tick a wake-up
            }
        }
    }
}

void reapClosedConnections(ServerState& state, ServerClock::time_point now) {
    auto& closed = state.closedConnections;
    for (size_t i = 0; i < closed.size();) {
        Connection& c = *closed[i];
        if (c.threadsReady && c.readerDone && c.writerDone) {
            if (c.reader.joinable()) c.reader.join();
            if (c.writer.joinable()) c.writer.join();
            closed.erase(closed.begin() + static_cast<std::ptrdiff_t>(i)); // closes the socket
            continue;
        }
        if (!c.forcedShut && now - c.droppedAt >= state.config.closeLinger) {
            ::shutdown(c.socket.get(), SHUT_RDWR); // wakes a blocked read and a blocked send
            c.forcedShut = true;
        }
        ++i;
    }
}

void logConnectionEnd(const std::string& name, std::string_view thread, Error error) {
    logInfo(name + ": connection " + std::string(thread) + " ended: " + std::string(errorName(error)));
}

} // namespace quarrow
