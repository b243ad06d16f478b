// Portals and the change of dimension. Standing in portal blocks fills the
// player's portal time; in single player a full one saves the dimension the
// player leaves, rebuilds the world for the other one with the player's
// x and z scaled by 8 (or an eighth) and hands over to the loading screen,
// which puts the player into a portal there. On a server the timer only
// animates: the server moves the player, and the client rebuilds its world
// for the dimension the server names.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/error.h"

namespace quarrow {

struct AppState;

inline constexpr std::string_view kEnteringNetherText = "Entering the Nether";
inline constexpr std::string_view kLeavingNetherText = "Leaving the Nether";
inline constexpr double kNetherScale = 8.0; // an overworld block per eighth of a nether block

enum class PortalEvent : uint8_t { None, Trigger, Travel };
enum class PortalMode : bool { Connected, SinglePlayer };

// While connected, the world tick is the server's: the local player's
// contact with portal blocks is tested here.
Result<void> portalContactConnected(AppState& app);

// The portal time of the tick: trigger as the player steps in, travel when
// it is full in single player; the portal's sounds with them.
PortalEvent updatePortalTimer(AppState& app, PortalMode mode);

// Single player: the dimension left is saved (a chunk that cannot be is
// logged and passed over), the world rebuilt for the other one and the
// loading screen shown. The client tick ends after it.
Result<void> changeDimensionLocal(AppState& app);

// Connected, after the server's respawn into another dimension: the world
// is rebuilt, saving nothing; the player stays where it is until the server
// places it.
Result<void> changeDimensionFromServer(AppState& app);

} // namespace quarrow
