// KX::GameState — one screen of the program (a top-level state or a nested
// sub-state such as a dialog).
//
// A state owns up to five layouts (normal, enter, exit, backdrop, overlay)
// and the registry of its own sub-states. The base class implements the frame
// behaviour every screen shares: playing, fading and purging the layouts,
// giving them input, drawing backdrop / normal / overlay / sub-states / entry
// and exit animations in that order. Game screens derive from it, override the
// hooks and call the base operations.
//
// Lifetime: a state lives from its registration to the destruction of its
// registry; Enter and Exit may run many times. Its layouts live from Enter
// (LoadLayout) to Exit. Main thread only.
#pragma once

#include "engine/app/game_states.h"
#include "engine/app/input.h"
#include "engine/foundation/types.h"

namespace KX {

class GameManager;
class StateLayout;
class Settings;

// Slots of a state's layouts.
enum GameStateLayoutID : int {
    GameStateLayout_Normal = 0,    // the screen itself
    GameStateLayout_Enter = 1,     // entry animation, drawn over everything while it plays
    GameStateLayout_Exit = 2,      // exit animation; a change waits for it
    GameStateLayout_Backdrop = 3,  // drawn before the normal layout
    GameStateLayout_Overlay = 4,   // drawn after the normal layout, before sub-states
    GameStateLayout_Count = 5,
};

// Bits of GameState::flags.
enum : u32 {
    GameStateFlag_KeepAssets = 0x01,       // leaving keeps the music; purge after the next enter
    GameStateFlag_Modal = 0x02,            // (sub-state) parent's layouts get no input
    GameStateFlag_InputUnderModal = 0x04,  // (parent) keeps input under a modal sub-state
    GameStateFlag_FillWindow = 0x08,       // display set-up fills the window
    GameStateFlag_FillFromLayout = 0x10,   // fill = overscan flag of the normal layout
    GameStateFlag_KeepTimers = 0x20,       // loading a layout keeps the frame timers
    GameStateFlag_PausesParent = 0x40,     // (sub-state) parent's dt is 0
};

class GameState {
public:
    // Fills the members with their initial values; `id` must be unique within
    // the registry the state is registered with.
    explicit GameState(int id);
    // Deletes the five layouts, then the registered sub-states (last first).
    virtual ~GameState();
    GameState(const GameState&) = delete;
    GameState& operator=(const GameState&) = delete;

    // --- hooks (defaults described per operation) -----------------------
    // Tutorials, then the entry and exit animations while they play.
    virtual void RenderEnterExit();
    // Loads the state's layouts; the base returns true.
    virtual bool Enter();
    // Ends the current sub-state (if OnSubstateChange(-1) allows), clears the
    // pending and previous sub-state, deletes the five layouts.
    virtual void Exit();
    // Purges finished layouts, updates the layouts with input and fades.
    // `dt` is this frame's step in seconds: the game manager's clamped step
    // (FrameSteps::step), or 0 while the active sub-state pauses this state
    // (GameStateFlag_PausesParent). Only the registry's update walk
    // (GameStates::UpdateCurrent, HandleStateChange) calls it.
    virtual void Update(float dt);
    // Backdrop, normal layout, overlay, sub-state, key dialog, enter/exit.
    virtual void Render();
    // Drawn between backdrop and normal layout; the base draws nothing.
    virtual void RenderAfterBackdrop() {}
    // The state's own scene over the normal layout; the base draws nothing.
    virtual void RenderAfterNormal() {}
    // New display size (pixels), aspect and factor; forwarded to the sub-state.
    virtual void SetDisplay(int width, int height, float aspect, float factor);
    // Called after sub-state `s` has been entered; nothing by default.
    virtual void EnteredSubState(GameState* s) { (void)s; }
    // Forwarded to the current sub-state.
    virtual void Sleep();
    virtual void WakeUp();
    // May consume (return true) or rewrite the frame's navigation command.
    virtual bool FilterSpecialCommand(SpecialCommand& command) { (void)command; return false; }
    // Reloads the layouts, then the current sub-state's.
    virtual void ReloadLayouts();
    // Whether a change from this state to `id` is allowed; true by default.
    virtual bool WantsToChangeStateTo(int id) { (void)id; return true; }
    // The settings were loaded / are about to be saved.
    virtual void OnSettingsLoaded() {}
    virtual void OnSettingsSave() {}
    // Asked before a sub-state change to `id` (-1: to none); true allows.
    virtual bool OnSubstateChange(int id) { (void)id; return true; }
    // Forwarded to the current sub-state.
    virtual void OnFullscreenChange(bool fullscreen);

    // --- layouts ---------------------------------------------------------
    // Creates a layout from `file` (resource folder) and puts it in slot `id`
    // (deleting the old one; ids above 4 are not stored), marks the slot
    // finished and, unless keep_timers, gives the next frames the fixed step.
    // Returns the new layout (owned by the state when stored) or null when no
    // layout could be made.
    StateLayout* LoadLayout(GameStateLayoutID id, const char* file);
    // LoadLayout for each non-null name in the order enter, normal, exit,
    // backdrop, overlay; true when every requested layout was created.
    bool LoadStdLayouts(const char* enter, const char* normal, const char* exit,
                        const char* backdrop, const char* overlay);
    // Puts a layout in slot `id`, deleting the old one; the state owns it.
    // The slot counts as finished until it is activated.
    void SetLayout(GameStateLayoutID id, StateLayout* layout);
    StateLayout* GetLayout(GameStateLayoutID id) const;
    // Compiles (or reloads the assets of) the layout and starts its animation
    // "main"; the slot then plays (layout_finished 0).
    void ActivateLayout(GameStateLayoutID id);
    // True without a layout; otherwise the latched value as it was on entry.
    // When it was 0 and `peek` is false, a non-zero "finished" variable is
    // latched and reported by the next call.
    bool IsLayoutFinished(GameStateLayoutID id, bool peek);
    // True without a layout, when latched, or when "finished" is not 0 now.
    bool IsReallyFinished(GameStateLayoutID id) const;
    // Marks all five slots finished.
    void FinishLayouts();
    // Sets whether each existing layout reacts to input.
    void AcceptInput(bool accept);
    // Copies the normal layout's overscan flag to the other four.
    void NormalizeLayoutOverscan();
    // A layout of this state or of its current sub-state chain edits text.
    bool IsEditingInLayout() const;

    // --- sub-states ------------------------------------------------------
    // Requests sub-state `id` of the deepest active sub-state (or of this
    // state when it has none). When the deepest already has this id it is
    // returned unchanged. Returns the state the request led to (may be null).
    GameState* PushSubState(int id);
    // The deepest active sub-state, following the current else the pending
    // sub-state at each level; null without one.
    GameState* GetCurrentSubStateDeep() const;
    // The current sub-state, else the pending one (null when neither).
    GameState* ActiveSubState() const;

    // --- members ---------------------------------------------------------
    StateLayout* layouts[GameStateLayout_Count] = {};
    GameManager* game_manager;
    Input* input;                               // the game manager's input
    Settings* settings;                         // the settings singleton (may be null)
    u32 flags = GameStateFlag_FillFromLayout;
    GameState* parent = nullptr;                // set on registration
    int layout_finished[GameStateLayout_Count] = {1, 1, 1, 1, 1};
    int purge_mode = 0;                         // 2 before, 0 like 2 unless keep_assets, else after
    bool purge_finished_layouts = true;
    u32 purge_mask = 0;                         // bit per finished enter/exit layout to purge
    GameStates substates;                       // owner = this
    int id;

private:
    // Latches a non-zero "finished" variable into layout_finished[id].
    void LatchFinished(int id);
    // Restarts the game manager's frame timers unless keep_timers.
    void SlowFrameUnlessKeepTimers();
};

}  // namespace KX
