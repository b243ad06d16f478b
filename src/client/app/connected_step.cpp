#include "client/app/connected_step.h"

#include <algorithm>

#include "client/app/app_state.h"
#include "client/app/dimension_change.h"
#include "client/app/input_events.h"
#include "client/app/multiplayer_tick.h"
#include "client/app/server_session.h"
#include "client/app/server_windows.h"
#include "core/entity/world_effects.h"

namespace quarrow {

namespace {

constexpr float kWeatherStep = 0.01f;

void moveToward(float& strength, float& previous, bool on) {
    previous = strength;
    strength = std::clamp(strength + (on ? kWeatherStep : -kWeatherStep), 0.0f, 1.0f);
}

PlayerEntity* localPlayer(AppState& app) {
    return app.world.players.empty() ? nullptr : app.world.playerEntities.front();
}

void moveQueues(AppState& app, RemoteGameState& remote) {
    std::vector<std::string> chat;
    chat.swap(remote.pendingChat);
    for (const std::string& text : chat) addChatLine(app.chat, app.font.widths, text);
    std::vector<StatIncrement> stats;
    stats.swap(remote.pendingStats);
    for (const StatIncrement& s : stats) {
        if (s.amount != 0) incrementStat(app.stats, s.key, s.amount);
    }
}

} // namespace

Result<void> connectedWorldStep(AppState& app) {
    if (!app.server) return kOk;
    ServerSession& session = *app.server;
    World& world = app.world;
    TRY(portalContactConnected(app));
    updatePortalTimer(app, PortalMode::Connected);
    LentContainers containers(app); // the server's windows write the screens' click state
    world.difficulty = kConnectedDifficulty;
    TRY(receiveServerPackets(session, world, localPlayer(app)));
    TRY(tickMultiplayerEntities(world, session.remote.remotePlayers));
    // The server's block changes are relit here, so their queue never outgrows a tick.
    TRY(drainWorldEffects(world));
    moveQueues(app, session.remote);
    containers.giveBack();
    // The tick goes on past the world's step; the new world's first exchange is the next tick's.
    if (session.remote.respawnPending) return changeDimensionFromServer(app);
    TRY(serverWindowStep(app));
    ++world.tickCount;
    if (world.lightningFlash > 0) --world.lightningFlash;
    moveToward(world.rainStrength, world.previousRainStrength, world.raining);
    moveToward(world.thunderStrength, world.previousThunderStrength, world.thundering);
    if (PlayerEntity* player = localPlayer(app)) TRY(sendPlayerState(session, *player));
    flushToServer(session);
    if (!sessionEnded(session)) return kOk;
    if (session.remote.disconnectReason) addChatLine(app.chat, app.font.widths, *session.remote.disconnectReason);
    resetClientWorld(app); // closes the connection and joins its threads
    app.menuState = MenuState::Title;
    return updateMouseCapture(app);
}

} // namespace quarrow
