// Drawing the opaque chunk meshes: frustum culling, and with the advanced
// option occlusion queries against the columns' boxes, batched near to far
// so that nearer batches fill the depth buffer before farther boxes are
// tested, and read back without ever waiting for the GPU.
#include <algorithm>
#include <cmath>
#include <memory_resource>
#include <span>

#include "client/app/app_state.h"
#include "client/render/chunk_meshes.h"
#include "client/render/chunk_visibility.h"
#include "client/render/gl_procs.h"

namespace quarrow {

namespace {

// This is also where the first queried batch starts. Batches then double in size, so the count
// must stay above zero for the doubling to advance.
constexpr size_t kAlwaysVisibleRecords = 16; // the nearest columns are drawn whatever their query said
// The query box is larger than the column on every side, 28 blocks wide for a column of 16. It
// therefore passes the depth test a little before the column itself would, which makes up for
// results that are read only in a later frame.
constexpr float kQueryBoxMargin = 6.0f;
constexpr double kQueryDistanceStep = 128.0; // a column this much farther is queried every second tick more
constexpr float kShapeReachAbove = 0.5f;     // fire's planes rise 1.4625 from their cell's floor
constexpr float kShapeReachBelow = 0.0625f;  // crops sink into the farmland

// Records live in the frame arena and point into the mesh map, so no entry may be erased while
// they are in use.
struct ChunkDrawRecord {
    ChunkMeshEntry* entry;
    ChunkKey key;
    Float3 boxMin; // the column's lower corner relative to the eye
    // Measured in three dimensions to the column's centre at height 64. It decides the draw order
    // and how often the column is queried.
    float squaredDistance;
    bool inFrustum;
};

// The subtraction is done in double and only the small difference is narrowed. At x = 1600000 a
// float moves in steps of 0.125, so narrowing before subtracting would make distant terrain
// jitter.
Float3 columnBoxMin(ChunkKey key, Vec3 eye) {
    return {static_cast<float>(16.0 * chunkKeyX(key) - eye.x), static_cast<float>(-eye.y),
            static_cast<float>(16.0 * chunkKeyZ(key) - eye.z)};
}

Float3 columnBoxMax(Float3 min, Vec3 eye) {
    return {min.x + 16.0f, static_cast<float>(kWorldHeight - eye.y), min.z + 16.0f};
}

// What a frame's chunk draws share: which sections can be seen, and from where.
struct ChunkDraws {
    AppState& app;
    const FrustumPlanes& frustum;
    Vec3 eye;
    // Without a value no section is dropped for fog.
    std::optional<float> fogCutoff;
    const VisibleSections& sections;
    // Scratch for one multi-draw, kept here so that its capacity carries over from column to
    // column; drawEntry empties both vectors first. Entry i of counts belongs to entry i of
    // offsets, which are byte positions in the index buffer.
    std::pmr::vector<GLsizei> counts;
    std::pmr::vector<const void*> offsets;
};

// The section lies wholly past the distance at which fog hides everything.
bool pastFog(const ChunkDraws& d, Float3 min, Float3 max) {
    if (!d.fogCutoff) return false;
    // Distance along one axis from the eye, which is at 0, to the interval: 10..26 gives 10,
    // -30..-14 gives 14, and -3..13 gives 0 because the eye is within it.
    const auto axis = [](float lo, float hi) { return lo > 0 ? lo : hi < 0 ? -hi : 0.0f; };
    const float x = axis(min.x, max.x), y = axis(min.y, max.y), z = axis(min.z, max.z);
    // This is the box's nearest point, so a section that only partly reaches into the fog is kept.
    return x * x + y * y + z * z > *d.fogCutoff * *d.fogCutoff;
}

// The column's ranges of the sections in sight whose faces can turn toward
// the eye, contiguous ones joined, in one multi-draw; false when none is left.
bool sectionInSight(const ChunkDraws& d, ChunkKey key, Float3 offset, int s) {
    // A section's quads are those of its blocks, and fire, torches and crops
    // reach a little above or below their cell.
    const Float3 min{offset.x, offset.y + static_cast<float>(s * kSectionHeight) - kShapeReachBelow, offset.z};
    // The reach below is already taken off min.y and has to be added back first. With offset.y =
    // -70, section 2 spans -38.0625 to -21.5.
    const Float3 max{min.x + 16, min.y + kShapeReachBelow + kSectionHeight + kShapeReachAbove, min.z + 16};
    return d.sections.visible(key, s) && boxInFrustum(d.frustum, min, max) && !pastFog(d, min, max);
}

// Walks sections and groups in the order layOutQuads laid them out, which is what lets
// neighbouring ranges join into one. Leaves the column's vertex array bound and its offset set;
// drawOpaqueChunks resets both after the last column.
bool drawEntry(ChunkDraws& d, const ChunkMeshEntry& entry, Float3 offset, uint8_t sectionMask) {
    d.counts.clear();
    d.offsets.clear();
    // The offset is the column's origin as seen from the eye, so its negation is the eye in
    // column-local coordinates, the frame the ranges' planes are stored in.
    const Float3 eyeLocal{-offset.x, -offset.y, -offset.z};
    uint32_t indices = 0;
    for (int s = 0; s < kSections; ++s) {
        if ((sectionMask >> s & 1) == 0) continue;
        for (int g = 0; g < kFaceGroups; ++g) {
            const MeshRange& r = entry.layout.ranges[static_cast<size_t>(s)][static_cast<size_t>(g)];
            if (r.indexCount == 0 || !groupFacesEye(g, r, eyeLocal)) continue;
            const auto* at = reinterpret_cast<const void*>(size_t{r.firstIndex} * sizeof(uint32_t));
            // Joins when the previous range ends at the byte where this one starts: 36 indices
            // from byte 0 end at byte 144, which is where firstIndex 36 lies. Empty ranges take no
            // room in the buffer, so skipping one does not break a run.
            if (!d.offsets.empty() &&
                reinterpret_cast<size_t>(d.offsets.back()) + size_t(d.counts.back()) * sizeof(uint32_t) ==
                    reinterpret_cast<size_t>(at)) {
                d.counts.back() += static_cast<GLsizei>(r.indexCount);
            } else {
                d.counts.push_back(static_cast<GLsizei>(r.indexCount));
                d.offsets.push_back(at);
            }
            indices += r.indexCount;
        }
    }
    // Nothing has been sent to GL yet, so a column with no range left costs no state change and is
    // not counted as drawn.
    if (d.counts.empty()) return false;
    const GlProcs& g = gl();
    g.Uniform3f(d.app.shader.modelOffset, offset.x, offset.y, offset.z);
    g.BindVertexArray(entry.opaque.vertexArray);
    g.MultiDrawElements(entry.opaque.primitive, d.counts.data(), GL_UNSIGNED_INT, d.offsets.data(),
                        static_cast<GLsizei>(d.counts.size()));
    d.app.chunkRender.indicesDrawn += indices;
    d.app.chunkRender.rangesDrawn += static_cast<uint32_t>(d.counts.size());
    return true;
}

// Bit s stands for section s, and the eight sections just fill the byte. With among, a caller
// limits the tests to the sections it cares about.
uint8_t sectionsInSight(const ChunkDraws& d, ChunkKey key, Float3 offset, uint8_t among = 0xFF) {
    uint8_t mask = 0;
    for (int s = 0; s < kSections; ++s) {
        if ((among >> s & 1) != 0 && sectionInSight(d, key, offset, s)) mask |= uint8_t(1u << s);
    }
    return mask;
}

// A translucent quad lies in its block's section as an opaque one does, so
// the sections out of sight hide it too; a column with none in sight is left
// out whole, which keeps the mesher's order of what is drawn.
void markTranslucentInSight(ChunkDraws& d) {
    for (auto& [key, entry] : d.app.chunkRender.chunkMeshes) {
        // The flag keeps its old value here, which does no harm: translucentDrawList also skips
        // entries without translucent indices.
        if (entry.translucent.indexCount == 0) continue;
        const Float3 min = columnBoxMin(key, d.eye);
        // The whole column is tested first, so that one outside the frustum is settled without
        // testing its sections.
        entry.translucentInSight = boxInFrustum(d.frustum, min, columnBoxMax(min, d.eye)) &&
                                   sectionsInSight(d, key, min, entry.translucentSections) != 0;
    }
}

uint32_t drawAllInFrustum(ChunkDraws& d) {
    uint32_t drawn = 0;
    for (auto& [key, entry] : d.app.chunkRender.chunkMeshes) {
        // Clears what an earlier query may have left. The translucent pass reads this flag too, so
        // a stale false would keep hiding the column's water or glass once queries are no longer
        // in use; hence it comes before the test for opaque indices.
        entry.visible = true;
        if (entry.opaque.indexCount == 0) continue;
        const Float3 min = columnBoxMin(key, d.eye);
        if (!boxInFrustum(d.frustum, min, columnBoxMax(min, d.eye))) continue;
        if (drawEntry(d, entry, min, sectionsInSight(d, key, min))) ++drawn;
    }
    return drawn;
}

void readBackQuery(ChunkMeshEntry& entry) {
    if (!entry.queryPending) return;
    const GlProcs& g = gl();
    GLuint available = 0;
    // Asking for the result itself would block until the GPU is done, so availability is asked
    // first. Until it is there the column keeps its last visibility and stays pending, which stops
    // issueQueries from starting the same query object again.
    g.GetQueryObjectuiv(entry.query, GL_QUERY_RESULT_AVAILABLE, &available);
    if (available == 0) return;
    GLuint samples = 0;
    g.GetQueryObjectuiv(entry.query, GL_QUERY_RESULT, &samples);
    entry.queryPending = false;
    entry.visible = samples != 0;
}

// Six quads facing outward, so that with face culling on the sides toward
// the eye are the ones tested.
void addQueryBox(MeshBuilder& builder, Float3 min, Float3 max) {
    const std::array<Float2, 4> uvs{};
    const std::array<uint32_t, 4> white = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    // The face table must yield exactly six quads, since issueQueries draws 36 indices for each
    // box.
    for (const FaceInfo& face : kFaceTable) {
        std::array<Float3, 4> corners;
        for (size_t i = 0; i < 4; ++i) {
            const auto& c = face.corners[i];
            // Each corner component is a flag that picks the upper or lower bound, so the table's
            // corner order, and with it the winding, carries over to a box of any size.
            corners[i] = {c[0] != 0 ? max.x : min.x, c[1] != 0 ? max.y : min.y, c[2] != 0 ? max.z : min.z};
        }
        addQuad(builder, corners, uvs, white);
    }
}

// Boxes of the records chosen this tick, each in a query of its own.
void issueQueries(AppState& app, std::span<ChunkDrawRecord> records, size_t firstIndex, Vec3 eye) {
    const uint64_t ticks = app.renderTicks;
    MeshBuilder boxes(app.frameArena.memory());
    std::pmr::vector<ChunkDrawRecord*> chosen(app.frameArena.memory());
    for (size_t i = 0; i < records.size(); ++i) {
        ChunkDrawRecord& r = records[i];
        if (!r.inFrustum || r.entry->queryPending) continue;
        // Adding 1 before truncating keeps k at least 1, so the remainders below are defined.
        // Closer than 128 blocks k is 1 and the column is queried every tick; at 300 blocks 1 +
        // 2.34 gives 3.
        const auto k =
            static_cast<uint64_t>(1.0 + std::sqrt(static_cast<double>(r.squaredDistance)) / kQueryDistanceStep);
        // The index in the whole sorted list spreads the queries over the ticks: with k = 3,
        // record 40 has its turn when the tick count leaves remainder 1.
        if (ticks % k != (firstIndex + i) % k) continue;
        const Float3 max = columnBoxMax(r.boxMin, eye);
        addQueryBox(boxes, {r.boxMin.x - kQueryBoxMargin, r.boxMin.y - kQueryBoxMargin, r.boxMin.z - kQueryBoxMargin},
                    {max.x + kQueryBoxMargin, max.y + kQueryBoxMargin, max.z + kQueryBoxMargin});
        chosen.push_back(&r);
    }
    if (chosen.empty()) return;
    const GlProcs& g = gl();
    const ShaderProgram& shader = app.shader;
    // All boxes go up in one mesh, in the order of chosen, so box i starts at index i * 36.
    Mesh mesh = uploadMesh(boxes);
    // The boxes must leave no trace: colour writes would show them, and depth writes would hide
    // the terrain and the boxes drawn after them.
    g.ColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    g.DepthMask(GL_FALSE);
    // Texturing and the alpha test are off so that only depth decides whether a box's fragment
    // counts.
    g.Uniform1i(shader.textured, 0);
    g.Uniform1i(shader.alphaTest, 0);
    // The box corners are already relative to the eye, while the last column drawn left its own
    // offset in the uniform.
    g.Uniform3f(shader.modelOffset, 0, 0, 0);
    g.BindVertexArray(mesh.vertexArray);
    for (size_t i = 0; i < chosen.size(); ++i) {
        ChunkMeshEntry& entry = *chosen[i]->entry;
        if (entry.query == 0) g.GenQueries(1, &entry.query);
        g.BeginQuery(GL_ANY_SAMPLES_PASSED, entry.query);
        g.DrawElements(GL_TRIANGLES, 36, GL_UNSIGNED_INT, reinterpret_cast<const void*>(i * 36 * sizeof(uint32_t)));
        g.EndQuery(GL_ANY_SAMPLES_PASSED);
        entry.queryPending = true;
    }
    // The batch's terrain is drawn right after this and needs all four settings back.
    g.Uniform1i(shader.alphaTest, 1);
    g.Uniform1i(shader.textured, 1);
    g.DepthMask(GL_TRUE);
    g.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    deleteMesh(mesh);
}

// The query boxes between batches switch texturing and the alpha test, so
// each batch takes the fixed program on its own.
uint32_t drawRecords(ChunkDraws& d, std::span<const ChunkDrawRecord> records) {
    const FixedProgramScope fixed(d.app.shader, d.app.fixedPrograms);
    uint32_t drawn = 0;
    for (const ChunkDrawRecord& r : records) {
        if (!r.inFrustum || !r.entry->visible || r.entry->opaque.indexCount == 0) continue;
        if (drawEntry(d, *r.entry, r.boxMin, sectionsInSight(d, r.key, r.boxMin))) ++drawn;
    }
    return drawn;
}

// Each batch is read back, queried and then drawn, so its boxes are tested against the depth of
// all nearer batches. The results serve a later frame; this one draws by what has arrived so far.
uint32_t drawWithQueries(ChunkDraws& d) {
    AppState& app = d.app;
    const Vec3 eye = d.eye;
    std::pmr::vector<ChunkDrawRecord> records(app.frameArena.memory());
    records.reserve(app.chunkRender.chunkMeshes.size());
    for (auto& [key, entry] : app.chunkRender.chunkMeshes) {
        // A column with only translucent faces still gets a record, because the translucent pass
        // goes by its visible flag.
        if (entry.opaque.indexCount == 0 && entry.translucent.indexCount == 0) continue;
        const Float3 min = columnBoxMin(key, eye);
        const double dx = 16.0 * chunkKeyX(key) + 8 - eye.x, dy = 64 - eye.y, dz = 16.0 * chunkKeyZ(key) + 8 - eye.z;
        records.push_back({&entry, key, min, static_cast<float>(dx * dx + dy * dy + dz * dz),
                           boxInFrustum(d.frustum, min, columnBoxMax(min, eye))});
    }
    std::stable_sort(records.begin(), records.end(), [](const ChunkDrawRecord& a, const ChunkDrawRecord& b) {
        return a.squaredDistance < b.squaredDistance;
    });
    for (ChunkDrawRecord& r : records) {
        // Columns outside the frustum get no new queries, so an old false would linger and leave a
        // hole when the view turns back to them. This comes before the read-backs, so a result
        // still on its way can override it.
        if (!r.inFrustum) r.entry->visible = true;
    }
    const size_t n = records.size(), first = std::min(n, kAlwaysVisibleRecords);
    // The results are overruled by the next loop, but reading them clears queryPending, so the
    // column can be queried again once it is no longer among the nearest.
    for (size_t i = 0; i < first; ++i) readBackQuery(*records[i].entry);
    for (size_t i = 0; i < first; ++i) records[i].entry->visible = true;
    uint32_t drawn = drawRecords(d, std::span(records).first(first));
    for (size_t start = first; start < n;) {
        // With 50 records the batches are 0..16, 16..32 and 32..50. With 16 or fewer the loop does
        // not run.
        const size_t end = std::min(2 * start, n);
        const std::span<ChunkDrawRecord> batch = std::span(records).subspan(start, end - start);
        for (ChunkDrawRecord& r : batch) readBackQuery(*r.entry);
        issueQueries(app, batch, start, eye);
        drawn += drawRecords(d, batch);
        start = end;
    }
    return drawn;
}

} // namespace

// A point is inside when its clip coordinates lie between -w and w, so each pair of planes is the
// matrix's last row plus and minus one of the other rows.
FrustumPlanes extractFrustumPlanes(const Mat4& m) {
    FrustumPlanes planes;
    const auto row = [&m](int r) { return std::array<float, 4>{m.at(r, 0), m.at(r, 1), m.at(r, 2), m.at(r, 3)}; };
    const std::array<float, 4> r3 = row(3);
    for (int i = 0; i < 3; ++i) {
        const std::array<float, 4> r = row(i);
        for (int k = 0; k < 4; ++k) {
            planes[static_cast<size_t>(2 * i)][static_cast<size_t>(k)] =
                r3[static_cast<size_t>(k)] + r[static_cast<size_t>(k)];
            planes[static_cast<size_t>(2 * i + 1)][static_cast<size_t>(k)] =
                r3[static_cast<size_t>(k)] - r[static_cast<size_t>(k)];
        }
    }
    for (auto& p : planes) {
        // Unit normals turn d into a distance in blocks. Scaling by a positive length does not
        // change which side a point is on, and a zero normal is left as it is to avoid dividing by
        // zero.
        const float length = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        if (length != 0) {
            for (float& v : p) v /= length;
        }
    }
    return planes;
}

// For each plane only the corner farthest along its normal is tested; if that one is outside, the
// whole box is. A box near the frustum's edges can pass without touching it, which costs a draw
// but never loses terrain.
bool boxInFrustum(const FrustumPlanes& planes, Float3 boxMin, Float3 boxMax) {
    for (const auto& p : planes) {
        const float x = p[0] >= 0 ? boxMax.x : boxMin.x;
        const float y = p[1] >= 0 ? boxMax.y : boxMin.y;
        const float z = p[2] >= 0 ? boxMax.z : boxMin.z;
        if (p[0] * x + p[1] * y + p[2] * z + p[3] < 0) return false;
    }
    return true;
}

uint32_t drawOpaqueChunks(AppState& app, const FrustumPlanes& frustum, Vec3 eye, std::optional<float> fogCutoff) {
    app.chunkRender.indicesDrawn = 0;
    app.chunkRender.rangesDrawn = 0;
    std::pmr::memory_resource* memory = app.frameArena.memory();
    VisibleSections sections(memory);
    // Has to run before any draw or marking, since sectionInSight asks it about every section.
    sections.compute(app.chunkRender, app.world, frustum, eye, app.textures.opaqueCubesOpaque);
    ChunkDraws d{app,
                 frustum,
                 eye,
                 fogCutoff,
                 sections,
                 std::pmr::vector<GLsizei>(memory),
                 std::pmr::vector<const void*>(memory)};
    // The other path issues no queries and sets every column visible.
    const bool queries = app.options.advancedOpengl && app.anaglyphPass == 0;
    uint32_t drawn = 0;
    if (queries) {
        drawn = drawWithQueries(d);
    } else {
        const FixedProgramScope fixed(app.shader, app.fixedPrograms);
        drawn = drawAllInFrustum(d);
    }
    // Runs after either path, so the translucent pass finds flags that match this frame's view.
    markTranslucentInSight(d);
    gl().BindVertexArray(0);
    gl().Uniform3f(app.shader.modelOffset, 0, 0, 0);
    return drawn;
}

std::pmr::vector<TranslucentChunkDraw> translucentDrawList(const ChunkRenderState& state, const FrustumPlanes& frustum,
                                                           Vec3 camera, std::pmr::memory_resource* memory) {
    std::pmr::vector<TranslucentChunkDraw> list(memory);
    for (const auto& [key, entry] : state.chunkMeshes) {
        // Relies on drawOpaqueChunks having set both flags for this frame.
        if (!entry.visible || !entry.translucentInSight || entry.translucent.indexCount == 0) continue;
        const Float3 min = columnBoxMin(key, camera);
        if (!boxInFrustum(frustum, min, columnBoxMax(min, camera))) continue;
        const double dx = (chunkKeyX(key) + 0.5) * 16 - camera.x, dz = (chunkKeyZ(key) + 0.5) * 16 - camera.z;
        list.push_back({dx * dx + dz * dz, min, entry.translucent});
    }
    // Blending needs the farthest first, the reverse of the opaque order.
    std::stable_sort(list.begin(), list.end(), [](const TranslucentChunkDraw& a, const TranslucentChunkDraw& b) {
        return a.squaredDistance > b.squaredDistance;
    });
    return list;
}

uint32_t drawTranslucentChunks(AppState& app, const FrustumPlanes& frustum, Vec3 camera) {
    const GlProcs& g = gl();
    const ShaderProgram& shader = app.shader;
    g.Enable(GL_BLEND);
    g.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    g.Disable(GL_CULL_FACE);
    g.Uniform1i(shader.alphaTest, 0);
    const std::pmr::vector<TranslucentChunkDraw> list =
        translucentDrawList(app.chunkRender, frustum, camera, app.frameArena.memory());
    app.chunkRender.translucentIndicesDrawn = 0;
    {
        const FixedProgramScope fixed(app.shader, app.fixedPrograms);
        for (const TranslucentChunkDraw& d : list) {
            app.chunkRender.translucentIndicesDrawn += d.mesh.indexCount;
            g.Uniform3f(shader.modelOffset, d.offset.x, d.offset.y, d.offset.z);
            g.BindVertexArray(d.mesh.vertexArray);
            // The whole mesh is drawn from index 0, without ranges, so its quads keep the order
            // they were meshed in.
            g.DrawElements(d.mesh.primitive, static_cast<GLsizei>(d.mesh.indexCount), GL_UNSIGNED_INT, nullptr);
        }
        g.Uniform3f(shader.modelOffset, 0, 0, 0);
    }
    g.BindVertexArray(0);
    g.Uniform1i(shader.alphaTest, 1);
    g.Disable(GL_BLEND);
    return static_cast<uint32_t>(list.size());
}

} // namespace quarrow
