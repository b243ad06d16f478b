/*
 * Moves bytes between a socket and memory, hiding short reads, short writes and interrupted calls.
 * SocketReader keeps unread bytes between begin_ and end_ of one buffer: fill adds at end_, while
 * consume and readSome take from begin_. Each of its reads first passes through waitReadable,
 * which applies the deadline. readArrived and sendAll keep no state and work on the bare
 * descriptor.
 */
#include "net/socket_io.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace quarrow {

// Capacity grows to fit the first bytes, so the later resize to capacity_ can only enlarge the
// buffer and never cuts them off.
SocketReader::SocketReader(int fd, size_t capacity, std::span<const uint8_t> first)
    : fd_(fd), capacity_(std::max(capacity, first.size())), buffer_(first.begin(), first.end()) {
    end_ = first.size();
    bytesRead_ = first.size();
}

bool SocketReader::waitReadable() const {
    if (!deadline_) return true;
    while (true) {
        // Rounded up, so 0.4 ms left waits 1 ms instead of polling with zero and giving up early.
        // A deadline already past is clamped to zero, since poll takes a negative timeout as
        // endless; data already waiting is still found then.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline_ - Deadline::clock::now());
        pollfd p{fd_, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(std::max<int64_t>(left.count(), 0)));
        if (ready > 0) return true; // data, the end or an error: the read tells which
        if (ready == 0) return false;
        if (errno != EINTR) return true; // the read that follows reports the failure
    }
}

bool SocketReader::endsStream(int error) {
    // A reset or a shutdown by another thread ends the stream like a close.
    reset_ = reset_ || error == ECONNRESET;
    return error == ECONNRESET || error == ENOTCONN || error == EPIPE;
}

Result<Fill> SocketReader::fill() {
    // Unread bytes slide to the front to make room behind them: with begin_ 10 and end_ 30, 20
    // bytes move and end_ becomes 20. Spans taken from buffered() earlier no longer show the same
    // bytes. The ranges may overlap, hence memmove.
    if (begin_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    if (buffer_.size() < capacity_) buffer_.resize(capacity_);
    // A recv with no room would return 0 and pass for the peer closing.
    if (end_ == buffer_.size()) return std::unexpected(Error::ReadFailed);
    while (true) {
        if (!waitReadable()) return Fill::TimedOut;
        ssize_t n = ::recv(fd_, buffer_.data() + end_, buffer_.size() - end_, 0);
        if (n > 0) {
            end_ += static_cast<size_t>(n);
            bytesRead_ += static_cast<uint64_t>(n);
            return Fill::Data;
        }
        if (n == 0) return Fill::PeerClosed;
        if (errno == EINTR) continue;
        if (endsStream(errno)) return Fill::PeerClosed;
        return std::unexpected(Error::ReadFailed);
    }
}

Result<size_t> SocketReader::readSome(uint8_t* dst, size_t n) {
    while (begin_ == end_) {
        // A request at least as large as the buffer skips the extra copy. This happens only while
        // the buffer is empty, otherwise newer bytes would overtake the buffered ones.
        if (n >= capacity_) {
            if (!waitReadable()) return std::unexpected(Error::ReadFailed);
            const ssize_t got = ::recv(fd_, dst, n, 0);
            if (got > 0) {
                bytesRead_ += static_cast<uint64_t>(got);
                return static_cast<size_t>(got);
            }
            if (got < 0 && errno == EINTR) continue;
            // errno means something only after a negative result, so the test for 0 comes first.
            if (got == 0 || endsStream(errno)) return std::unexpected(Error::EndOfStream);
            return std::unexpected(Error::ReadFailed);
        }
        auto filled = fill();
        if (!filled) return std::unexpected(filled.error());
        if (*filled == Fill::PeerClosed) return std::unexpected(Error::EndOfStream);
        if (*filled == Fill::TimedOut) return std::unexpected(Error::ReadFailed);
    }
    const size_t take = std::min(n, end_ - begin_);
    std::memcpy(dst, buffer_.data() + begin_, take);
    begin_ += take;
    return take;
}

Arrived readArrived(int fd, std::vector<uint8_t>& bytes, size_t max) {
    uint8_t chunk[4096]; // a peer that has not spoken holds only what it sent
    Arrived arrived = Arrived::Nothing;
    while (bytes.size() < max) {
        // The smaller of the two sizes keeps bytes within max: with max 5000 and an empty list,
        // the reads ask for 4096 and then at most 904.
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
    // iovec has no const form; sendmsg only reads through these pointers.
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
        // MSG_NOSIGNAL makes a closed peer show up as an error here instead of a SIGPIPE that
        // could end the process.
        ssize_t n = ::sendmsg(fd, &message, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(Error::WriteFailed);
        }
        auto sent = static_cast<size_t>(n);
        // Steps past the parts that went out whole, then trims the one cut short. With parts of 10
        // and 100 bytes and 30 sent, the first is done and the second resumes 20 bytes in with 80
        // left.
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
