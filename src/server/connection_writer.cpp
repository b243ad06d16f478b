// The writer thread: sends what the tick moved to `outgoing`, raw or as one
// WebSocket binary frame per batch, answers pings, and closes the sending
// side once the last batch is out. It takes its batches under the hand-off's
// own lock and sends outside it, so neither a tick in progress delays the
// writer nor a slow client the tick. It never takes the server lock: the
// close frame comes with the end, through the hand-off.
#include <sys/socket.h>

#include <utility>

#include "core/log.h"
#include "net/socket_io.h"
#include "net/transport.h"
#include "server/connection.h"

namespace quarrow {

namespace {

Result<void> runWriter(ServerState& state, Connection& c) {
    const int fd = c.socket.get();
    c.outgoing.sleepUntil([&] { return c.transportKnown || !c.alive || !state.running; });
    if (!c.transportKnown) return kOk; // ended before the client chose: nothing can be sent
    // A reader that ended before the client chose leaves no stream: what was queued goes out as it is.
    RawStream undecided(fd, SocketReader(fd, 0));
    GameStream& stream = c.transport ? *c.transport : undecided;
    std::vector<uint8_t> batch;
    std::optional<std::vector<uint8_t>> pong;
    while (true) {
        const bool ending = c.outgoing.take([&] { return !state.running; }, batch, pong);
        if (pong) {
            if (auto sent = stream.sendPong(*pong); !sent) return sent;
        }
        if (!batch.empty()) {
            if (auto sent = stream.send(batch); !sent) return sent;
            batch.clear();
        } else if (ending) {
            break;
        }
    }
    // Without an end of its own, the server stopped before the shutdown marked this connection.
    const CloseFrame frame = c.outgoing.closeFrame().value_or(stoppingFrame());
    // The last frame of a WebSocket connection, after the last packet.
    if (auto sent = stream.sendClose(frame.code, frame.reason); !sent) return sent;
    // Everything is out: the peer sees the end of the stream, while the
    // reader still drains what it sends, so the kernel answers no data with
    // a reset.
    ::shutdown(fd, SHUT_WR);
    return kOk;
}

} // namespace

void writerMain(ServerState& state, Connection& c) {
    const Result<void> result = runWriter(state, c);
    std::string name;
    bool wasAlive = false;
    {
        std::lock_guard guard(state.lock);
        name = c.logName;
        wasAlive = c.alive;
        c.alive = false;
    }
    // A send that fails after the connection ended is the peer going away
    // first, not a fault worth a line.
    if (!result && wasAlive) logConnectionEnd(name, "writer", result.error());
    c.writerDone = true;
}

} // namespace quarrow
