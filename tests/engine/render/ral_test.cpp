// The render layer's state cache, software matrices, texture wrappers,
// capability probe and display helpers, observed through a recording OpenGL
// table (no context needed).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/foundation/matrix4x4.h"
#include "engine/render/display_metrics.h"
#include "engine/render/ral.h"
#include "engine/render/vertex_list.h"
#include "tests/support/recording_gl.h"

namespace KX {
namespace {

using test::RecordingGL;

// A freshly initialised render state with an empty call log.
class RALTest : public ::testing::Test {
protected:
    // The fixture's RecordingGL is constructed before SetUp runs, so the initial state is sent
    // into it. Clearing the log afterwards leaves each test seeing only its own calls.
    void SetUp() override {
        RAL::InitialRALStates();
        gl_.Reset();
    }

    RecordingGL gl_;
};

TEST_F(RALTest, InitialStatesFollowTheConventions) {
    // The counts below are read from this recorder, whose log starts empty before the
    // InitialRALStates call.
    RecordingGL fresh;
    RAL::InitialRALStates();
    EXPECT_EQ(RAL::enabled_render_flags, 1u << RAL::RenderFlag_Texture2D);
    EXPECT_EQ(RAL::enabled_draw_arrays, 1u << RAL::Array_Position);
    EXPECT_EQ(RAL::current_blend_factors, (1u << 16) | 3u);
    EXPECT_EQ(RAL::current_depth_mask, 0);
    EXPECT_EQ(RAL::current_shade_model, RAL::Shade_Flat);
    // Everything cached went out: the applied values equal the wishes.
    EXPECT_EQ(RAL::applied_render_flags, RAL::enabled_render_flags);
    EXPECT_EQ(RAL::applied_draw_arrays, RAL::enabled_draw_arrays);
    EXPECT_EQ(RAL::applied_depth_mask, 0);
    EXPECT_EQ(RAL::applied_shade_model, RAL::Shade_Flat);
    // All 13 flags were sent once, explicitly (dithering is on in a new context).
    EXPECT_EQ(fresh.Count("Enable") + fresh.Count("Disable"), size_t(RAL::RenderFlag_Count));
    EXPECT_EQ(fresh.Count("EnableClientState") + fresh.Count("DisableClientState"),
              size_t(RAL::Array_Count));
    // Blending is off, so the factors wait.
    EXPECT_EQ(fresh.Count("BlendFunc"), 0u);
}

TEST_F(RALTest, SameColourTwiceSendsOnce) {
    RAL::Color4f(0.5f, 0.25f, 1.0f, 1.0f);
    RAL::DrawArrays(RAL::Mode_Triangles, 0, 3);
    RAL::Color4f(0.5f, 0.25f, 1.0f, 1.0f);
    RAL::DrawArrays(RAL::Mode_Triangles, 0, 3);
    // Colours are cached and sent when a draw needs them, so the repeated identical colour
    // produces no second Color4f.
    ASSERT_EQ(gl_.Count("Color4f"), 1u);
    EXPECT_FLOAT_EQ(float(gl_.Last("Color4f")->args[1]), 0.25f);
    // A byte colour differs from the cached one and also goes out through Color4f.
    RAL::Color4ub(255, 0, 0, 255);
    RAL::DrawArrays(RAL::Mode_Triangles, 0, 3);
    EXPECT_EQ(gl_.Count("Color4f"), 2u);
}

TEST_F(RALTest, ColourWaitsWhileTheColourArrayIsOn) {
    RAL::Color4f(1, 1, 1, 1);
    RAL::DrawArrays(RAL::Mode_Triangles, 0, 3);
    gl_.Reset();
    RAL::EnableArray(RAL::Array_Color);
    // While the colour array is enabled, Color4f only updates the cache and nothing reaches OpenGL
    // at the draw.
    RAL::Color4f(0.2f, 0.3f, 0.4f, 0.5f);
    RAL::DrawArrays(RAL::Mode_Triangles, 0, 3);
    EXPECT_EQ(gl_.Count("Color4f"), 0u);
    // The array left OpenGL's colour undefined: even the old colour is resent.
    RAL::Color4f(1, 1, 1, 1);
    RAL::DisableArray(RAL::Array_Color);
    RAL::DrawArrays(RAL::Mode_Triangles, 0, 3);
    EXPECT_EQ(gl_.Count("Color4f"), 1u);
}

TEST_F(RALTest, BlendFactorsWaitForBlending) {
    RAL::BlendFunc(RAL::Blend_One, RAL::Blend_One);
    RAL::DrawArrays(RAL::Mode_Triangles, 0, 3);
    RAL::BlendFunc(RAL::Blend_DstColor, RAL::Blend_Zero2);
    RAL::DrawArrays(RAL::Mode_Triangles, 0, 3);
    EXPECT_EQ(gl_.Count("BlendFunc"), 0u);
    // Factors set while blending is off are only stored. Enabling blending sends just the latest
    // pair, DST_COLOR and ZERO, once, and later draws send neither call again.
    RAL::EnableRenderFlag(RAL::RenderFlag_Blend);
    RAL::DrawArrays(RAL::Mode_Triangles, 0, 3);
    ASSERT_EQ(gl_.Count("BlendFunc"), 1u);
    EXPECT_EQ(gl_.Last("BlendFunc")->args, (std::vector<double>{GL_DST_COLOR, GL_ZERO}));
    EXPECT_EQ(gl_.Count("Enable"), 1u);
    RAL::DrawArrays(RAL::Mode_Triangles, 0, 3);
    EXPECT_EQ(gl_.Count("BlendFunc"), 1u);
    EXPECT_EQ(gl_.Count("Enable"), 1u);
}

TEST_F(RALTest, RenderFlagsAndArraysAreSentAsBitDifferences) {
    RAL::EnableRenderFlag(RAL::RenderFlag_DepthTest);
    RAL::DisableRenderFlag(RAL::RenderFlag_Texture2D);
    RAL::EnableRenderFlag(RAL::RenderFlag_Fog);
    RAL::DisableRenderFlag(RAL::RenderFlag_Fog);  // net: no change for fog
    RAL::EnableArray(RAL::Array_TexCoord);
    RAL::DepthMask(true);
    RAL::ShadeModel(RAL::Shade_Smooth);
    // Changes are compared with what was applied only at the draw. Fog on then off nets no
    // difference, so only depth test, texture 2D, the texture coordinate array, depth mask and
    // shade model are sent.
    RAL::DrawArrays(RAL::Mode_Triangles, 0, 3);
    EXPECT_EQ(gl_.Count("Enable"), 1u);
    EXPECT_EQ(gl_.Last("Enable")->args[0], double(GL_DEPTH_TEST));
    EXPECT_EQ(gl_.Count("Disable"), 1u);
    EXPECT_EQ(gl_.Last("Disable")->args[0], double(GL_TEXTURE_2D));
    EXPECT_EQ(gl_.Count("EnableClientState"), 1u);
    EXPECT_EQ(gl_.Last("EnableClientState")->args[0], double(GL_TEXTURE_COORD_ARRAY));
    EXPECT_EQ(gl_.Count("DepthMask"), 1u);
    EXPECT_EQ(gl_.Count("ShadeModel"), 1u);
    gl_.Reset();
    RAL::DrawArrays(RAL::Mode_Lines, 0, 2);
    // With nothing changed since the previous draw, no state call accompanies it.
    EXPECT_EQ(gl_.Calls().size(), 1u) << "a second identical draw sends only the draw";
    EXPECT_EQ(gl_.Last("DrawArrays")->args[0], double(GL_LINES));
}

TEST_F(RALTest, PointersAreResentOnlyWhenPointerOrFormatChanges) {
    float a[8] = {}, b[8] = {};
    RAL::VertexPointer(2, RAL::Attrib_Float, 8, a);
    RAL::DrawArrays(RAL::Mode_Triangles, 0, 3);
    RAL::VertexPointer(2, RAL::Attrib_Float, 8, a);
    RAL::DrawArrays(RAL::Mode_Triangles, 0, 3);
    EXPECT_EQ(gl_.Count("VertexPointer"), 1u);
    // Any change of size, type, stride or address resends the pointer; the stride change from 8 to
    // 16 alone is enough.
    RAL::VertexPointer(2, RAL::Attrib_Float, 16, a);  // stride only
    RAL::DrawArrays(RAL::Mode_Triangles, 0, 3);
    EXPECT_EQ(gl_.Count("VertexPointer"), 2u);
    EXPECT_EQ(gl_.Last("VertexPointer")->args[2], 16.0);
    RAL::VertexPointer(3, RAL::Attrib_Float, 16, b);
    // Arguments here are type, stride, pointer, and the first argument sent is the mapped GL_BYTE.
    RAL::NormalPointer(RAL::Attrib_Byte, 3, b);
    RAL::DrawArrays(RAL::Mode_Triangles, 0, 3);
    EXPECT_EQ(gl_.Count("VertexPointer"), 3u);
    ASSERT_EQ(gl_.Count("NormalPointer"), 1u);
    EXPECT_EQ(gl_.Last("NormalPointer")->args[0], double(GL_BYTE));
}

TEST_F(RALTest, TranslateOnIdentityUploadsTheTranslation) {
    // Flushes whatever the fixture left pending, so the counts after the reset cover only the
    // translation.
    RAL::DrawArrays(RAL::Mode_Triangles, 0, 3);
    gl_.Reset();
    RAL::TranslateXf(5);
    RAL::DrawArrays(RAL::Mode_Triangles, 0, 3);
    ASSERT_EQ(gl_.Count("LoadMatrixf"), 1u);
    const std::vector<double>& m = gl_.Last("LoadMatrixf")->args;
    // OpenGL's column-major layout puts the translation in entries 12 to 14 and 1 in entry 15.
    EXPECT_EQ((std::vector<double>{m[12], m[13], m[14], m[15]}), (std::vector<double>{5, 0, 0, 1}));
    gl_.Reset();
    // An identity goes out as LoadIdentity rather than LoadMatrixf, and an unchanged identity is
    // not sent again.
    RAL::LoadIdentity();
    RAL::DrawArrays(RAL::Mode_Triangles, 0, 3);
    EXPECT_EQ(gl_.Count("LoadIdentity"), 1u);
    RAL::LoadIdentity();
    RAL::DrawArrays(RAL::Mode_Triangles, 0, 3);
    EXPECT_EQ(gl_.Count("LoadIdentity"), 1u) << "the second LoadIdentity uploads nothing";
}

TEST_F(RALTest, PushPopRestoresExactlyAndMarksChanged) {
    RAL::Translate3f(1, 2, 3);
    RAL::Rotatef(30, 0, 0, 1, false);
    float saved[16];
    std::memcpy(saved, RAL::GetMatrix(RAL::Matrix_ModelView), sizeof(saved));
    RAL::PushMatrix();
    RAL::Scale3f(2, 3, 4);
    RAL::TranslateXYf(7, 8);
    RAL::DrawArrays(RAL::Mode_Triangles, 0, 3);
    RAL::PopMatrix();
    // The matrix is compared bitwise, so push and pop must restore the exact floats, and the
    // restored matrix is still marked for upload.
    EXPECT_EQ(std::memcmp(saved, RAL::GetMatrix(RAL::Matrix_ModelView), sizeof(saved)), 0);
    EXPECT_TRUE(RAL::matrix_changed[RAL::Matrix_ModelView]);

    // Restoring an identity does not restore the identity flag.
    RAL::LoadIdentity();
    RAL::PushMatrix();
    RAL::TranslateXf(1);
    RAL::PopMatrix();
    // After the pop the identity flag stays cleared, so the next draw uploads a full LoadMatrixf
    // even though the values are the identity.
    EXPECT_FALSE(RAL::matrix_is_identity[RAL::Matrix_ModelView]);
    gl_.Reset();
    RAL::DrawArrays(RAL::Mode_Triangles, 0, 3);
    EXPECT_EQ(gl_.Count("LoadMatrixf"), 1u);

    // An empty stack leaves the matrix alone.
    RAL::PopMatrix();
    // Both pops find the stack already empty, and the count stays at 0 rather than going below it.
    RAL::PopMatrix();
    EXPECT_EQ(RAL::matrix_stack_count[RAL::Matrix_ModelView], 0);
}

// The shortcuts must give the same matrices as plain multiplication.
TEST_F(RALTest, TransformsMatchMatrixMultiplication) {
    // The starting matrix has scale, off-diagonal and translation entries, so each shortcut's
    // product is checked against something other than the identity.
    Matrix4x4<float> start = Matrix4x4<float>::Identity();
    start.m[0] = 2;
    start.m[6] = 0.5f;
    start.m[13] = -3;
    struct Case {
        const char* name;
        void (*apply)();
        Matrix4x4<float> expected_factor;
    };
    auto make = [](std::initializer_list<float> v) {
        Matrix4x4<float> m;
        std::copy(v.begin(), v.end(), m.m);
        return m;
    };
    // 0.017453292 converts degrees to radians (pi / 180); for 90 degrees c is about 0 and s about
    // 1.
    const float c = std::cos(90 * 0.017453292f), s = std::sin(90 * 0.017453292f);
    // For Ortho(0, 1024, 768, 0, -1, 1) the factor holds 2 / 1024 across, 2 / (0 - 768) down and
    // -2 / 2 = -1 in depth. Its translations are -(1024 + 0) / 1024 = -1, -(0 + 768) / (0 - 768) =
    // 1 and 0. The rotation about (0, 0, 2) with true is expected to equal a unit z rotation.
    const Case cases[] = {
        {"translate", [] { RAL::Translate3f(1, 2, 3); },
         make({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1})},
        {"scale", [] { RAL::Scale3f(2, 3, 4); },
         make({2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1})},
        {"rotate z", [] { RAL::Rotatef(90, 0, 0, 2, true); },
         make({c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1})},
        {"ortho", [] { RAL::Ortho(0, 1024, 768, 0, -1, 1); },
         make({2.0f / 1024, 0, 0, 0, 0, -2.0f / 768, 0, 0, 0, 0, -1, 0, -1, 1, 0, 1})},
    };
    for (const Case& k : cases) {
        RAL::LoadMatrix(start);
        k.apply();
        // Each shortcut must post-multiply the current matrix, giving start * factor.
        const Matrix4x4<float> expected = start * k.expected_factor;
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(RAL::GetMatrix(RAL::Matrix_ModelView)[i], expected.m[i], 1e-5f)
                << k.name << " entry " << i;
        // On an identity the entries are written directly, with the same result.
        RAL::LoadIdentity();
        k.apply();
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(RAL::GetMatrix(RAL::Matrix_ModelView)[i], k.expected_factor.m[i], 1e-5f)
                << k.name << " on identity, entry " << i;
    }
}

TEST_F(RALTest, MatrixModeUploadsTheMatrixItLeaves) {
    RAL::MatrixMode(RAL::Matrix_Projection);
    gl_.Reset();
    RAL::Ortho(0, 10, 10, 0, -1, 1);
    // Leaving projection mode uploads its pending matrix before MatrixMode is sent; the Ortho call
    // itself sends nothing.
    RAL::MatrixMode(RAL::Matrix_ModelView);
    ASSERT_EQ(gl_.Calls().size(), 2u);
    EXPECT_EQ(gl_.Calls()[0].name, "LoadMatrixf");
    EXPECT_EQ(gl_.Calls()[1].name, "MatrixMode");
    RAL::MatrixMode(RAL::Matrix_ModelView);
    EXPECT_EQ(gl_.Calls().size(), 2u) << "selecting the current mode is free";
}

TEST_F(RALTest, DeletingTheBoundTextureMakesTheNextBindReal) {
    u32 ids[2];
    RAL::GenTextures(2, ids);
    // Binding the same id twice sends one BindTexture.
    RAL::TexBind2D(ids[0]);
    RAL::TexBind2D(ids[0]);
    EXPECT_EQ(gl_.Count("BindTexture"), 1u);
    const u32 bound = ids[0];
    // DeleteTextures zeroes the caller's ids and forgets the cached binding, so rebinding the old
    // number reaches OpenGL.
    RAL::DeleteTextures(2, ids);
    EXPECT_EQ(ids[0], 0u);
    EXPECT_EQ(ids[1], 0u);
    EXPECT_EQ(RAL::current_texture_id, 0u);
    RAL::TexBind2D(bound);  // the id may be handed out again
    EXPECT_EQ(gl_.Count("BindTexture"), 2u);
}

TEST_F(RALTest, UVFactorLoadsTheTextureMatrixOnlyWhenItChanges) {
    const float factor[3] = {2.0f, 4.0f, 1.0f};
    // A factor of {2, 4, 1} loads a texture matrix scaling by 1 / 2 and 1 / 4, switching to
    // GL_TEXTURE and back to GL_MODELVIEW around it.
    RAL::TexBind2D(7, factor);
    RAL::DrawArrays(RAL::Mode_Triangles, 0, 3);
    ASSERT_EQ(gl_.Count("LoadMatrixf"), 1u);
    const std::vector<double>& m = gl_.Last("LoadMatrixf")->args;
    EXPECT_DOUBLE_EQ(m[0], 0.5);
    EXPECT_DOUBLE_EQ(m[5], 0.25);
    EXPECT_EQ(gl_.Count("MatrixMode"), 2u);  // to GL_TEXTURE and back
    EXPECT_EQ(gl_.Last("MatrixMode")->args[0], double(GL_MODELVIEW));
    gl_.Reset();
    // An equal factor on another texture leaves the texture matrix alone; only binding without a
    // factor resets it, with LoadIdentity.
    RAL::TexBind2D(8, factor);  // same factor on another texture
    RAL::DrawArrays(RAL::Mode_Triangles, 0, 3);
    EXPECT_EQ(gl_.Count("MatrixMode"), 0u);
    RAL::TexBind2D(9);  // a texture without factor resets the matrix
    RAL::DrawArrays(RAL::Mode_Triangles, 0, 3);
    EXPECT_EQ(gl_.Count("LoadIdentity"), 1u);
}

TEST_F(RALTest, DepthClearTurnsDepthWritesOnAroundItself) {
    ASSERT_EQ(RAL::applied_depth_mask, 0);
    // Depth writes are off after initialisation, so a depth clear is wrapped in DepthMask(1) and
    // DepthMask(0), and the cached mask stays 0.
    RAL::Clear(RAL::Clear_Color | RAL::Clear_Depth);
    ASSERT_EQ(gl_.Calls().size(), 3u);
    EXPECT_EQ(gl_.Calls()[0].name, "DepthMask");
    EXPECT_EQ(gl_.Calls()[0].args[0], 1.0);
    EXPECT_EQ(gl_.Calls()[1].name, "Clear");
    EXPECT_EQ(gl_.Calls()[1].args[0], double(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT));
    EXPECT_EQ(gl_.Calls()[2].args[0], 0.0);
    EXPECT_EQ(RAL::applied_depth_mask, 0);

    gl_.Reset();
    // clear_buffer_bit_mask filters the requested bits. With only colour allowed, depth and
    // stencil are dropped and no DepthMask wrapper is sent.
    RAL::clear_buffer_bit_mask = GL_COLOR_BUFFER_BIT;
    RAL::Clear(RAL::Clear_Color | RAL::Clear_Depth | RAL::Clear_Stencil);
    ASSERT_EQ(gl_.Calls().size(), 1u);
    EXPECT_EQ(gl_.Calls()[0].args[0], double(GL_COLOR_BUFFER_BIT));
}

TEST_F(RALTest, WakeUpSendsEverythingAgain) {
    RAL::EnableRenderFlag(RAL::RenderFlag_Blend);
    RAL::DrawArrays(RAL::Mode_Triangles, 0, 3);
    gl_.Reset();
    // WakeUpRAL resends every render flag plus the blend, depth mask, shade and colour state,
    // although the cache says they are applied.
    RAL::WakeUpRAL();
    EXPECT_EQ(gl_.Count("Enable") + gl_.Count("Disable"), size_t(RAL::RenderFlag_Count));
    EXPECT_EQ(gl_.Count("BlendFunc"), 1u);
    EXPECT_EQ(gl_.Count("DepthMask"), 1u);
    EXPECT_EQ(gl_.Count("ShadeModel"), 1u);
    EXPECT_EQ(gl_.Count("Color4f"), 1u);
}

// Each wrapper sends one call with its numbers mapped to OpenGL's constants.
TEST_F(RALTest, WrappersMapTheirEnumerations) {
    // These arrays are static so the captureless lambdas below, which convert to plain function
    // pointers, can use them.
    static const float values[4] = {1, 2, 3, 4};
    static const u16 indices[6] = {0, 1, 2, 2, 1, 3};
    struct Case {
        void (*call)();
        const char* gl_name;
        std::vector<double> args;
    };
    // The checks read the last call of each name, so for TexFilter2D the case checks the
    // magnification filter, GL_LINEAR. ColorMask 0x5 sets bits 0 and 2, turning red and blue on.
    const Case cases[] = {
        {[] { RAL::DrawIndices(RAL::Mode_Triangles, 6, RAL::Attrib_UnsignedShort, indices); },
         "DrawElements", {GL_TRIANGLES, 6, GL_UNSIGNED_SHORT}},
        {[] { RAL::Light(1, RAL::Light_Diffuse, values); }, "Lightfv", {GL_LIGHT0 + 1, GL_DIFFUSE}},
        {[] { RAL::Material(RAL::Material_Shininess, 8.0f); }, "Materialf",
         {GL_FRONT_AND_BACK, GL_SHININESS, 8}},
        {[] { RAL::Material(RAL::Material_Ambient, values); }, "Materialfv",
         {GL_FRONT_AND_BACK, GL_AMBIENT}},
        {[] { RAL::TexEnvMode(RAL::Env_Replace); }, "TexEnvi",
         {GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE}},
        {[] { RAL::Hint(RAL::Hint_Fog, RAL::HintValue_Nicest); }, "Hint", {GL_FOG_HINT, GL_NICEST}},
        {[] { RAL::ColorMask(0x5); }, "ColorMask", {1, 0, 1, 0}},
        {[] { RAL::TexWrap2D(RAL::Wrap_Repeat, RAL::Wrap_Clamp); }, "TexParameteri",
         {GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP}},
        {[] { RAL::TexFilter2D(RAL::Filter_LinearMipmapLinear); }, "TexParameteri",
         {GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR}},
        {[] { RAL::TexImage2D(RAL::Format_Alpha, 8, 4, RAL::Type_UnsignedByte, nullptr); },
         "TexImage2D", {0, GL_ALPHA, 8, 4, GL_ALPHA, GL_UNSIGNED_BYTE}},
    };
    for (const Case& c : cases) {
        gl_.Reset();
        c.call();
        ASSERT_NE(gl_.Last(c.gl_name), nullptr) << c.gl_name;
        EXPECT_EQ(gl_.Last(c.gl_name)->args, c.args) << c.gl_name;
    }
}

// The window's frame capture reads through the table: the whole frame in one
// tightly packed read of the back buffer, and the caller's pack alignment
// afterwards.
TEST_F(RALTest, ReadBackBufferReadsTheBackBufferTightlyPacked) {
    // GetIntegerv will report a pack alignment of 8, which ReadBackBuffer saves, sets to 1 for the
    // read and then restores.
    gl_.State().integer_answer = 8;
    std::vector<u8> pixels(4 * 3 * 2);
    ASSERT_TRUE(RAL::ReadBackBuffer(4, 3, pixels.data()));
    std::vector<std::string> names;
    for (const test::GLCall& call : gl_.Calls())
        names.push_back(call.name);
    EXPECT_EQ(names, (std::vector<std::string>{"GetIntegerv", "PixelStorei", "ReadBuffer", "ReadPixels",
                                               "PixelStorei"}));
    const std::vector<test::GLCall>& calls = gl_.Calls();
    EXPECT_EQ(calls[0].args, (std::vector<double>{GL_PACK_ALIGNMENT}));
    EXPECT_EQ(calls[1].args, (std::vector<double>{GL_PACK_ALIGNMENT, 1}));
    EXPECT_EQ(calls[2].args, (std::vector<double>{GL_BACK}));
    EXPECT_EQ(calls[3].args, (std::vector<double>{0, 0, 4, 3, GL_RGBA, GL_UNSIGNED_BYTE}));
    EXPECT_EQ(calls[4].args, (std::vector<double>{GL_PACK_ALIGNMENT, 8}));

    // Nothing to read into: no call at all.
    struct Case {
        int width, height;
        bool with_buffer;
    };
    // Zero or negative sizes and a null buffer are refused before any OpenGL call.
    const Case refused[] = {{0, 3, true}, {4, 0, true}, {-1, 3, true}, {4, 3, false}};
    for (const Case& c : refused) {
        gl_.Reset();
        EXPECT_FALSE(RAL::ReadBackBuffer(c.width, c.height, c.with_buffer ? pixels.data() : nullptr))
            << c.width << " x " << c.height;
        EXPECT_TRUE(gl_.Calls().empty());
    }
}

TEST_F(RALTest, NPOTProbe) {
    struct Case {
        const char* extensions;
        GLenum clamp_error;
        bool expected;
        bool probes_clamp;
    };
    // Only the whole token counts, so the name followed by X does not match and that case falls
    // back to the clamp probe.
    const Case cases[] = {
        {"GL_A GL_ARB_texture_non_power_of_two GL_B ", GL_NO_ERROR, true, false},
        {"GL_ARB_texture_non_power_of_two ", GL_NO_ERROR, true, false},
        {"GL_ARB_texture_non_power_of_twoX GL_A", GL_INVALID_VALUE, false, true},
        {"GL_A ", GL_NO_ERROR, true, true},
    };
    for (const Case& c : cases) {
        gl_.Reset();
        gl_.State().extensions = c.extensions;
        gl_.State().errors.clear();
        // Probing cases get two queued errors, GL_NO_ERROR and then the case's error.
        // GL_INVALID_VALUE leads to false and GL_NO_ERROR to true.
        if (c.probes_clamp)
            gl_.State().errors = {GL_NO_ERROR, c.clamp_error};
        // -1 marks the answer as unknown and forces a fresh probe.
        RAL::g_supports_non_pot_textures = -1;
        EXPECT_EQ(RAL::SupportsNPOTTextures(), c.expected) << c.extensions;
        EXPECT_EQ(RAL::g_supports_non_square_mipmaps, 0);
        // There is one TexImage2D whether or not the extension is found, plus a second when the
        // clamp probe runs.
        EXPECT_EQ(gl_.Count("TexImage2D"), c.probes_clamp ? 2u : 1u) << c.extensions;
        // Probed once: the next call asks OpenGL nothing.
        gl_.Reset();
        EXPECT_EQ(RAL::SupportsNPOTTextures(), c.expected);
        EXPECT_TRUE(gl_.Calls().empty());
    }
    // Without an extension string the answer is no, and it is asked again next time.
    gl_.State().extensions_null = true;
    RAL::g_supports_non_pot_textures = -1;
    EXPECT_FALSE(RAL::SupportsNPOTTextures());
    // A missing extension string leaves the cache at -1, so the next call probes again and now
    // finds the extension.
    EXPECT_EQ(RAL::g_supports_non_pot_textures, -1);
    gl_.State().extensions_null = false;
    gl_.State().extensions = "GL_ARB_texture_non_power_of_two ";
    EXPECT_TRUE(RAL::SupportsNPOTTextures());
    // The probe leaves the cached binding at 0.
    EXPECT_EQ(RAL::current_texture_id, 0u);
}

TEST(RALPlatform, WithoutAWindowOnlyTheWishesAreStored) {
    ASSERT_EQ(RAL::render_window, nullptr);
    const int saved_mode = RAL::mouse_pointer_mode;
    // With no window the mode is only stored. Pointer_Reapply acts as a command and leaves the
    // stored mode as it was.
    RAL::SetMousePointerMode(RAL::Pointer_Captured);
    EXPECT_EQ(RAL::GetMousePointerMode(), RAL::Pointer_Captured);
    RAL::SetMousePointerMode(RAL::Pointer_Reapply);  // re-applies, never stored
    EXPECT_EQ(RAL::GetMousePointerMode(), RAL::Pointer_Captured);
    RAL::SetMousePointerMode(saved_mode);

    const int saved_fullscreen = RAL::fullscreen;
    RAL::fullscreen = -1;
    // Fullscreen needs a window, so the -1 stays and IsFullscreen reports false; VSync, by
    // contrast, stores its wish.
    RAL::Fullscreen(true);
    EXPECT_EQ(RAL::fullscreen, -1) << "no window: nothing requested";
    EXPECT_FALSE(RAL::IsFullscreen());
    RAL::fullscreen = saved_fullscreen;

    const int saved_vsync = RAL::vsync;
    RAL::vsync = -1;
    RAL::VSync(true);
    EXPECT_TRUE(RAL::IsVSyncEnabled());
    RAL::VSync(false);
    EXPECT_FALSE(RAL::IsVSyncEnabled());
    RAL::vsync = saved_vsync;
    EXPECT_EQ(RAL::InitRAL(nullptr), nullptr);
}

TEST(RALOptions, WindowOptionRule) {
    struct Case {
        const char* text;
        bool set;
    };
    // In these cases a leading y, Y, J or 1 is enough. Words starting with t count only as the
    // whole word true in the casings tried, and empty, null, 0 and no are off.
    const Case cases[] = {{"Yes", true},  {"TRUE", true}, {"y", true},     {"yellow", true},
                          {"1", true},    {"J", true},    {"true", true},  {"truly", false},
                          {"", false},    {"0", false},   {"no", false},   {nullptr, false},
                          {"tru", false}, {"True", true}};
    for (const Case& c : cases)
        EXPECT_EQ(RAL::IsOptionSet(c.text), c.set) << (c.text ? c.text : "(null)");
}

// Display metrics are globals; each case sets what it needs and the fixture
// restores the defaults.
class DisplayTest : public ::testing::Test {
protected:
    // Restores the 1024 x 768 landscape defaults after each case, since these globals outlive the
    // test.
    void TearDown() override {
        window_width = 1024;
        window_height = 768;
        application_width = 1024.0f;
        application_height = 768.0f;
        square_pixel_adjust = 1.0f;
        aspect_determine_width = 1024.0f;
        aspect_determine_height = 768.0f;
        application_design_orientation = 1;
        screen_largest_size = 1024;
        const int whole[4] = {0, 0, 1024, 768};
        std::memcpy(viewport, whole, sizeof whole);
    }
    static void SetViewport(int x, int y, int w, int h) {
        viewport[0] = x;
        viewport[1] = y;
        viewport[2] = w;
        viewport[3] = h;
    }
    RecordingGL gl_;
};

// The display metrics of a drawable size, pixel aspect and design
// orientation: the logical resolution is the largest rectangle of the
// closest common ratio inside the drawable.
TEST_F(DisplayTest, DisplayMetricsOfADrawable) {
    struct Case {
        const char* name;
        int width, height;
        float pixel_aspect;
        int orientation;
        float app_w, app_h;          // application_width, application_height
        int window_w, window_h;
        float determine_w;           // aspect_determine_width (the height is window_h)
        int largest;
    };
    // Wide pixels: aspect_determine_width is 1280 / 1.25 = 1024, and 800 / 1.25 = 640 high at 4:3
    // gives 853.33 wide. Letterbox: 1280 x 1024 holds at most 1280 x 960 at 4:3. Portrait design
    // in 1024 x 768: 768 high at 3:4 is 576 wide. Here largest is always the greater of window_w
    // and window_h.
    const Case cases[] = {
        {"4:3 window", 1024, 768, 1.0f, 1, 1024, 768, 1024, 768, 1024, 1024},
        {"16:10 window", 1280, 800, 1.0f, 1, 1280, 800, 1280, 800, 1280, 1280},
        {"wider than 16:10: pillarbox", 1300, 800, 1.0f, 1, 1280, 800, 1300, 800, 1300, 1300},
        {"taller than 4:3: letterbox", 1280, 1024, 1.0f, 1, 1280, 960, 1280, 1024, 1280, 1280},
        {"zero size counts as 1 x 1", 0, 0, 1.0f, 1, 1, 0.75f, 1, 1, 1, 1},
        {"negative size counts as 1", -5, 600, 1.0f, 1, 1, 0.75f, 1, 600, 1, 600},
        {"wide pixels", 1280, 800, 1.25f, 1, 853.33333f, 640, 1280, 800, 1024, 1280},
        {"no pixel aspect counts as square", 1024, 768, 0.0f, 1, 1024, 768, 1024, 768, 1024, 1024},
        {"portrait design, portrait window", 768, 1024, 1.0f, 0, 768, 1024, 768, 1024, 768, 1024},
        {"portrait design, landscape window", 1024, 768, 1.0f, 0, 576, 768, 1024, 768, 1024, 1024},
        {"portrait design fills the height", 600, 1000, 0.5f, 0, 750, 1000, 600, 1000, 1200, 1000},
    };
    for (const Case& c : cases) {
        const DisplayMetrics m = ComputeDisplayMetrics(c.width, c.height, c.pixel_aspect, c.orientation);
        EXPECT_FLOAT_EQ(m.application_width, c.app_w) << c.name;
        EXPECT_FLOAT_EQ(m.application_height, c.app_h) << c.name;
        EXPECT_EQ(m.window_width, c.window_w) << c.name;
        EXPECT_EQ(m.window_height, c.window_h) << c.name;
        EXPECT_FLOAT_EQ(m.aspect_determine_width, c.determine_w) << c.name;
        EXPECT_FLOAT_EQ(m.aspect_determine_height, float(c.window_h)) << c.name;
        EXPECT_FLOAT_EQ(m.square_pixel_adjust, c.pixel_aspect > 0 ? c.pixel_aspect : 1.0f) << c.name;
        EXPECT_EQ(m.screen_largest_size, c.largest) << c.name;
    }

    // Applying writes the globals the classes and BeginFrame read.
    application_design_orientation = 1;
    ApplyDisplayMetrics(ComputeDisplayMetrics(1920, 1080, 1.0f, 1));
    EXPECT_EQ(window_width, 1920);
    EXPECT_EQ(window_height, 1080);
    EXPECT_FLOAT_EQ(application_width, 1920);
    EXPECT_FLOAT_EQ(application_height, 1080);
    // 1920 x 1080 matches 16:9 and, being over 1024, falls into screen size class 3.
    EXPECT_EQ(DetermineBestMatchingAspectRatio(), AspectRatio_16_9);
    EXPECT_EQ(DetermineCommonScreenSize(), 3);
}

// One scissor rule: each edge rounds to the nearest pixel and the size is the
// difference of the edges.
TEST_F(DisplayTest, NormalizedScissorRoundsEdges) {
    struct Case {
        const char* name;
        int view[4];
        float x, y, w, h;
        int rx, ry, rw, rh;
    };
    // Quarter case: the x edges are 10 + 50 = 60 and 10 + 150 = 160. y is measured down from the
    // view's top at 120, so edges at 70 and 45 give y 45 and height 25. Middle third: edges 33.3
    // and 66.7 round to 33 and 67, so the width is 34, not a rounded 33.
    const Case cases[] = {
        {"quarter inside an offset view", {10, 20, 200, 100}, 0.25f, 0.5f, 0.5f, 0.25f, 60, 45, 100, 25},
        {"y counts from the top", {0, 0, 100, 200}, 0.0f, 0.0f, 1.0f, 0.5f, 0, 100, 100, 100},
        {"whole view", {7, 9, 333, 111}, 0, 0, 1, 1, 7, 9, 333, 111},
        {"edges round, not the size", {0, 0, 480, 320}, 0.1f, 0.0f, 0.2999f, 1.0f, 48, 0, 144, 320},
        {"middle third", {0, 0, 100, 100}, 1.0f / 3, 1.0f / 3, 1.0f / 3, 1.0f / 3, 33, 33, 34, 34},
        {"empty", {0, 0, 100, 100}, 0.5f, 0.5f, 0.0f, 0.0f, 50, 50, 0, 0},
    };
    for (const Case& c : cases) {
        const ScissorRect r = NormalizedScissorRect(c.view, c.x, c.y, c.w, c.h);
        EXPECT_EQ((std::vector<int>{r.x, r.y, r.w, r.h}), (std::vector<int>{c.rx, c.ry, c.rw, c.rh}))
            << c.name;
    }

    // Strips that split a view tile it: no gap, no overlap, the last one ends
    // at the view's edge.
    const int views[][4] = {{0, 0, 100, 100}, {13, 7, 333, 241}, {0, 0, 1023, 767}};
    for (const auto& view : views)
        for (int n : {3, 6, 7}) {
            // Columns advance from the left and rows from the view's top downwards, and each strip
            // must start exactly where the previous one ended.
            int next_x = view[0], top = view[1] + view[3];
            for (int i = 0; i < n; ++i) {
                const float f = 1.0f / n;
                const ScissorRect column = NormalizedScissorRect(view, i * f, 0.0f, f, 1.0f);
                EXPECT_EQ(column.x, next_x) << view[2] << " / " << n << " column " << i;
                next_x = column.x + column.w;
                const ScissorRect row = NormalizedScissorRect(view, 0.0f, i * f, 1.0f, f);
                EXPECT_EQ(row.y + row.h, top) << view[3] << " / " << n << " row " << i;
                top = row.y;
            }
            EXPECT_EQ(next_x, view[0] + view[2]) << view[2] << " / " << n;
            EXPECT_EQ(top, view[1]) << view[3] << " / " << n;
        }
}

// The render layer's scissor helpers and the engine's measure in the frame's
// viewport and send the same rectangle.
TEST_F(DisplayTest, ScissorHelpersUseTheFramesViewport) {
    // ScissorViewport takes pixels offset by the viewport and truncates them: 10 + 5.7 gives 15,
    // 20 + 6.2 gives 26 and 7.9 gives 7.
    SetViewport(10, 20, 200, 100);
    RAL::ScissorLogical(0.25f, 0.5f, 0.5f, 0.25f);
    EXPECT_EQ(gl_.Last("Scissor")->args, (std::vector<double>{60, 45, 100, 25}));
    glsNormalizedScissor(0.25f, 0.5f, 0.5f, 0.25f);
    EXPECT_EQ(gl_.Last("Scissor")->args, (std::vector<double>{60, 45, 100, 25}));
    RAL::ScissorViewport(5.7f, 6.2f, 7.9f, 8.1f);
    EXPECT_EQ(gl_.Last("Scissor")->args, (std::vector<double>{15, 26, 7, 8}));
}

// One viewport: RAL::Viewport sends a part of the window without changing the
// frame's viewport, which RestoreViewport sends again.
TEST_F(DisplayTest, OneViewportForTheFrame) {
    window_width = 1280;
    window_height = 800;
    application_width = 1280;
    application_height = 800;
    // A negative aspect makes the frame's viewport the whole 1280 x 800 window. The split-screen
    // Viewport below does not touch these globals, so a touch at 640 still normalises to 0.5.
    BeginFrame(-1.0, false);
    RAL::Viewport(0, 0, 640, 800);  // the left half of a split screen
    EXPECT_EQ((std::vector<int>{viewport[0], viewport[1], viewport[2], viewport[3]}),
              (std::vector<int>{0, 0, 1280, 800}));
    float x = 640, y = 400;
    NormalizeTouchCoordinates(x, y, false);
    EXPECT_FLOAT_EQ(x, 0.5f);
    RestoreViewport();
    EXPECT_EQ(gl_.Last("Viewport")->args, (std::vector<double>{0, 0, 1280, 800}));
}

TEST_F(DisplayTest, BeginFrameViewports) {
    struct Case {
        const char* name;
        double aspect;
        bool fill;
        int window_w, window_h;
        float app_w, app_h, pixel_adjust;
        int x, y, w, h;
    };
    // 16:9 in 4:3: 1024 / 1.7777778 is just under 576 and truncates to 575, centred at (768 - 575)
    // / 2 = 96. 4:3 in 16:10: 800 * 1.3333334 gives 1066, centred at 107. Pixel adjust: 800 * 1.25
    // = 1000 wide at x 12. Fill centres the application size: (1280 - 1024) / 2 = 128.
    const Case cases[] = {
        {"16:9 in 4:3", double(16.0f / 9.0f), false, 1024, 768, 1024, 768, 1, 0, 96, 1024, 575},
        {"fill", 1.3333334, true, 1024, 768, 1024, 768, 1, 0, 0, 1024, 768},
        {"fill, larger window", 1.0, true, 1280, 800, 1024, 768, 1, 128, 16, 1024, 768},
        {"4:3 in 16:10", double(4.0f / 3.0f), false, 1280, 800, 1280, 800, 1, 107, 0, 1066, 800},
        {"negative aspect", -1.0, false, 1024, 768, 1024, 768, 1, 0, 0, 1024, 768},
        {"pixel adjust", -1.0, false, 1024, 768, 800, 768, 1.25f, 12, 0, 1000, 768},
        {"zero aspect", 0.0, false, 1024, 768, 1024, 768, 1, 511, 0, 1, 768},
    };
    for (const Case& c : cases) {
        window_width = c.window_w;
        window_height = c.window_h;
        application_width = c.app_w;
        application_height = c.app_h;
        square_pixel_adjust = c.pixel_adjust;
        BeginFrame(c.aspect, c.fill);
        EXPECT_EQ((std::vector<int>{viewport[0], viewport[1], viewport[2], viewport[3]}),
                  (std::vector<int>{c.x, c.y, c.w, c.h}))
            << c.name;
        EXPECT_EQ(gl_.Last("Viewport")->args,
                  (std::vector<double>{double(c.x), double(c.y), double(c.w), double(c.h)}))
            << c.name;
    }
}

TEST_F(DisplayTest, AspectRatioAndScreenSizeClasses) {
    struct Case {
        float w, h;
        int orientation;
        int expected;
    };
    const Case cases[] = {{1280, 800, 1, AspectRatio_16_10}, {1024, 768, 1, AspectRatio_4_3},
                          {1920, 1080, 1, AspectRatio_16_9}, {768, 1024, 0, AspectRatio_3_4},
                          {1440, 960, 1, AspectRatio_3_2},   {800, 1280, 0, AspectRatio_10_16}};
    for (const Case& c : cases) {
        aspect_determine_width = c.w;
        aspect_determine_height = c.h;
        application_design_orientation = c.orientation;
        EXPECT_EQ(DetermineBestMatchingAspectRatio(), c.expected) << c.w << "x" << c.h;
    }
    application_height = 0;
    EXPECT_EQ(DetermineBestMatchingAspectRatio(), 1);

    // Largest sizes up to 480 are class 0, 481 and 800 class 1, 1024 class 2 and 1025 class 3.
    const int sizes[][2] = {{480, 0}, {481, 1}, {800, 1}, {1024, 2}, {1025, 3}};
    for (const auto& s : sizes) {
        screen_largest_size = s[0];
        EXPECT_EQ(DetermineCommonScreenSize(), s[1]) << s[0];
    }
    EXPECT_FLOAT_EQ(GetAspectRatioAsFloat(AspectRatio_16_9), 1.7777778f);
    EXPECT_FLOAT_EQ(GetAspectRatioAsFloat(AspectRatio_9_16), 0.5625f);
}

TEST_F(DisplayTest, TouchNormalisationAndScissor) {
    viewport[0] = 100;
    viewport[1] = 50;
    viewport[2] = 800;
    viewport[3] = 400;
    // Absolute coordinates subtract the viewport origin: (500 - 100) / 800 = 0.5 and (250 - 50) /
    // 400 = 0.5. With true the values are scaled as distances: 80 / 800 = 0.1 and -40 / 400 =
    // -0.1.
    float x = 500, y = 250;
    NormalizeTouchCoordinates(x, y, false);
    EXPECT_FLOAT_EQ(x, 0.5f);
    EXPECT_FLOAT_EQ(y, 0.5f);
    x = 80;
    y = -40;
    NormalizeTouchCoordinates(x, y, true);
    EXPECT_FLOAT_EQ(x, 0.1f);
    EXPECT_FLOAT_EQ(y, -0.1f);
    // The view's top is 450, so y runs from 450 - 300 = 150 to 350, and x from 300 to 700.
    glsNormalizedScissor(0.25f, 0.25f, 0.5f, 0.5f);
    EXPECT_EQ(gl_.Last("Scissor")->args, (std::vector<double>{300, 150, 400, 200}));
}

TEST(VertexListTest, LayoutsAndBinding) {
    RecordingGL gl;
    RAL::InitialRALStates();
    VertexList_2f2f4ub text;
    text.Allocate(4);
    const float pos[2] = {1.5f, -2.0f}, uv[2] = {0.25f, 0.75f}, rgba[4] = {255.9f, 128.4f, -3, 300};
    // Two position floats, two texture floats and four colour bytes make 20 bytes per vertex.
    // Colour values are clamped to 0..255 and truncated, so 255.9 and 300 both become 255 and -3
    // becomes 0.
    text.Vertex_3vp2vt4vc(pos, uv, rgba);
    EXPECT_EQ(text.write_offset, 20u);
    const u8* colour = text.items + 16;
    EXPECT_EQ((std::vector<int>{colour[0], colour[1], colour[2], colour[3]}),
              (std::vector<int>{255, 128, 0, 255}));
    EXPECT_EQ(text.GetTexCoord(0), (Vector2D<float>(0.25f, 0.75f)));

    VertexList_3f2f4f quads;
    quads.Allocate(2);
    quads.Vertex_3p2t3n(1, 2, 3, 0.5f, 0.5f, 0, 0, 1);
    quads.Vertex_3p(4, 5, 6);
    quads.Vertex_3p(7, 8, 9);  // beyond the capacity: dropped
    EXPECT_EQ(quads.vertex_count, 2u);
    quads.ScaleVertices(Vector3D<float>(2, 3, 4));
    EXPECT_EQ(quads.GetCoord(1), (Vector3D<float>(8, 15, 24)));
    EXPECT_EQ(quads.GetNormal(0), (Vector3D<float>()));

    gl.Reset();
    quads.Bind();
    RAL::DrawArrays(RAL::Mode_TriangleStrip, 0, int(quads.vertex_count));
    ASSERT_EQ(gl.Count("VertexPointer"), 1u);
    // A stride of 36 is three position, two texture and four colour floats of 4 bytes each.
    EXPECT_EQ(gl.Last("VertexPointer")->args, (std::vector<double>{3, GL_FLOAT, 36}));
    EXPECT_EQ(gl.Last("ColorPointer")->args, (std::vector<double>{4, GL_FLOAT, 36}));
    EXPECT_EQ(gl.Count("EnableClientState"), 2u);

    u8 external[64];
    {
        // Built on the caller's 64 bytes, the list reports external_buffer and writes its vertices
        // there.
        VertexList_2f2f4f borrowed(external);
        EXPECT_TRUE(borrowed.external_buffer);
        borrowed.Vertex_3p(1, 2, 0);
        EXPECT_EQ(borrowed.GetCoord(0), (Vector3D<float>(1, 2, 0)));
    }  // must not free `external`
}

}  // namespace
}  // namespace KX
