// The level-select and achievements screens and the HUD's achievement
// message in the built resource folder: their layouts load without a
// message, the message slides in, stays, fades and tells the game when it
// is gone, and, drawn on a window, the level previews come from the
// catalogue's atlas without an OpenGL error, also after the texture was
// dropped and made again (Sleep / WakeUp); the tutorials' hint window is
// built from its template.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/foundation/closures.h"
#include "engine/foundation/hash.h"
#include "engine/foundation/text_crypt.h"
#include "engine/layout/layout.h"
#include "engine/layout/layout_from_xml.h"
#include "engine/layout/tutorials.h"
#include "engine/render/display_metrics.h"
#include "engine/render/ral.h"
#include "engine/resources/render_resources.h"
#include "engine/resources/resources.h"
#include "game/base/game_info.h"
#include "game/rules/levels.h"
#include "game/screens/level_select.h"
#include "tests/support/gl/gl_window_test.h"
#include "tests/tools/built_res_screen.h"

namespace {

const std::string kBuiltRes = ZUBRIK_BUILT_RES;

std::string LayoutPath(const char* file) { return kBuiltRes + "/layouts/" + file; }

TEST(MenuScreenLayouts, LoadWithoutMessages) {
    for (const char* file : {"layout_level_select.xml", "layout_achievements.xml", "layout_ingame_1p.xml",
                             "layout_ingame_2p.xml"}) {
        KX::Layout layout;
        KX::LayoutFromXML reader;
        EXPECT_TRUE(reader.Load(&layout, LayoutPath(file).c_str(), true)) << file;
        EXPECT_STREQ(reader.Messages().c_str(), "") << file;
        EXPECT_NE(layout.GetAnimation(KX::GenerateHashFromString("main")), nullptr) << file;
    }
}

// The HUDs take a message the game starts, show it for a few seconds and
// report it gone; a second one can follow.
TEST(MenuScreenLayouts, TheUnlockMessagePlaysAndReportsWhenItIsGone) {
    for (const char* file : {"layout_ingame_1p.xml", "layout_ingame_2p.xml"}) {
        KX::Layout hud;
        KX::LayoutFromXML reader;
        ASSERT_TRUE(reader.Load(&hud, LayoutPath(file).c_str(), true)) << file;
        auto var = [&hud](const char* name) { return std::string(hud.FindVariable(name)->text.c_str()); };
        auto seconds = [&hud](float s) {
            for (float t = 0.0f; t < s; t += 1.0f / 60.0f)
                hud.Update(1.0f / 60.0f, nullptr);
        };
        seconds(0.5f);
        EXPECT_LT(std::stof(var("unlockalpha")), 0.01f) << file;
        for (int message = 0; message < 2; ++message) {
            hud.SetVariable("showunlock", "1.000000");
            hud.SetVariable("unlockdesc", "Level 1 cleared");
            seconds(0.1f);
            EXPECT_EQ(std::stof(var("showunlock")), 0.0f) << file << ": the layout takes the message";
            EXPECT_GE(std::stof(var("unlockalpha")), 0.01f) << file;
            seconds(3.0f);
            EXPECT_GE(std::stof(var("unlockalpha")), 0.01f) << file << ": still shown";
            seconds(1.5f);
            EXPECT_LT(std::stof(var("unlockalpha")), 0.01f) << file << ": gone after about four seconds";
        }
    }
}

class MenuScreensOnScreen : public KXTest::GLWindowTest {
protected:
    static constexpr int kWidth = 800, kHeight = 450;

    void SetUp() override {
        if (!OpenWindow("menu screens", kWidth, kHeight))
            GTEST_SKIP() << skip_reason;
        ASSERT_TRUE(ZubrikTest::UseBuiltResources(kBuiltRes, kWidth, kHeight));
        // The catalogue is scrambled with the game's key.
        saved_key = KX::TextCrypt::key;
        KX::TextCrypt::key = Zubrik::DataFileKey();
        levels.reset(new Zubrik::Levels(kBuiltRes));
        ASSERT_GE(levels->LastLevel(), 2u);
    }
    void TearDown() override {
        KX::TextCrypt::key = saved_key;
        screen.reset();
        KX::Resources::Access()->Clear();
        GLWindowTest::TearDown();
    }
    // Draws the level-select layout with the screen's previews.
    void Draw() {
        KX::Layout layout;
        KX::LayoutFromXML reader;
        ASSERT_TRUE(reader.Load(&layout, LayoutPath("layout_level_select.xml").c_str(), true));
        KX::ClosureDispMethod_2<Zubrik::LevelSelect, KX::Layout_Object*, const KX::TString&> draw(
            screen.get(), &Zubrik::LevelSelect::RenderCallback);
        layout.SetCallback(&draw);
        for (int frame = 0; frame < 60; ++frame)
            layout.Update(1.0f / 60.0f, nullptr);
        KX::RAL::ClearColor4f(0, 0, 0, 1);
        KX::RAL::Clear(KX::RAL::Clear_Color | KX::RAL::Clear_Depth);
        ASSERT_TRUE(layout.Render());
        ASSERT_TRUE(ReadFrame());
    }
    // The pixel at the centre of level i's button (layout units to pixels:
    // the 1600 x 900 coordinates fill the 16:9 window).
    KXTest::Rgb Centre(Zubrik::u32 level) const {
        const float* r = levels->At(level).select_rect;
        const float x = 0.5f * (r[0] + r[2]) + 150.0f, y = 0.5f * (r[1] + r[3]) + 60.0f;
        return At(static_cast<int>(x * kWidth / 1600.0f), static_cast<int>(y * kHeight / 900.0f));
    }

    std::unique_ptr<Zubrik::Levels> levels;
    std::unique_ptr<Zubrik::LevelSelect> screen;
    const char* saved_key = nullptr;
};

TEST_F(MenuScreensOnScreen, PreviewsDrawWithoutErrorAndSurviveSleep) {
    screen.reset(new Zubrik::LevelSelect(levels.get()));
    levels->current_level = 1;
    screen->Prepare();
    screen->WakeUp();  // creates the texture
    ASSERT_NE(screen->preview_texture, 0u);
    screen->RefreshButtons(1.0f);
    while (KX::RAL::GetError() != 0) {
    }
    Draw();
    EXPECT_EQ(KX::RAL::GetError(), 0u);
    // Level 1 is open and selected; level 3 is locked: both show a preview
    // (opaque, not the dark grid behind).
    for (Zubrik::u32 level : {1u, 3u}) {
        const KXTest::Rgb c = Centre(level);
        EXPECT_GT(c.r + c.g + c.b, 200) << "level " << level;
    }
    const KXTest::Rgb before = Centre(3);
    screen->Sleep();
    EXPECT_EQ(screen->preview_texture, 0u);
    screen->WakeUp();
    ASSERT_NE(screen->preview_texture, 0u);
    Draw();
    EXPECT_EQ(KX::RAL::GetError(), 0u);
    const KXTest::Rgb after = Centre(3);
    EXPECT_EQ(after.r, before.r);
    EXPECT_EQ(after.g, before.g);
    EXPECT_EQ(after.b, before.b);
}

// The hint window of the tutorials overlay, built from its template over a
// screen: centred without a tagged item, its plate drawn, no arrow.
TEST_F(MenuScreensOnScreen, TheTutorialWindowShowsItsPlateAndText) {
    KX::Layout target;
    KX::LayoutFromXML reader;
    ASSERT_TRUE(reader.Load(&target, LayoutPath("layout_level_select.xml").c_str(), true));
    target.CalcViewMatrices();
    KX::Tutorial_Item item;
    item.text = "Clear a level to open the next one.";
    std::unique_ptr<KX::Layout> window(item.ToLayout(&target, KX::LayoutServices()));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(std::string(window->FindVariable("tut_text")->text.c_str()), item.text.c_str());
    EXPECT_EQ(std::string(window->FindVariable("tut_arrow_visible")->text.c_str()), "0");
    for (int frame = 0; frame < 30; ++frame)
        window->Update(1.0f / 60.0f, nullptr);
    KX::RAL::ClearColor4f(0, 0, 0, 1);
    KX::RAL::Clear(KX::RAL::Clear_Color | KX::RAL::Clear_Depth);
    ASSERT_TRUE(window->Render());
    EXPECT_EQ(KX::RAL::GetError(), 0u);
    ASSERT_TRUE(ReadFrame());
    // The plate's blue around the middle of the window (its text in
    // between), black at the window's corner.
    int blue = 0;
    for (int y = kHeight / 2 - 20; y < kHeight / 2 + 20; ++y)
        for (int x = kWidth / 2 - 100; x < kWidth / 2 + 100; ++x) {
            const KXTest::Rgb c = At(x, y);
            blue += c.b > c.r + 10 ? 1 : 0;
        }
    EXPECT_GT(blue, 2000);
    const KXTest::Rgb corner = At(2, 2);
    EXPECT_EQ(corner.r + corner.g + corner.b, 0);
}

}  // namespace
