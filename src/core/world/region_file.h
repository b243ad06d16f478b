// Region files: 32 by 32 chunks in one file, each record in a run of whole
// 4096-byte sectors after a location table and a timestamp table.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/world/file_io.h"

namespace quarrow {

struct WorldDir;

inline constexpr uint32_t kSectorBytes = 4096;
inline constexpr uint32_t kRegionEntries = 1024;
inline constexpr size_t kMaxChunkPayload = 255u * kSectorBytes - 6; // a run's count is one byte

struct RegionFile {
    FileHandle file;
    // How many stored runs claim each sector; 0 is free. A count rather than
    // a flag, so that releasing one of two runs that overlap in a damaged
    // file never frees the other's sectors.
    std::vector<uint8_t> sectorUse;
    // The run each entry holds in sectorUse: its location when that run was
    // counted, else 0. Only a counted run is read or released, so an entry
    // that pointed past the end of a short file never frees, nor reads, the
    // sectors that later stores grow the file over.
    std::array<uint32_t, kRegionEntries> countedRuns{};
    std::array<uint32_t, kRegionEntries> locations{};
    std::array<uint32_t, kRegionEntries> timestamps{};

    uint32_t sectorCount() const { return static_cast<uint32_t>(sectorUse.size()); }
};

std::string regionFileName(int32_t regionX, int32_t regionZ);
constexpr uint32_t regionEntryIndex(int32_t cx, int32_t cz) {
    return (static_cast<uint32_t>(cz) & 31u) * 32u + (static_cast<uint32_t>(cx) & 31u);
}

// The region file that holds chunk (cx, cz): from the world folder's cache,
// or opened in its current region folder and kept there.
Result<RegionFile*> regionFileFor(WorldDir& dir, int32_t cx, int32_t cz);

// The same, but never making the file: null when the region folder has no
// file of that name (a region whose chunks were never stored).
Result<RegionFile*> existingRegionFileFor(WorldDir& dir, int32_t cx, int32_t cz);

Result<void> writeRegionChunk(RegionFile& region, uint32_t firstSector, std::span<const uint8_t> payload);

// Stores a compressed chunk record. The new record always goes into sectors
// the current record does not use; only then is the location entry switched
// and the old run released, so a crash at any point leaves a readable copy.
Result<void> storeChunkData(RegionFile& region, int32_t cx, int32_t cz, std::span<const uint8_t> payload);

struct StoredRecord {
    uint8_t compression = 0; // 1 gzip, 2 zlib
    std::vector<uint8_t> payload;
};

// The chunk's stored record: none when it was never stored; DamagedData for
// a location that was not inside the file when it was opened or a length
// that its run cannot hold; ReadFailed for an I/O error.
Result<std::optional<StoredRecord>> readRegionChunk(RegionFile& region, int32_t cx, int32_t cz);

} // namespace quarrow
