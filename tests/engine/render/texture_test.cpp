// Texture parameters and the processing between decoding and upload,
// checked on the pixels handed to OpenGL through a recording call table (no
// OpenGL context needed).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/foundation/hash.h"
#include "engine/render/gl_calls.h"
#include "engine/render/image_encode.h"
#include "engine/render/ral.h"
#include "engine/render/texture.h"
#include "engine/render/texture_manipulators.h"
#include "engine/foundation/resource_parameter.h"
#include "tests/support/recording_gl.h"

namespace {

using KX::u32;

// Packs the channels with red in the lowest byte, the same order Pixel reads back from the upload
// bytes through memcpy, so expected values compare as plain integers.
u32 Rgba(u32 r, u32 g, u32 b, u32 a) { return r | (g << 8) | (b << 16) | (a << 24); }

// The render-layer capability flags, bound texture and coordinate factor are process-wide, so
// SetUp saves and resets them and TearDown restores them; every test starts with no
// non-power-of-two support unless it calls SetNPOT(true).
class TextureTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_npot = KX::RAL::g_supports_non_pot_textures;
        saved_repeat = KX::RAL::g_supports_non_pot_repeat;
        saved_square = KX::RAL::g_supports_non_square_mipmaps;
        // Reset so that the checks on RAL::uses_uv_factor and RAL::current_texture_id see only the
        // bind made by the test itself.
        KX::RAL::current_texture_id = 0;
        KX::RAL::uses_uv_factor = false;
        SetNPOT(false);
    }
    void TearDown() override {
        KX::RAL::g_supports_non_pot_textures = saved_npot;
        KX::RAL::g_supports_non_pot_repeat = saved_repeat;
        KX::RAL::g_supports_non_square_mipmaps = saved_square;
        KX::RAL::current_texture_id = 0;
        KX::RAL::uses_uv_factor = false;
        // Manipulators installed by one test would otherwise still be registered in the next, e.g.
        // BlackTrans running on the plain upload in ManipulatorRunsOnlyWhenNamed.
        KX::texture_manipulators.Clear();
    }
    // The capability answers of an implementation with or without
    // non-power-of-two textures (probe already done).
    static void SetNPOT(bool on) {
        KX::RAL::g_supports_non_pot_textures = on ? 1 : 0;
        KX::RAL::g_supports_non_pot_repeat = on ? 1 : 0;
        // Non-square mipmaps stay off in both modes, which is why a mipmapped 300 x 200 picture
        // without non-power-of-two support is padded to a 512 x 512 square.
        KX::RAL::g_supports_non_square_mipmaps = 0;
    }

    // What the texture code sent to OpenGL, from the recording table.
    int Uploads() const { return static_cast<int>(gl.Count("TexImage2D")); }
    // Adds up the recorded arguments of every DeleteTextures call; after one Sleep of one texture
    // the count is expected to be exactly 1.
    int Deleted() const {
        size_t n = 0;
        for (const KX::test::GLCall& c : gl.Calls())
            if (c.name == "DeleteTextures")
                n += c.args.size();
        return static_cast<int>(n);
    }
    // The Uploads() check keeps back() off an empty list; 0 means nothing was uploaded.
    GLsizei UploadWidth() const { return Uploads() ? gl.State().uploads.back().width : 0; }
    GLsizei UploadHeight() const { return Uploads() ? gl.State().uploads.back().height : 0; }
    // Pixel `index` of the last upload (RGBA, red in the lowest byte); 0 past its end.
    u32 Pixel(size_t index) const {
        if (!Uploads())
            return 0;
        const std::vector<unsigned char>& bytes = gl.State().uploads.back().pixels;
        u32 value = 0;
        // Reads only a whole pixel inside the buffer: a 512 x 256 upload holds 524288 bytes, so
        // index 131071 is the last one read and anything past it yields 0.
        if ((index + 1) * 4 <= bytes.size())
            std::memcpy(&value, &bytes[index * 4], 4);
        return value;
    }
    // The last value set for texture parameter `name`, or `unset`.
    GLint Parameter(GLenum name, GLint unset) const {
        const std::vector<KX::test::GLCall>& calls = gl.Calls();
        // Walks the calls backwards so the last TexParameteri for `name` wins; args[1] is the
        // parameter name and args[2] its value, both recorded as doubles, hence the double(name)
        // comparison.
        for (auto it = calls.rbegin(); it != calls.rend(); ++it)
            if (it->name == "TexParameteri" && it->args[1] == double(name))
                return static_cast<GLint>(it->args[2]);
        return unset;
    }

    // Records the calls the texture code makes during one test; the helpers above read its call
    // list and upload state.
    KX::test::RecordingGL gl;
    int saved_npot = -1, saved_repeat = 0, saved_square = -1;
};

// A picture whose every pixel tells its position: red = x, green = y.
u32* PositionImage(u32 w, u32 h) {
    u32* p = new u32[w * h];
    for (u32 y = 0; y < h; ++y)
        for (u32 x = 0; x < w; ++x)
            p[y * w + x] = Rgba(x & 0xFF, y & 0xFF, 7, 255);
    return p;
}

// Chainable builder for a parameter slot array: each Set stores the value under the hash of its
// name, so cases can be written inline.
struct Params {
    KX::ResourceParameter slots[KX::kResourceParameterSlots];
    Params& Set(const char* name, const char* value) {
        KX::SetResourceParameter(slots, KX::GenerateHashFromString(name), value);
        return *this;
    }
};

TEST(TexturePremultiply, AlphaRules) {
    struct Case {
        u32 in, expect;
    };
    // The results follow (c * (a + 1)) >> 8 per colour channel: 200 * 129 >> 8 = 100 and 50 * 129
    // >> 8 = 25; alpha 0 clears the whole pixel, alpha 255 leaves it unchanged.
    const Case cases[] = {
        {Rgba(200, 100, 50, 128), Rgba(100, 50, 25, 128)},
        {Rgba(10, 20, 30, 0), 0},
        {Rgba(10, 20, 30, 255), Rgba(10, 20, 30, 255)},
        {Rgba(255, 255, 255, 1), Rgba(1, 1, 1, 1)},  // (255 * 2) >> 8
    };
    for (const Case& c : cases) {
        u32 p = c.in;
        KX::PremultipyAlpha(&p, 1);
        EXPECT_EQ(p, c.expect) << std::hex << c.in;
    }
}

TEST_F(TextureTest, ParametersSetTheFieldsAndLaterOnesWin) {
    struct Case {
        const char* name;
        Params params;
        int filter;
        bool mipmaps;
        int upscale;
        int wrap;
        u32 down_scale;
        bool premultiply;
    };
    // "unknown filter keeps" sets an unrecognised repeat value "x" and still expects the filter
    // and premultiply from the other slots; "3x" is read as 3; "-2" gives down_scale 0, not the
    // default 1; only "true" turns premultiply on, "yes" does not.
    std::vector<Case> cases = {
        {"defaults", Params(), KX::RAL::Filter_Linear, false, 0, KX::RAL::Wrap_ClampToEdge, 1, false},
        {"nearest", Params().Set("filter", "nearest"), KX::RAL::Filter_Nearest, false, 0, 0, 1, false},
        {"bilinear2x", Params().Set("filter", "bilinear2x"), KX::RAL::Filter_Linear, false, 2, 0, 1, false},
        {"trilinear", Params().Set("filter", "trilinear_mipmap"), KX::RAL::Filter_LinearMipmapLinear, true, 0, 0, 1,
         false},
        {"bilinear mipmap", Params().Set("filter", "bilinear_mipmap"), KX::RAL::Filter_LinearMipmapNearest, true, 0,
         0, 1, false},
        {"unknown filter keeps", Params().Set("filter", "nearest").Set("repeat", "x").Set("premultiply", "true"),
         KX::RAL::Filter_Nearest, false, 0, 0, 1, true},
        {"repeat, down_scale", Params().Set("repeat", "repeat").Set("down_scale", "3x"), KX::RAL::Filter_Linear,
         false, 0, KX::RAL::Wrap_Repeat, 3, false},
        {"negative down_scale means none", Params().Set("down_scale", "-2"), KX::RAL::Filter_Linear, false, 0, 0, 0,
         false},
        {"premultiply other text is off", Params().Set("premultiply", "yes"), KX::RAL::Filter_Linear, false, 0, 0, 1,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KX::Texture2D t(0);
        t.ApplyParameters(c.params.slots, KX::kResourceParameterSlots);
        EXPECT_EQ(t.filter, c.filter);
        EXPECT_EQ(t.mipmaps, c.mipmaps);
        EXPECT_EQ(t.upscale, c.upscale);
        EXPECT_EQ(t.wrap, c.wrap);
        EXPECT_EQ(t.down_scale, c.down_scale);
        EXPECT_EQ(t.premultiply, c.premultiply);
    }
    // The same slot order applies later values over earlier ones.
    KX::Texture2D t(0);
    // Two slots with the same name: ApplyParameters walks them in order, so the second value
    // replaces the first.
    KX::ResourceParameter slots[2];
    slots[0].name_hash = slots[1].name_hash = KX::HashOf("filter");
    slots[0].value_hash = KX::HashOf("nearest");
    slots[1].value_hash = KX::HashOf("trilinear_mipmap");
    t.ApplyParameters(slots, 2);
    EXPECT_EQ(t.filter, KX::RAL::Filter_LinearMipmapLinear);
    Params m;
    m.Set("manipulator", "c64");
    // The manipulator is kept as the hash of its name even though this fixture has no manipulator
    // installed.
    t.ApplyParameters(m.slots, KX::kResourceParameterSlots);
    EXPECT_EQ(t.manipulator, KX::HashOf("c64"));
}

TEST_F(TextureTest, SizeRulesDecideWhatIsUploaded) {
    struct Case {
        const char* name;
        u32 w, h;
        bool npot;
        Params params;
        u32 upload_w, upload_h;
        bool padded;
    };
    // Without non-power-of-two support each side rounds up to a power of two (300 x 200 to 512 x
    // 256); a 4096 side is cut to 2048; down_scale 500 would make 200 zero, so the size is kept.
    std::vector<Case> cases = {
        {"npot padded into the corner", 300, 200, false, Params(), 512, 256, true},
        {"mipmaps need a square", 300, 200, false, Params().Set("filter", "trilinear_mipmap"), 512, 512, true},
        {"power of two stays", 256, 64, false, Params(), 256, 64, false},
        {"npot supported stays", 300, 200, true, Params(), 300, 200, false},
        {"oversize reduced per side", 4096, 1024, true, Params(), 2048, 1024, false},
        {"down_scale skips small sides", 256, 100, true, Params().Set("down_scale", "2"), 256, 100, false},
        {"down_scale halves", 256, 256, true, Params().Set("down_scale", "2"), 128, 128, false},
        {"down_scale never reaches zero", 200, 200, true, Params().Set("down_scale", "500"), 200, 200, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetNPOT(c.npot);
        KX::Texture2D t(0);
        t.ApplyParameters(c.params.slots, KX::kResourceParameterSlots);
        ASSERT_TRUE(t.CreateFromPixels(PositionImage(c.w, c.h), c.w, c.h, false));
        // The texture keeps the picture's size for layout, while the upload size can differ
        // through padding or reduction.
        EXPECT_EQ(t.width, c.w);
        EXPECT_EQ(t.height, c.h);
        EXPECT_EQ(static_cast<u32>(UploadWidth()), c.upload_w);
        EXPECT_EQ(static_cast<u32>(UploadHeight()), c.upload_h);
        EXPECT_EQ(t.uses_uv_factor, c.padded);
        EXPECT_TRUE(t.IsCreated());
        // GL_GENERATE_MIPMAP is expected on every upload, GL_TRUE or GL_FALSE; the -1 default
        // would fail if it were never set.
        EXPECT_EQ(Parameter(GL_GENERATE_MIPMAP, -1), t.mipmaps ? GL_TRUE : GL_FALSE);
    }
}

TEST_F(TextureTest, RepeatPadsWhenOnlyClampedNpotTexturesWork) {
    SetNPOT(true);
    // Non-power-of-two textures work here but cannot repeat, so a repeating 30 x 20 picture is
    // padded to 32 x 32 while a clamped one is uploaded as it is.
    KX::RAL::g_supports_non_pot_repeat = 0;
    for (const char* wrap : {"clamp", "repeat"}) {
        SCOPED_TRACE(wrap);
        KX::Texture2D t(0);
        Params p;
        p.Set("repeat", wrap);
        t.ApplyParameters(p.slots, KX::kResourceParameterSlots);
        ASSERT_TRUE(t.CreateFromPixels(PositionImage(30, 20), 30, 20, false));
        // The two literal strings differ in their first letter.
        const bool repeat = wrap[0] == 'r';
        EXPECT_EQ(UploadWidth(), repeat ? 32 : 30);
        EXPECT_EQ(UploadHeight(), repeat ? 32 : 20);
        EXPECT_EQ(Parameter(GL_TEXTURE_WRAP_S, 0), repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE);
    }
}

TEST_F(TextureTest, PaddingKeepsThePictureSharpAndSetsTheUvFactor) {
    KX::Texture2D t(0);
    ASSERT_TRUE(t.CreateFromPixels(PositionImage(300, 200), 300, 200, false));
    ASSERT_EQ(UploadWidth(), 512);
    ASSERT_EQ(UploadHeight(), 256);
    // Padded size over picture size less half a texel (512 / 299.5), so coordinate 1 lands on the
    // middle of the last picture column instead of the padding.
    EXPECT_FLOAT_EQ(t.uv_factor[0], 512.0f / 299.5f);
    EXPECT_FLOAT_EQ(t.uv_factor[1], 256.0f / 199.5f);
    EXPECT_FLOAT_EQ(t.uv_factor[2], 1.0f);
    // The picture sits in the top-left corner of the upload; row y starts at index y * 512, and
    // the column right of it and the row below it are zero.
    EXPECT_EQ(Pixel(0), Rgba(0, 0, 7, 255));
    EXPECT_EQ(Pixel(199 * 512 + 299), Rgba(299 & 0xFF, 199, 7, 255));
    EXPECT_EQ(Pixel(0 * 512 + 300), 0u);
    EXPECT_EQ(Pixel(200 * 512 + 0), 0u);
    // The render layer already knows the factor of the texture just bound.
    EXPECT_TRUE(KX::RAL::uses_uv_factor);
    EXPECT_FLOAT_EQ(KX::RAL::uv_factor[0], t.uv_factor[0]);
    EXPECT_EQ(KX::RAL::current_texture_id, t.id);
}

TEST_F(TextureTest, Bilinear2xDoublesEachPixel) {
    SetNPOT(true);
    KX::Texture2D t(0);
    Params p;
    p.Set("filter", "bilinear2x");
    t.ApplyParameters(p.slots, KX::kResourceParameterSlots);
    ASSERT_TRUE(t.CreateFromPixels(PositionImage(10, 10), 10, 10, false));
    // bilinear2x doubles the layout size as well as the upload, and each source pixel becomes a 2
    // x 2 block: pixel (x, y) shows source (x / 2, y / 2).
    EXPECT_EQ(t.width, 20u);
    EXPECT_EQ(t.height, 20u);
    ASSERT_EQ(UploadWidth(), 20);
    for (u32 y = 0; y < 20; ++y)
        for (u32 x = 0; x < 20; ++x)
            ASSERT_EQ(Pixel(y * 20 + x), Rgba(x / 2, y / 2, 7, 255)) << x << "," << y;
}

TEST_F(TextureTest, PremultiplyAppliesToPngButNotToJpeg) {
    SetNPOT(true);
    // Every pixel has alpha 128; PNG keeps it and premultiplies 200 to 100, while the JPEG decodes
    // opaque, so its colour stays near 200 within the lossy tolerance of 4.
    const std::vector<u32> px(4 * 4, Rgba(200, 100, 50, 128));
    std::vector<unsigned char> png, jpg;
    ASSERT_TRUE(KX::encodePNG(png, px.data(), 4, 4));
    ASSERT_TRUE(KX::encodeJPG(jpg, px.data(), 4, 4, 100));
    Params p;
    p.Set("premultiply", "true");

    KX::Texture2D from_png(0);
    from_png.ApplyParameters(p.slots, KX::kResourceParameterSlots);
    ASSERT_TRUE(from_png.CreateFromMemory(png.data(), static_cast<u32>(png.size()), false));
    EXPECT_EQ(Pixel(5), Rgba(100, 50, 25, 128));

    KX::Texture2D from_jpg(0);
    from_jpg.ApplyParameters(p.slots, KX::kResourceParameterSlots);
    ASSERT_TRUE(from_jpg.CreateFromMemory(jpg.data(), static_cast<u32>(jpg.size()), true));
    const u32 q = Pixel(5);
    EXPECT_EQ(q >> 24, 255u);
    EXPECT_NEAR(static_cast<int>(q & 0xFF), 200, 4);  // colour untouched by alpha
}

TEST_F(TextureTest, UndecodableDataFailsAndCreatesNothing) {
    // A valid PNG signature followed by too few bytes: decoding fails with either flag, the
    // texture stays uncreated and nothing reaches TexImage2D.
    const unsigned char junk[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 1, 2, 3};
    KX::Texture2D t(0);
    EXPECT_FALSE(t.CreateFromMemory(junk, sizeof junk, false));
    EXPECT_FALSE(t.CreateFromMemory(junk, sizeof junk, true));
    EXPECT_FALSE(t.IsCreated());
    EXPECT_EQ(Uploads(), 0);
}

TEST_F(TextureTest, SleepReleasesTheOpenGLTextureOnly) {
    SetNPOT(true);
    KX::Texture2D t(0);
    ASSERT_TRUE(t.CreateFromPixels(PositionImage(8, 8), 8, 8, false));
    const u32 first = t.id;
    // Sleep deletes the OpenGL texture but keeps the size, and the next upload gets a new id from
    // the recording table.
    t.Sleep();
    EXPECT_FALSE(t.IsCreated());
    EXPECT_EQ(Deleted(), 1);
    EXPECT_EQ(t.width, 8u);
    ASSERT_TRUE(t.CreateFromPixels(PositionImage(8, 8), 8, 8, false));
    EXPECT_TRUE(t.IsCreated());
    EXPECT_NE(t.id, first);
}

TEST_F(TextureTest, C64ManipulatorShrinksMapsAndForcesNearestForThisUpload) {
    SetNPOT(true);
    ASSERT_TRUE(KX::texture_manipulators.Install(new KX::TextureManipulator_C64()));
    KX::Texture2D t(0);
    Params p;
    p.Set("manipulator", "c64").Set("filter", "trilinear_mipmap");
    t.ApplyParameters(p.slots, KX::kResourceParameterSlots);
    u32* px = new u32[300 * 300];
    for (u32 i = 0; i < 300 * 300; ++i)
        px[i] = Rgba(0x33, 0xA0, 0x46, 255);
    // A 300 x 300 picture becomes 100 x 200 and its solid colour is replaced by another fixed
    // colour; GL_NEAREST is forced for this upload only, and the configured filter and mipmaps
    // come back afterwards.
    ASSERT_TRUE(t.CreateFromPixels(px, 300, 300, false));
    EXPECT_EQ(UploadWidth(), 100);  // 300 / 3
    EXPECT_EQ(UploadHeight(), 200);  // 300 x 0.6666666666666666 rounds to 200.0 in double precision
    EXPECT_EQ(Pixel(0), Rgba(0x00, 0xCC, 0x55, 255));
    EXPECT_EQ(Parameter(GL_TEXTURE_MIN_FILTER, 0), GL_NEAREST);
    EXPECT_EQ(t.width, 300u);  // the layout size is the picture's
    // Restored after the upload.
    EXPECT_EQ(t.filter, KX::RAL::Filter_LinearMipmapLinear);
    EXPECT_TRUE(t.mipmaps);
}

TEST_F(TextureTest, C64ManipulatorHalvesTheWidthOfSmallImages) {
    KX::TextureManipulator_C64 c64;
    u32 w = 100, h = 50;
    u32* px = new u32[w * h]();
    // Below the size of the previous test the width is halved (100 to 50) instead of divided by 3,
    // and the height stays 50.
    c64.Apply(nullptr, w, h, px);
    EXPECT_EQ(w, 50u);
    EXPECT_EQ(h, 50u);
    delete[] px;
}

TEST_F(TextureTest, BlackTransMakesBlackAndDarkBluesTransparent) {
    KX::TextureManipulator_BlackTrans bt;
    u32 px[] = {Rgba(0, 0, 0, 255), Rgba(11, 41, 30, 255), Rgba(12, 0, 30, 255), Rgba(0, 0, 42, 255)};
    u32 w = 4, h = 1;
    u32* p = px;
    // Pure black becomes fully zero; the second pixel keeps its colour and its alpha becomes 30,
    // its blue value; the third and fourth stay opaque.
    bt.Apply(nullptr, w, h, p);
    EXPECT_EQ(px[0], 0u);
    EXPECT_EQ(px[1], Rgba(11, 41, 30, 30));
    EXPECT_EQ(px[2], Rgba(12, 0, 30, 255));
    EXPECT_EQ(px[3], Rgba(0, 0, 42, 255));
}

TEST_F(TextureTest, ManipulatorRunsOnlyWhenNamed) {
    SetNPOT(true);
    ASSERT_TRUE(KX::texture_manipulators.Install(new KX::TextureManipulator_BlackTrans()));
    for (const char* name : {"", "blacktrans"}) {
        SCOPED_TRACE(name);
        KX::Texture2D t(0);
        Params p;
        // The empty name sets no manipulator parameter, so the installed BlackTrans must not run
        // and the black pixels stay opaque; with "blacktrans" they become 0.
        if (*name)
            p.Set("manipulator", name);
        t.ApplyParameters(p.slots, KX::kResourceParameterSlots);
        u32* px = new u32[4]();
        for (int i = 0; i < 4; ++i)
            px[i] = Rgba(0, 0, 0, 255);
        ASSERT_TRUE(t.CreateFromPixels(px, 2, 2, false));
        EXPECT_EQ(Pixel(0), *name ? 0u : Rgba(0, 0, 0, 255));
    }
}

}  // namespace
