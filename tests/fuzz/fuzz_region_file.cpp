// A region file as found on disk, damaged in any way, then a run of stores
// into it. No store may overwrite a record that another entry still reads,
// nor the header sectors: every entry the stores did not touch reads as it
// did before, in this session and after the file is opened again, and every
// stored chunk reads back what was stored.
//
// Input: a count n of stores (the first byte, up to 31), two bytes per store
// (the top bit of the first: 1 or 2 sectors; its low two bits and the second
// byte: the entry), then the bytes of the region file.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "core/world/region_file.h"
#include "core/world/world_dir.h"

namespace {

using namespace quarrow;

std::filesystem::path& folder() {
    static std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("quarrow-fuzz-region-" + std::to_string(::getpid()));
    return path;
}

WorldDir& worldDir() {
    static WorldDir dir = [] {
        folder(); // made before the clean-up is registered, so it outlives it
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(folder(), ec);
        });
        auto d = openWorldDir(folder());
        if (!d) std::abort();
        return std::move(*d);
    }();
    return dir;
}

std::optional<std::vector<uint8_t>> payloadAt(RegionFile& region, uint32_t i) {
    auto rec = readRegionChunk(region, static_cast<int32_t>(i & 31), static_cast<int32_t>(i >> 5));
    if (!rec || !rec->has_value()) return std::nullopt;
    return std::move((*rec)->payload);
}

RegionFile* openFresh(WorldDir& dir) {
    dir.regions.clear();
    auto region = regionFileFor(dir, 0, 0);
    return region ? *region : nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const size_t stores = data[0] & 31;
    if (size < 1 + 2 * stores) return 0;
    const uint8_t* program = data + 1;
    WorldDir& dir = worldDir();
    dir.regions.clear();
    {
        std::ofstream out(folder() / "region" / "r.0.0.shr", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data + 1 + 2 * stores),
                  static_cast<std::streamsize>(size - 1 - 2 * stores));
    }
    RegionFile* region = openFresh(dir);
    if (region == nullptr) return 0;

    std::vector<std::optional<std::vector<uint8_t>>> expected(kRegionEntries);
    for (uint32_t i = 0; i < kRegionEntries; ++i) expected[i] = payloadAt(*region, i);
    for (size_t k = 0; k < stores; ++k) {
        const uint8_t a = program[2 * k], b = program[2 * k + 1];
        const uint32_t i = (static_cast<uint32_t>(a & 3) << 8) | b;
        const uint32_t sectors = 1 + (a >> 7);
        std::vector<uint8_t> payload(sectors * kSectorBytes - 10, static_cast<uint8_t>(k + 1));
        if (!storeChunkData(*region, static_cast<int32_t>(i & 31), static_cast<int32_t>(i >> 5), payload)) return 0;
        if ((region->locations[i] >> 8) < 2) std::abort(); // a store in the header sectors
        expected[i] = std::move(payload);
    }
    if (region->sectorUse[0] != 255 || region->sectorUse[1] != 255) std::abort();
    for (uint32_t i = 0; i < kRegionEntries; ++i) {
        if (payloadAt(*region, i) != expected[i]) std::abort();
    }
    // Opened again, every record with content still reads the same. An
    // entry that pointed past the end may now lie inside the grown file and
    // read as some record; only those that had content are checked.
    region = openFresh(dir);
    if (region == nullptr) std::abort();
    for (uint32_t i = 0; i < kRegionEntries; ++i) {
        if (expected[i] && payloadAt(*region, i) != expected[i]) std::abort();
    }
    dir.regions.clear();
    return 0;
}
