// The server's save: its level file (no player in it), then the map data and
// every chunk of both dimensions, then everything synced to disk so that a
// power loss after the save loses nothing.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "core/stream/chunk_storage.h"
#include "core/stream/level_file.h"
#include "core/world/file_io.h"
#include "core/world/map_data.h"
#include "server/server_loop.h"

namespace quarrow {

namespace {

Result<void> syncDescriptor(int fd) {
    if (fd >= 0 && ::fsync(fd) != 0) return std::unexpected(errorFromErrno(errno, Error::WriteFailed));
    return kOk;
}

// Region files, then their folder, so new files and their entries are durable.
Result<void> syncRegions(WorldDir& dir) {
    for (auto& [key, region] : dir.regions) {
        if (auto r = syncDescriptor(region->file.get()); !r) return r;
    }
    return syncDescriptor(dir.regionFolder.get());
}

// The level file's content and the renames that put it in place.
Result<void> syncLevelFile(WorldDir& dir) {
    auto level = openRegularFile(dir.worldFolder.get(), "level.dat", O_RDONLY);
    if (!level) return std::unexpected(level.error());
    if (auto r = syncDescriptor(level->get()); !r) return r;
    return syncDescriptor(dir.worldFolder.get());
}

Result<void> saveDimension(ServerWorld& w) {
    // A map that cannot be written stays dirty for the next save and does not stop this one.
    if (auto r = saveMapData(w.world); !r) return r;
    if (auto r = saveAllChunks(w.world); !r) return r;
    return syncRegions(*w.dir);
}

} // namespace

Result<void> saveServerWorld(ServerState& state) {
    if (auto r = saveWorld(state.overworld.world, nullptr, state.options.worldName, Dimension::Overworld); !r) return r;
    if (auto r = saveDimension(state.overworld); !r) return r;
    if (auto r = saveDimension(state.nether); !r) return r;
    return syncLevelFile(*state.overworld.dir);
}

} // namespace quarrow
