// A small world of hand-placed blocks for the mesher's tests, and the quads
// a builder holds read back as records: corners, texture tile, face and
// vertex colours.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "client/render/block_mesher.h"
#include "client/render/mesh.h"
#include "core/world/chunk.h"
#include "core/world/world.h"

namespace quarrow::test {

struct RecordedQuad {
    std::array<Float3, 4> corners;
    std::array<Float2, 4> uvs;
    std::array<std::array<uint8_t, 4>, 4> colors;
    int face = -1; // by the winding's normal; -1 for a quad along no axis
    int tile = -1; // the terrain tile its corner 0 lies in
};

inline int faceOfNormal(float nx, float ny, float nz) {
    const float ax = std::abs(nx), ay = std::abs(ny), az = std::abs(nz);
    if (ay > 0 && ax == 0 && az == 0) return ny < 0 ? 0 : 1;
    if (az > 0 && ax == 0 && ay == 0) return nz < 0 ? 2 : 3;
    if (ax > 0 && ay == 0 && az == 0) return nx < 0 ? 4 : 5;
    return -1;
}

inline std::vector<RecordedQuad> quadsOf(const MeshBuilder& builder) {
    std::vector<RecordedQuad> quads;
    for (size_t q = 0; q + 3 < builder.vertices.size(); q += 4) {
        RecordedQuad r;
        for (size_t i = 0; i < 4; ++i) {
            const Vertex& v = builder.vertices[q + i];
            r.corners[i] = {v.x, v.y, v.z};
            r.uvs[i] = {v.u, v.v};
            r.colors[i] = v.color;
        }
        const Float3 a = r.corners[0], b = r.corners[1], c = r.corners[2];
        const float e1x = b.x - a.x, e1y = b.y - a.y, e1z = b.z - a.z;
        const float e2x = c.x - a.x, e2y = c.y - a.y, e2z = c.z - a.z;
        r.face = faceOfNormal(e1y * e2z - e1z * e2y, e1z * e2x - e1x * e2z, e1x * e2y - e1y * e2x);
        const int column = static_cast<int>(std::lround(r.uvs[0].u * 16)) - 1;
        const int row = static_cast<int>(std::lround(r.uvs[0].v * 16)) - 1;
        r.tile = row * 16 + column;
        quads.push_back(r);
    }
    return quads;
}

inline std::vector<RecordedQuad> quadsOfFace(const std::vector<RecordedQuad>& quads, int face) {
    std::vector<RecordedQuad> out;
    for (const RecordedQuad& q : quads) {
        if (q.face == face) out.push_back(q);
    }
    return out;
}

// The vertex colour a light factor gives on white.
inline std::array<uint8_t, 4> litWhite(float factor) {
    const auto c = static_cast<uint8_t>(factor * (255.0f / 255.0f) * 255.0f);
    return {c, c, c, 255};
}

// Chunks of air with full sky light, made on demand.
class BlockWorld {
public:
    BlockWorld() = default;

    World& world() { return world_; }

    Chunk& chunk(int32_t cx, int32_t cz) {
        Chunk& c = getOrCreateChunk(world_, cx, cz);
        if (made_.insert(chunkKey(cx, cz)).second) c.skyLight.fill(0xFF);
        return c;
    }
    // The nine chunks around (cx, cz).
    void around(int32_t cx, int32_t cz) {
        for (int dx = -1; dx <= 1; ++dx) {
            for (int dz = -1; dz <= 1; ++dz) chunk(cx + dx, cz + dz);
        }
    }
    void set(BlockPos p, uint8_t id, uint8_t metadata = 0) {
        Chunk& c = chunk(p.x >> 4, p.z >> 4);
        c.setBlockId(blockIndexOf(p), id);
        setNibble(c.metadata, blockIndexOf(p), metadata);
    }
    void light(BlockPos p, uint8_t sky, uint8_t block) {
        Chunk& c = chunk(p.x >> 4, p.z >> 4);
        setNibble(c.skyLight, blockIndexOf(p), sky);
        setNibble(c.blockLight, blockIndexOf(p), block);
    }
    void skyLightEverywhere(uint8_t sky) {
        for (auto& [key, c] : world_.chunks) {
            const auto byte = static_cast<uint8_t>(sky | sky << 4);
            c->skyLight.fill(byte);
        }
    }

    // The block's quads, meshed alone into a builder of its own.
    std::vector<RecordedQuad> mesh(BlockPos p, const MeshSettings& settings = {}, const ColorMaps& maps = {},
                                   LightCache* lightCache = nullptr) {
        MeshBuilder builder;
        ChunkCache cache = buildChunkCache(world_, p.x >> 4, p.z >> 4);
        if (lightCache != nullptr) {
            lightCache->reset();
            cache.lightCache = lightCache;
        }
        const Chunk& c = chunk(p.x >> 4, p.z >> 4);
        const int index = blockIndexOf(p);
        meshBlock(builder, cache, c.blockAt(index), c.metadataAt(index), p,
                  {static_cast<float>(p.x & 15), static_cast<float>(p.y), static_cast<float>(p.z & 15)}, maps, 0.5, 0.5,
                  settings);
        return quadsOf(builder);
    }

private:
    World world_;
    std::unordered_set<ChunkKey> made_;
};

} // namespace quarrow::test
