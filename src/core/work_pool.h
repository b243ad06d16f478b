// Work ahead of the owner. A pool of worker threads runs requests that need
// nothing of the owner's state; the owner asks by key and picks the results
// up by key, on its own thread, in its own order. A result it picks up before
// any worker started it is made on the owner's thread at once, so the owner
// never waits behind the queue, and a pool of any size gives the same
// results. Terrain ahead of demand and the packing of saved chunks both run
// on it.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quarrow {

// The most worker threads a pool starts.
inline constexpr size_t kMaxWorkerThreads = 64;

// How much lower than the owner's a worker's scheduling priority is set,
// where the system allows it (Linux niceness): a busy processor serves the
// owner's thread first.
inline constexpr int kWorkerNiceness = 10;

// How long a worker that ran out of requests looks for more before it sleeps.
inline constexpr std::chrono::microseconds kLookBeforeSleeping{500};

// Lowers the calling thread's priority by kWorkerNiceness where it can.
void giveWayToTheOwner();

// What the owner's take does with a request a worker is running: runs
// waiting requests meanwhile (an owner that wants all of them soon), or
// makes this one itself at once (an owner whose every step must stay short:
// a take then costs at most one request's work).
enum class TakeRunning : uint8_t { HelpWithOthers, MakeItNow };

// Worker is copied into each thread and once more for the owner's thread;
// it is called as Output(const Key&, const Input&) on one thread at a time.
template <typename Key, typename Input, typename Output, typename Worker> class WorkPool {
public:
    // threads is clamped to 1..kMaxWorkerThreads; at most maxRequests are
    // waiting, running or finished and not picked up at once. Workers give
    // way to the owner: on a busy processor the owner's own thread is what
    // its callers wait for.
    WorkPool(const Worker& worker, size_t threads, size_t maxRequests,
             TakeRunning takeRunning = TakeRunning::HelpWithOthers)
        : worker_(worker), maxRequests_(maxRequests), takeRunning_(takeRunning) {
        const size_t count = std::clamp<size_t>(threads, 1, kMaxWorkerThreads);
        workers_.reserve(count);
        for (size_t i = 0; i < count; ++i) workers_.emplace_back(&WorkPool::work, this, worker);
    }

    // Stops the workers; requests not picked up are dropped.
    ~WorkPool() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
            stop_.store(true, std::memory_order_release);
        }
        wake_.notify_all();
        for (std::thread& worker : workers_) worker.join();
    }
    WorkPool(const WorkPool&) = delete;
    WorkPool& operator=(const WorkPool&) = delete;

    // Asks for the key's result, unless it is asked for already. False when
    // the pool holds maxRequests.
    bool request(const Key& key, Input input) { return request(key, std::make_shared<const Input>(std::move(input))); }

    // The same with an input the caller made shared, so that its deleter
    // can keep the input's storage for the next request.
    bool request(const Key& key, std::shared_ptr<const Input> input) {
        bool wake = false;
        {
            std::lock_guard lock(mutex_);
            if (requests_.contains(key)) return true;
            if (requests_.size() >= maxRequests_) return false;
            const uint64_t ticket = nextTicket_++;
            requests_.emplace(key, Request{State::Waiting, ticket, std::move(input), std::nullopt});
            waiting_.emplace_back(key, ticket);
            queued_.store(waiting_.size(), std::memory_order_release);
            // A worker that looks for work takes it without being woken.
            wake = looking_ == 0;
        }
        if (wake) wake_.notify_one();
        return true;
    }

    // The key's result, removed from the pool: finished, or made now on the
    // calling thread when no worker has started it. While a worker is on it,
    // the calling thread runs waiting requests instead of waiting, and runs
    // this one too when none is left (at once with TakeRunning::MakeItNow):
    // it never waits for a worker. None when it was never asked for (or was
    // cancelled). One thread at a time takes.
    std::optional<Output> take(const Key& key) {
        std::unique_lock lock(mutex_);
        for (;;) {
            auto it = requests_.find(key);
            if (it == requests_.end()) return std::nullopt;
            Request& r = it->second;
            if (r.state == State::Finished) {
                std::optional<Output> out = std::move(r.output);
                requests_.erase(it);
                return out;
            }
            // No worker has it: making it here is quicker than waiting behind
            // the requests queued before it (its queue entry is skipped later).
            // A worker is on it: rather than wait (workers give way to this
            // thread, so on a busy processor one may not run for a while),
            // this thread runs a waiting request meanwhile; with none left it
            // runs this one too and the worker's copy is dropped.
            const bool help = r.state == State::Running && takeRunning_ == TakeRunning::HelpWithOthers;
            std::optional<Job> other = help ? startWaiting() : std::nullopt;
            if (!other) {
                std::shared_ptr<const Input> input = std::move(r.input);
                requests_.erase(it);
                lock.unlock();
                return worker_(key, *input);
            }
            lock.unlock();
            Output made = worker_(other->key, *other->input);
            lock.lock();
            finish(other->key, other->ticket, std::move(made));
        }
    }

    // Every finished result, removed from the pool, for an owner that takes
    // only what is ready and never makes a result itself.
    std::vector<std::pair<Key, Output>> takeFinished() {
        std::vector<std::pair<Key, Output>> finished;
        std::lock_guard lock(mutex_);
        for (auto it = requests_.begin(); it != requests_.end();) {
            if (it->second.state != State::Finished) {
                ++it;
                continue;
            }
            finished.emplace_back(it->first, std::move(*it->second.output));
            it = requests_.erase(it);
        }
        return finished;
    }

    // Whether the key is asked for: waiting, running or finished.
    bool holds(const Key& key) const {
        std::lock_guard lock(mutex_);
        return requests_.contains(key);
    }

    // Forgets a request that is no longer needed. A running one finishes
    // into nothing: its worker finds no ticket.
    void cancel(const Key& key) {
        std::lock_guard lock(mutex_);
        requests_.erase(key);
    }

    // Returns once no worker thread runs a request. Requests still waiting
    // may start afterwards; after cancelling them, the owner may change what
    // the requests read.
    void waitUntilIdle() {
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [this] { return running_ == 0; });
    }

    // Requests waiting, running or finished and not picked up.
    size_t pending() const {
        std::lock_guard lock(mutex_);
        return requests_.size();
    }
    size_t threads() const { return workers_.size(); }

private:
    enum class State : uint8_t { Waiting, Running, Finished };
    struct Request {
        State state = State::Waiting;
        uint64_t ticket = 0;                // tells a request from a later one for the same key
        std::shared_ptr<const Input> input; // shared with the worker running it
        std::optional<Output> output;       // once finished
    };
    struct Job {
        Key key;
        uint64_t ticket;
        std::shared_ptr<const Input> input;
    };

    // With the mutex held: the next waiting request, marked running.
    std::optional<Job> startWaiting() {
        while (!waiting_.empty()) {
            auto [key, ticket] = std::move(waiting_.front());
            waiting_.pop_front();
            queued_.store(waiting_.size(), std::memory_order_release);
            auto it = requests_.find(key);
            // Taken, cancelled or asked for again since it was queued.
            if (it == requests_.end() || it->second.ticket != ticket || it->second.state != State::Waiting) continue;
            it->second.state = State::Running;
            queued_.store(waiting_.size(), std::memory_order_release);
            return Job{std::move(key), ticket, it->second.input};
        }
        return std::nullopt;
    }

    // With the mutex held: a running request's result, kept unless the
    // request was taken or cancelled meanwhile.
    void finish(const Key& key, uint64_t ticket, Output&& output) {
        auto it = requests_.find(key);
        if (it == requests_.end() || it->second.ticket != ticket) return;
        it->second.output.emplace(std::move(output));
        it->second.state = State::Finished;
        it->second.input.reset();
    }

    // A worker that finished a request looks for the next one for a while
    // before it sleeps: waking a sleeping thread cost the owner more than a
    // request it hands over in a stream of them.
    void work(Worker worker) {
        giveWayToTheOwner();
        std::unique_lock lock(mutex_);
        for (;;) {
            std::optional<Job> job = startWaiting();
            if (!job && !stopping_) {
                ++looking_;
                lock.unlock();
                const auto until = std::chrono::steady_clock::now() + kLookBeforeSleeping;
                while (queued_.load(std::memory_order_acquire) == 0 && !stop_.load(std::memory_order_acquire) &&
                       std::chrono::steady_clock::now() < until) {
                    std::this_thread::yield();
                }
                lock.lock();
                --looking_;
                wake_.wait(lock, [&] { return stopping_ || (job = startWaiting()).has_value(); });
            }
            if (stopping_) return;
            ++running_;
            lock.unlock();
            Output output = worker(job->key, *job->input);
            lock.lock();
            finish(job->key, job->ticket, std::move(output));
            if (--running_ == 0) idle_.notify_all();
        }
    }

    Worker worker_; // for requests run on the owner's thread
    const size_t maxRequests_;
    const TakeRunning takeRunning_;
    mutable std::mutex mutex_;
    std::condition_variable wake_; // workers: a request is waiting, or stop
    std::condition_variable idle_; // the owner: no worker runs a request
    size_t running_ = 0;           // requests worker threads run
    std::deque<std::pair<Key, uint64_t>> waiting_;
    std::unordered_map<Key, Request> requests_;
    uint64_t nextTicket_ = 1;
    size_t looking_ = 0;            // workers looking for a request before they sleep
    std::atomic<size_t> queued_{0}; // waiting_'s size, for the workers that look without the mutex
    bool stopping_ = false;
    std::atomic<bool> stop_{false}; // stopping_, for the same
    std::vector<std::thread> workers_;
};

} // namespace quarrow
