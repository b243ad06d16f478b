// File helpers every stored file goes through: a descriptor that closes
// itself, opening only regular files, whole-file reads, replacing a file
// through a rename, and positional reads and writes that finish the job.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/error.h"

namespace quarrow {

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

// Every file the game reads or writes is opened through here: name in the
// folder (AT_FDCWD: the process's own folder, or an absolute path), with the
// given open flags (created 0644). Only a regular file opens; a FIFO, a
// device or a folder in its place gives NotRegularFile, and nothing blocks.
// A symbolic link in its place is never followed (NotRegularFile too): it
// could point the reader or the writer at any file of the user's. With
// O_CREAT | O_EXCL anything already at the name, a link included, gives FileExists.
Result<FileHandle> openRegularFile(int folderFd, const char* name, int flags);

enum class MakeFolder : bool { No, Yes };
// A folder inside a folder of ours, made first when missing with
// MakeFolder::Yes; a link in its place is not followed either
// (NotRegularFile), and neither is anything that is not a folder.
Result<FileHandle> openFolderIn(int parentFd, const char* name, MakeFolder make);

// Small positional file helpers shared by the storage files.
Result<std::vector<uint8_t>> readWholeFile(int folderFd, const char* name, size_t maxBytes);
// Writes name through a temporary file and a rename, so the old file
// survives any failure.
Result<void> replaceFile(int folderFd, const char* name, std::span<const uint8_t> bytes);
Error errorFromErrno(int err, Error fallback);
Result<size_t> preadAll(int fd, void* buf, size_t n, uint64_t offset);
Result<void> pwriteAll(int fd, const void* buf, size_t n, uint64_t offset);

} // namespace quarrow
