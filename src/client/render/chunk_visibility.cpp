/*
 * Decides which sections of the meshed columns the eye may see by walking a grid of them breadth
 * first. compute lays the grid over the rectangle of columns that have meshes, seeds the queue
 * from the eye's section or from the top or bottom layer, and passes from section to section
 * through joined sides. enter is the one gate for neighbours: it tests the frustum, records the
 * side in entered_ and queues the section. visible and seenCount only read what the last compute
 * left, so compute has to run first for each new view.
 */
#include "client/render/chunk_visibility.h"

#include <algorithm>
#include <cmath>

#include "client/render/chunk_layout.h"
#include "core/registry/block_table.h"
#include "core/world/world.h"

namespace quarrow {

namespace {

// Bit 7 stays clear of bits 0 to 5, which stand for the six sides.
constexpr uint8_t kStart = 0x80;
// Opposite sides sit in pairs (0/1, 2/3, 4/5), so side ^ 1 is the facing side: leaving by 5 (+x)
// enters the neighbour by 4 (-x).
constexpr int kSideStep[6][3] = {{0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}, {-1, 0, 0}, {1, 0, 0}};

// Rounds down rather than toward zero, so -1 lands in section -1 and not 0. It also serves x and
// z, as a section is as wide as it is high.
int32_t floorToSection(double v) { return static_cast<int32_t>(std::floor(v / kSectionHeight)); }

bool sectionInFrustum(const FrustumPlanes& frustum, int32_t cx, int sy, int32_t cz, Vec3 eye) {
    // The eye is subtracted in double before the narrowing to float, which keeps the box exact far
    // from the origin.
    const Float3 min{static_cast<float>(16.0 * cx - eye.x), static_cast<float>(double{kSectionHeight} * sy - eye.y),
                     static_cast<float>(16.0 * cz - eye.z)};
    return boxInFrustum(frustum, min, {min.x + 16, min.y + kSectionHeight, min.z + 16});
}

// Moving by step along an axis keeps the walk going away from the eye's
// section on that axis.
bool awayFromEye(int32_t to, int32_t eye, int step) {
    if (step == 0) return true;
    return step > 0 ? to > eye : to < eye;
}

// Some opaque cube lies within the clearance of the eye.
bool eyeInRock(World& world, Vec3 eye) {
    // The bits of corner pick the signs: 5 is +x, -y, +z. The box is narrower than a block, so its
    // corners touch each cell it overlaps.
    for (int corner = 0; corner < 8; ++corner) {
        const double x = eye.x + ((corner & 1) ? kEyeClearance : -kEyeClearance);
        const double y = eye.y + ((corner & 2) ? kEyeClearance : -kEyeClearance);
        const double z = eye.z + ((corner & 4) ? kEyeClearance : -kEyeClearance);
        const BlockPos cell{static_cast<int32_t>(std::floor(x)), static_cast<int32_t>(std::floor(y)),
                            static_cast<int32_t>(std::floor(z))};
        if (isOpaqueCube(blockIdAt(world, cell))) return true;
    }
    return false;
}

} // namespace

bool opaqueCubeTilesAreOpaque(std::span<const uint8_t> rgba, uint32_t width, uint32_t height) {
    constexpr uint8_t kPassingAlpha = 26; // the alpha test drops 0.1 and below
    const uint32_t tileWidth = width / 16, tileHeight = height / 16;
    // A buffer shorter than the stated size counts as see-through, which also keeps the loop below
    // inside the span.
    if (rgba.size() < size_t{width} * height * 4) return false;
    for (uint8_t tile : opaqueCubeTiles()) {
        // The atlas is 16 by 16 tiles, the low four bits giving the column and the high four the
        // row: tile 0x21 is column 1, row 2.
        const uint32_t x0 = (tile & 15u) * tileWidth, y0 = (tile >> 4u) * tileHeight;
        for (uint32_t y = y0; y < y0 + tileHeight; ++y) {
            for (uint32_t x = x0; x < x0 + tileWidth; ++x) {
                if (rgba[(size_t{y} * width + x) * 4 + 3] < kPassingAlpha) return false;
            }
        }
    }
    return true;
}

// A column's sections lie side by side, then x, then z; compute undoes this with % and /. The
// arguments must lie in the grid, or the casts wrap.
size_t VisibleSections::index(int32_t cx, int sy, int32_t cz) const {
    return (static_cast<size_t>(cz - minZ_) * static_cast<size_t>(width_) + static_cast<size_t>(cx - minX_)) *
               kSections +
           static_cast<size_t>(sy);
}

bool VisibleSections::inGrid(int32_t cx, int sy, int32_t cz) const {
    return sy >= 0 && sy < kSections && cx >= minX_ && cx < minX_ + width_ && cz >= minZ_ && cz < minZ_ + depth_;
}

void VisibleSections::enter(int32_t cx, int sy, int32_t cz, uint8_t side, const FrustumPlanes& frustum, Vec3 eye) {
    const size_t i = index(cx, sy, cz);
    const auto bit = static_cast<uint8_t>(1u << side);
    // A section is queued again for each new side, since that side may be joined to exits the
    // earlier ones were not. Each side counts once, which bounds the walk.
    if ((entered_[i] & bit) != 0 || !sectionInFrustum(frustum, cx, sy, cz, eye)) return;
    entered_[i] |= bit;
    queue_.push_back(static_cast<uint32_t>(i));
}

void VisibleSections::compute(const ChunkRenderState& state, World& world, const FrustumPlanes& frustum, Vec3 eye,
                              bool cubesHide) {
    // Set first, so that each early return below leaves every section visible.
    everything_ = true;
    if (!cubesHide || state.chunkMeshes.empty() || eyeInRock(world, eye)) return;
    int32_t minX = INT32_MAX, maxX = INT32_MIN, minZ = INT32_MAX, maxZ = INT32_MIN;
    for (const auto& item : state.chunkMeshes) {
        minX = std::min(minX, chunkKeyX(item.first));
        maxX = std::max(maxX, chunkKeyX(item.first));
        minZ = std::min(minZ, chunkKeyZ(item.first));
        maxZ = std::max(maxZ, chunkKeyZ(item.first));
    }
    const int64_t width = int64_t{maxX} - minX + 1, depth = int64_t{maxZ} - minZ + 1;
    const int32_t ex = floorToSection(eye.x), ey = floorToSection(eye.y), ez = floorToSection(eye.z);
    if (width * depth > kMaxVisibilityColumns || ex < minX || ex > maxX || ez < minZ || ez > maxZ) return;
    everything_ = false;
    minX_ = minX;
    minZ_ = minZ;
    width_ = static_cast<int32_t>(width);
    depth_ = static_cast<int32_t>(depth);
    // Columns inside the rectangle without a mesh stay null and are later walked as fully joined.
    columns_.assign(static_cast<size_t>(width * depth), nullptr);
    entered_.assign(static_cast<size_t>(width * depth) * kSections, 0);
    queue_.clear();
    for (const auto& [key, entry] : state.chunkMeshes) {
        columns_[static_cast<size_t>(chunkKeyZ(key) - minZ) * static_cast<size_t>(width) +
                 static_cast<size_t>(chunkKeyX(key) - minX)] = &entry;
    }
    if (ey >= 0 && ey < kSections) {
        const size_t i = index(ex, ey, ez);
        // The eye's own section skips the frustum test, as the walk has to start somewhere.
        entered_[i] = kStart;
        queue_.push_back(static_cast<uint32_t>(i));
    } else {
        // From above or below the world, sight enters through its top or bottom layer.
        const int sy = ey < 0 ? 0 : kSections - 1;
        for (int32_t cz = minZ; cz <= maxZ; ++cz) {
            for (int32_t cx = minX; cx <= maxX; ++cx) enter(cx, sy, cz, ey < 0 ? 0 : 1, frustum, eye);
        }
    }
    // Indexed because enter appends to queue_ during the loop, which may move its storage.
    for (size_t head = 0; head < queue_.size(); ++head) {
        const uint32_t i = queue_[head];
        const auto sy = static_cast<int>(i % kSections);
        const auto column = static_cast<int32_t>(i / kSections);
        const int32_t cx = minX_ + column % width_, cz = minZ_ + column / width_;
        // Read on leaving the queue, so it may hold sides added since queueing; a later copy of
        // the section then finds nothing new to enter.
        const uint8_t entered = entered_[i];
        const ChunkMeshEntry* entry = columns_[static_cast<size_t>(column)];
        const SectionLinks links = entry != nullptr ? entry->layout.links[static_cast<size_t>(sy)] : kAllSidesJoined;
        for (int side = 0; side < 6; ++side) {
            const int32_t nx = cx + kSideStep[side][0], nz = cz + kSideStep[side][2];
            const int ny = sy + kSideStep[side][1];
            if (!inGrid(nx, ny, nz) || !awayFromEye(nx, ex, kSideStep[side][0]) ||
                !awayFromEye(ny, ey, kSideStep[side][1]) || !awayFromEye(nz, ez, kSideStep[side][2])) {
                continue;
            }
            // From the eye's section every side is open, because which of its regions holds the
            // eye is not worked out.
            bool joined = (entered & kStart) != 0;
            for (int from = 0; from < 6 && !joined; ++from) {
                joined = (entered >> from & 1) != 0 && sidesJoined(links, from, side);
            }
            if (joined) enter(nx, ny, nz, static_cast<uint8_t>(side ^ 1), frustum, eye);
        }
    }
}

bool VisibleSections::visible(ChunkKey key, int section) const {
    if (everything_) return true;
    const int32_t cx = chunkKeyX(key), cz = chunkKeyZ(key);
    // Columns outside the last grid count as unseen, and index is never given a position it cannot
    // hold.
    if (!inGrid(cx, section, cz)) return false;
    return entered_[index(cx, section, cz)] != 0;
}

size_t VisibleSections::seenCount() const {
    return static_cast<size_t>(std::count_if(entered_.begin(), entered_.end(), [](uint8_t e) { return e != 0; }));
}

} // namespace quarrow
