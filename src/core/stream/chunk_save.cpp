#include <algorithm>
#include <array>
#include <deque>
#include <optional>
#include <thread>
#include <vector>

#include "core/registry/block_table.h"
#include "core/blocks/tile_entity.h"
#include "core/work_pool.h"
#include "core/stream/chunk_record.h"
#include "core/stream/chunk_storage.h"
#include "core/world/compression.h"
#include "core/world/map_data.h"
#include "core/world/region_file.h"
#include "core/world/tag.h"
#include "core/world/world.h"
#include "core/world/world_dir.h"

namespace quarrow {

namespace {

// Records packed or being packed at once, at most: each holds a chunk's
// serialised record (about 80 KiB) and its packed copy.
constexpr size_t kMaxRecordsInFlight = 64;
constexpr size_t kChunkRecordReserve = 96 * 1024; // a serialised chunk is a little over 80 KiB

// The built-in kinds need no palette entry: their ids are the same everywhere.
std::vector<PaletteEntry> blockPalette(const Chunk& chunk) {
    std::array<bool, 256> present{};
    for (uint8_t id : chunk.blocks) present[id] = true;
    std::vector<PaletteEntry> palette;
    for (int id = kBlockKindCount; id < 256; ++id) {
        if (!present[static_cast<size_t>(id)]) continue;
        std::string_view name = blockInfo(static_cast<uint8_t>(id)).registryName;
        if (!name.empty()) palette.push_back({static_cast<uint8_t>(id), name});
    }
    return palette;
}

// A chunk's record as the owner leaves it for packing: serialised, not yet
// packed nor stored. The chunk's flags change only once it is stored.
struct SerialisedRecord {
    Chunk* chunk = nullptr;
    bool holdsAny = false;
    std::vector<uint8_t> bytes;
};

// The chunk's record, when it changed or holds (or held) entities or tile
// entities; none otherwise.
Result<std::optional<SerialisedRecord>> serialiseChunk(World& world, int32_t cx, int32_t cz) {
    Chunk* chunk = getChunk(world, cx, cz);
    if (chunk == nullptr) return std::optional<SerialisedRecord>();
    TagList entities{TagType::Compound, {}};
    if (world.entityStoreHook.present()) {
        if (auto r = world.entityStoreHook.writeEntities(cx, cz, entities.items); !r) return std::unexpected(r.error());
    }
    TagList tiles{TagType::Compound, {}};
    writeTileEntities(world, cx, cz, tiles);
    const bool holdsAny = !entities.items.empty() || !tiles.items.empty();
    if (!chunk->modified && !chunk->hadEntities && !holdsAny) return std::optional<SerialisedRecord>();

    const Compound root = buildChunkCompound(world, *chunk, std::move(entities), std::move(tiles));
    SerialisedRecord record{chunk, holdsAny, {}};
    record.bytes.reserve(kChunkRecordReserve);
    if (auto r = serializeRootInto(record.bytes, root); !r) return std::unexpected(r.error());
    return std::optional<SerialisedRecord>(std::move(record));
}

Result<std::vector<uint8_t>> packRecord(std::span<const uint8_t> bytes) { return compressBuffer(Container::Zlib, bytes); }

// Stores a packed record in its region file; the chunk then counts as saved.
Result<void> storeRecord(World& world, const SerialisedRecord& record, std::span<const uint8_t> packed) {
    if (auto lock = checkSessionLock(*world.worldDir); !lock) return lock;
    Chunk& chunk = *record.chunk;
    auto region = regionFileFor(*world.worldDir, chunk.cx, chunk.cz);
    if (!region) return std::unexpected(region.error());
    if (auto r = storeChunkData(**region, chunk.cx, chunk.cz, packed); !r) return r;
    chunk.modified = false;
    chunk.hadEntities = record.holdsAny;
    return kOk;
}

// A run of saves: the owner serialises each chunk, a pool packs the records,
// and the owner stores them in the order they were serialised, so the region
// files see the same writes in the same order as when each chunk is saved in
// turn. The pool starts with the second record; a run of one packs on the
// owner's thread.
class RecordRun {
public:
    explicit RecordRun(World& world) : world_(world) {}

    // True when the chunk needed a record; it is stored by the time finish returns.
    Result<bool> add(int32_t cx, int32_t cz) {
        auto serialised = serialiseChunk(world_, cx, cz);
        if (!serialised) return std::unexpected(serialised.error());
        if (!*serialised) return false;
        if (!pool_ && !first_) {
            first_ = std::move(*serialised);
            return true;
        }
        if (!pool_) {
            pool_.emplace(PackWork{}, saveThreads(), kMaxRecordsInFlight);
            if (auto r = submit(std::move(*first_)); !r) return std::unexpected(r.error());
            first_.reset();
        }
        if (auto r = submit(std::move(**serialised)); !r) return std::unexpected(r.error());
        while (!inFlight_.empty() && pool_->ready(inFlight_.front().sequence)) {
            if (auto r = storeFront(); !r) return std::unexpected(r.error());
        }
        return true;
    }

    // Stores every record not yet stored, in order.
    Result<void> finish() {
        if (first_) {
            auto packed = packRecord(first_->bytes);
            if (!packed) return std::unexpected(packed.error());
            if (auto r = storeRecord(world_, *first_, *packed); !r) return r;
            first_.reset();
        }
        while (!inFlight_.empty()) {
            if (auto r = storeFront(); !r) return r;
        }
        return kOk;
    }

private:
    struct PackWork {
        Result<std::vector<uint8_t>> operator()(uint64_t, const std::vector<uint8_t>& bytes) const {
            return packRecord(bytes);
        }
    };
    struct InFlight {
        uint64_t sequence;
        Chunk* chunk;
        bool holdsAny;
    };
    using PackPool = WorkPool<uint64_t, std::vector<uint8_t>, Result<std::vector<uint8_t>>, PackWork>;

    Result<void> submit(SerialisedRecord&& record) {
        // A full window stores its oldest record first; taking it packs it
        // here when no worker got to it.
        while (inFlight_.size() >= kMaxRecordsInFlight) {
            if (auto r = storeFront(); !r) return r;
        }
        const uint64_t sequence = nextSequence_++;
        inFlight_.push_back({sequence, record.chunk, record.holdsAny});
        const bool queued = pool_->request(sequence, std::move(record.bytes));
        QUARROW_CHECK(queued, "the pool holds the whole window");
        return kOk;
    }

    Result<void> storeFront() {
        const InFlight front = inFlight_.front();
        inFlight_.pop_front();
        std::optional<Result<std::vector<uint8_t>>> packed = pool_->take(front.sequence);
        QUARROW_CHECK(packed.has_value(), "every record in flight was asked for");
        if (!*packed) return std::unexpected(packed->error());
        return storeRecord(world_, SerialisedRecord{front.chunk, front.holdsAny, {}}, **packed);
    }

    World& world_;
    std::optional<SerialisedRecord> first_;
    std::optional<PackPool> pool_;
    std::deque<InFlight> inFlight_;
    uint64_t nextSequence_ = 0;
};

} // namespace

EntitySaveRun::EntitySaveRun(World& world) : world_(world) {
    if (world_.entityStoreHook.beginSaveRun) world_.entityStoreHook.beginSaveRun();
}

EntitySaveRun::~EntitySaveRun() {
    if (world_.entityStoreHook.endSaveRun) world_.entityStoreHook.endSaveRun();
}

Compound buildChunkCompound(World& world, const Chunk& chunk, TagList entities, TagList tileEntities) {
    const ChunkRecord<TagList*> record{
        .x = chunk.cx,
        .z = chunk.cz,
        .lastUpdate = world.time,
        .blocks = chunk.blocks,
        .metadata = chunk.metadata,
        .skyLight = chunk.skyLight,
        .blockLight = chunk.blockLight,
        .heightMap = chunk.heightMap,
        .populated = world.populatedChunks.contains(chunkKey(chunk.cx, chunk.cz)),
        .palette = blockPalette(chunk),
        .entities = &entities,
        .tileEntities = &tileEntities,
    };
    Compound root;
    CompoundWriter writer(root);
    walkChunkRoot(writer, record);
    return root;
}

Result<bool> saveChunk(World& world, int32_t cx, int32_t cz) {
    if (!world.fileBacked || world.worldDir == nullptr) return false;
    RecordRun run(world);
    auto added = run.add(cx, cz);
    if (!added || !*added) return added;
    if (auto r = run.finish(); !r) return std::unexpected(r.error());
    return true;
}

size_t saveThreads() {
    const size_t cores = std::thread::hardware_concurrency();
    return std::clamp<size_t>(cores > 1 ? cores - 1 : 1, 1, kMaxSaveThreads);
}

void queueChunksForSave(World& world) {
    world.saveQueue.clear();
    if (!world.fileBacked) return;
    world.saveQueue.reserve(world.chunks.size());
    for (const auto& [key, chunk] : world.chunks) world.saveQueue.push_back(key);
}

Result<void> saveAllChunks(World& world, size_t* written) {
    if (written != nullptr) *written = 0;
    if (!world.fileBacked || world.worldDir == nullptr) return kOk;
    EntitySaveRun entities(world);
    RecordRun run(world);
    size_t count = 0;
    for (const auto& [key, chunk] : world.chunks) {
        auto added = run.add(chunk->cx, chunk->cz);
        if (!added) return std::unexpected(added.error());
        count += *added ? 1 : 0;
    }
    if (auto r = run.finish(); !r) return r;
    world.saveQueue.clear();
    if (written != nullptr) *written = count;
    return kOk;
}

namespace {

// Takes keys from the end of the queue until `budget` records were written.
Result<void> drainQueue(World& world, int budget) {
    EntitySaveRun entities(world);
    RecordRun run(world);
    int written = 0;
    while (!world.saveQueue.empty() && written < budget) {
        const ChunkKey key = world.saveQueue.back();
        world.saveQueue.pop_back();
        auto saved = run.add(chunkKeyX(key), chunkKeyZ(key));
        if (!saved) return std::unexpected(saved.error());
        if (*saved) ++written;
    }
    return run.finish();
}

} // namespace

Result<void> saveWorldStep(World& world, SaveProgress& progress, const SaveLevelData& saveLevel) {
    if (!world.fileBacked || world.worldDir == nullptr) {
        progress.saving = false;
        return kOk;
    }
    if (progress.step == 0) {
        if (saveLevel) {
            if (auto r = saveLevel(); !r) return r;
        }
        queueChunksForSave(world);
    }
    ++progress.step;
    if (auto r = drainQueue(world, kChunksPerSaveStep); !r) return r;
    progress.saving = !world.saveQueue.empty();
    return kOk;
}

Result<void> autosaveWorld(World& world, const SaveLevelData& saveLevel) {
    if (!world.fileBacked || world.worldDir == nullptr) return kOk;
    if (auto r = saveMapData(world); !r) return r;
    if (saveLevel) {
        if (auto r = saveLevel(); !r) return r;
    }
    if (world.saveQueue.empty()) queueChunksForSave(world);
    return drainQueue(world, kChunksPerSaveStep);
}

} // namespace quarrow
