// The work pool's wait for its workers to be idle, on which an owner relies
// before it changes what waiting requests read; and an owner that takes
// only what its workers finished.
#include <atomic>
#include <chrono>
#include <map>
#include <thread>
#include <utility>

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

struct Made {
    int value = 0;
    std::thread::id by;
};

struct Multiply {
    Made operator()(const int& key, const int& input) const { return {key * input, std::this_thread::get_id()}; }
};

// An owner that takes only what is finished gets every result once, each
// made by a worker: taking never makes one on the owner's thread.
TEST(WorkPool, FinishedResultsAreTakenOnceAndNeverMadeByTheOwner) {
    WorkPool<int, int, Made, Multiply> pool(Multiply{}, 2, 16);
    for (int key = 1; key <= 5; ++key) ASSERT_TRUE(pool.request(key, 10));
    EXPECT_TRUE(pool.holds(3));
    EXPECT_FALSE(pool.holds(6));
    std::map<int, int> taken;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (taken.size() < 5 && std::chrono::steady_clock::now() < deadline) {
        for (auto& [key, made] : pool.takeFinished()) {
            EXPECT_NE(made.by, std::this_thread::get_id());
            EXPECT_TRUE(taken.emplace(key, made.value).second) << key << " taken twice";
        }
        std::this_thread::yield();
    }
    EXPECT_EQ(taken, (std::map<int, int>{{1, 10}, {2, 20}, {3, 30}, {4, 40}, {5, 50}}));
    EXPECT_FALSE(pool.holds(3));
    EXPECT_EQ(pool.pending(), 0u);
    EXPECT_TRUE(pool.takeFinished().empty());
}

} // namespace
} // namespace quarrow
