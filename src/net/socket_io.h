// Socket reads through one buffer, and whole writes, for the threads of a
// connection at either end of the wire.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/error.h"

namespace quarrow {

enum class Fill : uint8_t { Data, PeerClosed, TimedOut };

// Reads block until something comes, unless a deadline is set.
class SocketReader {
public:
    using Deadline = std::chrono::steady_clock::time_point;

    // `first`: bytes already read from the socket, which come first. The
    // buffer is taken at the first read, so a reader that never reads holds none.
    explicit SocketReader(int fd, size_t capacity, std::span<const uint8_t> first = {});

    // Waits for more bytes. PeerClosed at the end of the stream; TimedOut
    // when the deadline passed first; ReadFailed when the socket fails or the
    // buffer is already full.
    Result<Fill> fill();
    std::span<const uint8_t> buffered() const { return {buffer_.data() + begin_, end_ - begin_}; }
    void consume(size_t n) { begin_ += n; }
    // Between 1 and n bytes into dst, from the buffer first; a large read
    // with the buffer empty goes straight to dst. EndOfStream when the peer
    // has closed, ReadFailed past the deadline.
    Result<size_t> readSome(uint8_t* dst, size_t n);

    // From now on every wait ends at the deadline; none: waits do not end.
    void setDeadline(std::optional<Deadline> deadline) { deadline_ = deadline; }
    // The stream ended with a reset rather than an orderly close.
    bool wasReset() const { return reset_; }
    // Every byte read from the socket so far, the first ones included.
    uint64_t bytesRead() const { return bytesRead_; }

private:
    // False when the deadline passed before the socket had anything to say.
    bool waitReadable() const;
    // A failed recv: true when it ends the stream like a close.
    bool endsStream(int error);

    int fd_;
    size_t capacity_;
    std::vector<uint8_t> buffer_;
    size_t begin_ = 0;
    size_t end_ = 0;
    std::optional<Deadline> deadline_;
    bool reset_ = false;
    uint64_t bytesRead_ = 0;
};

// Everything that has arrived, appended to `bytes` until it holds `max`,
// without waiting. PeerClosed when nothing came before the end of the
// stream, or before the socket failed: either way nothing more comes.
enum class Arrived : uint8_t { Data, Nothing, PeerClosed };
Arrived readArrived(int fd, std::vector<uint8_t>& bytes, size_t max);

// Writes every byte of each part in order; WriteFailed when the socket fails.
Result<void> sendAll(int fd, std::span<const uint8_t> first, std::span<const uint8_t> second = {});

} // namespace quarrow
