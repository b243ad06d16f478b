#include "core/world/region_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <vector>

#include "core/log.h"
#include "core/world/file_io.h"
#include "core/world/world_dir.h"

namespace quarrow {

namespace {

constexpr uint32_t kHeaderSectors = 2;
constexpr size_t kRecordHead = 5; // 4-byte length, compression byte
constexpr uint8_t kZlibStorage = 2;

uint64_t regionKey(int32_t rx, int32_t rz) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(rz)) << 32) | static_cast<uint32_t>(rx);
}

void putBig32(uint8_t* out, uint32_t v) {
    out[0] = static_cast<uint8_t>(v >> 24);
    out[1] = static_cast<uint8_t>(v >> 16);
    out[2] = static_cast<uint8_t>(v >> 8);
    out[3] = static_cast<uint8_t>(v);
}

uint32_t getBig32(const uint8_t* in) {
    return static_cast<uint32_t>(in[0]) << 24 | static_cast<uint32_t>(in[1]) << 16 | static_cast<uint32_t>(in[2]) << 8 |
           in[3];
}

void reserveSectors(RegionFile& region, size_t count) {
    if (region.sectorUse.capacity() < count) region.sectorUse.reserve(count + count / 2 + 128);
}

// A run that a location entry may claim: past the headers and inside the file.
bool runInFile(const RegionFile& region, uint32_t first, uint32_t count) {
    return count != 0 && first >= kHeaderSectors && static_cast<uint64_t>(first) + count <= region.sectorCount();
}

// A count that reached 255 stays there: the sector is then never freed
// while the file is open, which costs space but never a record.
void markRun(RegionFile& region, uint32_t location) {
    const uint32_t first = location >> 8, count = location & 255;
    for (uint32_t s = first; s < first + count; ++s) {
        if (region.sectorUse[s] < 255) ++region.sectorUse[s];
    }
}

// Only ever called with a run that markRun counted, so every sector of it is
// held; a free one means the counts are broken and the next store could
// overwrite a live record.
void releaseRun(RegionFile& region, uint32_t location) {
    const uint32_t first = location >> 8, count = location & 255;
    for (uint32_t s = first; s < first + count; ++s) {
        if (region.sectorUse[s] == 0) {
            logError("region file releases a sector that no run holds");
            std::abort();
        }
        if (region.sectorUse[s] < 255) --region.sectorUse[s];
    }
}

// First stretch of `count` free sectors, or the file's end when none fits.
uint32_t firstFit(const RegionFile& region, uint32_t count) {
    uint32_t run = 0;
    for (uint32_t s = 0; s < region.sectorCount(); ++s) {
        run = region.sectorUse[s] == 0 ? run + 1 : 0;
        if (run == count) return s + 1 - count;
    }
    return region.sectorCount();
}

uint32_t nowSeconds() {
    using namespace std::chrono;
    return static_cast<uint32_t>(duration_cast<seconds>(system_clock::now().time_since_epoch()).count());
}

Result<void> writeHeaderWord(RegionFile& region, uint64_t offset, uint32_t value) {
    uint8_t bytes[4];
    putBig32(bytes, value);
    return pwriteAll(region.file.get(), bytes, 4, offset);
}

Result<std::unique_ptr<RegionFile>> openRegion(int folderFd, const std::string& name) {
    auto region = std::make_unique<RegionFile>();
    auto file = openRegularFile(folderFd, name.c_str(), O_RDWR | O_CREAT);
    if (!file) return std::unexpected(file.error());
    region->file = std::move(*file);
    struct stat st {};
    if (fstat(region->file.get(), &st) != 0) return std::unexpected(errorFromErrno(errno, Error::ReadFailed));
    uint64_t size = (static_cast<uint64_t>(st.st_size) + kSectorBytes - 1) / kSectorBytes * kSectorBytes;
    if (size < kHeaderSectors * kSectorBytes) size = kHeaderSectors * kSectorBytes;
    if (size / kSectorBytes > UINT32_MAX >> 8) return std::unexpected(Error::DamagedData);
    if (size != static_cast<uint64_t>(st.st_size) && ftruncate(region->file.get(), static_cast<off_t>(size)) != 0) {
        return std::unexpected(errorFromErrno(errno, Error::WriteFailed));
    }
    const auto sectors = static_cast<uint32_t>(size / kSectorBytes);
    reserveSectors(*region, sectors);
    region->sectorUse.assign(sectors, 0);
    region->sectorUse[0] = region->sectorUse[1] = 255; // the headers are never released

    std::vector<uint8_t> header(kHeaderSectors * kSectorBytes);
    auto n = preadAll(region->file.get(), header.data(), header.size(), 0);
    if (!n) return std::unexpected(n.error());
    if (*n != header.size()) return std::unexpected(Error::EndOfStream);
    for (uint32_t i = 0; i < kRegionEntries; ++i) {
        region->locations[i] = getBig32(&header[4 * i]);
        region->timestamps[i] = getBig32(&header[kSectorBytes + 4 * i]);
    }
    for (uint32_t i = 0; i < kRegionEntries; ++i) {
        const uint32_t loc = region->locations[i];
        if (!runInFile(*region, loc >> 8, loc & 255)) continue;
        markRun(*region, loc);
        region->countedRuns[i] = loc;
    }
    return region;
}

} // namespace

std::string regionFileName(int32_t regionX, int32_t regionZ) {
    return "r." + std::to_string(regionX) + "." + std::to_string(regionZ) + ".shr";
}

Result<RegionFile*> regionFileFor(WorldDir& dir, int32_t cx, int32_t cz) {
    const int32_t rx = cx >> 5, rz = cz >> 5;
    const uint64_t key = regionKey(rx, rz);
    if (auto it = dir.regions.find(key); it != dir.regions.end()) return it->second.get();
    if (!dir.regionFolder.valid()) return std::unexpected(Error::FileNotFound);
    const std::string name = regionFileName(rx, rz);
    auto region = openRegion(dir.regionFolder.get(), name);
    if (!region) {
        // Callers ask again for every chunk of the region: one report is enough.
        if (region.error() == Error::NotRegularFile && dir.refusedRegions.insert(key).second) {
            warnRefused(dir, (dir.dimension == Dimension::Nether ? "DIM-1/region/" : "region/") + name);
        }
        return std::unexpected(region.error());
    }
    RegionFile* raw = region->get();
    dir.regions.emplace(key, std::move(*region));
    return raw;
}

Result<RegionFile*> existingRegionFileFor(WorldDir& dir, int32_t cx, int32_t cz) {
    if (dir.regions.contains(regionKey(cx >> 5, cz >> 5))) return regionFileFor(dir, cx, cz);
    if (!dir.regionFolder.valid()) return std::unexpected(Error::FileNotFound);
    struct stat st {};
    const std::string name = regionFileName(cx >> 5, cz >> 5);
    if (fstatat(dir.regionFolder.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) return nullptr;
        return std::unexpected(errorFromErrno(errno, Error::ReadFailed));
    }
    return regionFileFor(dir, cx, cz);
}

Result<void> writeRegionChunk(RegionFile& region, uint32_t firstSector, std::span<const uint8_t> payload) {
    // Head and payload in one write: a save of many chunks makes one call
    // fewer for each. The buffer is this thread's, kept between records.
    thread_local std::vector<uint8_t> record;
    record.resize(kRecordHead + payload.size());
    putBig32(record.data(), static_cast<uint32_t>(payload.size() + 1));
    record[4] = kZlibStorage;
    std::copy(payload.begin(), payload.end(), record.begin() + kRecordHead);
    const uint64_t at = static_cast<uint64_t>(firstSector) * kSectorBytes;
    return pwriteAll(region.file.get(), record.data(), record.size(), at);
}

Result<void> storeChunkData(RegionFile& region, int32_t cx, int32_t cz, std::span<const uint8_t> payload) {
    if (payload.size() > kMaxChunkPayload) return std::unexpected(Error::ChunkTooLarge);
    const uint32_t i = regionEntryIndex(cx, cz);
    const auto needed = static_cast<uint32_t>((payload.size() + kRecordHead) / kSectorBytes + 1);

    // The current run stays claimed while the new record is written.
    uint32_t start = firstFit(region, needed);
    const uint32_t oldSectors = region.sectorCount();
    if (start == oldSectors) {
        reserveSectors(region, static_cast<size_t>(oldSectors) + needed);
        if (ftruncate(region.file.get(),
                      static_cast<off_t>(static_cast<uint64_t>(oldSectors + needed) * kSectorBytes)) != 0) {
            return std::unexpected(errorFromErrno(errno, Error::WriteFailed));
        }
        region.sectorUse.resize(static_cast<size_t>(oldSectors) + needed, 0);
    }
    const uint32_t location = start << 8 | needed;
    markRun(region, location);
    if (auto r = writeRegionChunk(region, start, payload); !r) {
        releaseRun(region, location);
        return r;
    }
    if (auto r = writeHeaderWord(region, 4ull * i, location); !r) {
        releaseRun(region, location);
        return r;
    }
    region.locations[i] = location;
    // The old entry's run is released only as it was counted: a run that lay
    // past the end at opening may by now cover other records.
    if (region.countedRuns[i] != 0) releaseRun(region, region.countedRuns[i]);
    region.countedRuns[i] = location;

    region.timestamps[i] = nowSeconds();
    return writeHeaderWord(region, kSectorBytes + 4ull * i, region.timestamps[i]);
}

Result<std::optional<StoredRecord>> readRegionChunk(RegionFile& region, int32_t cx, int32_t cz) {
    const uint32_t i = regionEntryIndex(cx, cz);
    const uint32_t location = region.locations[i];
    if (location == 0) return std::optional<StoredRecord>();
    const uint32_t first = location >> 8, count = location & 255;
    if (location != region.countedRuns[i] || !runInFile(region, first, count)) {
        return std::unexpected(Error::DamagedData);
    }
    uint8_t head[kRecordHead];
    const uint64_t at = static_cast<uint64_t>(first) * kSectorBytes;
    auto n = preadAll(region.file.get(), head, sizeof head, at);
    if (!n) return std::unexpected(n.error());
    if (*n != sizeof head) return std::unexpected(Error::DamagedData);
    const uint32_t length = getBig32(head);
    // The whole record, its length word too, lies inside the run: sectors
    // past it may belong to other records and be reused at any store.
    if (length == 0 || length > count * kSectorBytes - 4) return std::unexpected(Error::DamagedData);
    StoredRecord record;
    record.compression = head[4];
    record.payload.resize(length - 1);
    n = preadAll(region.file.get(), record.payload.data(), record.payload.size(), at + kRecordHead);
    if (!n) return std::unexpected(n.error());
    if (*n != record.payload.size()) return std::unexpected(Error::DamagedData);
    return std::optional<StoredRecord>(std::move(record));
}

} // namespace quarrow
