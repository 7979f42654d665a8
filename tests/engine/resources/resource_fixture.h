// Shared fixture of the resource tests: a private resource folder with files
// written by the test, a registry reading from it, a payload type that counts
// its builds, and an OpenGL call table that records texture uploads.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/foundation/files.h"
#include "engine/foundation/hash.h"
#include "engine/render/gl_calls.h"
#include "engine/render/image_encode.h"
#include "engine/render/ral.h"
#include "engine/resources/render_resources.h"
#include "engine/resources/resource_parser.h"
#include "engine/resources/resources.h"
#include "tests/support/recording_gl.h"
#include "tests/support/temp_home.h"

namespace KXTest {

// A payload that builds itself from a text file: the first byte "X" means a
// broken file. Counts every build and destruction.
class CountingPayload : public KX::RefCounting {
public:
    explicit CountingPayload(KX::u32) { ++alive; }
    ~CountingPayload() override { --alive; }
    void ApplyParameters(const KX::ResourceParameter* parameters, unsigned count) {
        applied = count;
        if (parameters && count)
            first_parameter = parameters[0].value.c_str();
    }
    bool CreateFromData(const KX::FileData& file) {
        ++builds;
        content.assign(reinterpret_cast<const char*>(file.data), file.size);
        created = file.size > 0 && file.data[0] != 'X';
        return created;
    }
    void Sleep() { created = false; }
    bool IsCreated() const { return created; }

    std::string content;
    std::string first_parameter;
    unsigned applied = 0;
    bool created = false;
    static inline int builds = 0;
    static inline int alive = 0;
};

class ResourceFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        CountingPayload::builds = 0;
        saved_npot = KX::RAL::g_supports_non_pot_textures;
        KX::RAL::g_supports_non_pot_textures = 1;
        KX::RAL::current_texture_id = 0;
        registry.SetResourceFolder(home.Path().c_str());
        // Test payloads stand in for sounds: the registry takes any type
        // through a factory.
        registry.SetFactory(KX::ResourceType::Sound, &KX::CreateTResource<CountingPayload>);
        KX::RegisterRenderResources(registry);
        KX::RegisterMusicResources(registry);
    }
    void TearDown() override { KX::RAL::g_supports_non_pot_textures = saved_npot; }

    // Writes `content` to `name` inside the resource folder, creating folders.
    void Write(const std::string& name, const std::string& content) {
        const std::string path = home.Path() + "/" + name;
        KX::MakePathForFile(KX::TString(path.c_str()));
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr) << path;
        std::fwrite(content.data(), 1, content.size(), f);
        std::fclose(f);
    }
    // Writes a w x h PNG of one colour.
    void WritePng(const std::string& name, KX::u32 w, KX::u32 h, KX::u32 colour) {
        std::vector<KX::u32> px(w * h, colour);
        std::vector<unsigned char> file;
        ASSERT_TRUE(KX::encodePNG(file, px.data(), w, h));
        Write(name, std::string(file.begin(), file.end()));
    }
    // Parses a "res.xml" text into the registry, without a viewport or for
    // one of `view_w` x `view_h` pixels.
    void Parse(const std::string& xml) { Parse(0, 0, xml); }
    void Parse(int view_w, int view_h, const std::string& xml) {
        KX::ResourceParser parser(registry, view_w, view_h);
        EXPECT_TRUE(parser.Process(xml.c_str()));
    }

    TempHome home;
    // Before the registry: texture payloads are deleted through it.
    KX::test::RecordingGL gl;
    KX::Resources registry;
    int saved_npot = -1;
};

}  // namespace KXTest
