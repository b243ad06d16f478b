/*
 * Builds the cloud layer anew for each draw and renders it around the viewer. drawClouds
 * interpolates the eye between ticks, derives drift and colour, lets one of the two builders fill
 * a mesh, then uploads, draws and deletes it. Both builders work relative to the eye: the fast one
 * keeps its grid fixed and slides only the texture, while the fancy one moves its boxes by the
 * fraction of a texel and the texture by whole texels.
 */
#include "client/render/clouds.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "client/app/app_state.h"
#include "client/render/camera.h"
#include "client/render/gl_procs.h"
#include "core/sine_table.h"
#include "core/tick/world_tick.h"

namespace quarrow {

namespace {

constexpr float kTwoPi = 2 * std::numbers::pi_v<float>;
constexpr double kCloudHeight = 108;
constexpr double kCloudLift = 0.33;
constexpr double kDriftPerTick = 0.03;
constexpr double kWrap = 2048;
constexpr double kTexel = 12; // blocks per texel of the fancy boxes
constexpr double kBoxHeight = 4;
constexpr double kInset = 1.0 / 1024;
constexpr uint32_t kCloudAlpha = 0xCC;

// Brings v into [0, 2048), negatives included: -100 becomes 1948. What is dropped is a whole
// number of image repeats, one per 2048 in the fast layer and eight in the fancy one, and the
// small rest survives the narrowing to float.
double wrapped(double v) { return v - std::floor(v / kWrap) * kWrap; }

// Packs red into the lowest byte and alpha into the highest. A channel times shade must stay
// within 0 to 1, or it would spill into the next byte.
uint32_t shaded(Color3 c, float shade) {
    const auto byte = [shade](float channel) { return static_cast<uint32_t>(255.0f * channel * shade); };
    return kCloudAlpha << 24 | byte(c.b) << 16 | byte(c.g) << 8 | byte(c.r);
}

Float3 at(double x, double y, double z) {
    return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
}
Float2 uv(double u, double v) { return {static_cast<float>(u), static_cast<float>(v)}; }

void quad(MeshBuilder& b, const std::array<Float3, 4>& p, const std::array<Float2, 4>& t, uint32_t color) {
    addQuad(b, p, t, {color, color, color, color});
}

} // namespace

Color3 cloudColor(float angle, bool anaglyph) {
    // Clamping gives full brightness from a cosine of 0.25 up and the darkest colour from -0.25
    // down; a cosine of 0 gives c = 0.5 and red 0.55.
    const float c = std::clamp(2.0f * tableCos(angle * kTwoPi) + 0.5f, 0.0f, 1.0f);
    const Color3 color{0.9f * c + 0.1f, 0.9f * c + 0.1f, 0.85f * c + 0.15f};
    return anaglyph ? anaglyphMix(color) : color;
}

void buildFastClouds(MeshBuilder& b, Vec3 eye, double drift, Color3 color) {
    const double base = kCloudHeight - eye.y + kCloudLift;
    const double ox = wrapped(eye.x + drift), oz = wrapped(eye.z);
    const uint32_t c = shaded(color, 1.0f);
    const auto t = [&](double x, double z) { return uv((x + ox) / kWrap, (z + oz) / kWrap); };
    // Tiles of 32 blocks reach from -256 to 256 around the eye on both axes.
    for (int x0 = -256; x0 <= 224; x0 += 32) {
        for (int z0 = -256; z0 <= 224; z0 += 32) {
            const int x1 = x0 + 32, z1 = z0 + 32;
            quad(b, {at(x0, base, z1), at(x1, base, z1), at(x1, base, z0), at(x0, base, z0)},
                 {t(x0, z1), t(x1, z1), t(x1, z0), t(x0, z0)}, c);
        }
    }
}

void buildFancyClouds(MeshBuilder& b, Vec3 eye, double drift, Color3 color) {
    // In texels: with eye.x + drift = 30, xc is 2.5, tx 2 and fx 0.5. Cell 0 then starts 6 blocks
    // below the eye in x with u at 2/256, so the pattern stays put as the eye moves.
    const double xc = wrapped((eye.x + drift) / kTexel), zc = wrapped(eye.z / kTexel + kCloudLift);
    const double tx = std::floor(xc), tz = std::floor(zc);
    const double fx = xc - tx, fz = zc - tz;
    const double uo = tx / 256, vo = tz / 256;
    const double y = kCloudHeight - eye.y + kCloudLift, top = y + kBoxHeight;
    const uint32_t bottomColor = shaded(color, 0.7f), topColor = shaded(color, 1.0f);
    const uint32_t xColor = shaded(color, 0.9f), zColor = shaded(color, 0.8f);
    // A cell is 8 texels, or 96 blocks, wide.
    for (int cx = -2; cx <= 3; ++cx) {
        for (int cz = -2; cz <= 3; ++cz) {
            const double x0 = cx * 8 - fx, z0 = cz * 8 - fz;
            const double X0 = kTexel * x0, X1 = kTexel * (x0 + 8), Z0 = kTexel * z0, Z1 = kTexel * (z0 + 8);
            const double u0 = cx * 8 / 256.0 + uo, u1 = (cx * 8 + 8) / 256.0 + uo;
            const double vA = cz * 8 / 256.0 + vo, vB = (cz * 8 + 8) / 256.0 + vo;
            const std::array<Float2, 4> flat{uv(u0, vB), uv(u1, vB), uv(u1, vA), uv(u0, vA)};
            // y is the layer's underside relative to the eye. With the eye at 70 it is 38.33 and
            // only undersides are built; at 110 it is -1.67 and both faces are; at 120 it is
            // -11.67 and only tops are.
            if (y > -4.999999761581421) {
                quad(b, {at(X0, y, Z1), at(X1, y, Z1), at(X1, y, Z0), at(X0, y, Z0)}, flat, bottomColor);
            }
            if (y <= 5.000000238418579) {
                const double h = top - kInset;
                quad(b, {at(X0, h, Z1), at(X1, h, Z1), at(X1, h, Z0), at(X0, h, Z0)}, flat, topColor);
            }
            // One wall per texel runs the full length of the cell. Its fixed coordinate is the
            // texel's centre, so the image's alpha along that line decides where the wall shows.
            for (int i = 0; i < 8; ++i) {
                const double u = (cx * 8 + i + 0.5) / 256 + uo;
                const auto xFace = [&](double X) {
                    quad(b, {at(X, y, Z1), at(X, top, Z1), at(X, top, Z0), at(X, y, Z0)},
                         {uv(u, vB), uv(u, vB), uv(u, vA), uv(u, vA)}, xColor);
                };
                // Low faces are left out of cells wholly below the eye on this axis, and high
                // faces out of cells 2 and 3, because they look away from it.
                if (cx >= 0) xFace(kTexel * (x0 + i));
                // The inset keeps this face off the plane of the next texel's low face, where the
                // two would fight over depth.
                if (cx <= 1) xFace(kTexel * (x0 + i + 1 - kInset));
                const double v = (cz * 8 + i + 0.5) / 256 + vo;
                const auto zFace = [&](double Z) {
                    quad(b, {at(X0, top, Z), at(X1, top, Z), at(X1, y, Z), at(X0, y, Z)},
                         {uv(u0, v), uv(u1, v), uv(u1, v), uv(u0, v)}, zColor);
                };
                if (cz >= 0) zFace(kTexel * (z0 + i));
                if (cz <= 1) zFace(kTexel * (z0 + i + 1 - kInset));
            }
        }
    }
}

void drawClouds(AppState& app, const Camera& camera) {
    if (app.currentDimension != Dimension::Overworld) return;
    const float pt = app.timer.partialTick;
    const auto lerp = [pt](double previous, double current) { return previous + pt * (current - previous); };
    Vec3 eye;
    const FreeCamera& free = app.actions.freeCamera;
    if (free.on) {
        eye = {lerp(free.prevPos.x, free.pos.x), lerp(free.prevPos.y, free.pos.y), lerp(free.prevPos.z, free.pos.z)};
    } else {
        const EntityBase& p = app.player->base;
        // The player's position needs the eye height added, while the free camera's is used as the
        // eye itself.
        eye = {lerp(p.prevPos.x, p.pos.x), lerp(p.prevPos.y, p.pos.y) + kPlayerEyeHeight, lerp(p.prevPos.z, p.pos.z)};
    }
    const double drift = (static_cast<double>(app.renderTicks) + pt) * kDriftPerTick;
    const Color3 color = cloudColor(celestialAngle(app.world.time, pt), app.anaglyphPass);
    MeshBuilder builder(app.frameArena.memory());
    const bool fancy = app.options.fancyGraphics;
    if (fancy) {
        buildFancyClouds(builder, eye, drift, color);
    } else {
        buildFastClouds(builder, eye, drift, color);
    }
    const GlProcs& g = gl();
    const ShaderProgram& shader = app.shader;
    g.Enable(GL_BLEND);
    g.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    g.UniformMatrix4fv(shader.viewProj, 1, GL_FALSE, camera.sky.m.data());
    // The vertices are already relative to the eye, so no offset is added.
    g.Uniform3f(shader.modelOffset, 0, 0, 0);
    g.Uniform1i(shader.alphaTest, 1);
    g.Uniform1i(shader.textured, 1);
    g.Uniform4f(shader.tint, 1, 1, 1, 1);
    g.ActiveTexture(GL_TEXTURE0);
    g.Uniform1i(shader.atlas, 0);
    bindTexture2d(app.textures[TextureId::Clouds].id);
    Mesh mesh = uploadMesh(builder);
    {
        const FixedProgramScope fixed(app.shader, app.fixedPrograms);
        if (fancy) {
            // Fills depth alone. The second draw uses the same mesh, so its nearest surfaces match
            // the stored depth exactly; a depth test refusing equal values would drop them all.
            g.ColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
            drawMesh(mesh);
            if (app.anaglyphPass) {
                // Only this eye's channels are opened again, red for eye 1 and green and blue
                // otherwise; opening all would overwrite the other eye's picture.
                const bool red = app.anaglyphEye == 1;
                g.ColorMask(red, !red, !red, GL_FALSE);
            } else {
                g.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            }
        }
        drawMesh(mesh);
    }
    bindTexture2d(app.textures[TextureId::Terrain].id);
    g.Disable(GL_BLEND);
    // The geometry holds for this eye position and drift only, so the mesh is freed after each
    // draw and does not pile up.
    deleteMesh(mesh);
}

} // namespace quarrow
