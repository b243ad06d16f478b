#include "core/world/map_data.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "core/world/compression.h"
#include "core/world/file_io.h"
#include "core/world/tag.h"
#include "core/world/world.h"
#include "core/world/world_dir.h"

namespace quarrow {

namespace {

constexpr size_t kMaxDataPath = 64;

bool folderBacked(const World& world) { return world.fileBacked && world.worldDir != nullptr; }

} // namespace

Result<std::string> dataFilePath(std::string_view name) {
    std::string path = "data/" + std::string(name) + ".dat";
    if (path.size() > kMaxDataPath) return std::unexpected(Error::NoSpaceLeft);
    return path;
}

Result<void> writeDataFile(WorldDir& dir, std::string_view name, const Compound& root, Gzipped gzipped) {
    if (mkdirat(dir.worldFolder.get(), "data", 0755) != 0 && errno != EEXIST) {
        return std::unexpected(errorFromErrno(errno, Error::WriteFailed));
    }
    auto bytes = serializeRoot(root);
    if (!bytes) return std::unexpected(bytes.error());
    if (gzipped == Gzipped::Yes) {
        auto packed = compressBuffer(Container::Gzip, *bytes);
        if (!packed) return std::unexpected(packed.error());
        *bytes = std::move(*packed);
    }
    auto path = dataFilePath(name);
    if (!path) return std::unexpected(path.error());
    return replaceFile(dir.worldFolder.get(), path->c_str(), *bytes);
}

Result<Tag> readDataFile(WorldDir& dir, std::string_view name, Gzipped gzipped) {
    auto path = dataFilePath(name);
    if (!path) return std::unexpected(path.error());
    auto bytes = readWholeFile(dir.worldFolder.get(), path->c_str(), kMaxDataFileBytes);
    if (!bytes) return std::unexpected(bytes.error());
    if (gzipped == Gzipped::Yes) {
        auto unpacked = decompressBuffer(Container::Gzip, *bytes, kStorageUnpackCap);
        if (!unpacked) return std::unexpected(unpacked.error());
        *bytes = std::move(*unpacked);
    }
    return readRootTag(*bytes);
}

std::string mapDataName(uint16_t mapId) { return "map_" + std::to_string(static_cast<int16_t>(mapId)); }

void readMapData(MapData& map, const Compound& data) {
    map.dimension = dimensionFromCode(data.getByte("dimension").value_or(0));
    map.xCenter = data.getInt("xCenter").value_or(0);
    map.zCenter = data.getInt("zCenter").value_or(0);
    map.scale = static_cast<uint8_t>(std::clamp<int>(data.getByte("scale").value_or(0), 0, 4));
    const int16_t width = data.getShort("width").value_or(0);
    const int16_t height = data.getShort("height").value_or(0);
    const std::vector<uint8_t>* colors = data.getByteArray("colors");
    if (colors == nullptr) return;
    const size_t n = colors->size();
    if (width == kMapSize && height == kMapSize) {
        std::copy_n(colors->begin(), std::min(n, map.colors.size()), map.colors.begin());
        return;
    }
    map.colors.fill(0);
    if (width < 1 || height < 1) return;
    const int rowOffset = (kMapSize - height) / 2, columnOffset = (kMapSize - width) / 2;
    for (int r = 0; r < height; ++r) {
        const int row = rowOffset + r;
        if (row < 0 || row >= kMapSize) continue;
        for (int c = 0; c < width; ++c) {
            const int column = columnOffset + c;
            const size_t source = static_cast<size_t>(r) * static_cast<size_t>(width) + static_cast<size_t>(c);
            if (source >= n) return;
            if (column < 0 || column >= kMapSize) continue;
            map.colors[static_cast<size_t>(row * kMapSize + column)] = (*colors)[source];
        }
    }
}

Result<MapData*> getMapData(World& world, uint16_t mapId) {
    if (auto it = world.mapCache.find(mapId); it != world.mapCache.end()) return it->second.get();
    auto map = std::make_unique<MapData>();
    map->mapId = mapId;
    if (folderBacked(world)) {
        // A missing or damaged file gives a blank map.
        auto root = readDataFile(*world.worldDir, mapDataName(mapId), Gzipped::Yes);
        if (root && root->as<Compound>() != nullptr) {
            if (const Compound* data = root->as<Compound>()->getCompound("data")) readMapData(*map, *data);
        }
    }
    MapData* raw = map.get();
    world.mapCache.emplace(mapId, std::move(map));
    return raw;
}

Compound mapDataCompound(const MapData& map) {
    Compound data;
    data.putByte("dimension", dimensionCode(map.dimension));
    data.putInt("xCenter", map.xCenter);
    data.putInt("zCenter", map.zCenter);
    data.putByte("scale", static_cast<int8_t>(map.scale));
    data.putShort("width", kMapSize);
    data.putShort("height", kMapSize);
    data.putByteArray("colors", map.colors);
    Compound root;
    root.put("data", Tag::compound(std::move(data)));
    return root;
}

Result<void> saveMapData(World& world) {
    if (!folderBacked(world)) return kOk;
    for (auto& [id, map] : world.mapCache) {
        if (!map->modified) continue;
        // A failed write leaves the map modified, to be written at the next save.
        if (writeDataFile(*world.worldDir, mapDataName(id), mapDataCompound(*map), Gzipped::Yes)) map->modified = false;
    }
    return kOk;
}

Result<uint16_t> takeNewMapId(World& world) {
    if (!world.mapIdsLoaded) {
        world.nextMapId = 0;
        world.mapIdsLoaded = true;
        if (folderBacked(world)) {
            auto root = readDataFile(*world.worldDir, "idcounts", Gzipped::No);
            if (root && root->as<Compound>() != nullptr) {
                if (auto last = root->as<Compound>()->getShort("map")) {
                    world.nextMapId = static_cast<uint16_t>(static_cast<uint16_t>(*last) + 1);
                }
            }
        }
    }
    const uint16_t id = world.nextMapId;
    world.nextMapId = static_cast<uint16_t>(id + 1);
    if (folderBacked(world)) {
        Compound root;
        root.putShort("map", static_cast<int16_t>(id));
        (void)writeDataFile(*world.worldDir, "idcounts", root, Gzipped::No); // not reported: ids still count up
    }
    return id;
}

} // namespace quarrow
