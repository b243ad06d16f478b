// The player record: the client's own player, or one per server connection.
// Players are not entities of the store; a world reaches them through its
// player lists (PlayerEntry, with a view of each taken by the world tick).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "core/random.h"
#include "core/records/entity_base.h"
#include "core/registry/item_stack.h"
#include "core/types.h"

namespace quarrow {

inline constexpr int kInventorySlots = 36; // storage and hotbar, hotbar first
inline constexpr int kArmorSlots = 4;
inline constexpr int kPlayerSlots = kInventorySlots + kArmorSlots;
inline constexpr int kHotbarSlots = 9;
inline constexpr double kPlayerEyeHeight = 1.62;
inline constexpr double kPlayerWidth = 0.6;
inline constexpr double kPlayerHeight = 1.8;
inline constexpr double kPlayerStepHeight = 0.5;
inline constexpr int32_t kPlayerMaxHealth = 20;
inline constexpr int32_t kFullAir = 300;

using PlayerInventory = std::array<ItemStack, kPlayerSlots>;

// Bits of pendingAchievements that the world sets for the client to grant.
inline constexpr uint16_t kPendingMineWood = 1u << 1;   // picked up a log
inline constexpr uint16_t kPendingKillEnemy = 1u << 13; // killed a monster
inline constexpr uint16_t kPendingKillCow = 1u << 14;   // picked up leather

struct PlayerEntity {
    PlayerEntity() {
        base.width = kPlayerWidth;
        base.height = kPlayerHeight;
        base.stepHeight = kPlayerStepHeight;
        base.makesStepSounds = true;
    }

    GameRandom random{0}; // the player's own: hurt knockback direction, sounds
    double prevStepOffset = 0;
    // How far the eye is lowered. The player's own, not the movement code's
    // base.stepOffset; every eye computation uses this one.
    double stepOffset = 0;
    Vec3 steering; // of a ridden boat
    EntityBase base;
    float prevDistanceWalked = 0;
    ShortName name;
    float prevPortalTime = 0;
    int32_t armorRemainder = 0;
    float prevPitch = 0;
    float bodyYaw = 0, prevBodyYaw = 0;
    float limbSwing = 0, limbSwingAmount = 0, prevLimbSwingAmount = 0;
    int32_t health = kPlayerMaxHealth;
    int32_t prevHealth = kPlayerMaxHealth;
    std::optional<BlockPos> spawnPoint; // the bed the player last slept in
    int32_t sleepTimer = 0;
    std::optional<BlockPos> bedPosition;
    float lyingOffsetX = 0, lyingOffsetZ = 0;
    EntityId ridingEntityId = 0;
    int32_t hurtTime = 0;
    int32_t maxHurtTime = 0;
    float attackedAtYaw = 0;
    int32_t deathTime = 0;
    int32_t air = kFullAir;
    float portalTime = 0; // 0..1; at 1 the dimension changes
    float pitch = 0;      // positive looks down
    float yaw = 0;
    float prevYaw = 0;
    int32_t portalCooldown = 20;
    float cameraBob = 0;
    float swingFraction = 0, prevSwingFraction = 0;
    int32_t swingProgress = 0;
    std::optional<BlockPos> minecartRideStart;
    float prevCameraBob = 0;
    float cameraTilt = 0, prevCameraTilt = 0;
    float fallStatDistance = 0;
    int32_t fire = 0;
    float fallDistance = 0;
    int32_t damageTakenThisTick = 0;
    int32_t lastDamage = 0;
    int32_t hurtResistance = 0;
    PlayerInventory inventory{};
    uint8_t selectedSlot = 0;
    uint16_t pendingAchievements = 0;
    bool inLava = false;
    bool drownedThisTick = false;
    bool jumpedThisTick = false;
    bool flying = false;
    bool swinging = false;
    bool inPortal = false;
    bool wakeRequested = false;
    bool sleeping = false;

    const ItemStack& heldStack() const { return inventory[selectedSlot]; }
};

// The world tick's snapshot of one player, so that steps and mob operations
// read the players without touching their records.
struct PlayerView {
    Vec3 pos; // the centre of the player's feet
    double eyeHeight = kPlayerEyeHeight;
    double height = kPlayerHeight;
    std::string_view name; // points into the player record
    EntityId entityId = 0;
    ItemRef heldItem; // an item in the selected slot; a held block counts as nothing
    bool alive = false;
};

// The held stack counts only when it is an item.
inline void refreshPlayerView(PlayerView& view, const PlayerEntity& player) {
    view.pos = player.base.pos;
    view.eyeHeight = kPlayerEyeHeight;
    view.height = kPlayerHeight;
    view.name = player.name.view();
    view.entityId = player.base.entityId;
    const ItemStack& held = player.heldStack();
    view.heldItem = held.present && held.isItem ? held.ref() : ItemRef{};
    view.alive = player.health > 0;
}

// The listed player or view with the id, or none; a list may hold empty places.
inline PlayerEntity* findPlayer(std::span<PlayerEntity* const> players, EntityId id) {
    for (PlayerEntity* p : players) {
        if (p != nullptr && p->base.entityId == id) return p;
    }
    return nullptr;
}
inline const PlayerView* findPlayerView(std::span<const PlayerView> views, EntityId id) {
    for (const PlayerView& v : views) {
        if (v.entityId == id) return &v;
    }
    return nullptr;
}

// An entry of a world's player list. The world keeps a share of the record,
// so nothing it lists can outlive its player; the owner (the client's state
// or a server connection) keeps the other.
struct PlayerEntry {
    std::shared_ptr<PlayerEntity> player;
    bool active = true;
};

} // namespace quarrow
