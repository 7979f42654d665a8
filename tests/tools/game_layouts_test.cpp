// The match's screens in the built resource folder: every layout the game
// asks for loads without a message, names only texts the English locale
// has, finishes when the game waits for it to, and, drawn on a window, the
// head-up display shows the score and the result panels show theirs.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>

#include "engine/foundation/hash.h"
#include "engine/layout/layout.h"
#include "engine/layout/layout_from_xml.h"
#include "engine/locale/locale.h"
#include "engine/locale/locale_from_xml.h"
#include "engine/render/display_metrics.h"
#include "engine/render/ral.h"
#include "engine/resources/render_resources.h"
#include "engine/resources/resources.h"
#include "tests/support/gl/gl_window_test.h"

namespace {

const std::string kBuiltRes = ZUBRIK_BUILT_RES;

// Every layout the match loads, and whether the game waits for it to set
// "finished" (shutters, fades and the countdown) or shows it until it
// leaves (the head-up displays and the panels).
const struct {
    const char* file;
    bool finishes;
} kMatchLayouts[] = {
    {"layout_ingame_1p.xml", false},        {"layout_ingame_2p.xml", false},
    {"layout_enter_rollo.xml", true},       {"layout_exit_rollo.xml", true},
    {"layout_enter_rollo_ingame.xml", true}, {"layout_exit_rollo_ingame.xml", true},
    {"layout_countdown_2p.xml", true},      {"layout_win_1p.xml", false},
    {"layout_winlose_2p.xml", false},       {"layout_gameover.xml", false},
    {"layout_options_ingame.xml", false}, {"layout_enter_sub.xml", true},
    {"layout_enter_sub_delayed.xml", true}, {"layout_exit_sub.xml", true},
    {"layout_exit_sub_fast.xml", true},
};

std::string LayoutPath(const char* file) { return kBuiltRes + "/layouts/" + file; }

std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(GameLayouts, EveryScreenOfTheMatchLoadsWithoutMessages) {
    for (const auto& entry : kMatchLayouts) {
        KX::Layout layout;
        KX::LayoutFromXML reader;
        EXPECT_TRUE(reader.Load(&layout, LayoutPath(entry.file).c_str(), true)) << entry.file;
        EXPECT_STREQ(reader.Messages().c_str(), "") << entry.file;
        EXPECT_NE(layout.GetAnimation(KX::GenerateHashFromString("main")), nullptr) << entry.file;
    }
}

// A "%key" text with no English entry would show nothing: checked for
// every layout of the game, the match's and the other screens'.
TEST(GameLayouts, EveryTextKeyHasAnEnglishText) {
    KX::Locale english;
    ASSERT_TRUE(KX::LocaleFromXML::Load(english, (kBuiltRes + "/locale.xml").c_str(), "en"));
    const std::regex key_reference("value=\"%([A-Za-z0-9_]+)\"");
    std::set<std::string> files;
    for (const auto& entry : kMatchLayouts)
        files.insert(entry.file);
    for (const std::filesystem::directory_entry& f : std::filesystem::directory_iterator(kBuiltRes + "/layouts")) {
        const std::string name = f.path().filename().string();
        if (name.compare(0, 7, "layout_") == 0 && f.path().extension() == ".xml")
            files.insert(name);
    }
    EXPECT_TRUE(files.count("layout_highscores.xml"));
    std::set<std::string> keys;
    for (const std::string& file : files) {
        const std::string text = ReadWhole(LayoutPath(file.c_str()));
        EXPECT_FALSE(text.empty()) << file;
        for (std::sregex_iterator it(text.begin(), text.end(), key_reference), end; it != end; ++it)
            keys.insert((*it)[1].str());
    }
    EXPECT_GE(keys.size(), 20u);
    for (const std::string& key : keys)
        EXPECT_FALSE(english.GetByNameDirect(key.c_str()).IsEmpty()) << key;
}

// The game waits for shutters, fades and the countdown to report
// "finished", and for nothing else; each finishes within a few seconds and
// not in its first frame, so that it is seen.
TEST(GameLayouts, TransitionsFinishAndScreensStay) {
    for (const auto& entry : kMatchLayouts) {
        KX::Layout layout;
        KX::LayoutFromXML reader;
        ASSERT_TRUE(reader.Load(&layout, LayoutPath(entry.file).c_str(), true)) << entry.file;
        layout.Update(0.0f, nullptr);
        EXPECT_EQ(layout.FinishedValue(), 0.0f) << entry.file << " at its start";
        float finished_at = -1.0f;
        for (int frame = 1; frame <= 6 * 60 && finished_at < 0.0f; ++frame) {
            layout.Update(1.0f / 60.0f, nullptr);
            if (layout.FinishedValue() != 0.0f)
                finished_at = frame / 60.0f;
        }
        if (entry.finishes) {
            EXPECT_GT(finished_at, 0.1f) << entry.file;
            EXPECT_LT(finished_at, 4.0f) << entry.file;
        } else {
            EXPECT_LT(finished_at, 0.0f) << entry.file << " finished after " << finished_at << " s";
        }
    }
}

// Drawn with the game's textures and fonts at 512 x 384 pixels (the layouts'
// 1024 x 768 units at half size).
class GameLayoutsOnScreen : public KXTest::GLWindowTest {
protected:
    static constexpr int kWidth = 512, kHeight = 384;

    void SetUp() override {
        if (!OpenWindow("game layouts", kWidth, kHeight))
            GTEST_SKIP() << skip_reason;
        KX::Resources& registry = *KX::Resources::Access();
        KX::RegisterRenderResources(registry);
        registry.SetResourceFolder((kBuiltRes + "/").c_str());
        ASSERT_TRUE(registry.Initialize(0, 0));
        ASSERT_TRUE(KX::LocaleFromXML::Load(english, (kBuiltRes + "/locale.xml").c_str(), "en"));
        KX::screen_width = kWidth;
        KX::screen_height = kHeight;
        KX::viewport[0] = KX::viewport[1] = 0;
        KX::viewport[2] = kWidth;
        KX::viewport[3] = kHeight;
        KX::RAL::Viewport(0, 0, kWidth, kHeight);
    }
    void TearDown() override {
        KX::Resources::Access()->Clear();
        GLWindowTest::TearDown();
    }

    // Loads `file`, sets the variables, plays it for `seconds` and draws it
    // over black; then reads the frame back.
    void Show(const char* file, std::initializer_list<std::pair<const char*, const char*>> variables,
              float seconds) {
        KX::LayoutServices services;
        services.locale = &english_service;
        KX::Layout layout(services);
        KX::LayoutFromXML reader;
        ASSERT_TRUE(reader.Load(&layout, LayoutPath(file).c_str(), true)) << reader.Messages().c_str();
        for (const auto& v : variables)
            layout.SetVariable(v.first, v.second);
        layout.Update(0.0f, nullptr);
        for (float t = 0.0f; t < seconds; t += 1.0f / 60.0f)
            layout.Update(1.0f / 60.0f, nullptr);
        KX::RAL::ClearColor4f(0, 0, 0, 1);
        KX::RAL::Clear(KX::RAL::Clear_Color | KX::RAL::Clear_Depth);
        ASSERT_TRUE(layout.Render()) << file;
        ASSERT_TRUE(ReadFrame());
    }

    // Pixels in the rectangle (layout units, 1024 x 768) near the warm
    // white of the score texts (#fff4c0 with its gold gradient).
    int ScorePixels(int x0, int y0, int x1, int y1) const {
        int n = 0;
        for (int y = y0 / 2; y < y1 / 2; ++y)
            for (int x = x0 / 2; x < x1 / 2; ++x) {
                const KXTest::Rgb c = At(x, y);
                if (c.r > 200 && c.g > 150 && c.b < c.g && c.r >= c.b + 40)
                    ++n;
            }
        return n;
    }

    KX::Locale english;

private:
    // The locale table as the layouts' translation service.
    struct EnglishService : KX::LocaleService {
        explicit EnglishService(KX::Locale& l) : locale(l) {}
        void Refresh() override {}
        const KX::TString& GetByName(const char* text) override { return locale.GetByName(text); }
        const KX::TString& GetByNameDirect(const char* name) override { return locale.GetByNameDirect(name); }
        KX::Locale& locale;
    } english_service{english};
};

TEST_F(GameLayoutsOnScreen, HeadUpDisplayShowsTheScore) {
    // The score plate: 8 .. 140 x 14 .. 86 units at the top left.
    Show("layout_ingame_1p.xml", {{"score", ""}}, 0.1f);
    const int empty = ScorePixels(20, 36, 130, 80);
    Show("layout_ingame_1p.xml", {{"score", "88888"}}, 0.1f);
    const int shown = ScorePixels(20, 36, 130, 80);
    EXPECT_EQ(empty, 0);
    EXPECT_GT(shown, 60);
    // The plate itself is there either way: its dark blue in a corner of it.
    const KXTest::Rgb plate = At(10, 30);
    EXPECT_GT(plate.b, plate.r + 20);
}

TEST_F(GameLayoutsOnScreen, ResultPanelsShowTheirScore) {
    for (const char* file : {"layout_win_1p.xml", "layout_gameover.xml", "layout_winlose_2p.xml"}) {
        // The score sits in the middle of the panel, 512 x 384 units.
        Show(file, {{"score", "4321"}}, 1.0f);
        EXPECT_GT(ScorePixels(400, 340, 624, 420), 80) << file;
        const KXTest::Rgb panel = At(256 - 180 / 2, 192);
        EXPECT_GT(panel.b, panel.r + 20) << file << ": the panel's blue left of the score";
    }
}

}  // namespace
