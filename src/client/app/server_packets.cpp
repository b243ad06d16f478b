/*
 * Applies packets received from a server to the client's world, the local player and the
 * RemoteGameState. handleServerPacket offers each packet to the entity handler first and sends
 * what that leaves to one small function per packet type. Block changes are written to the chunk,
 * listed in changedPositions and reported to the render hook if one is present. Chat lines,
 * statistics and a change of dimension are only noted in RemoteGameState for other code to pick
 * up. Packet values are checked against limits here, and a packet that fails such a check is
 * mostly dropped with kOk, while errors from the hooks are returned.
 */
#include "client/app/server_packets.h"

#include "client/app/net_entities.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/blocks/tile_entity.h"
#include "core/entity/bed_rest.h"
#include "core/entity/combat.h"
#include "core/player/beds.h"
#include "core/world/light.h"
#include "core/world/map_data.h"
#include "core/world/particles.h"
#include "core/world/world_limits.h"
#include "net/chunk_payload.h"
#include "net/websocket.h"

namespace quarrow {

namespace {

// Indexed by the instrument number of a block action packet, so the order is part of the meaning:
// 0 is the harp and 4 the bass.
constexpr std::array<std::string_view, 5> kNoteSounds = {"note.harp", "note.bd", "note.snare", "note.hat",
                                                         "note.bassattack"};

bool finite(double v) { return std::isfinite(v); }
// Turns away NaN, infinities and positions beyond the world limit. Converting such a double to an
// integer, as explosion does, would be undefined.
bool insideWorld(double v) { return finite(v) && std::abs(v) <= double(kWorldCoordinateLimit); }

// The hurt timer a drop in health starts, and the resistance after it.
constexpr int32_t kHurtTicks = 10;
constexpr int32_t kDropResistanceTicks = 20;
constexpr int32_t kRiseResistanceTicks = 10;

// The text is cut to kMaxQueuedChatBytes before it is queued, which bounds what a single message
// can occupy.
void queueChat(RemoteGameState& remote, std::string_view text) {
    remote.pendingChat.emplace_back(utf8Prefix(text, kMaxQueuedChatBytes));
}

// A column newly filled: it and the columns beside it are meshed again.
Result<void> reportColumn(World& world, int32_t cx, int32_t cz) {
    if (!world.renderHook.present()) return kOk;
    // The shift is done on unsigned values so that it wraps instead of overflowing; chunk -1 gives
    // block -16.
    const int32_t x = int32_t(uint32_t(cx) << 4), z = int32_t(uint32_t(cz) << 4);
    TRY(world.renderHook.blockChanged({x, 0, z}));
    // Two opposite corners are enough to touch the border on all four sides. For chunk 2 these are
    // blocks 32 and 47 on each axis, next to the neighbouring columns 1 and 3.
    return world.renderHook.blockChanged({x + 15, 0, z + 15});
}

// The limit applies to additional chunks only. A chunk already held is accepted even when the map
// is full, so its data can still be replaced.
bool mayHoldAnotherChunk(const World& world, int32_t cx, int32_t cz) {
    if (!chunkInsideWorld(cx, cz)) return false;
    return world.chunks.contains(chunkKey(cx, cz)) || world.chunks.size() < kMaxServerChunks;
}

// Loading only makes room for the chunk; its blocks come with a later map chunk packet. Unloading
// removes the chunk and its populated mark together, so a chunk sent again at that place starts
// fresh.
Result<void> preChunk(RemoteGameState& remote, World& world, const PreChunkPacket& p) {
    if (p.load) {
        if (mayHoldAnotherChunk(world, p.chunkX, p.chunkZ)) getOrCreateChunk(world, p.chunkX, p.chunkZ);
        return kOk;
    }
    const ChunkKey key = chunkKey(p.chunkX, p.chunkZ);
    eraseChunk(world, key);
    world.populatedChunks.erase(key);
    // The count goes up in mapChunk when a whole chunk arrives, not in the load branch above. An
    // unload can therefore come before any count was added, and the test keeps it from going below
    // zero.
    if (remote.loadedChunkCount > 0) --remote.loadedChunkCount;
    return kOk;
}

// Writes either a whole chunk or a smaller box of cells. A whole chunk may create its target,
// while a box needs one that exists. The data is unpacked into a separate buffer first, so a
// damaged payload never reaches the chunk's cells.
Result<void> mapChunk(RemoteGameState& remote, World& world, const MapChunkPacket& p) {
    auto target = mapChunkTarget(p);
    if (!target) return kOk;
    const bool whole = target->area == kWholeChunk;
    Chunk* chunk = getChunk(world, target->chunkX, target->chunkZ);
    if (whole && chunk == nullptr) {
        if (!mayHoldAnotherChunk(world, target->chunkX, target->chunkZ)) return kOk;
        chunk = &getOrCreateChunk(world, target->chunkX, target->chunkZ);
    }
    if (chunk == nullptr) return kOk; // a region needs its chunk
    auto cells = inflateMapChunk(p, target->area);
    if (!cells) return kOk; // damaged or mis-sized: nothing changes
    writeMapChunkCells(*cells, target->area, *chunk);
    if (whole) {
        // A whole chunk replaces the columns completely, so the height map is built again from the
        // new blocks before the renderer hears of it.
        recomputeHeightMap(*chunk);
        world.populatedChunks.insert(chunkKey(target->chunkX, target->chunkZ));
        ++remote.loadedChunkCount;
        return reportColumn(world, target->chunkX, target->chunkZ);
    }
    // A box is reported once per column, at its lowest y, rather than once per block: a box 2 wide
    // and 3 deep gives 6 reports whatever its height.
    const ChunkArea& a = target->area;
    for (int i = 0; i < a.sizeX; ++i) {
        for (int j = 0; j < a.sizeZ; ++j) {
            const BlockPos pos{p.x + i, a.y, p.z + j};
            world.changedPositions.push_back(pos);
            if (world.renderHook.present()) TRY(world.renderHook.blockChanged(pos));
        }
    }
    return kOk;
}

Result<void> multiBlockChange(World& world, const MultiBlockChangePacket& p) {
    // The three lists run in parallel, and the shortest one sets the count so that no index runs
    // past an end. With 3 positions, 3 ids and 2 metadata values, two blocks change.
    const size_t n = std::min({p.positions.size(), p.blockIds.size(), p.metadata.size()});
    for (size_t i = 0; i < n; ++i) {
        const BlockPos pos = unpackPosition(p.chunkX, p.chunkZ, p.positions[i]);
        // A failing render hook ends the loop here; the blocks set before it stay changed.
        TRY(setBlockRaw(world, pos.x, uint8_t(pos.y), pos.z, p.blockIds[i], p.metadata[i]));
    }
    return kOk;
}

void playerPositionLook(RemoteGameState& remote, PlayerEntity* player, const PlayerPositionLookPacket& p) {
    // From the server the stance comes second and y third.
    const double y = p.stance;
    // One bad value drops the whole packet, so the player is never moved by half of it and
    // sendPosition stays as it was.
    if (!insideWorld(p.x) || !insideWorld(y) || !insideWorld(p.z) || !std::isfinite(p.yaw) || !std::isfinite(p.pitch)) {
        return;
    }
    if (player != nullptr) {
        EntityBase& b = player->base;
        b.pos = {p.x, y, p.z};
        // The previous position and angles are set to the new ones as well, so drawing between
        // ticks does not slide the player from the old place. The motion is cleared for the same
        // reason: speed from before the move must not carry on.
        b.prevPos = b.pos;
        b.motion = {};
        player->yaw = player->prevYaw = p.yaw;
        player->pitch = player->prevPitch = p.pitch;
    }
    remote.sendPosition = true;
}

// The first value from the server is taken over as it is, because comparing it with the new
// player's default would look like damage. Later values go through applyHealthUpdate, which starts
// the hurt timers. If there is no player yet, healthKnown stays as it is, so the first value that
// reaches one still counts as the first.
void healthUpdate(RemoteGameState& remote, PlayerEntity* player, const HealthUpdatePacket& p) {
    remote.health = p.health;
    if (player == nullptr) return;
    if (remote.healthKnown) {
        applyHealthUpdate(*player, p.health);
    } else {
        player->health = p.health;
    }
    remote.healthKnown = true;
}

// Within the same dimension the player is reset where it stands. For another dimension only the
// request is recorded and the player is left alone.
void respawn(RemoteGameState& remote, PlayerEntity* player, const RespawnPacket& p) {
    if (p.dimension != remote.dimension) {
        // The client tick rebuilds the world for it; no window outlives the old one.
        remote.dimension = remote.respawnDimension = p.dimension;
        remote.respawnPending = true;
        // The old position means nothing in the new dimension; playerPositionLook sets the flag
        // again when the server has placed the player.
        remote.sendPosition = false;
        remote.remotePlayers.clear(); // the other players are sent again in the new dimension
        if (remote.containers) closeServerWindow(*remote.containers);
        return;
    }
    if (player == nullptr) return;
    resetPlayerForRespawn(*player, player->base.pos);
    // The reset changes the player's health, and this copy keeps the remote state in step with it.
    remote.health = player->health;
}

void blockAction(World& world, const BlockActionPacket& p) {
    // No sound for an instrument the table does not have; the hook still hears of it.
    if (p.instrument < kNoteSounds.size()) {
        // Twelve steps make an octave around 1.0: pitch 0 gives 0.5, 12 gives 1.0 and 24 gives
        // 2.0.
        const float pitch = float(std::pow(2.0, (double(p.pitch) - 12.0) / 12.0));
        playSound(world, kNoteSounds[p.instrument], {p.x + 0.5, p.y + 0.5, p.z + 0.5}, 3.0f, pitch);
    }
    if (world.blockEventHook.present()) world.blockEventHook.blockEvent({p.x, p.y, p.z}, p.instrument, p.pitch);
}

// Plays the sound and adds two particles, one explosion and one smoke, for each record of the
// packet. The checks come before the first random number is drawn, so a rejected packet leaves the
// world's random sequence untouched.
void explosion(World& world, const ExplosionPacket& p) {
    if (!insideWorld(p.x) || !insideWorld(p.y) || !insideWorld(p.z) || !std::isfinite(p.radius)) return;
    GameRandom& random = world.random;
    // The two draws are separate declarations because C++ does not fix the order of calls inside
    // one expression, and f1 - f2 depends on it.
    const float f1 = random.nextFloat(), f2 = random.nextFloat();
    const Vec3 centre{p.x, p.y, p.z};
    playSound(world, "random.explode", centre, 4.0f, ((f1 - f2) * 0.2f + 1.0f) * 0.7f);
    // The record offsets count from the centre cut to whole blocks. The cut goes towards zero, so
    // -3.7 becomes -3.
    const auto ix = double(int32_t(p.x)), iy = double(int32_t(p.y)), iz = double(int32_t(p.z));
    for (const ExplosionRecord& r : p.records) {
        const double px = ix + r.dx + random.nextDouble();
        const double py = iy + r.dy + random.nextDouble();
        const double pz = iz + r.dz + random.nextDouble();
        const Vec3 d{px - p.x, py - p.y, pz - p.z};
        const double dist = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        // A particle exactly at the centre has no direction, and the divisions below would be by
        // zero.
        if (dist == 0) continue;
        const float a = random.nextFloat(), b = random.nextFloat();
        // Particles close to the centre fly faster. With radius 4 and distance 3.6 the divisor is
        // 0.9 + 0.1 = 1, so a * b = 0.2 gives a speed of 0.5 * 0.5 = 0.25. The 0.1 keeps the
        // divisor above zero very near the centre.
        const double speed = 0.5 / (dist / double(p.radius) + 0.1) * double(a * b + 0.3f);
        const Vec3 v{d.x / dist * speed, d.y / dist * speed, d.z / dist * speed};
        appendParticle(world.entities, initExplosionParticle({px, py, pz}, v, random));
        appendParticle(world.entities, initSmokeParticle({px, py, pz}, v, random));
    }
}

void worldEffect(World& world, const WorldEffectPacket& p) {
    // Effect numbers outside the two ranges are ignored instead of being passed on to worldEvent.
    const bool known = (p.effect >= 1000 && p.effect <= 1005) || (p.effect >= 2000 && p.effect <= 2001);
    if (known) quarrow::worldEvent(world, uint32_t(p.effect), {p.x, int32_t(int8_t(p.y)), p.z}, p.data);
}

void stateChange(RemoteGameState& remote, World& world, const StateChangePacket& p) {
    // A reason without a case here falls out of the switch and changes nothing.
    switch (p.reason) {
    case StateChangeReason::BedMissing: queueChat(remote, kBedMissingText); return;
    case StateChangeReason::RainStarts: world.raining = true; return;
    case StateChangeReason::RainStops: world.raining = false; return;
    }
}

void updateSign(World& world, const UpdateSignPacket& p) {
    const BlockPos pos{p.x, p.y, p.z};
    // Height and chunk are tested first because signAt returns a reference and so cannot answer
    // that there is no place for a sign.
    if (!inHeightRange(pos.y) || getChunk(world, pos.x >> 4, pos.z >> 4) == nullptr) return;
    SignTile& sign = signAt(world, pos);
    const std::array<const std::string*, kSignLines> lines{&p.line1, &p.line2, &p.line3, &p.line4};
    for (size_t i = 0; i < size_t(kSignLines); ++i) {
        // A line longer than the sign's fixed row is cut to fit. Characters of an older, longer
        // line may remain behind the new ones, so readers must go by lineLengths.
        const size_t n = std::min(lines[i]->size(), sign.lines[i].size());
        std::copy_n(lines[i]->begin(), n, sign.lines[i].begin());
        sign.lineLengths[i] = uint8_t(n);
    }
}

// The first byte tells the kind of update. Markers replace the whole decoration list; a column
// update carries x, a starting row and then one colour per row. An empty payload, another kind or
// a column shorter than three bytes leaves the map as it is.
void applyMapData(MapData& map, std::span<const uint8_t> payload) {
    if (payload.empty()) return;
    if (payload[0] == uint8_t(MapDataKind::Markers)) {
        map.decorations.clear();
        // Each marker takes three bytes, and an incomplete one at the end is skipped: a payload of
        // 9 bytes gives markers at 1 and 4, and the step at 7 would need a tenth byte.
        for (size_t i = 1; i + 3 <= payload.size(); i += 3) {
            const auto b0 = int8_t(payload[i]);
            // One byte holds two values, the kind in the low four bits and the rotation above
            // them: 82 is 5 * 16 + 2, so kind 2 with rotation 5.
            map.decorations.push_back({.kind = uint8_t(b0 % 16),
                                       .x = int8_t(payload[i + 1]),
                                       .z = int8_t(payload[i + 2]),
                                       .rotation = uint8_t(b0 / 16)});
        }
        return;
    }
    if (payload[0] != uint8_t(MapDataKind::Column) || payload.size() < 3) return;
    const uint8_t x = payload[1], y0 = payload[2];
    if (x < kMapSize) {
        // Colours are stored row by row, so a column steps through the array by kMapSize. With y0
        // = 10, payload byte 5 goes to row 12. The second condition stops at the last row when the
        // payload is longer than the rest of the column.
        for (size_t i = 3; i < payload.size() && y0 + (i - 3) < size_t(kMapSize); ++i) {
            map.colors[(y0 + (i - 3)) * kMapSize + x] = payload[i];
        }
    }
    map.modified = true;
}

Result<void> mapData(World& world, const MapDataPacket& p) {
    if (p.itemId != int16_t(kMapItemId)) return kOk;
    const auto id = uint16_t(p.mapId);
    // Only a map not yet cached counts against the limit, so maps already known keep receiving
    // updates when the cache is full.
    if (!world.mapCache.contains(id) && world.mapCache.size() >= kMaxServerMaps) return kOk;
    auto map = getMapData(world, id);
    if (!map) return std::unexpected(map.error());
    applyMapData(**map, p.data);
    return kOk;
}

void statistic(RemoteGameState& remote, const StatisticPacket& p) {
    // A number that decodeStatId does not recognise is dropped; the others wait in pendingStats.
    if (auto key = decodeStatId(uint32_t(p.statId))) remote.pendingStats.push_back({*key, p.amount});
}

// The local player or another one goes to bed or leaves it.
void useBed(RemoteGameState& remote, World& world, PlayerEntity* player, const UseBedPacket& p) {
    if (p.state != BedState::GoesToBed) return;
    // The entity id may belong to the local player or another one. An id that matches nobody gives
    // null and the packet has no effect.
    if (PlayerEntity* sleeper = findNetPlayer(remote, player, p.entityId)) {
        placeInBed(*sleeper, world, {p.x, int32_t(int8_t(p.y)), p.z});
    }
}

Result<void> animation(RemoteGameState& remote, World& world, PlayerEntity* player, const AnimationPacket& p) {
    // Leaving the bed is the one animation handled at this point; other kinds end here without an
    // error.
    if (p.kind != AnimationKind::LeaveBed) return kOk;
    PlayerEntity* sleeper = findNetPlayer(remote, player, p.entityId);
    return sleeper != nullptr ? wakeUpPlayer(*sleeper, world, WakeImmediately::No, SetSpawn::No) : kOk;
}

ItemStack stackOf(const PacketItem& i) { return serverStack(i.id, i.damage, i.count, i.present); }

// The server's container windows; without the click state lent (no tick
// running) they change nothing.
template <typename P> void windowPacket(RemoteGameState& remote, World& world, PlayerEntity* player, const P& p) {
    if (!remote.containers) return;
    ContainerConnection& c = *remote.containers;
    if constexpr (std::is_same_v<P, OpenWindowPacket>) {
        // The arguments taken from the packet hold no position, so the block and minecart last
        // used are passed along with the window's id, type and slot count.
        openServerWindow(c, world, p.windowId, uint8_t(p.type), p.slotCount, remote.lastUsedBlock,
                         remote.lastUsedMinecartId);
    } else if constexpr (std::is_same_v<P, CloseWindowPacket>) {
        closeServerWindow(c);
    } else if constexpr (std::is_same_v<P, SetSlotPacket>) {
        applyWindowSlot(c, world, player, p.windowId, p.slot, stackOf(p.item));
    } else if constexpr (std::is_same_v<P, WindowItemsPacket>) {
        // The decoder bounds the list far below the last slot number.
        for (size_t i = 0; i < p.items.size(); ++i)
            applyWindowSlot(c, world, player, p.windowId, int16_t(i), stackOf(p.items[i]));
    } else if constexpr (std::is_same_v<P, WindowProgressPacket>) {
        applyWindowProgress(c, world, p.windowId, int16_t(p.bar), p.value);
    }
}

// This list must match the branches of windowPacket. A type with a branch there but missing here
// would never be sent to it, and the visitor would pass over it without a compile error.
template <typename P>
constexpr bool kWindowPacket =
    std::is_same_v<P, OpenWindowPacket> || std::is_same_v<P, CloseWindowPacket> || std::is_same_v<P, SetSlotPacket> ||
    std::is_same_v<P, WindowItemsPacket> || std::is_same_v<P, WindowProgressPacket>;

} // namespace

// Writes id and metadata straight into the chunk, with no block behaviour run from here. If y is
// too high or the chunk is missing, nothing is written, yet the position is still recorded and
// reported.
Result<void> setBlockRaw(World& world, int32_t x, uint8_t y, int32_t z, uint8_t id, uint8_t meta) {
    if (y < kWorldHeight) {
        if (Chunk* chunk = getChunk(world, x >> 4, z >> 4)) {
            // The shift and the mask also work for negative coordinates: x = -1 lies in chunk -1
            // at cell 15. Metadata has four bits per block, so only the low half of the byte is
            // kept.
            const int index = blockIndex(x & 15, y, z & 15);
            chunk->setBlockId(index, id);
            setNibble(chunk->metadata, index, meta & 15);
            chunk->markModified();
        }
    }
    world.changedPositions.push_back({x, y, z});
    if (world.renderHook.present()) return world.renderHook.blockChanged({x, y, z});
    return kOk;
}

// Compares the new health with the current one to tell damage from healing. Going from 20 to 17
// gives d = 3: lastDamage is 3, prevHealth is 20, and the hurt timer and the longer resistance
// start. A rise only sets the shorter resistance, and an equal value starts no timer.
void applyHealthUpdate(PlayerEntity& player, int32_t value) {
    const int32_t d = player.health - value;
    if (d > 0) {
        player.lastDamage = d;
        // Has to be saved before the assignment at the end overwrites the old health.
        player.prevHealth = player.health;
        player.hurtResistance = kDropResistanceTicks;
        applyArmor(player, d);
        player.hurtTime = player.maxHurtTime = kHurtTicks;
    } else if (d < 0) {
        player.hurtResistance = kRiseResistanceTicks;
    }
    // The server decides the health; the armour above only wears.
    player.health = value;
}

Result<void> handleServerPacket(RemoteGameState& remote, World& world, PlayerEntity* player,
                                const PacketRecord& packet) {
    // An empty answer means the packet is not an entity packet and goes on to the visitor.
    // Otherwise its result is final, including an error.
    if (auto handled = handleEntityPacket(remote, world, player, packet)) return *handled;
    // The branch is picked at compile time for each packet type. A type without a branch returns
    // kOk and changes nothing, so a new packet has to be added here to have an effect.
    return std::visit(
        [&]<typename P>(const P& p) -> Result<void> {
            if constexpr (std::is_same_v<P, ChatPacket>) {
                queueChat(remote, p.message);
            } else if constexpr (std::is_same_v<P, TimeUpdatePacket>) {
                world.time = p.time;
            } else if constexpr (std::is_same_v<P, SpawnPositionPacket>) {
                remote.spawnPoint = {p.x, p.y, p.z};
            } else if constexpr (std::is_same_v<P, HealthUpdatePacket>) {
                healthUpdate(remote, player, p);
            } else if constexpr (std::is_same_v<P, RespawnPacket>) {
                respawn(remote, player, p);
            } else if constexpr (std::is_same_v<P, PlayerPositionLookPacket>) {
                playerPositionLook(remote, player, p);
            } else if constexpr (std::is_same_v<P, UseBedPacket>) {
                useBed(remote, world, player, p);
            } else if constexpr (std::is_same_v<P, AnimationPacket>) {
                return animation(remote, world, player, p);
            } else if constexpr (std::is_same_v<P, PreChunkPacket>) {
                return preChunk(remote, world, p);
            } else if constexpr (std::is_same_v<P, MapChunkPacket>) {
                return mapChunk(remote, world, p);
            } else if constexpr (std::is_same_v<P, MultiBlockChangePacket>) {
                return multiBlockChange(world, p);
            } else if constexpr (std::is_same_v<P, BlockChangePacket>) {
                return setBlockRaw(world, p.x, p.y, p.z, p.blockId, p.metadata);
            } else if constexpr (std::is_same_v<P, BlockActionPacket>) {
                blockAction(world, p);
            } else if constexpr (std::is_same_v<P, ExplosionPacket>) {
                explosion(world, p);
            } else if constexpr (std::is_same_v<P, WorldEffectPacket>) {
                worldEffect(world, p);
            } else if constexpr (std::is_same_v<P, StateChangePacket>) {
                stateChange(remote, world, p);
            } else if constexpr (std::is_same_v<P, UpdateSignPacket>) {
                updateSign(world, p);
            } else if constexpr (std::is_same_v<P, MapDataPacket>) {
                return mapData(world, p);
            } else if constexpr (std::is_same_v<P, StatisticPacket>) {
                statistic(remote, p);
            } else if constexpr (kWindowPacket<P>) {
                windowPacket(remote, world, player, p);
            }
            return kOk;
        },
        packet);
}

} // namespace quarrow
