/*
 * Moves map pictures and the map id counter between the world's memory and tag files in its data
 * folder. Each stored record has one walk function that names its keys, and the same walk runs
 * with a reader or a writer, so both directions share one layout. A map is loaded into the world's
 * cache when first asked for, changed in place there, and written by saveMapData while its
 * modified flag is set. The counter is loaded on first use and written each time an id is taken. A
 * world without a folder does all this in memory only.
 */
#include "core/world/map_data.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <span>

#include "core/saturate.h"
#include "core/world/compression.h"
#include "core/world/file_io.h"
#include "core/world/tag.h"
#include "core/world/tag_fields.h"
#include "core/world/world.h"
#include "core/world/world_dir.h"

namespace quarrow {

namespace {

// Counts "data/" and ".dat" too, so the longest name that fits has 55 bytes.
constexpr size_t kMaxDataPath = 64;
constexpr uint8_t kNewMapScale = 3;

// Callers dereference worldDir once this holds, so both conditions are needed.
bool folderBacked(const World& world) { return world.fileBacked && world.worldDir != nullptr; }

// The stored map, in file order; each default is what a missing key reads as.
struct MapRecord {
    Dimension dimension = Dimension::Overworld;
    int32_t xCenter = 0, zCenter = 0;
    uint8_t scale = 0;
    int16_t width = 0, height = 0; // older files hold smaller pictures
    // A view, not a copy: the owner of the bytes must outlive the record. No value differs from an
    // empty array: without one, applyMapRecord leaves the picture as it was.
    std::optional<std::span<const uint8_t>> colors;
};

constexpr StoredAs<int8_t, Dimension> kMapDimension{
    [](Dimension d) { return dimensionCode(d); },
    [](int8_t code) -> std::optional<Dimension> { return dimensionFromCode(code); }};
// Only reading clamps: a stored 7 becomes 4 and a stored -1 becomes 0.
constexpr StoredAs<int8_t, uint8_t> kMapScale{
    [](uint8_t scale) { return static_cast<int8_t>(scale); },
    [](int8_t scale) -> std::optional<uint8_t> { return static_cast<uint8_t>(std::clamp<int>(scale, 0, 4)); }};

template <typename V> void walkMap(V& v, RecordOf<MapRecord> auto& r) {
    v("dimension", r.dimension, kMapDimension);
    v("xCenter", r.xCenter);
    v("zCenter", r.zCenter);
    v("scale", r.scale, kMapScale);
    v("width", r.width);
    v("height", r.height);
    v.bytes("colors", r.colors);
}

// The file holds the map under "data".
template <typename V> void walkMapFile(V& v, RecordOf<std::optional<MapRecord>> auto& r) {
    v.compound("data", r, [](auto& inner, auto& map) { walkMap(inner, map); });
}

// The id counter's file: the last id given out, -1 (the next is 0) when none.
struct IdCounts {
    int16_t lastMapId = -1;
};

template <typename V> void walkIdCounts(V& v, RecordOf<IdCounts> auto& r) { v("map", r.lastMapId); }

// Position, dimension and scale are replaced even when the record has no colours. A picture of
// another size is centred on the 128 by 128 grid, cropped where it is larger and surrounded by 0
// where it is smaller.
void applyMapRecord(MapData& map, const MapRecord& r) {
    map.dimension = r.dimension;
    map.xCenter = r.xCenter;
    map.zCenter = r.zCenter;
    map.scale = r.scale;
    if (!r.colors) return;
    const std::span<const uint8_t> colors = *r.colors;
    const size_t n = colors.size();
    const int16_t width = r.width, height = r.height;
    if (width == kMapSize && height == kMapSize) {
        // The smaller of the two sizes bounds the copy, so a short array fills only the start of
        // the picture and a long one cannot run past its end.
        std::copy_n(colors.begin(), std::min(n, map.colors.size()), map.colors.begin());
        return;
    }
    map.colors.fill(0);
    if (width < 1 || height < 1) return;
    // A 64 by 64 picture gets offsets of 32, so its first byte lands at index 32 * 128 + 32 =
    // 4128. A width of 256 gives -64, and only its columns 64 to 191 are kept.
    const int rowOffset = (kMapSize - height) / 2, columnOffset = (kMapSize - width) / 2;
    for (int row = 0; row < height; ++row) {
        const int y = rowOffset + row;
        if (y < 0 || y >= kMapSize) continue;
        for (int c = 0; c < width; ++c) {
            const int column = columnOffset + c;
            const size_t source = static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(c);
            // Source indexes only grow from here on, so the first one past the end means that
            // nothing is left to copy.
            if (source >= n) return;
            if (column < 0 || column >= kMapSize) continue;
            map.colors[static_cast<size_t>(y * kMapSize + column)] = colors[source];
        }
    }
}

} // namespace

Result<std::string> dataFilePath(std::string_view name) {
    std::string path = "data/" + std::string(name) + ".dat";
    if (path.size() > kMaxDataPath) return std::unexpected(Error::NoSpaceLeft);
    return path;
}

namespace {

constexpr std::string_view kDataFolder = "data";

// The "data" folder, opened (and made, for a write) without following a
// link; a refused folder or file is reported by its path in the world.
Result<FileHandle> openDataFolder(const WorldDir& dir, MakeFolder make) {
    // data() can serve as a C string because the view covers a whole literal; a view of part of a
    // string would not end in a null.
    auto folder = openFolderIn(dir.worldFolder.get(), kDataFolder.data(), make);
    if (!folder && folder.error() == Error::NotRegularFile) warnRefused(dir, std::string(kDataFolder));
    return folder;
}

// The file's name inside "data", bounded as its path is.
Result<std::string> dataFileName(std::string_view name) {
    auto path = dataFilePath(name);
    if (!path) return std::unexpected(path.error());
    // Drops "data/", slash included: "data/map_3.dat" becomes "map_3.dat".
    return path->substr(kDataFolder.size() + 1);
}

// Hands the result back unchanged, success or error; the warning is only a side effect.
template <typename T> Result<T> reportRefused(const WorldDir& dir, const std::string& file, Result<T> result) {
    if (!result && result.error() == Error::NotRegularFile) warnRefused(dir, std::string(kDataFolder) + "/" + file);
    return result;
}

} // namespace

// The name is checked before the folder is opened, so a name that is too long does not create the
// folder.
Result<void> writeDataFile(WorldDir& dir, std::string_view name, const Compound& root, Gzipped gzipped) {
    auto file = dataFileName(name);
    if (!file) return std::unexpected(file.error());
    auto folder = openDataFolder(dir, MakeFolder::Yes);
    if (!folder) return std::unexpected(folder.error());
    auto bytes = serializeRoot(root);
    if (!bytes) return std::unexpected(bytes.error());
    if (gzipped == Gzipped::Yes) {
        auto packed = compressBuffer(Container::Gzip, *bytes);
        if (!packed) return std::unexpected(packed.error());
        *bytes = std::move(*packed);
    }
    return reportRefused(dir, *file + ".tmp", replaceFile(folder->get(), file->c_str(), *bytes));
}

Result<Tag> readDataFile(WorldDir& dir, std::string_view name, Gzipped gzipped) {
    auto file = dataFileName(name);
    if (!file) return std::unexpected(file.error());
    auto folder = openDataFolder(dir, MakeFolder::No);
    if (!folder) return std::unexpected(folder.error());
    auto bytes = reportRefused(dir, *file, readWholeFile(folder->get(), file->c_str(), kMaxDataFileBytes));
    if (!bytes) return std::unexpected(bytes.error());
    if (gzipped == Gzipped::Yes) {
        // The read limit above bounds only the packed bytes; a small file can expand greatly, so
        // the unpacked size has its own cap.
        auto unpacked = decompressBuffer(Container::Gzip, *bytes, kStorageUnpackCap);
        if (!unpacked) return std::unexpected(unpacked.error());
        *bytes = std::move(*unpacked);
    }
    return readRootTag(*bytes);
}

// Ids from 32768 up come out negative: 65535 gives "map_-1".
std::string mapDataName(uint16_t mapId) { return "map_" + std::to_string(static_cast<int16_t>(mapId)); }

// Takes the compound found under "data", not the file's root. Missing keys overwrite the map with
// MapRecord's defaults, so a missing scale gives 0, not MapData's 3.
void readMapData(MapData& map, const Compound& data) {
    MapRecord r;
    CompoundReader reader(data);
    walkMap(reader, r);
    applyMapRecord(map, r);
}

// The cache keeps ownership. Each map has its own allocation, so the returned pointer survives
// later insertions and lasts until its entry is removed. A blank map is cached as well, so a
// failed read is not tried again.
Result<MapData*> getMapData(World& world, uint16_t mapId) {
    if (auto it = world.mapCache.find(mapId); it != world.mapCache.end()) return it->second.get();
    auto map = std::make_unique<MapData>();
    map->mapId = mapId;
    if (folderBacked(world)) {
        // A missing or damaged file gives a blank map.
        auto root = readDataFile(*world.worldDir, mapDataName(mapId), Gzipped::Yes);
        if (root && root->as<Compound>() != nullptr) {
            std::optional<MapRecord> stored;
            CompoundReader reader(*root->as<Compound>());
            walkMapFile(reader, stored);
            if (stored) applyMapRecord(*map, *stored);
        }
    }
    MapData* raw = map.get();
    world.mapCache.emplace(mapId, std::move(map));
    return raw;
}

// The size written is always 128 by 128, so a smaller picture from an older file is stored
// enlarged at its next save.
Compound mapDataCompound(const MapData& map) {
    const std::optional<MapRecord> stored = MapRecord{
        map.dimension, map.xCenter, map.zCenter, map.scale, kMapSize, kMapSize, std::span<const uint8_t>(map.colors)};
    Compound root;
    CompoundWriter writer(root);
    walkMapFile(writer, stored);
    return root;
}

// Returns success even when a write fails; the flag left set is the only trace.
Result<void> saveMapData(World& world) {
    if (!folderBacked(world)) return kOk;
    for (auto& [id, map] : world.mapCache) {
        if (!map->modified) continue;
        // A failed write leaves the map modified, to be written at the next save.
        if (writeDataFile(*world.worldDir, mapDataName(id), mapDataCompound(*map), Gzipped::Yes)) map->modified = false;
    }
    return kOk;
}

namespace {

void loadMapIdCounter(World& world) {
    if (world.mapIdsLoaded) return;
    world.nextMapId = 0;
    // Set before the read, so a missing or unreadable file leaves the counter at 0 and is not read
    // again.
    world.mapIdsLoaded = true;
    if (!folderBacked(world)) return;
    auto root = readDataFile(*world.worldDir, "idcounts", Gzipped::No);
    if (!root || root->as<Compound>() == nullptr) return;
    IdCounts counts;
    CompoundReader reader(*root->as<Compound>());
    walkIdCounts(reader, counts);
    // With no id given out, -1 becomes 65535, and adding 1 wraps to 0; a stored 41 gives 42.
    world.nextMapId = static_cast<uint16_t>(static_cast<uint16_t>(counts.lastMapId) + 1);
}

} // namespace

// May read the counter file but does not advance the count, so repeated calls give the same id
// until one is taken.
uint16_t peekNewMapId(World& world) {
    loadMapIdCounter(world);
    return world.nextMapId;
}

Result<uint16_t> takeNewMapId(World& world) {
    loadMapIdCounter(world);
    const uint16_t id = world.nextMapId;
    world.nextMapId = static_cast<uint16_t>(id + 1);
    if (folderBacked(world)) {
        // Stores the id being handed out, not the next one, because loading adds 1: after 42 is
        // taken, a reload continues at 43.
        const IdCounts counts{static_cast<int16_t>(id)};
        Compound root;
        CompoundWriter writer(root);
        walkIdCounts(writer, counts);
        (void)writeDataFile(*world.worldDir, "idcounts", root, Gzipped::No); // not reported: ids still count up
    }
    return id;
}

Result<uint16_t> startNewMap(World& world, Vec3 centre, Dimension dimension) {
    auto id = takeNewMapId(world);
    if (!id) return id;
    auto map = getMapData(world, *id);
    if (!map) return std::unexpected(map.error());
    MapData& data = **map;
    data.xCenter = floorToInt(centre.x);
    data.zCenter = floorToInt(centre.z);
    data.scale = kNewMapScale;
    data.dimension = dimension;
    // Without this saveMapData would skip the new map; at this point only the id counter has been
    // written.
    data.modified = true;
    return id;
}

} // namespace quarrow
