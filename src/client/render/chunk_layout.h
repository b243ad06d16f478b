// How a column's opaque mesh lies on the GPU, so that a frame submits only
// the quads that can show: the quads ordered by 16-high section and by the
// axis their face looks along (each group in the mesher's own order), with
// the range of planes each group's faces lie in; and, per section, which of
// its six sides are joined through cells that are not opaque cubes. A face
// turned away from the eye is culled by GL anyway, and a section that no
// line of sight can reach shows nothing; leaving both out changes no pixel.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "client/render/mesh.h"

namespace quarrow {

struct Chunk;

inline constexpr int kSectionHeight = 16;
inline constexpr int kSections = 128 / kSectionHeight;
// The faces 0..5 of the mesher's order (bottom, top, -z, +z, -x, +x), then
// quads along no axis.
inline constexpr int kFaceGroups = 7;
inline constexpr int kOffAxisGroup = 6;

struct MeshRange {
    uint32_t firstIndex = 0;
    uint32_t indexCount = 0;
    float planeMin = 0; // column-local coordinate of the faces' plane along the group's axis
    float planeMax = 0;
};

// Bit a * 6 + b is set when sides a and b of the section are joined.
using SectionLinks = uint64_t;
inline constexpr SectionLinks kAllSidesJoined = (uint64_t{1} << 36) - 1;
constexpr bool sidesJoined(SectionLinks links, int a, int b) { return ((links >> (a * 6 + b)) & 1) != 0; }

struct ChunkMeshLayout {
    std::array<std::array<MeshRange, kFaceGroups>, kSections> ranges{};
    std::array<SectionLinks, kSections> links{};
};

// The face group of the quad at vertices[4 q], and its plane coordinate.
int faceGroupOf(std::span<const Vertex, 4> quad, float& plane);

// Reorders the builder's quads by section and group and fills the ranges;
// sections gives each quad's section.
void layOutQuads(MeshBuilder& builder, std::span<const uint8_t> sections, ChunkMeshLayout& layout);

// Which sides of each section are joined through its open cells.
std::array<SectionLinks, kSections> sectionLinks(const Chunk& chunk);

// Whether a group's faces can turn toward an eye at this column-local point.
bool groupFacesEye(int group, const MeshRange& range, Float3 eyeLocal);

} // namespace quarrow
