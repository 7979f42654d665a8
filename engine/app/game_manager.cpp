/*
 * Runs the application's frame loop and lifecycle as one process-wide instance. Update advances
 * the frame timer and feeds input, music and sound. It then turns the measured time into capped
 * steps, updates the current state and carries out state changes. Render clears the screen and
 * then either draws the current state or moves the wake-up sequence one phase. Sleep and WakeUp
 * walk sleep_phase down from 4 to 0, re-acquiring the render layer, audio and resources at phase
 * 2. The manager is also the settings listener, and every attached service is checked for null
 * before use.
 */
#include "engine/app/game_manager.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "engine/app/game_state.h"
#include "engine/app/state_layout.h"
#include "engine/foundation/closures.h"
#include "engine/foundation/path_builder.h"
#include "engine/foundation/random.h"
#include "engine/foundation/services.h"
#include "engine/foundation/settings.h"
#include "engine/foundation/xml_conditions.h"
#include "engine/render/display_metrics.h"
#include "engine/render/ral.h"
#include "engine/resources/resources.h"
#include "platform/alert.h"
#include "platform/os4_window.h"

namespace KX {

// The window-geometry keys in the order left, top, right, bottom, maximized. The trailing null
// ends the registration loop, while RestoreWindowSize and StoreWindowSize index the first five
// directly.
const char* const g_window_pos_settings[6] = {"window_left",  "window_top",
                                              "window_right", "window_bottom",
                                              "window_maximized", nullptr};

float application_aspect_ratio = -1.0f;

namespace {

constexpr const char* kWakeupLayoutFile = "layout_wakeup.xml";
// All bits set, so SetDisplay makes the next renders clear every buffer.
constexpr u32 kAllClearBits = 0xFFFFFFFFu;

// The facts the conditional sections of data files are judged by: the
// current display, the "show_fps" setting and whether the score tables are
// connected to an online service. "internet" keeps the reader's default
// (available: no probe is made).
void FillXMLConditionFacts(XMLConditionFacts& facts) {
    facts.screen_largest_size = screen_largest_size;
    facts.aspect_ratio_class = DetermineBestMatchingAspectRatio();
    facts.screen_size_class = DetermineCommonScreenSize();
    facts.show_fps = SettingToBool(Settings::Access()->Get("show_fps").c_str());
    // Reads whichever score tables are attached at the moment a data file is judged.
    const LeaderboardService* scores = GameManager::Access()->Services().leaderboards;
    facts.online_scores = scores && scores->IsConnectedToOnlineService();
}

}  // namespace

GameManager* GameManager::Access() {
    // Constructed on first use, destroyed at process exit.
    static GameManager instance;
    return &instance;
}

// Construction sequence (see the header for why the order matters).
GameManager::GameManager()
    : resources(Resources::Access()), settings(Settings::Access()), input(settings) {
    // 1. The settings carry out their effects (display, language, volumes)
    //    through this manager.
    settings->SetListener(this);
    // 2. A fresh random sequence for this run.
    BuiltInRandomGenerator.Randomize();
    // 3. Timers; the first frames get the fixed step.
    frame_timer.Reset();
    render_timer.Reset();
    // One Update straight after Reset gives the render timer a near-zero first step measured from
    // construction.
    render_timer.Update();
    frame_steps.Restart();
    // 4. Window-geometry settings (empty default: no stored geometry).
    for (const char* const* key = g_window_pos_settings; *key; ++key)
        settings->RegisterValue(*key, "");
    // 5. Music keeps streaming while resources load.
    ClosureDispMethod_1<GameManager, Resource*> progress(this, &GameManager::OnResourceProgress);
    resources->SetProgressCallback(&progress);
    // 6. Data files see the real display and settings in their conditions.
    SetXMLConditionSource(&FillXMLConditionFacts);
}

// Destruction reverses construction.
GameManager::~GameManager() {
    SetXMLConditionSource(nullptr);
    resources->SetProgressCallback(nullptr);
    settings->SetListener(nullptr);
    EnableScreenSaver(true);
    states.Clear();  // current/next/previous none, states deleted last first
    delete wakeup_layout;
    wakeup_layout = nullptr;
}

void GameManager::AttachServices(const AppServices& new_services) {
    services = new_services;
    input.SetLayoutLoader(services.layout_loader);
    // Each attached audio service restarts at master volume 1. The setting volumes arrive
    // separately, through OnSoundVolume and OnMusicVolume.
    if (services.sound)
        services.sound->SetMasterVolume(1.0f);
    if (services.music)
        services.music->SetMasterVolume(1.0f);
}

void GameManager::SetGameHooks(const GameHooks& hooks) {
    game_hooks = hooks;
    input.SetDefaultMappings(hooks.default_input_mapping);
    RAL::SetApplicationStates(hooks.initial_renderer_states);
}

// --- frame -------------------------------------------------------------------

void GameManager::RestartTimers() {
    frame_timer.Reset();
    render_timer.Reset();
    render_timer.Update();
    frame_steps.Restart();
}

void GameManager::FirstFrameBlock() {
    settings->ApplyStandardSettings(nullptr);
    for (GameState* s : states.All())
        s->OnSettingsLoaded();
    if (services.locale)
        services.locale->Refresh();
    if (services.tutorials)
        services.tutorials->Load();
    input.LoadInputTriggersFromSettings();
    if (services.leaderboards)
        services.leaderboards->LoadFile();
    // The block can repeat, but the update check runs only once per run.
    if (!auto_update_done) {
        auto_update_done = true;
        HandleAutoUpdate();
    }
}

void GameManager::Update() {
    // While sleeping or waking (any nonzero phase) nothing advances; Render drives the wake-up
    // instead.
    if (sleep_phase != 0)
        return;
    // The block runs again on every update until a state has actually rendered, because
    // frames_rendered stays 0 until then.
    if (frames_rendered == 0)
        FirstFrameBlock();
    if (services.leaderboards)
        services.leaderboards->Update();

    // A positive fixed_frame_step replaces the clock reading with an exact advance. For example,
    // 0.02 gives a 0.02 s step each frame, whatever wall time passed.
    if (fixed_frame_step > 0.0)
        frame_timer.Advance(fixed_frame_step);
    else
        frame_timer.Update();
    float raw = static_cast<float>(frame_timer.Step());

    input.Update(raw);
    if (services.music)
        services.music->Update();
    if (services.sound)
        services.sound->Update();

    // The request flag is cleared before the reload, and a request made while there is no current
    // state is dropped.
    if (reload_layouts_requested) {
        reload_layouts_requested = false;
        if (states.Current())
            ReloadLayouts();
    }

    // total_time sums the raw measured step, not the capped one.
    total_time += raw;
    if (fixed_frame_step > 0.0) {
        // A fixed step needs no protection against long measured frames.
        float fixed = static_cast<float>(fixed_frame_step);
        last_steps = {raw, fixed, fixed};
    } else {
        // Example: once the fixed frames are used up, a raw 0.2 s frame gives dt 0.2 and step
        // 0.05.
        last_steps = frame_steps.Next(raw);
    }

    if (services.tutorials)
        services.tutorials->Update(last_steps.dt, &input);

    const float step = last_steps.step;
    // The current state updates before a pending change is handled, so the outgoing state still
    // gets this frame's step.
    states.UpdateCurrent(step);
    if (states.HandleStateChange(step, resources, services.sound, services.music)) {
        // HandleStateChange already ran the new state's first update.
        RestartTimers();
    }
    input.EndFrame();
}

void GameManager::Render() {
    // Depth is cleared on every frame. Setting clear_frames to 4 keeps the extra clear_flags in
    // effect for five renders: four countdown frames, then one last clear before the flags drop to
    // 0.
    RAL::Clear(clear_flags | RAL::Clear_Depth);
    if (clear_frames > 0)
        --clear_frames;
    else
        clear_flags = 0;

    if (sleep_phase != 0) {
        WakeUp();
    } else if (states.Current()) {
        states.Current()->Render();
        // Only frames a state drew are counted. FirstFrameBlock and the wake-up layout's threshold
        // depend on this count.
        ++frames_rendered;
    }
    // The render timer advances on every Render, including the wake-up frames.
    render_timer.Update();
    EndFrame();
}

// --- lifecycle -----------------------------------------------------------------

void GameManager::Sleep() {
    // Phases 2 to 4 are already asleep, so a repeated Sleep does nothing. From phase 1 the manager
    // drops back to 2 and releases everything again, so the next Render re-acquires it without the
    // wake-up layout frames.
    if (sleep_phase > 1)
        return;
    if (sleep_phase == 0) {
        // Going to sleep from awake: the state sleeps, and the settings are saved unless they were
        // never loaded.
        sleep_phase = 4;
        if (states.Current())
            states.Current()->Sleep();
        if (!settings->not_loaded) {
            for (GameState* s : states.All())
                s->OnSettingsSave();
            settings->Save();
        }
    } else {
        sleep_phase = 2;
    }
    if (services.music)
        services.music->Sleep();
    if (services.sound)
        services.sound->Sleep();
    resources->Sleep();
}

void GameManager::WakeUp() {
    switch (sleep_phase) {
    case 4:
        // The wake-up layout is loaded only when more than four frames have been rendered, so a
        // sleep right after start shows nothing. When it loads, the render layer is woken early so
        // that it can be drawn.
        if (!wakeup_layout && frames_rendered > 4 && services.layout_loader) {
            wakeup_layout = services.layout_loader(kWakeupLayoutFile, false);
            if (wakeup_layout)
                RAL::WakeUpRAL();
        }
        if (wakeup_layout) {
            // Drawn with a fixed 1/60 s step and no input, for two frames (phases 4 and 3).
            wakeup_layout->Update(1.0f / 60.0f, nullptr);
            wakeup_layout->Render();
        }
        sleep_phase = 3;
        break;
    case 3:
        if (wakeup_layout) {
            wakeup_layout->Update(1.0f / 60.0f, nullptr);
            wakeup_layout->Render();
        }
        sleep_phase = 2;
        break;
    case 2:
        // The timers restart so that the time spent asleep is never counted as one long frame.
        RAL::WakeUpRAL();
        if (services.sound)
            services.sound->WakeUp();
        if (services.music)
            services.music->WakeUp();
        resources->WakeUp();
        if (states.Current()) {
            states.Current()->WakeUp();
            DisplaySetUp(states.Current());
        }
        RestartTimers();
        sleep_phase = 1;
        break;
    case 1:
        // Phase 1 only frees the wake-up layout and returns the manager to awake; the state draws
        // again from the next Render.
        delete wakeup_layout;
        wakeup_layout = nullptr;
        sleep_phase = 0;
        break;
    default:
        break;
    }
}

void GameManager::Exit(bool keep_running) {
    // After a real exit further calls do nothing. With keep_running, the manager saves and goes on
    // running, and Exit can be called again.
    if (!running)
        return;
    if (!keep_running)
        running = false;
    if (game_hooks.on_terminate)
        game_hooks.on_terminate(*this);
    input.SaveInputTriggersToSettings();
    if (services.tutorials)
        services.tutorials->Save();
    for (GameState* s : states.All())
        s->OnSettingsSave();
    settings->Save();
    if (services.leaderboards)
        services.leaderboards->SaveFile();
    if (!keep_running) {
        // Only a real exit leaves every state and re-enables the screen saver.
        states.NoState();
        EnableScreenSaver(true);
    }
}

void GameManager::EndWithFault(int exit_status) {
    // The first fault's status is kept; later faults only make sure the loop stops.
    if (fault_status == 0)
        fault_status = exit_status;
    running = false;
}

// --- states --------------------------------------------------------------------

void GameManager::RegisterState(GameState* state) {
    if (!state)
        return;
    states.RegisterState(state);
    states.MakeInitialState(state);
}

GameState* GameManager::ChangeToState(int id) { return states.ChangeToState(id); }

GameState* GameManager::DeepestState() const { return states.GetAbsoluteCurrentGameState(); }

// --- window --------------------------------------------------------------------

void GameManager::DisplaySetUp(GameState* state) {
    bool fill = false;
    // FillWindow always fills. FillFromLayout fills only when the normal layout reports overscan,
    // and any other state leaves fill false.
    if (state->flags & GameStateFlag_FillWindow) {
        fill = true;
    } else if (state->flags & GameStateFlag_FillFromLayout) {
        StateLayout* normal = state->layouts[GameStateLayout_Normal];
        fill = normal && normal->Overscan();
    }
    BeginFrame(display_aspect, fill);
    state->SetDisplay(display_width, display_height, display_aspect, display_factor);
}

void GameManager::UpdateDisplayForState() {
    if (states.Current())
        DisplaySetUp(states.Current());
}

void GameManager::SetDisplay(int width, int height, float aspect, float factor,
                             float pixel_aspect) {
    // The screen classes from before the change, so layouts reload only when the aspect-ratio or
    // size class actually changes.
    const int old_ratio = DetermineBestMatchingAspectRatio();
    const int old_size = DetermineCommonScreenSize();
    const DisplayMetrics metrics =
        ComputeDisplayMetrics(width, height, pixel_aspect, application_design_orientation);
    ApplyDisplayMetrics(metrics);
    display_factor = factor;
    display_aspect = aspect;
    display_width = metrics.window_width;
    display_height = metrics.window_height;

    if ((old_ratio != DetermineBestMatchingAspectRatio() || old_size != DetermineCommonScreenSize()) &&
        states.Current())
        ReloadLayouts();

    RAL::ClearColor4f(0.0f, 0.0f, 0.0f, 0.0f);
    BeginFrame(display_aspect, false);
    int viewport_width = 0, viewport_height = 0;
    GetViewportSize(viewport_width, viewport_height);
    // Only a failure on the first initialization prints its message; later failures stay quiet.
    const bool first_reading = !resources->initialized;
    if (!resources->Initialize(viewport_width, viewport_height) && first_reading && !resources->error.IsEmpty())
        std::fprintf(stderr, "zubrik: %s\n", resources->error.c_str());
    UpdateDisplayForState();
    // Every buffer is cleared for the next five renders, following Render's countdown.
    clear_flags = kAllClearBits;
    clear_frames = 4;
}

void GameManager::SetSpecialCommand(SpecialCommand command) {
    GameState* top = states.Current();
    if (command != SpecialCommand_None && top) {
        // A special command goes from the deepest substate up through the parents until one
        // filters it. Input receives the command either way.
        GameState* deepest = top->substates.GetAbsoluteCurrentGameState();
        for (GameState* s = deepest ? deepest : top; s; s = s->parent)
            if (s->FilterSpecialCommand(command))
                break;
    }
    input.SetSpecialCommand(command);
}

void GameManager::OnActivityChange(bool now_active) {
    if (active == now_active)
        return;
    active = now_active;
    // A sleeping manager's wake-up wakes the state anyway.
    GameState* state = states.Current();
    if (!state || sleep_phase != 0)
        return;
    if (active)
        state->WakeUp();
    else
        state->Sleep();
}

void GameManager::OnFullscreenChange(bool fullscreen) {
    if (states.Current())
        states.Current()->OnFullscreenChange(fullscreen);
}

bool GameManager::RestoreWindowSize(Vector4D<int>& rect, bool& maximized) {
    int values[4];
    // Any empty geometry key means no geometry is stored, and the method returns false with rect
    // left untouched. atoi turns non-numeric text into 0.
    for (int i = 0; i < 4; ++i) {
        const TString& text = settings->Get(g_window_pos_settings[i]);
        if (text.IsEmpty())
            return false;
        values[i] = std::atoi(text.c_str());
    }
    rect.x = values[0];
    rect.y = values[1];
    rect.z = values[2];
    rect.w = values[3];
    maximized = SettingToBool(settings->Get(g_window_pos_settings[4]).c_str());
    return true;
}

void GameManager::StoreWindowSize(const Vector4D<int>& rect, bool maximized) {
    settings->Set(g_window_pos_settings[0], rect.x);
    settings->Set(g_window_pos_settings[1], rect.y);
    settings->Set(g_window_pos_settings[2], rect.z);
    settings->Set(g_window_pos_settings[3], rect.w);
    settings->Set(g_window_pos_settings[4], maximized);
}

// --- settings effects ------------------------------------------------------------

void GameManager::OnFullscreen(bool fullscreen) { RAL::Fullscreen(fullscreen); }

void GameManager::OnSaveFailed(const char* message) {
    // The alert appears only with a system window and outside unattended runs; otherwise the
    // failure passes silently.
    if (os4_window && os4_window->SystemWindow() && !IsUnattended())
        ShowAlert(PathBuilder::Access()->ApplicationName().c_str(), message, AlertType_Warning, AlertMode_Okay,
                  AlertAnswer_Yes);
}

bool GameManager::IsFullscreen(bool setting) const {
    (void)setting;
    return RAL::IsFullscreen();
}

void GameManager::OnLanguage() {
    if (services.locale)
        services.locale->Refresh();
}

void GameManager::OnSoundVolume(float volume) {
    if (services.sound)
        services.sound->SetSettingVolume(volume);
}

void GameManager::OnMusicVolume(float volume) {
    if (services.music)
        services.music->SetSettingVolume(volume);
}

// --- services ------------------------------------------------------------------

Sound** GameManager::LoadSoundFX(const char* name, ...) {
    u32 count = 0;
    va_list args;
    va_start(args, name);
    // The list ends with a null pointer. A first pass counts the names and a second activates
    // them, so LoadSoundFX("a", "b", nullptr) yields a two-element array.
    for (const char* n = name; n; n = va_arg(args, const char*))
        ++count;
    va_end(args);

    // Allocates at least one element, so an empty list still returns an array. The caller frees it
    // with delete[].
    Sound** sounds = new Sound*[count ? count : 1];
    if (count && !services.sound) {
        delete[] sounds;
        return nullptr;
    }
    va_start(args, name);
    u32 i = 0;
    for (const char* n = name; n; n = va_arg(args, const char*)) {
        sounds[i] = services.sound->ActivateSoundResource(n);
        // A single missing sound fails the whole call, and the array is freed.
        if (!sounds[i]) {
            va_end(args);
            delete[] sounds;
            return nullptr;
        }
        ++i;
    }
    va_end(args);
    return sounds;
}

void GameManager::NeedsClearHint(u32 flags) {
    // Zero flags means a colour clear. Flags accumulate until Render drops them once the countdown
    // ends.
    clear_flags |= flags ? flags : static_cast<u32>(RAL::Clear_Color);
    clear_frames = 4;
}

void GameManager::SlowFrame() { RestartTimers(); }

void GameManager::ReloadAssets() {
    // Reloads through a sleep and wake cycle of the resources alone; audio and states are not
    // touched.
    resources->Sleep();
    resources->WakeUp();
}

void GameManager::ReloadLayouts() {
    if (!states.Current())
        return;
    states.Current()->ReloadLayouts();
    if (services.tutorials)
        services.tutorials->ReloadLayouts();
    input.ReloadLayouts();
}

void GameManager::MemoryWarning() { resources->PurgeUnused(); }

void GameManager::OnResourceProgress(Resource* resource) {
    (void)resource;
    if (services.music)
        services.music->Update();
}

void GameManager::HandleAutoUpdate() {
    UpdateCheckService* check = services.update_check;
    // Each check runs only when the previous one allowed it. A triggered update ends the run
    // through Exit, so the settings and score tables are saved first.
    if (check && check->AllowUpdateCheck() && !check->IsUpToDateQuick() && check->TriggerUpdate())
        Exit(false);
}

}  // namespace KX
