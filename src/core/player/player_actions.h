// What the player's actions work on besides the world and the player: the
// client's digging state, its click cool-down, the free camera, the open
// screens, the statistics, and, while connected, the link that carries
// actions to the server. The client keeps these for its whole run.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

#include "core/blocks/container_click.h"
#include "core/error.h"
#include "core/player/dig_status.h"
#include "core/records/entity_base.h"
#include "core/registry/item_stack.h"
#include "core/types.h"
#include "core/world/ray_trace.h"

namespace quarrow {

struct PlayerEntity;
struct StatMap;
struct World;

// The block being dug; cleared to all zero when it breaks.
struct DigState {
    int32_t x = 0, y = 0, z = 0;
    float progress = 0; // 0..1
    int32_t ticks = 0;  // ticks dug, for the digging sound
    bool active = false;
    friend constexpr bool operator==(const DigState&, const DigState&) = default;
};

// The place-block message for a use of the held item with no block in view.
inline constexpr BlockPos kUseInAirPos{-1, 255, -1};
inline constexpr uint8_t kUseInAirFace = 255;

// The messages a connected client sends for these actions; the client's
// connection implements it, single player has none.
class ServerLink {
public:
    virtual ~ServerLink() = default;
    // Only a connection in the play state sends.
    virtual bool playing() const = 0;
    virtual Result<void> sendSwing() = 0;                 // the arm-swing animation of the own entity
    virtual Result<void> sendAttack(EntityId target) = 0; // a use-entity message with attack set
    virtual Result<void> sendDigging(DigStatus status, BlockPos pos, uint8_t face) = 0;
    virtual Result<void> sendUseEntity(EntityId target) = 0; // a use-entity message with attack clear
    virtual Result<void> sendPlaceBlock(BlockPos pos, uint8_t face, const ItemStack& held) = 0;
    // What the connection keeps of the last right click for the server's answers.
    virtual void setLastClickedMinecart(EntityId id) = 0; // 0: none
    virtual void setLastPlacementTarget(BlockPos pos) = 0;
};

// The sign whose text is being typed. The client starts text input and
// releases the mouse when it sees the editor open.
struct SignEditor {
    BlockPos pos;
    int32_t line = 0;
    int32_t ticks = 0;
};

// The camera that flies apart from the player's body while it is on; the
// client tick moves it with the movement keys.
struct FreeCamera {
    Vec3 pos, prevPos;
    float yaw = 0, prevYaw = 0;
    float pitch = 0, prevPitch = 0;
    bool on = false;
};

struct ClientActionState {
    DigState dig;
    int32_t clickCooldown = 0; // ticks; set by a click on air
    FreeCamera freeCamera;
    bool inventoryOpen = false;  // the player's own inventory screen
    ContainerSession containers; // the open container screen, the cursor and the crafting grids
    std::optional<SignEditor> signEditor;
};

// Which blocks end the bone meal's walk across grass.
enum class GrassWalkStop : bool { NormalCube, SolidCube };

// Whose click makes a tamed wolf sit or stand: in single player the
// player's, whoever owns the wolf; a server keeps that to the owner.
enum class WolfSitting : bool { AnyPlayer, OwnerOnly };

struct PlayerActions {
    World& world;
    PlayerEntity& player;
    ClientActionState& client;
    ServerLink* link = nullptr;                       // none in single player
    StatMap* stats = nullptr;                         // the client's; a server counts none
    std::span<PlayerEntity* const> otherPlayers = {}; // the server's other players, while connected
    GrassWalkStop grassWalkStop = GrassWalkStop::NormalCube;
    WolfSitting wolfSitting = WolfSitting::AnyPlayer;
    std::function<void(std::string_view)> showMessage = {}; // a local chat line; none on a server
    // The particle thrown on each tick a block is dug; none on a server.
    std::function<Result<void>(const BlockHit& hit, uint8_t blockId)> digParticle = {};
};

} // namespace quarrow
