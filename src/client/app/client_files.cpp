/*
 * Finds the per-user base folder from the environment or the user database, and opens or creates
 * folders as directory handles. Both creating functions end in openFolderIn, so a handle comes
 * back only for something that opened as a directory. Failures are returned as Error values made
 * from the system's error number.
 */
#include "client/app/client_files.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <vector>

namespace quarrow {

namespace {

Error folderError(int err, Error fallback) {
    return err == ENOTDIR || err == EEXIST ? Error::NotAFolder : errorFromErrno(err, fallback);
}

std::filesystem::path homeFolder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') return home;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    // The entry's strings lie in buffer, so pw_dir has to be copied into the returned path before
    // buffer goes; a relative folder counts as none.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr && found->pw_dir[0] == '/') {
        return found->pw_dir;
    }
    return {};
}

} // namespace

Result<std::filesystem::path> baseFolderPath() {
    if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && data[0] == '/') {
        return std::filesystem::path(data) / kBaseFolderName;
    }
    std::filesystem::path home = homeFolder();
    if (home.empty()) return std::unexpected(Error::FileNotFound);
    return home / ".local" / "share" / kBaseFolderName;
}

Result<FileHandle> openFolderIn(int parentFd, const char* name) {
    FileHandle folder(openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid()) return std::unexpected(folderError(errno, Error::ReadFailed));
    return folder;
}

Result<FileHandle> createFolderIn(int parentFd, const char* name) {
    // EEXIST is let through because the name may belong to a file as well as a folder: the open
    // with O_DIRECTORY tells them apart.
    if (mkdirat(parentFd, name, 0755) != 0 && errno != EEXIST)
        return std::unexpected(folderError(errno, Error::WriteFailed));
    return openFolderIn(parentFd, name);
}

Result<FileHandle> createFolderPath(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    if (ec) return std::unexpected(folderError(ec.value(), Error::WriteFailed));
    return openFolderIn(AT_FDCWD, path.c_str());
}

} // namespace quarrow
