// Any bytes given to the options reader make a record whose volumes and
// sensitivity lie within 0..1; a record it makes writes back as a file that
// reads as the same record.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "client/app/options.h"

namespace {

bool unit(float v) { return !std::isnan(v) && v >= 0 && v <= 1; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const quarrow::Options options = quarrow::parseOptions(std::span<const uint8_t>(data, size));
    if (!unit(options.music) || !unit(options.sound) || !unit(options.mouseSensitivity)) std::abort();
    if (options.skin.size() > quarrow::kMaxOptionTextBytes ||
        options.lastServer.size() > quarrow::kMaxOptionTextBytes) {
        std::abort();
    }
    auto text = quarrow::optionsFileText(options);
    if (!text) return 0; // a float too small to write in 32 characters
    const quarrow::Options again =
        quarrow::parseOptions(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text->data()), text->size()));
    // Control bytes in a text option are not written.
    quarrow::Options expected = options;
    for (std::string* s : {&expected.skin, &expected.lastServer}) {
        std::erase_if(*s, [](char c) { return static_cast<unsigned char>(c) < 32; });
    }
    if (!(again == expected)) std::abort();
    return 0;
}
