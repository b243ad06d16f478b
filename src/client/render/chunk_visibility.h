// Which 16-high sections of the meshed columns a frame can see. A line of
// sight from the eye runs straight, through cells that are not opaque cubes,
// so it crosses a chain of sections whose indices only grow (or only
// shrink) along each axis, entering and leaving each one through sides
// that an open region joins. A walk out from the eye's section along such
// chains, inside the frustum, reaches every section a line of sight can:
// the others show nothing and are left out. Columns not meshed count as
// open air. With the eye in an opaque cube, or so near one that the near
// plane cuts its faces, sight passes through the rock: nothing is left out;
// nor when a texture pack gives opaque cubes see-through texels.
#pragma once

#include <cstdint>
#include <memory_resource>
#include <span>
#include <vector>

#include "client/render/chunk_meshes.h"

namespace quarrow {

// An opaque cube this near the eye may be cut by the near plane (0.05).
inline constexpr double kEyeClearance = 0.1;

// Whether every texel of the tiles opaque cubes are drawn with passes the
// alpha test, in a terrain atlas (RGBA rows) of any size: a texture pack may
// make them see-through, and then an opaque cube hides nothing.
bool opaqueCubeTilesAreOpaque(std::span<const uint8_t> rgba, uint32_t width, uint32_t height);

// Past this many columns around the meshes the walk is not worth its grid:
// every section in the frustum counts as seen.
inline constexpr int64_t kMaxVisibilityColumns = 160 * 160;

class VisibleSections {
public:
    explicit VisibleSections(std::pmr::memory_resource* memory) : columns_(memory), entered_(memory), queue_(memory) {}

    // cubesHide: the atlas's opaque cubes are opaque (opaqueCubeTilesAreOpaque).
    void compute(const ChunkRenderState& state, World& world, const FrustumPlanes& frustum, Vec3 eye, bool cubesHide);
    bool visible(ChunkKey key, int section) const;
    // Sections seen, for the figures.
    size_t seenCount() const;

private:
    size_t index(int32_t cx, int sy, int32_t cz) const;
    bool inGrid(int32_t cx, int sy, int32_t cz) const;
    void enter(int32_t cx, int sy, int32_t cz, uint8_t side, const FrustumPlanes& frustum, Vec3 eye);

    bool everything_ = false;
    int32_t minX_ = 0, minZ_ = 0, width_ = 0, depth_ = 0;
    std::pmr::vector<const ChunkMeshEntry*> columns_;
    std::pmr::vector<uint8_t> entered_; // the sides lines of sight enter by; kStart for the eye's own
    std::pmr::vector<uint32_t> queue_;
};

} // namespace quarrow
