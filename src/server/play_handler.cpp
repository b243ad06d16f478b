// Packets of a playing client. Movement is taken as sent when it is sane:
// finite, inside the world and no longer than a sane step, else the player
// is set back. Block actions need reach from the feet; the rest of the
// right-click and window packets join this dispatch with their own code.
#include <cmath>

#include "core/blocks/block_update.h"
#include "core/blocks/mechanisms.h"
#include "core/blocks/tile_entity.h"
#include "core/player/attack_dig.h"
#include "core/player/beds.h"
#include "core/player/command_args.h"
#include "core/player/stats.h"
#include "core/registry/block_ids.h"
#include "core/registry/block_table.h"
#include "core/registry/item_ids.h"
#include "core/world/world.h"
#include "core/world/world_limits.h"
#include "net/websocket.h"
#include "server/connection.h"
#include "server/entity_tracking.h"
#include "server/player_update.h"
#include "server/server_interaction.h"
#include "server/server_tick.h"
#include "server/window_clicks.h"

namespace quarrow {

namespace {

bool withinReach(const PlayerEntity& p, BlockPos target) {
    return squaredDistance(p.base.pos, blockCentre(target)) <= kBlockReachSquared;
}

bool insideWorld(double v) { return std::isfinite(v) && std::fabs(v) <= kWorldCoordinateLimit; }

bool saneLook(float yaw, float pitch) {
    return std::isfinite(yaw) && std::fabs(yaw) <= kMaxAbsYaw && std::isfinite(pitch) &&
           std::fabs(pitch) <= kMaxAbsPitch;
}

bool saneStep(const PlayerEntity& p, Vec3 to) {
    return insideWorld(to.x) && insideWorld(to.y) && insideWorld(to.z) &&
           squaredDistance(p.base.pos, to) <= kMaxMoveDistance * kMaxMoveDistance;
}

// Where the server has the player, with the stance second as the server sends it.
Result<void> sendPlayerPlace(Connection& c) {
    const PlayerEntity& p = *c.player;
    const Vec3 at = p.base.pos;
    return sendPacket(c, PlayerPositionLookPacket{at.x, at.y + kPlayerEyeHeight, at.y, at.z, p.yaw, p.pitch, false});
}

struct Move {
    std::optional<Vec3> to;
    std::optional<std::pair<float, float>> look; // yaw, pitch
    bool onGround = false;
};

Result<void> applyMove(Connection& c, const Move& move) {
    PlayerEntity& p = *c.player;
    if (move.to && !saneStep(p, *move.to)) return sendPlayerPlace(c);
    if (move.look && !saneLook(move.look->first, move.look->second)) return sendPlayerPlace(c);
    if (move.to) p.base.pos = p.base.prevPos = *move.to;
    if (move.look) std::tie(p.yaw, p.pitch) = *move.look;
    p.base.onGround = move.onGround;
    return kOk;
}

// Nothing is written for a target outside the world's height, not even the fire on its face.
Result<void> startDigging(Connection& c, ServerWorld& w, const DiggingPacket& d) {
    World& world = w.world;
    const BlockPos pos{d.x, d.y, d.z};
    if (!inHeightRange(pos.y) || !withinReach(*c.player, pos)) return kOk;
    if (auto r = clickDugBlock(world, *c.player, pos, d.face); !r) return r;
    if (chunkAt(world, pos) != nullptr) c.digStarted = pos;
    return kOk;
}

// Only the block whose start came last, and never one that cannot be broken.
Result<void> finishDigging(Connection& c, World& world, const DiggingPacket& d) {
    const BlockPos pos{d.x, d.y, d.z};
    if (!inHeightRange(pos.y) || !withinReach(*c.player, pos)) return kOk;
    Chunk* chunk = chunkAt(world, pos);
    if (chunk == nullptr) return kOk;
    const uint8_t id = chunk->blockAt(blockIndexOf(pos));
    if (id == block::kAir) return kOk;
    if (c.digStarted != pos) return kOk;
    c.digStarted.reset();
    if (blockInfo(id).hardness < 0) return kOk;
    const uint8_t metadata = chunk->metadataAt(blockIndexOf(pos));
    c.pendingBreakEffect = BlockBreakEffect{pos, id + metadata * 256};
    // The single-player break, so that a tool wears and stone dug by hand
    // drops nothing here too; the client is told what it mined, not a stats map.
    auto harvested = breakBlockAsPlayer(world, *c.player, pos, id, metadata, nullptr);
    if (!harvested) return std::unexpected(harvested.error());
    if (!*harvested) return kOk;
    return sendPacket(c, StatisticPacket{static_cast<int32_t>(statId(StatKey::mined(id))), 1});
}

Result<void> handleDigging(Connection& c, ServerWorld& world, const DiggingPacket& d) {
    switch (d.status) {
    case DigStatus::Started: return startDigging(c, world, d);
    case DigStatus::Finished: return finishDigging(c, world.world, d);
    }
    return kOk; // the other statuses change nothing
}

// Back at the bed's free spot or the world's spawn, always in the
// overworld: a death in the nether comes home. The rest of the player stays.
Result<void> respawnPlayer(ServerState& state, Connection& c) {
    PlayerEntity& p = *c.player;
    if (p.health > 0) return kOk;
    World& world = state.overworld.world;
    BlockPos at{world.spawnX, world.spawnY, world.spawnZ};
    if (p.spawnPoint) {
        if (auto spot = findBedSpawnSpot(world, *p.spawnPoint, SkipFirst::No)) {
            at = *spot;
        } else {
            p.spawnPoint.reset();
            if (auto r = sendPacket(c, StateChangePacket{StateChangeReason::BedMissing}); !r) return r;
        }
    }
    const Vec3 spawn{at.x + 0.5, static_cast<double>(at.y), at.z + 0.5};
    p.base.pos = p.base.prevPos = spawn;
    p.base.motion = {};
    p.base.width = kPlayerWidth;
    p.base.height = kPlayerHeight;
    p.health = kPlayerMaxHealth;
    p.air = kFullAir;
    p.base.onGround = p.base.sneaking = p.sleeping = false;
    p.hurtTime = p.hurtResistance = 0;
    c.lastPlayerY = p.base.pos.y;
    c.sentHealth = kHealthNotSent;
    if (c.dimension != state.overworld.dimension) {
        if (auto r = moveToDimension(state, c, state.overworld.dimension, spawn, false); !r) return r;
        return sendHealth(c);
    }
    if (auto r = sendPlayerPlace(c); !r) return r;
    if (auto r = sendPacket(c, RespawnPacket{dimensionCode(c.dimension)}); !r) return r;
    return sendHealth(c);
}

// Lines are kept to their first 15 bytes, cut where a character starts.
Result<void> writeSign(Connection& c, World& world, const UpdateSignPacket& s) {
    const BlockPos pos{s.x, s.y, s.z};
    if (!inHeightRange(pos.y) || !withinReach(*c.player, pos)) return kOk;
    const uint8_t id = blockIdAt(world, pos);
    if (id != block::kSignPost && id != block::kWallSign) return kOk;
    SignTile& sign = signAt(world, pos);
    const std::string* lines[kSignLines] = {&s.line1, &s.line2, &s.line3, &s.line4};
    for (size_t i = 0; i < kSignLines; ++i) {
        const std::string_view kept = utf8Prefix(*lines[i], kSignLineBytes);
        std::copy(kept.begin(), kept.end(), sign.lines[i].begin());
        sign.lineLengths[i] = static_cast<uint8_t>(kept.size());
    }
    c.pendingSign = pos;
    return kOk;
}

struct PlayDispatch {
    ServerState& state;
    Connection& c;
    ServerWorld& world;

    Result<void> operator()(const ChatPacket& p) { return acceptChat(c, world, p.message); }
    Result<void> operator()(const RespawnPacket&) { return respawnPlayer(state, c); }
    Result<void> operator()(const PlayerOnGroundPacket& p) { return applyMove(c, {{}, {}, p.onGround}); }
    Result<void> operator()(const PlayerPositionPacket& p) {
        return applyMove(c, {Vec3{p.x, p.y, p.z}, {}, p.onGround});
    }
    Result<void> operator()(const PlayerLookPacket& p) {
        return applyMove(c, {{}, std::pair{p.yaw, p.pitch}, p.onGround});
    }
    Result<void> operator()(const PlayerPositionLookPacket& p) {
        return applyMove(c, {Vec3{p.x, p.y, p.z}, std::pair{p.yaw, p.pitch}, p.onGround});
    }
    Result<void> operator()(const DiggingPacket& p) { return handleDigging(c, world, p); }
    Result<void> operator()(const HeldSlotPacket& p) {
        if (p.slot >= 0 && p.slot < kHotbarSlots) c.player->selectedSlot = static_cast<uint8_t>(p.slot);
        return kOk;
    }
    Result<void> operator()(const AnimationPacket& p) {
        if (p.kind == AnimationKind::Swing) c.swingPending = true;
        return kOk;
    }
    Result<void> operator()(const EntityActionPacket& p) {
        if (p.action == EntityAction::StartSneaking) c.player->base.sneaking = true;
        if (p.action == EntityAction::StopSneaking) c.player->base.sneaking = false;
        return kOk;
    }
    Result<void> operator()(const UpdateSignPacket& p) { return writeSign(c, world.world, p); }
    Result<void> operator()(const WindowClickPacket& p) { return handleWindowClick(c, world, p); }
    Result<void> operator()(const CloseWindowPacket&) { return handleCloseWindow(c, world); }
    Result<void> operator()(const PlaceBlockPacket& p) { return handlePlaceBlock(state, c, world, p); }
    Result<void> operator()(const UseEntityPacket& p) { return handleUseEntity(state, c, world, p); }
    Result<void> operator()(const DisconnectPacket&) {
        c.loginState = LoginState::Closed; // a quit, not a kick: no reason goes back
        return kOk;
    }
    // noop, login, handshake and the rest change nothing.
    Result<void> operator()(const auto&) { return kOk; }
};

} // namespace

Result<void> handlePlayPacket(ServerState& state, Connection& c, ServerWorld& world, const PacketRecord& record) {
    if (!c.player) return kOk;
    return std::visit(PlayDispatch{state, c, world}, record);
}

} // namespace quarrow
