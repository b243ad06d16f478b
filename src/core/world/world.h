// One dimension of a world: the chunk map with its one-entry lookup cache and
// every list, map, counter, flag and listener slot the world code works on.
// All of it is owned by the thread that runs the world; nothing here locks.
// While that thread changes nothing, others may read, lookups included.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/error.h"
#include "core/random.h"
#include "core/records/entity_store.h"
#include "core/records/player_entity.h"
#include "core/records/tile_records.h"
#include "core/registry/item_stack.h"
#include "core/types.h"
#include "core/world/chunk.h"
#include "core/world/world_hooks.h"

namespace quarrow {

struct MapData;
struct TerrainGenerator;
struct WorldDir;

struct ScheduledTick {
    int64_t dueTick = 0;
    BlockPos pos;
    uint8_t blockId = 0;
    uint64_t sequence = 0; // order of queueing, which breaks ties of dueTick
};

// The pending block ticks, earliest due first and ties in the order they
// were queued: the order a stable sort by due tick gives, kept by a binary
// heap so that a tick costs the records it takes, not a sort of them all.
// Iteration visits every record in no particular order.
class ScheduledTickQueue {
public:
    void push(ScheduledTick tick) {
        tick.sequence = nextSequence_++;
        heap_.push_back(tick);
        std::push_heap(heap_.begin(), heap_.end(), later);
    }
    const ScheduledTick& top() const { return heap_.front(); }
    void pop() {
        std::pop_heap(heap_.begin(), heap_.end(), later);
        heap_.pop_back();
    }
    bool empty() const { return heap_.empty(); }
    size_t size() const { return heap_.size(); }
    void clear() { heap_.clear(); }
    void swap(ScheduledTickQueue& other) noexcept {
        heap_.swap(other.heap_);
        std::swap(nextSequence_, other.nextSequence_);
    }
    auto begin() const { return heap_.begin(); }
    auto end() const { return heap_.end(); }
    // A copy of every record in the order the ticks will run.
    std::vector<ScheduledTick> inRunOrder() const {
        std::vector<ScheduledTick> ticks = heap_;
        std::sort(ticks.begin(), ticks.end(),
                  [](const ScheduledTick& a, const ScheduledTick& b) { return later(b, a); });
        return ticks;
    }

private:
    static bool later(const ScheduledTick& a, const ScheduledTick& b) {
        return a.dueTick != b.dueTick ? a.dueTick > b.dueTick : a.sequence > b.sequence;
    }
    std::vector<ScheduledTick> heap_;
    uint64_t nextSequence_ = 0;
};

struct ScheduledTickKey {
    BlockPos pos;
    uint8_t blockId = 0;
    friend constexpr bool operator==(const ScheduledTickKey&, const ScheduledTickKey&) = default;
};
struct ScheduledTickKeyHash {
    size_t operator()(const ScheduledTickKey& k) const noexcept {
        return BlockPosHash{}(k.pos) ^ (static_cast<size_t>(k.blockId) * 0x9E3779B97F4A7C15ull);
    }
};

struct PendingDrop {
    BlockPos pos;
    ItemStack stack;
};

struct PendingFallingBlock {
    BlockPos pos;
    uint8_t blockId = 0;
};

struct PendingTnt {
    BlockPos pos;
    int32_t fuse = 0;
};

struct DispenserShot {
    BlockPos pos;
    int32_t dx = 0;
    int32_t dz = 0;
    ItemStack stack;
};

struct TorchBurnout {
    int64_t time = 0;
    BlockPos pos;
};

// A moving block's request to push the entities in its way, kept from the
// piston walk of the world tick until the end of the tile-entity step: the
// record after its step, the progress to use and the distance.
struct PistonPush {
    BlockPos pos;
    PistonMove move;
    float progress = 0;
    float amount = 0;
};

// The generator lives above the world records; the world only owns and frees
// it, through a deleter declared here and defined with the generator.
struct TerrainGeneratorDeleter {
    void operator()(TerrainGenerator* generator) const noexcept;
};
using TerrainGeneratorPtr = std::unique_ptr<TerrainGenerator, TerrainGeneratorDeleter>;

using ChunkMap = std::unordered_map<ChunkKey, std::unique_ptr<Chunk>>;

// Brightness of each light level; the ambient floor is higher in the nether.
std::array<float, 16> brightnessTable(Dimension dimension);

struct World {
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // Listener slots.
    BlockEventHook blockEventHook;
    WorldEventHook worldEventHook;
    SoundHook soundHook;
    RenderHook renderHook;
    EntityQueryHook entityQueryHook;
    EntityStoreHook entityStoreHook;

    // Chunks.
    ChunkMap chunks;
    // What the last lookup found. Lookups alone change it, so it is atomic:
    // a second thread may look chunks up while the map itself stays still.
    std::atomic<Chunk*> lastChunk{nullptr};
    std::unordered_set<ChunkKey> populatedChunks;

    // Scheduled block ticks.
    ScheduledTickQueue scheduledTicks;
    std::unordered_set<ScheduledTickKey, ScheduledTickKeyHash> scheduledTickSet;
    std::vector<ScheduledTick> dueTicks;
    // Instant-mode ticks nested too deep wait here for the outermost one.
    std::vector<ScheduledTick> deferredInstantTicks;
    uint32_t instantTickDepth = 0;
    // Likewise neighbour notifications of a chain of block changes.
    std::vector<PendingFallingBlock> deferredNotifications; // position and changed id
    uint32_t notifyDepth = 0;

    // Queued side effects of block changes, drained after each change batch.
    std::vector<BlockPos> changedPositions;
    std::vector<PendingDrop> pendingDrops;
    std::vector<PendingFallingBlock> pendingFallingBlocks;
    std::vector<PendingTnt> pendingTnt;
    std::vector<BlockPos> torchFizzPositions;
    std::vector<BlockPos> useFizzPositions;
    std::vector<DispenserShot> pendingDispenserShots;
    std::vector<TorchBurnout> torchBurnouts;  // oldest first
    std::vector<BlockPos> lightningPositions; // strikes decided this tick, made bolts at its end

    // Scratch lists of the world tick.
    std::vector<PistonPush> pistonPushes;
    std::vector<BlockPos> finishedPistonPositions;
    std::vector<BlockPos> dispenserScratch, spawnerScratch, noteScratch, jukeboxScratch, furnaceScratch, chestScratch;

    // Tile entities, one map per kind.
    TileMap<SpawnerTile> spawnerTiles;
    TileMap<PistonMove> pistonMoves;
    TileMap<DispenserTile> dispenserTiles;
    TileMap<FurnaceTile> furnaceTiles;
    TileMap<ChestTile> chestTiles;
    TileMap<SignTile> signTiles;
    TileMap<JukeboxTile> jukeboxTiles;
    TileMap<NoteBlockTile> noteBlockTiles;

    GameRandom random; // survives resetClientWorld

    // Storage.
    WorldDir* worldDir = nullptr; // not owned
    bool fileBacked = false;
    std::vector<ChunkKey> saveQueue;
    std::unordered_map<uint16_t, std::unique_ptr<MapData>> mapCache;
    uint16_t nextMapId = 0;
    bool mapIdsLoaded = false;

    // Time and weather.
    int64_t time = 0;
    uint64_t tickCount = 0;
    int32_t rainTimer = 0;
    int32_t thunderTimer = 0;
    float rainStrength = 0, previousRainStrength = 0;
    float thunderStrength = 0, previousThunderStrength = 0;
    uint32_t lightningFlash = 0;
    bool raining = false;
    bool thundering = false;
    std::array<float, 16> brightness;
    int32_t caveSoundCountdown = 0;
    uint32_t blockTickRandom = 0;

    Dimension dimension = Dimension::Overworld;

    // Flags.
    bool remote = false; // mirrors a server
    bool suppressNeighborUpdates = false;
    bool instantUpdates = false; // set only while a spring is placed during generation
    uint8_t skyDarkening = 0;    // 0..11
    uint8_t mobHurtFlag = 1;
    uint8_t difficulty = 2;

    TerrainGeneratorPtr generator;
    EntityStore entities;

    // The players in the world, the same players in the same order in all
    // three lists; only addPlayer and removePlayer change them. The world
    // holds a share of each record, so the borrowed pointers and the views'
    // names stay valid while a player is listed.
    std::vector<PlayerEntry> players;
    std::vector<PlayerEntity*> playerEntities;
    std::vector<PlayerView> playerViews; // refreshed by the world tick

    int32_t spawnX = 0, spawnY = 64, spawnZ = 0;
};

// Sounds and world events go through the world's hooks and are skipped when
// a hook is absent; callers draw a random pitch before calling, either way.
inline void playSound(World& world, std::string_view name, Vec3 at, float volume, float pitch) {
    if (world.soundHook.present()) world.soundHook.playSound(name, at, volume, pitch);
}
inline void worldEvent(World& world, uint32_t event, BlockPos p, int32_t data) {
    if (world.worldEventHook.present()) world.worldEventHook.worldEvent(event, p, data);
}

// The chunk or nullptr; never creates. Repeated lookups of one chunk skip the map.
inline Chunk* getChunk(World& world, int32_t cx, int32_t cz) {
    Chunk* last = world.lastChunk.load(std::memory_order_relaxed);
    if (last != nullptr && last->cx == cx && last->cz == cz) return last;
    auto it = world.chunks.find(chunkKey(cx, cz));
    if (it == world.chunks.end()) return nullptr;
    Chunk* found = it->second.get();
    world.lastChunk.store(found, std::memory_order_relaxed);
    return found;
}

// The chunk, created empty when not held.
Chunk& getOrCreateChunk(World& world, int32_t cx, int32_t cz);

// Takes the chunk out of the map, and out of the lookup cache with it; none held is no error.
void eraseChunk(World& world, ChunkKey key);

inline bool inHeightRange(int32_t y) { return static_cast<uint32_t>(y) < static_cast<uint32_t>(kWorldHeight); }

// Chunk of a block position, or nullptr outside y 0..127 or when not held.
inline Chunk* chunkAt(World& world, BlockPos p) {
    if (!inHeightRange(p.y)) return nullptr;
    return getChunk(world, p.x >> 4, p.z >> 4);
}

inline uint8_t blockIdAt(World& world, BlockPos p) {
    Chunk* c = chunkAt(world, p);
    return c ? c->blockAt(blockIndexOf(p)) : 0;
}

inline uint8_t blockMetadataAt(World& world, BlockPos p) {
    Chunk* c = chunkAt(world, p);
    return c ? c->metadataAt(blockIndexOf(p)) : 0;
}

// The block ids of the column at (x, z), heights 0 to 127 side by side, for
// scans that read whole columns; nullptr when its chunk is not held.
inline const uint8_t* blockColumnAt(World& world, int32_t x, int32_t z) {
    const Chunk* c = getChunk(world, x >> 4, z >> 4);
    return c != nullptr ? c->blocks.data() + blockIndexOf({x, 0, z}) : nullptr;
}

// The weather's strengths as the steps after the weather read them: the
// previous value plus its change since the previous tick.
inline float rainStrengthNow(const World& world) {
    return world.previousRainStrength + (world.rainStrength - world.previousRainStrength);
}
inline float thunderStrengthNow(const World& world) {
    return world.previousThunderStrength + (world.thunderStrength - world.previousThunderStrength);
}

// Frees chunks, lists, sets, tile maps and map data; clears the lookup cache
// so no later lookup can reach a freed chunk. Hooks, generator, entities and
// players are left to the caller.
void freeWorldContents(World& world);

// Rebuilds the world as empty for a new session: contents freed, presentation
// hooks cleared, the entity query hook installed, entity ids from 1; the world
// random continues its sequence. The entity storage hook belongs to the entity
// code above the world records and is left as it was.
void resetWorld(World& world);

// Enters a player into the world: it takes the next entity id, which is
// returned, and is appended, active, to the three player lists.
EntityId addPlayer(World& world, std::shared_ptr<PlayerEntity> player);

// Takes the player with the id out of the three lists, releasing the
// world's share of it; false when no listed player has the id.
bool removePlayer(World& world, EntityId id);

PlayerEntity* findPlayer(World& world, EntityId id);
const PlayerView* findPlayerView(const World& world, EntityId id);

bool anyEntityInBox(World& world, const Box& box, bool playersAndMobsOnly);
std::optional<Vec3> findNearestPlayer(World& world, Vec3 point, double radius);

} // namespace quarrow
