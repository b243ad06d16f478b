// An open world folder: its folder handles, the session lock and the cache
// of open region files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "core/error.h"
#include "core/types.h"
#include "core/world/file_io.h"
#include "core/world/region_file.h"

namespace quarrow {

inline constexpr size_t kWorldFolderNameMax = 32;

struct WorldDir {
    std::filesystem::path path; // the world folder
    FileHandle worldFolder;
    FileHandle regionFolder;
    int64_t lockTime = 0;                       // milliseconds since the Unix epoch
    Dimension dimension = Dimension::Overworld; // whose region folder is open
    std::unordered_map<uint64_t, std::unique_ptr<RegionFile>> regions;
    std::unordered_set<uint64_t> refusedRegions; // region files already reported as refused
    // The backup level file the world was opened from, "level.dat" being
    // unreadable or missing: the only good copy, kept until a level save
    // has put a good "level.dat" beside it. Empty otherwise.
    std::string levelBackup;

    bool open() const { return worldFolder.valid(); }
};

// Creates the folder (and its "region") when missing and writes "session.lock".
Result<WorldDir> openWorldDir(const std::filesystem::path& parent, std::string_view folderName);
Result<WorldDir> openWorldDir(const std::filesystem::path& worldFolder);

// Logs that a file or folder of the world (name: its path inside the world
// folder) was refused because it is not a regular one of ours, a symbolic
// link above all; the caller goes on as for any file it cannot use.
void warnRefused(const WorldDir& dir, const std::string& name);

// SaveInUse unless "session.lock" still holds this handle's lock time.
Result<void> checkSessionLock(const WorldDir& dir);

// A display name cleaned into a folder name of 1 to 32 bytes.
std::string worldFolderName(std::string_view displayName);

Result<void> switchRegionDir(WorldDir& dir, Dimension dimension);
void closeRegionFiles(WorldDir& dir);

} // namespace quarrow
