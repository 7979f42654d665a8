// Zubrik::InGame — the match (state 7): loads the voxel models, creates one
// PlayerInGame per player, runs their frames, shows the head-up display and
// moves the match through level starts, pauses, level wins, duel rounds and
// game over with its sub-states (match_states.h).
//
// It is the seats' MatchHost: it reads the input triggers (keyboard, pads)
// and the captured pointer into per-seat controls, plays the seats' sounds
// and forwards HUD values to its layout (layout_ingame_1p.xml or
// layout_ingame_2p.xml: score, level, lives, energy, rounds, ranks). Each seat's field is drawn with a
// perspective view over its part of the window (the whole window for one
// player, the left and right halves in the duel); the HUD is drawn over it.
//
// Ownership: the state owns its seats, its model references and its
// sub-states; Players and Levels are process-wide singletons.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/app/game_state.h"
#include "game/base/game_types.h"
#include "game/match/player_in_game.h"

namespace KX {
class Input;
class VoxelModel;
}  // namespace KX

namespace Zubrik {

class GameSettingsView;
class Levels;
class Options;
class Players;
class Bot;

// Input trigger ids of the match: 0..4 player one (left, right, up, down,
// laser), 5..9 player two; 10 + 5 * pad + k: game pad `pad` (0..3), k as for
// the keys.
constexpr u32 kTriggerPadBase = 10;
constexpr u32 kTriggerCount = kTriggerPadBase + 4 * 5;

// Registers the match's triggers with `input` in id order: the keyboard's
// (groups 0 and 1, settings keys "input_1p_left" .. "input_2p_laser") and
// the pads' (group 2 + pad, "input_pad1_0" .. "input_pad4_4"). Each
// description is "%%" and a locale key ("input_1p_left",
// "input_pad1_left" ...), so the key configuration shows it translated.
void RegisterMatchTriggers(KX::Input& input);

// The exit status of a run from the command line (--play, --players) whose
// level catalogue is missing, empty or sealed.
constexpr int kNoLevelsExitStatus = 3;

class InGame : public KX::GameState, public MatchHost {
public:
    InGame();
    ~InGame() override;

    bool Enter() override;
    void Exit() override;
    void Update(float dt) override;
    void Render() override;
    void Sleep() override;
    // Notes the pause key (never consumes a command).
    bool FilterSpecialCommand(KX::SpecialCommand& command) override;
    void OnSettingsLoaded() override;
    void OnSettingsSave() override;

    // The current settings for every seat (camera, difficulty, mouse); the
    // store is parsed again only after it changed.
    void ApplySettings();
    // Starts the next level (one player) or round (duel) once no sub-state
    // is shown.
    void NextLevelRequested();
    // Restarts every seat on the current level.
    void TryAgainAll();
    // The duel's rank texts and pressure tint.
    void UpdateLeaderStat();
    // The translated name of the catalogue's current level (LevelName);
    // empty without one.
    std::string CurrentLevelName() const;
    // Sets a HUD variable of the normal layout (if any).
    void SetVariable(const char* name, const char* value);
    // Runs a command of a scripted run: "burst N" (1 <= N <= 182) makes
    // every seat lose N bricks at once (PlayerInGame::Burst); "leave" ends
    // the match for the title as the pause's quit button does; "paddle mark"
    // remembers where the first seat's paddle is, "paddle moved left" and
    // "paddle moved right" fail unless it has moved that way since. True
    // when it ran (and held); false with `error` set when the command is
    // unknown or malformed or its check failed.
    bool RunScriptCommand(const std::string& command, std::string& error);

    // --- MatchHost ---------------------------------------------------------
    u32 NumPlayers() const override { return num_players; }
    PlayerInGame* Seat(u32 index) override;
    const KX::VoxelModel* PlayerModel(u32 index) const override { return player_models[index]; }
    const KX::VoxelModel* ExtraModel(u32 kind) const override { return extra_models[kind & 3]; }
    SeatControls Controls(u32 seat) override;
    // The controls of `seat` with fire and release held back until they were
    // let go once since the last DisarmLaunch.
    SeatControls ArmedControls(u32 seat, SeatControls controls);
    // Held launch and fire controls count only after being let go: called
    // whenever a screen over the match opens or closes and a level starts.
    void DisarmLaunch();
    void PlaySound(u32 seat, u32 sound) override;
    void StopSound(u32 seat, u32 sound) override;
    void ChangeToSubState(int id) override;
    void NextLevel() override { NextLevelRequested(); }
    float MouseSpeed() const override { return mouse_speed; }
    Levels* LevelCatalogue() override { return levels; }
    KX::Resources* SceneResources() override;
    KX::ParticleEffectInstance* CreateParticleEffect(const char* name) override;
    void SetHudVariable(const char* name, const char* value) override { SetVariable(name, value); }
    float CameraFactor() const override { return camera_factor; }
    float BallSpeed() const override { return ball_speed; }
    int Difficulty() const override { return difficulty; }

    Players* players;
    Levels* levels;
    std::vector<std::unique_ptr<PlayerInGame>> seats;
    u32 num_players = 1;
    float mouse_speed = 750.0f;
    u32 saved_level = 1;
    bool mouse_in_window = false;
    float camera_factor = 0.3f;
    float ball_speed = 1.3f;
    int difficulty = 1;
    bool paused_flag = false;
    bool pause_just_closed = false;
    u32 static_triangles = 0;
    u32 dynamic_triangles = 0;
    float fps = 0.0f;
    // Reports a won level or duel round of a run started from the command
    // line (a line on standard output) and ends the run after --levels of
    // them.
    void LevelWon();
    // Seconds of play on the current level and levels won in this run.
    float level_time = 0.0f;
    u32 levels_won = 0;
    // Triangles drawn while playing, for the end-of-match report.
    u64 triangle_sums[2] = {0, 0};
    u32 triangle_max[2] = {0, 0};
    u32 triangle_frames = 0;

private:
    // The "paddle ..." commands of RunScriptCommand.
    bool RunPaddleCommand(const std::string& command, std::string& error);
    // The pause screen registered over the match and each of its panels:
    // the options' pause variant, which ends the match's pause as it closes.
    Options* MakePauseScreen();
    bool LoadModels();
    void ReleaseModels();
    void DrawFields();
    // Clears colour and depth of the window's columns [x0, x0 + width) with
    // the seat's view colour.
    void ClearView(const PlayerInGame& seat, int x0, int width, int height);
    // The HUD's "level": the catalogue's current level; the opening
    // shutter's "number", "players" and "level_name".
    void ShowLevelNumber();
    // The pointer (captured or not) is over a button of the HUD
    // (HudButtonAt): the match then shows it instead of capturing it.
    bool PointerOnHudButton();
    // The HUD's control hints from the current bindings: one player
    // "hint_launch" and "hint_laser"; the duel "hint_keys1/2".
    void ShowControlHints();
    // The HUD's "ball_waiting1/2" (a ball rests on the paddle before its
    // launch); the first launch sets the setting "launched_once".
    void UpdateBallWaiting();
    bool ball_waiting[2] = {false, false};

    KX::VoxelModel* player_models[3] = {nullptr, nullptr, nullptr};
    KX::VoxelModel* extra_models[4] = {nullptr, nullptr, nullptr, nullptr};
    u32 sound_ids[InGameSound_Count] = {};
    KX::SpecialCommand frame_command = 0;
    std::unique_ptr<GameSettingsView> settings_view;  // null without a settings store
    float frame_dt = 0.0f;
    float paddle_mark = 0.0f;  // the first seat's paddle_x at "paddle mark"
    bool pause_key_seen = false;         // the pause key came in this frame
    bool pause_key_seen_before = false;  // ... and in the frame before
    // The display's screen saver is held off: while the match is played
    // (panels and countdown included), not while it is paused.
    void HoldScreenSaver(bool hold);
    bool screen_saver_held = false;
    bool launch_armed[2] = {false, false};
    bool had_substate = false;  // a sub-state was active in the last frame
};

}  // namespace Zubrik
