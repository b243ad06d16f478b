#include "server/connection.h"

#include <sys/socket.h>

#include <new>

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

void endConnection(Connection& c, CloseFrame frame) {
    if (!c.closeFrame) c.closeFrame = std::move(frame);
    // First `alive`, which a writer still waiting for the transport looks at; then the end the writer takes.
    c.alive = false;
    c.outgoing.end(*c.closeFrame);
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
        if (!c.forcedShut) {
            // Timed from the writer's end, not the drop: a writer that a busy
            // machine kept waiting still sends its last packets and close frame.
            if (c.writerDone && !c.writerEndSeen) c.writerEndSeen = now;
            const bool due = c.writerEndSeen ? now - *c.writerEndSeen >= state.config.closeLinger
                                             : now - c.droppedAt >= state.config.closeSendLimit;
            if (due) {
                ::shutdown(c.socket.get(), SHUT_RDWR); // wakes a blocked read and a blocked send
                c.forcedShut = true;
            }
        }
        ++i;
    }
}

void logConnectionEnd(const std::string& name, std::string_view thread, Error error) {
    logInfo(name + ": connection " + std::string(thread) + " ended: " + std::string(errorName(error)));
}

} // namespace quarrow
