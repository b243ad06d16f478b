// A small hash table for the tick's scratch indexes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quarrow {

// Open addressing from 64-bit keys to 32-bit values, a power of two slots
// long; an erased slot stays taken until the table grows. For lookups asked
// many times a tick, where a node map's division and allocations cost.
class KeyTable {
public:
    explicit KeyTable(size_t expected) {
        size_t n = 16;
        while (n < expected * 2) n *= 2;
        slots_.resize(n);
    }

    const uint32_t* find(uint64_t key) const {
        const size_t mask = slots_.size() - 1;
        for (size_t h = hashOf(key) & mask;; h = (h + 1) & mask) {
            const Slot& s = slots_[h];
            if (s.state == State::Empty) return nullptr;
            if (s.state == State::Full && s.key == key) return &s.value;
        }
    }

    // The key must be absent.
    void insert(uint64_t key, uint32_t value) {
        if ((taken_ + 1) * 2 > slots_.size()) grow();
        place(key, value);
        ++taken_;
    }

    void erase(uint64_t key) {
        const size_t mask = slots_.size() - 1;
        for (size_t h = hashOf(key) & mask;; h = (h + 1) & mask) {
            Slot& s = slots_[h];
            if (s.state == State::Empty) return;
            if (s.state == State::Full && s.key == key) {
                s.state = State::Erased;
                return;
            }
        }
    }

private:
    enum class State : uint8_t { Empty, Full, Erased };
    struct Slot {
        uint64_t key = 0;
        uint32_t value = 0;
        State state = State::Empty;
    };

    static size_t hashOf(uint64_t key) {
        key ^= key >> 31;
        key *= 0x9E3779B97F4A7C15ull;
        return static_cast<size_t>(key ^ (key >> 29));
    }

    void place(uint64_t key, uint32_t value) {
        const size_t mask = slots_.size() - 1;
        size_t h = hashOf(key) & mask;
        while (slots_[h].state != State::Empty) h = (h + 1) & mask;
        slots_[h] = {key, value, State::Full};
    }

    void grow() {
        std::vector<Slot> old(slots_.size() * 2);
        old.swap(slots_);
        taken_ = 0;
        for (const Slot& s : old) {
            if (s.state != State::Full) continue;
            place(s.key, s.value);
            ++taken_;
        }
    }

    std::vector<Slot> slots_;
    size_t taken_ = 0; // full and erased slots
};

} // namespace quarrow
