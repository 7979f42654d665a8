/*
 * Implements a state's layouts and sub-states. Each state owns one layout per slot plus a finished
 * flag per slot. LoadLayout/SetLayout fill the slots, and ActivateLayout compiles or restores a
 * layout and starts it. Update advances the unfinished layouts in a fixed order and lends the
 * entry or exit animation's opacity to the others. Render draws backdrop, normal, overlay, the
 * current sub-state, the input and then enter/exit. It marks finished enter/exit layouts so their
 * assets are purged at the start of the next Update. Sub-states live in the state's own registry
 * and nest through PushSubState.
 */
#include "engine/app/game_state.h"

#include "engine/app/game_manager.h"
#include "engine/app/state_layout.h"
#include "engine/foundation/settings.h"
#include "engine/resources/resources.h"

namespace KX {

// Caches the manager, its input and the settings singleton, so building a state also builds the
// manager if it does not exist yet.
GameState::GameState(int state_id)
    : game_manager(GameManager::Access()),
      input(&game_manager->input),
      settings(Settings::Access()),
      substates(this),
      id(state_id) {}

// Deletes every slot's layout before clearing the sub-state registry.
GameState::~GameState() {
    for (StateLayout*& layout : layouts) {
        delete layout;
        layout = nullptr;
    }
    substates.Clear();
}

// --- layouts ---------------------------------------------------------------

void GameState::SlowFrameUnlessKeepTimers() {
    // States flagged KeepTimers do not make the manager give the next updates the fixed step after
    // slow loading work.
    if (!(flags & GameStateFlag_KeepTimers) && game_manager)
        game_manager->SlowFrame();
}

StateLayout* GameState::LoadLayout(GameStateLayoutID slot, const char* file) {
    // Without a manager or a layout loader service, nothing is loaded and null is returned.
    LayoutLoader loader = game_manager ? game_manager->Services().layout_loader : nullptr;
    StateLayout* layout = loader ? loader(file, true) : nullptr;
    if (!layout)
        return nullptr;
    // For an out-of-range slot the loaded layout is returned without being stored in any slot.
    if (slot >= 0 && slot < GameStateLayout_Count)
        SetLayout(slot, layout);
    SlowFrameUnlessKeepTimers();
    return layout;
}

bool GameState::LoadStdLayouts(const char* enter, const char* normal, const char* exit,
                               const char* backdrop, const char* overlay) {
    const struct {
        GameStateLayoutID slot;
        const char* file;
    } kOrder[] = {{GameStateLayout_Enter, enter},
                  {GameStateLayout_Normal, normal},
                  {GameStateLayout_Exit, exit},
                  {GameStateLayout_Backdrop, backdrop},
                  {GameStateLayout_Overlay, overlay}};
    bool all = true;
    // Null file names are skipped. A failed load does not stop the later slots; it only makes the
    // result false.
    for (const auto& entry : kOrder)
        if (entry.file && !LoadLayout(entry.slot, entry.file))
            all = false;
    return all;
}

// Takes ownership. An out-of-range slot deletes the layout at once, and a replaced layout is
// deleted unless it is the same pointer. A newly set layout counts as finished until
// ActivateLayout plays it.
void GameState::SetLayout(GameStateLayoutID slot, StateLayout* layout) {
    if (slot < 0 || slot >= GameStateLayout_Count) {
        delete layout;
        return;
    }
    if (layouts[slot] != layout)
        delete layouts[slot];
    layouts[slot] = layout;
    layout_finished[slot] = 1;
}

StateLayout* GameState::GetLayout(GameStateLayoutID slot) const {
    return (slot >= 0 && slot < GameStateLayout_Count) ? layouts[slot] : nullptr;
}

void GameState::ActivateLayout(GameStateLayoutID slot) {
    StateLayout* layout = GetLayout(slot);
    if (!layout)
        return;
    // Compiling a layout or reloading its missing assets is slow work, so either path reports a
    // slow frame.
    if (!layout->IsCompiled()) {
        layout->Compile();
        SlowFrameUnlessKeepTimers();
    } else if (!layout->AssetsLoaded()) {
        layout->ReloadAssets();
        SlowFrameUnlessKeepTimers();
    }
    layout->PlayMain();
    layout_finished[slot] = 0;
}

// No bounds check: the caller passes a valid slot. The flag is set once the layout reports a
// nonzero finished value.
void GameState::LatchFinished(int slot) {
    if (layouts[slot] && layout_finished[slot] == 0 && layouts[slot]->FinishedValue() != 0.0f)
        layout_finished[slot] = 1;
}

// Returns the flag as it was before latching, so the first call after the layout finishes still
// says unfinished. With flag 0 and FinishedValue 1, the first call returns false and sets the
// flag, and the second returns true. Peek reads without latching, and an empty slot counts as
// finished.
bool GameState::IsLayoutFinished(GameStateLayoutID slot, bool peek) {
    if (!GetLayout(slot))
        return true;
    int was = layout_finished[slot];
    if (was == 0 && !peek)
        LatchFinished(slot);
    return was != 0;
}

// Unlike IsLayoutFinished, this also reads the live finished value and never changes the flag.
bool GameState::IsReallyFinished(GameStateLayoutID slot) const {
    const StateLayout* layout = GetLayout(slot);
    return !layout || layout_finished[slot] != 0 || layout->FinishedValue() != 0.0f;
}

void GameState::FinishLayouts() {
    for (int& finished : layout_finished)
        finished = 1;
}

void GameState::AcceptInput(bool accept) {
    for (StateLayout* layout : layouts)
        if (layout)
            layout->SetAcceptInput(accept);
}

void GameState::NormalizeLayoutOverscan() {
    StateLayout* normal = layouts[GameStateLayout_Normal];
    if (!normal)
        return;
    // The normal layout's overscan setting is copied to the layouts from slot 1 on; nothing
    // happens without a normal layout.
    bool overscan = normal->Overscan();
    for (int i = 1; i < GameStateLayout_Count; ++i)
        if (layouts[i])
            layouts[i]->SetOverscan(overscan);
}

bool GameState::IsEditingInLayout() const {
    // Walks this state and its chain of current sub-states, not pending next ones.
    for (const GameState* s = this; s; s = s->substates.Current())
        for (const StateLayout* layout : s->layouts)
            if (layout && layout->IsEditing())
                return true;
    return false;
}

// --- sub-states ------------------------------------------------------------

GameState* GameState::ActiveSubState() const {
    // While no sub-state is current, the pending next one counts as active.
    return substates.Current() ? substates.Current() : substates.Next();
}

// Follows ActiveSubState down the chain; null when this state has no sub-state.
GameState* GameState::GetCurrentSubStateDeep() const {
    GameState* deepest = nullptr;
    for (GameState* s = ActiveSubState(); s; s = s->ActiveSubState())
        deepest = s;
    return deepest;
}

// Sub-states nest: the change goes to the deepest active sub-state's own registry. Asking for the
// id the deepest already has returns it unchanged. With no sub-state, this state's registry
// changes.
GameState* GameState::PushSubState(int sub_id) {
    GameState* deepest = GetCurrentSubStateDeep();
    if (!deepest)
        return substates.ChangeToState(sub_id);
    if (deepest->id == sub_id)
        return deepest;
    return deepest->substates.ChangeToState(sub_id);
}

// --- frame -----------------------------------------------------------------

void GameState::Update(float dt) {
    // Purges requested by RenderEnterExit run here, a frame later. Per-slot Purge runs only when
    // purge_finished_layouts is set and the slot's bit is in the mask, while unused resources are
    // released in either case. For example, a mask of 1u << GameStateLayout_Exit purges only the
    // exit layout.
    if (purge_mask) {
        if (purge_finished_layouts)
            for (int i = 0; i < GameStateLayout_Count; ++i)
                if ((purge_mask & (1u << i)) && layouts[i])
                    layouts[i]->Purge();
        if (game_manager && game_manager->resources)
            game_manager->resources->PurgeUnused();
        purge_mask = 0;
    }

    // Input for the layouts.
    Input* layout_input = input;
    // Layouts get no input while the binding dialog is shown, under a modal sub-state (unless this
    // state is flagged InputUnderModal), or while a tutorial shows.
    if (input && input->IsConfigDialogShown())
        layout_input = nullptr;
    GameState* sub = ActiveSubState();
    if (sub && (sub->flags & GameStateFlag_Modal) && !(flags & GameStateFlag_InputUnderModal))
        layout_input = nullptr;
    TutorialService* tutorials = game_manager ? game_manager->Services().tutorials : nullptr;
    if (tutorials && tutorials->IsShowing())
        layout_input = nullptr;

    // Enter and exit update before normal, so in a sub-state the entry animation takes the input
    // before the normal layout sees it.
    static const int kUpdateOrder[] = {GameStateLayout_Enter, GameStateLayout_Exit,
                                       GameStateLayout_Normal, GameStateLayout_Backdrop,
                                       GameStateLayout_Overlay};
    for (int slot : kUpdateOrder) {
        StateLayout* layout = layouts[slot];
        // Layouts finished by flag or by live value are not updated.
        if (!layout || layout_finished[slot] != 0 || layout->FinishedValue() != 0.0f)
            continue;
        layout->Update(dt, layout_input);
        // In a sub-state the entry animation takes the input of this frame.
        if (slot == GameStateLayout_Enter && parent)
            layout_input = nullptr;
    }

    // An unfinished enter layout's opacity wins over an unfinished exit's. Without either, normal,
    // backdrop and overlay get full opacity.
    StateLayout* normal = layouts[GameStateLayout_Normal];
    if (normal) {
        float opacity = 1.0f;
        StateLayout* enter = layouts[GameStateLayout_Enter];
        StateLayout* exit = layouts[GameStateLayout_Exit];
        if (enter && layout_finished[GameStateLayout_Enter] == 0)
            opacity = enter->MasterOpacity();
        else if (exit && layout_finished[GameStateLayout_Exit] == 0)
            opacity = exit->MasterOpacity();
        normal->SetMasterOpacity(opacity);
        if (layouts[GameStateLayout_Backdrop])
            layouts[GameStateLayout_Backdrop]->SetMasterOpacity(opacity);
        if (layouts[GameStateLayout_Overlay])
            layouts[GameStateLayout_Overlay]->SetMasterOpacity(opacity);
    }
}

// A missing backdrop or normal layout still runs its after-render hook. The sub-state draws only
// if normal (or its absence) or the overlay reported drawn. Only a top-level state draws the
// input.
void GameState::Render() {
    StateLayout* backdrop = layouts[GameStateLayout_Backdrop];
    if (!backdrop || backdrop->Render())
        RenderAfterBackdrop();

    bool drawn = false;
    StateLayout* normal = layouts[GameStateLayout_Normal];
    if (!normal || normal->Render()) {
        RenderAfterNormal();
        drawn = true;
    }
    StateLayout* overlay = layouts[GameStateLayout_Overlay];
    if (overlay && overlay->Render())
        drawn = true;

    if (drawn && substates.Current())
        substates.Current()->Render();
    if (!parent && input)
        input->Render();
    RenderEnterExit();
}

void GameState::RenderEnterExit() {
    TutorialService* tutorials = game_manager ? game_manager->Services().tutorials : nullptr;
    if (tutorials)
        tutorials->Render();
    // Each unfinished enter or exit layout is latched and then drawn; once finished, its slot bit
    // is set in purge_mask.
    for (int slot : {GameStateLayout_Enter, GameStateLayout_Exit}) {
        StateLayout* layout = layouts[slot];
        if (!layout || layout_finished[slot] != 0)
            continue;
        LatchFinished(slot);
        layout->Render();
        // Finished: its assets are released by the next Update.
        if (layout_finished[slot] != 0 || layout->FinishedValue() != 0.0f)
            purge_mask |= 1u << slot;
    }
}

// --- lifecycle ---------------------------------------------------------------

bool GameState::Enter() { return true; }

void GameState::Exit() {
    substates.NoState();  // asks OnSubstateChange(-1) of this state
    // Every layout is deleted and each slot marked finished, so later queries treat them as
    // absent.
    for (int i = 0; i < GameStateLayout_Count; ++i) {
        delete layouts[i];
        layouts[i] = nullptr;
        layout_finished[i] = 1;
    }
}

// These base handlers only forward to the current sub-state; an override that skips them stops
// that forwarding.
void GameState::SetDisplay(int width, int height, float aspect, float factor) {
    if (substates.Current())
        substates.Current()->SetDisplay(width, height, aspect, factor);
}

void GameState::Sleep() {
    if (substates.Current())
        substates.Current()->Sleep();
}

void GameState::WakeUp() {
    if (substates.Current())
        substates.Current()->WakeUp();
}

void GameState::OnFullscreenChange(bool fullscreen) {
    if (substates.Current())
        substates.Current()->OnFullscreenChange(fullscreen);
}

void GameState::ReloadLayouts() {
    for (StateLayout*& layout : layouts) {
        if (!layout)
            continue;
        StateLayout* reloaded = layout->Reload();
        // When Reload returns a new object, the old one is deleted and the slot takes the new one,
        // keeping its finished flag.
        if (reloaded != layout) {
            delete layout;
            layout = reloaded;
        }
    }
    if (substates.Current())
        substates.Current()->ReloadLayouts();
}

}  // namespace KX
