/*
 * Implements the registry's deferred change machine. ChangeToState only records the next state and
 * starts the current state's exit layout; HandleStateChange later swaps the states once that
 * layout has finished. UpdateState walks each state's own sub-state registry before calling the
 * state's Update, so a frame updates the deepest state first. The `resources` pointer given to the
 * top-level HandleStateChange is stored and handed down to every nested registry this walk
 * reaches.
 */
#include "engine/app/game_states.h"

#include "engine/app/app_services.h"
#include "engine/app/game_manager.h"
#include "engine/app/game_state.h"
#include "engine/app/state_layout.h"
#include "engine/resources/resources.h"

namespace KX {

GameStates::GameStates(GameState* owner_state) : owner(owner_state) {}

GameStates::~GameStates() { Clear(); }

bool GameStates::RegisterState(GameState* s) {
    if (!s)
        return false;
    if (FindState(s->id)) {
        // Two states with one id would make every change to it ambiguous;
        // this is a fault of the program itself, not of its data. The program
        // ends through its normal shutdown with the fault's exit status.
        if (s->game_manager)
            s->game_manager->EndWithFault(kDuplicateStateExitStatus);
        // The state is deleted even without a game manager, so after false the caller must not use
        // the pointer.
        delete s;
        return false;
    }
    // At the top level `owner` is null, so a null parent marks a top-level state;
    // HandleStateChange relies on this for the tutorial reset.
    s->parent = owner;
    registered.Add(s);
    return true;
}

void GameStates::MakeInitialState(GameState* s) {
    if (current || next)
        return;
    next = s;
    change_pending = true;
}

GameState* GameStates::FindState(int id) const {
    for (GameState* s : registered)
        if (s->id == id)
            return s;
    return nullptr;
}

GameState* GameStates::ChangeToState(int id) {
    // -1 skips the pending check and the exit layout; it returns null unless the owner refused.
    if (id == -1) {
        NoState();
        return next;
    }
    // The owner's veto is asked before the pending check, so it is consulted even for requests
    // that are then ignored.
    if (owner && !owner->OnSubstateChange(id))
        return next;
    if (change_pending)
        return next;  // the first request of a frame wins
    if (current) {
        if (current->id == id || !current->WantsToChangeStateTo(id))
            return next;
    }
    // An unregistered id (such as kCloseAfterExit) leaves `next` null with a change pending, so
    // the applied change leaves nothing current.
    next = FindState(id);
    change_pending = true;
    if (current)
        current->ActivateLayout(GameStateLayout_Exit);
    return next;
}

void GameStates::NoState() {
    if (owner && !owner->OnSubstateChange(-1))
        return;
    if (current)
        current->Exit();
    current = next = previous = nullptr;
    change_pending = false;
}

void GameStates::PurgeUnusedResources(Resources* r) {
    if (r)
        r->PurgeUnused();
}

void GameStates::UpdateState(GameState* s, float step) {
    // The pause is decided before the sub-state change of this frame: a
    // pausing sub-state that is only pending already pauses its parent.
    GameState* sub = s->ActiveSubState();
    // Example: with a step of 0.016 and a pending sub-state flagged PausesParent, this state gets
    // 0 while its sub-states still get 0.016.
    const float own_step = (sub && (sub->flags & GameStateFlag_PausesParent)) ? 0.0f : step;
    // A true result means the newly entered sub-state was already updated inside
    // HandleStateChange, so UpdateCurrent is skipped to avoid a second update in the same frame.
    // Null sound and music leave both untouched below the top level.
    if (!s->substates.HandleStateChange(step, resources, nullptr, nullptr))
        s->substates.UpdateCurrent(step);
    s->Update(own_step);
}

bool GameStates::HandleStateChange(float step, Resources* res, SoundService* sound,
                                   MusicService* music) {
    if (res)
        resources = res;
    if (!change_pending)
        return false;

    bool purged = false;
    if (current) {
        // The change stays pending and is retried in the next frame.
        if (current->layouts[GameStateLayout_Exit] && current->layout_finished[GameStateLayout_Exit] == 0)
            return false;  // the exit animation is still playing
        GameState* leaving = current;
        leaving->Exit();
        bool keep_assets = (leaving->flags & GameStateFlag_KeepAssets) != 0;
        if (sound)
            sound->ClearSounds();
        if (music && !keep_assets)
            music->ClearSongs();
        // purge_mode 2 purges here, and 0 purges here unless assets are kept; any other value
        // defers the purge until after Enter.
        if (leaving->purge_mode == 2 || (leaving->purge_mode == 0 && !keep_assets)) {
            PurgeUnusedResources(resources);
            purged = true;
        }
        previous = leaving;
    } else {
        // On the first entry there is nothing to exit, and marking purged skips both purges.
        previous = next;
        purged = true;
    }

    current = next;
    next = nullptr;
    change_pending = false;

    if (!current) {
        if (!purged)
            PurgeUnusedResources(resources);
        return false;
    }

    GameState* s = current;
    GameManager* gm = s->game_manager;
    // Only a top-level state dismisses tutorials and clears their queue.
    if (!s->parent && gm) {
        TutorialService* tutorials = gm->Services().tutorials;
        if (tutorials) {
            tutorials->Dismiss();
            tutorials->ClearQueue();
        }
    }
    if (gm)
        gm->NeedsClearHint(1);
    s->Enter();
    // This runs after Enter, so the display is set up from the layouts Enter loaded.
    if (gm)
        gm->UpdateDisplayForState();
    s->NormalizeLayoutOverscan();
    // After Enter, so that resources the new state uses again stay loaded.
    if (!purged)
        PurgeUnusedResources(resources);
    // The exit slot is not activated here; ChangeToState starts it when leaving.
    s->ActivateLayout(GameStateLayout_Enter);
    s->ActivateLayout(GameStateLayout_Normal);
    s->ActivateLayout(GameStateLayout_Backdrop);
    s->ActivateLayout(GameStateLayout_Overlay);
    if (owner)
        owner->EnteredSubState(s);

    // The new state's first update runs in the frame it was entered.
    UpdateState(s, step);
    return true;
}

void GameStates::UpdateCurrent(float step) {
    if (current)
        UpdateState(current, step);
}

bool GameStates::RenderCurrent() {
    if (!current)
        return false;
    current->Render();
    return true;
}

int GameStates::ActiveID() const {
    if (current)
        return current->id;
    if (next)
        return next->id;
    return -1;
}

bool GameStates::IsCurrentStateFinished() const {
    if (change_pending)
        return false;
    if (!current)
        return true;
    return current->IsReallyFinished(GameStateLayout_Normal);
}

GameState* GameStates::GetAbsoluteCurrentGameState() const {
    GameState* s = current;
    // Follows `current` only, unlike GetCurrentSubStateDeep, which also takes pending sub-states.
    while (s && s->substates.Current())
        s = s->substates.Current();
    return s;
}

void GameStates::OnFullscreenChange(bool fullscreen) {
    if (current)
        current->OnFullscreenChange(fullscreen);
}

void GameStates::Clear() {
    // The pointers are cleared before registered.Clear deletes the states they refer to.
    current = next = previous = nullptr;
    change_pending = false;
    registered.Clear();
}

}  // namespace KX
