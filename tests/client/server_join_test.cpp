// The address screen and joining from it, without a window: the field
// filled from the remembered address, its clicks, and what a join does when
// the server cannot be reached and when it can (a listener on loopback).
#include "client/app/server_join.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "child_process.h"
#include "client/app/connected_step.h"
#include "client/input_fixture.h"
#include "net/packet_codec.h"
#include "net/socket_io.h"

namespace quarrow::test {
namespace {

// Scale 2 in the default 854 x 480: cx 213, q 60 in GUI units.
constexpr float kCx = 213, kQ = 60;

// Adds two shortcuts to the input fixture: one puts an address straight into the field, the other
// clicks at a place given in GUI units.
class ServerJoinTest : public InputTest {
protected:
    // Sets the field's state directly instead of sending key events. The copy has no bound of its
    // own, so the text must fit the field's array.
    void typeAddress(std::string_view text) {
        app.serverAddress = {};
        app.serverAddress.longMode = true;
        std::copy(text.begin(), text.end(), app.serverAddress.text.begin());
        app.serverAddress.length = text.size();
        app.menuState = MenuState::Multiplayer;
    }
    // GUI units are doubled to window pixels, so (213, 170) is sent as (426, 340). The motion goes
    // first because the button event carries no position.
    void clickAt(float x, float y) {
        handle(motionEvent(2 * x, 2 * y));
        handle(buttonEvent(EventTag::MouseButtonDown, kMouseLeft));
    }
};

TEST_F(ServerJoinTest, OpeningFillsTheFieldFromTheRememberedAddress) {
    struct Case {
        std::string stored;
        std::string shown;
    };
    // A stored underscore is shown as the colon before the port, and 200 characters are cut to
    // 128. The empty case comes last, so it also shows that the text of the case before is
    // replaced.
    const std::vector<Case> cases = {
        {"example_25570", "example:25570"}, {std::string(200, 'a'), std::string(128, 'a')}, {"", ""}};
    for (const Case& c : cases) {
        app.options.lastServer = c.stored;
        openMultiplayerScreen(app);
        EXPECT_EQ(app.serverAddress.view(), c.shown);
        EXPECT_TRUE(app.serverAddress.focused);
        EXPECT_TRUE(app.serverAddress.longMode);
        EXPECT_EQ(app.menuState, MenuState::Multiplayer);
        EXPECT_TRUE(input.textInputOn);
    }
}

TEST_F(ServerJoinTest, AnUnreachableAddressIsReportedAndTheScreenStays) {
    struct Case {
        std::string typed;
        std::string stored;
        std::string line;
    };
    // The remembered address is trimmed and has its colon turned into an underscore, but the
    // message repeats the text exactly as typed. Three spaces are therefore stored as an empty
    // string and still appear in the line.
    const std::vector<Case> cases = {
        {"localhost", "localhost", "Could not reach localhost: ParseFailed"},
        {"  localhost  ", "localhost", "Could not reach   localhost  : ParseFailed"},
        {"host:25570", "host_25570", "Could not reach host:25570: ParseFailed"},
        {"   ", "", "Could not reach    : ParseFailed"},
    };
    for (const Case& c : cases) {
        typeAddress(c.typed);
        // An unreachable server is no error of the call: it returns success and reports the
        // failure through the chat and serverJoinFailure.
        ASSERT_TRUE(joinServer(app).has_value());
        EXPECT_EQ(app.options.lastServer, c.stored) << c.typed;
        // Index 0 is the newest line, so the check holds although the chat grows with each case.
        EXPECT_EQ(app.chat.lines[0].view(), c.line) << c.typed;
        EXPECT_EQ(app.serverJoinFailure, c.line);
        EXPECT_EQ(app.menuState, MenuState::Multiplayer);
        EXPECT_EQ(app.server, nullptr);
        EXPECT_FALSE(app.world.remote);
        EXPECT_TRUE(app.world.players.empty());
    }
}

TEST_F(ServerJoinTest, ClicksAndKeys) {
    typeAddress("");
    app.serverAddress.focused = false;
    const uint64_t lines = app.chat.count;
    clickAt(kCx, kQ + 110); // Connect without an address: nothing
    EXPECT_EQ(app.menuState, MenuState::Multiplayer);
    // The right edge is exclusive: x 313 is outside the field, and x 312, clicked next, is its
    // last unit inside.
    clickAt(kCx + 100, kQ + 60); // just right of the field
    EXPECT_FALSE(app.serverAddress.focused);
    clickAt(kCx + 99, kQ + 60);
    EXPECT_TRUE(app.serverAddress.focused);
    press(kKeyEnter); // an empty address joins nothing
    EXPECT_EQ(app.chat.count, lines);
    type("localhost");
    press(kKeyEnter);
    EXPECT_EQ(app.chat.lines[0].view(), "Could not reach localhost: ParseFailed");
    clickAt(kCx, kQ + 110); // Connect
    // Enter and the Connect button each made one attempt and added one line; the two tries with an
    // empty address added none.
    EXPECT_EQ(app.chat.count, lines + 2);
    // Set by hand because typeAddress does not go through opening the screen; otherwise the check
    // after Cancel would prove nothing.
    input.textInputOn = true;
    clickAt(kCx, kQ + 140); // Cancel
    EXPECT_EQ(app.menuState, MenuState::Title);
    EXPECT_FALSE(input.textInputOn);
}

TEST_F(ServerJoinTest, JoiningAListeningServerEntersTheGameAndSendsTheHandshake) {
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays zero, so the system picks a free one at bind, and getsockname reads it back
    // for the address below.
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
    // The system completes a connection into the backlog before accept is called, so joining and
    // accepting can run one after the other on this thread.
    ASSERT_EQ(::listen(listener, 1), 0);
    socklen_t size = sizeof local;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&local), &size);
    // The leading space shows that the address is trimmed before it is used to connect.
    typeAddress(" 127.0.0.1:" + std::to_string(ntohs(local.sin_port)));
    input.textInputOn = true;
    ASSERT_TRUE(joinServer(app).has_value());
    ASSERT_NE(app.server, nullptr);
    EXPECT_EQ(app.menuState, MenuState::InGame);
    EXPECT_FALSE(input.textInputOn);
    EXPECT_TRUE(app.world.remote);
    EXPECT_EQ(app.world.players.size(), 1u);
    const int peer = ::accept(listener, nullptr, nullptr);
    ASSERT_GE(peer, 0);
    ASSERT_TRUE(connectedWorldStep(app).has_value()); // the first tick sends the handshake
    std::vector<uint8_t> inbox;
    std::optional<PacketRecord> first;
    // The bytes may arrive in pieces, so they collect in the inbox and decoding is tried again
    // until a whole packet is there.
    ASSERT_TRUE(eventually([&] {
        readArrived(peer, inbox, 1024);
        auto p = decodeReceivedPacket(inbox, PacketReceiver::Server);
        if (p) first = p->record;
        return p.has_value();
    }));
    EXPECT_EQ(first, (std::optional<PacketRecord>(HandshakePacket{"Player"})));
    resetClientWorld(app); // leaving closes the connection
    EXPECT_EQ(app.server, nullptr);
    ::close(peer);
    ::close(listener);
}

} // namespace
} // namespace quarrow::test
