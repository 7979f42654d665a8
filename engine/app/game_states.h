// KX::GameStates — a registry of game states and its change machine.
//
// The game manager holds the registry of the top-level states; every game
// state holds the registry of its own sub-states, so states form a tree whose
// active path (current state, its current sub-state, ...) is walked every
// frame.
//
// A registry cycles through:
//   idle (current set, nothing pending)
//   -> change requested (ChangeToState; the current state's exit layout starts)
//   -> waiting (until that exit layout has finished)
//   -> applied by the next HandleStateChange (current exited, next entered and
//      updated once in the same frame)
//   -> idle.
// NoState (and ChangeToState(-1)) ends the current state at once, without its
// exit layout. The first request of a frame wins; requests while a change is
// pending are ignored, not queued.
//
// Ownership: the registry owns its registered states and deletes them, last
// registered first, in Clear() and on destruction. `current`, `next` and
// `previous` only refer to registered states. Main thread only.
#pragma once

#include "engine/foundation/array.h"
#include "engine/foundation/types.h"

namespace KX {

class GameState;
class Resources;
class SoundService;
class MusicService;

// An id no state is registered with: asking a registry to change to it
// closes the current state once its exit layout has finished, leaving no
// state current (how a sub-state closes itself).
constexpr int kCloseAfterExit = -2;

class GameStates {
public:
    // An empty registry. `owner` is the state whose sub-states these are
    // (null for the top level).
    explicit GameStates(GameState* owner = nullptr);
    virtual ~GameStates();
    GameStates(const GameStates&) = delete;
    GameStates& operator=(const GameStates&) = delete;

    // Takes ownership of `s`, makes `owner` its parent and appends it; true.
    // A state whose id is already registered here is a fatal configuration
    // error: the state is deleted, its game manager ends the program with
    // exit status kDuplicateStateExitStatus (GameManager::EndWithFault), and
    // false is returned. False for null.
    bool RegisterState(GameState* s);
    // When there is neither a current nor a next state: `s` becomes the next
    // state and a change is pending.
    void MakeInitialState(GameState* s);
    // Requests a change to the registered state `id` (-1: end the current
    // state at once). Returns the pending next state (null when none).
    // Refused when the owner's OnSubstateChange(id) or the current state's
    // WantsToChangeStateTo(id) says no; ignored when a change is pending or
    // `id` is the current state's. An unregistered id leads to no current
    // state once the exit layout has finished.
    GameState* ChangeToState(int id);
    // Ends the current state at once (its Exit(), no exit layout) unless the
    // owner's OnSubstateChange(-1) refuses; then nothing is current, next or
    // previous and no change is pending.
    void NoState();
    // Applies a pending change once the leaving state's exit layout has
    // finished: exits the current state, clears sounds (with `sound`) and
    // songs (with `music`, unless the leaving state keeps its assets), purges
    // unused resources at the point the leaving state asks for, enters the
    // next state and updates it once with `step` seconds. Returns true when a
    // state was entered. Only the top level passes the two managers.
    bool HandleStateChange(float step, Resources* resources, SoundService* sound,
                           MusicService* music);
    // Updates the active path below this registry, deepest state first, each
    // parent after its children; `step` in seconds (UpdateState).
    void UpdateCurrent(float step);
    // Render() of the current state; false without one.
    bool RenderCurrent();
    // Id of the current state, else of the next one, else -1.
    int ActiveID() const;
    // False while a change is pending; true without a current state; else true
    // when the current state has no normal layout or that layout has finished.
    bool IsCurrentStateFinished() const;
    // The deepest state on the active path below this registry (following
    // `current` only); null without a current state.
    GameState* GetAbsoluteCurrentGameState() const;
    // OnFullscreenChange of the current state.
    void OnFullscreenChange(bool fullscreen);
    // Nothing current, next or previous, nothing pending; deletes the
    // registered states, last first, and empties the registry.
    void Clear();

    // The registered state `id`, or null.
    GameState* FindState(int id) const;
    GameState* Current() const { return current; }
    GameState* Next() const { return next; }
    GameState* Previous() const { return previous; }
    bool ChangePending() const { return change_pending; }
    GameState* Owner() const { return owner; }
    u32 Count() const { return registered.count; }
    // The registered states in registration order (iterable); owned here.
    const Array<GameState*, DeletePolicy_Delete>& All() const { return registered; }
    GameState* StateAt(u32 index) const { return registered[index]; }

protected:
    // Releases every resource no longer referenced. The engine's registry
    // does this through the resource registry; a test may observe it.
    virtual void PurgeUnusedResources(Resources* resources);

private:
    // The one walk that updates a state of this registry: applies the pending
    // change of its sub-states or else updates their active path, then
    // GameState::Update with `step`, or 0 while its active sub-state pauses
    // it.
    void UpdateState(GameState* s, float step);

    GameState* current = nullptr;
    GameState* next = nullptr;
    GameState* previous = nullptr;
    Array<GameState*, DeletePolicy_Delete> registered;
    bool change_pending = false;
    // The resource registry handed to the last HandleStateChange; passed on
    // to the sub-state registries on the active path.
    Resources* resources = nullptr;
    GameState* owner;
};

// Exit status of the process when a state id is registered twice.
constexpr int kDuplicateStateExitStatus = -1111;

}  // namespace KX
