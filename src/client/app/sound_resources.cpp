// The walk of the player's "resources" folder. Its top folders choose the
// pool: "sound" and "newsound" hold effects, "streaming" records, "music"
// and "newmusic" music; the path below names the sound. The walk follows no
// symbolic link, stops at a bounded depth and skips, with a warning, any
// folder it cannot read: a damaged tree must not keep the game from starting.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "client/app/sound_engine.h"
#include "core/log.h"

namespace quarrow {

namespace {

struct Pools {
    SoundPool& effects;
    SoundPool& records;
    SoundPool& music;
};

SoundPool* poolOf(Pools& pools, std::string_view top) {
    if (top == "sound" || top == "newsound") return &pools.effects;
    if (top == "streaming") return &pools.records;
    if (top == "music" || top == "newmusic") return &pools.music;
    return nullptr;
}

void addFile(Pools& pools, const std::filesystem::path& resources, const std::string& relative) {
    std::string forward = relative;
    std::replace(forward.begin(), forward.end(), '\\', '/');
    size_t slash = forward.find('/');
    if (slash == std::string::npos) return; // directly in "resources"
    SoundPool* pool = poolOf(pools, std::string_view(forward).substr(0, slash));
    if (!pool) return;
    addSoundFile(*pool, soundNameOfFile(forward, pool->stripDigits),
                 SoundVariant::file((resources / relative).string()));
}

void warnSkipped(const std::filesystem::path& folder, int error) {
    logWarning("sound resources: skipping the folder " + folder.string() + ": " + std::strerror(error));
}

// Lists one folder (taking over `fd`) and descends into its sub-folders.
void walk(Pools& pools, const std::filesystem::path& resources, int fd, const std::string& relative, int depth) {
    DIR* dir = fdopendir(fd);
    if (!dir) {
        warnSkipped(resources / relative, errno);
        close(fd);
        return;
    }
    for (;;) {
        errno = 0;
        dirent* entry = readdir(dir);
        if (!entry) {
            if (errno != 0) warnSkipped(resources / relative, errno);
            break;
        }
        std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        std::string child = relative.empty() ? std::string(name) : relative + "/" + std::string(name);
        struct stat st {};
        if (fstatat(dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISREG(st.st_mode)) {
            addFile(pools, resources, child);
        } else if (S_ISDIR(st.st_mode)) {
            if (depth >= kMaxResourceDepth) {
                logWarning("sound resources: skipping the folder " + (resources / child).string() + ": too deep");
                continue;
            }
            int sub = openat(dirfd(dir), entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub < 0) {
                warnSkipped(resources / child, errno);
                continue;
            }
            walk(pools, resources, sub, child, depth + 1);
        }
    }
    closedir(dir);
}

} // namespace

void addResourceFiles(const std::filesystem::path& resources, SoundPool& effects, SoundPool& records,
                      SoundPool& music) {
    int fd = open(resources.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT) warnSkipped(resources, errno); // a missing folder is the usual case
        return;
    }
    Pools pools{effects, records, music};
    walk(pools, resources, fd, "", 0);
}

} // namespace quarrow
