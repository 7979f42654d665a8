// The game's resource description against the built resource folder: every
// entry of "res.xml" names a file that exists and loads through the real
// loaders, and every resource the game asks for by name is listed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "engine/audio/audio_resources.h"
#include "engine/audio/sound.h"
#include "engine/effects/effects_resources.h"
#include "engine/effects/particle_effect.h"
#include "engine/foundation/hash.h"
#include "engine/render/font.h"
#include "engine/render/texture.h"
#include "engine/resources/render_resources.h"
#include "engine/resources/resources.h"
#include "engine/voxel/voxel_model.h"
#include "tests/support/gl/gl_window_test.h"
#include "tools/common/res_xml.h"

namespace {

namespace fs = std::filesystem;

const std::string kBuiltRes = ZUBRIK_BUILT_RES;

using Entry = ZubrikTools::ResEntry;
using ZubrikTools::ResAttribute;

// The items of the built res.xml with their group.
std::vector<Entry> ReadEntries() {
    std::ifstream in(kBuiltRes + "/res.xml");
    return ZubrikTools::ReadResEntries(
        std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
}

TEST(ResXml, EveryEntryNamesAnExistingFileInAGroup) {
    const std::vector<Entry> entries = ReadEntries();
    ASSERT_GT(entries.size(), 20u);
    std::set<std::string> ids;
    for (const Entry& e : entries) {
        EXPECT_FALSE(e.group.empty()) << e.id << " is outside every group";
        EXPECT_TRUE(fs::is_regular_file(kBuiltRes + "/" + e.file)) << e.group << " " << e.id << ": " << e.file;
        EXPECT_TRUE(ids.insert(e.id).second) << e.id << " is listed twice";
    }
}

// The resources the game's code asks for by name, by group.
TEST(ResXml, ListsEveryResourceTheGameAsksFor) {
    const struct {
        const char* group;
        std::vector<const char*> names;
    } wanted[] = {
        {"textures", {"playfield", "sky", "laser", "godlight", "ball_shadow", "white"}},
        {"sounds",
         {"die", "ballbrick", "ballbrickextra", "ballenemy", "ballplayer", "ballplayerglue", "levelexit", "laseron",
          "lasersolid", "explode", "appear", "playergrow", "evillaugh", "ballsolid", "menu_focus", "menu_click",
          "menu_back"}},
        {"music", {"music_title", "music_ingame", "jingle_won", "jingle_gameover"}},
        {"particles", {"sparks1", "sparks2", "title_stars", "level_won", "game_complete"}},
        {"voxels",
         {"vxl_player", "vxl_player2", "ball", "extra_slowdown", "extra_glue", "extra_extend", "extra_multiball",
          "vxl_text1", "vxl_text2"}},
    };
    std::set<std::string> listed;
    for (const Entry& e : ReadEntries())
        listed.insert(e.group + "/" + e.id);
    for (const auto& w : wanted)
        for (const char* name : w.names)
            EXPECT_TRUE(listed.count(std::string(w.group) + "/" + name)) << w.group << " " << name;
    // One medal per achievement.
    for (int id = 0; id < 54; ++id) {
        char name[32];
        std::snprintf(name, sizeof(name), "textures/medal_%02d", id);
        EXPECT_TRUE(listed.count(name)) << name;
    }
}

TEST(ResXml, VoxelModelsParseWithTheGameSizes) {
    KX::Resources registry;
    KX::RegisterVoxelResources(registry);
    registry.SetResourceFolder(kBuiltRes.c_str());
    ASSERT_TRUE(registry.Initialize(0, 0));
    int models = 0;
    for (const Entry& e : ReadEntries()) {
        if (e.group != "voxels")
            continue;
        ++models;
        KX::VoxelModel* model = registry.ActivateAs<KX::VoxelModel>(KX::GenerateHashFromString(e.id.c_str()));
        ASSERT_NE(model, nullptr) << e.id;
        KX::u32 solid = 0;
        for (KX::u32 i = 0; i < model->count; ++i)
            solid += model->data[i] != 0;
        EXPECT_GT(solid, 0u) << e.id << " is empty";
    }
    EXPECT_GE(models, 9);
    // Sizes the game's drawing relies on (it centres them by these numbers).
    const struct {
        const char* name;
        KX::u32 x, y, z;
    } sizes[] = {
        {"vxl_player", 5, 1, 2}, {"vxl_player2", 5, 1, 2}, {"ball", 4, 4, 4},
        {"extra_slowdown", 12, 9, 4}, {"extra_multiball", 12, 9, 4}, {"vxl_text1", 304, 16, 1},
    };
    for (const auto& s : sizes) {
        KX::VoxelModel* model = registry.ActivateAs<KX::VoxelModel>(KX::GenerateHashFromString(s.name));
        ASSERT_NE(model, nullptr) << s.name;
        EXPECT_EQ(model->size.x, s.x) << s.name;
        EXPECT_EQ(model->size.y, s.y) << s.name;
        EXPECT_EQ(model->size.z, s.z) << s.name;
    }
}

std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

KX::u32 Le32(const std::string& d, size_t at) {
    return static_cast<unsigned char>(d[at]) | (static_cast<unsigned char>(d[at + 1]) << 8) |
           (static_cast<unsigned char>(d[at + 2]) << 16) | (static_cast<KX::u32>(static_cast<unsigned char>(d[at + 3])) << 24);
}

// Every sound is a WAVE file the game's loader accepts: PCM, one or two
// channels, the "data" chunk right after "fmt ", the RIFF size matching the
// file; and it holds between 0.05 and 3 seconds of sound that starts and
// ends near silence unless it loops.
TEST(ResXml, SoundsAreWaveFilesTheLoaderAccepts) {
    int sounds = 0;
    for (const Entry& e : ReadEntries()) {
        if (e.group != "sounds")
            continue;
        ++sounds;
        const std::string d = ReadWhole(kBuiltRes + "/" + e.file);
        ASSERT_GE(d.size(), 45u) << e.id;
        EXPECT_EQ(d.substr(0, 4), "RIFF") << e.id;
        EXPECT_EQ(Le32(d, 4) + 8, d.size()) << e.id;
        EXPECT_EQ(d.substr(8, 8), "WAVEfmt ") << e.id;
        const KX::u32 fmt_size = Le32(d, 16);
        ASSERT_GE(fmt_size, 16u) << e.id;
        EXPECT_EQ(Le32(d, 20) & 0xFFFF, 1u) << e.id << " is not PCM";
        const KX::u32 channels = Le32(d, 22) & 0xFFFF, rate = Le32(d, 24), bits = Le32(d, 34) & 0xFFFF;
        EXPECT_TRUE(channels == 1 || channels == 2) << e.id;
        ASSERT_EQ(d.substr(20 + fmt_size, 4), "data") << e.id;
        ASSERT_EQ(bits, 16u) << e.id;
        const KX::u32 bytes = Le32(d, 24 + fmt_size);
        const double seconds = static_cast<double>(bytes) / (2.0 * channels * rate);
        EXPECT_GT(seconds, 0.05) << e.id;
        EXPECT_LT(seconds, 3.0) << e.id;
        const size_t first = 28 + fmt_size, last = first + bytes - 2;
        auto sample = [&](size_t at) { return static_cast<int16_t>(Le32(d, at) & 0xFFFF); };
        int peak = 0;
        for (size_t at = first; at <= last; at += 2)
            peak = std::max(peak, std::abs(static_cast<int>(sample(at))));
        EXPECT_GT(peak, 3000) << e.id << " is nearly silent";
        EXPECT_LT(peak, 32767) << e.id << " clips";
        if (e.id != "laseron" && e.id != "lasersolid") {
            EXPECT_LT(std::abs(sample(first)), 300) << e.id << " starts with a click";
            EXPECT_LT(std::abs(sample(last)), 300) << e.id << " ends with a click";
        }
    }
    EXPECT_GE(sounds, 17);
}

// Every particle effect names sprite textures that res.xml lists: a missing
// one would silently switch its emitter off.
TEST(ResXml, ParticleEffectsUseListedTextures) {
    std::set<std::string> textures;
    const std::vector<Entry> entries = ReadEntries();
    for (const Entry& e : entries)
        if (e.group == "textures")
            textures.insert(e.id);
    int effects = 0;
    for (const Entry& e : entries) {
        if (e.group != "particles")
            continue;
        ++effects;
        const std::string text = ReadWhole(kBuiltRes + "/" + e.file);
        int emitters = 0;
        for (size_t at = 0; (at = text.find("<sub_fx>", at)) != std::string::npos; ++at)
            ++emitters;
        EXPECT_GT(emitters, 0) << e.id;
        int named = 0;
        for (size_t at = 0; (at = text.find("<texture_file_name ", at)) != std::string::npos; ++at) {
            const std::string tag = text.substr(at, text.find('>', at) - at);
            const std::string file = ResAttribute(tag, "value");
            EXPECT_TRUE(textures.count(file.substr(0, file.find('.')))) << e.id << ": " << file;
            ++named;
        }
        EXPECT_EQ(named, emitters) << e.id << ": every emitter needs its sprite";
    }
    EXPECT_GE(effects, 5);
}

// Every sound decodes through the game's loader (without an audio device the
// loader checks the file and keeps no buffer).
TEST(ResXml, SoundsLoadThroughTheAudioLoader) {
    KX::Resources registry;
    KX::RegisterAudioResources(registry);
    registry.SetResourceFolder(kBuiltRes.c_str());
    ASSERT_TRUE(registry.Initialize(0, 0));
    int sounds = 0;
    for (const Entry& e : ReadEntries()) {
        if (e.group != "sounds")
            continue;
        ++sounds;
        KX::Sound* sound = registry.ActivateAs<KX::Sound>(KX::GenerateHashFromString(e.id.c_str()));
        ASSERT_NE(sound, nullptr) << e.id;
        EXPECT_TRUE(sound->IsCreated()) << e.id;
        const bool loops = e.id == "laseron" || e.id == "lasersolid";
        EXPECT_EQ(sound->loop, loops) << e.id;
    }
    EXPECT_GE(sounds, 17);
}

// A resource a layout names: its group in res.xml and its name.
struct LayoutReference {
    std::string group, name;
};

// The resources a layout text names through its picture, font, particles,
// sound and music elements and its event sounds. Values that a variable
// fills in at run time ("$...", "*...") and empty ones are left out.
std::vector<LayoutReference> LayoutReferences(const std::string& text) {
    static const struct {
        const char* element;
        const char* group;
    } kElements[] = {
        {"picture", "textures"}, {"font", "fonts"},         {"particles", "particles"},
        {"sound", "sounds"},     {"enter_sound", "sounds"}, {"leave_sound", "sounds"},
        {"click_sound", "sounds"}, {"music", "music"},
    };
    std::vector<LayoutReference> out;
    for (size_t at = 0; (at = text.find('<', at)) != std::string::npos; ++at) {
        const size_t end = text.find('>', at);
        if (end == std::string::npos)
            break;
        const std::string tag = text.substr(at + 1, end - at - 1);
        const std::string element = tag.substr(0, tag.find_first_of(" \t\r\n/"));
        for (const auto& k : kElements)
            if (element == k.element) {
                const std::string value = ResAttribute(tag, "value");
                if (!value.empty() && value[0] != '$' && value[0] != '*')
                    out.push_back({k.group, value.substr(0, value.find('.'))});
            }
    }
    return out;
}

TEST(ResXml, LayoutReferencesAreFoundInTheirElements) {
    const std::string layout =
        "<layout><item id=\"a\"><picture value=\"logo\"/><font value=\"font_text\"/></item>"
        "<animation><key><sound value=\"menu_click\"/><music value=\"$song\"/><picture value=\"*\"/></key>"
        "<click_sound value=\"menu_back\"/><particles value=\"title_stars.xml\"/></animation></layout>";
    const std::vector<LayoutReference> refs = LayoutReferences(layout);
    ASSERT_EQ(refs.size(), 5u);
    EXPECT_EQ(refs[0].group + ":" + refs[0].name, "textures:logo");
    EXPECT_EQ(refs[1].group + ":" + refs[1].name, "fonts:font_text");
    EXPECT_EQ(refs[2].group + ":" + refs[2].name, "sounds:menu_click");
    EXPECT_EQ(refs[3].group + ":" + refs[3].name, "sounds:menu_back");
    EXPECT_EQ(refs[4].group + ":" + refs[4].name, "particles:title_stars");
}

// Every resource that a built layout names is listed in res.xml in the
// right group, so no screen loses a picture, a font or a sound.
TEST(ResXml, EveryResourceALayoutNamesIsListed) {
    std::set<std::string> listed;
    for (const Entry& e : ReadEntries())
        listed.insert(e.group + ":" + e.id);
    int layouts = 0;
    for (const fs::directory_entry& f : fs::recursive_directory_iterator(kBuiltRes)) {
        const std::string name = f.path().filename().string();
        if (name.compare(0, 7, "layout_") != 0 || f.path().extension() != ".xml")
            continue;
        ++layouts;
        for (const LayoutReference& r : LayoutReferences(ReadWhole(f.path().string())))
            EXPECT_TRUE(listed.count(r.group + ":" + r.name)) << name << " names " << r.group << " " << r.name;
    }
    if (layouts == 0)
        GTEST_SKIP() << "the build holds no layout files yet";
}

class ResXmlOnScreen : public KXTest::GLWindowTest {
protected:
    void SetUp() override {
        if (!OpenWindow("res.xml", 256, 160))
            GTEST_SKIP() << skip_reason;
    }
};

TEST_F(ResXmlOnScreen, TexturesAndFontsLoad) {
    KX::Resources registry;
    KX::RegisterRenderResources(registry);
    registry.SetResourceFolder(kBuiltRes.c_str());
    ASSERT_TRUE(registry.Initialize(0, 0));
    int loaded = 0;
    for (const Entry& e : ReadEntries()) {
        const KX::u32 id = KX::GenerateHashFromString(e.id.c_str());
        if (e.group == "textures") {
            KX::Texture2D* texture = registry.ActivateAs<KX::Texture2D>(id);
            ASSERT_NE(texture, nullptr) << e.id;
            EXPECT_GT(texture->width, 0u) << e.id;
            ++loaded;
        } else if (e.group == "fonts") {
            EXPECT_NE(registry.ActivateAs<KX::Font>(id), nullptr) << e.id;
            ++loaded;
        }
    }
    EXPECT_GE(loaded, 8);
}

// Every particle effect parses and every one of its emitters finds its
// sprite (an emitter without one would stay dark).
TEST_F(ResXmlOnScreen, ParticleEffectsLoadWithTheirSprites) {
    // Effects take their sprites from the program's registry, as in the game.
    KX::Resources& registry = *KX::Resources::Access();
    KX::RegisterRenderResources(registry);
    KX::RegisterEffectResources(registry);
    registry.SetResourceFolder(kBuiltRes.c_str());
    ASSERT_TRUE(registry.Initialize(0, 0));
    int effects = 0;
    for (const Entry& e : ReadEntries()) {
        if (e.group != "particles")
            continue;
        ++effects;
        KX::ParticleEffect_Combi* effect =
            registry.ActivateAs<KX::ParticleEffect_Combi>(KX::GenerateHashFromString(e.id.c_str()));
        ASSERT_NE(effect, nullptr) << e.id;
        ASSERT_GT(effect->emitters.count, 0u) << e.id;
        for (KX::u32 i = 0; i < effect->emitters.count; ++i)
            EXPECT_NE(effect->emitters[i]->texture, nullptr) << e.id << " emitter " << i;
        // Played for a second it shows particles.
        effect->Play();
        for (int frame = 0; frame < 60; ++frame)
            effect->Update(1.0f / 60);
        EXPECT_GT(effect->LiveCount(), 0u) << e.id;
    }
    EXPECT_GE(effects, 5);
    registry.Clear();
}

}  // namespace
