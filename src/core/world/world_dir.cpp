/*
 * Opens a world folder, holds handles to it and to the region folder in use, and marks the world
 * as taken through an eight-byte time in the lock file. Opening makes the folders first and writes
 * the lock last, so an open that fails on a folder leaves an earlier holder's lock standing. The
 * time written is also kept in the WorldDir, and checkSessionLock compares the two, so a later
 * open makes the older handle fail. Folders and the lock are reached relative to the held handles,
 * not by path.
 */
#include "core/world/world_dir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <limits>
#include <system_error>

#include "core/log.h"
#include "core/world/file_io.h"

namespace quarrow {

namespace {

constexpr const char* kLockName = "session.lock";
constexpr uint64_t kMaxLockAheadMillis = 7ull * 86'400'000; // a clock set back further than a week is not expected
constexpr int kDirFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

int64_t wallClockMillis() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Logs only the refusal of something that is not a folder; other errors go back unlogged. The
// shown name is the path inside the world folder, which differs from the opened name for a nested
// folder.
Result<FileHandle> openOrMakeFolder(const WorldDir& dir, int parentFd, const char* name, const char* shownName) {
    auto folder = openFolderIn(parentFd, name, MakeFolder::Yes);
    if (!folder && folder.error() == Error::NotRegularFile) warnRefused(dir, shownName);
    return folder;
}

// A missing, unreadable or short lock gives one error, which checkSessionLock treats as a lost
// session and nextLockTime as no previous lock.
Result<int64_t> readLockTime(int worldFd) {
    auto f = openRegularFile(worldFd, kLockName, O_RDONLY);
    if (!f) return std::unexpected(Error::SaveInUse);
    uint8_t bytes[8];
    auto n = preadAll(f->get(), bytes, sizeof bytes, 0);
    if (!n || *n != sizeof bytes) return std::unexpected(Error::SaveInUse);
    uint64_t v = 0;
    // High byte first, as writeLock stores it: six zero bytes followed by 1 and 2 give 1 * 256 + 2
    // = 258.
    for (uint8_t b : bytes) v = v << 8 | b;
    return static_cast<int64_t>(v);
}

// The time the next lock takes. Two opens within one millisecond, or after
// the clock was set back, must still tell the older handle apart, so a lock
// at or a little ahead of the clock is stepped past; one further ahead than
// a clock is ever set back is damage, and the clock's time is taken.
int64_t nextLockTime(Result<int64_t> previous, int64_t now) {
    if (!previous || *previous < now) return now;
    // Exact: previous >= now, so the difference fits an unsigned 64-bit word.
    const uint64_t ahead = static_cast<uint64_t>(*previous) - static_cast<uint64_t>(now);
    // With now at 1000, a lock of 1000 gives 1001 and one of 1500 gives 1501, while 604801001 is
    // 604800001 ahead, one past the limit, and gives 1000. The test against the maximum keeps the
    // + 1 from overflowing.
    return ahead <= kMaxLockAheadMillis && *previous < std::numeric_limits<int64_t>::max() ? *previous + 1 : now;
}

Result<void> writeLock(WorldDir& dir) {
    // The old time has to be read before the open below, because O_TRUNC empties the file.
    const int64_t now = nextLockTime(readLockTime(dir.worldFolder.get()), wallClockMillis());
    auto f = openRegularFile(dir.worldFolder.get(), kLockName, O_WRONLY | O_CREAT | O_TRUNC);
    if (!f) {
        if (f.error() == Error::NotRegularFile) warnRefused(dir, kLockName);
        return std::unexpected(f.error());
    }
    uint8_t bytes[8];
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<uint8_t>(static_cast<uint64_t>(now) >> (56 - 8 * i));
    if (auto r = pwriteAll(f->get(), bytes, sizeof bytes, 0); !r) return r;
    // Set only after the bytes are written, so the handle never claims a time that failed to reach
    // the file.
    dir.lockTime = now;
    return kOk;
}

bool keptInFolderName(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '-' ||
           c == '.' || c == '_';
}

} // namespace

void warnRefused(const WorldDir& dir, const std::string& name) {
    logWarning((dir.path / name).string() + " is not a regular file or folder of the world (a symbolic link is " +
               "never followed); it is not used");
}

Result<WorldDir> openWorldDir(const std::filesystem::path& worldFolder) {
    std::error_code ec;
    // A folder that already exists is no error here, so new and existing worlds take the same
    // path.
    std::filesystem::create_directories(worldFolder, ec);
    if (ec) return std::unexpected(errorFromErrno(ec.value(), Error::WriteFailed));
    WorldDir dir;
    dir.path = worldFolder;
    dir.worldFolder = FileHandle(::open(worldFolder.c_str(), kDirFlags));
    if (!dir.worldFolder.valid()) return std::unexpected(errorFromErrno(errno, Error::ReadFailed));
    auto region = openOrMakeFolder(dir, dir.worldFolder.get(), "region", "region");
    if (!region) return std::unexpected(region.error());
    dir.regionFolder = std::move(*region);
    if (auto r = writeLock(dir); !r) return std::unexpected(r.error());
    return dir;
}

Result<WorldDir> openWorldDir(const std::filesystem::path& parent, std::string_view folderName) {
    return openWorldDir(parent / std::string(folderName));
}

// A handle closed by closeRegionFiles fails at once, without reading the lock.
Result<void> checkSessionLock(const WorldDir& dir) {
    if (!dir.worldFolder.valid()) return std::unexpected(Error::SaveInUse);
    auto t = readLockTime(dir.worldFolder.get());
    if (!t || *t != dir.lockTime) return std::unexpected(Error::SaveInUse);
    return kOk;
}

// Trims blanks, turns each byte outside the kept set into an underscore, cuts to the limit and
// then strips dots and spaces from the end. "  My/World. " becomes "My_World". Stripping comes
// after the cut because the cut can expose a new trailing space, and it also means that "." and
// ".." end up as "World".
std::string worldFolderName(std::string_view name) {
    size_t begin = 0, end = name.size();
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (begin < end && blank(name[begin])) ++begin;
    while (end > begin && blank(name[end - 1])) --end;
    std::string out;
    for (size_t i = begin; i < end && out.size() < kWorldFolderNameMax; ++i) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        out.push_back(keptInFolderName(c) ? static_cast<char>(c) : '_');
    }
    while (!out.empty() && (out.back() == '.' || out.back() == ' ')) out.pop_back();
    if (out.empty()) return "World";
    return out;
}

// The cached region files go first, so none of the old dimension's can be found under the new one.
// If a folder cannot be opened, the region handle and the dimension both keep their old values and
// still agree.
Result<void> switchRegionDir(WorldDir& dir, Dimension dimension) {
    dir.regions.clear();
    dir.refusedRegions.clear();
    Result<FileHandle> folder = std::unexpected(Error::Unexpected);
    switch (dimension) {
    case Dimension::Nether: {
        auto dim = openOrMakeFolder(dir, dir.worldFolder.get(), "DIM-1", "DIM-1");
        if (!dim) return std::unexpected(dim.error());
        folder = openOrMakeFolder(dir, dim->get(), "region", "DIM-1/region");
        break;
    }
    case Dimension::Overworld: folder = openOrMakeFolder(dir, dir.worldFolder.get(), "region", "region"); break;
    }
    if (!folder) return std::unexpected(folder.error());
    dir.regionFolder = std::move(*folder);
    dir.dimension = dimension;
    return kOk;
}

// The lock file stays on disk; only the handles and cached region files are let go.
void closeRegionFiles(WorldDir& dir) {
    dir.regions.clear();
    dir.regionFolder.reset();
    dir.worldFolder.reset();
}

} // namespace quarrow
