// Fonts built from the system's DejaVu Sans through a recording OpenGL table:
// atlas sizes and pixels, parameters, text layout (wrapping, tabs, kerning,
// fixed advance), batching of draws and on-demand glyphs.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/foundation/hash.h"
#include "engine/render/font.h"
#include "engine/render/ral.h"
#include "engine/foundation/resource_parameter.h"
#include "tests/support/recording_gl.h"
#include "tests/support/system_font.h"

namespace KX {
namespace {

using test::RecordingGL;

// DejaVu Sans as fontconfig finds it; empty when it is not installed.
const std::vector<u8>& FontFile() {
    static const std::vector<u8> bytes = KXTest::SystemFontBytes("DejaVu Sans");
    return bytes;
}

// Parameters as the resource registry hands them over, in the order given.
struct Params {
    ResourceParameter slots[kResourceParameterSlots];
    Params(std::initializer_list<std::pair<const char*, const char*>> list) {
        for (const auto& p : list)
            SetResourceParameter(slots, GenerateHashFromString(p.first), p.second);
    }
};

class FontTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (FontFile().empty())
            GTEST_SKIP() << "fontconfig knows no DejaVu Sans (packages fontconfig, fonts-dejavu-core)";
        RAL::InitialRALStates();
        gl_.Reset();
    }

    // Builds `font` with `params`; expects success.
    void Build(Font& font, const Params& params) {
        font.ApplyParameters(params.slots, kResourceParameterSlots);
        ASSERT_TRUE(font.CreateFromMemory(FontFile().data(), u32(FontFile().size())));
    }

    // The atlas pixel (x, y) of the last upload, as R, G, B, A.
    std::vector<int> AtlasPixel(u32 x, u32 y) const {
        const test::TexImageUpload& up = gl_.State().uploads.back();
        const u8* p = up.pixels.data() + (size_t(y) * up.width + x) * 4;
        return {p[0], p[1], p[2], p[3]};
    }

    // Vertices drawn by all recorded DrawArrays calls.
    size_t DrawnVertices() const {
        size_t n = 0;
        for (const test::GLCall& c : gl_.Calls())
            if (c.name == "DrawArrays")
                n += size_t(c.args[2]);
        return n;
    }

    RecordingGL gl_;
};

TEST_F(FontTest, AtlasSizeFollowsTheFontSize) {
    struct Case {
        unsigned size;
        bool ok;
        u32 width;
    };
    const Case cases[] = {{18, true, 256}, {64, true, 1024}, {204, true, 2048}, {205, false, 0},
                          {0, false, 0}};
    for (const Case& c : cases) {
        Font font;
        char text[16];
        std::snprintf(text, sizeof(text), "%u", c.size);
        font.ApplyParameters(Params{{"size", text}}.slots, kResourceParameterSlots);
        EXPECT_EQ(font.CreateFromMemory(FontFile().data(), u32(FontFile().size())), c.ok) << c.size;
        EXPECT_EQ(font.IsCreated(), c.ok);
        EXPECT_EQ(font.atlas_width, c.width) << c.size;
        if (!c.ok) {
            EXPECT_EQ(Font::library_reference_count, 0);
            EXPECT_EQ(Font::library, nullptr);
            continue;
        }
        // The height is a power of two at least the width, and every cell fits.
        EXPECT_GE(font.atlas_height, font.atlas_width);
        EXPECT_EQ(font.atlas_height & (font.atlas_height - 1), 0u);
        for (u32 i = 0; i < Font::kAtlasGlyphCount; ++i) {
            EXPECT_LE(font.glyphs[i].u1, 1.0f);
            EXPECT_LT(font.glyphs[i].v1, 1.0f);
            EXPECT_EQ(font.glyphs[i].texture, font.atlas_texture);
        }
        EXPECT_FLOAT_EQ(font.line_height, float(c.size));
        const test::GLCall* upload = gl_.Last("TexImage2D");
        ASSERT_NE(upload, nullptr);
        EXPECT_EQ(upload->args[4], double(GL_ALPHA)) << "coverage-only atlas without a colour";
    }
    EXPECT_EQ(Font::library_reference_count, 0);
}

TEST_F(FontTest, FailuresSayWhy) {
    const std::string garbage(4096, 'g');
    struct Case {
        const char* what;
        const char* size;
        const u8* data;
        u32 length;
        const char* reason;
    };
    const Case cases[] = {
        {"not a font", "18", reinterpret_cast<const u8*>(garbage.data()), u32(garbage.size()),
         "not a font file (no font format it knows)"},
        {"an empty file", "18", nullptr, 0, "the file is empty"},
        {"size 0", "0", FontFile().data(), u32(FontFile().size()), "size 0 is not supported (1 to 204)"},
        {"size 205", "205", FontFile().data(), u32(FontFile().size()), "size 205 is not supported (1 to 204)"},
        {"a good font", "18", FontFile().data(), u32(FontFile().size()), ""},
    };
    for (const Case& c : cases) {
        Font font;
        font.ApplyParameters(Params{{"size", c.size}}.slots, kResourceParameterSlots);
        EXPECT_EQ(font.CreateFromMemory(c.data, c.length), *c.reason == 0) << c.what;
        EXPECT_STREQ(font.LoadError(), c.reason) << c.what;
    }
}

TEST_F(FontTest, ParametersAreReadInSlotOrder) {
    Font font;
    font.ApplyParameters(Params{{"color", "#102030"},
                                {"shadow", "#00000080"},
                                {"shadow_offset", "3,4"},
                                {"char_width", "7.5"},
                                {"tab", "40"},
                                {"bold", "true"},
                                {"premultiply", "false"},
                                {"unknown", "1"}}
                             .slots,
                         kResourceParameterSlots);
    EXPECT_EQ((std::vector<int>(font.color, font.color + 4)), (std::vector<int>{0x10, 0x20, 0x30, 255}));
    EXPECT_EQ((std::vector<int>(font.end_color, font.end_color + 4)),
              (std::vector<int>{0x10, 0x20, 0x30, 255}));
    EXPECT_EQ(font.shadow[3], 0x80);
    EXPECT_EQ(font.shadow_offset[0], 3);
    EXPECT_EQ(font.shadow_offset[1], 4);
    EXPECT_FLOAT_EQ(font.char_width, 7.5f);
    EXPECT_FLOAT_EQ(font.tab, 40.0f);
    EXPECT_TRUE(font.bold);
    EXPECT_FALSE(font.premultiply);

    Font later;
    later.ApplyParameters(Params{{"color", "#ff0000ff"}, {"end_color", "#0000ffff"}}.slots,
                          kResourceParameterSlots);
    EXPECT_EQ(later.end_color[0], 0);
    EXPECT_EQ(later.end_color[2], 255);
}

// 'I' is a solid vertical bar in DejaVu Sans: its middle column has full
// coverage in every row, which exposes the row colours of the gradient.
struct BarColumn {
    u32 x, y0, rows;
};

BarColumn FindBar(const Font& font, const std::vector<u8>& pixels, u32 atlas_w) {
    const Glyph_TextGL& g = font.glyphs['I' - 32];
    const u32 x0 = u32(g.u0 * float(font.atlas_width) + 0.5f);
    const u32 y0 = u32(g.v0 * float(font.atlas_height) + 0.5f);
    const u32 x1 = u32(g.u1 * float(font.atlas_width) + 0.5f);
    const u32 y1 = u32(g.v1 * float(font.atlas_height) + 0.5f);
    // The first column whose every glyph row (no shadow offsets in these
    // fonts' first rows) is fully covered.
    for (u32 x = x0; x < x1; ++x) {
        u32 rows = 0;
        while (y0 + rows < y1 && pixels[(size_t(y0 + rows) * atlas_w + x) * 4 + 3] == 255)
            ++rows;
        if (rows > 4)
            return {x, y0, rows};
    }
    return {0, 0, 0};
}

TEST_F(FontTest, GradientsAreBakedPerRow) {
    struct Case {
        const char* name;
        const char* mid;
        std::vector<int> first, middle, last;  // red, green, blue of rows 0, n / 2, n - 1 (two colours)
    };
    const Case cases[] = {
        {"two colours", nullptr, {255, 0, 0}, {}, {0, 0, 255}},
        {"three colours", "#00ff00ff", {255, 0, 0}, {0, 255, 0}, {}},
    };
    for (const Case& c : cases) {
        Font font;
        Params p{{"size", "24"}, {"color", "#ff0000ff"}, {"end_color", "#0000ffff"}};
        if (c.mid)
            SetResourceParameter(p.slots, GenerateHashFromString("mid_color"), c.mid);
        Build(font, p);
        ASSERT_EQ(gl_.Last("TexImage2D")->args[4], double(GL_RGBA)) << c.name;
        const test::TexImageUpload& up = gl_.State().uploads.back();
        const BarColumn bar = FindBar(font, up.pixels, up.width);
        ASSERT_GT(bar.rows, 4u) << c.name;
        // Without a shadow the cell is exactly the bitmap: n rows.
        const Glyph_TextGL& g = font.glyphs['I' - 32];
        const u32 n = u32((g.v1 - g.v0) * float(font.atlas_height) + 0.5f);
        auto rgb = [&](u32 row) {
            std::vector<int> p = AtlasPixel(bar.x, bar.y0 + row);
            EXPECT_GT(p[3], 0) << c.name << " row " << row << " is covered";
            p.pop_back();
            return p;
        };
        EXPECT_EQ(rgb(0), c.first) << c.name;
        if (c.middle.empty()) {
            EXPECT_EQ(rgb(n - 1), c.last) << c.name;
        } else {
            // The second half runs from the middle colour over n / 2 steps, so
            // with an even row count the last row stops one step short of the end.
            const u32 h = n / 2;
            const float f = float(n - 1 - h) / float(h);
            const std::vector<int> last = {0, int(255.0f - 255.0f * f), int(255.0f * f)};
            EXPECT_EQ(rgb(h), c.middle) << c.name;
            EXPECT_EQ(rgb(n - 1), last) << c.name << " n = " << n;
        }
    }
}

TEST_F(FontTest, ShadowIsBakedBehindTheGlyph) {
    Font font;
    Build(font, Params{{"size", "24"}, {"color", "#ffffffff"}, {"shadow", "#00000080"},
                       {"shadow_offset", "2,2"}});
    const test::TexImageUpload& up = gl_.State().uploads.back();
    const BarColumn bar = FindBar(font, up.pixels, up.width);
    ASSERT_GT(bar.rows, 4u);
    // Find the right edge of the bar in its middle row; the shadow shows to its right.
    const u32 row = bar.y0 + bar.rows / 2;
    // (Full coverage over the shadow blends to 254: (255 x 255) >> 8.)
    u32 x = bar.x;
    while (AtlasPixel(x + 1, row)[0] >= 254 && AtlasPixel(x + 1, row)[3] == 255)
        ++x;
    // Two pixels right of the last white column, coverage 255: pure shadow.
    const std::vector<int> shadow_pixel = AtlasPixel(x + 2, row + 2);
    EXPECT_EQ(shadow_pixel, (std::vector<int>{0, 0, 0, (255 * 0x80) >> 8}));
    // The cell is larger by the shadow offset.
    const Glyph_TextGL& g = font.glyphs['I' - 32];
    EXPECT_NEAR((g.u1 - g.u0) * float(font.atlas_width) * font.render_scale, g.width, 1e-3f);
}

TEST_F(FontTest, PremultipliedFontWithoutColourBecomesWhite) {
    Font font;
    Build(font, Params{{"size", "18"}, {"premultiply", "true"}});
    EXPECT_EQ((std::vector<int>(font.color, font.color + 4)), (std::vector<int>{255, 255, 255, 255}));
    EXPECT_EQ(font.mid_color[3], 255);
    EXPECT_EQ(font.end_color[3], 255);
    EXPECT_EQ(gl_.Last("TexImage2D")->args[4], double(GL_RGBA));
    // Premultiplied: no pixel has colour above its alpha.
    for (size_t i = 0; i < gl_.State().uploads.back().pixels.size(); i += 4) {
        const u8* p = &gl_.State().uploads.back().pixels[i];
        ASSERT_LE(p[0], p[3]);
    }
}

TEST_F(FontTest, UploadErrorRetriesWithoutMipmaps) {
    Font font;
    font.ApplyParameters(Params{{"size", "18"}}.slots, kResourceParameterSlots);
    // SetupTexParams reads the error once, then the upload check reads it.
    gl_.State().errors = {GL_NO_ERROR, GL_INVALID_OPERATION};
    ASSERT_TRUE(font.CreateFromMemory(FontFile().data(), u32(FontFile().size())));
    EXPECT_EQ(gl_.Count("TexImage2D"), 2u);
    const test::GLCall* mip = gl_.Last("TexParameteri");
    ASSERT_NE(mip, nullptr);
    EXPECT_EQ(mip->args[1], double(GL_GENERATE_MIPMAP));
    EXPECT_EQ(mip->args[2], 0.0);
}

// Fonts with a fixed advance make widths exact.
class FontLayoutTest : public FontTest {
protected:
    void SetUp() override {
        FontTest::SetUp();
        if (IsSkipped())
            return;
        Build(font_, Params{{"size", "18"}});
        gl_.Reset();
    }
    Font font_;
};

TEST_F(FontLayoutTest, LineHeights) {
    struct Case {
        const char* text;
        float lines;
    };
    const Case cases[] = {{"", 1}, {"abc", 1}, {"a\nb", 2}, {"a\n\n", 3}};
    for (float scale : {1.0f, 0.5f})
        for (const Case& c : cases) {
            font_.scale = scale;
            EXPECT_FLOAT_EQ(font_.Text(c.text, -1, true, nullptr, -1), c.lines * scale * 18.0f)
                << c.text;
        }
    EXPECT_EQ(font_.Text(nullptr, -1, true, nullptr, -1), 0.0f);
    Font not_created;
    EXPECT_EQ(not_created.Text("abc", -1, false, nullptr, -1), 0.0f);
}

TEST_F(FontLayoutTest, TabStops) {
    struct Case {
        float char_width;
        const char* text;
        float width;
    };
    // With tab 8 and scale 1: a tab at offset 3 moves to 8, at offset 8 to 16.
    const Case cases[] = {{3, "A\tB", 8 + 3 + 3}, {8, "A\tB", 16 + 8 + 8}, {3, "\tB", 8 + 3}};
    font_.tab = 8;
    for (const Case& c : cases) {
        font_.char_width = c.char_width;
        float width = 0;
        font_.Text(c.text, -1, true, &width, -1);
        EXPECT_FLOAT_EQ(width, c.width) << c.text << " advance " << c.char_width;
    }
    // Measuring a run ends at a tab.
    font_.char_width = 3;
    EXPECT_FLOAT_EQ(font_.GetTextWidth("AB\tCD", 0, false, false), 8.0f);
    font_.tab = 0;
    EXPECT_FLOAT_EQ(font_.GetTextWidth("AB\tCD", 0, false, false), 6.0f);
}

TEST_F(FontLayoutTest, WrappingAtSpaces) {
    struct Case {
        const char* text;
        float max_width;
        float lines;
    };
    // Fixed advance 10: the first glyph of a line moves the pen 10, every
    // further glyph 20. "aaa " ends at 70; "bbb" measures 30: 70 + 30 reaches 100.
    const Case cases[] = {
        {"aaa bbb", 100, 2},   {"aa bbb", 100, 1},   {"aaaaaaaaaaaaaaaaaaaa", 100, 1},
        {"aaa bbb", -1, 1},    {"aaa bbb ccc", 100, 3}, {"aaaaaaaaaa b", 100, 2},
    };
    font_.char_width = 10;
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(font_.Text(c.text, c.max_width, true, nullptr, -1), c.lines * 18.0f) << c.text;
}

TEST_F(FontLayoutTest, HeightLimitEndsTheTextAtAWrap) {
    font_.char_width = 10;
    font_.position = Vector3D<float>(0, 500, 0);
    // The second wrap would put the pen 2 lines below the start: at the limit.
    font_.Text("aaa bbb ccc\nddd", 100, false, nullptr, 36);
    EXPECT_EQ(DrawnVertices(), 6u * 6u) << "only aaa and bbb are drawn";
    gl_.Reset();
    // Line feeds never test the limit.
    font_.Text("aaa\nbbb\nccc", 100, false, nullptr, 20);
    EXPECT_EQ(DrawnVertices(), 9u * 6u);
}

TEST_F(FontLayoutTest, MeasuringMatchesDrawingAndIncludesTrailingSpaces) {
    const char* texts[] = {"AVATAR Wave", "Hello, world", "ab  "};
    for (const char* text : texts) {
        float measured = 0, drawn = 0;
        font_.Text(text, -1, true, &measured, -1);
        font_.Text(text, -1, false, &drawn, -1);
        EXPECT_FLOAT_EQ(measured, drawn) << text;
        EXPECT_FLOAT_EQ(measured, font_.GetTextWidth(text, 0, false, false)) << text;
    }
    float with_spaces = 0, without = 0;
    font_.Text("ab  ", -1, true, &with_spaces, -1);
    font_.Text("ab", -1, true, &without, -1);
    EXPECT_GT(with_spaces, without);
    // Kerning pulls A and V together.
    EXPECT_LT(font_.GetTextWidth("AV", 0, false, false),
              font_.GetTextWidth("A", 0, false, false) + font_.GetTextWidth("V", 0, false, false));
    // trim_last_advance drops the last glyph's advance.
    EXPECT_FLOAT_EQ(font_.GetTextWidth("A", 0, false, true), 0.0f);
    EXPECT_FLOAT_EQ(font_.GetTextWidth("ab cd", 0, true, false), font_.GetTextWidth("ab", 0, false, false));
    EXPECT_FLOAT_EQ(font_.GetTextWidth("abcd", 2, false, false), font_.GetTextWidth("ab", 0, false, false));
}

TEST_F(FontLayoutTest, LongTextIsDrawnInSeveralCalls) {
    std::string text;
    for (int i = 0; i < 1500; ++i)
        text += char('a' + i % 26);
    font_.Text(text.c_str(), -1, false, nullptr, -1);
    EXPECT_GE(gl_.Count("DrawArrays"), 2u);
    for (const test::GLCall& c : gl_.Calls())
        if (c.name == "DrawArrays") {
            EXPECT_LE(c.args[2], double(Font::kVertexCapacity));
        }
    EXPECT_EQ(DrawnVertices(), 1500u * 6u);
    EXPECT_EQ(font_.vertices.vertex_count, 0u);
}

TEST_F(FontLayoutTest, BatchesDrawOnceAtFlush) {
    font_.batch_depth = 1;
    font_.Text("one", -1, false, nullptr, -1);
    font_.Text("two three", -1, false, nullptr, -1);
    EXPECT_EQ(gl_.Count("DrawArrays"), 0u);
    font_.batch_depth = 0;
    font_.Flush();
    ASSERT_EQ(gl_.Count("DrawArrays"), 1u);
    EXPECT_EQ(gl_.Last("DrawArrays")->args[2], 11.0 * 6.0);
    font_.vertices.vertex_count = 0;
    font_.vertices.write_offset = 0;
}

TEST_F(FontLayoutTest, FlippedGlyphsSwapTopAndBottom) {
    font_.batch_depth = 1;
    font_.Text("A", -1, false, nullptr, -1);
    const Vector3D<float> normal = font_.vertices.GetCoord(0);
    const Vector3D<float> normal_bottom = font_.vertices.GetCoord(1);
    const Vector2D<float> normal_uv = font_.vertices.GetTexCoord(0);
    font_.vertices.vertex_count = 0;
    font_.vertices.write_offset = 0;
    font_.flip_glyphs = true;
    font_.Text("A", -1, false, nullptr, -1);
    EXPECT_FLOAT_EQ(font_.vertices.GetCoord(0).y, normal_bottom.y);
    EXPECT_FLOAT_EQ(font_.vertices.GetCoord(1).y, normal.y);
    EXPECT_EQ(font_.vertices.GetTexCoord(0), normal_uv) << "only the positions move";
    font_.vertices.vertex_count = 0;
    font_.vertices.write_offset = 0;
}

TEST_F(FontLayoutTest, NonAsciiGlyphsAreCreatedOnceOnDemand) {
    // U+00E9 twice, U+20AC once: two textures, each on first appearance.
    EXPECT_EQ(font_.GetTextWidth("\xC3\xA9", 0, false, false), 0.0f) << "never drawn yet";
    font_.Text("\xC3\xA9", -1, true, nullptr, -1);
    EXPECT_EQ(gl_.Count("GenTextures"), 1u);
    EXPECT_GT(font_.GetTextWidth("\xC3\xA9", 0, false, false), 0.0f);
    font_.Text("x\xC3\xA9y\xE2\x82\xAC", -1, false, nullptr, -1);
    EXPECT_EQ(gl_.Count("GenTextures"), 2u);
    // Three textures in a row: atlas, own, atlas, own.
    EXPECT_EQ(gl_.Count("DrawArrays"), 4u);
    // A truncated sequence at the end ends the text without reading further.
    const char truncated[] = {'a', 'b', char(0xC3), 0};
    float width = 0;
    font_.Text(truncated, -1, true, &width, -1);
    EXPECT_FLOAT_EQ(width, font_.GetTextWidth("ab", 0, false, false));
    EXPECT_FLOAT_EQ(font_.GetTextWidth(truncated, 0, false, false), width);
    // Deleting gives every texture back.
    gl_.Reset();
    font_.Delete();
    size_t deleted = 0;
    for (const test::GLCall& c : gl_.Calls())
        if (c.name == "DeleteTextures")
            deleted += c.args.size();
    EXPECT_EQ(deleted, 3u);
    EXPECT_FALSE(font_.IsCreated());
}

TEST_F(FontLayoutTest, SleepAndRebuild) {
    font_.Sleep();
    EXPECT_FALSE(font_.IsCreated());
    EXPECT_EQ(Font::library_reference_count, 0);
    EXPECT_EQ(font_.Text("abc", -1, false, nullptr, -1), 0.0f);
    ASSERT_TRUE(font_.CreateFromMemory(FontFile().data(), u32(FontFile().size())));
    EXPECT_EQ(Font::library_reference_count, 1);
    EXPECT_GT(font_.Text("abc", -1, false, nullptr, -1), 0.0f);
    Font second;
    second.ApplyParameters(Params{{"size", "12"}}.slots, kResourceParameterSlots);
    ASSERT_TRUE(second.CreateFromMemory(FontFile().data(), u32(FontFile().size())));
    EXPECT_EQ(Font::library_reference_count, 2);
    EXPECT_FALSE(second.CreateFromMemory(reinterpret_cast<const u8*>("not a font"), 10));
    EXPECT_EQ(Font::library_reference_count, 1);
}

}  // namespace
}  // namespace KX
