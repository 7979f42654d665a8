#include "game/match/in_game.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include "engine/app/app_services.h"
#include "engine/app/game_manager.h"
#include "engine/app/input.h"
#include "engine/app/state_layout.h"
#include "engine/foundation/hash.h"
#include "engine/foundation/random.h"
#include "engine/foundation/services.h"
#include "engine/foundation/settings.h"
#include "engine/layout/layout.h"
#include "engine/online/leaderboards.h"
#include "engine/render/display_metrics.h"
#include "engine/render/ral.h"
#include "engine/resources/resources.h"
#include "engine/voxel/voxel_model.h"
#include "game/base/game_settings.h"
#include "game/base/mouse_pointer.h"
#include "game/rules/ball_speed.h"
#include "game/screens/highscores.h"
#include "game/screens/options.h"
#include "game/rules/level_names.h"
#include "game/rules/level_sets.h"
#include "game/rules/levels.h"
#include "game/base/match_options.h"
#include "game/match/hud_pointer.h"
#include "game/match/match_states.h"
#include "game/rules/player_data.h"

namespace Zubrik {

using KX::RAL;

namespace {

const char* const kTriggerNames[10] = {"input_1p_left",  "input_1p_right", "input_1p_up",
                                       "input_1p_down",  "input_1p_laser", "input_2p_left",
                                       "input_2p_right", "input_2p_up",    "input_2p_down",
                                       "input_2p_laser"};
// The pad triggers' names in their descriptions' locale keys
// ("input_pad1_left" ...), in the order of the five triggers of a pad.
const char* const kPadControlNames[5] = {"left", "right", "up", "down", "fire"};
const char* const kPlayerModelNames[3] = {"vxl_player", "vxl_player2", "ball"};
const char* const kExtraModelNames[4] = {"extra_slowdown", "extra_glue", "extra_extend",
                                         "extra_multiball"};

// A plain model standing in for a missing resource: a paddle bar, a ball or
// a capsule in the extra's colour.
KX::VoxelModel* StandInModel(u32 which) {
    KX::VoxelModel* m = new KX::VoxelModel();
    if (which < 2) {
        // Paddle: 12 x 3 x 2 bar with darker ends.
        m->SetSize({12, 3, 2});
        for (u32 z = 0; z < 2; ++z)
            for (u32 y = 0; y < 3; ++y)
                for (u32 x = 0; x < 12; ++x) {
                    const bool end = x < 2 || x > 9;
                    u32 c = which == 0 ? (end ? 0x0050A0u : 0x30C0F0u) : (end ? 0x2020A0u : 0x4040F0u);
                    if (y == 2 && !end)
                        c = which == 0 ? 0x90E8FFu : 0xA0A0FFu;
                    m->Set(x, y, z, c | 0xFF000000u);
                }
        return m;
    }
    if (which == 2) {
        // Ball: a 4 x 4 x 2 disc.
        m->SetSize({4, 4, 2});
        for (u32 z = 0; z < 2; ++z)
            for (u32 y = 0; y < 4; ++y)
                for (u32 x = 0; x < 4; ++x) {
                    const bool corner = (x == 0 || x == 3) && (y == 0 || y == 3);
                    m->Set(x, y, z, corner ? 0u : (x + y < 3 ? 0xFFFFFFFFu : 0xFFC8D8E0u));
                }
        return m;
    }
    static const u32 kColours[4] = {0x40C040u, 0xE0C020u, 0x3080FFu, 0xE04040u};
    m->SetSize({12, 6, 2});
    for (u32 z = 0; z < 2; ++z)
        for (u32 y = 0; y < 6; ++y)
            for (u32 x = 0; x < 12; ++x) {
                const bool round = (x == 0 || x == 11) && (y == 0 || y == 5);
                const bool stripe = y == 2 || y == 3;
                m->Set(x, y, z, round ? 0u : ((stripe ? 0xF0F0F0u : kColours[which - 3]) | 0xFF000000u));
            }
    return m;
}

KX::VoxelModel* TakeModel(const char* name, u32 stand_in) {
    KX::VoxelModel* m = KX::Resources::Access()->ActivateAs<KX::VoxelModel>(
        KX::GenerateHashFromString(name));
    if (m && m->data) {
        m->AddRef();
        return m;
    }
    return StandInModel(stand_in);
}

}  // namespace

void RegisterMatchTriggers(KX::Input& in) {
    for (u32 i = 0; i < 10; ++i) {
        char text[40];
        std::snprintf(text, sizeof(text), "%%%%%s", kTriggerNames[i]);
        in.RegisterInputTrigger(new KX::InputTrigger(i, kTriggerNames[i], text, i < 5 ? 0 : 1));
    }
    for (u32 pad = 0; pad < 4; ++pad)
        for (u32 k = 0; k < 5; ++k) {
            char key[32], text[40];
            std::snprintf(key, sizeof(key), "input_pad%u_%u", pad + 1, k);
            std::snprintf(text, sizeof(text), "%%%%input_pad%u_%s", pad + 1, kPadControlNames[k]);
            in.RegisterInputTrigger(
                new KX::InputTrigger(kTriggerPadBase + pad * 5 + k, key, text, 2 + pad));
        }
}

InGame::InGame() : KX::GameState(StateID_InGame), players(Players::Access()), levels(nullptr) {
    RegisterMatchTriggers(game_manager->input);
    if (settings)
        settings_view = std::make_unique<GameSettingsView>(*settings, &CurrentMatchOptions());
    substates.RegisterState(MakePauseScreen());
    GameOver* over = new GameOver(*this);
    over->substates.RegisterState(new Highscores(false));
    over->substates.RegisterState(MakePauseScreen());
    substates.RegisterState(over);
    for (MatchPanel* panel : std::initializer_list<MatchPanel*>{new Countdown(*this), new WinLose2p(*this), new Win1p(*this)}) {
        panel->purge_mode = 2;
        panel->substates.RegisterState(MakePauseScreen());
        substates.RegisterState(panel);
    }
    TryAgain* again = new TryAgain(*this);
    again->flags |= KX::GameStateFlag_Modal;
    substates.RegisterState(again);
}

Options* InGame::MakePauseScreen() {
    // The pause screen is updated before this state: when it closed in a
    // frame, the same key must not open it again in that frame.
    return new Options(true, [this] {
        pause_just_closed = true;
        paused_flag = false;
        SetVariable("paused", "0");
    });
}

InGame::~InGame() {
    seats.clear();
    ReleaseModels();
}

bool InGame::LoadModels() {
    ReleaseModels();
    player_models[0] = TakeModel(kPlayerModelNames[0], 0);
    player_models[1] = num_players == 2 ? TakeModel(kPlayerModelNames[1], 1) : TakeModel(kPlayerModelNames[0], 0);
    player_models[2] = TakeModel(kPlayerModelNames[2], 2);
    for (u32 k = 0; k < 4; ++k)
        extra_models[k] = TakeModel(kExtraModelNames[k], 3 + k);
    return true;
}

void InGame::ReleaseModels() {
    for (KX::VoxelModel*& m : player_models)
        if (m) {
            m->Release();
            m = nullptr;
        }
    for (KX::VoxelModel*& m : extra_models)
        if (m) {
            m->Release();
            m = nullptr;
        }
}

KX::Resources* InGame::SceneResources() { return KX::Resources::Access(); }

KX::ParticleEffectInstance* InGame::CreateParticleEffect(const char* name) {
    KX::ParticleService* service = game_manager->Services().particles;
    return service ? service->CreateEffect(KX::GenerateHashFromString(name)) : nullptr;
}

PlayerInGame* InGame::Seat(u32 index) { return index < seats.size() ? seats[index].get() : nullptr; }

bool InGame::Enter() {
    // A duel plays the campaign; one player the set chosen in level select.
    levels = LevelSets::Access()->ForMatch(players->num_players == 2 ? 2 : 1);
    DisarmLaunch();
    had_substate = false;
    const MatchOptions& options = CurrentMatchOptions();
    // A match asked for on the command line cannot be played from a missing
    // or sealed catalogue (Levels has said why): the run ends with a failure
    // rather than reporting a level cleared at once.
    if (options.StartsMatch() && !levels->Problem().empty()) {
        game_manager->EndWithFault(kNoLevelsExitStatus);
        return false;
    }
    num_players = players->num_players == 2 ? 2 : 1;
    if (num_players == 2) {
        saved_level = levels->current_level;
        // --play N chooses the duel's first level; otherwise it is random.
        if (options.play_level)
            levels->SetCurrentLevel(options.play_level);
        else
            levels->RandomLevel();
    }
    players->NewGame(true);
    if (!LoadModels())
        return false;
    seats.clear();
    const u32 seed = KX::BuiltInRandomGenerator.Rand();
    for (u32 i = 0; i < num_players; ++i) {
        seats.emplace_back(new PlayerInGame(*this, *players, i));
        seats.back()->SeedExtras(seed);
    }
    // The match's sounds are loaded up front so that playing never reads a file.
    for (u32 i = 0; i < InGameSound_Count; ++i) {
        KX::SoundService* service = game_manager->Services().sound;
        sound_ids[i] = service ? service->ActivateSound(KX::GenerateHashFromString(kInGameSoundNames[i])) : 0;
    }
    LoadStdLayouts("layout_enter_rollo.xml",
                   num_players == 2 ? "layout_ingame_2p.xml" : "layout_ingame_1p.xml",
                   "layout_exit_rollo.xml", nullptr, nullptr);
    ApplySettings();
    ShowMousePointer(false, mouse_in_window);
    players->try_again_requested = false;
    for (auto& s : seats)
        s->TryAgain();
    SetVariable("enable_pause", "1");
    SetVariable("paused", "0");
    ShowLevelNumber();
    ShowControlHints();
    ball_waiting[0] = ball_waiting[1] = false;
    SetVariable("ball_waiting1", "0");
    SetVariable("ball_waiting2", "0");
    SetVariable("launch_hint", "0");
    UpdateLeaderStat();
    level_time = 0.0f;
    levels_won = 0;
    triangle_sums[0] = triangle_sums[1] = 0;
    triangle_max[0] = triangle_max[1] = 0;
    triangle_frames = 0;
    if (num_players == 2)
        substates.ChangeToState(StateID_Countdown);
    HoldScreenSaver(true);
    // The match's song plays under everything, at full volume until a
    // panel's jingle fades it down.
    if (KX::MusicService* music = game_manager->Services().music) {
        const u32 song = music->ActivateMusic(KX::GenerateHashFromString(kMatchSong));
        music->SetMusicVolume(song, 1.0f);
        music->PlayMusic(song);
    }
    return KX::GameState::Enter();
}

void InGame::Exit() {
    if (CurrentMatchOptions().StartsMatch() && !seats.empty()) {
        std::printf("zubrik: match ended at level %u with scores %u and %u, %u rounds to %u\n",
                    levels ? levels->current_level : 0, players->player[0].score,
                    players->player[1].score, static_cast<unsigned>(players->player[0].wins),
                    static_cast<unsigned>(players->player[1].wins));
        if (triangle_frames)
            std::printf("zubrik: triangles per frame: voxels %.0f (max %u), flying voxels %.0f (max %u)\n",
                        static_cast<double>(triangle_sums[0]) / triangle_frames, triangle_max[0],
                        static_cast<double>(triangle_sums[1]) / triangle_frames, triangle_max[1]);
        std::fflush(stdout);
    }
    if (num_players == 2 && levels)
        levels->SetCurrentLevel(saved_level);
    if (KX::MusicService* music = game_manager->Services().music)
        music->StopMusic(KX::GenerateHashFromString(kMatchSong), true);
    KX::GameState::Exit();
    HoldScreenSaver(false);
    ShowMousePointer(true, mouse_in_window);
    seats.clear();
    ReleaseModels();
}

void InGame::ApplySettings() {
    if (!settings_view)
        return;
    const GameSettings& s = settings_view->Get();
    camera_factor = s.camera;
    difficulty = s.difficulty;
    ball_speed = BallSpeed::ForDifficulty(s.difficulty);
    mouse_in_window = s.mouse_in_window;
    mouse_speed = MouseSpeedFor(s.mouse_sensitivity);
}

void InGame::HoldScreenSaver(bool hold) {
    if (hold == screen_saver_held)
        return;
    screen_saver_held = hold;
    KX::EnableScreenSaver(!hold);
}

void InGame::OnSettingsLoaded() { players->achievement_info.FromSettings(); }

void InGame::OnSettingsSave() { players->achievement_info.ToSettings(); }

void InGame::SetVariable(const char* name, const char* value) {
    if (KX::StateLayout* l = GetLayout(KX::GameStateLayout_Normal))
        l->SetVariable(name, value);
}

bool InGame::RunPaddleCommand(const std::string& command, std::string& error) {
    // Less than this (field units) is not a move: the paddle's own jitter.
    constexpr float kPaddleMoveMin = 0.5f;
    if (seats.empty()) {
        error = "no paddle: the match has no seat";
        return false;
    }
    const float x = seats[0]->paddle_x;
    if (command == "paddle mark") {
        paddle_mark = x;
        return true;
    }
    const bool left = command == "paddle moved left";
    if (!left && command != "paddle moved right") {
        error = "the match knows \"paddle mark\", \"paddle moved left\" and \"paddle moved right\"";
        return false;
    }
    const float moved = x - paddle_mark;
    if (left ? moved < -kPaddleMoveMin : moved > kPaddleMoveMin)
        return true;
    char text[96];
    std::snprintf(text, sizeof(text), "the paddle did not move %s: from %.2f to %.2f", left ? "left" : "right",
                  static_cast<double>(paddle_mark), static_cast<double>(x));
    error = text;
    return false;
}

bool InGame::RunScriptCommand(const std::string& command, std::string& error) {
    if (command.compare(0, 7, "paddle ") == 0)
        return RunPaddleCommand(command, error);
    if (command == "leave") {
        // As the pause screen's quit button does.
        game_manager->ChangeToState(StateID_Title);
        return true;
    }
    char verb[16] = {0};
    unsigned count = 0;
    char extra = 0;
    if (std::sscanf(command.c_str(), "%15s %u %c", verb, &count, &extra) != 2 || std::strcmp(verb, "burst") != 0 ||
        count == 0 || count > Level::kColumns * Level::kRows) {
        error = "the match knows \"burst N\" (N from 1 to " + std::to_string(Level::kColumns * Level::kRows) +
                "), \"leave\" and \"paddle ...\"";
        return false;
    }
    for (auto& s : seats)
        s->Burst(count);
    return true;
}

void InGame::ChangeToSubState(int id) { substates.ChangeToState(id); }

void InGame::PlaySound(u32 seat, u32 sound) {
    KX::SoundService* service = game_manager->Services().sound;
    if (!service || sound >= InGameSound_Count)
        return;
    // In the duel each seat is heard from its own side.
    if (num_players == 2)
        service->PlaySoundAt(sound_ids[sound], KX::Vector3D<float>(seat == 0 ? -0.5f : 0.5f, 0.0f, 0.3f));
    else
        service->PlaySound(sound_ids[sound]);
}

void InGame::StopSound(u32 seat, u32 sound) {
    KX::SoundService* service = game_manager->Services().sound;
    if (!service || sound >= InGameSound_Count)
        return;
    // Stopping stops every voice of the sound: it keeps playing while the
    // other seat's laser still needs it.
    if (const PlayerInGame* other = Seat(seat ^ 1u)) {
        const Laser& l = other->laser;
        if (l.On() && !other->laser_sfx_stopped &&
            ((sound == InGameSound_LaserOn && !l.hitting_solid) ||
             (sound == InGameSound_LaserSolid && l.hitting_solid)))
            return;
    }
    service->StopSound(sound_ids[sound]);
}

SeatControls InGame::Controls(u32 seat) {
    SeatControls c;
    if (!input)
        return c;
    auto on = [this](u32 id) { return input->IsTriggered(id); };
    // The keys of both players steer the one player; in the duel each seat
    // has its own keys, and pads 1 and 3 belong to seat 0, 2 and 4 to seat 1.
    for (u32 group = 0; group < 2; ++group) {
        if (num_players == 2 && group != seat)
            continue;
        const u32 b = group * 5;
        c.left |= on(b + 0);
        c.right |= on(b + 1);
        c.up |= on(b + 2);
        c.down |= on(b + 3);
        c.fire |= on(b + 4);
    }
    for (u32 pad = 0; pad < 4; ++pad) {
        if (num_players == 2 && (pad & 1) != seat)
            continue;
        const u32 b = kTriggerPadBase + pad * 5;
        c.left |= on(b + 0);
        c.right |= on(b + 1);
        c.up |= on(b + 2);
        c.down |= on(b + 3);
        c.fire |= on(b + 4);
    }
    if (num_players == 2) {
        // The duel's fields are turned: the pad's and keys' left/right also
        // steer along the paddle.
        c.up |= seat == 0 ? c.left : c.right;
        c.down |= seat == 0 ? c.right : c.left;
    }
    // The captured pointer steers seat 0; a button releases and fires, also
    // when it was pressed and let go within one frame.
    if (seat == 0 && RAL::GetMousePointerMode() == RAL::Pointer_Captured) {
        if (KX::TouchHandler* h = input->GetByID(static_cast<unsigned>(-1)))
            if (h->events > 0)
                c.mouse_motion = num_players == 2 ? h->history[KX::TouchPhase_Relative][0].y * 1.4f
                                                  : h->history[KX::TouchPhase_Relative][0].x;
        for (unsigned button = 1; button <= 2; ++button)
            if (KX::TouchHandler* h = input->GetByID(button))
                if (h->active || h->presses > 0) {
                    c.fire = true;
                    c.release = true;
                }
    }
    // Space and Return (the okay command, which nothing else takes during
    // play) launch the one player's ball.
    if (num_players == 1 && frame_command == KX::SpecialCommand_Okay)
        c.release = true;
    return ArmedControls(seat, c);
}

SeatControls InGame::ArmedControls(u32 seat, SeatControls c) {
    if (seat >= 2 || launch_armed[seat])
        return c;
    // A press still held from the screen before (the one that started the
    // level or closed a panel) neither launches nor fires: the control
    // counts again once it was let go.
    if (!c.fire && !c.release)
        launch_armed[seat] = true;
    c.fire = c.release = false;
    return c;
}

void InGame::DisarmLaunch() { launch_armed[0] = launch_armed[1] = false; }

void InGame::NextLevelRequested() {
    if (substates.Current() || substates.Next())
        return;
    if (num_players == 2) {
        levels->RandomLevel();
        const u32 seed = KX::BuiltInRandomGenerator.Rand();
        for (auto& s : seats)
            s->SeedExtras(seed);
        substates.ChangeToState(StateID_TryAgain);
        return;
    }
    if (levels->SetCurrentLevel(levels->current_level + 1)) {
        substates.ChangeToState(StateID_TryAgain);
        return;
    }
    if (CurrentMatchOptions().StartsMatch()) {
        std::printf("zubrik: every level cleared\n");
        std::fflush(stdout);
    }
    game_manager->ChangeToState(StateID_Finish);
}

void InGame::LevelWon() {
    const MatchOptions& options = CurrentMatchOptions();
    if (!options.StartsMatch() || seats.empty())
        return;
    ++levels_won;
    if (num_players == 2) {
        const Players& p = *players;
        std::printf("zubrik: round won by player %u, %d : %d\n", p.winner == &p.player[1] ? 2u : 1u,
                    p.player[0].wins, p.player[1].wins);
    } else {
        const PlayerInGame& seat = *seats[0];
        std::printf(
            "zubrik: level %u cleared in %.1f s, lives lost %u, longest without a target %.1f s, score %u\n",
            levels ? levels->current_level : 0, level_time, seat.lives_lost, seat.longest_idle,
            seat.player->score);
    }
    std::fflush(stdout);
    if (options.max_levels && levels_won >= options.max_levels)
        game_manager->Exit(false);
}

void InGame::TryAgainAll() {
    level_time = 0.0f;
    ShowMousePointer(false, mouse_in_window);
    players->try_again_requested = false;
    DisarmLaunch();
    for (auto& s : seats)
        s->TryAgain();
    ShowLevelNumber();
    ShowControlHints();
}

void InGame::ShowLevelNumber() {
    char text[16];
    std::snprintf(text, sizeof(text), "%u", levels ? levels->current_level : 1u);
    SetVariable("level", text);
    // The opening shutter shows the level, or the duel's first round.
    if (KX::StateLayout* shutter = GetLayout(KX::GameStateLayout_Enter)) {
        shutter->SetVariable("number", num_players == 2 ? "1" : text);
        shutter->SetVariable("players", num_players == 2 ? "2" : "1");
        shutter->SetVariable("level_name", CurrentLevelName().c_str());
    }
}

bool InGame::PointerOnHudButton() {
    int x = 0, y = 0;
    if (!RAL::GetPointerPosition(x, y))
        return false;
    KX::Layout* hud = dynamic_cast<KX::Layout*>(GetLayout(KX::GameStateLayout_Normal));
    return hud && HudButtonAt(*hud, x, y);
}

std::string InGame::CurrentLevelName() const {
    return LevelName(levels, levels ? levels->current_level : 0u, game_manager->Services().locale);
}

namespace {

// `pattern` with each "%s" replaced by the next of `args` (missing ones
// by nothing); any other character, "%" included, is copied as it is, so a
// translated text can never act as a format.
std::string FillIn(const char* pattern, std::initializer_list<const char*> args) {
    std::string out;
    auto next = args.begin();
    for (const char* p = pattern; *p; ++p) {
        if (p[0] == '%' && p[1] == 's') {
            if (next != args.end())
                out += *next++;
            ++p;
            continue;
        }
        out += *p;
    }
    return out;
}

}  // namespace

void InGame::ShowControlHints() {
    // The keys each seat is bound to now, as the key configuration names
    // them, in the texts of the current language.
    KX::LocaleService* locale = game_manager->Services().locale;
    if (!locale)
        return;
    auto key = [this](u32 id) -> const char* {
        const KX::InputTrigger* t = input ? input->GetInputTriggerByID(id) : nullptr;
        return t && t->mapping.text[0] ? t->mapping.text : "-";
    };
    if (num_players == 1) {
        SetVariable("hint_launch", locale->GetByNameDirect("hint_launch").c_str());
        const std::string laser = FillIn(locale->GetByNameDirect("hint_laser").c_str(), {key(4)});
        SetVariable("hint_laser", laser.c_str());
        return;
    }
    // The duel's fields are turned: up and down move the paddle.
    for (u32 seat = 0; seat < 2; ++seat) {
        const u32 base = seat * 5;
        const std::string keys = FillIn(locale->GetByNameDirect("hint_duel_keys").c_str(),
                                        {key(base + 2), key(base + 3), key(base + 4)});
        SetVariable(seat == 0 ? "hint_keys1" : "hint_keys2", keys.c_str());
    }
}

void InGame::UpdateBallWaiting() {
    // "ball_waiting1"/"2": the seat's ball rests on the paddle before its
    // launch, which is when the HUD shows how to launch it; "launch_hint"
    // the same for the one player until the first launch ever.
    for (u32 i = 0; i < seats.size() && i < 2; ++i) {
        const PlayerInGame& s = *seats[i];
        const bool waiting = !s.player->dead && !s.balls_released && s.balls[0].active && s.balls[0].glued;
        if (waiting == ball_waiting[i])
            continue;
        ball_waiting[i] = waiting;
        SetVariable(i == 0 ? "ball_waiting1" : "ball_waiting2", waiting ? "1" : "0");
        if (num_players != 1)
            continue;
        if (!waiting && s.balls_released && settings)
            settings->Set("launched_once", true);
        const bool hint = waiting && !(settings && KX::SettingToBool(settings->Get("launched_once").c_str()));
        SetVariable("launch_hint", hint ? "1" : "0");
    }
}

void InGame::UpdateLeaderStat() {
    if (num_players != 2 || seats.size() < 2)
        return;
    const u32 a = seats[0]->NormalBricksRemaining();
    const u32 b = seats[1]->NormalBricksRemaining();
    const int d = static_cast<int>(b) - static_cast<int>(a);
    float pressure[2] = {0.0f, 0.0f};
    // "rank1"/"rank2": 1 leads, 2 trails, 0 even; "pos1"/"pos2" the texts.
    const char* rank[2] = {"0", "0"};
    if (d > 0) {
        rank[0] = "1";
        rank[1] = "2";
        pressure[1] = 1.0f - static_cast<float>(a) / (b + 1);
    } else if (d < 0) {
        rank[0] = "2";
        rank[1] = "1";
        pressure[0] = 1.0f - static_cast<float>(b) / (a + 1);
    }
    KX::LocaleService* locale = game_manager->Services().locale;
    for (u32 i = 0; i < 2; ++i) {
        SetVariable(i == 0 ? "rank1" : "rank2", rank[i]);
        const char* key = rank[i][0] == '1' ? "hud_rank_first" : rank[i][0] == '2' ? "hud_rank_second" : "hud_rank_even";
        SetVariable(i == 0 ? "pos1" : "pos2", locale ? locale->GetByNameDirect(key).c_str() : "");
    }
    // A close race is one that is under way: both have cleared a quarter of
    // their bricks and are fewer than six apart.
    const auto under_way = [](const PlayerInGame& s) {
        const u32 total = s.level.normal_total;
        return total > 0 && 4 * (total - s.NormalBricksRemaining()) >= total;
    };
    const bool close = std::abs(d) < 6 && under_way(*seats[0]) && under_way(*seats[1]);
    SetVariable("close_race", close ? "1" : "0");
    for (u32 i = 0; i < 2; ++i)
        seats[i]->background.Update(frame_dt, pressure[i]);
}

void InGame::Update(float dt) {
    frame_dt = dt;
    frame_command = input ? input->GetCommand() : 0;
    // The pause screen is updated before this state; when it closed in this
    // frame, the same key must not open it again.
    const bool pause_closed = pause_just_closed;
    pause_just_closed = false;
    KX::GameState::Update(dt);
    // The oldest earned achievement is announced once the HUD is free.
    if (KX::Leaderboards* boards = dynamic_cast<KX::Leaderboards*>(game_manager->Services().leaderboards))
        boards->TriggerAchievementMessages();
    if (players->try_again_requested) {
        TryAgainAll();
        UpdateLeaderStat();
        return;
    }
    GameState* active = ActiveSubState();
    GameState* deepest = GetCurrentSubStateDeep();
    if ((active != nullptr) != had_substate) {
        DisarmLaunch();
        // The language or the keys may have changed in the pause screen.
        if (!active)
            ShowControlHints();
    }
    had_substate = active != nullptr;
    HoldScreenSaver(!(deepest && deepest->id == StateID_Pause));
    // The HUD's pause button counts as the pause key.
    const bool pause_clicked = TakeLayoutClick(GetLayout(KX::GameStateLayout_Normal), "pause_click");
    // Not while the match is being left: the pause would hold the closing
    // shutter still.
    const bool leaving = game_manager->states.ChangePending();
    // The pause opens over the match and over each of its panels that has
    // one registered (all but the level shutter); a panel that took Esc
    // for one of its buttons has consumed the command by now.
    const bool pause_pressed = pause_key_seen && !pause_key_seen_before;
    pause_key_seen_before = pause_key_seen;
    pause_key_seen = false;
    const bool pause_wanted = frame_command == KX::SpecialCommand_Cancel ||
                              frame_command == KX::SpecialCommand_Pause || pause_pressed || pause_clicked;
    const bool pause_possible =
        !deepest || (deepest->id != StateID_Pause && deepest->substates.FindState(StateID_Pause));
    if (pause_wanted && pause_possible && !pause_closed && !leaving) {
        paused_flag = true;
        SetVariable("paused", "1");
        // The pause holds this state's layouts still: an opening shutter
        // would cover the pause screen, so it is put away at once.
        if (KX::StateLayout* shutter = GetLayout(KX::GameStateLayout_Enter))
            shutter->SetVariable("finished", "1");
        PushSubState(StateID_Pause);
        ShowMousePointer(true, mouse_in_window);
        return;
    }
    if (!active) {
        // Captured while it steers, shown over the HUD's buttons so that
        // they can be clicked (before the seats read this frame's buttons).
        ShowMousePointer(PointerOnHudButton(), mouse_in_window);
        static_triangles = dynamic_triangles = 0;
        for (auto& s : seats)
            s->Update(dt, static_triangles, dynamic_triangles);
        level_time += dt;
        triangle_sums[0] += static_triangles;
        triangle_sums[1] += dynamic_triangles;
        triangle_max[0] = static_triangles > triangle_max[0] ? static_triangles : triangle_max[0];
        triangle_max[1] = dynamic_triangles > triangle_max[1] ? dynamic_triangles : triangle_max[1];
        ++triangle_frames;
        UpdateLeaderStat();
        UpdateBallWaiting();
        if (num_players == 1 && !seats.empty() && seats[0]->player->dead && seats[0]->player->lives <= 0) {
            substates.ChangeToState(StateID_GameOver);
            ShowMousePointer(true, mouse_in_window);
        }
    } else {
        for (auto& s : seats)
            s->ForceStopLaserSfx();
        const int id = deepest ? deepest->id : -1;
        if (id == StateID_Pause) {
            ApplySettings();
        } else if (id == StateID_Win1p || id == StateID_WinLose2p) {
            ShowMousePointer(true, mouse_in_window);
            u32 a = 0, b = 0;
            for (auto& s : seats)
                s->Update(dt, a, b);
        }
    }
    if (dt > 0.0f)
        fps += (1.0f / dt - fps) * 0.1f;
    char text[64];
    std::snprintf(text, sizeof(text), "%.0f\n%u\n%u", fps, static_triangles, dynamic_triangles);
    SetVariable("fps", text);
}

bool InGame::FilterSpecialCommand(KX::SpecialCommand& command) {
    // A panel's layout takes the frame's command in its update, before this
    // state's: the pause key is noted on its way in (held, it comes every
    // frame; Update takes only its first).
    if (command == KX::SpecialCommand_Pause)
        pause_key_seen = true;
    return false;
}

void InGame::Sleep() {
    if (!(GetCurrentSubStateDeep() && GetCurrentSubStateDeep()->id == StateID_TryAgain) &&
        !ActiveSubState())
        PushSubState(StateID_Pause);
    paused_flag = true;
    for (auto& s : seats)
        s->Sleep();
    KX::GameState::Sleep();
}

void InGame::Render() {
    DrawFields();
    // The head-up display and the panels are the layouts of this state and
    // its sub-states, drawn over the fields.
    KX::GameState::Render();
}

void InGame::ClearView(const PlayerInGame& seat, int x0, int width, int height) {
    // The clear honours the scissor test, which the panels drawn last frame
    // may have left on. The views together cover the window, so a lone
    // seat's clear is whole and a duel's two halves are cut with a scissor.
    if (num_players == 2) {
        RAL::ScissorScreen(x0, 0, width, height);
        RAL::EnableRenderFlag(RAL::RenderFlag_ScissorTest);
    } else {
        RAL::DisableRenderFlag(RAL::RenderFlag_ScissorTest);
    }
    RAL::ApplyCurrentStates();
    float rgb[3];
    seat.ViewColour(rgb);
    RAL::ClearColor4f(rgb[0], rgb[1], rgb[2], 1.0f);
    RAL::Clear(RAL::Clear_Color | RAL::Clear_Depth);
    RAL::DisableRenderFlag(RAL::RenderFlag_ScissorTest);
}

void InGame::DrawFields() {
    const int w = game_manager->DrawableWidth();
    const int h = game_manager->DrawableHeight();
    for (u32 i = 0; i < seats.size(); ++i) {
        const int x0 = num_players == 2 ? static_cast<int>(i) * w / 2 : 0;
        const int vw = num_players == 2 ? (i == 0 ? w / 2 : w - w / 2) : w;
        ClearView(*seats[i], x0, vw, h);
        RAL::Viewport(x0, 0, vw, h);
        RAL::MatrixMode(RAL::Matrix_Projection);
        RAL::PushMatrix();
        RAL::LoadIdentity();
        RAL::Perspective(static_cast<float>(vw), static_cast<float>(h), 52.5f, 1.0f, 100.0f, 0.0f);
        // The field fits the view's narrower side.
        const float aspect = static_cast<float>(vw) / h;
        const float fit = num_players == 2 ? (aspect < 0.75f ? aspect / 0.75f : 1.0f)
                                           : (aspect < 1.0f ? aspect : 1.0f);
        RAL::Scale3f(fit, fit, 1.0f);
        RAL::TranslateZf(-32.0f);
        RAL::Scalef(num_players == 2 ? 0.62f : 0.8f);
        RAL::MatrixMode(RAL::Matrix_ModelView);
        RAL::DisableRenderFlag(RAL::RenderFlag_Blend);
        seats[i]->Render(num_players == 2);
        RAL::MatrixMode(RAL::Matrix_Projection);
        RAL::PopMatrix();
        RAL::MatrixMode(RAL::Matrix_ModelView);
    }
    // The layouts are drawn, and the pointer is mapped, in the frame's
    // viewport, which is not the whole window when its shape is uncommon.
    KX::RestoreViewport();
}

}  // namespace Zubrik
