// Any bytes given to the stats-file reader are either refused or accepted;
// an accepted file writes back as a file that reads as the same statistics.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "core/player/stats_file.h"

namespace {

// Entries of 0 are not written, so they do not come back.
bool sameNonZero(const quarrow::StatMap& a, const quarrow::StatMap& b) {
    size_t nonZero = 0;
    for (const auto& [key, value] : a.values) {
        if (value == 0) continue;
        ++nonZero;
        if (b.find(key) != value) return false;
    }
    return nonZero == b.values.size();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto map = quarrow::parseStatsFile(std::span<const uint8_t>(data, size));
    if (!map) return 0;
    auto text = quarrow::statsFileText(*map);
    if (!text) std::abort();
    auto again =
        quarrow::parseStatsFile(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text->data()), text->size()));
    if (!again || !sameNonZero(*map, *again)) std::abort();
    return 0;
}
