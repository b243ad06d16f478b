/*
 * Wraps POSIX file calls so that callers work relative to an open folder descriptor and get an
 * Error instead of errno. Both openers refuse a symbolic link as the last part of the name and
 * hand back an owning FileHandle, which closes on every early return. Reading a whole file opens
 * it, takes its size, then fills a buffer of that size. Replacing one writes a temporary file
 * beside it and renames that over the target.
 */
#include "core/world/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace quarrow {

FileHandle& FileHandle::operator=(FileHandle&& o) noexcept {
    if (this != &o) {
        // The descriptor held so far is closed first, or it would leak. Without the self-check,
        // moving a handle onto itself would close its own file.
        reset();
        fd_ = o.release();
    }
    return *this;
}

void FileHandle::reset() {
    if (fd_ >= 0) ::close(fd_);
    // Marks the handle empty, so a later reset or the destructor cannot close a number the system
    // has since given to another file.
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
    case EEXIST: return Error::FileExists;
    default: return fallback;
    }
}

// Stops early only at the end of the file, so a count below n is a success that the caller must
// check for.
Result<size_t> preadAll(int fd, void* buf, size_t n, uint64_t offset) {
    size_t done = 0;
    auto* p = static_cast<uint8_t*>(buf);
    while (done < n) {
        ssize_t r = ::pread(fd, p + done, n - done, static_cast<off_t>(offset + done));
        if (r < 0) {
            // A signal came before any byte was moved; the same range is tried again.
            if (errno == EINTR) continue;
            return std::unexpected(errorFromErrno(errno, Error::ReadFailed));
        }
        if (r == 0) break;
        done += static_cast<size_t>(r);
    }
    return done;
}

// Continues after a partial write: if 6 of 10 bytes go out, the next call writes the remaining 4
// from p + 6 at offset + 6.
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
    // The access mode is a field of values, not separate bits, so it is masked out before
    // comparing.
    const Error fallback = (flags & O_ACCMODE) == O_RDONLY ? Error::ReadFailed : Error::WriteFailed;
    // Without O_NONBLOCK, opening a FIFO waits for its other end for ever.
    FileHandle f(openat(folderFd, name, flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644));
    if (!f.valid()) {
        // A folder opened for writing; a FIFO opened for writing with no
        // reader; a symbolic link (O_NOFOLLOW).
        if (errno == EISDIR || errno == ENXIO || errno == ELOOP) return std::unexpected(Error::NotRegularFile);
        return std::unexpected(errorFromErrno(errno, fallback));
    }
    struct stat st {};
    // Asks about the opened descriptor rather than the name, which could meanwhile point to
    // something else.
    if (fstat(f.get(), &st) != 0) return std::unexpected(errorFromErrno(errno, fallback));
    if (!S_ISREG(st.st_mode)) return std::unexpected(Error::NotRegularFile);
    // A regular file never waits; the handle is made an ordinary one again.
    const int status = fcntl(f.get(), F_GETFL);
    if (status < 0 || fcntl(f.get(), F_SETFL, status & ~O_NONBLOCK) != 0) {
        return std::unexpected(errorFromErrno(errno, fallback));
    }
    return f;
}

Result<FileHandle> openFolderIn(int parentFd, const char* name, MakeFolder make) {
    // EEXIST is no failure here: the open below decides whether what exists is a folder.
    if (make == MakeFolder::Yes && mkdirat(parentFd, name, 0755) != 0 && errno != EEXIST) {
        return std::unexpected(errorFromErrno(errno, Error::WriteFailed));
    }
    FileHandle folder(openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.valid()) {
        // With O_DIRECTORY a link, like anything else that is not a folder, gives ENOTDIR.
        if (errno == ELOOP || errno == ENOTDIR) return std::unexpected(Error::NotRegularFile);
        return std::unexpected(errorFromErrno(errno, Error::ReadFailed));
    }
    return folder;
}

Result<std::vector<uint8_t>> readWholeFile(int folderFd, const char* name, size_t maxBytes) {
    auto f = openRegularFile(folderFd, name, O_RDONLY);
    if (!f) return std::unexpected(f.error());
    struct stat st {};
    if (fstat(f->get(), &st) != 0) return std::unexpected(errorFromErrno(errno, Error::ReadFailed));
    // Checked before the buffer is allocated, so an oversized file costs no memory.
    if (st.st_size < 0 || static_cast<uint64_t>(st.st_size) > maxBytes) return std::unexpected(Error::StreamTooLong);
    std::vector<uint8_t> bytes(static_cast<size_t>(st.st_size));
    auto n = preadAll(f->get(), bytes.data(), bytes.size(), 0);
    if (!n) return std::unexpected(n.error());
    // The file shrank after its size was taken.
    if (*n != bytes.size()) return std::unexpected(Error::EndOfStream);
    return bytes;
}

Result<void> replaceFile(int folderFd, const char* name, std::span<const uint8_t> bytes) {
    std::string temp = std::string(name) + ".tmp";
    {
        // O_TRUNC empties a temporary file left by an interrupted run. The inner scope closes the
        // handle before the rename.
        auto f = openRegularFile(folderFd, temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC);
        if (!f) return std::unexpected(f.error());
        if (auto r = pwriteAll(f->get(), bytes.data(), bytes.size(), 0); !r) {
            unlinkat(folderFd, temp.c_str(), 0);
            return r;
        }
    }
    if (renameat(folderFd, temp.c_str(), folderFd, name) != 0) {
        // Kept because unlinkat may overwrite errno.
        int err = errno;
        unlinkat(folderFd, temp.c_str(), 0);
        return std::unexpected(errorFromErrno(err, Error::WriteFailed));
    }
    return kOk;
}

} // namespace quarrow
