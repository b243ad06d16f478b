/*
 * Builds each mark into a mesh in the frame arena, uploads it, draws it and deletes it within the
 * same call. The add functions only read the world and report whether there is anything to draw,
 * so the draw functions return before touching GL state when there is not. Each draw function puts
 * back the state it changed, and the cracks count on that: they set no shader uniforms of their
 * own.
 */
#include "client/render/block_highlight.h"

#include <algorithm>

#include "client/app/app_state.h"
#include "client/render/block_mesher.h"
#include "client/render/gl_procs.h"
#include "core/player/target_picking.h"
#include "core/world/chunk.h"
#include "core/world/collision.h"
#include "core/world/world.h"

namespace quarrow {

namespace {

// The cast comes after the subtraction: far from the origin a float cannot hold the fraction of a
// world coordinate, but it can hold the small difference.
Float3 relativeCorner(BlockPos p, Vec3 camera) {
    return {static_cast<float>(p.x - camera.x), static_cast<float>(p.y - camera.y), static_cast<float>(p.z - camera.z)};
}

// The id and metadata at p; air outside the world's height or in a chunk not loaded.
std::pair<uint8_t, uint8_t> blockAt(World& world, BlockPos p) {
    if (!inHeightRange(p.y)) return {0, 0};
    // The shift rounds down, so x = -1 falls in chunk -1 and not in chunk 0.
    const Chunk* chunk = getChunk(world, p.x >> 4, p.z >> 4);
    if (chunk == nullptr) return {0, 0};
    const int index = blockIndexOf(p);
    return {chunk->blockAt(index), chunk->metadataAt(index)};
}

} // namespace

// Core-profile contexts may support only width 1: ask for what the driver allows.
float lineWidthWithin(float wanted) {
    GLfloat range[2] = {1, 1};
    gl().GetFloatv(GL_ALIASED_LINE_WIDTH_RANGE, range);
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires.
    return std::clamp(wanted, range[0], std::max(range[0], range[1]));
}

bool addSelectionOutline(MeshBuilder& builder, World& world, const PlayerEntity& player, Vec3 camera) {
    const BlockHit hit = pickBlock(world, player);
    if (!hit.present) return false;
    const auto [id, metadata] = blockAt(world, hit.pos);
    const ShapeBox s = blockShapeBounds(id, metadata);
    const Float3 d = relativeCorner(hit.pos, camera);
    // The margin lifts the lines off the block's faces, where they would fight for depth: a full
    // cube's outline runs from -0.002 to 1.002.
    const float x0 = d.x + s.minX - kSelectionMargin, y0 = d.y + s.minY - kSelectionMargin;
    const float z0 = d.z + s.minZ - kSelectionMargin, x1 = d.x + s.maxX + kSelectionMargin;
    const float y1 = d.y + s.maxY + kSelectionMargin, z1 = d.z + s.maxZ + kSelectionMargin;
    for (float y : {y0, y1}) {
        addLineSegment(builder, {x0, y, z0}, {x1, y, z0}, kSelectionColor);
        addLineSegment(builder, {x1, y, z0}, {x1, y, z1}, kSelectionColor);
        addLineSegment(builder, {x1, y, z1}, {x0, y, z1}, kSelectionColor);
        addLineSegment(builder, {x0, y, z1}, {x0, y, z0}, kSelectionColor);
    }
    addLineSegment(builder, {x0, y0, z0}, {x0, y1, z0}, kSelectionColor);
    addLineSegment(builder, {x0, y0, z1}, {x0, y1, z1}, kSelectionColor);
    addLineSegment(builder, {x1, y0, z0}, {x1, y1, z0}, kSelectionColor);
    addLineSegment(builder, {x1, y0, z1}, {x1, y1, z1}, kSelectionColor);
    return true;
}

uint8_t breakStageTile(float progress) {
    const float p = std::clamp(progress, 0.0f, 1.0f); // NaN stays NaN and is read as 0 below
    // Progress 0.37 gives stage 3 and tile 243; a full 1 gives stage 10, which the cap below
    // brings back to 9.
    const int stage = p >= 0 ? static_cast<int>(p * 10.0f) : 0;
    return static_cast<uint8_t>(240 + std::min(stage, 9));
}

bool addBreakOverlay(MeshBuilder& builder, World& world, const ColorMaps& maps, const DigState& dig, Vec3 camera) {
    // The unsigned cast turns a negative y into a huge number, so one comparison covers both ends
    // of 0..127. The negated test also turns away a progress that is not a number.
    if (!dig.active || static_cast<uint32_t>(dig.y) > 127u || !(dig.progress > 0)) return false;
    const BlockPos pos{dig.x, dig.y, dig.z};
    const Chunk* chunk = getChunk(world, pos.x >> 4, pos.z >> 4);
    if (chunk == nullptr) return false;
    const int index = blockIndexOf(pos);
    const uint8_t id = chunk->blockAt(index);
    if (id == 0) return false;
    const ChunkCache cache = buildChunkCache(world, pos.x >> 4, pos.z >> 4);
    const auto column = static_cast<size_t>(columnIndex(pos.x, pos.z));
    const MeshSettings settings{.overrideTile = breakStageTile(dig.progress), .overrideTileOn = true};
    // The builder may already hold vertices; only those added from here on are whitened.
    const size_t first = builder.vertices.size();
    meshBlock(builder, cache, id, chunk->metadataAt(index), pos, relativeCorner(pos, camera), maps,
              chunk->temperature[column], chunk->humidity[column], settings);
    // White drops the light and tint that meshBlock baked in. The terrain underneath already
    // carries both, and the blend multiplies by its colour.
    for (size_t v = first; v < builder.vertices.size(); ++v) builder.vertices[v].color = colorBytes(0xFFFFFFFFu);
    return builder.vertices.size() > first;
}

void drawSelectionOutline(AppState& app, Vec3 camera) {
    MeshBuilder builder(app.frameArena.memory());
    if (!addSelectionOutline(builder, app.world, *app.player, camera)) return;
    const GlProcs& g = gl();
    const ShaderProgram& shader = app.shader;
    g.Enable(GL_BLEND);
    g.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    g.DepthMask(GL_FALSE);
    g.LineWidth(lineWidthWithin(2.0f));
    // The lines have a colour but no texture, and with the alpha test off their translucent pixels
    // cannot be discarded.
    g.Uniform1i(shader.textured, 0);
    g.Uniform1i(shader.alphaTest, 0);
    Mesh mesh = uploadMesh(builder);
    g.BindVertexArray(mesh.vertexArray);
    g.DrawElements(GL_LINES, static_cast<GLsizei>(mesh.indexCount), GL_UNSIGNED_INT, nullptr);
    g.BindVertexArray(0);
    g.Uniform1i(shader.alphaTest, 1);
    g.Uniform1i(shader.textured, 1);
    g.LineWidth(1.0f);
    g.DepthMask(GL_TRUE);
    g.Disable(GL_BLEND);
    deleteMesh(mesh);
}

void drawBreakOverlay(AppState& app, Vec3 camera) {
    MeshBuilder builder(app.frameArena.memory());
    if (!addBreakOverlay(builder, app.world, app.colorMaps, app.actions.dig, camera)) return;
    const GlProcs& g = gl();
    g.Enable(GL_BLEND);
    // The result is twice the product of crack and terrain: a mid-grey texel leaves the block as
    // it is, a darker one darkens it.
    g.BlendFunc(GL_DST_COLOR, GL_SRC_COLOR);
    // The crack faces lie exactly on the terrain's, so they are pulled toward the viewer to pass
    // the depth test.
    g.PolygonOffset(-3.0f, -3.0f);
    g.Enable(GL_POLYGON_OFFSET_FILL);
    Mesh mesh = uploadMesh(builder);
    drawMesh(mesh);
    g.BindVertexArray(0);
    g.Disable(GL_POLYGON_OFFSET_FILL);
    g.PolygonOffset(0, 0);
    g.Disable(GL_BLEND);
    deleteMesh(mesh);
}

} // namespace quarrow
