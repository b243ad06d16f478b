// Blocking socket reads through one buffer, and whole writes, for the
// connection threads.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/error.h"

namespace quarrow {

enum class Fill : uint8_t { Data, PeerClosed };

class SocketReader {
public:
    // `first`: bytes already read from the socket, which come first.
    explicit SocketReader(int fd, size_t capacity, std::span<const uint8_t> first = {});

    // Waits for more bytes. PeerClosed at the end of the stream; ReadFailed
    // when the socket fails or the buffer is already full.
    Result<Fill> fill();
    std::span<const uint8_t> buffered() const { return {buffer_.data() + begin_, end_ - begin_}; }
    void consume(size_t n) { begin_ += n; }
    // Exactly n bytes into dst, from the buffer first. EndOfStream when the
    // peer closes before they all came.
    Result<void> readExact(uint8_t* dst, size_t n);

private:
    int fd_;
    std::vector<uint8_t> buffer_;
    size_t begin_ = 0;
    size_t end_ = 0;
};

// Everything that has arrived, appended to `bytes` until it holds `max`,
// without waiting. PeerClosed when nothing came before the end of the
// stream, or before the socket failed: either way nothing more comes.
enum class Arrived : uint8_t { Data, Nothing, PeerClosed };
Arrived readArrived(int fd, std::vector<uint8_t>& bytes, size_t max);

// Writes every byte of each part in order; WriteFailed when the socket fails.
Result<void> sendAll(int fd, std::span<const uint8_t> first, std::span<const uint8_t> second = {});

} // namespace quarrow
