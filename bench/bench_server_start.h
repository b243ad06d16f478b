// The server the network benchmarks measure: seed 1, a saves folder of the
// benchmark's own, a free port on loopback.
#pragma once

#include <filesystem>
#include <memory>

#include "server/server_options.h"
#include "server/server_startup.h"
#include "server/server_state.h"

namespace quarrow::bench {

inline Result<std::unique_ptr<ServerState>> startBenchServer(const std::filesystem::path& saves) {
    ServerOptions options;
    options.port = 0;
    options.seed = 1;
    ServerConfig config;
    config.savesFolder = saves;
    config.listenAddress = "127.0.0.1";
    return startServer(options, config);
}

} // namespace quarrow::bench
