// The game's screens in the built resource folder: every layout the game
// asks for loads without a message, names only texts every language has,
// finishes when the game waits for it to, and, drawn on a window, the
// head-up display shows the score, the result panels show theirs and every
// text fits its box in every language.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <map>
#include <set>
#include <vector>
#include <string>

#include "engine/app/input.h"
#include "engine/foundation/hash.h"
#include "engine/layout/layout.h"
#include "engine/layout/layout_animation.h"
#include "engine/layout/layout_item.h"
#include "engine/render/font.h"
#include "engine/layout/layout_from_xml.h"
#include "engine/locale/locale.h"
#include "engine/locale/locale_from_xml.h"
#include "engine/render/display_metrics.h"
#include "engine/render/ral.h"
#include "engine/resources/render_resources.h"
#include "engine/resources/resources.h"
#include "game/match/hud_pointer.h"
#include "game/match/in_game.h"
#include "tests/support/locale_table.h"
#include "tests/tools/built_res_screen.h"
#include "tests/support/gl/gl_window_test.h"

namespace {

const std::string kBuiltRes = ZUBRIK_BUILT_RES;

// Every layout the game loads, and whether the game waits for it to set
// "finished" (shutters, fades and the countdown) or shows it until it
// leaves (the head-up displays, the panels and the menu's screens).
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
    {"layout_options.xml", false},          {"layout_controls.xml", false},
    {"layout_welcome.xml", false},          {"layout_login.xml", false},
    {"layout_input_auto_config.xml", false},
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

// The languages of the game; each has a locale file.
const char* const kLanguages[] = {"en", "de", "fr", "es"};

// Every layout file of the game: the match's and the other screens'.
std::set<std::string> GameLayoutFiles() {
    std::set<std::string> files;
    for (const auto& entry : kMatchLayouts)
        files.insert(entry.file);
    for (const std::filesystem::directory_entry& f : std::filesystem::directory_iterator(kBuiltRes + "/layouts")) {
        const std::string name = f.path().filename().string();
        if (name.compare(0, 7, "layout_") == 0 && f.path().extension() == ".xml")
            files.insert(name);
    }
    return files;
}

// The "%key" texts of a layout file, by the item that shows them.
std::map<std::string, std::string> KeyTextsByItem(const std::string& file) {
    const std::string text = ReadWhole(LayoutPath(file.c_str()));
    const std::regex item_text("<item id=\"([A-Za-z0-9_]+)\">[^\n]*?<text value=\"%([A-Za-z0-9_]+)\"");
    std::map<std::string, std::string> keys;
    for (std::sregex_iterator it(text.begin(), text.end(), item_text), end; it != end; ++it)
        keys[(*it)[1].str()] = (*it)[2].str();
    return keys;
}

// The locale keys the game's code asks for: the descriptions of the match's
// triggers, which the key configuration shows.
std::set<std::string> CodeKeys() {
    KX::Input input(nullptr);
    Zubrik::RegisterMatchTriggers(input);
    std::set<std::string> keys;
    for (unsigned i = 0; i < input.TriggerCount(); ++i) {
        const std::string description = input.TriggerAt(i)->description.c_str();
        EXPECT_EQ(description.compare(0, 2, "%%"), 0) << description << ": not a translated text";
        keys.insert(description.substr(2));
    }
    return keys;
}

// A key with no text in a language would show nothing: every "%key" of
// every layout and every key the code asks for has a text in every
// language, and every language has exactly the keys of English.
TEST(GameLayouts, EveryTextKeyHasATextInEveryLanguage) {
    const std::regex key_reference("value=\"%([A-Za-z0-9_]+)\"");
    const std::set<std::string> files = GameLayoutFiles();
    EXPECT_TRUE(files.count("layout_highscores.xml"));
    EXPECT_TRUE(files.count("layout_options.xml"));
    std::set<std::string> keys;
    for (const std::string& file : files) {
        const std::string text = ReadWhole(LayoutPath(file.c_str()));
        EXPECT_FALSE(text.empty()) << file;
        for (std::sregex_iterator it(text.begin(), text.end(), key_reference), end; it != end; ++it)
            keys.insert((*it)[1].str());
    }
    EXPECT_GE(keys.size(), 20u);
    const std::set<std::string> code_keys = CodeKeys();
    EXPECT_EQ(code_keys.size(), 30u) << "10 keyboard and 20 pad triggers";
    keys.insert(code_keys.begin(), code_keys.end());
    const std::regex entry("<([A-Za-z0-9_]+) value=\"");
    std::set<std::string> english_keys;
    for (const char* language : kLanguages) {
        SCOPED_TRACE(language);
        KX::Locale locale;
        ASSERT_TRUE(KX::LocaleFromXML::Load(locale, (kBuiltRes + "/locale.xml").c_str(), language));
        for (const std::string& key : keys)
            EXPECT_FALSE(locale.GetByNameDirect(key.c_str()).IsEmpty()) << key << " has no text";
        // The entries, without the comments (which show examples).
        const std::string text = std::regex_replace(ReadWhole(kBuiltRes + "/locale_" + language + ".xml"),
                                                    std::regex("<!--[^]*?-->"), "");
        std::set<std::string> file_keys;
        for (std::sregex_iterator it(text.begin(), text.end(), entry), end; it != end; ++it)
            file_keys.insert((*it)[1].str());
        if (std::string(language) == "en") {
            english_keys = file_keys;
            continue;
        }
        for (const std::string& key : english_keys)
            EXPECT_TRUE(file_keys.count(key)) << key << " is missing from locale_" << language << ".xml";
        for (const std::string& key : file_keys)
            EXPECT_TRUE(english_keys.count(key)) << key << " of locale_" << language << ".xml is not an English key";
    }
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

// The display metrics of a `w` x `h` window as the game manager sets them
// for a frame; the fixture puts the defaults back.
class WindowShapes : public ::testing::Test {
protected:
    void TearDown() override { Use(1024, 768); }
    static void Use(int w, int h) {
        KX::ApplyDisplayMetrics(KX::ComputeDisplayMetrics(w, h, 1.0f, 1));
        KX::screen_width = static_cast<int>(KX::application_width);
        KX::screen_height = static_cast<int>(KX::application_height);
        KX::FrameViewport(-1.0, false, KX::viewport);
    }
    // Where item `name` of `file`, played for `seconds`, is drawn: window
    // pixels (left, top, right, bottom), clipped to the window.
    static std::vector<float> DrawnAt(const char* file, const char* name, float seconds) {
        KX::Layout layout;
        KX::LayoutFromXML reader;
        EXPECT_TRUE(reader.Load(&layout, LayoutPath(file).c_str(), true)) << file;
        layout.Update(0.0f, nullptr);
        for (float t = 0.0f; t < seconds; t += 1.0f / 60.0f)
            layout.Update(1.0f / 60.0f, nullptr);
        const KX::Layout_AnimationItem* ai =
            layout.current_animation ? layout.current_animation->GetAnimationItemByName(name) : nullptr;
        EXPECT_TRUE(ai && ai->item) << file << ": no item " << name;
        if (!ai || !ai->item)
            return {};
        float rect[4], out[4];
        ai->HitRect(rect);
        layout.WindowRect(rect, ai->item->item_flags, out);
        const float w = static_cast<float>(KX::window_width), h = static_cast<float>(KX::window_height);
        return {std::fmax(out[0], 0.0f), std::fmax(out[1], 0.0f), std::fmin(out[2], w), std::fmin(out[3], h)};
    }
};

// The shutters, the dimming panels behind the panels and the fades cover
// the whole window at every shape, the level's shutter exactly.
TEST_F(WindowShapes, FullWindowItemsCoverTheWindow) {
    const struct {
        int w, h;
    } windows[] = {{2560, 1080}, {800, 600}, {1920, 1080}, {1920, 1200}, {768, 1024}, {480, 160}};
    const struct {
        const char* file;
        const char* item;
        float seconds;  // played before looking
    } covers[] = {
        {"layout_enter_rollo.xml", "wall", 0.0f},  {"layout_exit_rollo_ingame.xml", "wall", 1.0f},
        {"layout_enter_rollo_ingame.xml", "wall", 0.0f}, {"layout_exit_rollo.xml", "wall", 2.0f},
        {"layout_gameover.xml", "dim", 0.0f},      {"layout_win_1p.xml", "dim", 0.0f},
        {"layout_winlose_2p.xml", "dim", 0.0f},    {"layout_options_ingame.xml", "dim", 0.0f},
        {"layout_highscores.xml", "dim", 0.0f},    {"layout_enter_fade.xml", "black", 0.0f},
    };
    for (const auto& window : windows) {
        Use(window.w, window.h);
        const std::vector<float> whole = {0.0f, 0.0f, float(window.w), float(window.h)};
        for (const auto& c : covers)
            EXPECT_EQ(DrawnAt(c.file, c.item, c.seconds), whole)
                << c.file << " " << c.item << " in " << window.w << " x " << window.h;
    }
}

// The rest keeps its proportions, centred: a text of the shutter is drawn
// in the middle of the window at the same scale across and down.
TEST_F(WindowShapes, ContentKeepsItsProportionsInTheMiddle) {
    const struct {
        int w, h;
    } windows[] = {{2560, 1080}, {800, 600}, {768, 1024}};
    for (const auto& window : windows) {
        Use(window.w, window.h);
        KX::Layout layout;
        KX::LayoutFromXML reader;
        ASSERT_TRUE(reader.Load(&layout, LayoutPath("layout_enter_rollo.xml").c_str(), true));
        layout.Update(0.0f, nullptr);
        const float square[4] = {412.0f, 284.0f, 612.0f, 484.0f};  // 200 units around the middle
        float out[4];
        layout.WindowRect(square, 0, out);
        EXPECT_NEAR(out[2] - out[0], out[3] - out[1], 1.0f) << window.w << " x " << window.h;
        EXPECT_NEAR((out[0] + out[2]) * 0.5f, window.w * 0.5f, 1.0f) << window.w << " x " << window.h;
        EXPECT_NEAR((out[1] + out[3]) * 0.5f, window.h * 0.5f, 1.0f) << window.w << " x " << window.h;
    }
}

// The head-up display's pause button answers the pointer (captured or not)
// where it is drawn, at any window shape, and not while it is hidden; the
// field around it does not.
TEST_F(WindowShapes, TheHudsPauseButtonIsFoundUnderThePointer) {
    const struct {
        int w, h;
    } windows[] = {{640, 480}, {2560, 1080}, {768, 1024}};
    for (const auto& window : windows) {
        Use(window.w, window.h);
        KX::Layout layout;
        KX::LayoutFromXML reader;
        ASSERT_TRUE(reader.Load(&layout, LayoutPath("layout_ingame_1p.xml").c_str(), true));
        layout.Update(0.0f, nullptr);
        const KX::Layout_AnimationItem* button = layout.current_animation->GetAnimationItemByName("pause_button");
        ASSERT_NE(button, nullptr);
        float rect[4], at[4];
        button->HitRect(rect);
        layout.WindowRect(rect, 0, at);
        const int x = static_cast<int>((at[0] + at[2]) * 0.5f), y = static_cast<int>((at[1] + at[3]) * 0.5f);
        EXPECT_TRUE(Zubrik::HudButtonAt(layout, x, y)) << window.w << " x " << window.h << " at " << x << ", " << y;
        EXPECT_FALSE(Zubrik::HudButtonAt(layout, window.w / 2, window.h / 2)) << "the field";
        EXPECT_FALSE(Zubrik::HudButtonAt(layout, static_cast<int>(at[2]) + 20, y)) << "right of the button";
        layout.SetVariable("enable_pause", "0");
        layout.Update(0.0f, nullptr);
        EXPECT_FALSE(Zubrik::HudButtonAt(layout, x, y)) << "the hidden button";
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
        ASSERT_TRUE(ZubrikTest::UseBuiltResources(kBuiltRes, kWidth, kHeight));
        ASSERT_TRUE(KX::LocaleFromXML::Load(english, (kBuiltRes + "/locale.xml").c_str(), "en"));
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
    KXTest::LocaleTable english_service{english};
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

// The layout plays once and reports "finished" (a shutter or a fade).
bool Finishes(const std::string& file) {
    for (const auto& entry : kMatchLayouts)
        if (file == entry.file)
            return entry.finishes;
    return false;
}

// Where text of `w` x `h` units drawn by `ai` lies: x0, y0, x1, y1.
void TextRect(const KX::Layout_AnimationItem& ai, float w, float h, float rect[4]) {
    const KX::Layout_Item& item = *ai.item;
    const KX::Layout_Values& v = ai.current_values;
    const float bx = ai.final_position[0] + item.text_offset[0] - v.Num(KX::Group_Anchor, 0);
    const float by = ai.final_position[1] + item.text_offset[1] - v.Num(KX::Group_Anchor, 1);
    const float size_x = v.Num(KX::Group_Size, 0), size_y = v.Num(KX::Group_Size, 1);
    float x = bx, y = by;
    if (item.halign == KX::HashOf("right"))
        x = bx - w;
    else if (item.halign == KX::HashOf("center"))
        x = bx - w * 0.5f;
    else if (item.halign == KX::HashOf("center-size"))
        x = bx + (size_x - w) * 0.5f;
    if (item.valign == KX::HashOf("bottom"))
        y = by - h;
    else if (item.valign == KX::HashOf("center"))
        y = by - h * 0.5f;
    else if (item.valign == KX::HashOf("center-size"))
        y = by + (size_y - h) * 0.5f;
    rect[0] = x;
    rect[1] = y;
    rect[2] = x + w;
    rect[3] = y + h;
}

// The button a label without a box of its own sits on: the smallest
// clickable picture shown under the label's anchor point. False when none.
bool ButtonUnder(const KX::Layout_Animation& animation, const KX::Layout_AnimationItem& label, float rect[4]) {
    float best = -1.0f;
    for (unsigned i = 0; i < animation.items.count; ++i) {
        const KX::Layout_AnimationItem* ai = animation.items[i];
        if (ai == &label || !ai->item || ai->item->font || !ai->Has(KX::StateFlag_Clickable) || !ai->IsVisible())
            continue;
        float r[4];
        ai->HitRect(r);
        // The rectangle without the item's touch border.
        for (int k = 0; k < 4; ++k)
            r[k] -= ai->item->touch_border[k];
        const float x = label.final_position[0], y = label.final_position[1];
        const float area = (r[2] - r[0]) * (r[3] - r[1]);
        if (x >= r[0] && x <= r[2] && y >= r[1] && y <= r[3] && (best < 0.0f || area < best)) {
            best = area;
            std::copy(r, r + 4, rect);
        }
    }
    return best >= 0.0f;
}

// Every "%key" text of every layout, in every language, in a 1024 x 768 and
// a 1920 x 1080 window: measured with its font at its scale it fits its box
// (the item's size, or else the button it sits on, less a margin), and when
// shown it lies within the part of the layout the window shows.
TEST_F(GameLayoutsOnScreen, EveryTextFitsItsBoxInEveryLanguage) {
    constexpr float kButtonMargin = 8.0f;  // units kept free at a button's ends
    constexpr float kTolerance = 0.5f;     // units: rounding of the measure
    const int sizes[][2] = {{1024, 768}, {1920, 1080}};
    std::vector<std::string> overflows;
    int measured = 0;
    for (const char* language : kLanguages) {
        KX::Locale locale;
        ASSERT_TRUE(KX::LocaleFromXML::Load(locale, (kBuiltRes + "/locale.xml").c_str(), language));
        KXTest::LocaleTable service(locale);
        for (const auto& size : sizes) {
            KX::screen_width = size[0];
            KX::screen_height = size[1];
            for (const std::string& file : GameLayoutFiles()) {
                std::map<KX::u32, std::string> keys;
                for (const auto& k : KeyTextsByItem(file))
                    keys[KX::GenerateHashFromString(k.first.c_str())] = k.second;
                if (keys.empty())
                    continue;
                KX::LayoutServices services;
                services.locale = &service;
                KX::Layout layout(services);
                KX::LayoutFromXML reader;
                ASSERT_TRUE(reader.Load(&layout, LayoutPath(file.c_str()).c_str(), true)) << file;
                layout.Update(0.0f, nullptr);
                for (int frame = 0; frame < 3 * 60; ++frame)
                    layout.Update(1.0f / 60.0f, nullptr);
                layout.Render();  // the fonts are taken on the first draw
                ASSERT_NE(layout.current_animation, nullptr) << file;
                const KX::Layout_Animation& animation = *layout.current_animation;
                for (unsigned i = 0; i < animation.items.count; ++i) {
                    const KX::Layout_AnimationItem& ai = *animation.items[i];
                    const auto key = ai.item ? keys.find(ai.item->name) : keys.end();
                    if (key == keys.end() || !ai.item->font || ai.item->text.IsEmpty())
                        continue;
                    KX::Font& font = *ai.item->font;
                    const KX::Layout_Values& v = ai.current_values;
                    float box_w = v.Num(KX::Group_Size, 0), box_h = v.Num(KX::Group_Size, 1);
                    const float saved_scale = font.scale;
                    font.scale = v.Num(KX::Group_Scale);
                    float w = 0.0f;
                    const float h = font.Text(ai.item->text.c_str(), box_w > 0.0f ? box_w : 0.0f, true, &w, 0.0f);
                    // A wrapped line is measured with the space it was
                    // broken at, which shows nothing.
                    float space = 0.0f;
                    font.Text(" ", 0.0f, true, &space, 0.0f);
                    if (h > font.line_height * font.scale * 1.5f)
                        w -= space;
                    font.scale = saved_scale;
                    ++measured;
                    float button[4];
                    if (box_w <= 0.0f && ButtonUnder(animation, ai, button)) {
                        box_w = button[2] - button[0] - 2.0f * kButtonMargin;
                        box_h = button[3] - button[1];
                    }
                    char where[160];
                    std::snprintf(where, sizeof(where), "%s %dx%d %s %s \"", language, size[0], size[1],
                                  file.c_str(), key->second.c_str());
                    const std::string what = where + std::string(ai.item->text.c_str()) + "\": ";
                    char numbers[96];
                    if ((box_w > 0.0f && w > box_w + kTolerance) || (box_h > 0.0f && h > box_h + kTolerance)) {
                        std::snprintf(numbers, sizeof(numbers), "%.0f x %.0f in a box of %.0f x %.0f", w, h, box_w,
                                      box_h);
                        overflows.push_back(what + numbers);
                    }
                    // Shutters and fades move their texts out of the view
                    // by design; only the screens that stay are placed.
                    if (!ai.IsVisible() || Finishes(file))
                        continue;
                    float r[4];
                    TextRect(ai, w, h, r);
                    if (r[0] < layout.view[0] - kTolerance || r[2] > layout.view[2] + kTolerance ||
                        r[1] < layout.view[1] - kTolerance || r[3] > layout.view[3] + kTolerance) {
                        std::snprintf(numbers, sizeof(numbers), "%.0f,%.0f .. %.0f,%.0f outside the view %.0f,%.0f .. %.0f,%.0f",
                                      r[0], r[1], r[2], r[3], layout.view[0], layout.view[1], layout.view[2],
                                      layout.view[3]);
                        overflows.push_back(what + numbers);
                    }
                }
            }
        }
    }
    KX::screen_width = kWidth;
    KX::screen_height = kHeight;
    EXPECT_GT(measured, 400);
    std::string report;
    for (const std::string& line : overflows)
        report += "\n  " + line;
    EXPECT_TRUE(overflows.empty()) << overflows.size() << " texts do not fit:" << report;
}

}  // namespace
