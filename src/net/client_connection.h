// The client's end of one TCP connection to a server: the address typed by
// the player turned into a numeric host and port, the connect with a time
// limit, and the two threads that move bytes between the socket and the
// connection's two queues. The reader decodes what the server sends and
// appends it to the received list; the writer sends whatever the owner put
// on the outgoing list. One mutex guards both lists and the alive flag;
// the owner exchanges whole lists under it, once a tick each way.
#pragma once

#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/error.h"
#include "net/packets.h"

namespace quarrow {

inline constexpr uint16_t kDefaultServerPort = 25565;
inline constexpr size_t kServerAddressBytes = 128;
// Decoded packets waiting for the tick, counted in wire bytes: past this the
// reader stops reading until the tick takes them, so a flooding server
// meets back-pressure instead of filling the client's memory.
inline constexpr size_t kMaxWaitingPacketBytes = 16u << 20;
// A packet still arriving may be at most this long (a chunk's data is
// capped at 1 MiB).
inline constexpr size_t kMaxPartialServerPacketBytes = (1u << 20) + 64;
inline constexpr std::chrono::milliseconds kConnectLimit{10'000};

// Only the blank (0x20) is trimmed.
std::string_view trimSpaces(std::string_view text);

// The port after a colon: an optional '+', '_' between digits, a '-' only
// before zeros; an empty text, anything else or a value above 65535 is 25565.
uint16_t parseServerPort(std::string_view text);

struct ServerAddress {
    std::string host;
    uint16_t port = kDefaultServerPort;
    friend bool operator==(const ServerAddress&, const ServerAddress&) = default;
};

// Host and port of a trimmed address: "[v6]:port", "host", "host:port"; two
// or more colons without brackets are a bare IPv6 host.
ServerAddress splitServerAddress(std::string_view trimmed);

struct NumericAddress {
    sockaddr_storage storage{};
    socklen_t length = 0;
};

// Numbers only, never a name lookup: four decimal parts without leading
// zeros, or IPv6 text with an optional "%zone" (a zone of over 29 bytes is
// NameTooLong). Anything else is ParseFailed.
Result<NumericAddress> resolveNumericHost(std::string_view host, uint16_t port);

// A connected TCP socket, or the connect's failure (ConnectionRefused,
// ConnectionTimedOut past the limit, NetworkUnreachable, Unexpected).
Result<int> connectTcp(const NumericAddress& address, std::chrono::milliseconds limit);

class ClientConnection {
public:
    // Takes the connected socket and starts the reader, then the writer.
    // On failure the socket is closed and no thread is left running.
    static Result<std::unique_ptr<ClientConnection>> start(int socket);

    ClientConnection(const ClientConnection&) = delete;
    ClientConnection& operator=(const ClientConnection&) = delete;
    // Closes the connection first.
    ~ClientConnection();

    // Every decoded packet waiting, oldest first; the list is left empty.
    std::vector<PacketRecord> takeReceived();
    // Appends bytes for the writer; the caller's list is emptied.
    void queueOutgoing(std::vector<uint8_t>& bytes);
    // False once either thread has ended.
    bool alive() const;
    // Stops both threads, joins them and closes the socket; safe to call twice.
    void close();

    // Wire bytes of the packets waiting in the received list.
    size_t waitingBytes() const;

private:
    explicit ClientConnection(int socket) : socket_(socket) {}
    void readerMain();
    void writerMain();
    void markDead();

    int socket_ = -1;
    mutable std::mutex mutex_;
    std::condition_variable roomForMore_; // the reader waits here while the received list is full
    std::vector<PacketRecord> received_;
    size_t receivedBytes_ = 0;
    std::vector<uint8_t> outgoing_;
    bool alive_ = true; // under mutex_
    std::atomic<bool> running_{true};
    std::thread reader_;
    std::thread writer_;
};

} // namespace quarrow
