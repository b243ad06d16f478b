// The cuboid every entity model is made of, in model units of 1/16 block
// with y growing downward and the front on -z: its faces cut out of the
// model texture, turned about its pivot, placed by the entity's transform
// and shaded per face from two fixed lights (the shader takes no normals).
#pragma once

#include <array>
#include <cstdint>

#include "client/render/mesh.h"
#include "client/render/texture_set.h"

namespace quarrow {

struct ModelBox {
    Float3 origin; // minimum corner relative to the pivot
    Float3 size;
    float u = 0, v = 0; // texel of the unwrapped faces
    float inflate = 0;  // grows the box on every side, not its texture
    bool mirror = false;
    Float3 pivot;
    Float3 rotation;  // radians about the pivot: x, then y, then z
    uint8_t anim = 0; // how a mob model animates the box; unused here
};

// Where and how a model stands: origin relative to the camera, then the
// angles in radians and the scale.
struct EntityTransform {
    float x = 0, y = 0, z = 0;
    float yaw = 0, roll = 0, tiltX = 0, turnY = 0;
    float yOffset = 0;
    float scaleX = 1, scaleY = 1, scaleZ = 1;
};

// Normals pass the matrix (rows) before they are lit; the colour is the
// base colour word (0xAABBGGRR).
struct ModelLighting {
    std::array<std::array<float, 3>, 3> matrix{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    uint32_t color = 0xFFFFFFFF;
};

inline constexpr Float3 kModelLight1{0.16169041f, 0.80845207f, -0.5659165f};
inline constexpr Float3 kModelLight2{-0.16169041f, 0.80845207f, 0.5659165f};

// 0.4 + 0.6 of the light from each direction on the normal turned by the
// lighting matrix: 0.4 facing away from both, 1.370 straight up.
float modelFaceShade(const ModelLighting& lighting, Float3 normal);
// The base colour's red, green and blue times the shade, at most 255.
uint32_t shadeColor(uint32_t color, float shade);

// A point in the box's model units (before its rotation and pivot) placed
// exactly as renderModelBox places a corner: relative to the camera.
Float3 modelBoxPoint(const ModelBox& box, const EntityTransform& transform, Float3 point);

// The direction turned as the box's points are, normalised.
Float3 modelBoxNormal(const ModelBox& box, const EntityTransform& transform, Float3 direction);

// Six lit quads of the box into the batch (positions relative to its camera
// as the transform gives them); without the faces the box hides when the
// batch names an eye and its texture's opacity.
void renderModelBox(ModelBatch& batch, const ModelBox& box, float textureWidth, float textureHeight,
                    const EntityTransform& transform, const ModelLighting& lighting);
void renderModelBox(MeshBuilder& builder, const ModelBox& box, float textureWidth, float textureHeight,
                    const EntityTransform& transform, const ModelLighting& lighting);

// Names the eye and, for a model skin, its opacity, so that the batch's
// boxes leave out the faces they hide; another texture leaves the batch as
// it is. Both must outlive the batch.
void hideBoxFacesFrom(ModelBatch& batch, const FacingEye* eye, const TextureSet& textures, TextureId texture);

// The six faces of a box before any turn: corners (inflated) in model
// units, texture coordinates and outward normals, corner order as drawn.
struct ModelBoxFace {
    std::array<Float3, 4> corners;
    std::array<Float2, 4> uvs;
    Float3 normal;
};
std::array<ModelBoxFace, 6> modelBoxFaces(const ModelBox& box, float textureWidth, float textureHeight);

} // namespace quarrow
