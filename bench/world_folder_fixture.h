// A file-backed world in a fresh folder of its own under the temp folder,
// with the entity store's save operations, removed again at the end: the
// start of every benchmark that saves.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/entity/chunk_entities.h"
#include "core/world/region_file.h"
#include "core/world/world.h"
#include "core/world/world_dir.h"

namespace quarrow::bench {

struct WorldFolderFixture {
    std::filesystem::path folder;
    WorldDir dir;
    World world;

    explicit WorldFolderFixture(const std::string& name)
        : folder(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(getpid()))) {
        std::filesystem::remove_all(folder);
        dir = std::move(*openWorldDir(folder));
        resetWorld(world);
        installEntityStoreHook(world);
        world.worldDir = &dir;
        world.fileBacked = true;
    }
    ~WorldFolderFixture() {
        closeRegionFiles(dir);
        std::filesystem::remove_all(folder);
    }
    WorldFolderFixture(const WorldFolderFixture&) = delete;
    WorldFolderFixture& operator=(const WorldFolderFixture&) = delete;
};

} // namespace quarrow::bench
