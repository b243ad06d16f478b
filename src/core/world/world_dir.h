// An open world folder: folder handles, the session lock and the cache of
// open region files. Region files hold 32 by 32 chunks, each record in a run
// of whole 4096-byte sectors after a location table and a timestamp table.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/error.h"
#include "core/types.h"

namespace quarrow {

inline constexpr uint32_t kSectorBytes = 4096;
inline constexpr uint32_t kRegionEntries = 1024;
inline constexpr size_t kMaxChunkPayload = 255u * kSectorBytes - 6; // a run's count is one byte
inline constexpr size_t kWorldFolderNameMax = 32;

// A file descriptor that closes itself.
class FileHandle {
public:
    FileHandle() = default;
    explicit FileHandle(int fd) : fd_(fd) {}
    FileHandle(FileHandle&& o) noexcept : fd_(o.release()) {}
    FileHandle& operator=(FileHandle&& o) noexcept;
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle() { reset(); }

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset();

private:
    int fd_ = -1;
};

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

struct WorldDir {
    std::filesystem::path path; // the world folder
    FileHandle worldFolder;
    FileHandle regionFolder;
    int64_t lockTime = 0; // milliseconds since the Unix epoch
    Dimension dimension = Dimension::Overworld; // whose region folder is open
    std::unordered_map<uint64_t, std::unique_ptr<RegionFile>> regions;

    bool open() const { return worldFolder.valid(); }
};

// Creates the folder (and its "region") when missing and writes "session.lock".
Result<WorldDir> openWorldDir(const std::filesystem::path& parent, std::string_view folderName);
Result<WorldDir> openWorldDir(const std::filesystem::path& worldFolder);

// SaveInUse unless "session.lock" still holds this handle's lock time.
Result<void> checkSessionLock(const WorldDir& dir);

// A display name cleaned into a folder name of 1 to 32 bytes.
std::string worldFolderName(std::string_view displayName);

Result<void> switchRegionDir(WorldDir& dir, Dimension dimension);
void closeRegionFiles(WorldDir& dir);

std::string regionFileName(int32_t regionX, int32_t regionZ);
constexpr uint32_t regionEntryIndex(int32_t cx, int32_t cz) {
    return (static_cast<uint32_t>(cz) & 31u) * 32u + (static_cast<uint32_t>(cx) & 31u);
}

Result<RegionFile*> regionFileFor(WorldDir& dir, int32_t cx, int32_t cz);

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

// Every file the game reads or writes is opened through here: name in the
// folder (AT_FDCWD: the process's own folder, or an absolute path), with the
// given open flags (created 0644). Only a regular file opens; a FIFO, a
// device or a folder in its place gives NotRegularFile, and nothing blocks.
Result<FileHandle> openRegularFile(int folderFd, const char* name, int flags);

// Small positional file helpers shared by the storage files.
Result<std::vector<uint8_t>> readWholeFile(int folderFd, const char* name, size_t maxBytes);
// Writes name through a temporary file and a rename, so the old file
// survives any failure.
Result<void> replaceFile(int folderFd, const char* name, std::span<const uint8_t> bytes);
Error errorFromErrno(int err, Error fallback);
Result<size_t> preadAll(int fd, void* buf, size_t n, uint64_t offset);
Result<void> pwriteAll(int fd, const void* buf, size_t n, uint64_t offset);

} // namespace quarrow
