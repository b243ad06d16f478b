#include "server/writer_handoff.h"

#include <new>
#include <system_error>

namespace quarrow {

WriterHandoff::WriterHandoff() : signal_(std::make_shared<WriterSignal>()) {}

Handed WriterHandoff::hand(std::vector<uint8_t>& batch, size_t limit) {
    WriterSignal& s = *signal_;
    std::lock_guard guard(s.lock);
    if (s.bytes.size() + batch.size() > limit) return Handed::TooMuch;
    if (s.bytes.empty()) {
        s.bytes.swap(batch); // the writer's last buffer comes back, with its room
    } else {
        try {
            s.bytes.insert(s.bytes.end(), batch.begin(), batch.end());
        } catch (const std::bad_alloc&) {
            return Handed::NoMemory;
        }
    }
    batch.clear();
    s.size.store(s.bytes.size(), std::memory_order_relaxed);
    if (!s.asleep || s.wakeDue) return Handed::Queued;
    s.wakeDue = true;
    return Handed::WakeDue;
}

void WriterHandoff::leavePong(std::vector<uint8_t> payload) {
    WriterSignal& s = *signal_;
    {
        std::lock_guard guard(s.lock);
        s.pong = std::move(payload);
    }
    s.wake.notify_one();
}

void WriterHandoff::end(const CloseFrame& frame) {
    WriterSignal& s = *signal_;
    {
        std::lock_guard guard(s.lock);
        if (!s.closeFrame) s.closeFrame = frame;
    }
    s.wake.notify_one();
}

std::optional<CloseFrame> WriterHandoff::closeFrame() const {
    WriterSignal& s = *signal_;
    std::lock_guard guard(s.lock);
    return s.closeFrame;
}

void WriterHandoff::wake() {
    WriterSignal& s = *signal_;
    // Taking the lock once orders the change before the writer's next look
    // at it: a writer between its look and its sleep cannot miss the wake.
    { std::lock_guard guard(s.lock); }
    s.wake.notify_one();
}

WriterWakes::~WriterWakes() {
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
    }
    work_.notify_one();
    if (thread_.joinable()) thread_.join();
}

void WriterWakes::start() {
    std::lock_guard guard(lock_);
    startLocked();
}

void WriterWakes::startLocked() {
    if (started_ || stopping_) return;
    started_ = true; // tried once: a thread that could not start is not retried every tick
    try {
        thread_ = std::thread(&WriterWakes::run, this);
    } catch (const std::system_error&) {}
}

void WriterWakes::post(std::vector<std::shared_ptr<WriterSignal>>& wakes) {
    if (wakes.empty()) return;
    bool deliverHere = false;
    {
        std::lock_guard guard(lock_);
        startLocked();
        if (!thread_.joinable()) {
            deliverHere = true;
        } else {
            try {
                if (pending_.empty()) {
                    pending_.swap(wakes);
                } else {
                    pending_.insert(pending_.end(), wakes.begin(), wakes.end());
                }
            } catch (const std::bad_alloc&) {
                deliverHere = true;
            }
        }
    }
    if (deliverHere) {
        for (const auto& signal : wakes) signal->wake.notify_one();
    } else {
        work_.notify_one();
    }
    wakes.clear();
}

void WriterWakes::run() {
    std::vector<std::shared_ptr<WriterSignal>> delivering;
    std::unique_lock lk(lock_);
    while (true) {
        work_.wait(lk, [&] { return stopping_ || !pending_.empty(); });
        if (pending_.empty()) return; // stopping, with nothing left to deliver
        delivering.swap(pending_);
        lk.unlock();
        for (const auto& signal : delivering) signal->wake.notify_one();
        delivering.clear(); // the last hold on a freed connection's signal goes here
        lk.lock();
    }
}

} // namespace quarrow
