/*
 * Sorts a column's opaque quads into index ranges by section and facing, and finds which sides of
 * each section connect through open cells. The sort computes a key for each quad, counts the keys,
 * turns the counts into ranges, and then moves the vertices and rewrites the indices to match. At
 * draw time the planes recorded with each range are compared with the eye to skip faces turned
 * away. The connections come from a flood fill over the chunk's blocks and do not depend on the
 * mesh. Both use the same numbering of the six directions, and no state is kept between calls.
 */
#include "client/render/chunk_layout.h"

#include <algorithm>

#include "client/render/block_mesher.h"
#include "core/registry/block_table.h"
#include "core/world/chunk.h"

namespace quarrow {

namespace {

// 4096 cells, so a cell number fits the uint16_t entries of the flood fill's stack.
constexpr int kSectionCells = 16 * 16 * kSectionHeight;

// x * 256 + z * 16 + y within the section.
constexpr int sectionCell(int x, int y, int z) { return x << 8 | z << 4 | y; }

// The bits follow the order of the face groups: bottom, top, -z, +z, -x, +x. Cell 0 lies in a
// corner and gives bits 0, 2 and 4.
uint8_t sidesTouched(int cell) {
    const int x = cell >> 8, z = (cell >> 4) & 15, y = cell & 15;
    uint8_t sides = 0;
    if (y == 0) sides |= 1 << 0;
    if (y == kSectionHeight - 1) sides |= 1 << 1;
    if (z == 0) sides |= 1 << 2;
    if (z == 15) sides |= 1 << 3;
    if (x == 0) sides |= 1 << 4;
    if (x == 15) sides |= 1 << 5;
    return sides;
}

// Sets each pair in both orders, and each side with itself, so a lookup need not care about order.
// Sides 0 and 2 give bits 0, 2, 12 and 14.
SectionLinks linksOfSides(uint8_t sides) {
    SectionLinks links = 0;
    for (int a = 0; a < 6; ++a) {
        if (!(sides >> a & 1)) continue;
        for (int b = 0; b < 6; ++b) {
            if (sides >> b & 1) links |= uint64_t{1} << (a * 6 + b);
        }
    }
    return links;
}

// Each region of open cells joins the sides it touches (cells across a face,
// not across an edge: a line of sight between two opaque cubes that only
// share an edge meets one of their faces).
SectionLinks linksOfSection(const Chunk& chunk, int section) {
    const std::array<bool, 256>& opaque = opaqueCubeFlags();
    std::array<bool, kSectionCells> open;
    int openCount = 0;
    for (int x = 0; x < 16; ++x) {
        for (int z = 0; z < 16; ++z) {
            for (int y = 0; y < kSectionHeight; ++y) {
                const bool o = !opaque[chunk.blockAt(blockIndex(x, section * kSectionHeight + y, z))];
                open[static_cast<size_t>(sectionCell(x, y, z))] = o;
                openCount += o ? 1 : 0;
            }
        }
    }
    // With no opaque cube there is a single region touching all six sides, so the fill can be
    // skipped.
    if (openCount == kSectionCells) return kAllSidesJoined;
    SectionLinks links = 0;
    // A cell is marked closed before it is pushed, so it enters the stack at most once and the
    // array cannot overflow.
    std::array<uint16_t, kSectionCells> stack;
    for (int start = 0; start < kSectionCells; ++start) {
        if (!open[static_cast<size_t>(start)]) continue;
        open[static_cast<size_t>(start)] = false;
        size_t top = 0;
        stack[top++] = static_cast<uint16_t>(start);
        uint8_t sides = 0;
        while (top > 0) {
            const int cell = stack[--top];
            sides |= sidesTouched(cell);
            const int x = cell >> 8, z = (cell >> 4) & 15, y = cell & 15;
            const auto visit = [&](int nx, int ny, int nz) {
                const auto n = static_cast<size_t>(sectionCell(nx, ny, nz));
                if (!open[n]) return;
                open[n] = false;
                stack[top++] = static_cast<uint16_t>(n);
            };
            if (x > 0) visit(x - 1, y, z);
            if (x < 15) visit(x + 1, y, z);
            if (y > 0) visit(x, y - 1, z);
            if (y < kSectionHeight - 1) visit(x, y + 1, z);
            if (z > 0) visit(x, y, z - 1);
            if (z < 15) visit(x, y, z + 1);
        }
        // A region enclosed within the section touches no side and adds nothing; a section full of
        // opaque cubes ends with no links at all.
        links |= linksOfSides(sides);
    }
    return links;
}

} // namespace

// A quad belongs to an axis when its four corners share that coordinate exactly. The sign of the
// cross product of two edges then tells which way it looks: corners (0,1,0), (0,1,1), (1,1,1) give
// n = 1, the top group. If the first three corners lie on one line, n is 0 and the quad counts as
// off-axis.
int faceGroupOf(std::span<const Vertex, 4> q, float& plane) {
    const float e1x = q[1].x - q[0].x, e1y = q[1].y - q[0].y, e1z = q[1].z - q[0].z;
    const float e2x = q[2].x - q[0].x, e2y = q[2].y - q[0].y, e2z = q[2].z - q[0].z;
    const auto all = [&](auto coordinate) {
        return coordinate(q[1]) == coordinate(q[0]) && coordinate(q[2]) == coordinate(q[0]) &&
               coordinate(q[3]) == coordinate(q[0]);
    };
    if (all([](const Vertex& v) { return v.y; })) {
        const float n = e1z * e2x - e1x * e2z;
        plane = q[0].y;
        if (n != 0) return n < 0 ? 0 : 1;
    } else if (all([](const Vertex& v) { return v.z; })) {
        const float n = e1x * e2y - e1y * e2x;
        plane = q[0].z;
        if (n != 0) return n < 0 ? 2 : 3;
    } else if (all([](const Vertex& v) { return v.x; })) {
        const float n = e1y * e2z - e1z * e2y;
        plane = q[0].x;
        if (n != 0) return n < 0 ? 4 : 5;
    }
    plane = 0;
    return kOffAxisGroup;
}

void layOutQuads(MeshBuilder& builder, std::span<const uint8_t> sections, ChunkMeshLayout& layout) {
    const size_t quads = builder.vertices.size() / 4;
    QUARROW_CHECK(builder.indices.size() == quads * 6 && sections.size() == quads, "a column mesh holds quads only");
    constexpr int kKeys = kSections * kFaceGroups;
    // The largest key is 7 * 7 + 6 = 55, so a byte is enough.
    std::vector<uint8_t> keys(quads);
    std::array<uint32_t, kKeys> counts{};
    for (auto& section : layout.ranges) section = {};
    std::array<bool, kKeys> seen{};
    for (size_t q = 0; q < quads; ++q) {
        float plane = 0;
        const int group = faceGroupOf(std::span<const Vertex, 4>(&builder.vertices[q * 4], 4), plane);
        const int section = std::min<int>(sections[q], kSections - 1);
        const int key = section * kFaceGroups + group;
        keys[q] = static_cast<uint8_t>(key);
        ++counts[static_cast<size_t>(key)];
        MeshRange& r = layout.ranges[static_cast<size_t>(section)][static_cast<size_t>(group)];
        // The first quad sets both bounds; starting from the default 0 would stretch the range to
        // a plane no face lies in.
        if (!seen[static_cast<size_t>(key)]) {
            seen[static_cast<size_t>(key)] = true;
            r.planeMin = r.planeMax = plane;
        } else {
            r.planeMin = std::min(r.planeMin, plane);
            r.planeMax = std::max(r.planeMax, plane);
        }
    }
    std::array<uint32_t, kKeys> next{};
    uint32_t first = 0;
    for (int key = 0; key < kKeys; ++key) {
        MeshRange& r = layout.ranges[static_cast<size_t>(key / kFaceGroups)][static_cast<size_t>(key % kFaceGroups)];
        r.firstIndex = first;
        r.indexCount = counts[static_cast<size_t>(key)] * 6;
        // Where the key's next quad goes, counted in indices; it moves on by 6 with each quad
        // placed.
        next[static_cast<size_t>(key)] = first;
        first += r.indexCount;
    }
    // The vertices move with their quads, so that each range's vertices lie
    // together: a draw's vertex work covers the vertices its indices span.
    std::pmr::vector<Vertex> vertices(builder.vertices.size(), builder.vertices.get_allocator());
    for (size_t q = 0; q < quads; ++q) {
        uint32_t& at = next[keys[q]];
        // Six indices correspond to four vertices, so index position 18 is the fourth quad and
        // starts at vertex 12. Quads are taken in their old order, so each range keeps the
        // mesher's order.
        std::copy_n(builder.vertices.begin() + static_cast<std::ptrdiff_t>(q * 4), 4,
                    vertices.begin() + static_cast<std::ptrdiff_t>(at / 6 * 4));
        at += 6;
    }
    builder.vertices.swap(vertices);
    for (size_t q = 0; q < quads; ++q) {
        const auto n = static_cast<uint32_t>(q * 4);
        // The indices are written anew rather than moved, so every quad is split along the
        // diagonal from its first to its third corner.
        const std::array<uint32_t, 6> quad = {n, n + 1, n + 2, n, n + 2, n + 3};
        std::copy(quad.begin(), quad.end(), builder.indices.begin() + static_cast<std::ptrdiff_t>(q * 6));
    }
}

std::array<SectionLinks, kSections> sectionLinks(const Chunk& chunk) {
    std::array<SectionLinks, kSections> links;
    for (int s = 0; s < kSections; ++s) links[static_cast<size_t>(s)] = linksOfSection(chunk, s);
    return links;
}

// True as soon as one face of the range could be seen. For top faces at heights 65 to 70 an eye at
// 66 sees the lowest ones, while one at 65 sees that plane edge-on and the others from behind.
// Off-axis quads have no common plane and are always drawn.
bool groupFacesEye(int group, const MeshRange& range, Float3 eye) {
    switch (group) {
    case 0: return eye.y < range.planeMax;
    case 1: return eye.y > range.planeMin;
    case 2: return eye.z < range.planeMax;
    case 3: return eye.z > range.planeMin;
    case 4: return eye.x < range.planeMax;
    case 5: return eye.x > range.planeMin;
    default: return true;
    }
}

} // namespace quarrow
