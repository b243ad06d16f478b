#include "core/world/world_dir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <limits>
#include <system_error>

namespace quarrow {

namespace {

constexpr const char* kLockName = "session.lock";
constexpr uint64_t kMaxLockAheadMillis = 7ull * 86'400'000; // a clock set back further than a week is not expected
constexpr int kDirFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

int64_t wallClockMillis() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

Result<FileHandle> openOrMakeFolder(int parentFd, const char* name) {
    if (mkdirat(parentFd, name, 0755) != 0 && errno != EEXIST) {
        return std::unexpected(errorFromErrno(errno, Error::WriteFailed));
    }
    int fd = openat(parentFd, name, kDirFlags);
    if (fd < 0) return std::unexpected(errorFromErrno(errno, Error::ReadFailed));
    return FileHandle(fd);
}

Result<int64_t> readLockTime(int worldFd) {
    auto f = openRegularFile(worldFd, kLockName, O_RDONLY);
    if (!f) return std::unexpected(Error::SaveInUse);
    uint8_t bytes[8];
    auto n = preadAll(f->get(), bytes, sizeof bytes, 0);
    if (!n || *n != sizeof bytes) return std::unexpected(Error::SaveInUse);
    uint64_t v = 0;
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
    return ahead <= kMaxLockAheadMillis && *previous < std::numeric_limits<int64_t>::max() ? *previous + 1 : now;
}

Result<void> writeLock(WorldDir& dir) {
    const int64_t now = nextLockTime(readLockTime(dir.worldFolder.get()), wallClockMillis());
    auto f = openRegularFile(dir.worldFolder.get(), kLockName, O_WRONLY | O_CREAT | O_TRUNC);
    if (!f) return std::unexpected(f.error());
    uint8_t bytes[8];
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<uint8_t>(static_cast<uint64_t>(now) >> (56 - 8 * i));
    if (auto r = pwriteAll(f->get(), bytes, sizeof bytes, 0); !r) return r;
    dir.lockTime = now;
    return kOk;
}

bool keptInFolderName(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '-' ||
           c == '.' || c == '_';
}

} // namespace

FileHandle& FileHandle::operator=(FileHandle&& o) noexcept {
    if (this != &o) {
        reset();
        fd_ = o.release();
    }
    return *this;
}

void FileHandle::reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

Error errorFromErrno(int err, Error fallback) {
    switch (err) {
    case ENOENT: return Error::FileNotFound;
    case EACCES:
    case EPERM: return Error::AccessDenied;
    case ENOSPC:
    case EDQUOT: return Error::NoSpaceLeft;
    case ENOMEM: return Error::OutOfMemory;
    default: return fallback;
    }
}

Result<size_t> preadAll(int fd, void* buf, size_t n, uint64_t offset) {
    size_t done = 0;
    auto* p = static_cast<uint8_t*>(buf);
    while (done < n) {
        ssize_t r = ::pread(fd, p + done, n - done, static_cast<off_t>(offset + done));
        if (r < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(errorFromErrno(errno, Error::ReadFailed));
        }
        if (r == 0) break;
        done += static_cast<size_t>(r);
    }
    return done;
}

Result<void> pwriteAll(int fd, const void* buf, size_t n, uint64_t offset) {
    size_t done = 0;
    const auto* p = static_cast<const uint8_t*>(buf);
    while (done < n) {
        ssize_t r = ::pwrite(fd, p + done, n - done, static_cast<off_t>(offset + done));
        if (r < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(errorFromErrno(errno, Error::WriteFailed));
        }
        done += static_cast<size_t>(r);
    }
    return kOk;
}

Result<FileHandle> openRegularFile(int folderFd, const char* name, int flags) {
    const Error fallback = (flags & O_ACCMODE) == O_RDONLY ? Error::ReadFailed : Error::WriteFailed;
    // Without O_NONBLOCK, opening a FIFO waits for its other end for ever.
    FileHandle f(openat(folderFd, name, flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644));
    if (!f.valid()) {
        // A folder opened for writing; a FIFO opened for writing with no reader.
        if (errno == EISDIR || errno == ENXIO) return std::unexpected(Error::NotRegularFile);
        return std::unexpected(errorFromErrno(errno, fallback));
    }
    struct stat st {};
    if (fstat(f.get(), &st) != 0) return std::unexpected(errorFromErrno(errno, fallback));
    if (!S_ISREG(st.st_mode)) return std::unexpected(Error::NotRegularFile);
    // A regular file never waits; the handle is made an ordinary one again.
    const int status = fcntl(f.get(), F_GETFL);
    if (status < 0 || fcntl(f.get(), F_SETFL, status & ~O_NONBLOCK) != 0) {
        return std::unexpected(errorFromErrno(errno, fallback));
    }
    return f;
}

Result<std::vector<uint8_t>> readWholeFile(int folderFd, const char* name, size_t maxBytes) {
    auto f = openRegularFile(folderFd, name, O_RDONLY);
    if (!f) return std::unexpected(f.error());
    struct stat st {};
    if (fstat(f->get(), &st) != 0) return std::unexpected(errorFromErrno(errno, Error::ReadFailed));
    if (st.st_size < 0 || static_cast<uint64_t>(st.st_size) > maxBytes) return std::unexpected(Error::StreamTooLong);
    std::vector<uint8_t> bytes(static_cast<size_t>(st.st_size));
    auto n = preadAll(f->get(), bytes.data(), bytes.size(), 0);
    if (!n) return std::unexpected(n.error());
    if (*n != bytes.size()) return std::unexpected(Error::EndOfStream);
    return bytes;
}

Result<void> replaceFile(int folderFd, const char* name, std::span<const uint8_t> bytes) {
    std::string temp = std::string(name) + ".tmp";
    {
        auto f = openRegularFile(folderFd, temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC);
        if (!f) return std::unexpected(f.error());
        if (auto r = pwriteAll(f->get(), bytes.data(), bytes.size(), 0); !r) {
            unlinkat(folderFd, temp.c_str(), 0);
            return r;
        }
    }
    if (renameat(folderFd, temp.c_str(), folderFd, name) != 0) {
        int err = errno;
        unlinkat(folderFd, temp.c_str(), 0);
        return std::unexpected(errorFromErrno(err, Error::WriteFailed));
    }
    return kOk;
}

Result<WorldDir> openWorldDir(const std::filesystem::path& worldFolder) {
    std::error_code ec;
    std::filesystem::create_directories(worldFolder, ec);
    if (ec) return std::unexpected(errorFromErrno(ec.value(), Error::WriteFailed));
    WorldDir dir;
    dir.path = worldFolder;
    dir.worldFolder = FileHandle(::open(worldFolder.c_str(), kDirFlags));
    if (!dir.worldFolder.valid()) return std::unexpected(errorFromErrno(errno, Error::ReadFailed));
    auto region = openOrMakeFolder(dir.worldFolder.get(), "region");
    if (!region) return std::unexpected(region.error());
    dir.regionFolder = std::move(*region);
    if (auto r = writeLock(dir); !r) return std::unexpected(r.error());
    return dir;
}

Result<WorldDir> openWorldDir(const std::filesystem::path& parent, std::string_view folderName) {
    return openWorldDir(parent / std::string(folderName));
}

Result<void> checkSessionLock(const WorldDir& dir) {
    if (!dir.worldFolder.valid()) return std::unexpected(Error::SaveInUse);
    auto t = readLockTime(dir.worldFolder.get());
    if (!t || *t != dir.lockTime) return std::unexpected(Error::SaveInUse);
    return kOk;
}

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

Result<void> switchRegionDir(WorldDir& dir, Dimension dimension) {
    dir.regions.clear();
    Result<FileHandle> folder = std::unexpected(Error::Unexpected);
    switch (dimension) {
    case Dimension::Nether: {
        auto dim = openOrMakeFolder(dir.worldFolder.get(), "DIM-1");
        if (!dim) return std::unexpected(dim.error());
        folder = openOrMakeFolder(dim->get(), "region");
        break;
    }
    case Dimension::Overworld: folder = openOrMakeFolder(dir.worldFolder.get(), "region"); break;
    }
    if (!folder) return std::unexpected(folder.error());
    dir.regionFolder = std::move(*folder);
    dir.dimension = dimension;
    return kOk;
}

void closeRegionFiles(WorldDir& dir) {
    dir.regions.clear();
    dir.regionFolder.reset();
    dir.worldFolder.reset();
}

} // namespace quarrow
