// A world folder opened by a headless tool: its folder handles and its
// level data. A folder without a level file starts a world of the seed the
// command line gave, named after the folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "core/error.h"
#include "core/stream/level_file.h"
#include "core/world/world_dir.h"

namespace quarrow {

struct ToolWorldFolder {
    WorldDir dir;
    LevelInfo info;
};

inline Result<ToolWorldFolder> openToolWorldFolder(const std::string& folder, uint64_t seed) {
    auto opened = openWorldDir(std::filesystem::path(folder));
    if (!opened) return std::unexpected(opened.error());
    ToolWorldFolder out{std::move(*opened), {}};
    auto level = openLevel(out.dir);
    if (!level) return std::unexpected(level.error());
    out.info = level->value_or(LevelInfo{});
    if (!level->has_value()) {
        out.info.worldSeed = static_cast<int64_t>(seed);
        out.info.levelName = std::filesystem::path(folder).filename().string();
    }
    return out;
}

} // namespace quarrow
