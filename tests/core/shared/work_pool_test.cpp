// The work pool's wait for its workers to be idle, on which an owner relies
// before it changes what waiting requests read.
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "core/work_pool.h"

namespace quarrow {
namespace {

struct Gate {
    std::atomic<bool> started{false};
    std::atomic<bool> release{false};
    std::atomic<bool> finished{false};
};

struct HoldUntilReleased {
    Gate* gate;
    int operator()(const int&, const int& input) const {
        gate->started = true;
        while (!gate->release) std::this_thread::yield();
        gate->finished = true;
        return input;
    }
};

TEST(WorkPool, WaitUntilIdleReturnsOnceTheRunningRequestIsDone) {
    Gate gate;
    WorkPool<int, int, int, HoldUntilReleased> pool(HoldUntilReleased{&gate}, 1, 4);
    pool.waitUntilIdle(); // nothing runs yet
    ASSERT_TRUE(pool.request(1, 7));
    for (int i = 0; i < 10'000'000 && !gate.started; ++i) std::this_thread::yield();
    ASSERT_TRUE(gate.started);
    pool.cancel(1); // the running request goes on into nothing
    std::thread releaser([&] { gate.release = true; });
    pool.waitUntilIdle();
    EXPECT_TRUE(gate.finished);
    releaser.join();
    EXPECT_EQ(pool.take(1), std::nullopt);
}

} // namespace
} // namespace quarrow
