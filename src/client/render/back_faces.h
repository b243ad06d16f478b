// Dropping the triangles of a one-shot builder that face away from the eye,
// before the driver sees them: a pass drawn with back faces culled would
// fetch and transform their corners only to discard them. Only a triangle
// clearly turned away goes; one seen near edge-on stays, so that the
// driver's own test, in its rounding, never draws what was dropped and
// the picture stays the same pixel for pixel.
#pragma once

#include <array>

#include "client/render/matrix.h"
#include "client/render/mesh.h"

namespace quarrow {

// Where the eye is in the coordinates a view matrix takes, and whether the
// view mirrors them (which turns the winding of what is front around).
struct FacingEye {
    Float3 eye;
    bool mirrored = false;
};
FacingEye facingEyeOf(const Mat4& view);

// Whether the triangle a, b, c, counter-clockwise where it faces the eye,
// is clearly turned away from it.
bool facesAway(Float3 a, Float3 b, Float3 c, const FacingEye& eye);

// The triangles of `in` that do not face away, in their order, with only
// the vertices they use, into `out` (emptied first).
void keepFacingTriangles(const MeshBuilder& in, const FacingEye& eye, MeshBuilder& out);

// Which sides of a box the box itself hides from the eye, in the order -x,
// +x, -y, +y, -z, +z of its own axes: corner i lies at the far end of x, y
// and z as bits 0, 1 and 2 of i are set, so any placement (turned, scaled,
// mirrored) keeps its sides. Those are the sides whose plane the eye is
// clearly inside of while it is clearly outside another, so that it looks at
// the box from without and the sides toward it cover them. None for an eye
// in or at the box, or for a flat box.
std::array<bool, 6> sidesHiddenByBox(const std::array<Float3, 8>& corners, Float3 eye);

} // namespace quarrow
