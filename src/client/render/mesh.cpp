/*
 * Turns builders of vertices and indices into OpenGL draws. Quads and line segments are appended
 * to a MeshBuilder, which then either becomes a mesh with buffers of its own, through uploadMesh,
 * drawMesh and deleteMesh, or is written into the reused buffers of a StreamMesh by drawStreamed.
 * Both paths describe the vertex layout with the same helper, and each draw leaves no vertex array
 * bound. The mesh functions set no program or texture, so the caller does that first;
 * drawTexturedBuilder is the exception and sets its own.
 */
#include "client/render/mesh.h"

#include <cstddef>

#include "client/render/gl_procs.h"
#include "client/render/shader_program.h"

namespace quarrow {

namespace {

// The same whether read by rows or by columns, so it can go to the shader untransposed.
constexpr std::array<float, 16> kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

Vertex vertexOf(Float3 p, Float2 uv, uint32_t color) { return {p.x, p.y, p.z, uv.u, uv.v, colorBytes(color)}; }

} // namespace

void addQuad(MeshBuilder& builder, const std::array<Float3, 4>& positions, const std::array<Float2, 4>& uvs,
             const std::array<uint32_t, 4>& colors) {
    // The index of the quad's first vertex, read before the push below changes the size. A second
    // quad gets n = 4 and the indices 4, 5, 6, 4, 6, 7.
    const auto n = static_cast<uint32_t>(builder.vertices.size());
    for (size_t i = 0; i < 4; ++i) builder.vertices.push_back(vertexOf(positions[i], uvs[i], colors[i]));
    builder.indices.insert(builder.indices.end(), {n, n + 1, n + 2, n, n + 2, n + 3});
}

// The texture coordinates stay zero. The indices come in pairs, so lines cannot share a builder
// with quads, and since uploadMesh sets GL_TRIANGLES, the mesh's primitive has to be changed to
// GL_LINES before drawMesh.
void addLineSegment(MeshBuilder& builder, Float3 from, Float3 to, uint32_t color) {
    const auto n = static_cast<uint32_t>(builder.vertices.size());
    builder.vertices.push_back(vertexOf(from, {}, color));
    builder.vertices.push_back(vertexOf(to, {}, color));
    builder.indices.insert(builder.indices.end(), {n, n + 1});
}

namespace {

// The vertex format on the bound vertex array, from the bound array buffer.
void bindVertexFormat() {
    const GlProcs& g = gl();
    constexpr auto stride = static_cast<GLsizei>(sizeof(Vertex));
    // Each pointer call records the buffer bound to GL_ARRAY_BUFFER at that moment, so the vertex
    // buffer must be bound before this function runs. The last argument is a byte offset into that
    // buffer, not an address.
    g.VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(Vertex, x)));
    g.VertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(Vertex, u)));
    // GL_TRUE maps the bytes 0 to 255 onto 0 to 1, so an alpha of 0x66 (102) reaches the shader as
    // 0.4.
    g.VertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<const void*>(offsetof(Vertex, color)));
    g.EnableVertexAttribArray(0);
    g.EnableVertexAttribArray(1);
    g.EnableVertexAttribArray(2);
}

} // namespace

// The caller owns the returned mesh and frees it with deleteMesh. An empty builder still makes all
// three objects, with an index count of 0.
Mesh uploadMesh(const MeshBuilder& builder) {
    const GlProcs& g = gl();
    Mesh mesh;
    g.GenVertexArrays(1, &mesh.vertexArray);
    g.GenBuffers(1, &mesh.vertexBuffer);
    g.GenBuffers(1, &mesh.indexBuffer);
    // Bound before the index buffer, because the vertex array records the GL_ELEMENT_ARRAY_BUFFER
    // binding, and drawMesh relies on it to find the indices.
    g.BindVertexArray(mesh.vertexArray);
    g.BindBuffer(GL_ARRAY_BUFFER, mesh.vertexBuffer);
    g.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(builder.vertices.size() * sizeof(Vertex)),
                 builder.vertices.data(), GL_STATIC_DRAW);
    g.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.indexBuffer);
    g.BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(builder.indices.size() * sizeof(uint32_t)),
                 builder.indices.data(), GL_STATIC_DRAW);
    bindVertexFormat();
    // Unbound so that a later index buffer binding cannot replace the one recorded in this mesh.
    g.BindVertexArray(0);
    mesh.indexCount = static_cast<uint32_t>(builder.indices.size());
    mesh.primitive = GL_TRIANGLES;
    return mesh;
}

void deleteMesh(Mesh& mesh) {
    if (mesh.vertexArray == 0 && mesh.vertexBuffer == 0 && mesh.indexBuffer == 0) return; // nothing on the GPU
    const GlProcs& g = gl();
    if (mesh.vertexArray != 0) g.DeleteVertexArrays(1, &mesh.vertexArray);
    if (mesh.vertexBuffer != 0) g.DeleteBuffers(1, &mesh.vertexBuffer);
    if (mesh.indexBuffer != 0) g.DeleteBuffers(1, &mesh.indexBuffer);
    // Zeroes the names, so a second deleteMesh returns early and does not delete names the driver
    // may have handed out again.
    mesh = {};
}

void drawMesh(const Mesh& mesh) {
    const GlProcs& g = gl();
    g.BindVertexArray(mesh.vertexArray);
    // The null pointer is offset 0 in the index buffer that the vertex array recorded.
    g.DrawElements(mesh.primitive, static_cast<GLsizei>(mesh.indexCount), GL_UNSIGNED_INT, nullptr);
    g.BindVertexArray(0);
}

void drawStreamed(StreamMesh& stream, const MeshBuilder& builder) {
    // Also keeps the size() - 1 in the draw call below from wrapping round at zero.
    if (builder.empty()) return;
    const GlProcs& g = gl();
    Mesh& mesh = stream.mesh;
    // First use: the objects are made and the format is set before the buffers have any storage.
    // That works because the format refers to the buffer's name, and since both byte counts start
    // at 0, the writes below allocate the storage.
    if (mesh.vertexArray == 0) {
        g.GenVertexArrays(1, &mesh.vertexArray);
        g.GenBuffers(1, &mesh.vertexBuffer);
        g.GenBuffers(1, &mesh.indexBuffer);
        g.BindVertexArray(mesh.vertexArray);
        g.BindBuffer(GL_ARRAY_BUFFER, mesh.vertexBuffer);
        bindVertexFormat();
        g.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.indexBuffer);
    } else {
        g.BindVertexArray(mesh.vertexArray);
        // The vertex array brings back its index buffer but not the GL_ARRAY_BUFFER binding, which
        // the vertex write below needs.
        g.BindBuffer(GL_ARRAY_BUFFER, mesh.vertexBuffer);
    }
    // Grown to twice the need, so that a crowd growing frame by frame does
    // not resize every frame.
    const auto write = [&](GLenum target, size_t& room, const void* data, size_t bytes) {
        // 100 vertices take 2400 bytes and make room for 4800, so a following draw of 150 vertices
        // (3600 bytes) is written without a resize. The room never shrinks.
        if (bytes > room) {
            room = 2 * bytes;
            // Replaces the storage under the same buffer name, so the vertex format set at first
            // use stays valid. The null data leaves the contents undefined until the write below.
            g.BufferData(target, static_cast<GLsizeiptr>(room), nullptr, GL_STREAM_DRAW);
        }
        g.BufferSubData(target, 0, static_cast<GLsizeiptr>(bytes), data);
    };
    write(GL_ARRAY_BUFFER, stream.vertexBytes, builder.vertices.data(), builder.vertices.size() * sizeof(Vertex));
    write(GL_ELEMENT_ARRAY_BUFFER, stream.indexBytes, builder.indices.data(),
          builder.indices.size() * sizeof(uint32_t));
    // The builder's quads index only its own vertices; given the range, the
    // driver need not look for it in the indices.
    g.DrawRangeElements(GL_TRIANGLES, 0, static_cast<GLuint>(builder.vertices.size() - 1),
                        static_cast<GLsizei>(builder.indices.size()), GL_UNSIGNED_INT, nullptr);
    g.BindVertexArray(0);
}

void deleteStreamMesh(StreamMesh& stream) {
    deleteMesh(stream.mesh);
    // Clears the byte counts along with the names. If they survived, the next drawStreamed would
    // take its new buffers to have room already and write into buffers without storage.
    stream = {};
}

// Binds on whichever texture unit is active at the time.
void bindTexture2d(uint32_t texture) { gl().BindTexture(GL_TEXTURE_2D, texture); }

void drawTexturedBuilder(const MeshBuilder& builder, const ShaderProgram& shader, uint32_t texture,
                         AlphaTest alphaTest) {
    if (builder.empty()) return;
    const GlProcs& g = gl();
    Mesh mesh = uploadMesh(builder);
    // Comes before the uniforms, because the glUniform calls write to the program in use.
    g.UseProgram(shader.program);
    g.Uniform1f(shader.alphaCutoff, 0.1f);
    g.ActiveTexture(GL_TEXTURE0);
    g.BindTexture(GL_TEXTURE_2D, texture);
    // The sampler's value is a unit number and has to match the GL_TEXTURE0 made active above.
    g.Uniform1i(shader.atlas, 0);
    g.Uniform1i(shader.fogEnabled, 0);
    g.Uniform1i(shader.alphaTest, alphaTest == AlphaTest::On ? 1 : 0);
    g.Uniform1i(shader.textured, 1);
    g.Uniform4f(shader.tint, 1, 1, 1, 1);
    // Uniforms stay with the program, so a later draw that uses it with a camera has to set
    // viewProj again, and likewise fog, tint and the alpha test.
    g.UniformMatrix4fv(shader.viewProj, 1, GL_FALSE, kIdentity.data());
    drawMesh(mesh);
    deleteMesh(mesh);
}

} // namespace quarrow
