// Where the client keeps its files, and the folder operations it needs
// beside the core's file helpers (core/world/file_io.h): the per-user base
// folder and opening or creating the folders inside it. Every file of the
// client is read and written relative to an open folder handle.
#pragma once

#include <filesystem>
#include <string_view>

#include "core/error.h"
#include "core/world/file_io.h"

namespace quarrow {

inline constexpr std::string_view kBaseFolderName = "quarrow";

// $XDG_DATA_HOME/quarrow, else ~/.local/share/quarrow: a folder of the
// user's own, never the program's (an installed program's folder is not
// writable, and a build folder is deleted with the build). A relative
// XDG_DATA_HOME is ignored, as the XDG rules ask; FileNotFound when not
// even a home folder is known.
Result<std::filesystem::path> baseFolderPath();

// An existing folder by path, created first with its missing parents.
Result<FileHandle> createFolderPath(const std::filesystem::path& path);
// The folder `name` inside an open folder, created when missing. Something
// else in its place gives NotAFolder.
Result<FileHandle> createFolderIn(int parentFd, const char* name);
Result<FileHandle> openFolderIn(int parentFd, const char* name);

} // namespace quarrow
