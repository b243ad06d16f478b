// Any bytes taken as a resource sound file are refused or decode within the
// bounds: the whole-clip decode keeps at most its frame limit, and the
// streaming reader, read piece by piece, gives the same samples.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "client/app/sound_decode.h"

namespace {

constexpr size_t kFuzzFrames = 1 << 16; // enough for any input the fuzzer makes, and quick

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::span<const unsigned char> bytes(data, size);
    auto whole = quarrow::VorbisReader::openMemory(bytes);
    if (!whole) return 0;
    auto clip = quarrow::decodeClip(**whole, kFuzzFrames);
    if (clip && (clip->frames() > kFuzzFrames || clip->channels < 1 || clip->channels > 2)) std::abort();

    auto stream = quarrow::VorbisReader::openMemory(bytes);
    if (!stream) std::abort(); // the same bytes opened once already
    std::vector<int16_t> piece(1024 * 2), streamed;
    while (streamed.size() < kFuzzFrames * 2) {
        auto got = (*stream)->read(piece);
        if (!got || *got == 0) break;
        streamed.insert(streamed.end(), piece.begin(),
                        piece.begin() + static_cast<ptrdiff_t>(*got * (*stream)->channels()));
    }
    if (clip) {
        size_t n = std::min(streamed.size(), clip->samples.size());
        if (!std::equal(streamed.begin(), streamed.begin() + static_cast<ptrdiff_t>(n), clip->samples.begin()))
            std::abort();
    }
    return 0;
}
