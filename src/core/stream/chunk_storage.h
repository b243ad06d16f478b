// Chunks to and from their region files: the chunk compound, the save queue
// with the incremental and periodic saves, and loading a stored chunk in
// place of generating it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "core/error.h"

namespace quarrow {

class Compound;
struct Chunk;
struct TagList;
struct World;

inline constexpr int kChunksPerSaveStep = 24; // chunk records written per frame or autosave
// Stored entities read per chunk; a damaged or hostile save must not fill the
// world with entities, and no chunk of play holds this many. A record never
// holds more: the save leaves the rest out.
inline constexpr size_t kMaxEntitiesPerChunk = 4096;

// While one lives, the world's entity storage sorts its entities by chunk
// once and each chunk save takes its own, so a run of saves costs time linear
// in the entities. The entities must not change while it lives.
class EntitySaveRun {
public:
    explicit EntitySaveRun(World& world);
    ~EntitySaveRun();
    EntitySaveRun(const EntitySaveRun&) = delete;
    EntitySaveRun& operator=(const EntitySaveRun&) = delete;

private:
    World& world_;
};

// The root compound of a stored chunk, "Level" keys in file order.
Compound buildChunkCompound(World& world, const Chunk& chunk, TagList entities, TagList tileEntities);

// Writes the chunk when it changed or holds (or held) entities or tile
// entities. True when a record was written.
//
// Every record written is one the load takes whole: entities past
// kMaxEntitiesPerChunk, or past what fits the kStorageUnpackCap bytes a
// record unpacks to, are left out, those of the highest keep rank
// (EntityStoreHook::keepRank) first, with a warning; blocks and tile
// entities always stay. A chunk whose blocks and tile entities alone do not
// fit is not written (its stored record stays) and stays changed.
Result<bool> saveChunk(World& world, int32_t cx, int32_t cz);

// Replaces the save queue by the keys of every loaded chunk.
void queueChunksForSave(World& world);

// Every loaded chunk, then the queue is emptied; `written`, when given, is
// set to the records written.
//
// A run of saves (this, an autosave step, a save step) passes over a chunk
// it cannot save (ChunkTooLarge, a failing read or write): a warning names
// the chunk, which stays changed, and the others are still saved. Only
// SaveInUse, another program holding the folder, stops the run.
//
// A run of saves (this, an autosave step, a save step) serialises each chunk
// on the calling thread, packs the records in batches on a pool of
// saveThreads() workers (a run shorter than a batch packs them itself), and
// stores them on the calling thread in the order the chunks were
// serialised: the region files see the writes of saving each chunk in turn.
// It returns once every record is stored.
Result<void> saveAllChunks(World& world, size_t* written = nullptr);

// The most worker threads a run of saves packs on: packing eight records
// while the owner serialises and stores others keeps up with it, and more
// threads only crowd a busy processor.
inline constexpr size_t kMaxSaveThreads = 8;

// Worker threads a run of saves packs on: one fewer than the processor's
// cores, at least one, at most kMaxSaveThreads.
size_t saveThreads();

using SaveLevelData = std::function<Result<void>()>;

// The state of the incremental save shown while the pause menu is open.
struct SaveProgress {
    uint32_t step = 0; // set to 0 whenever the pause menu opens
    bool saving = false;
};

// One step: the level data and a fresh queue at the first step, then up to
// 24 written chunks per step.
Result<void> saveWorldStep(World& world, SaveProgress& progress, const SaveLevelData& saveLevel);

// The periodic save: map data, level data, then up to 24 written chunks.
// The queue is refilled only once it has been walked to its end, so every
// chunk is reached even when those that hold entities write at every pass.
Result<void> autosaveWorld(World& world, const SaveLevelData& saveLevel);

class RecordRun;

// The periodic save of autosaveWorld, with the same chunks in the same
// order, whose records are packed on worker threads while play goes on: save
// serialises them on the calling thread (nothing else reads the world) and
// later calls store those packed by then, in the order they were made. A
// chunk written again after its record was made stays changed. Records in
// flight must be stored (finish) before any other save of the world's chunks,
// which they would otherwise overwrite; dropping the run instead loses
// nothing, as their chunks still count as changed.
class AutosaveRun {
public:
    explicit AutosaveRun(World& world);
    ~AutosaveRun();
    AutosaveRun(const AutosaveRun&) = delete;
    AutosaveRun& operator=(const AutosaveRun&) = delete;

    // Stores what is ready, then map data, level data and up to 24 records
    // made and handed to the workers.
    Result<void> save(const SaveLevelData& saveLevel);
    // Stores the records packed by now; never packs one itself.
    Result<void> storeReady();
    // Stores every record in flight, packing here those no worker got to.
    Result<void> finish();
    size_t recordsInFlight() const;

private:
    World& world_;
    std::unique_ptr<RecordRun> run_;
};

// Saves chunk (cx, cz) and takes it out of the world with its tile
// entities, so that a world whose players roam does not keep every chunk it
// ever held; the entities stored with it leave the world too. True when it
// was unloaded; false when it stays: not loaded, the world is not
// file-backed, a player, a ridden minecart or an entity that is never
// stored stands in it, or no record can hold it.
Result<bool> unloadChunk(World& world, int32_t cx, int32_t cz);

// Loads chunk (cx, cz) from its region file into the world. False when it
// was never stored, or when its record is damaged (a warning names the
// chunk; the caller generates it). An I/O error or lack of memory is an
// error: nothing is generated in its place and the record stays as it is.
// A record keeps no climate: the chunk's stays 0.5 until the provider
// (loadStoredChunk) computes it.
Result<bool> loadChunk(World& world, int32_t cx, int32_t cz);

// The same from a record already read: its compression byte and payload.
Result<bool> loadChunkRecord(World& world, int32_t cx, int32_t cz, uint8_t compression,
                             std::span<const uint8_t> payload);

} // namespace quarrow
