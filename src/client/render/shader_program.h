// The one GL program everything is drawn with, the 3D scene and the screens
// alike. It stands in for the fixed-function features the game needs:
// texture times vertex colour, a tint, the alpha test, linear or
// exponential fog, a per-draw model offset and one view-projection matrix.
// Features are switched by integer uniforms; the busiest passes use fixed copies.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "core/error.h"

namespace quarrow {

// The program and its uniform locations, in the alphabetical order of the
// uniforms' names. A location of -1 (a uniform the driver dropped) is used
// as it is; GL ignores writes to it.
struct ShaderProgram {
    uint32_t program = 0;
    int32_t alphaCutoff = -1;    // u_alpha_cutoff: a fragment whose alpha is at most this is dropped
    int32_t alphaTest = -1;      // u_alpha_test
    int32_t atlas = -1;          // u_atlas: always texture unit 0
    int32_t fogColor = -1;       // u_fog_color
    int32_t fogDensity = -1;     // u_fog_density: exponential fog
    int32_t fogEnabled = -1;     // u_fog_enabled
    int32_t fogEnd = -1;         // u_fog_end: linear fog is complete here
    int32_t fogExponential = -1; // u_fog_exponential
    int32_t fogStart = -1;       // u_fog_start
    int32_t modelOffset = -1;    // u_model_offset: added to every position
    int32_t textured = -1;       // u_textured
    int32_t tint = -1;           // u_tint
    int32_t viewProj = -1;       // u_view_proj: column-major
};

struct UniformSlot {
    std::string_view name;
    int32_t ShaderProgram::*location;
};
extern const std::array<UniformSlot, 13> kShaderUniforms;

extern const std::string_view kVertexShaderSource;
extern const std::string_view kFragmentShaderSource;

// Compiles and links the program from the two sources; a failing stage logs
// the driver's info log and gives ShaderCompileFailed or ProgramLinkFailed.
Result<ShaderProgram> buildShaderProgram(std::string_view vertexSource = kVertexShaderSource,
                                         std::string_view fragmentSource = kFragmentShaderSource);
void deleteShaderProgram(ShaderProgram& shader);

void reportCompileError(std::string_view log);
void reportLinkError(std::string_view log);

// Copies of the program with texturing on and the alpha test and the fog
// mode fixed when they are compiled. The software renderer runs every side
// of the general program's switches for each fragment; a copy runs only the
// taken ones, with the same arithmetic, so the picture is the same.
enum class FixedFog : uint8_t { Off, Linear, Exponential };

struct FixedPrograms {
    std::array<ShaderProgram, 6> programs{}; // by fog mode, then alpha test off and on

    // Null where the copy is missing (not built, or its build failed).
    const ShaderProgram* find(bool alphaTest, FixedFog fog) const;
};

Result<FixedPrograms> buildFixedPrograms();
void deleteFixedPrograms(FixedPrograms& fixed);

// For a run of draws that keeps texturing, the alpha test and the fog mode
// as they are: swaps `active` (the program record the draws read their
// uniform locations from, and the current program) for the matching fixed
// copy with every uniform value carried over, and back at the end with the
// values the draws left. Without texturing on, or without the copy, it
// leaves everything as it is.
class FixedProgramScope {
public:
    FixedProgramScope(ShaderProgram& active, const FixedPrograms& fixed);
    ~FixedProgramScope();
    FixedProgramScope(const FixedProgramScope&) = delete;
    FixedProgramScope& operator=(const FixedProgramScope&) = delete;

private:
    ShaderProgram& active_;
    ShaderProgram saved_;
    bool switched_ = false;
};

} // namespace quarrow
