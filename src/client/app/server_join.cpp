/*
 * Runs the multiplayer address screen and turns its address into a running server session.
 * openMultiplayerScreen fills the field, multiplayerScreenClick handles the mouse, and joinServer
 * prepares an empty remote world with a player before it connects. A failed connection clears that
 * world again and leaves the menu where it is; a successful one stores the session and switches
 * the menu to the game.
 */
#include "client/app/server_join.h"

#include <algorithm>

#include "client/app/app_state.h"
#include "client/app/input_events.h"
#include "client/app/server_session.h"
#include "client/app/world_session.h"
#include "client/gui/multiplayer_screen.h"
#include "core/log.h"
#include "core/player/player.h"
#include "net/client_connection.h"

namespace quarrow {

namespace {

constexpr size_t kUnreachableLineBytes = 200;

// Resolves, connects, starts the connection and begins the session, in that order; the first step
// that fails returns its error and the later ones are not tried.
Result<std::unique_ptr<ServerSession>> connectSession(const ServerAddress& address) {
    auto numeric = resolveNumericHost(address.host, address.port);
    if (!numeric) return std::unexpected(numeric.error());
    auto socket = connectTcp(*numeric, kConnectLimit);
    if (!socket) return std::unexpected(socket.error());
    auto connection = ClientConnection::start(*socket);
    if (!connection) return std::unexpected(connection.error());
    return beginServerSession(std::move(*connection));
}

// Keeps the address in the options with ':' written as '_', so "myhost:1234" is stored as
// "myhost_1234". It runs before the connection is tried, so an address that fails is remembered
// too.
void rememberAddress(AppState& app, std::string_view trimmed) {
    std::string stored(trimmed.substr(0, kServerAddressBytes));
    std::replace(stored.begin(), stored.end(), ':', '_');
    app.options.lastServer = std::move(stored);
    saveOptions(app);
}

} // namespace

std::string unreachableLine(std::string_view typed, std::string_view errorName) {
    std::string line = "Could not reach ";
    line += typed;
    line += ": ";
    line += errorName;
    if (line.size() > kUnreachableLineBytes) line.resize(kUnreachableLineBytes);
    return line;
}

void openMultiplayerScreen(AppState& app) {
    TextField& field = app.serverAddress;
    field = TextField{};
    // Cut to the field's capacity before the copy, because an options value longer than that would
    // run past the fixed text array.
    const std::string_view stored = std::string_view(app.options.lastServer).substr(0, kTextFieldBytes);
    std::copy(stored.begin(), stored.end(), field.text.begin());
    std::replace(field.text.begin(), field.text.begin() + std::ptrdiff_t(stored.size()), '_', ':');
    field.length = stored.size();
    field.focused = true;
    field.longMode = true;
    app.serverJoinFailure.clear();
    app.menuState = MenuState::Multiplayer;
    app.input->startTextInput(app.window);
}

Result<void> multiplayerScreenClick(AppState& app) {
    const GuiScale scale = windowGuiScale(app.window, app.options.guiScale);
    const GuiPoint p = mouseGuiPoint(app.mousePosition[0], app.mousePosition[1], scale);
    // The field is tested before the buttons and a hit ends the click.
    if (onAddressField(p, scale)) {
        app.serverAddress.focused = true;
        return kOk;
    }
    const auto buttons = multiplayerButtons(scale, app.serverAddress);
    if (buttonHovered(buttons[0], p)) {
        playClickSound(app.sound.get());
        return joinServer(app);
    }
    if (buttonHovered(buttons[1], p)) {
        playClickSound(app.sound.get());
        app.input->stopTextInput(app.window);
        app.menuState = MenuState::Title;
    }
    return kOk;
}

Result<void> joinServer(AppState& app) {
    // A copy that has to live to the end of the function: trimmed is a view into it, and the
    // failure line shows the address as it was typed.
    const std::string typed(app.serverAddress.view());
    if (typed.empty()) return kOk;
    const std::string_view trimmed = trimSpaces(typed);
    rememberAddress(app, trimmed);
    const ServerAddress address = splitServerAddress(trimmed);
    // The old world goes first, then the hooks, the remote flag and the player are set up, so the
    // session starts with a world ready to receive packets.
    resetClientWorld(app);
    installClientHooks(app);
    app.world.remote = true;
    app.player = newClientPlayer();
    addPlayer(app.world, app.player);
    auto session = connectSession(address);
    if (!session) {
        const std::string line = unreachableLine(typed, errorName(session.error()));
        addChatLine(app.chat, app.font.widths, line);
        app.serverJoinFailure = line;
        // Drops the remote world and player prepared above, since no session will use them.
        resetClientWorld(app);
        return kOk;
    }
    app.server = std::move(*session);
    // State left over from an earlier game must not carry into this one: a set gameOver flag would
    // cover the new game with the game-over screen.
    app.overlays.gameOver = false;
    app.placeAtSpawn = false;
    app.autosaveCounter = 0;
    app.input->stopTextInput(app.window);
    app.menuState = MenuState::InGame;
    return updateMouseCapture(app);
}

} // namespace quarrow
