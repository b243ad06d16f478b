// quarrow-server: the dedicated server.
//
//   quarrow-server [--port N] [--world NAME] [--seed N] [--ticks N]
//                  [--difficulty peaceful|easy|normal|hard] [--pvp true|false]
#include <string_view>
#include <vector>

#include "server/server_loop.h"

int main(int argc, char** argv) {
    std::vector<std::string_view> args(argv + 1, argv + argc);
    return quarrow::serverMain(args);
}
