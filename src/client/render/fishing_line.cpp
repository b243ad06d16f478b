/*
 * Builds the local player's fishing lines as chains of short segments and draws them in one call.
 * drawFishingLines opens a batch, addFishingLines finds the hand point once and follows the curve
 * to it from each of the player's hooks, and the mesh is uploaded, drawn and deleted before the
 * call returns. Hook and hand are interpolated by the same partial tick, so both ends of a line
 * move in step. The draw alters uniforms and the line width, which it sets back afterwards for the
 * draws that follow.
 */
#include "client/render/fishing_line.h"

#include <cmath>

#include "client/app/app_state.h"
#include "client/render/block_highlight.h"
#include "client/render/entity_renderers.h"
#include "client/render/gl_procs.h"
#include "core/sine_table.h"

namespace quarrow {

namespace {

constexpr float kDegrees = 0.017453292f;
constexpr uint32_t kLineColor = 0xFF000000;

float lerpF(float previous, float current, float t) { return previous + t * (current - previous); }

} // namespace

Vec3 fishingHandPoint(const PlayerEntity& player, bool thirdPerson, float partialTick) {
    const float p = partialTick;
    const Vec3 at = lerpPosition(player.base.prevPos, player.base.pos, p);
    const double eye =
        at.y + kPlayerEyeHeight - (player.prevStepOffset + p * (player.stepOffset - player.prevStepOffset));
    if (thirdPerson) {
        const float b = lerpF(player.prevBodyYaw, player.bodyYaw, p) * kDegrees;
        const double c = tableCos(b), n = tableSin(b);
        return {at.x - 0.35 * c - 0.85 * n, eye - 0.45, at.z - 0.35 * n + 0.85 * c};
    }
    const float h = lerpF(player.prevYaw, player.yaw, p), q = lerpF(player.prevPitch, player.pitch, p);
    float swing = player.swingFraction - player.prevSwingFraction;
    // The fraction drops back when a swing ends or restarts, so a negative step is carried past 1:
    // from 0.9 to 0 the step becomes 0.1, and halfway s is 0.95.
    if (swing < 0) swing += 1;
    const float s = player.prevSwingFraction + p * swing;
    const float f = tableSin(std::sqrt(s) * 3.1415927f);
    const float a = 0.5f * f, b = -0.7f * f;
    // The resting point (-0.5, 0.03, 0.8) is turned by pitch, then yaw, then the two swing angles.
    // Each turn works on the previous result, so the order cannot change.
    const float u = -q * kDegrees, w = -h * kDegrees;
    const float x1 = -0.5f;
    const float y1 = 0.03f * tableCos(u) + 0.8f * tableSin(u), z1 = 0.8f * tableCos(u) - 0.03f * tableSin(u);
    const float x2 = x1 * tableCos(w) + z1 * tableSin(w), z2 = z1 * tableCos(w) - x1 * tableSin(w);
    const float x3 = x2 * tableCos(a) + z2 * tableSin(a), z3 = z2 * tableCos(a) - x2 * tableSin(a);
    const float y4 = y1 * tableCos(b) + z3 * tableSin(b), z4 = z3 * tableCos(b) - y1 * tableSin(b);
    return {at.x + x3, eye + y4, at.z + z4};
}

Vec3 fishingLinePoint(Vec3 k, Vec3 hand, double t) {
    const Vec3 d{hand.x - k.x, hand.y - k.y, hand.z - k.z};
    // At t = 0.5 the height has covered 0.375 of d.y rather than half, while both ends stay exact.
    return {k.x + d.x * t, k.y + 0.5 * d.y * (t + t * t), k.z + d.z * t};
}

void addFishingLines(ModelBatch& batch, std::span<const FishingHookEntity> hooks, const PlayerEntity& player,
                     bool thirdPerson, float partialTick) {
    const Vec3 hand = fishingHandPoint(player, thirdPerson, partialTick);
    for (const FishingHookEntity& hook : hooks) {
        if (hook.dead || hook.ownerId != player.base.entityId) continue;
        Vec3 k = lerpPosition(hook.base.prevPos, hook.base.pos, partialTick);
        k.y += 0.25;
        Float3 from = batch.relative(k);
        for (int i = 1; i <= kFishingLineSegments; ++i) {
            // 0.0625 is 1/16 and is tied to kFishingLineSegments: the last step must give t = 1 to
            // reach the hand.
            const Float3 to = batch.relative(fishingLinePoint(k, hand, i * 0.0625));
            addLineSegment(batch.builder, from, to, kLineColor);
            from = to;
        }
    }
}

void drawFishingLines(AppState& app, Vec3 camera, float partialTick) {
    const std::vector<FishingHookEntity>& hooks = app.world.entities.fishingHooks;
    if (hooks.empty()) return;
    ModelBatch batch{MeshBuilder(app.frameArena.memory()), camera};
    addFishingLines(batch, hooks, *app.player, app.overlays.thirdPerson, partialTick);
    // Hooks that are dead or belong to other players leave the batch empty.
    if (batch.builder.empty()) return;
    const GlProcs& g = gl();
    const ShaderProgram& shader = app.shader;
    g.LineWidth(lineWidthWithin(2.0f));
    g.Uniform1i(shader.textured, 0);
    g.Uniform1i(shader.alphaTest, 0);
    Mesh mesh = uploadMesh(batch.builder);
    g.BindVertexArray(mesh.vertexArray);
    g.DrawElements(GL_LINES, static_cast<GLsizei>(mesh.indexCount), GL_UNSIGNED_INT, nullptr);
    g.BindVertexArray(0);
    g.Uniform1i(shader.alphaTest, 1);
    g.Uniform1i(shader.textured, 1);
    g.LineWidth(1.0f);
    deleteMesh(mesh);
}

} // namespace quarrow
