// A player on the stone floor of a small world, with its client state and
// statistics, who can aim at a face of a block or at a point and right-click.
#pragma once

#include <cmath>
#include <memory>
#include <numbers>

#include "core/living_world.h"
#include "core/player/item_use.h"
#include "core/player/player.h"
#include "core/player/player_actions.h"
#include "core/player/stats.h"
#include "core/records/player_entity.h"

namespace quarrow::testing {

struct UseHand {
    LivingWorld w;
    std::shared_ptr<PlayerEntity> player = w.addPlayerAt({0.5, 64, 0.5});
    ClientActionState client;
    StatMap stats;
    PlayerActions actions{w.world, *player, client, nullptr, &stats};

    UseHand() { player->base.onGround = true; }

    void hold(uint16_t id, uint8_t count = 1, uint16_t damage = 0) {
        player->inventory[player->selectedSlot] = ItemStack::of(id, count, damage);
    }
    const ItemStack& held() const { return player->heldStack(); }

    // Turns the eye toward the point.
    void aimAt(Vec3 point) {
        const Vec3 eye = eyePoint(*player);
        const double dx = point.x - eye.x, dy = point.y - eye.y, dz = point.z - eye.z;
        const double flat = std::sqrt(dx * dx + dz * dz);
        player->yaw = static_cast<float>(std::atan2(-dx, dz) * 180.0 / std::numbers::pi);
        player->pitch = static_cast<float>(std::atan2(-dy, flat) * 180.0 / std::numbers::pi);
    }
    // Aims at the middle of a face of the block, a hair inside it.
    void aimAtFace(BlockPos b, int face) {
        Vec3 p{b.x + 0.5, b.y + 0.5, b.z + 0.5};
        constexpr double kInside = 0.49;
        p.x += kFaceDx[face] * kInside;
        p.y += kFaceDy[face] * kInside;
        p.z += kFaceDz[face] * kInside;
        aimAt(p);
    }
    UseResult click() { return useItemOnTarget(actions); }
    UseResult clickFace(BlockPos b, int face) {
        aimAtFace(b, face);
        return click();
    }

    int32_t used(uint16_t id) const { return stats.find(StatKey::used({id, id >= 256})).value_or(0); }
    int32_t broken(uint16_t id) const { return stats.find(StatKey::broken({id, id >= 256})).value_or(0); }
    uint8_t id(BlockPos p) { return blockIdAt(w.world, p); }
    uint8_t meta(BlockPos p) { return blockMetadataAt(w.world, p); }
};

} // namespace quarrow::testing
