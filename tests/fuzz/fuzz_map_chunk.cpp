// A server's chunk packets as a client reads them back into its chunks. The
// first byte picks what the rest is: 0 a mapChunk's fields, 1 the same with
// its data packed here first (so the fuzzer reaches what lies behind the
// inflater), 2 a multiBlockChange's fields. A region outside its chunk and
// cells of the wrong size must be refused; whatever is written must read
// back as the same cells, and every packed position must pack again into
// itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

#include "core/world/chunk.h"
#include "core/world/compression.h"
#include "net/chunk_payload.h"
#include "net/packet_codec.h"

using namespace quarrow;

namespace {

void readMapChunk(MapChunkPacket& packet, bool packHere) {
    if (packHere) {
        auto data = compressBuffer(Container::Zlib, packet.data);
        if (!data) std::abort();
        packet.data = std::move(*data);
    }
    auto target = mapChunkTarget(packet);
    if (!target) return;
    const ChunkArea& a = target->area;
    if (a.x < 0 || a.y < 0 || a.z < 0 || a.x + a.sizeX > 16 || a.y + a.sizeY > kWorldHeight || a.z + a.sizeZ > 16 ||
        a.sizeX <= 0 || a.sizeY <= 0 || a.sizeZ <= 0 || a.y % 2 != 0 || a.sizeY % 2 != 0) {
        std::abort();
    }
    auto cells = inflateMapChunk(packet, a);
    if (!cells) return;
    if (cells->size() != areaCellBytes(a)) std::abort();
    static const auto chunk = std::make_unique<Chunk>(0, 0);
    writeMapChunkCells(*cells, a, *chunk);
    if (regionCells(*chunk, a) != *cells) std::abort();
}

void readBlockChanges(const MultiBlockChangePacket& packet) {
    for (const uint16_t p : packet.positions) {
        const BlockPos at = unpackPosition(packet.chunkX, packet.chunkZ, p);
        if (packPosition(at.x & 15, at.y, at.z & 15) != p) std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    ByteReader in(std::span(data + 1, size - 1));
    if (data[0] == 2) {
        auto record = decodePacket(in, PacketId::MultiBlockChange);
        if (record) readBlockChanges(std::get<MultiBlockChangePacket>(*record));
        return 0;
    }
    auto record = decodePacket(in, PacketId::MapChunk);
    if (record) readMapChunk(std::get<MapChunkPacket>(*record), data[0] == 1);
    return 0;
}
