// What the player's actions work on besides the world and the player: the
// client's digging state, its click cool-down, the free camera, the open
// container screen, and, while connected, the link that carries actions to
// the server. The client keeps these for its whole run.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "core/error.h"
#include "core/records/entity_base.h"
#include "core/types.h"

namespace quarrow {

struct PlayerEntity;
struct World;

// The block being dug; cleared to all zero when it breaks.
struct DigState {
    int32_t x = 0, y = 0, z = 0;
    float progress = 0; // 0..1
    int32_t ticks = 0;  // ticks dug, for the digging sound
    bool active = false;
    friend constexpr bool operator==(const DigState&, const DigState&) = default;
};

enum class ContainerScreen : uint8_t { Chest, Dispenser, Furnace };

struct OpenContainer {
    ContainerScreen kind = ContainerScreen::Chest;
    BlockPos pos;
};

// Digging statuses of the digging message.
inline constexpr uint8_t kDigStarted = 0;
inline constexpr uint8_t kDigFinished = 2;

// The messages a connected client sends for these actions; the client's
// connection implements it, single player has none.
class ServerLink {
public:
    virtual ~ServerLink() = default;
    // Only a connection in the play state sends.
    virtual bool playing() const = 0;
    virtual Result<void> sendSwing() = 0;                  // the arm-swing animation of the own entity
    virtual Result<void> sendAttack(EntityId target) = 0;  // a use-entity message with attack set
    virtual Result<void> sendDigging(uint8_t status, BlockPos pos, uint8_t face) = 0;
};

struct ClientActionState {
    DigState dig;
    int32_t clickCooldown = 0; // ticks; set by a click on air
    bool freeCamera = false;
    std::optional<OpenContainer> openContainer;
};

struct PlayerActions {
    World& world;
    PlayerEntity& player;
    ClientActionState& client;
    ServerLink* link = nullptr; // none in single player
    std::span<PlayerEntity* const> otherPlayers = {}; // the server's other players, while connected
};

} // namespace quarrow
