/*
 * The title state. Enter loads the layouts, takes references on the two lettering models, builds
 * the lettering and fills the layout variables the menu reads. Update advances the lettering,
 * turns a held pointer into shots, opens Welcome once, then consumes at most one button flag per
 * frame. Exit and the destructor tear down the lettering and models. The lettering is drawn from
 * inside the normal layout's draw through RenderCallback, which widens the viewport for it and
 * then restores it. The update notice keeps the page it may open in update_page, and HandleMenu
 * checks that page again before opening it.
 */
#include "game/screens/title.h"

#include <cstdio>
#include <cstring>

#include "engine/app/game_manager.h"
#include "engine/app/state_layout.h"
#include "engine/foundation/hash.h"
#include "engine/foundation/process.h"
#include "engine/foundation/settings.h"
#include "engine/layout/layout.h"
#include "engine/online/leaderboards.h"
#include "engine/online/update_check.h"
#include "engine/render/display_metrics.h"
#include "engine/render/ral.h"
#include "engine/resources/resources.h"
#include "engine/voxel/voxel_model.h"
#include "game/base/game_settings.h"
#include "game/base/mouse_pointer.h"
#include "game/base/state_ids.h"
#include "game/rules/level_sets.h"
#include "game/rules/levels.h"
#include "game/rules/player_data.h"
#include "game/screens/leaderboard_handler.h"
#include "game/screens/screen_layout_vars.h"

namespace Zubrik {

using KX::RAL;

namespace {

using CallbackMethod = KX::ClosureDispMethod_2<Title, KX::Layout_Object*, const KX::TString&>;

// The models of the lettering's back and front layers.
constexpr const char* kTextModelNames[2] = {"vxl_text2", "vxl_text1"};
// Where the notice's text puts the newer version's number.
constexpr const char* kVersionToken = "{version}";

// Takes a reference on the named model; a missing resource gives null, which Enter passes on to
// Create as it is.
KX::VoxelModel* TakeModel(const char* name) {
    KX::VoxelModel* m = KX::Resources::Access()->ActivateAs<KX::VoxelModel>(KX::GenerateHashFromString(name));
    if (m)
        m->AddRef();
    return m;
}

// The frame's viewport in pixels (the layouts, the pointer and the lettering
// all measure in it); 1024 x 768 before the first frame.
void ViewportSize(float& width, float& height) {
    width = static_cast<float>(KX::viewport[2] > 0 ? KX::viewport[2] : 1024);
    height = static_cast<float>(KX::viewport[3] > 0 ? KX::viewport[3] : 768);
}

// Compares only the first eight bytes; strncmp stops at the shorter string's end, so a shorter
// address simply fails.
bool IsHttps(const KX::TString& address) { return std::strncmp(address.c_str(), "https://", 8) == 0; }

}  // namespace

Title::Title() : KX::GameState(StateID_Title), lettering(pieces) {}

Title::~Title() {
    lettering.Destroy();
    // The title lives for the whole run, so the destructor repeats Exit's teardown; nulling each
    // pointer means Exit followed by the destructor releases each model only once.
    for (KX::VoxelModel*& m : text_models)
        if (m) {
            m->Release();
            m = nullptr;
        }
}

bool Title::Enter() {
    ShowMousePointer(true, false);
    const KX::GameState* previous = game_manager->states.Previous();
    // Fades in when there was no previous state or when the title followed itself; otherwise the
    // shutter layout opens.
    const bool fade = !previous || previous->id == StateID_Title;
    LoadStdLayouts(fade ? "layout_enter_fade.xml" : "layout_enter_rollo.xml", "layout_title.xml",
                   "layout_exit_rollo.xml", nullptr, nullptr);
    if (KX::StateLayout* opening = GetLayout(KX::GameStateLayout_Enter))
        opening->SetVariable("players", "0");
    // Only models not currently held are taken again; Exit nulls them, so each visit takes fresh
    // references.
    for (int i = 0; i < 2; ++i)
        if (!text_models[i])
            text_models[i] = TakeModel(kTextModelNames[i]);
    lettering.Create(text_models[0], text_models[1]);
    if (KX::Layout* layout = dynamic_cast<KX::Layout*>(GetLayout(KX::GameStateLayout_Normal))) {
        CallbackMethod callback(this, &Title::RenderCallback);
        layout->SetCallback(&callback);
    }
    // The options button opens the Pause sub-state, so its flag follows StateID_Pause.
    SetNormalLayoutText(*this, "has_options", substates.FindState(StateID_Pause) ? "1" : "0");
    SetNormalLayoutText(*this, "has_highscores", substates.FindState(StateID_Highscores) ? "1" : "0");
    SetNormalLayoutText(*this, "has_achievements", substates.FindState(StateID_Achievements) ? "1" : "0");
    ShowUpdateNotice();
    // A player named in the settings is logged in to the score service (the
    // same login again sends nothing); the welcome and login screens change
    // these settings.
    KX::Settings* store = KX::Settings::Access();
    if (!store->Get(g_username_setting).IsEmpty() && !store->Get(KX::g_online_score_mail).IsEmpty())
        LeaderBoardHandler::Access()->UpdateLoginStatusBySettings(store);
    return KX::GameState::Enter();
}

void Title::ShowUpdateNotice() {
    // Cleared first, so a page from an earlier Enter does not survive when no newer version is
    // reported now.
    update_page.Clear();
    KX::UpdateCheckService* check = game_manager->Services().update_check;
    u32 version = 0;
    // A newer version can be reported with number 0; that case picks the text without a number,
    // title_update_any.
    if (!check || !check->NewerVersion(version)) {
        SetNormalLayoutText(*this, "update_shown", "0");
        return;
    }
    KX::Settings* store = KX::Settings::Access();
    update_page = store->Get(g_update_page_setting);
    if (update_page.IsEmpty())
        update_page = store->Get(KX::g_update_endpoint);
    if (!IsHttps(update_page))
        update_page.Clear();
    KX::LocaleService* locale = game_manager->Services().locale;
    KX::TString text(locale ? locale->GetByNameDirect(version ? "title_update_version" : "title_update_any").c_str()
                            : "");
    if (version) {
        // Only the first {version} is replaced; for example, "Version {version} is out" with 42
        // becomes "Version 42 is out". A text without the token is shown as it is.
        const char* token = std::strstr(text.c_str(), kVersionToken);
        if (token) {
            const size_t at = static_cast<size_t>(token - text.c_str());
            KX::TString filled(text.c_str(), static_cast<u32>(at));
            filled.ConcatPrintf("%u", version);
            filled += token + std::strlen(kVersionToken);
            text = filled;
        }
    }
    SetNormalLayoutText(*this, "update_text", text.c_str());
    SetNormalLayoutText(*this, "update_link", update_page.IsEmpty() ? "0" : "1");
    SetNormalLayoutText(*this, "update_shown", "1");
}

void Title::Update(float dt) {
    KX::GameState::Update(dt);
    lettering.Update(dt);
    // An open sub-state blocks both shooting and the menu, so the pointer only aims at the
    // lettering when the title itself is in front.
    const bool covered = GetCurrentSubStateDeep() != nullptr;
    float tx = 0.0f, ty = 0.0f;
    if (!covered && PointerPressed(input, &tx, &ty)) {
        float w = 0.0f, h = 0.0f;
        ViewportSize(w, h);
        // The pointer is passed as viewport fractions together with the aspect ratio, for example
        // 1024 / 768 = 1.333.
        lettering.Shoot(tx, ty, w / h);
    }
    // Checked only once: the flag is cleared even when Welcome is not registered, so Welcome never
    // opens later in the run.
    if (welcome_pending) {
        welcome_pending = false;
        if (substates.FindState(StateID_Welcome)) {
            PushSubState(StateID_Welcome);
            return;
        }
    }
    // While a change is pending or the title is covered, no flag is taken, so a button press stays
    // set until the title can act on it.
    if (!game_manager->states.ChangePending() && !substates.ChangePending() && !covered)
        HandleMenu();
}

void Title::PlayOnePlayer() {
    Players::Access()->num_players = 1;
    // With LevelSelect registered, the choice of set and level is left to it; otherwise set 0 and
    // level 1 are used.
    if (substates.FindState(StateID_LevelSelect)) {
        PushSubState(StateID_LevelSelect);
        return;
    }
    LevelSets::Access()->Choose(0);
    Levels::Access()->SetCurrentLevel(1);
    game_manager->ChangeToState(StateID_InGame);
}

void Title::HandleMenu() {
    KX::StateLayout* layout = GetLayout(KX::GameStateLayout_Normal);
    // The else-if chain takes one flag per frame; any other flags that are set stay and are taken
    // in later frames, in this order.
    if (TakeLayoutFlag(layout, "play_click")) {
        PlayOnePlayer();
    } else if (TakeLayoutFlag(layout, "play2p_click")) {
        // The duel leaves the chosen level set and level as they are.
        Players::Access()->num_players = 2;
        game_manager->ChangeToState(StateID_InGame);
    } else if (TakeLayoutFlag(layout, "options_click")) {
        // The flag is consumed even when the sub-state is missing, so such a press simply does
        // nothing.
        if (substates.FindState(StateID_Pause))
            PushSubState(StateID_Pause);
    } else if (TakeLayoutFlag(layout, "hiscore_click")) {
        if (substates.FindState(StateID_Highscores))
            PushSubState(StateID_Highscores);
    } else if (TakeLayoutFlag(layout, "achievements_click")) {
        if (substates.FindState(StateID_Achievements))
            PushSubState(StateID_Achievements);
    } else if (TakeLayoutFlag(layout, "exit_click")) {
        game_manager->Exit(false);
    } else if (TakeLayoutFlag(layout, "update_click")) {
        // Only an https page is ever handed to the browser.
        if (IsHttps(update_page))
            KX::OpenURL(update_page.c_str());
    }
}

void Title::Render() {
    ClearToScreenBackground();
    KX::GameState::Render();
}

void Title::RenderCallback(KX::Layout_Object* object, const KX::TString& text) {
    (void)object;
    // The layout calls back for each of its callback items; only the one named "lettering" draws
    // here.
    if (std::strcmp(text.c_str(), "lettering") != 0)
        return;
    float w = 0.0f, h = 0.0f;
    ViewportSize(w, h);
    // The lettering runs across the window's whole width, at the viewport's
    // height and centre, so that it is not cut at the side margins a
    // window wider than the layouts leaves; the pointer still aims in the
    // viewport's measure (the scale per pixel is the same).
    const int width = KX::window_width > 0 ? KX::window_width : static_cast<int>(w);
    // Keeps the viewport's y and height; for example, a 1280-wide window with a 1024-wide viewport
    // draws the lettering 1280 wide at the viewport's height.
    RAL::Viewport(0, KX::viewport[1], width, KX::viewport[3]);
    lettering.Render(static_cast<float>(width), h);
    // Puts the layout's own viewport back before the layout continues drawing.
    KX::RestoreViewport();
    // The layout draws on in its own states: blending on, no depth test.
    RAL::EnableRenderFlag(RAL::RenderFlag_Blend);
}

void Title::Exit() {
    // The lettering's world is destroyed before the models it was built from are released.
    lettering.Destroy();
    for (KX::VoxelModel*& m : text_models)
        if (m) {
            m->Release();
            m = nullptr;
        }
    KX::GameState::Exit();
}

}  // namespace Zubrik
