// Any byte string a client sends reaches the server's reader thread body
// through a socket pair: the transport choice, the WebSocket handshake and
// frames, and the packet decoder. It must end with the connection marked
// ended, never crash, and queue no more records than the limit.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "server/connection.h"
#include "server/server_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (64u << 10)) return 0; // what fits in the pair's buffer, so the write never blocks
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return 0;
    int bufferBytes = 1 << 20;
    ::setsockopt(fds[1], SOL_SOCKET, SO_SNDBUF, &bufferBytes, sizeof bufferBytes);
    size_t sent = 0;
    while (sent < size) {
        ssize_t n = ::send(fds[1], data + sent, size - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
    }
    ::shutdown(fds[1], SHUT_WR);
    {
        quarrow::ServerState state;
        quarrow::Connection c(fds[0], "fuzz");
        quarrow::readerMain(state, c);
        if (c.alive || !c.transportKnown || !c.readerDone) std::abort();
        if (c.received.size() > quarrow::kMaxReceivedPackets) std::abort();
    }
    ::close(fds[1]);
    return 0;
}
