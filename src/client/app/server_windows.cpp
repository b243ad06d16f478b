/*
 * Keeps the client's container screens in step with the windows a server opens and closes.
 * LentContainers moves the click state into the session before packets are applied and moves it
 * back afterwards; serverWindowStep does nothing while the client's own place for it is empty, so
 * it must run after the return. The step sends the pending click, copies the cursor and grids to
 * the screens, and then opens or closes screens to match the server's window.
 */
#include "client/app/server_windows.h"

#include "client/app/app_state.h"
#include "client/app/input_events.h"
#include "client/app/server_session.h"
#include "core/player/container_keys.h"
#include "net/packet_codec.h"
#include "net/server_link.h"
#include "net/wire.h"

namespace quarrow {

namespace {

Result<void> send(ServerSession& session, const PacketRecord& record) {
    ByteWriter out(session.pendingOutput());
    return encodePacket(out, record);
}

Result<void> sendClick(ServerSession& session, ContainerConnection& c) {
    if (!c.outgoing) return kOk;
    const WindowClickRecord r = *c.outgoing;
    // Cleared before the encoding, so a click is sent at most once even when that fails.
    c.outgoing.reset();
    return send(session, WindowClickPacket{r.windowId, r.slot, uint8_t(r.rightButton ? 1 : 0), int16_t(r.actionNumber),
                                           r.shift, packetItemOf(r.item)});
}

// Tests the same five fields that closeServerScreens clears. A new kind of window has to be added
// to both, or its screen would stay open.
bool serverScreenOpen(const ContainerSession& s) {
    return s.craftingTableOpen || s.openFurnace || s.openDispenser || s.openChest || s.openMinecartId != 0;
}

// The screen of the window's kind; true when it was opened now.
bool openWindowScreen(ContainerSession& s, const ServerWindow& w) {
    switch (w.kind) {
    case kCraftingWindow:
        if (s.craftingTableOpen) return false;
        s.craftingTableOpen = true;
        return true;
    case kFurnaceWindow:
        if (s.openFurnace) return false;
        s.openFurnace = w.position;
        return true;
    case kDispenserWindow:
        if (s.openDispenser) return false;
        s.openDispenser = w.position;
        return true;
    case kChestWindow:
        // A minecart's chest is told by its id, so another cart's window takes over at once. A
        // chest block already open keeps its first position and counts as no change.
        if (w.minecartId != 0) {
            if (s.openMinecartId == w.minecartId) return false;
            s.openMinecartId = w.minecartId;
            return true;
        }
        if (s.openChest) return false;
        s.openChest = w.position;
        return true;
    default: return false;
    }
}

void closeServerScreens(ContainerSession& s) {
    s.craftingTableOpen = false;
    s.openFurnace.reset();
    s.openDispenser.reset();
    s.openChest.reset();
    s.openMinecartId = 0;
}

} // namespace

LentContainers::LentContainers(AppState& app) : app_(app), session_(app.server.get()) {
    if (session_ == nullptr) return;
    std::optional<ContainerConnection>& mine = app.actions.containers.connection;
    if (!mine) mine.emplace();
    RemoteGameState& remote = session_->remote;
    remote.containers = std::move(mine);
    // A moved-from optional still holds a value. The reset makes it empty, which is what
    // serverWindowStep tests to see that the state is lent.
    mine.reset();
    remote.lastUsedBlock = session_->link.lastPlacementTarget().value_or(BlockPos{});
    remote.lastUsedMinecartId = session_->link.lastClickedMinecart();
}

// Clearing session_ makes a second call do nothing, so an early return by hand and the destructor
// can both run. The session must still exist at the first of them.
void LentContainers::giveBack() {
    if (session_ == nullptr) return;
    std::optional<ContainerConnection>& lent = session_->remote.containers;
    if (lent) app_.actions.containers.connection = std::move(lent);
    lent.reset();
    session_ = nullptr;
}

Result<void> serverWindowStep(AppState& app) {
    if (!app.server || !app.actions.containers.connection) return kOk;
    ServerSession& session = *app.server;
    ContainerSession& s = app.actions.containers;
    ContainerConnection& c = *s.connection;
    c.playing = session.remote.loginState == LoginState::Playing;
    TRY(sendClick(session, c));
    s.cursor = c.cursor;
    s.inventoryGrid = c.inventoryGrid;
    s.tableGrid = c.tableGrid;
    if (c.openWindowId) {
        // False means the screen is already up, or the kind is unknown, and the mouse capture then
        // stays as it is.
        if (!openWindowScreen(s, c.window)) return kOk;
        app.actions.inventoryOpen = false;
        return updateMouseCapture(app);
    }
    // Only the server's windows close with it: the inventory is the player's own.
    if (app.actions.signEditor || !serverScreenOpen(s)) return kOk;
    closeServerScreens(s);
    return updateMouseCapture(app);
}

void sendCloseWindow(ServerSession& session, uint8_t windowId) { (void)send(session, CloseWindowPacket{windowId}); }

// Both hooks hold references: `app` and `capture` must outlive the returned value.
ScreenHooks screenHooksFor(AppState& app, Result<void>& capture) {
    return {.updateMouseCapture = [&app, &capture] { capture = updateMouseCapture(app); },
            .sendCloseWindow =
                [&app](uint8_t id) {
                    if (app.server) sendCloseWindow(*app.server, id);
                }};
}

Result<void> closeContainerScreens(AppState& app) {
    // Starts as success because the closing may never call the capture hook.
    Result<void> capture = kOk;
    PlayerActions actions = playerActions(app);
    TRY(closeContainerScreen(actions, screenHooksFor(app, capture)));
    return capture;
}

} // namespace quarrow
