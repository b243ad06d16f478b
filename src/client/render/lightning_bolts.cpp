/*
 * Turns bolts into square tubes of quads and draws them all in one additive pass. The generator is
 * seeded from the bolt, so the same seed rebuilds the same shape each frame. The tubes of all
 * bolts gather in one batch before any GL state is touched, and the drawing thread must have a GL
 * table published by then.
 */
#include "client/render/lightning_bolts.h"

#include <array>

#include "client/app/app_state.h"
#include "client/render/camera.h"
#include "client/render/gl_procs.h"
#include "core/random.h"
#include "core/records/entity_records.h"

namespace quarrow {

namespace {

constexpr uint32_t kBoltColor = 0x4C7F7272; // 0x72, 0x72, 0x7F at alpha 0x4C
constexpr int kSegments = 8;
constexpr double kSegmentHeight = 16;

// A horizontal square centred on x and z, with half as half its side.
struct Ring {
    double x, y, z, half;
};

// Builds only the four sides and leaves the ends open. The modulo joins the last corner back to
// the first.
void addSegment(ModelBatch& batch, const Ring& lower, const Ring& upper) {
    static constexpr std::array<std::array<int, 2>, 4> kCorners{{{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}};
    const auto corner = [&](const Ring& ring, int m) {
        return batch.relative({ring.x + kCorners[m][0] * ring.half, ring.y, ring.z + kCorners[m][1] * ring.half});
    };
    static constexpr std::array<Float2, 4> kUvs{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};
    static constexpr std::array<uint32_t, 4> kColors{kBoltColor, kBoltColor, kBoltColor, kBoltColor};
    for (int m = 0; m < 4; ++m) {
        const int n = (m + 1) % 4;
        addQuad(batch.builder, {corner(lower, m), corner(lower, n), corner(upper, n), corner(upper, m)}, kUvs, kColors);
    }
}

} // namespace

void addLightningBolt(ModelBatch& batch, const LightningBolt& bolt) {
    if (bolt.life < 0) return;
    GameRandom random(bolt.boltSeed);
    std::array<double, kSegments> ox{}, oz{};
    for (int k = kSegments - 2; k >= 0; --k) {
        ox[k] = ox[k + 1] + (random.nextInt(11) - 5);
        oz[k] = oz[k + 1] + (random.nextInt(11) - 5);
    }
    const double tx = ox[0] + (random.nextInt(11) - 5);
    const double tz = oz[0] + (random.nextInt(11) - 5);
    const GameRandom pathStart = random;
    const Vec3 foot = bolt.base.pos;
    for (int layer = 0; layer < 4; ++layer) {
        random = pathStart; // every layer follows the same path
        // Base half widths of 0.1, 0.3, 0.5 and 0.7: the layers nest, so their added light is
        // strongest in the core.
        const double w = 0.1 + 0.2 * layer;
        for (int branch = 0; branch < 3; ++branch) {
            // Branch 0 runs through segments 7 to 0, branch 1 through 6 to 4 and branch 2 through
            // 5 to 3.
            const int first = kSegments - 1 - branch;
            const int last = branch == 0 ? 0 : first - 2;
            const int spread = branch == 0 ? 5 : 15;
            double cx = ox[first] - tx, cz = oz[first] - tz;
            for (int i = first; i >= last; --i) {
                // A step shifts by -5 to 5 blocks on branch 0 and by -15 to 15 on the others.
                // Swapping the x and z draws, or adding one, would change the steps that follow
                // for the same seed.
                const double nx = cx + (random.nextInt(2 * spread + 1) - spread);
                const double nz = cz + (random.nextInt(2 * spread + 1) - spread);
                const double a = branch == 0 ? w * (1 + 0.1 * i) : w;
                const double b = branch == 0 ? w * (1 + 0.1 * (i - 1)) : w;
                addSegment(batch, {foot.x + 0.5 + nx, foot.y + kSegmentHeight * i, foot.z + 0.5 + nz, a},
                           {foot.x + 0.5 + cx, foot.y + kSegmentHeight * (i + 1), foot.z + 0.5 + cz, b});
                cx = nx;
                cz = nz;
            }
        }
    }
}

void drawLightningBolts(AppState& app, const Camera& camera) {
    ModelBatch batch{MeshBuilder(app.frameArena.memory()), camera.eye};
    for (const LightningBolt& bolt : app.world.entities.lightningBolts) addLightningBolt(batch, bolt);
    if (batch.builder.empty()) return;
    const GlProcs& g = gl();
    const ShaderProgram& shader = app.shader;
    g.UniformMatrix4fv(shader.viewProj, 1, GL_FALSE, camera.scene.m.data());
    g.Uniform1i(shader.textured, 0);
    g.Uniform1i(shader.alphaTest, 0);
    g.Uniform4f(shader.tint, 1, 1, 1, 1);
    g.Enable(GL_BLEND);
    // Adding light gives the same sum in any order, so the quads need no sorting.
    g.BlendFunc(GL_SRC_ALPHA, GL_ONE);
    g.Disable(GL_CULL_FACE);
    // With depth writes on, an outer layer could hide the inner ones drawn behind it.
    g.DepthMask(GL_FALSE);
    Mesh mesh = uploadMesh(batch.builder);
    drawMesh(mesh);
    deleteMesh(mesh);
    // A depth clear obeys this mask too, so it must not stay off.
    g.DepthMask(GL_TRUE);
    g.Disable(GL_BLEND);
    g.Uniform1i(shader.textured, 1);
    g.Uniform1i(shader.alphaTest, 1);
    bindTexture2d(app.textures[TextureId::Terrain].id);
}

} // namespace quarrow
