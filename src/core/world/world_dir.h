// An open world folder.
#pragma once

#include <filesystem>

namespace quarrow {

struct WorldDir {
    std::filesystem::path path;
    bool open = false;
};

} // namespace quarrow
