/*
 * Runs the modal achievements screen. Its constructor registers the achievements through the
 * handler. Enter loads the layouts, writes every medal's opacity and the earned count, and clears
 * the focus texts. Update leaves on the pause command or on back_click, and rewrites the focus
 * texts whenever the layout's focused medal item changes. focus_shown remembers the last medal
 * written, so an unchanged focus costs only one lookup per frame.
 */
#include "game/screens/achievements.h"

#include <cstdio>

#include "engine/app/game_manager.h"
#include "engine/app/input.h"
#include "engine/foundation/hash.h"
#include "engine/foundation/settings.h"
#include "engine/layout/layout.h"
#include "game/base/state_ids.h"
#include "game/screens/achievement_handler.h"
#include "game/screens/count_text.h"

namespace Zubrik {

namespace {

KX::Layout* NormalLayout(const KX::GameState& state) {
    return dynamic_cast<KX::Layout*>(state.GetLayout(KX::GameStateLayout_Normal));
}

std::string MedalItemName(u32 id) {
    char name[16];
    // Id 5 gives "medal05"; FocusedMedal compares the hash of this name with the focused item's
    // name.
    std::snprintf(name, sizeof(name), "medal%02u", id);
    return name;
}

}  // namespace

Achievements::Achievements() : KX::GameState(StateID_Achievements) {
    flags |= KX::GameStateFlag_Modal;
    // Registering here rather than in Enter makes the achievements exist before the screen is
    // first entered.
    AchievementHandler::Access()->RegisterAchievements(game_manager);
}

std::string Achievements::Text(const char* key) const {
    KX::LocaleService* locale = AchievementHandler::Access()->locale;
    // The key itself is returned when there is no locale or its translation is empty.
    const char* text = locale ? locale->GetByNameDirect(key).c_str() : "";
    return *text ? text : key;
}

u32 Achievements::ShowMedals(KX::Layout& layout) {
    const AchievementHandler& handler = *AchievementHandler::Access();
    u32 earned = 0;
    for (u32 id = 0; id < kAchievementCount; ++id) {
        const bool won = handler.Earned(id);
        earned += won ? 1 : 0;
        char name[16];
        char value[32];
        std::snprintf(name, sizeof(name), "won%u", id);
        // An earned medal gets "1.000000"; any other gets kMedalFaded, written as "0.300000".
        std::snprintf(value, sizeof(value), "%f", won ? 1.0 : static_cast<double>(kMedalFaded));
        layout.SetVariable(name, value);
    }
    layout.SetVariable("unlocked", CountText(Text("unlocked").c_str(), {earned, kAchievementCount}).c_str());
    return earned;
}

u32 Achievements::FocusedMedal(const KX::Layout& layout) {
    const KX::Layout_Animation* animation = layout.current_animation;
    const KX::Layout_AnimationItem* focused = animation ? animation->focused_item : nullptr;
    if (!focused || !focused->item)
        return kAchievementCount;
    // The loop hashes each of the 54 names until one matches. With no animation, no focused item
    // or no matching name, 54 is returned.
    for (u32 id = 0; id < kAchievementCount; ++id)
        if (focused->item->name == KX::GenerateHashFromString(MedalItemName(id).c_str()))
            return id;
    return kAchievementCount;
}

void Achievements::ShowFocus(KX::Layout& layout, u32 id) {
    // Recording the id before the early return means "no focus" (54) also counts as shown, so it
    // is not rewritten every frame.
    focus_shown = id;
    const char* name = AchievementName(id);
    if (!name) {
        layout.SetVariable("focus_title", "");
        layout.SetVariable("focus_desc", "");
        layout.SetVariable("focus_won", "0");
        return;
    }
    layout.SetVariable("focus_title", Text(("aid_" + std::string(name)).c_str()).c_str());
    layout.SetVariable("focus_desc", Text(("aid_desc_" + std::string(name)).c_str()).c_str());
    layout.SetVariable("focus_won", AchievementHandler::Access()->Earned(id) ? "1" : "0");
}

bool Achievements::Enter() {
    LoadStdLayouts("layout_enter_sub.xml", "layout_achievements.xml", "layout_exit_sub.xml", nullptr, nullptr);
    // ~0u differs from every FocusedMedal result (0..54), which forces a rewrite on the next focus
    // check.
    focus_shown = ~0u;
    if (KX::Layout* layout = NormalLayout(*this)) {
        ShowMedals(*layout);
        ShowFocus(*layout, kAchievementCount);
    }
    return KX::GameState::Enter();
}

void Achievements::Update(float dt) {
    // A pad has no cancel button: its start button (pause) leaves too.
    const bool settled = parent && !parent->substates.ChangePending() && !GetCurrentSubStateDeep();
    if (settled && input && input->GetCommand() == KX::SpecialCommand_Pause) {
        input->ConsumeCommand();
        parent->substates.ChangeToState(KX::kCloseAfterExit);
    }
    KX::GameState::Update(dt);
    KX::Layout* layout = NormalLayout(*this);
    if (layout) {
        const u32 focus = FocusedMedal(*layout);
        if (focus != focus_shown)
            ShowFocus(*layout, focus);
    }
    // back_click is read only when the screen is settled and has its layout.
    if (!parent || parent->substates.ChangePending() || GetCurrentSubStateDeep() || !layout)
        return;
    if (KX::SettingToBool(layout->FindVariable("back_click")->text.c_str())) {
        // Clearing the variable makes one click close the screen once.
        layout->SetVariable("back_click", "0");
        parent->substates.ChangeToState(KX::kCloseAfterExit);
    }
}

}  // namespace Zubrik
