// Particle effects and floating texts drawn on a real OpenGL context and
// read back. Skips itself when no display or no OpenGL context can be had.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/effects/effects_resources.h"
#include "engine/effects/floating_texts.h"
#include "engine/effects/particle_effect.h"
#include "engine/foundation/random.h"
#include "engine/render/image_encode.h"
#include "engine/render/ral.h"
#include "engine/resources/render_resources.h"
#include "engine/resources/resource_parser.h"
#include "engine/resources/resources.h"
#include "tests/support/gl/gl_window_test.h"
#include "tests/support/system_font.h"
#include "tests/support/temp_home.h"

namespace {

using KX::RAL;

constexpr int kSize = 128;

class EffectsOnScreen : public KXTest::GLWindowTest {
protected:
    // The window is opened before anything else: without a GL context nothing below can work, so
    // the test is skipped with the reason the helper gives.
    void SetUp() override {
        if (!OpenWindow("effects test", kSize, kSize))
            GTEST_SKIP() << skip_reason;
        // Seeding the shared generator makes particle spawn positions repeat from run to run, so
        // the pixel counts checked below stay stable.
        KX::BuiltInRandomGenerator.Seed(3);
        registry = KX::Resources::Access();
        // The registry is emptied and pointed at this test's temporary folder before the resource
        // kinds are registered, so the parser below resolves only the files written here.
        registry->Clear();
        registry->SetResourceFolder(home.Path().c_str());
        KX::RegisterRenderResources(*registry);
        KX::RegisterEffectResources(*registry);
        // An 8 by 8 opaque white image serves as the sprite texture, so the particle colour alone
        // decides the pixels read back.
        std::vector<KX::u32> white(8 * 8, 0xFFFFFFFFu);
        std::vector<unsigned char> png;
        ASSERT_TRUE(KX::encodePNG(png, white.data(), 8, 8));
        Write("spark.png", std::string(png.begin(), png.end()));
        const std::string font_file = KXTest::SystemFontFile("DejaVu Sans");
        if (font_file.empty())
            GTEST_SKIP() << "fontconfig knows no DejaVu Sans (packages fontconfig, fonts-dejavu-core)";
        // The system font is copied into the temporary folder because the resource description
        // below names its files relative to that folder.
        Write("dejavusans.ttf", ReadWhole(font_file.c_str()));
        KX::ResourceParser parser(*registry, 1024, 768);
        ASSERT_TRUE(parser.Process(R"(<res><textures><item value="spark.png"/></textures>
            <fonts><item id="font" value="dejavusans.ttf"><param id="size" value="24"/></item></fonts></res>)"));
    }
    void TearDown() override {
        // registry is still null when SetUp skipped before reaching Access, so only a registry
        // that was taken is cleared and detached from the folder that TempHome removes.
        if (registry) {
            registry->Clear();
            registry->SetResourceFolder(nullptr);
        }
        GLWindowTest::TearDown();
    }
    // Returns an empty string when the file cannot be opened; otherwise it reads 64 KiB chunks
    // until fread returns 0.
    static std::string ReadWhole(const char* path) {
        std::string out;
        std::FILE* f = std::fopen(path, "rb");
        if (!f)
            return out;
        char buffer[65536];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            out.append(buffer, n);
        std::fclose(f);
        return out;
    }
    // A failed ASSERT_NE here returns only from Write, not from the calling test.
    void Write(const std::string& name, const std::string& content) {
        std::FILE* f = std::fopen((home.Path() + "/" + name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(content.data(), 1, content.size(), f);
        std::fclose(f);
    }
    void ClearFrame() {
        RAL::ClearColor4f(0, 0, 0, 1);
        RAL::Clear(RAL::Clear_Color | RAL::Clear_Depth);
    }

    KXTest::TempHome home;
    KX::Resources* registry = nullptr;
};

TEST_F(EffectsOnScreen, EffectDrawsItsSpritesAroundItsPosition) {
    // The effect emits 50 red particles per second that live 5 seconds, do not move and spawn over
    // a 20 by 20 box; ten updates of 0.05 s make half a second, so none has expired when the frame
    // is drawn.
    KX::ParticleEffect_Combi* effect = new KX::ParticleEffect_Combi(1);
    effect->resources = registry;
    ASSERT_TRUE(effect->CreateFromText(R"(<fx><sub_fx><texture_file_name value="spark.png"/>
        <emitter_particles_per_second value="50"/><life_time value="5" value2="5"/><fade_in_duration value="0"/>
        <start_size value="6" value2="6"/><start_direction value="0,0,0" value2="0,0,0"/>
        <end_direction value="0,0,0" value2="0,0,0"/><emitter_type value="0"/><emitter_size value="20,20,0"/>
        <start_color value="#ff0000ff" value2="#ff0000ff"/>
        <end_color value="#ff0000ff" value2="#ff0000ff"/><blend_mode value="2"/></sub_fx></fx>)",
                                       "test"));
    effect->PlayAt(KX::Vector3D<float>(64, 64, 0));
    for (int i = 0; i < 10; ++i)
        effect->Update(0.05f);
    ClearFrame();
    effect->Render();
    ASSERT_TRUE(ReadFrame());
    // Particles cover the emitter's box around the centre, and only there.
    int red = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const KXTest::Rgb p = At(x, y);
            if (p.r > 200 && p.g < 50 && p.b < 50) {
                ++red;
                // The 17-pixel bound around the centre leaves room beyond the emitter box for the
                // sprites' own size of 6.
                EXPECT_LE(std::abs(x - 64), 17);
                EXPECT_LE(std::abs(y - 64), 17);
            }
        }
    // More than 200 red pixels shows that the sprites were actually drawn, not just a stray pixel.
    EXPECT_GT(red, 200);
    // Master alpha 0 with blending: nothing shows.
    effect->emitters[0]->configuration.blend_mode = 1;
    effect->master_alpha = 0.0f;
    ClearFrame();
    effect->Render();
    ASSERT_TRUE(ReadFrame());
    // Only the centre pixel's red channel is checked: with master alpha 0 it must keep the clear
    // colour's 0.
    EXPECT_EQ(At(64, 64).r, 0);
    effect->Release();
}

TEST_F(EffectsOnScreen, FloatingTextIsCentredAndFades) {
    KX::FloatingTexts texts(registry, "font", 4);
    texts.color = KX::Vector4D<float>(1, 1, 1, 1);
    // With zero velocity the text stays where it was spawned, so its drawn extent can be compared
    // with the spawn x of 64.
    texts.velocity = KX::Vector3D<float>(0, 0, 0);
    texts.Spawn("MMMM", KX::Vector3D<float>(64, 50, 0));
    ClearFrame();
    RAL::BlendFunc(RAL::Blend_SrcAlpha, RAL::Blend_OneMinusSrcAlpha);
    texts.Render();
    ASSERT_TRUE(ReadFrame());
    // The scan keeps the leftmost and rightmost columns of pixels with red above 128; their
    // midpoint must lie within 4 pixels of the centre.
    int left = kSize, right = -1;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            if (At(x, y).r > 128) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    ASSERT_GE(right, 0) << "no text drawn";
    EXPECT_NEAR((left + right) / 2.0, 64.0, 4.0);
    // Past its life the text is gone.
    texts.Update(1.0f);
    // A single second-long update carries the text past its life, so the list is empty afterwards.
    EXPECT_EQ(texts.Count(), 0u);
}

}  // namespace
