// A stored chunk record, as found in a region file, fed to the chunk loader.
// The first byte is the record's compression byte; 0xFF means the rest is a
// bare tag stream that is packed here first, so the fuzzer reaches the
// checks behind the inflater. A load either succeeds or reports the chunk
// as not loaded; a failed load leaves no chunk, tile entity or entity behind.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "core/entity/chunk_entities.h"
#include "core/stream/chunk_storage.h"
#include "core/world/compression.h"
#include "core/world/tile_kinds.h"
#include "core/world/world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace quarrow;
    if (size < 1) return 0;
    std::span<const uint8_t> payload(data + 1, size - 1);
    uint8_t compression = data[0];
    std::vector<uint8_t> packed;
    if (compression == 0xFF) {
        auto p = compressBuffer(Container::Zlib, payload);
        if (!p) return 0;
        packed = std::move(*p);
        payload = packed;
        compression = 2;
    }
    World world;
    resetWorld(world);
    installEntityStoreHook(world);
    auto loaded = loadChunkRecord(world, 0, 0, compression, payload);
    if (!loaded) std::abort(); // damaged data is never reported as an error
    const EntityStore& s = world.entities;
    bool empty = world.chunks.empty() && s.mobs.empty() && s.items.empty() && s.arrows.empty() && s.paintings.empty() &&
                 s.boats.empty() && s.minecarts.empty();
    forEachTileKind([&](const auto& kind) { empty = empty && (world.*kind.map).empty(); });
    if (!*loaded && !empty) std::abort();
    if (*loaded && getChunk(world, 0, 0) == nullptr) std::abort();
    return 0;
}
