// The one shader program's features, read back from an offscreen target.
#include <cmath>
#include <string>
#include <vector>

#include "client/render/mesh.h"
#include "client/render/shader_program.h"
#include "client_gl/client_harness.h"

namespace quarrow::test {
namespace {

constexpr int kSize = 8;

// z is dropped, x and y kept: a quad at distance d fills the target whatever d is.
constexpr std::array<float, 16> kFlatten = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};

class ShaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(client.start(), AppResult::Continue);
        target = std::make_unique<OffscreenTarget>(kSize, kSize);
    }
    void TearDown() override { target.reset(); }

    const ShaderProgram& shader() { return client.app().shader; }

    // Every uniform to a plain untextured draw without fog or alpha test.
    void plainUniforms(float scale) {
        const GlProcs& g = gl();
        const ShaderProgram& s = shader();
        g.UseProgram(s.program);
        std::array<float, 16> m = kFlatten;
        m[0] = m[5] = scale;
        g.UniformMatrix4fv(s.viewProj, 1, GL_FALSE, m.data());
        g.Uniform3f(s.modelOffset, 0, 0, 0);
        g.Uniform4f(s.tint, 1, 1, 1, 1);
        g.Uniform1i(s.textured, 0);
        g.Uniform1i(s.alphaTest, 0);
        g.Uniform1i(s.fogEnabled, 0);
        g.Uniform1i(s.atlas, 0);
    }

    // A square of half side `half` around the view axis, in one colour.
    static MeshBuilder square(float half, uint32_t color) {
        MeshBuilder b;
        addQuad(b, {{{-half, -half, 0}, {half, -half, 0}, {half, half, 0}, {-half, half, 0}}},
                {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}}, {color, color, color, color});
        return b;
    }

    static void draw(const MeshBuilder& b) {
        Mesh mesh = uploadMesh(b);
        drawMesh(mesh);
        deleteMesh(mesh);
    }

    static constexpr float kHalf = 0.5f;

    // The square's four corners all lie `distance` from the eye, so every
    // fragment's eye distance is exactly that.
    void placeAtDistance(float distance) {
        plainUniforms(1 / kHalf);
        gl().Uniform3f(shader().modelOffset, 0, 0, -std::sqrt(distance * distance - 2 * kHalf * kHalf));
    }

    ClientHarness client;
    std::unique_ptr<OffscreenTarget> target;
};

TEST_F(ShaderTest, UniformLocationsAreFoundInNameOrder) {
    for (size_t i = 0; i < kShaderUniforms.size(); ++i) {
        if (i > 0) {
            EXPECT_LT(kShaderUniforms[i - 1].name, kShaderUniforms[i].name);
        }
        EXPECT_GE(shader().*kShaderUniforms[i].location, 0) << kShaderUniforms[i].name;
    }
}

TEST_F(ShaderTest, ColourWordArrivesAsRgbaBytes) {
    plainUniforms(1);
    draw(square(1, 0x80336699));
    EXPECT_EQ(readPixel(4, 4), (std::array<uint8_t, 4>{0x99, 0x66, 0x33, 0x80}));
    draw(square(1, 0x80FFFFFF));
    EXPECT_EQ(readPixel(4, 4)[3], 128); // alpha 0.502
}

// One stream carries builder after builder: a small one, one that makes it
// grow, then a small one again that must draw only its own quad, not the
// larger one's leftovers (the target is cleared before it).
TEST_F(ShaderTest, StreamedDrawsShowOnlyTheBuilderJustWritten) {
    const GlProcs& g = gl();
    plainUniforms(1);
    const auto half = [](float x0, float x1, uint32_t color, int copies) {
        MeshBuilder b;
        for (int i = 0; i < copies; ++i)
            addQuad(b, {{{x0, -1, 0}, {x1, -1, 0}, {x1, 1, 0}, {x0, 1, 0}}}, {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
                    {color, color, color, color});
        return b;
    };
    StreamMesh stream;
    drawStreamed(stream, half(-1, 0, 0xFF0000FF, 1));
    EXPECT_EQ(readPixel(1, 4), (std::array<uint8_t, 4>{255, 0, 0, 255}));
    drawStreamed(stream, half(0, 1, 0xFF00FF00, 300));
    EXPECT_EQ(readPixel(6, 4), (std::array<uint8_t, 4>{0, 255, 0, 255}));
    EXPECT_EQ(readPixel(1, 4), (std::array<uint8_t, 4>{255, 0, 0, 255}));
    g.ClearColor(0, 0, 0, 0);
    g.Clear(GL_COLOR_BUFFER_BIT);
    drawStreamed(stream, half(-1, 0, 0xFFFF0000, 1));
    EXPECT_EQ(readPixel(1, 4), (std::array<uint8_t, 4>{0, 0, 255, 255}));
    EXPECT_EQ(readPixel(6, 4), (std::array<uint8_t, 4>{0, 0, 0, 0}));
    deleteStreamMesh(stream);
    EXPECT_EQ(stream.mesh.vertexArray, 0u);
}

// Texel alphas 25 and 26 lie either side of the 0.1 cutoff: the first is
// dropped, the second drawn.
TEST_F(ShaderTest, AlphaTestDropsFragmentsAtOrBelowCutoff) {
    const GlProcs& g = gl();
    uint32_t texture = 0;
    g.GenTextures(1, &texture);
    g.BindTexture(GL_TEXTURE_2D, texture);
    g.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    g.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    const std::array<uint8_t, 8> texels = {255, 255, 255, 25, 255, 255, 255, 26};
    g.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    plainUniforms(1);
    drawTexturedBuilder(square(1, 0xFFFFFFFF), shader(), texture);
    EXPECT_EQ(readPixel(1, 4), (std::array<uint8_t, 4>{0, 0, 0, 0}));
    EXPECT_EQ(readPixel(6, 4), (std::array<uint8_t, 4>{255, 255, 255, 26}));
    g.DeleteTextures(1, &texture);
}

struct FogCase {
    const char* name;
    bool exponential;
    float distance;
    int expectedRed; // white geometry, black fog: the visibility times 255
};

class ShaderFog : public ShaderTest, public ::testing::WithParamInterface<FogCase> {};

TEST_P(ShaderFog, BlendsTowardFogColourByEyeDistance) {
    const FogCase& c = GetParam();
    const GlProcs& g = gl();
    placeAtDistance(c.distance);
    g.Uniform1i(shader().fogEnabled, 1);
    g.Uniform1i(shader().fogExponential, c.exponential ? 1 : 0);
    g.Uniform1f(shader().fogStart, 0);
    g.Uniform1f(shader().fogEnd, 80);
    g.Uniform1f(shader().fogDensity, 2);
    g.Uniform3f(shader().fogColor, 0, 0, 0);
    draw(square(kHalf, 0xFFFFFFFF));
    const auto pixel = readPixel(4, 4);
    EXPECT_NEAR(pixel[0], c.expectedRed, 1);
    EXPECT_EQ(pixel[3], 255); // fog leaves alpha alone
}

INSTANTIATE_TEST_SUITE_P(Cases, ShaderFog,
                         ::testing::Values(FogCase{"LinearNear", false, 1.5f, 250}, // (80 - 1.5) / 80
                                           FogCase{"LinearHalfway", false, 40, 128},
                                           FogCase{"LinearPastEnd", false, 100, 0},
                                           FogCase{"ExponentialAtOne", true, 1, 35}), // exp(-2) = 0.135
                         [](const auto& info) { return std::string(info.param.name); });

struct FixedCase {
    const char* name;
    bool alphaTest;
    FixedFog fog;
};

class ShaderFixed : public ShaderTest, public ::testing::WithParamInterface<FixedCase> {
protected:
    // Every pixel of the target.
    static std::vector<uint8_t> picture() {
        std::vector<uint8_t> pixels(size_t{kSize} * kSize * 4);
        gl().PixelStorei(GL_PACK_ALIGNMENT, 1);
        gl().ReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }
};

// A textured square with texels on both sides of the cutoff, four corner
// colours and eye distances growing toward its corners, drawn with the
// general program and then inside the scope: the same bytes everywhere.
TEST_P(ShaderFixed, CopyDrawsWhatTheGeneralProgramDraws) {
    const FixedCase& c = GetParam();
    const GlProcs& g = gl();
    uint32_t texture = 0;
    g.GenTextures(1, &texture);
    g.BindTexture(GL_TEXTURE_2D, texture);
    g.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    g.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    const std::array<uint8_t, 16> texels = {255, 200, 90, 255, 40, 255, 120, 20, 250, 250, 10, 140, 30, 60, 255, 200};
    g.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    plainUniforms(1);
    const ShaderProgram& s = shader();
    g.Uniform3f(s.modelOffset, 0, 0, -3);
    g.Uniform1i(s.textured, 1);
    g.Uniform1i(s.alphaTest, c.alphaTest ? 1 : 0);
    g.Uniform1f(s.alphaCutoff, 0.1f);
    g.Uniform4f(s.tint, 0.9f, 1, 0.8f, 1);
    g.Uniform1i(s.fogEnabled, c.fog != FixedFog::Off ? 1 : 0);
    g.Uniform1i(s.fogExponential, c.fog == FixedFog::Exponential ? 1 : 0);
    g.Uniform1f(s.fogStart, 1);
    g.Uniform1f(s.fogEnd, 4);
    g.Uniform1f(s.fogDensity, 0.3f);
    g.Uniform3f(s.fogColor, 0.2f, 0.4f, 0.6f);
    MeshBuilder b;
    addQuad(b, {{{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}}}, {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
            {0xFFFFFFFF, 0xC080FF40, 0x80FF8020, 0xFF2040FF});
    draw(b);
    const std::vector<uint8_t> general = picture();
    g.Clear(GL_COLOR_BUFFER_BIT);
    const uint32_t generalProgram = s.program;
    {
        const FixedProgramScope fixed(client.app().shader, client.app().fixedPrograms);
        EXPECT_NE(shader().program, generalProgram);
        draw(b);
        g.Uniform3f(shader().modelOffset, 0, 0, -5); // left by the draws, carried back
    }
    EXPECT_EQ(shader().program, generalProgram);
    GLint current = 0;
    g.GetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(static_cast<uint32_t>(current), generalProgram);
    std::array<float, 3> offset{};
    g.GetUniformfv(generalProgram, shader().modelOffset, offset.data());
    EXPECT_EQ(offset[2], -5.0f);
    const std::vector<uint8_t> fixed = picture();
    EXPECT_EQ(fixed, general);
    // Some pixels were drawn, and with the alpha test some were dropped.
    const auto drawn = [&](size_t i) { return general[i * 4 + 3] != 0; };
    size_t count = 0;
    for (size_t i = 0; i < size_t{kSize} * kSize; ++i) count += drawn(i) ? 1 : 0;
    EXPECT_GT(count, 0u);
    if (c.alphaTest) {
        EXPECT_LT(count, size_t{kSize} * kSize);
    }
    g.DeleteTextures(1, &texture);
}

INSTANTIATE_TEST_SUITE_P(Cases, ShaderFixed,
                         ::testing::Values(FixedCase{"NoFog", false, FixedFog::Off},
                                           FixedCase{"AlphaTestNoFog", true, FixedFog::Off},
                                           FixedCase{"LinearFog", false, FixedFog::Linear},
                                           FixedCase{"AlphaTestLinearFog", true, FixedFog::Linear},
                                           FixedCase{"ExponentialFog", false, FixedFog::Exponential},
                                           FixedCase{"AlphaTestExponentialFog", true, FixedFog::Exponential}),
                         [](const auto& info) { return std::string(info.param.name); });

// Untextured draws keep the general program: no copy fixes texturing off.
TEST_F(ShaderTest, FixedScopeLeavesUntexturedDrawsAlone) {
    plainUniforms(1);
    const uint32_t generalProgram = shader().program;
    const FixedProgramScope fixed(client.app().shader, client.app().fixedPrograms);
    EXPECT_EQ(shader().program, generalProgram);
}

TEST_F(ShaderTest, BrokenStageLogsTheDriverLogAndFails) {
    CaptureLog log;
    auto broken = buildShaderProgram(kVertexShaderSource, "#version 330 core\nvoid main() { nonsense; }\n");
    std::string text = log.text();
    ASSERT_FALSE(broken.has_value());
    EXPECT_EQ(broken.error(), Error::ShaderCompileFailed);
    EXPECT_NE(text.find("error: shader compile error: "), std::string::npos) << text;
}

TEST_F(ShaderTest, ProgramWithoutEntryPointLogsTheLinkLogAndFails) {
    CaptureLog log;
    // Each stage compiles; the program has no fragment entry point to link.
    auto broken = buildShaderProgram(kVertexShaderSource, "#version 330 core\nout vec4 c;\n"
                                                          "void paint() { c = vec4(1.0); }\n");
    std::string text = log.text();
    ASSERT_FALSE(broken.has_value());
    EXPECT_EQ(broken.error(), Error::ProgramLinkFailed);
    EXPECT_NE(text.find("error: program link error: "), std::string::npos) << text;
}

} // namespace
} // namespace quarrow::test
