// The container windows of a server on the client's screens. The click
// state (ContainerConnection) is the client's; while a tick applies the
// received packets it is lent to the session, whose handler writes the
// server's windows into it. Afterwards the window step opens the screen of
// the server's window, or closes the screens of server windows once none is
// open; the player's own inventory stays open. The clicks and closings the
// screens made go out as packets.
#pragma once

#include <cstdint>

#include "core/error.h"
#include "core/player/container_keys.h"

namespace quarrow {

struct AppState;
struct ServerSession;

// For the length of a scope: the click state with the session, with the
// block and minecart the player last used.
class LentContainers {
public:
    explicit LentContainers(AppState& app);
    ~LentContainers() { giveBack(); }
    LentContainers(const LentContainers&) = delete;
    LentContainers& operator=(const LentContainers&) = delete;

    void giveBack();

private:
    AppState& app_;
    ServerSession* session_ = nullptr;
};

// Sync of the screens with the server's window; sends the pending click.
Result<void> serverWindowStep(AppState& app);

// The close-window message; a failed encoding goes unreported.
void sendCloseWindow(ServerSession& session, uint8_t windowId);

// The hooks the core's screen operations call: the mouse capture, its
// result left in `capture`, and the close-window message while connected.
ScreenHooks screenHooksFor(AppState& app, Result<void>& capture);

// The core's closing of every container screen, the server told while connected.
Result<void> closeContainerScreens(AppState& app);

} // namespace quarrow
