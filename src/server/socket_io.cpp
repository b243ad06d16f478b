/*
 * Moves bytes between sockets and memory. SocketReader keeps its unread bytes between begin_ and
 * end_ in one buffer: fill() appends to them from the socket, and readExact() uses them up before
 * it reads the socket again, so the stream keeps its order. readArrived() and sendAll() work on
 * the bare descriptor and know nothing of that buffer.
 */
#include "server/socket_io.h"

#include <sys/socket.h>
#include <sys/uio.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace quarrow {

// The buffer grows to hold `first` when that is longer than `capacity`, and keeps its size from
// then on.
SocketReader::SocketReader(int fd, size_t capacity, std::span<const uint8_t> first)
    : fd_(fd), buffer_(std::max(capacity, first.size())) {
    std::copy(first.begin(), first.end(), buffer_.begin());
    end_ = first.size();
}

Result<Fill> SocketReader::fill() {
    // Moves the unread bytes to the front to free the space behind them: with begin_ 6 and end_
    // 10, four bytes go to offset 0 and end_ becomes 4. A span taken from buffered() earlier is
    // stale after this.
    if (begin_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    // Without this a full buffer would ask recv for zero bytes, and a return of 0 would pass for
    // the peer's close.
    if (end_ == buffer_.size()) return std::unexpected(Error::ReadFailed);
    while (true) {
        ssize_t n = ::recv(fd_, buffer_.data() + end_, buffer_.size() - end_, 0);
        if (n > 0) {
            end_ += static_cast<size_t>(n);
            return Fill::Data;
        }
        if (n == 0) return Fill::PeerClosed;
        if (errno == EINTR) continue;
        // A reset or a shutdown by the main thread ends the stream like a close.
        if (errno == ECONNRESET || errno == ENOTCONN || errno == EPIPE) return Fill::PeerClosed;
        return std::unexpected(Error::ReadFailed);
    }
}

Result<void> SocketReader::readExact(uint8_t* dst, size_t n) {
    while (n > 0) {
        if (begin_ == end_) {
            // Large payloads go straight to their destination.
            if (n >= buffer_.size()) {
                // The buffer is empty here, so going around it skips no earlier bytes.
                ssize_t got = ::recv(fd_, dst, n, 0);
                if (got > 0) {
                    dst += got;
                    n -= static_cast<size_t>(got);
                    continue;
                }
                if (got < 0 && errno == EINTR) continue;
                if (got == 0 || errno == ECONNRESET || errno == ENOTCONN) return std::unexpected(Error::EndOfStream);
                return std::unexpected(Error::ReadFailed);
            }
            auto filled = fill();
            if (!filled) return std::unexpected(filled.error());
            if (*filled == Fill::PeerClosed) return std::unexpected(Error::EndOfStream);
        }
        const size_t take = std::min(n, end_ - begin_);
        std::memcpy(dst, buffer_.data() + begin_, take);
        begin_ += take;
        dst += take;
        n -= take;
    }
    return kOk;
}

Arrived readArrived(int fd, std::vector<uint8_t>& bytes, size_t max) {
    uint8_t chunk[4096]; // a peer that has not spoken holds only what it sent
    Arrived arrived = Arrived::Nothing;
    while (bytes.size() < max) {
        // MSG_DONTWAIT makes this one call non-blocking and leaves the socket's own mode alone.
        const ssize_t n = ::recv(fd, chunk, std::min(sizeof chunk, max - bytes.size()), MSG_DONTWAIT);
        if (n > 0) {
            bytes.insert(bytes.end(), chunk, chunk + n);
            arrived = Arrived::Data;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        // The end comes after the data: whoever reads on sees it.
        return arrived == Arrived::Data ? Arrived::Data : Arrived::PeerClosed;
    }
    return arrived;
}

Result<void> sendAll(int fd, std::span<const uint8_t> first, std::span<const uint8_t> second) {
    iovec parts[2] = {{const_cast<uint8_t*>(first.data()), first.size()},
                      {const_cast<uint8_t*>(second.data()), second.size()}};
    size_t index = 0;
    while (index < 2) {
        if (parts[index].iov_len == 0) {
            ++index;
            continue;
        }
        msghdr message{};
        message.msg_iov = parts + index;
        message.msg_iovlen = 2 - index;
        // MSG_NOSIGNAL turns a write to a closed peer into an error return; SIGPIPE would by
        // default end the process.
        ssize_t n = ::sendmsg(fd, &message, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(Error::WriteFailed);
        }
        auto sent = static_cast<size_t>(n);
        // A send may stop anywhere. With parts of 4 and 100 bytes and 10 sent, the first part is
        // done, 6 carry over, and the next call starts 6 bytes into the second with 94 left.
        while (index < 2 && sent >= parts[index].iov_len) {
            sent -= parts[index].iov_len;
            parts[index].iov_len = 0;
            ++index;
        }
        if (index < 2) {
            parts[index].iov_base = static_cast<uint8_t*>(parts[index].iov_base) + sent;
            parts[index].iov_len -= sent;
        }
    }
    return kOk;
}

} // namespace quarrow
