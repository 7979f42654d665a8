// KX::GameManager — the one application object of the engine.
//
// It holds every engine service (top-level state registry, frame timers,
// resources, settings, input, and through AppServices the sound, music,
// locale, tutorial, score-table and update-check services) and is what the
// program entry drives once per frame:
//   Update()  advances time, input, audio and the state machine;
//   Render()  clears the screen and draws the current state.
// Around the frame it implements the application lifecycle: loading the
// persisted data in the first frame, suspending and resuming (Sleep / WakeUp
// over four frames), saving on exit (Exit), adapting to a new window size
// (SetDisplay) and routing the navigation command through the active states.
//
// Frame-step rule (FrameStepRule): the three frames after start, a state
// change, waking up or loading a layout get exactly 1/120 s; otherwise the
// measured step capped at 0.05 s. With a fixed frame step (scripted runs)
// every frame gets exactly that step instead.
//
// Construction order matters: the state registry first, then the resources
// and settings singletons, then the input (it registers binding settings, so
// the settings must exist), then the settings listener, the random seed, the
// timers and the window-geometry settings, and last the resource progress
// callback (it calls into a fully built manager). Destruction reverses it.
//
// Singleton, reached through Access(); main thread only.
#pragma once

#include "engine/app/animation_timer.h"
#include "engine/app/app_services.h"
#include "engine/app/frame_step.h"
#include "engine/app/game_hooks.h"
#include "engine/app/game_states.h"
#include "engine/app/input.h"
#include "engine/foundation/settings.h"
#include "engine/foundation/types.h"
#include "engine/foundation/vector.h"

namespace KX {

// The size of the window the program opens (pixels), which screens also lay
// themselves out for until the window has reported its drawable size.
inline constexpr int kDefaultDisplayWidth = 1024;
inline constexpr int kDefaultDisplayHeight = 768;

class GameState;
class Resources;
class Resource;
class Sound;
class StateLayout;

// The five window-geometry settings, null-terminated: left, top, right,
// bottom (desktop pixels) and the maximized flag.
extern const char* const g_window_pos_settings[6];

// The design aspect ratio (width / height) the window layer hands to
// SetDisplay; negative means none (states use the whole logical size). The
// game may set it before the window opens.
extern float application_aspect_ratio;

class GameManager : public SettingsListener {
public:
    // The singleton, constructed on the first call and destroyed at process
    // exit.
    static GameManager* Access();

    // Hands the manager the services of the other subsystems (any may be
    // null) and gives the input the layout loader. The objects must stay
    // alive until replaced or until the manager is destroyed.
    void AttachServices(const AppServices& services);
    const AppServices& Services() const { return services; }
    // Hands the manager the game's hooks: the input's default bindings and
    // the render layer's application state take effect at once (register
    // triggers and open the window afterwards), the exit hook runs first in
    // every Exit. The settings hook is not used here: it must reach the
    // settings store before the store exists (see GameHooks).
    void SetGameHooks(const GameHooks& hooks);

    // --- frame ------------------------------------------------------------
    // Once per frame: first-frame loading, timers, input, audio, the active
    // states deepest first, then pending state changes innermost first.
    void Update();
    // Once per frame after Update: clears, draws the current state (or one
    // wake-up phase), advances the render timer, ends the frame.
    void Render();
    // Every later frame gets exactly `seconds` as its measured step (0: the
    // clock is measured). Used for reproducible scripted runs.
    void SetFixedFrameStep(double seconds) { fixed_frame_step = seconds; }

    // --- lifecycle ----------------------------------------------------------
    // Releases what the states, music, sounds and resources hold in the
    // graphics and audio libraries; saves the settings (unless they were
    // never loaded). Waking up then runs over the next four Render calls.
    void Sleep();
    // One wake-up phase (Render calls it while asleep).
    void WakeUp();
    // Saves input bindings, tutorials, the states' settings groups,
    // "settings.dat" and the score tables. Without `keep_running` it also ends
    // the current state and stops the main loop. A call after Exit(false)
    // does nothing.
    void Exit(bool keep_running);
    // False once Exit(false) or EndWithFault ran: the main loop ends.
    bool IsRunning() const { return running; }
    // A fatal configuration error (a state id registered twice): the main
    // loop ends after this frame, nothing is saved (a later Exit does
    // nothing) and the program entry returns `exit_status`. The first fault
    // is kept.
    void EndWithFault(int exit_status);
    // The status of the fault; 0 without one.
    int FaultStatus() const { return fault_status; }

    // --- states -------------------------------------------------------------
    // Takes ownership; the first registered state becomes the initial state.
    void RegisterState(GameState* state);
    // Forwards to the top-level registry (GameStates::ChangeToState).
    GameState* ChangeToState(int id);

    // --- window -------------------------------------------------------------
    // New drawable size in pixels (below 1 counts as 1), the design aspect
    // ratio (application_aspect_ratio), a factor handed to the states and the
    // pixel aspect correction (1.0 for square pixels). Recomputes the display
    // metrics, reloads the layouts when the aspect-ratio or size class
    // changed, and sets up the current state's display.
    void SetDisplay(int width, int height, float aspect, float factor, float pixel_aspect);
    // The frame's navigation command: offered to the deepest active state and
    // up its parents until one consumes it, then handed to the input.
    void SetSpecialCommand(SpecialCommand command);
    // Forwards to the current top-level state.
    void OnFullscreenChange(bool fullscreen);
    // The program went to the background (`active` false: its window lost
    // the focus or was minimised) or came back (true). The current top-level
    // state hears Sleep() when it goes, so that a match opens its pause
    // menu, and WakeUp() when it comes back. Unlike Sleep() of the manager
    // nothing is released or saved: the OpenGL context and the audio device
    // stay. Repeated calls with the same value do nothing, and so do calls
    // while the manager sleeps (apart from recording the change).
    void OnActivityChange(bool active);
    // False while the program is in the background.
    bool IsActive() const { return active; }
    // The stored window rectangle (left, top, right, bottom); false when any
    // of the four values is not stored.
    bool RestoreWindowSize(Vector4D<int>& rect, bool& maximized);
    // Stores the window rectangle and the maximized flag.
    void StoreWindowSize(const Vector4D<int>& rect, bool maximized);

    // --- services -------------------------------------------------------------
    // Activates the sound resources named by the null-terminated list. Returns
    // a new[]-allocated array (the caller deletes it with delete[]) with one
    // sound per name; null when any sound is missing or there is no sound
    // service. With no names: an empty (non-null) array.
    Sound** LoadSoundFX(const char* name, ...);
    // Full clears of `flags` (0: colour) during the next 4 frames.
    void NeedsClearHint(u32 flags);
    // The last frame was slow because of loading: the next three updates get
    // the fixed step.
    void SlowFrame();
    // Sleep() then WakeUp() of the resources.
    void ReloadAssets();
    // ReloadLayouts of the current state, the tutorials and the input.
    void ReloadLayouts();
    // Display set-up of the current top-level state (BeginFrame, SetDisplay).
    void UpdateDisplayForState();
    // Releases unused resources (low-memory notice).
    void MemoryWarning();
    // Resource-loading progress: keeps streamed music playing.
    void OnResourceProgress(Resource* resource);
    // The update check at start: ends the program when an update is being
    // installed.
    void HandleAutoUpdate();
    // Set by the locale manager when the language changed.
    void RequestLayoutReload() { reload_layouts_requested = true; }

    // --- read-only state ------------------------------------------------------
    u32 FramesRendered() const { return frames_rendered; }
    float TotalTime() const { return total_time; }
    int SleepPhase() const { return sleep_phase; }
    // Steps of the last Update (seconds).
    const FrameSteps& LastSteps() const { return last_steps; }
    const InternalAnimationTimer& FrameTimer() const { return frame_timer; }
    const InternalAnimationTimer& RenderTimer() const { return render_timer; }
    // The current top-level state, or null.
    GameState* CurrentState() const { return states.Current(); }
    // The deepest active state, or null.
    GameState* DeepestState() const;

    GameStates states;          // top-level states
    Resources* resources;       // the resource registry singleton
    Settings* settings;         // the settings singleton
    Input input;
    int display_width = 0;      // pixels, from the last SetDisplay
    int display_height = 0;
    // The drawable size in pixels: the last SetDisplay's, or the default
    // window size (kDefaultDisplayWidth x kDefaultDisplayHeight) before the
    // window reported one.
    int DrawableWidth() const { return display_width > 0 ? display_width : kDefaultDisplayWidth; }
    int DrawableHeight() const { return display_height > 0 ? display_height : kDefaultDisplayHeight; }
    float display_aspect = -1.0f;
    float display_factor = 7.0f;

    ~GameManager() override;

    // --- effects of the settings (SettingsListener) --------------------------
    // "fullscreen": asks the render layer for the display mode.
    void OnFullscreen(bool fullscreen) override;
    // The render layer's full-screen state.
    bool IsFullscreen(bool setting) const override;
    // "language": refreshes the locale tables.
    void OnLanguage() override;
    // "sound" / "music": the audio services re-read their volumes.
    void OnSoundVolume(float volume) override;
    void OnMusicVolume(float volume) override;
    // The settings could not be saved: the player is told in a message box
    // while the window is open, except in unattended runs (the message is
    // on standard error already).
    void OnSaveFailed(const char* message) override;

private:
    GameManager();
    GameManager(const GameManager&) = delete;
    GameManager& operator=(const GameManager&) = delete;

    void FirstFrameBlock();
    void DisplaySetUp(GameState* state);
    void RestartTimers();

    InternalAnimationTimer frame_timer;
    InternalAnimationTimer render_timer;
    FrameStepRule frame_steps;
    FrameSteps last_steps = {0.0f, 0.0f, 0.0f};
    AppServices services;
    GameHooks game_hooks;
    bool running = true;
    int fault_status = 0;
    float total_time = 0.0f;
    int sleep_phase = 0;
    bool active = true;  // not in the background (OnActivityChange)
    StateLayout* wakeup_layout = nullptr;
    u32 frames_rendered = 0;
    u32 clear_flags = 0xFFFFFFFFu;
    int clear_frames = 3;
    bool reload_layouts_requested = false;
    bool auto_update_done = false;
    double fixed_frame_step = 0.0;
};

}  // namespace KX
