// quarrow-testclient: logs in to a server, prints what it receives, chats
// once and quits.
//
//   quarrow-testclient --port N [--host 127.0.0.1] [--websocket] [--name NAME]
//                      [--chat TEXT] [--listen-ms N]
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/log.h"
#include "test_client.h"

using namespace quarrow;
using namespace quarrow::testclient;

namespace {

// The defaults serve a run without arguments. An empty chat means that no chat line is sent.
struct Options {
    uint16_t port = 25565;
    std::string host = "127.0.0.1";
    Transport transport = Transport::Raw;
    std::string name = "tester";
    std::string chat;
    // The wait starts anew for each packet after login, so with 500 the listening ends after half
    // a second in which none arrives.
    int listenMs = 500;
};

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        // This flag takes no value, so it is matched before the check for a following argument;
        // otherwise it would fail as the last word on the line.
        if (arg == "--websocket") {
            o.transport = Transport::WebSocket;
            continue;
        }
        if (i + 1 >= argc) return false;
        std::string value = argv[++i];
        if (arg == "--port") {
            o.port = static_cast<uint16_t>(std::atoi(value.c_str()));
        } else if (arg == "--host") {
            o.host = value;
        } else if (arg == "--name") {
            o.name = value;
        } else if (arg == "--chat") {
            o.chat = value;
        } else if (arg == "--listen-ms") {
            o.listenMs = std::atoi(value.c_str());
        } else {
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parse(argc, argv, o)) {
        std::fprintf(stderr, "usage: quarrow-testclient --port N [--host H] [--websocket] [--name NAME] "
                             "[--chat TEXT] [--listen-ms N]\n");
        // Exit code 2 marks bad usage, 1 a failed connection or login.
        return 2;
    }
    auto client = TestClient::connect(o.port, o.transport, o.host);
    if (!client) {
        logError(errorName(client.error()));
        return 1;
    }
    auto first = client->logIn(o.name);
    if (!first) {
        logError(errorName(first.error()));
        return 1;
    }
    // logIn also succeeds when the server turned the player away, so the packet giving the reason
    // is printed here too.
    for (const PacketRecord& p : *first) std::printf("%s\n", describePacket(p).c_str());
    if (!o.chat.empty()) (void)client->send(ChatPacket{o.chat});
    while (auto p = client->receive(Millis(o.listenMs))) std::printf("%s\n", describePacket(*p).c_str());
    (void)client->send(DisconnectPacket{"Quitting"});
    // Reading on until the server hangs up lets it take in the disconnect before the destructor
    // closes the socket. The result is ignored: the exit code is 0 either way.
    client->waitForEnd(Millis(2000));
    return 0;
}
