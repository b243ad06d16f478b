// Where chunks live. A chunk is about 90 KiB and the random ticks read
// thousands of them at random each tick, so with small pages much of that
// time goes to page walks. Chunks come from 2 MiB-aligned regions the
// kernel is asked to back with huge pages; a freed chunk's slot waits for
// the next one, and the regions stay for the life of the program. Builds
// with a sanitizer keep the ordinary heap, whose every chunk it can watch.
#pragma once

#include <cstddef>
#include <mutex>
#include <vector>

namespace quarrow {

// Slots of one size in huge-page regions; safe to share between threads.
class ChunkSlots {
public:
    static constexpr size_t kRegionBytes = size_t{32} << 20;

    ChunkSlots() = default;
    ChunkSlots(const ChunkSlots&) = delete;
    ChunkSlots& operator=(const ChunkSlots&) = delete;
    ~ChunkSlots(); // every slot must be back

    // Throws std::bad_alloc; every slot taken has the size of the first.
    void* take(size_t bytes);
    void giveBack(void* memory) noexcept;

private:
    void addRegion();

    std::mutex lock_;
    size_t slotBytes_ = 0;
    size_t total_ = 0;
    std::vector<void*> free_; // room reserved for every slot, so a give-back never allocates
    std::vector<void*> regions_;
};

// Memory for one chunk of `bytes` bytes; throws std::bad_alloc.
void* takeChunkMemory(size_t bytes);
void giveBackChunkMemory(void* memory) noexcept;

} // namespace quarrow
