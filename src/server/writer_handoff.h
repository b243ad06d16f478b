// What passes to a connection's writer thread: the batches the tick hands
// over and the pong the reader leaves, under a lock of their own, so the
// writer never takes the server lock to get its work. The tick does not
// wake the writers itself: it collects the wakes due and one thread of
// their own delivers them once the tick has let go of the server lock, so
// a tick pays one wake-up whatever the number of connections.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace quarrow {

// The last frame a WebSocket peer gets (RFC 6455 section 5.5.1). No code:
// an empty close payload, the answer to a peer's close that carried none.
struct CloseFrame {
    std::optional<uint16_t> code;
    std::string reason;
};

// Shared with the wake thread, which may still hold it after the
// connection's record is freed.
struct WriterSignal {
    std::mutex lock;
    std::condition_variable wake;
    // Under `lock`.
    std::vector<uint8_t> bytes;
    std::optional<std::vector<uint8_t>> pong; // the latest ping's, still to answer
    std::optional<CloseFrame> closeFrame;     // the end, after the bytes handed before it
    bool asleep = false;                      // the writer waits on `wake`
    bool wakeDue = false;                     // a wake is on its way since the writer fell asleep
    // Written under `lock`, read anywhere.
    std::atomic<size_t> size{0}; // `bytes.size()`
};

enum class Handed : uint8_t {
    Queued,   // the writer is awake, or a wake is already on its way
    WakeDue,  // the writer sleeps: the caller sees that it is woken
    TooMuch,  // nothing queued: the unsent output would pass the limit
    NoMemory, // nothing queued
};

class WriterHandoff {
public:
    WriterHandoff();

    // Bytes handed over that the writer has not taken yet; exact only
    // under the lock, a fair guide anywhere.
    size_t size() const { return signal_->size.load(std::memory_order_relaxed); }

    // Moves `batch` behind what is queued unless the two together pass
    // `limit`; `batch` is left empty when it was queued.
    Handed hand(std::vector<uint8_t>& batch, size_t limit);

    // Replaces the pong still to answer, and wakes the writer.
    void leavePong(std::vector<uint8_t> payload);

    // Ends the stream after what was handed so far, with the first frame
    // given, and wakes the writer. Kept here, so the writer learns its last
    // frame without waiting for a tick to let go of the server lock.
    void end(const CloseFrame& frame);
    // The frame the end came with; none before it.
    std::optional<CloseFrame> closeFrame() const;

    // Wakes the writer after a change it waits for that is not kept here
    // (the transport chosen, the server stopping).
    void wake();

    // The writer's side: sleeps until `ready()` holds, read under the lock.
    template <typename Ready> void sleepUntil(Ready ready);

    // The writer's side: sleeps until bytes or a pong wait, or the end was
    // given, or `stopping()` holds; then takes the bytes into `batch` (which
    // must be empty) and the pong. Returns whether the stream ends, read
    // under the lock after the bytes handed before the end.
    template <typename Stopping>
    bool take(Stopping stopping, std::vector<uint8_t>& batch, std::optional<std::vector<uint8_t>>& pong);

    const std::shared_ptr<WriterSignal>& signal() const { return signal_; }

private:
    std::shared_ptr<WriterSignal> signal_;
};

template <typename Ready> void WriterHandoff::sleepUntil(Ready ready) {
    WriterSignal& s = *signal_;
    std::unique_lock lk(s.lock);
    while (!ready()) {
        s.asleep = true;
        s.wake.wait(lk);
        s.asleep = false;
        s.wakeDue = false;
    }
}

template <typename Stopping>
bool WriterHandoff::take(Stopping stopping, std::vector<uint8_t>& batch, std::optional<std::vector<uint8_t>>& pong) {
    WriterSignal& s = *signal_;
    std::unique_lock lk(s.lock);
    bool ended = s.closeFrame || stopping();
    while (s.bytes.empty() && !s.pong && !ended) {
        s.asleep = true;
        s.wake.wait(lk);
        s.asleep = false;
        s.wakeDue = false;
        ended = s.closeFrame || stopping();
    }
    batch.swap(s.bytes);
    s.size.store(0, std::memory_order_relaxed);
    pong = std::exchange(s.pong, std::nullopt);
    return ended;
}

// The thread that delivers the wakes the tick collected. It starts with the
// server, or else with the first wakes posted, and stops with its owner;
// when it cannot start, the poster delivers the wakes itself.
class WriterWakes {
public:
    WriterWakes() = default;
    ~WriterWakes();
    WriterWakes(const WriterWakes&) = delete;
    WriterWakes& operator=(const WriterWakes&) = delete;

    void start();

    // Takes the wakes; `wakes` is left empty. Cheap for the caller: at most
    // one wake-up of the delivering thread.
    void post(std::vector<std::shared_ptr<WriterSignal>>& wakes);

private:
    void run();
    void startLocked();

    std::mutex lock_;
    std::condition_variable work_;
    std::vector<std::shared_ptr<WriterSignal>> pending_; // under lock_
    bool stopping_ = false;                              // under lock_
    bool started_ = false;                               // under lock_
    std::thread thread_;
};

} // namespace quarrow
