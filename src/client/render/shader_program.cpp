/*
 * Builds the general shader program, whose switches are uniforms, and a set of fixed copies in
 * which the same switches are constants. Both kinds go through buildShaderProgram, which compiles
 * the two stages, links them and looks up the uniform locations by the table kShaderUniforms.
 * FixedProgramScope reads the general program's switches back from GL, picks the matching fixed
 * copy and puts it in the caller's ShaderProgram for the length of a scope. Uniform values are
 * copied over on entry and back on exit, so code that draws inside the scope goes on using the
 * same ShaderProgram object.
 */
#include "client/render/shader_program.h"

#include <algorithm>
#include <array>
#include <string>

#include "client/render/gl_procs.h"
#include "core/log.h"

namespace quarrow {

namespace {

constexpr size_t kInfoLogBytes = 1024; // enough for the few lines a driver gives for our sources

// World geometry arrives relative to the camera, so the length of the offset
// position is the distance from the eye that the fog needs.
constexpr char kVertexSource[] = "#version 330 core\r\n"
                                 "layout(location = 0) in vec3 in_pos;\r\n"
                                 "layout(location = 1) in vec2 in_uv;\r\n"
                                 "layout(location = 2) in vec4 in_color;\r\n"
                                 "uniform mat4 u_view_proj;\r\n"
                                 "uniform vec3 u_model_offset;\r\n"
                                 "out vec2 v_uv;\r\n"
                                 "out vec4 v_color;\r\n"
                                 "out float v_eye_distance;\r\n"
                                 "void main() {\r\n"
                                 "    vec3 pos = in_pos + u_model_offset;\r\n"
                                 "    gl_Position = u_view_proj * vec4(pos, 1.0);\r\n"
                                 "    v_uv = in_uv;\r\n"
                                 "    v_color = in_color;\r\n"
                                 "    v_eye_distance = length(pos);\r\n"
                                 "}\r\n";

// The alpha test drops alpha equal to the cutoff too; fog never changes alpha.
// The switches are macros so that a fixed copy can define them as constants.
constexpr char kFragmentSource[] = "#version 330 core\r\n"
                                   "#ifndef TEXTURED\r\n"
                                   "#define TEXTURED (u_textured != 0)\r\n"
                                   "#define ALPHA_TEST (u_alpha_test != 0)\r\n"
                                   "#define FOG_ENABLED (u_fog_enabled != 0)\r\n"
                                   "#define FOG_EXPONENTIAL (u_fog_exponential != 0)\r\n"
                                   "#endif\r\n"
                                   "in vec2 v_uv;\r\n"
                                   "in vec4 v_color;\r\n"
                                   "in float v_eye_distance;\r\n"
                                   "uniform sampler2D u_atlas;\r\n"
                                   "uniform int u_textured;\r\n"
                                   "uniform vec4 u_tint;\r\n"
                                   "uniform int u_alpha_test;\r\n"
                                   "uniform float u_alpha_cutoff;\r\n"
                                   "uniform int u_fog_enabled;\r\n"
                                   "uniform int u_fog_exponential;\r\n"
                                   "uniform float u_fog_density;\r\n"
                                   "uniform float u_fog_start;\r\n"
                                   "uniform float u_fog_end;\r\n"
                                   "uniform vec3 u_fog_color;\r\n"
                                   "out vec4 frag_color;\r\n"
                                   "void main() {\r\n"
                                   "    vec4 color = TEXTURED ? texture(u_atlas, v_uv) * v_color : v_color;\r\n"
                                   "    color *= u_tint;\r\n"
                                   "    if (ALPHA_TEST && color.a <= u_alpha_cutoff) discard;\r\n"
                                   "    if (FOG_ENABLED) {\r\n"
                                   "        float visibility = FOG_EXPONENTIAL\r\n"
                                   "            ? exp(-u_fog_density * v_eye_distance)\r\n"
                                   "            : (u_fog_end - v_eye_distance) / (u_fog_end - u_fog_start);\r\n"
                                   "        visibility = clamp(visibility, 0.0, 1.0);\r\n"
                                   "        color.rgb = u_fog_color * (1.0 - visibility) + color.rgb * visibility;\r\n"
                                   "    }\r\n"
                                   "    frag_color = color;\r\n"
                                   "}\r\n";

// The info log of a shader or program, as far as it fits.
template <typename GetLog> std::string infoLog(GetLog getLog, uint32_t object) {
    // The buffer is filled at full size first because GL writes straight into it. The length GL
    // reports leaves out the closing zero, and the clamp keeps the resize within the buffer. If
    // nothing is reported, the length stays 0 and the log is empty.
    std::string log(kInfoLogBytes, '\0');
    GLsizei length = 0;
    getLog(object, static_cast<GLsizei>(log.size()), &length, log.data());
    log.resize(static_cast<size_t>(std::clamp<GLsizei>(length, 0, kInfoLogBytes)));
    return log;
}

// On success the caller owns the shader object and must delete it; on failure it is deleted here,
// after its log has been read.
Result<uint32_t> compileStage(uint32_t kind, std::string_view source) {
    const GlProcs& g = gl();
    const uint32_t shader = g.CreateShader(kind);
    const char* text = source.data();
    const auto length = static_cast<GLint>(source.size());
    // The length is passed along because a string_view need not end in a zero.
    g.ShaderSource(shader, 1, &text, &length);
    g.CompileShader(shader);
    GLint status = 0;
    g.GetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status == 0) {
        reportCompileError(infoLog(g.GetShaderInfoLog, shader));
        g.DeleteShader(shader);
        return std::unexpected(Error::ShaderCompileFailed);
    }
    return shader;
}

} // namespace

const std::string_view kVertexShaderSource = kVertexSource;
const std::string_view kFragmentShaderSource = kFragmentSource;

// This table drives both the location lookup after linking and the copying between programs, so a
// uniform left out of it gets no location and loses its value on a switch. copyUniform picks the
// GL type by member and treats what it does not list as a single float, so a new integer, vector
// or matrix uniform needs a branch there as well.
const std::array<UniformSlot, 13> kShaderUniforms = {{
    {"u_alpha_cutoff", &ShaderProgram::alphaCutoff},
    {"u_alpha_test", &ShaderProgram::alphaTest},
    {"u_atlas", &ShaderProgram::atlas},
    {"u_fog_color", &ShaderProgram::fogColor},
    {"u_fog_density", &ShaderProgram::fogDensity},
    {"u_fog_enabled", &ShaderProgram::fogEnabled},
    {"u_fog_end", &ShaderProgram::fogEnd},
    {"u_fog_exponential", &ShaderProgram::fogExponential},
    {"u_fog_start", &ShaderProgram::fogStart},
    {"u_model_offset", &ShaderProgram::modelOffset},
    {"u_textured", &ShaderProgram::textured},
    {"u_tint", &ShaderProgram::tint},
    {"u_view_proj", &ShaderProgram::viewProj},
}};

void reportCompileError(std::string_view log) { logError("shader compile error: " + std::string(log)); }
void reportLinkError(std::string_view log) { logError("program link error: " + std::string(log)); }

// The caller owns the returned program. Each failure path deletes what was created before it, so
// an error leaves no GL object behind.
Result<ShaderProgram> buildShaderProgram(std::string_view vertexSource, std::string_view fragmentSource) {
    const GlProcs& g = gl();
    auto vertex = compileStage(GL_VERTEX_SHADER, vertexSource);
    if (!vertex) return std::unexpected(vertex.error());
    auto fragment = compileStage(GL_FRAGMENT_SHADER, fragmentSource);
    if (!fragment) {
        g.DeleteShader(*vertex);
        return std::unexpected(fragment.error());
    }
    ShaderProgram shader;
    shader.program = g.CreateProgram();
    g.AttachShader(shader.program, *vertex);
    g.AttachShader(shader.program, *fragment);
    g.LinkProgram(shader.program);
    GLint status = 0;
    g.GetProgramiv(shader.program, GL_LINK_STATUS, &status);
    if (status == 0) {
        reportLinkError(infoLog(g.GetProgramInfoLog, shader.program));
        g.DeleteProgram(shader.program);
        g.DeleteShader(*fragment);
        g.DeleteShader(*vertex);
        return std::unexpected(Error::ProgramLinkFailed);
    }
    for (const UniformSlot& slot : kShaderUniforms) {
        // A uniform the linked program does not use gets location -1, which is no error: GL
        // ignores writes to it and the readers below test for it. The temporary string supplies
        // the closing zero GL needs.
        shader.*slot.location = g.GetUniformLocation(shader.program, std::string(slot.name).c_str());
    }
    // The linked program keeps working without its stages.
    g.DeleteShader(*fragment);
    g.DeleteShader(*vertex);
    return shader;
}

// The struct is reset so that it does not keep the id or the locations of a deleted program.
void deleteShaderProgram(ShaderProgram& shader) {
    if (shader.program != 0) gl().DeleteProgram(shader.program);
    shader = {};
}

namespace {

// This must match the first line of kFragmentSource to the byte, line ending included, since its
// length is what gets cut from the general source. GLSL wants the version before the defines, so
// the line is put back in front of them.
constexpr std::string_view kVersionLine = "#version 330 core\r\n";

// Each fog value takes two neighbouring slots, the second with alpha test: value 2 with alpha test
// gives 2 * 2 + 1 = 5.
size_t fixedIndex(bool alphaTest, FixedFog fog) { return static_cast<size_t>(fog) * 2 + (alphaTest ? 1 : 0); }

// The general fragment source with its switches defined as constants.
std::string fixedFragmentSource(bool alphaTest, FixedFog fog) {
    const std::string_view general = kFragmentShaderSource;
    // Defining TEXTURED makes the general source skip its whole #ifndef block, so the other three
    // switches must be defined here too or the shader would not compile.
    const std::array<std::string_view, 6> parts = {
        kVersionLine,
        "#define TEXTURED true\r\n",
        alphaTest ? "#define ALPHA_TEST true\r\n" : "#define ALPHA_TEST false\r\n",
        fog != FixedFog::Off ? "#define FOG_ENABLED true\r\n" : "#define FOG_ENABLED false\r\n",
        fog == FixedFog::Exponential ? "#define FOG_EXPONENTIAL true\r\n" : "#define FOG_EXPONENTIAL false\r\n",
        general.substr(kVersionLine.size()),
    };
    size_t size = 0;
    for (std::string_view part : parts) size += part.size();
    std::string source;
    source.reserve(size);
    for (std::string_view part : parts) source.append(part.data(), part.size());
    return source;
}

// One uniform's value from `from` to `to` (the current program), where both have it.
void copyUniform(const ShaderProgram& from, const ShaderProgram& to, int32_t ShaderProgram::*slot) {
    const int32_t src = from.*slot, dst = to.*slot;
    // This is a normal case: a fixed copy has no use for the switch uniforms its constants
    // replace, so they usually have no location there.
    if (src < 0 || dst < 0) return;
    const GlProcs& g = gl();
    // These are the int and sampler uniforms, which GL accepts only through the integer setter.
    if (slot == &ShaderProgram::alphaTest || slot == &ShaderProgram::atlas || slot == &ShaderProgram::fogEnabled ||
        slot == &ShaderProgram::fogExponential || slot == &ShaderProgram::textured) {
        GLint v = 0;
        g.GetUniformiv(from.program, src, &v);
        g.Uniform1i(dst, v);
        return;
    }
    // Room for the largest uniform, the 4 x 4 matrix; GL writes only as many floats as the uniform
    // has.
    std::array<float, 16> v{};
    g.GetUniformfv(from.program, src, v.data());
    if (slot == &ShaderProgram::viewProj) {
        // GL hands matrices back column by column, so the values go in again without a transpose.
        g.UniformMatrix4fv(dst, 1, GL_FALSE, v.data());
    } else if (slot == &ShaderProgram::tint) {
        g.Uniform4fv(dst, 1, v.data());
    } else if (slot == &ShaderProgram::fogColor || slot == &ShaderProgram::modelOffset) {
        g.Uniform3fv(dst, 1, v.data());
    } else {
        // What remains is the alpha cutoff and the fog density, start and end, each one float.
        g.Uniform1f(dst, v[0]);
    }
}

void copyUniforms(const ShaderProgram& from, const ShaderProgram& to) {
    // The setters write to the current program, while the getters name theirs, so only the target
    // has to be bound. It stays current afterwards, and the scope relies on that for its switch.
    gl().UseProgram(to.program);
    for (const UniformSlot& slot : kShaderUniforms) copyUniform(from, to, slot.location);
}

// A uniform without a location reads as 0, which the scope takes as switched off.
GLint uniformInt(const ShaderProgram& shader, int32_t location) {
    GLint v = 0;
    if (location >= 0) gl().GetUniformiv(shader.program, location, &v);
    return v;
}

} // namespace

// The result is all or nothing: if one combination fails, those already built are deleted and the
// error is returned.
Result<FixedPrograms> buildFixedPrograms() {
    FixedPrograms fixed;
    for (FixedFog fog : {FixedFog::Off, FixedFog::Linear, FixedFog::Exponential}) {
        for (bool alphaTest : {false, true}) {
            auto program = buildShaderProgram(kVertexShaderSource, fixedFragmentSource(alphaTest, fog));
            if (!program) {
                deleteFixedPrograms(fixed);
                return std::unexpected(program.error());
            }
            fixed.programs[fixedIndex(alphaTest, fog)] = *program;
        }
    }
    return fixed;
}

void deleteFixedPrograms(FixedPrograms& fixed) {
    for (ShaderProgram& p : fixed.programs) deleteShaderProgram(p);
}

// Null means that no program is held for this combination, and the scope then keeps drawing with
// the general one.
const ShaderProgram* FixedPrograms::find(bool alphaTest, FixedFog fog) const {
    const ShaderProgram& p = programs[fixedIndex(alphaTest, fog)];
    return p.program != 0 ? &p : nullptr;
}

// The choice rests on the uniform values set at this moment, so the switches must be set before
// the scope opens and left alone until it ends: the chosen copy has them as constants and would
// not follow a change.
FixedProgramScope::FixedProgramScope(ShaderProgram& active, const FixedPrograms& fixed) : active_(active) {
    // The fixed copies are all textured, so an untextured draw stays with the general program.
    if (uniformInt(active, active.textured) != 1) return;
    const bool alphaTest = uniformInt(active, active.alphaTest) != 0;
    // The exponential switch counts only while fog is on: enabled 1 with exponential 0 gives
    // Linear, and enabled 0 gives Off whatever the other holds.
    const FixedFog fog = uniformInt(active, active.fogEnabled) == 0       ? FixedFog::Off
                         : uniformInt(active, active.fogExponential) != 0 ? FixedFog::Exponential
                                                                          : FixedFog::Linear;
    const ShaderProgram* chosen = fixed.find(alphaTest, fog);
    if (chosen == nullptr) return;
    // The general program is saved before the assignment below, because active_ refers to the
    // caller's own object and overwriting it would lose the id and locations needed to return.
    saved_ = active;
    copyUniforms(saved_, *chosen);
    active_ = *chosen;
    switched_ = true;
}

// Values set during the scope, such as a new tint or matrix, are carried back to the general
// program, which also becomes current again. Without a switch, nothing is touched.
FixedProgramScope::~FixedProgramScope() {
    if (!switched_) return;
    copyUniforms(active_, saved_);
    active_ = saved_;
}

} // namespace quarrow
