/*
 * Takes more slots from ChunkSlots than one region holds, writes each in full, and checks their
 * alignment, their spacing and the order in which returned slots are handed out again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/world/chunk.h"
#include "core/world/chunk_memory.h"

namespace quarrow {
namespace {

TEST(ChunkSlots, SlotsAreAlignedApartAndComeBackForReuse) {
    ChunkSlots slots;
    const size_t bytes = sizeof(Chunk);
    // Slots are spaced by the size rounded up to a multiple of 64: 100 bytes would take 128.
    const size_t perRegion = ChunkSlots::kRegionBytes / ((bytes + 63) / 64 * 64);
    std::vector<uintptr_t> taken;
    for (size_t i = 0; i < perRegion + 5; ++i) { // past one region
        void* slot = slots.take(bytes);
        std::memset(slot, static_cast<int>(i), bytes); // the whole slot is writable
        taken.push_back(reinterpret_cast<uintptr_t>(slot));
    }
    for (const uintptr_t at : taken) EXPECT_EQ(at % 64, 0u);
    // Once sorted, comparing neighbours is enough to rule out an overlap between any two slots.
    std::vector<uintptr_t> sorted = taken;
    std::sort(sorted.begin(), sorted.end());
    for (size_t i = 1; i < sorted.size(); ++i) EXPECT_GE(sorted[i] - sorted[i - 1], bytes) << "slots overlap";
    EXPECT_EQ(taken[1] - taken[0], (bytes + 63) / 64 * 64) << "the first slots sit together";

    // The slot returned last is taken first: 7 then 3 go back, so 3 then 7 come out.
    slots.giveBack(reinterpret_cast<void*>(taken[7]));
    slots.giveBack(reinterpret_cast<void*>(taken[3]));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(slots.take(bytes)), taken[3]);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(slots.take(bytes)), taken[7]);
    for (const uintptr_t at : taken) slots.giveBack(reinterpret_cast<void*>(at));
}

} // namespace
} // namespace quarrow
