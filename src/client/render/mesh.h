// Geometry on its way to the GPU: the one vertex format, the builder that
// collects quads and lines, and the GPU mesh an upload makes of it. Kept
// meshes (the sky, chunk columns) belong to their owner; everything else is
// one-shot: built in the frame arena, drawn once, then uploaded and deleted
// or written into a kept stream (the entity pass's).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory_resource>
#include <utility>
#include <vector>

#include "core/error.h"
#include "core/types.h"

namespace quarrow {

struct ShaderProgram;
struct FacingEye;
struct TexelOpacity;

struct Float2 {
    float u = 0, v = 0;
    friend constexpr bool operator==(const Float2&, const Float2&) = default;
};
struct Float3 {
    float x = 0, y = 0, z = 0;
    friend constexpr bool operator==(const Float3&, const Float3&) = default;
};

// Position, texture coordinates, then red, green, blue, alpha bytes. A
// colour given as one word is 0xAABBGGRR, so its bytes land in that order
// on a little-endian machine: 0x66000000 is black at alpha 0x66.
struct Vertex {
    float x, y, z;
    float u, v;
    std::array<uint8_t, 4> color;
};
static_assert(sizeof(Vertex) == 24);

inline constexpr std::array<uint8_t, 4> colorBytes(uint32_t word) {
    return {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word >> 16),
            static_cast<uint8_t>(word >> 24)};
}

// Vertices and 32-bit indices; a quad is two triangles. The lists take
// their memory from the resource given at construction: the frame arena for
// one-shot geometry, the heap for kept meshes.
struct MeshBuilder {
    explicit MeshBuilder(std::pmr::memory_resource* memory = std::pmr::get_default_resource())
        : vertices(memory), indices(memory) {}

    std::pmr::vector<Vertex> vertices;
    std::pmr::vector<uint32_t> indices;

    bool empty() const { return vertices.empty(); }
    // Keeps the capacity, for builders used again and again.
    void clear() {
        vertices.clear();
        indices.clear();
    }
};

// Four corners along the quad's outline: triangles (0, 1, 2) and (0, 2, 3).
void addQuad(MeshBuilder& builder, const std::array<Float3, 4>& positions, const std::array<Float2, 4>& uvs,
             const std::array<uint32_t, 4>& colors);
// Two vertices and two indices, for outlines drawn as GL_LINES.
void addLineSegment(MeshBuilder& builder, Float3 from, Float3 to, uint32_t color);

// A builder whose geometry is written relative to a camera position, so that
// far-off coordinates keep their precision as 32-bit floats.
struct ModelBatch {
    MeshBuilder builder;
    Vec3 camera;
    // Set for a batch drawn with culling off: a model box whose faces toward
    // this eye are opaque in this texture goes without its far faces. Only
    // a pixel exactly on its outline can change: the rasteriser's edge rule
    // may have given it to a far face and not to the near face beside it.
    const FacingEye* eye = nullptr;
    const TexelOpacity* opacity = nullptr;

    Float3 relative(Vec3 world) const {
        return {static_cast<float>(world.x - camera.x), static_cast<float>(world.y - camera.y),
                static_cast<float>(world.z - camera.z)};
    }
};

struct Mesh {
    uint32_t vertexArray = 0;
    uint32_t vertexBuffer = 0;
    uint32_t indexBuffer = 0;
    uint32_t indexCount = 0;
    uint32_t primitive = 0x0004; // GL_TRIANGLES
};

// One vertex array and two static buffers with the vertex format bound to
// attributes 0 (position), 1 (uv) and 2 (colour, normalised bytes).
Mesh uploadMesh(const MeshBuilder& builder);
void deleteMesh(Mesh& mesh);
void drawMesh(const Mesh& mesh);

// A kept vertex array and pair of buffers that one-shot geometry is written
// into, draw after draw: grown when a builder does not fit, otherwise
// overwritten in place, so no buffer is made, sized or freed per draw. The
// driver takes the vertices in at the draw, so the next write may follow.
struct StreamMesh {
    Mesh mesh;
    size_t vertexBytes = 0, indexBytes = 0; // what the buffers hold room for
};
void drawStreamed(StreamMesh& stream, const MeshBuilder& builder);
void deleteStreamMesh(StreamMesh& stream);

// The one-shot textured draw: the builder drawn once with the texture on
// unit 0, the alpha test at 0.1 (unless off), no fog, no tint and the
// identity transform. Model offset, blending and the depth state stay as
// the caller set them.
enum class AlphaTest : bool { Off, On };
void drawTexturedBuilder(const MeshBuilder& builder, const ShaderProgram& shader, uint32_t texture,
                         AlphaTest alphaTest = AlphaTest::On);

// A kept mesh built once on the heap, as the sky's.
template <typename Build> Result<Mesh> buildStaticMesh(Build&& build) {
    MeshBuilder builder;
    if (auto r = std::forward<Build>(build)(builder); !r) return std::unexpected(r.error());
    return uploadMesh(builder);
}

void bindTexture2d(uint32_t texture);

// Geometry made by `build(batch)` relative to the camera and drawn once with
// the texture bound; the caller has set program, uniforms and state. The
// builder's lists come from `memory` (the frame arena).
template <typename Build>
Result<void> drawCallbackMesh(std::pmr::memory_resource* memory, Vec3 camera, uint32_t texture, Build&& build) {
    ModelBatch batch{MeshBuilder(memory), camera};
    if (auto r = std::forward<Build>(build)(batch); !r) return std::unexpected(r.error());
    if (batch.builder.empty()) return kOk;
    bindTexture2d(texture);
    Mesh mesh = uploadMesh(batch.builder);
    drawMesh(mesh);
    deleteMesh(mesh);
    return kOk;
}

} // namespace quarrow
