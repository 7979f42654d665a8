// Fakes shared by the application-framework tests: a scripted layout, a
// state that records what happens to it, a registry that records purges, and
// audio services that count their calls. Every fake appends to one event log
// so that tests can check orderings.
#pragma once

#include <string>
#include <vector>

#include "engine/app/app_services.h"
#include "engine/app/game_state.h"
#include "engine/app/game_states.h"
#include "engine/app/state_layout.h"

namespace KXTest {

using EventLog = std::vector<std::string>;

// Index of the first entry equal to `event` in `log`, or -1.
inline int IndexOf(const EventLog& log, const std::string& event) {
    // Scans from the front, so when an event was logged more than once the earliest index is
    // returned; tests compare two such indices to check which event came first.
    for (std::size_t i = 0; i < log.size(); ++i)
        if (log[i] == event)
            return static_cast<int>(i);
    // Callers compare against -1 to ask whether an event happened at all, since -1 would also sort
    // before every real index in an ordering check.
    return -1;
}

// A layout whose answers are set through its public fields and whose calls can be checked
// afterwards: update, render, purge, play and deletion are appended to the shared log as
// "<name>.<event>", and the other calls only change fields that a test reads back.
class FakeLayout : public KX::StateLayout {
public:
    FakeLayout(EventLog* event_log, std::string layout_name)
        : log(event_log), name(std::move(layout_name)) {}
    // Logging the deletion lets tests see when the layout's owner frees it, so the log must
    // outlive every layout that writes to it.
    ~FakeLayout() override { log->push_back(name + ".deleted"); }

    // Keeps the count, the last step and whether any input was passed, which tests use to check
    // what a parent's or a sub-state's layout received.
    void Update(float dt, KX::Input* input) override {
        ++updates;
        last_dt = dt;
        had_input = input != nullptr;
        log->push_back(name + ".update");
    }
    bool Render() override {
        log->push_back(name + ".render");
        // The draws field decides the result a caller sees from rendering.
        return draws;
    }
    // Tests set finished to 1.0f to mark the layout's animation as done.
    float FinishedValue() const override { return finished; }
    void SetVariable(const char* var, const char* value) override {
        variables.push_back(std::string(var) + "=" + value);
    }
    float MasterOpacity() const override { return opacity; }
    void SetMasterOpacity(float o) override { opacity = o; }
    bool IsCompiled() const override { return compiled; }
    void Compile() override { compiled = true; }
    bool AssetsLoaded() const override { return assets; }
    // Reloading only marks the assets as present again; Purge clears the same flag and logs the
    // purge.
    void ReloadAssets() override { assets = true; }
    void Purge() override {
        assets = false;
        log->push_back(name + ".purge");
    }
    void PlayMain() override { log->push_back(name + ".play"); }
    bool Overscan() const override { return overscan; }
    void SetOverscan(bool on) override { overscan = on; }
    void SetAcceptInput(bool on) override { accepts_input = on; }
    bool IsEditing() const override { return editing; }
    // Returns the same object, so a reload keeps this fake, and the test's pointer to it, in
    // place.
    KX::StateLayout* Reload() override { return this; }

    // Not owned; every fake in one test writes to this same log, which is what makes cross-object
    // ordering checks possible.
    EventLog* log;
    std::string name;
    float finished = 0.0f;
    float opacity = 1.0f;
    bool compiled = false;
    bool assets = true;
    bool draws = true;
    bool overscan = false;
    bool editing = false;
    bool accepts_input = true;
    int updates = 0;
    // Stays -1 until the first Update, so a test can tell a step of zero from no update at all.
    float last_dt = -1.0f;
    bool had_input = false;
    std::vector<std::string> variables;
};

// A state that logs its hooks as "<id>.<hook>".
class RecordingState : public KX::GameState {
public:
    // The id given here prefixes each logged hook and the names of the layouts made by AddLayout.
    RecordingState(int state_id, EventLog* event_log) : KX::GameState(state_id), log(event_log) {}

    // Each hook logs before it calls the base class, so the state's own entry comes before
    // anything the base logs during the same hook.
    bool Enter() override {
        Log("enter");
        return KX::GameState::Enter();
    }
    void Exit() override {
        Log("exit");
        KX::GameState::Exit();
    }
    void Update(float dt) override {
        Log("update");
        last_dt = dt;
        KX::GameState::Update(dt);
    }
    void Render() override {
        Log("render");
        KX::GameState::Render();
    }
    void Sleep() override {
        Log("sleep");
        KX::GameState::Sleep();
    }
    void WakeUp() override {
        Log("wakeup");
        KX::GameState::WakeUp();
    }
    void RenderAfterBackdrop() override { Log("after_backdrop"); }
    void RenderAfterNormal() override { Log("after_normal"); }
    // The target id is ignored; allow_leave alone decides every request to leave this state.
    bool WantsToChangeStateTo(int) override { return allow_leave; }
    bool OnSubstateChange(int) override { return allow_substate_change; }
    // Logs the command as its integer value, then replaces it with rewrite_to when that is 0 or
    // more, and returns consume_commands; tests use this to see how far a command travels up the
    // chain.
    bool FilterSpecialCommand(KX::SpecialCommand& command) override {
        Log("filter " + std::to_string(command));
        if (rewrite_to >= 0)
            command = static_cast<KX::SpecialCommand>(rewrite_to);
        return consume_commands;
    }

    // Puts a fake layout in `slot`, named "<id>.<slot name>".
    FakeLayout* AddLayout(KX::GameStateLayoutID slot) {
        // Picked by the slot's integer value, so this order has to match the numbering of the
        // layout slots.
        static const char* const kNames[] = {"normal", "enter", "exit", "backdrop", "overlay"};
        // The test keeps the returned pointer to change the layout's fields after SetLayout has
        // taken it.
        FakeLayout* layout = new FakeLayout(log, std::to_string(id) + "." + kNames[slot]);
        SetLayout(slot, layout);
        return layout;
    }

    void Log(const std::string& what) { log->push_back(std::to_string(id) + "." + what); }

    EventLog* log;
    bool allow_leave = true;
    bool allow_substate_change = true;
    bool consume_commands = false;
    // -1 leaves commands unchanged; any value from 0 upward overwrites the command before the
    // filter returns.
    int rewrite_to = -1;
    // Stays -1 until Update runs, like the layout's last_dt.
    float last_dt = -1.0f;
};

// A top-level registry that logs when unused resources are purged.
class RecordingStates : public KX::GameStates {
public:
    explicit RecordingStates(EventLog* event_log) : log(event_log) {}
    EventLog* log;

protected:
    // Overrides the registry's purge hook, so tests can see when, and how often, unused resources
    // are purged relative to the enter and exit hooks.
    void PurgeUnusedResources(KX::Resources*) override { log->push_back("purge"); }
};

// An audio service that logs clearing, sleep, wake-up and setting-volume calls; update, master
// volume and playback do nothing.
class FakeSound : public KX::SoundService {
public:
    explicit FakeSound(EventLog* event_log) : log(event_log) {}
    void Update() override {}
    void ClearSounds() override { log->push_back("clear_sounds"); }
    void Sleep() override { log->push_back("sound.sleep"); }
    void WakeUp() override { log->push_back("sound.wakeup"); }
    void SetMasterVolume(float) override {}
    void SetSettingVolume(float) override { log->push_back("sound.volume"); }
    // Non-null only for names listed in available. The pointer is the stored string's character
    // data cast to the sound type, so two different listed names give two different pointers while
    // available stays unchanged.
    KX::Sound* ActivateSoundResource(const char* name) override {
        for (const std::string& known : available)
            if (known == name)
                return reinterpret_cast<KX::Sound*>(const_cast<char*>(known.c_str()));
        return nullptr;
    }
    // Echoes the id back as the handle.
    KX::u32 ActivateSound(KX::u32 id) override { return id; }
    void PlaySound(KX::u32) override {}
    EventLog* log;
    std::vector<std::string> available;
};

// The music counterpart of FakeSound: clearing, sleep, wake-up and setting-volume calls are
// logged, and everything else does nothing.
class FakeMusic : public KX::MusicService {
public:
    explicit FakeMusic(EventLog* event_log) : log(event_log) {}
    void Update() override {}
    void ClearSongs() override { log->push_back("clear_songs"); }
    void Sleep() override { log->push_back("music.sleep"); }
    void WakeUp() override { log->push_back("music.wakeup"); }
    void SetMasterVolume(float) override {}
    void SetSettingVolume(float) override { log->push_back("music.volume"); }
    KX::u32 ActivateMusic(KX::u32 id) override { return id; }
    void PlayMusic(KX::u32) override {}
    void StopMusic(KX::u32, bool) override {}
    EventLog* log;
};

}  // namespace KXTest
