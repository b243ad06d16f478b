/*
 * Manages the lifetime of a World's contents: creating and dropping chunks, emptying the world or
 * resetting it to defaults, and adding or removing players. It also answers two spatial queries,
 * whether an entity overlaps a box and which active player is nearest to a point; resetWorld
 * installs both as hooks. Players are kept in three lists matched by index, so code that adds,
 * removes or clears players changes all three together. Raw pointers into owned data, such as
 * lastChunk, are dropped before the data they point to.
 */
#include "core/world/world.h"

#include <algorithm>
#include <cstdlib>

#include "core/log.h"
#include "core/records/player_entity.h"
#include "core/world/map_data.h"
#include "core/world/tile_kinds.h"

namespace quarrow {

// Maps light levels 0 to 15 to brightness along a curve that rises slowly at first. With ambient
// 0.05, level 0 gives 0.05, level 8 gives about 0.26 (f is 7/15, so 0.533 / 2.4 * 0.95 + 0.05) and
// level 15 gives 1.
std::array<float, 16> brightnessTable(Dimension dimension) {
    const float ambient = dimension == Dimension::Nether ? 0.1f : 0.05f;
    std::array<float, 16> table{};
    for (int i = 0; i < 16; ++i) {
        float f = 1.0f - static_cast<float>(i) / 15.0f;
        table[i] = (1.0f - f) / (f * 3.0f + 1.0f) * (1.0f - ambient) + ambient;
    }
    return table;
}

World::World() : brightness(brightnessTable(Dimension::Overworld)) {}
World::~World() = default;

Chunk& getOrCreateChunk(World& world, int32_t cx, int32_t cz) {
    // One lookup serves both cases: a new key gets an empty slot, filled just below, while an
    // existing chunk is left untouched.
    auto [it, inserted] = world.chunks.try_emplace(chunkKey(cx, cz));
    if (inserted) it->second = std::make_unique<Chunk>(cx, cz);
    return *it->second;
}

namespace {

// Frees a container's storage, not just its elements.
template <typename Container> void release(Container& c) {
    // clear() may keep a vector's capacity; after the swap the old storage belongs to this local
    // and goes when the function returns.
    Container empty;
    c.swap(empty);
}

} // namespace

void eraseChunk(World& world, ChunkKey key) {
    const auto it = world.chunks.find(key);
    if (it == world.chunks.end()) return;
    // Compared while the chunk still exists; otherwise lastChunk would dangle after the erase.
    if (world.lastChunk == it->second.get()) world.lastChunk = nullptr;
    world.chunks.erase(it);
}

// Leaves players, entities, hooks and plain settings alone; resetWorld handles those.
void freeWorldContents(World& world) {
    world.lastChunk = nullptr;
    release(world.chunks);
    release(world.populatedChunks);
    release(world.scheduledTicks);
    release(world.scheduledTickSet);
    release(world.dueTicks);
    release(world.changedPositions);
    release(world.pendingDrops);
    release(world.pendingFallingBlocks);
    release(world.pendingTnt);
    release(world.torchFizzPositions);
    release(world.useFizzPositions);
    release(world.pendingDispenserShots);
    release(world.torchBurnouts);
    release(world.lightningPositions);
    release(world.pistonPushes);
    release(world.finishedPistonPositions);
    release(world.dispenserScratch);
    release(world.spawnerScratch);
    release(world.noteScratch);
    release(world.jukeboxScratch);
    release(world.furnaceScratch);
    release(world.chestScratch);
    release(world.saveQueue);
    forEachTileKind([&](const auto& kind) { release(world.*kind.map); });
    release(world.mapCache);
}

void resetWorld(World& world) {
    GameRandom saved = world.random;
    freeWorldContents(world);
    world.blockEventHook = {};
    world.worldEventHook = {};
    world.soundHook = {};
    world.renderHook = {};
    world.worldDir = nullptr;
    world.fileBacked = false;
    world.time = 0;
    world.rainTimer = world.thunderTimer = 0;
    world.rainStrength = world.previousRainStrength = 0;
    world.thunderStrength = world.previousThunderStrength = 0;
    world.lightningFlash = 0;
    world.raining = world.thundering = false;
    world.caveSoundCountdown = 0;
    world.blockTickRandom = 0;
    world.nextMapId = 0;
    world.mapIdsLoaded = false;
    world.brightness = brightnessTable(Dimension::Overworld);
    world.dimension = Dimension::Overworld;
    world.remote = false;
    world.suppressNeighborUpdates = false;
    world.instantUpdates = false;
    world.skyDarkening = 0;
    world.mobHurtFlag = 1;
    world.difficulty = 2;
    world.random = saved; // the random sequence continues across resets
    freeEntityStore(world.entities);
    world.players.clear();
    world.playerEntities.clear();
    world.playerViews.clear();
    // The hooks keep this raw address, so the World must stay where it is for as long as they can
    // be called.
    World* self = &world;
    world.entityQueryHook.anyEntityInBox = [self](const Box& box, bool playersAndMobsOnly) {
        return anyEntityInBox(*self, box, playersAndMobsOnly);
    };
    world.entityQueryHook.findNearestPlayer = [self](Vec3 point, double radius) {
        return findNearestPlayer(*self, point, radius);
    };
}

EntityId addPlayer(World& world, std::shared_ptr<PlayerEntity> player) {
    if (player == nullptr) {
        logError("a player entered a world without its record");
        std::abort();
    }
    // The reference stays good after the shared_ptr is moved into the list below, since moving it
    // does not move the record.
    PlayerEntity& record = *player;
    record.base.entityId = world.entities.takeEntityId();
    PlayerView view;
    refreshPlayerView(view, record);
    // The three pushes give the player the same index in each list, which removePlayer relies on.
    world.players.push_back({std::move(player), true});
    world.playerEntities.push_back(&record);
    world.playerViews.push_back(view);
    return record.base.entityId;
}

// Returns false, changing nothing, when no player has the id.
bool removePlayer(World& world, EntityId id) {
    for (size_t i = 0; i < world.players.size(); ++i) {
        if (world.players[i].player->base.entityId != id) continue;
        const auto at = static_cast<std::ptrdiff_t>(i);
        for (MinecartEntity& cart : world.entities.minecarts) {
            if (cart.riderId == id) cart.riderId = 0; // the seat is free again
        }
        world.playerViews.erase(world.playerViews.begin() + at);
        world.playerEntities.erase(world.playerEntities.begin() + at);
        world.players.erase(world.players.begin() + at); // last: the record may end here
        return true;
    }
    return false;
}

PlayerEntity* findPlayer(World& world, EntityId id) { return findPlayer(world.playerEntities, id); }

const PlayerView* findPlayerView(const World& world, EntityId id) { return findPlayerView(world.playerViews, id); }

namespace {

// For lists whose elements hold their base directly; players and mobs are reached through a
// pointer and have their own loops.
template <typename List> bool anyInList(const List& list, const Box& box) {
    for (const auto& e : list) {
        if (box.intersects(e.base.box())) return true;
    }
    return false;
}

} // namespace

bool anyEntityInBox(World& world, const Box& box, bool playersAndMobsOnly) {
    for (const PlayerEntry& entry : world.players) {
        if (entry.active && box.intersects(entry.player->base.box())) return true;
    }
    for (const MobEntry& m : world.entities.mobs) {
        if (box.intersects(m.mob->base.box())) return true;
    }
    if (playersAndMobsOnly) return false;
    const EntityStore& s = world.entities;
    return anyInList(s.items, box) || anyInList(s.arrows, box) || anyInList(s.fireballs, box) ||
           anyInList(s.throwables, box) || anyInList(s.boats, box) || anyInList(s.minecarts, box);
}

// Returns the eye position, not the feet, or nothing when no active player is in range. Distances
// are compared squared: radius 16 starts best at 256, an eye 10 away lowers it to 100, and a later
// one 12 away (144) is passed over.
std::optional<Vec3> findNearestPlayer(World& world, Vec3 point, double radius) {
    double best = radius * radius;
    std::optional<Vec3> result;
    for (const PlayerEntry& entry : world.players) {
        if (!entry.active) continue;
        const PlayerEntity& p = *entry.player;
        Vec3 eye{p.base.pos.x, p.base.pos.y + kPlayerEyeHeight - p.stepOffset, p.base.pos.z};
        double dx = point.x - eye.x, dy = point.y - eye.y, dz = point.z - eye.z;
        double d = dx * dx + dy * dy + dz * dz;
        // Strictly less, so an eye exactly at the radius is not found and the earlier player wins
        // a tie.
        if (d < best) {
            best = d;
            result = eye;
        }
    }
    return result;
}

} // namespace quarrow
