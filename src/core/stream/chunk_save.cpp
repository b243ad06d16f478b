#include <algorithm>
#include <array>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/blocks/tile_entity.h"
#include "core/log.h"
#include "core/registry/block_table.h"
#include "core/stream/chunk_record.h"
#include "core/stream/chunk_storage.h"
#include "core/work_pool.h"
#include "core/world/compression.h"
#include "core/world/map_data.h"
#include "core/world/region_file.h"
#include "core/world/tag.h"
#include "core/world/world.h"
#include "core/world/world_dir.h"

namespace quarrow {

namespace {

// Records are packed in batches, and this many batches are packed or being
// packed at once, at most: each record holds a chunk's serialised bytes
// (about 80 KiB) and its packed copy.
constexpr size_t kRecordsPerBatch = 8;
constexpr size_t kMaxBatchesInFlight = 16;
constexpr size_t kMaxRecordsInFlight = kRecordsPerBatch * (kMaxBatchesInFlight + 1);
constexpr size_t kChunkRecordReserve = 96 * 1024; // a serialised chunk is a little over 80 KiB

// The built-in kinds need no palette entry: their ids are the same everywhere.
std::vector<PaletteEntry> blockPalette(const Chunk& chunk) {
    std::vector<PaletteEntry> palette;
    // Most chunks hold built-in kinds alone; the highest id tells at once.
    uint8_t highest = 0;
    for (uint8_t id : chunk.blocks) highest = std::max(highest, id);
    if (highest < kBlockKindCount) return palette;
    std::array<bool, 256> present{};
    for (uint8_t id : chunk.blocks) present[id] = true;
    for (int id = kBlockKindCount; id < 256; ++id) {
        if (!present[static_cast<size_t>(id)]) continue;
        std::string_view name = blockInfo(static_cast<uint8_t>(id)).registryName;
        if (!name.empty()) palette.push_back({static_cast<uint8_t>(id), name});
    }
    return palette;
}

// The chunk as its record; the entity lists are the caller's.
ChunkRecord<TagList*> chunkRecordOf(const World& world, const Chunk& chunk, TagList& entities, TagList& tileEntities) {
    return ChunkRecord<TagList*>{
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
}

// A chunk whose record is serialised and not yet stored: its flags change
// only once the record is stored, and it stays changed when its cells were
// written again since (its version moved on).
struct RecordHead {
    Chunk* chunk = nullptr;
    int32_t cx = 0;
    int32_t cz = 0;
    uint32_t version = 0;
    bool holdsAny = false;
};

// The chunk's entity compounds in the order a record leaves them out: the
// highest rank first, and within a rank the last written first.
std::vector<size_t> leaveOutOrder(const World& world, const std::vector<Tag>& entities) {
    std::vector<int> ranks(entities.size(), 0);
    if (world.entityStoreHook.keepRank) {
        for (size_t i = 0; i < entities.size(); ++i) {
            const Compound* tag = entities[i].as<Compound>();
            if (tag != nullptr) ranks[i] = world.entityStoreHook.keepRank(*tag);
        }
    }
    std::vector<size_t> order(entities.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](size_t a, size_t b) { return ranks[a] != ranks[b] ? ranks[a] > ranks[b] : a > b; });
    return order;
}

// What a record left out of its chunk's entities: how many of each id.
struct LeftOut {
    size_t count = 0;
    std::map<std::string, size_t, std::less<>> ids;

    void add(const Tag& entity) {
        const Compound* tag = entity.as<Compound>();
        const std::string_view id = tag != nullptr ? tag->getString("id").value_or("?") : "?";
        auto it = ids.find(id);
        if (it == ids.end()) it = ids.emplace(std::string(id), 0).first;
        ++it->second;
        ++count;
    }
};

// Takes the marked compounds out, the others keeping their order.
void eraseMarked(std::vector<Tag>& entities, const std::vector<bool>& marked) {
    size_t kept = 0;
    for (size_t i = 0; i < entities.size(); ++i) {
        if (marked[i]) continue;
        if (kept != i) entities[kept] = std::move(entities[i]);
        ++kept;
    }
    entities.erase(entities.begin() + static_cast<std::ptrdiff_t>(kept), entities.end());
}

// Leaves out entities in leave-out order until their costs add up to
// `needed`; false, with nothing left out, when all of them do not.
template <typename Cost>
Result<bool> leaveOut(const World& world, std::vector<Tag>& entities, size_t needed, LeftOut& leftOut, Cost cost) {
    const std::vector<size_t> order = leaveOutOrder(world, entities);
    std::vector<bool> marked(entities.size(), false);
    size_t freed = 0, taken = 0;
    for (; taken < order.size() && freed < needed; ++taken) {
        auto c = cost(entities[order[taken]]);
        if (!c) return std::unexpected(c.error());
        freed += *c;
        marked[order[taken]] = true;
    }
    if (freed < needed) return false;
    for (size_t i = 0; i < taken; ++i) leftOut.add(entities[order[i]]);
    eraseMarked(entities, marked);
    return true;
}

void warnLeftOut(int32_t cx, int32_t cz, const LeftOut& leftOut, size_t total) {
    // Appended piece by piece: a chain of + starting from a literal trips a false overlap warning of GCC 12.
    std::string line = "chunk ";
    line += std::to_string(cx);
    line += ", ";
    line += std::to_string(cz);
    line += ": ";
    line += std::to_string(leftOut.count);
    line += " of its ";
    line += std::to_string(total);
    line += " entities were left out of its stored record, which holds at most ";
    line += std::to_string(kMaxEntitiesPerChunk);
    line += " entities and ";
    line += std::to_string(kStorageUnpackCap);
    line += " bytes:";
    for (const auto& [id, n] : leftOut.ids) {
        line += ' ';
        line += std::to_string(n);
        line += ' ';
        line += id;
    }
    logWarning(line);
}

// Serialises the chunk's record into `bytes` when it changed or holds (or
// held) entities or tile entities; none otherwise. The record is one the
// loader takes whole: when the chunk holds more entities than a record may,
// or more than its bytes may, the record leaves some out (blocks and tile
// entities always stay). A chunk whose blocks and tile entities alone are
// too much for a record writes none: its stored record stays as it was, and
// the chunk counts as changed, so it stays loaded.
Result<std::optional<RecordHead>> serialiseChunk(World& world, int32_t cx, int32_t cz, std::vector<uint8_t>& bytes) {
    Chunk* chunk = getChunk(world, cx, cz);
    if (chunk == nullptr) return std::optional<RecordHead>();
    TagList entities{TagType::Compound, {}};
    if (world.entityStoreHook.present()) {
        if (auto r = world.entityStoreHook.writeEntities(cx, cz, entities.items); !r) return std::unexpected(r.error());
    }
    TagList tiles{TagType::Compound, {}};
    writeTileEntities(world, cx, cz, tiles);
    const bool holdsAny = !entities.items.empty() || !tiles.items.empty();
    if (!chunk->modified && !chunk->hadEntities && !holdsAny) return std::optional<RecordHead>();

    const size_t total = entities.items.size();
    LeftOut leftOut;
    if (total > kMaxEntitiesPerChunk) {
        auto one = [](const Tag&) -> Result<size_t> { return 1; };
        if (auto r = leaveOut(world, entities.items, total - kMaxEntitiesPerChunk, leftOut, one); !r) {
            return std::unexpected(r.error());
        }
    }
    const ChunkRecord<TagList*> fields = chunkRecordOf(world, *chunk, entities, tiles);
    auto serialise = [&] { return streamRoot(bytes, fields, [](auto& v, auto& r) { walkChunkRoot(v, r); }); };
    if (auto r = serialise(); !r) return std::unexpected(r.error());
    if (bytes.size() > kStorageUnpackCap) {
        // A compound left out shortens the record by exactly its payload.
        std::vector<uint8_t> payload;
        auto size = [&](const Tag& entity) -> Result<size_t> {
            payload.clear();
            if (auto r = writeTagPayload(payload, entity); !r) return std::unexpected(r.error());
            return payload.size();
        };
        auto fitted = leaveOut(world, entities.items, bytes.size() - kStorageUnpackCap, leftOut, size);
        if (!fitted) return std::unexpected(fitted.error());
        if (*fitted) {
            if (auto r = serialise(); !r) return std::unexpected(r.error());
        }
        if (!*fitted || bytes.size() > kStorageUnpackCap) {
            logWarning("chunk " + std::to_string(cx) + ", " + std::to_string(cz) +
                       ": its blocks and tile entities alone exceed what a stored chunk may hold; its stored record "
                       "stays as it was and the chunk stays loaded");
            chunk->modified = true;
            return std::optional<RecordHead>();
        }
    }
    if (leftOut.count > 0) warnLeftOut(cx, cz, leftOut, total);
    return std::optional<RecordHead>(RecordHead{chunk, cx, cz, chunk->version, holdsAny});
}

Result<std::vector<uint8_t>> packRecord(std::span<const uint8_t> bytes) {
    return compressBuffer(Container::Zlib, bytes);
}

// Stores a packed record in its region file; the chunk then counts as saved
// unless its cells were written after the record was made. A record whose
// chunk left the world meanwhile is dropped: leaving saved it afresh.
Result<void> storeRecord(World& world, RecordHead head, std::span<const uint8_t> packed) {
    if (auto lock = checkSessionLock(*world.worldDir); !lock) return lock;
    if (getChunk(world, head.cx, head.cz) != head.chunk) return kOk;
    Chunk& chunk = *head.chunk;
    auto region = regionFileFor(*world.worldDir, chunk.cx, chunk.cz);
    if (!region) return std::unexpected(region.error());
    if (auto r = storeChunkData(**region, chunk.cx, chunk.cz, packed); !r) return r;
    if (chunk.version == head.version) chunk.modified = false;
    chunk.hadEntities = head.holdsAny;
    return kOk;
}

// The buffers records are serialised into, handed back by whichever thread
// lets go of one last: a fresh 80 KiB buffer for every chunk cost the owner
// more in page faults than serialising.
class BufferShelf {
public:
    std::vector<uint8_t> take() {
        std::lock_guard lock(mutex_);
        if (spare_.empty()) {
            std::vector<uint8_t> fresh;
            fresh.reserve(kChunkRecordReserve);
            return fresh;
        }
        std::vector<uint8_t> buffer = std::move(spare_.back());
        spare_.pop_back();
        return buffer;
    }
    void put(std::vector<uint8_t>&& buffer) {
        buffer.clear();
        std::lock_guard lock(mutex_);
        if (spare_.size() < kMaxRecordsInFlight) spare_.push_back(std::move(buffer));
    }

private:
    std::mutex mutex_;
    std::vector<std::vector<uint8_t>> spare_;
};

// What a run of saves does with a chunk that cannot be saved.
enum class OnChunkFailure : bool {
    Stop, // the error is the run's
    // The chunk is logged and left changed, and the run goes on, so that one
    // oversized chunk or a failing region file costs only that chunk. Only
    // another program holding the folder stops the run.
    SkipChunk,
};

} // namespace

// A run of saves: the owner serialises each chunk, a pool packs the records
// in batches, and the owner stores them in the order they were serialised,
// so the region files see the same writes in the same order as when each
// chunk is saved in turn. Batches keep the hand-overs between threads few;
// a run shorter than one batch packs on the owner's thread and starts no
// pool.
class RecordRun {
public:
    RecordRun(World& world, OnChunkFailure onFailure) : world_(world), onFailure_(onFailure) {}

    // True when the chunk needed a record; it is stored by the time finish returns.
    Result<bool> add(int32_t cx, int32_t cz) {
        Bytes bytes = shelf_.take();
        auto head = serialiseChunk(world_, cx, cz, bytes);
        if (!head || !*head) {
            shelf_.put(std::move(bytes));
            if (!head) {
                if (auto r = failed(cx, cz, head.error()); !r) return std::unexpected(r.error());
            }
            return false;
        }
        batch_.heads.push_back(**head);
        batch_.bytes.push_back(std::move(bytes));
        if (batch_.heads.size() == kRecordsPerBatch) {
            if (auto r = submitBatch(); !r) return std::unexpected(r.error());
        }
        return true;
    }

    // Hands the records serialised so far to the pool, which starts if it
    // has not.
    Result<void> submitAll() {
        if (batch_.heads.empty()) return kOk;
        return submitBatch();
    }

    // Stores, in order, the records whose batches are packed by now; packs
    // nothing on this thread.
    Result<void> storeReady() {
        if (!pool_) return kOk;
        for (auto& [sequence, records] : pool_->takeFinished()) packed_.emplace(sequence, std::move(records));
        while (!inFlight_.empty() && packed_.contains(inFlight_.front().sequence)) {
            if (auto r = storeFront(); !r) return r;
        }
        return kOk;
    }

    // Records serialised and not yet stored.
    size_t recordsInFlight() const {
        size_t n = batch_.heads.size();
        for (const InFlight& f : inFlight_) n += f.heads.size();
        return n;
    }

    // Stores every record not yet stored, in order.
    Result<void> finish() {
        if (!batch_.heads.empty()) {
            if (pool_) {
                if (auto r = submitBatch(); !r) return r;
            } else {
                for (size_t i = 0; i < batch_.heads.size(); ++i) {
                    if (auto r = store(batch_.heads[i], packRecord(batch_.bytes[i])); !r) return r;
                }
                batch_ = {};
            }
        }
        while (!inFlight_.empty()) {
            if (auto r = storeFront(); !r) return r;
        }
        return kOk;
    }

private:
    using Bytes = std::vector<uint8_t>;
    using Batch = std::vector<Bytes>;
    struct PackWork {
        std::vector<Result<Bytes>> operator()(uint64_t, const Batch& batch) const {
            std::vector<Result<Bytes>> packed;
            packed.reserve(batch.size());
            for (const Bytes& bytes : batch) packed.push_back(packRecord(bytes));
            return packed;
        }
    };
    // Puts a batch's buffers back on the shelf once no thread holds them.
    struct ToShelf {
        BufferShelf* shelf;
        void operator()(const Batch* batch) const {
            for (Bytes& bytes : *const_cast<Batch*>(batch)) shelf->put(std::move(bytes)); // made non-const here
            delete batch;
        }
    };
    struct Pending {
        std::vector<RecordHead> heads;
        Batch bytes;
    };
    struct InFlight {
        uint64_t sequence;
        std::vector<RecordHead> heads;
    };
    using PackPool = WorkPool<uint64_t, Batch, std::vector<Result<Bytes>>, PackWork>;

    Result<void> submitBatch() {
        if (!pool_) pool_.emplace(PackWork{}, saveThreads(), kMaxBatchesInFlight);
        // A full window stores its oldest batch first; taking it packs it
        // here when no worker got to it.
        while (inFlight_.size() >= kMaxBatchesInFlight) {
            if (auto r = storeFront(); !r) return r;
        }
        const uint64_t sequence = nextSequence_++;
        std::shared_ptr<const Batch> shared(new Batch(std::move(batch_.bytes)), ToShelf{&shelf_});
        inFlight_.push_back({sequence, std::move(batch_.heads)});
        batch_ = {};
        const bool queued = pool_->request(sequence, std::move(shared));
        QUARROW_CHECK(queued, "the pool holds the whole window");
        return kOk;
    }

    Result<void> storeFront() {
        const InFlight front = std::move(inFlight_.front());
        inFlight_.pop_front();
        std::optional<std::vector<Result<Bytes>>> packed;
        if (auto ready = packed_.find(front.sequence); ready != packed_.end()) {
            packed = std::move(ready->second);
            packed_.erase(ready);
        } else {
            packed = pool_->take(front.sequence);
        }
        QUARROW_CHECK(packed.has_value() && packed->size() == front.heads.size(),
                      "every batch in flight was asked for");
        for (size_t i = 0; i < front.heads.size(); ++i) {
            if (auto r = store(front.heads[i], (*packed)[i]); !r) return r;
        }
        return kOk;
    }

    Result<void> store(RecordHead head, const Result<Bytes>& packed) {
        if (!packed) return failed(head.cx, head.cz, packed.error());
        if (auto r = storeRecord(world_, head, *packed); !r) return failed(head.cx, head.cz, r.error());
        return kOk;
    }

    Result<void> failed(int32_t cx, int32_t cz, Error error) const {
        if (onFailure_ == OnChunkFailure::Stop || error == Error::SaveInUse) return std::unexpected(error);
        logWarning("chunk " + std::to_string(cx) + ", " + std::to_string(cz) +
                   " was not saved: " + std::string(errorName(error)));
        return kOk;
    }

    World& world_;
    OnChunkFailure onFailure_;
    BufferShelf shelf_; // before the pool: the pool's workers hand buffers back until it is gone
    Pending batch_;     // serialised, not yet handed to the pool
    std::optional<PackPool> pool_;
    std::deque<InFlight> inFlight_;
    uint64_t nextSequence_ = 0;
    std::map<uint64_t, std::vector<Result<Bytes>>> packed_; // finished batches not yet stored
};

EntitySaveRun::EntitySaveRun(World& world) : world_(world) {
    if (world_.entityStoreHook.beginSaveRun) world_.entityStoreHook.beginSaveRun();
}

EntitySaveRun::~EntitySaveRun() {
    if (world_.entityStoreHook.endSaveRun) world_.entityStoreHook.endSaveRun();
}

Compound buildChunkCompound(World& world, const Chunk& chunk, TagList entities, TagList tileEntities) {
    const ChunkRecord<TagList*> record = chunkRecordOf(world, chunk, entities, tileEntities);
    Compound root;
    CompoundWriter writer(root);
    walkChunkRoot(writer, record);
    return root;
}

Result<bool> saveChunk(World& world, int32_t cx, int32_t cz) {
    if (!world.fileBacked || world.worldDir == nullptr) return false;
    RecordRun run(world, OnChunkFailure::Stop);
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
    if (!world.fileBacked || world.worldDir == nullptr) {
        world.saveQueue.clear();
        return kOk;
    }
    EntitySaveRun entities(world);
    RecordRun run(world, OnChunkFailure::SkipChunk);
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

// Takes keys from the end of the queue until `budget` records were made.
Result<void> serialiseFromQueue(World& world, RecordRun& run, int budget) {
    EntitySaveRun entities(world);
    int written = 0;
    while (!world.saveQueue.empty() && written < budget) {
        const ChunkKey key = world.saveQueue.back();
        world.saveQueue.pop_back();
        auto saved = run.add(chunkKeyX(key), chunkKeyZ(key));
        if (!saved) return std::unexpected(saved.error());
        if (*saved) ++written;
    }
    return kOk;
}

Result<void> drainQueue(World& world, int budget) {
    RecordRun run(world, OnChunkFailure::SkipChunk);
    if (auto r = serialiseFromQueue(world, run, budget); !r) return r;
    return run.finish();
}

// Map data and level data, and the queue refilled once walked to its end.
Result<void> beginAutosave(World& world, const SaveLevelData& saveLevel) {
    if (auto r = saveMapData(world); !r) return r;
    if (saveLevel) {
        if (auto r = saveLevel(); !r) return r;
    }
    if (world.saveQueue.empty()) queueChunksForSave(world);
    return kOk;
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
    if (auto r = beginAutosave(world, saveLevel); !r) return r;
    return drainQueue(world, kChunksPerSaveStep);
}

AutosaveRun::AutosaveRun(World& world)
    : world_(world), run_(std::make_unique<RecordRun>(world, OnChunkFailure::SkipChunk)) {}

AutosaveRun::~AutosaveRun() = default;

Result<void> AutosaveRun::save(const SaveLevelData& saveLevel) {
    if (!world_.fileBacked || world_.worldDir == nullptr) return kOk;
    if (auto r = storeReady(); !r) return r;
    if (auto r = beginAutosave(world_, saveLevel); !r) return r;
    if (auto r = serialiseFromQueue(world_, *run_, kChunksPerSaveStep); !r) return r;
    return run_->submitAll();
}

Result<void> AutosaveRun::storeReady() { return run_->storeReady(); }

Result<void> AutosaveRun::finish() { return run_->finish(); }

size_t AutosaveRun::recordsInFlight() const { return run_->recordsInFlight(); }

} // namespace quarrow
