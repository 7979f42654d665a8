// Shared fixture of the effect tests: a private resource folder read by the
// program's registry, with a sprite texture and particle descriptions
// written by the test, and an OpenGL stand-in that records the draws.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/effects/effects_resources.h"
#include "engine/effects/particle_effect.h"
#include "engine/foundation/files.h"
#include "engine/foundation/hash.h"
#include "engine/foundation/random.h"
#include "engine/render/image_encode.h"
#include "engine/render/ral.h"
#include "engine/resources/render_resources.h"
#include "engine/resources/resource_parser.h"
#include "engine/resources/resources.h"
#include "tests/support/recording_gl.h"
#include "tests/support/temp_home.h"

namespace KXTest {

class EffectsFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_npot = KX::RAL::g_supports_non_pot_textures;
        KX::RAL::g_supports_non_pot_textures = 1;
        KX::RAL::current_texture_id = 0;
        KX::BuiltInRandomGenerator.Seed(7);
        registry = KX::Resources::Access();
        registry->Clear();
        registry->SetResourceFolder(home.Path().c_str());
        KX::RegisterRenderResources(*registry);
        KX::RegisterEffectResources(*registry);
        std::vector<KX::u32> white(8 * 8, 0xFFFFFFFFu);
        std::vector<unsigned char> png;
        ASSERT_TRUE(KX::encodePNG(png, white.data(), 8, 8));
        Write("spark.png", std::string(png.begin(), png.end()));
    }
    void TearDown() override {
        registry->Clear();
        registry->SetResourceFolder(nullptr);
        KX::RAL::g_supports_non_pot_textures = saved_npot;
    }
    void Write(const std::string& name, const std::string& content) {
        const std::string path = home.Path() + "/" + name;
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr) << path;
        std::fwrite(content.data(), 1, content.size(), f);
        std::fclose(f);
    }
    // Registers the sprite texture and the particle files `names`.
    void Describe(const std::vector<std::string>& names) {
        std::string xml = R"(<res><textures><item value="spark.png"/></textures><particles>)";
        for (const std::string& n : names)
            xml += "<item value=\"" + n + "\"/>";
        xml += "</particles></res>";
        KX::ResourceParser parser(*registry, 1024, 768);
        ASSERT_TRUE(parser.Process(xml.c_str()));
    }
    // An effect read from `text`, with its textures from the registry.
    KX::ParticleEffect_Combi* Load(const std::string& text) {
        KX::ParticleEffect_Combi* e = new KX::ParticleEffect_Combi(1);
        e->resources = registry;
        e->CreateFromText(text.c_str(), "test");
        return e;
    }

    TempHome home;
    KX::test::RecordingGL gl;  // before any texture: they are deleted through it
    KX::Resources* registry = nullptr;
    int saved_npot = -1;
};

// Releases an effect at the end of a scope.
struct EffectRef {
    explicit EffectRef(KX::ParticleEffect_Combi* e) : effect(e) {}
    ~EffectRef() { effect->Release(); }
    KX::ParticleEffect_Combi* operator->() const { return effect; }
    KX::ParticleEffect_Combi* effect;
};

}  // namespace KXTest
