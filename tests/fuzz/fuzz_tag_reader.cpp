// Any byte string given to the tag reader either parses or fails with an
// error; a tree that parses writes back and reads back the same, under the
// memory budget of the stream it came from (the written stream may be
// shorter: it drops the root's name, repeated keys and trailing bytes).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "core/world/tag.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto root = quarrow::readRootTag(std::span<const uint8_t>(data, size));
    if (!root) return 0;
    std::vector<uint8_t> out;
    if (!quarrow::writeNamedTag(out, *root)) return 0;
    auto again = quarrow::readRootTag(out, quarrow::treeBudgetFor(size));
    if (!again) std::abort();
    std::vector<uint8_t> out2;
    if (!quarrow::writeNamedTag(out2, *again) || out2 != out) std::abort();
    return 0;
}
