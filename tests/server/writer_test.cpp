// The hand-off from the tick to a connection's writer thread: batches the
// tick flushes while the writer is stuck in a send, and the wakes the tick
// leaves to the wake thread, must arrive whole, in order, and before the
// close. The writer here sends into a socket pair whose far end the test
// reads.
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "net/transport.h"
#include "net/websocket.h"
#include "server/connection.h"
#include "server_fixture.h"

namespace quarrow {
namespace {

using test::eventually;

struct ServerFrame {
    uint8_t opcode = 0;
    std::vector<uint8_t> payload;
};

// Frames as the server sends them: unmasked, each whole.
std::vector<ServerFrame> parseFrames(const std::vector<uint8_t>& wire) {
    std::vector<ServerFrame> frames;
    size_t at = 0;
    while (at < wire.size()) {
        EXPECT_GE(wire.size() - at, 2u);
        if (wire.size() - at < 2) break;
        ServerFrame f;
        f.opcode = wire[at] & 0x0F;
        uint64_t length = wire[at + 1] & 0x7F;
        at += 2;
        const size_t width = length == 126 ? 2 : length == 127 ? 8 : 0;
        if (width != 0) {
            length = 0;
            for (size_t i = 0; i < width; ++i) length = length << 8 | wire[at + i];
            at += width;
        }
        EXPECT_LE(length, wire.size() - at) << "a frame cut short";
        if (length > wire.size() - at) break;
        f.payload.assign(wire.begin() + static_cast<std::ptrdiff_t>(at),
                         wire.begin() + static_cast<std::ptrdiff_t>(at + length));
        at += static_cast<size_t>(length);
        frames.push_back(std::move(f));
    }
    return frames;
}

// A connection with its writer thread running and the transport chosen,
// the peer's end of the socket read by a thread of its own in small bites.
class WriterUnderTest {
public:
    explicit WriterUnderTest(bool webSocket) {
        int fds[2];
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
        // Small buffers: the writer blocks in its sends long before the tick is done.
        int small = 4096;
        ::setsockopt(fds[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
        ::setsockopt(fds[1], SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        peer_ = FileHandle(fds[1]);
        auto owned = std::make_unique<Connection>(fds[0], "writer test");
        c_ = owned.get();
        state_.connections.push_back(std::move(owned));
        const int fd = c_->socket.get();
        if (webSocket) {
            c_->transport = std::make_unique<WebSocketStream>(fd, SocketReader(fd, 0), WebSocketSide::Server);
        } else {
            c_->transport = std::make_unique<RawStream>(fd, SocketReader(fd, 0));
        }
        c_->transportKnown = true;
        c_->readerDone = true;
        c_->threadsReady = true;
        writer_ = std::thread(writerMain, std::ref(state_), std::ref(*c_));
        peerReader_ = std::thread([this] {
            uint8_t bite[97];
            while (true) {
                const ssize_t n = ::recv(peer_.get(), bite, sizeof bite, 0);
                if (n <= 0) return;
                wire_.insert(wire_.end(), bite, bite + n);
            }
        });
    }

    ~WriterUnderTest() { finish(); }

    ServerState& state() { return state_; }
    Connection& connection() { return *c_; }

    // One flush as a tick makes it, under the server lock.
    void flush(const std::vector<uint8_t>& bytes) {
        std::lock_guard guard(state_.lock);
        c_->pendingOutput.insert(c_->pendingOutput.end(), bytes.begin(), bytes.end());
        flushConnectionWriter(*c_);
    }

    // The end of a tick: the wakes its flushes made due go to the wake thread.
    void endTick() {
        std::vector<std::shared_ptr<WriterSignal>> wakes;
        {
            std::lock_guard guard(state_.lock);
            collectWriterWakes(state_, wakes);
        }
        state_.writerWakes.post(wakes);
    }

    // Everything the peer read until the writer ended the stream.
    const std::vector<uint8_t>& finish() {
        if (writer_.joinable()) {
            if (!eventually([&] { return c_->writerDone.load(); }, test::Millis(60'000))) {
                ADD_FAILURE() << "the writer never ended: a wake was lost";
                ::shutdown(c_->socket.get(), SHUT_RDWR);
                c_->alive = false;
                c_->outgoing.end({kCloseGoingAway, ""});
            }
            writer_.join();
        }
        if (peerReader_.joinable()) peerReader_.join();
        return wire_;
    }

private:
    ServerState state_;
    FileHandle peer_;
    Connection* c_ = nullptr; // in the server's list, like a registered one
    std::thread writer_;
    std::thread peerReader_;
    std::vector<uint8_t> wire_;
};

// Batches of uneven sizes whose bytes count up, so a lost, doubled or
// swapped batch shows in the stream.
std::vector<std::vector<uint8_t>> countingBatches(size_t count) {
    std::vector<std::vector<uint8_t>> batches;
    uint8_t next = 0;
    for (size_t i = 0; i < count; ++i) {
        std::vector<uint8_t> batch(1 + (i * 37) % 300);
        for (uint8_t& b : batch) b = next++;
        batches.push_back(std::move(batch));
    }
    return batches;
}

std::vector<uint8_t> joined(const std::vector<std::vector<uint8_t>>& batches) {
    std::vector<uint8_t> all;
    for (const auto& b : batches) all.insert(all.end(), b.begin(), b.end());
    return all;
}

class WriterHandoffOrder : public ::testing::TestWithParam<bool> {};

// Thousands of small flushes while the writer is stuck in a send, ticks
// ending now and then, a ping answered on the way, then a last flush and
// the end: the wakes the ticks posted get every byte taken, every byte
// arrives once and in order, and the close after all of them.
TEST_P(WriterHandoffOrder, ManySmallFlushesToABlockedWriterArriveWholeInOrderAndBeforeTheClose) {
    const bool webSocket = GetParam();
    WriterUnderTest w(webSocket);
    const auto batches = countingBatches(3000);
    for (size_t i = 0; i + 1 < batches.size(); ++i) {
        w.flush(batches[i]);
        if (i % 7 == 6) w.endTick();
        if (i == 1500) w.connection().outgoing.leavePong({'p', 'i', 'n', 'g'});
    }
    w.endTick();
    // The tick's wakes alone get the writer to take all of it.
    EXPECT_TRUE(eventually([&] { return w.connection().outgoing.size() == 0; })) << "a wake was lost";
    {
        std::lock_guard guard(w.state().lock);
        // The last batch and the end in one go, as a kick's drop makes them.
        w.connection().pendingOutput = batches.back();
        flushConnectionWriter(w.connection());
        endConnection(w.connection(), {kClosePolicy, "Bye"});
    }
    w.endTick();
    const std::vector<uint8_t>& wire = w.finish();
    const std::vector<uint8_t> expected = joined(batches);
    if (!webSocket) {
        EXPECT_TRUE(wire == expected) << wire.size() << " bytes came of " << expected.size();
        return;
    }
    const auto frames = parseFrames(wire);
    ASSERT_FALSE(frames.empty());
    std::vector<uint8_t> stream;
    int pongs = 0;
    for (size_t i = 0; i + 1 < frames.size(); ++i) {
        if (frames[i].opcode == kOpPong) {
            ++pongs;
            EXPECT_EQ(frames[i].payload, (std::vector<uint8_t>{'p', 'i', 'n', 'g'}));
            continue;
        }
        ASSERT_EQ(frames[i].opcode, kOpBinary) << "frame " << i;
        stream.insert(stream.end(), frames[i].payload.begin(), frames[i].payload.end());
    }
    EXPECT_EQ(pongs, 1);
    EXPECT_TRUE(stream == expected) << stream.size() << " bytes came of " << expected.size();
    EXPECT_EQ(frames.back().opcode, kOpClose);
    EXPECT_EQ(frames.back().payload, closePayload(kClosePolicy, "Bye"));
}

INSTANTIATE_TEST_SUITE_P(Transports, WriterHandoffOrder, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "WebSocket" : "Raw"; });

// A writer asleep gets one wake however many flushes a tick makes for it,
// and that one wake is enough for all of them.
TEST(WriterHandoff, ASleepingWriterGetsOneWakeForAllOfATicksFlushes) {
    WriterUnderTest w(false);
    ASSERT_TRUE(eventually([&] {
        WriterSignal& s = *w.connection().outgoing.signal();
        std::lock_guard guard(s.lock);
        return s.asleep;
    }));
    const auto batches = countingBatches(3);
    for (const auto& b : batches) w.flush(b);
    std::vector<std::shared_ptr<WriterSignal>> wakes;
    {
        std::lock_guard guard(w.state().lock);
        collectWriterWakes(w.state(), wakes);
        EXPECT_FALSE(w.connection().writerWakeDue);
    }
    EXPECT_EQ(wakes.size(), 1u);
    w.state().writerWakes.post(wakes);
    EXPECT_TRUE(eventually([&] { return w.connection().outgoing.size() == 0; })) << "the writer was not woken";
    {
        std::lock_guard guard(w.state().lock);
        endConnection(w.connection(), {kCloseNormal, ""});
    }
    EXPECT_TRUE(w.finish() == joined(batches));
}

} // namespace
} // namespace quarrow
