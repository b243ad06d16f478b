// The player record: the client's own player, or one per server connection.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/registry/item_stack.h"
#include "core/types.h"

namespace quarrow {

inline constexpr int kInventorySlots = 36; // storage and hotbar, hotbar first
inline constexpr int kArmorSlots = 4;
inline constexpr int kPlayerSlots = kInventorySlots + kArmorSlots;
inline constexpr double kPlayerEyeHeight = 1.62;

struct PlayerEntity {
    Vec3 pos;
    Vec3 prevPos; // where the player was at the start of the tick
    Vec3 motion;
    double yOffset = 0; // subtracted from y + 1.62 for the eye height
    double width = 0.6;
    double height = 1.8;
    float pitch = 0;
    float yaw = 0;
    float fallDistance = 0;
    int16_t fireTicks = 0;
    int16_t air = 300;
    int16_t hurtTime = 0;
    int16_t deathTime = 0;
    int16_t sleepTimer = 0;
    int32_t health = 20;
    bool onGround = false;
    bool sleeping = false;
    uint32_t entityId = 0;
    std::string name;
    BlockPos spawnPoint;
    bool hasSpawnPoint = false;
    std::array<ItemStack, kPlayerSlots> inventory{};
    uint8_t selectedSlot = 0;

    Box box() const {
        double hw = width / 2;
        return {pos.x - hw, pos.y, pos.z - hw, pos.x + hw, pos.y + height, pos.z + hw};
    }
    const ItemStack& heldStack() const { return inventory[selectedSlot]; }
};

} // namespace quarrow
