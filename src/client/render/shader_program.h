// The one GL program everything is drawn with, the 3D scene and the screens
// alike. It stands in for the fixed-function features the game needs:
// texture times vertex colour, a tint, the alpha test, linear or
// exponential fog, a per-draw model offset and one view-projection matrix.
// Features are switched by integer uniforms, so no draw switches programs.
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

} // namespace quarrow
