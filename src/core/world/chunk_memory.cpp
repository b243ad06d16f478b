/*
 * Hands out chunk slots of one size, cut from 32 MiB anonymous mappings and kept on a
 * mutex-guarded free list used as a stack. A take pops the list and maps another region only when
 * the list is empty; a give-back pushes the slot for a later take. Sanitizer builds route the same
 * two free functions to the ordinary heap.
 */
#include "core/world/chunk_memory.h"

#include <sys/mman.h>

#include <cstdint>
#include <mutex>
#include <new>
#include <vector>

#include "core/error.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QUARROW_CHUNKS_ON_HEAP 1
#endif

namespace quarrow {

namespace {

constexpr size_t kHugePage = size_t{2} << 20;
constexpr size_t kSlotAlignment = 64;

} // namespace

ChunkSlots::~ChunkSlots() {
    for (void* region : regions_) ::munmap(region, kRegionBytes);
}

void* ChunkSlots::take(size_t bytes) {
    std::lock_guard guard(lock_);
    // The first take fixes the slot size for good, rounded up to 64: 90001 bytes would give slots
    // of 90048.
    if (slotBytes_ == 0) slotBytes_ = (bytes + kSlotAlignment - 1) / kSlotAlignment * kSlotAlignment;
    QUARROW_CHECK(bytes <= slotBytes_, "chunks of two sizes");
    if (free_.empty()) addRegion();
    void* slot = free_.back();
    free_.pop_back();
    return slot;
}

void ChunkSlots::giveBack(void* memory) noexcept {
    std::lock_guard guard(lock_);
    free_.push_back(memory);
}

void ChunkSlots::addRegion() {
    const size_t slots = kRegionBytes / slotBytes_;
    // Both reserves come before the mapping, so a throw from them leaks no region and the pushes
    // below cannot throw.
    free_.reserve(total_ + slots);
    regions_.reserve(regions_.size() + 1);
    void* mapped =
        ::mmap(nullptr, kRegionBytes + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    // Aligned to a huge page, the slack on both sides handed back.
    const auto start = reinterpret_cast<uintptr_t>(mapped);
    // A start of 0x101000 rounds up to 0x200000: 0xff000 bytes go back in front and 0x101000
    // behind.
    const uintptr_t aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t end = start + kRegionBytes + kHugePage;
    if (aligned > start) ::munmap(mapped, aligned - start);
    if (end > aligned + kRegionBytes) {
        ::munmap(reinterpret_cast<void*>(aligned + kRegionBytes), end - aligned - kRegionBytes);
    }
    ::madvise(reinterpret_cast<void*>(aligned), kRegionBytes, MADV_HUGEPAGE); // a hint: small pages work too
    regions_.push_back(reinterpret_cast<void*>(aligned));
    total_ += slots;
    // Highest first, so the first chunks taken sit together at the start.
    for (size_t i = slots; i > 0; --i) free_.push_back(reinterpret_cast<void*>(aligned + (i - 1) * slotBytes_));
}

#ifdef QUARROW_CHUNKS_ON_HEAP

void* takeChunkMemory(size_t bytes) { return ::operator new(bytes); }
void giveBackChunkMemory(void* memory) noexcept { ::operator delete(memory); }

#else

namespace {

// Never destroyed: chunks held by static worlds go after it.
ChunkSlots& chunkSlots() {
    static ChunkSlots* const all = new ChunkSlots;
    return *all;
}

} // namespace

void* takeChunkMemory(size_t bytes) { return chunkSlots().take(bytes); }
void giveBackChunkMemory(void* memory) noexcept {
    // A null on the free list would later be handed out as a slot.
    if (memory != nullptr) chunkSlots().giveBack(memory);
}

#endif

} // namespace quarrow
