// A map item's picture and where it is centred, kept per map id in the
// world's cache and stored as "data/map_<id>.dat"; the id counter lives in
// "data/idcounts.dat".
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/types.h"

namespace quarrow {

class Compound;
class Tag;
struct World;
struct WorldDir;

inline constexpr int kMapSize = 128;
inline constexpr size_t kMaxDataFileBytes = 1u << 20;

// A marker on the picture; filled and drawn outside the storage code.
struct MapDecoration {
    uint8_t kind = 0;
    int8_t x = 0;
    int8_t z = 0;
    uint8_t rotation = 0;
};

struct MapData {
    std::vector<MapDecoration> decorations;
    int32_t xCenter = 0;
    int32_t zCenter = 0;
    int32_t updateCounter = 0;
    uint16_t mapId = 0;
    Dimension dimension = Dimension::Overworld;
    uint8_t scale = 3;                                 // 0..4
    std::array<uint8_t, kMapSize * kMapSize> colors{}; // row * 128 + column
    bool modified = false;
};

// "data/" + name + ".dat"; NoSpaceLeft beyond 64 bytes.
Result<std::string> dataFilePath(std::string_view name);
enum class Gzipped : bool { No, Yes };

// Written through a temporary file and a rename: a failed write keeps the old file.
Result<void> writeDataFile(WorldDir& dir, std::string_view name, const Compound& root, Gzipped gzipped);
Result<Tag> readDataFile(WorldDir& dir, std::string_view name, Gzipped gzipped);

// "map_" and the id as a signed 16-bit number.
std::string mapDataName(uint16_t mapId);

Result<MapData*> getMapData(World& world, uint16_t mapId);
void readMapData(MapData& map, const Compound& data);
Compound mapDataCompound(const MapData& map);
Result<void> saveMapData(World& world);

// The next map id; the counter file keeps the last one handed out.
Result<uint16_t> takeNewMapId(World& world);
// The id takeNewMapId hands out next, not taken: a click that may or may
// not make a map learns the id first and takes it only for a map made.
uint16_t peekNewMapId(World& world);

// A newly crafted map: takes the next id and starts its record, centred on
// the block column at the point, scale 3, in the dimension.
Result<uint16_t> startNewMap(World& world, Vec3 centre, Dimension dimension);

} // namespace quarrow
