// The server's end of a client connection, for tests: a socket pair whose
// other end a ClientConnection takes. The peer writes encoded packets and
// reads back, decoded, what the client sent.
#pragma once

#include <sys/socket.h>
#include <unistd.h>

#include <optional>
#include <vector>

#include "child_process.h"
#include "net/packet_codec.h"
#include "net/socket_io.h"
#include "net/wire.h"

namespace quarrow::test {

class FakeServerPeer {
public:
    FakeServerPeer() {
        int fds[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) == 0) {
            peer_ = fds[0];
            client_ = fds[1];
        }
    }
    ~FakeServerPeer() { closePeer(); }
    FakeServerPeer(const FakeServerPeer&) = delete;
    FakeServerPeer& operator=(const FakeServerPeer&) = delete;

    // The end for the client; once taken, the connection owns it.
    int takeClientEnd() { return std::exchange(client_, -1); }

    bool send(const std::vector<PacketRecord>& packets) {
        std::vector<uint8_t> bytes;
        ByteWriter out(bytes);
        for (const PacketRecord& p : packets) {
            if (!encodePacket(out, p)) return false;
        }
        return sendRaw(bytes);
    }
    bool sendRaw(std::span<const uint8_t> bytes) { return sendAll(peer_, bytes).has_value(); }

    // The next packet the client sent, within the wait.
    std::optional<PacketRecord> receive(Millis wait = kPatience) {
        std::optional<PacketRecord> got;
        eventually(
            [&] {
                if (auto p = decodeReceivedPacket(inbox_, PacketReceiver::Server)) {
                    inbox_.erase(inbox_.begin(), inbox_.begin() + std::ptrdiff_t(p->byteCount));
                    got = std::move(p->record);
                    return true;
                }
                return readArrived(peer_, inbox_, size_t{1} << 20) == Arrived::PeerClosed;
            },
            wait);
        return got;
    }
    void closePeer() {
        if (peer_ >= 0) ::close(peer_);
        if (client_ >= 0) ::close(client_);
        peer_ = client_ = -1;
    }

private:
    int peer_ = -1;
    int client_ = -1;
    std::vector<uint8_t> inbox_;
};

} // namespace quarrow::test
