// Program entry: reads the command line, opens the platform services, builds
// the engine and the game, opens the window and runs the main loop; then
// shuts everything down in reverse order. The work itself lives in the engine
// (engine/app), the window layer (platform/) and the game (game/).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/game_manager.h"
#include "engine/app/game_state.h"
#include "engine/app/game_window_client.h"
#include "engine/audio/audio_resources.h"
#include "engine/audio/music_manager.h"
#include "engine/audio/sound_manager.h"
#include "engine/effects/effects_resources.h"
#include "engine/effects/particle_manager.h"
#include "engine/foundation/clock.h"
#include "engine/foundation/parse_number.h"
#include "engine/foundation/path_builder.h"
#include "engine/foundation/random.h"
#include "engine/foundation/settings.h"
#include "engine/layout/layout_loader.h"
#include "engine/layout/tutorials.h"
#include "engine/locale/locale_manager.h"
#include "engine/online/leaderboards.h"
#include "engine/online/update_check.h"
#include "engine/render/gl_timing.h"
#include "engine/render/image_encode.h"
#include "engine/render/ral.h"
#include "engine/resources/render_resources.h"
#include "engine/resources/resources.h"
#include "engine/voxel/voxel_model.h"
#include "game/setup/engine_hooks.h"
#include "game/match/bot.h"
#include "game/base/game_info.h"
#include "game/match/in_game.h"
#include "game/base/match_options.h"
#include "game/setup/register_states.h"
#include "game/setup/script_checks.h"
#include "platform/alert.h"
#include "platform/frame_pacer.h"
#include "platform/frame_stats.h"
#include "platform/gl_binding.h"
#include "platform/os4_window.h"
#include "platform/platform_services.h"
#include "platform/script_runner.h"
#include "platform/startup_options.h"

namespace {

// The entry's own options, after the window layer's five start-up options.
enum EntryOption {
    EntryOption_Script = 0,
    EntryOption_Seed,
    EntryOption_FixedStep,
    EntryOption_Frames,
    EntryOption_Stats,
    EntryOption_TestStates,
    EntryOption_Play,
    EntryOption_Players,
    EntryOption_Difficulty,
    EntryOption_Bot,
    EntryOption_Record,
    EntryOption_Levels,
    EntryOption_FpsLimit,
    EntryOption_DrawEvery,
};

constexpr KX::CommandLineGroup kPlaying = KX::CommandLineGroup_Playing;
constexpr KX::CommandLineGroup kUnattended = KX::CommandLineGroup_Unattended;
constexpr KX::CommandLineGroup kTroubleshooting = KX::CommandLineGroup_Troubleshooting;

const KX::CommandLineOption kEntryOptions[] = {
    {"script", KX::CommandLineValue_Required, "FILE", nullptr,
     "run the commands of FILE against the game (see docs/scripting.md)", kUnattended},
    {"seed", KX::CommandLineValue_Required, "N", nullptr,
     "seed the random generators with N instead of the clock", kUnattended},
    {"fixed-step", KX::CommandLineValue_None, nullptr, nullptr,
     "give every frame exactly 1/60 s (reproducible runs)", kUnattended},
    {"frames", KX::CommandLineValue_Required, "N", nullptr, "stop after N frames", kUnattended},
    {"stats", KX::CommandLineValue_None, nullptr, nullptr,
     "print frame-time statistics on one line at exit", kTroubleshooting},
    {"test-states", KX::CommandLineValue_None, nullptr, nullptr,
     "run the test screens instead of the game (for scripted tests)", kUnattended},
    {"play", KX::CommandLineValue_Required, "N", nullptr,
     "start a one-player match at level N (its score is kept out of the tables)", kPlaying},
    {"players", KX::CommandLineValue_Required, "N", nullptr,
     "with 2: start a two-player duel (on a random level, or on level N of --play)", kPlaying},
    {"difficulty", KX::CommandLineValue_Required, "D", nullptr,
     "play on difficulty 0 (easy), 1 (normal) or 2 (hard)", kPlaying},
    {"bot", KX::CommandLineValue_None, nullptr, nullptr,
     "let the built-in player steer every seat", kUnattended},
    {"record", KX::CommandLineValue_Required, "FILE", nullptr,
     "write the run's input as a script that --script replays (implies --fixed-step)", kUnattended},
    {"levels", KX::CommandLineValue_Required, "N", nullptr,
     "end the run after N levels were cleared", kUnattended},
    {"fps-limit", KX::CommandLineValue_Required, "N", nullptr,
     "keep at most N frames per second (0: unlimited; default: the display's rate when it has "
     "no vertical sync)", kTroubleshooting},
    {"draw-every", KX::CommandLineValue_Required, "N", nullptr,
     "draw and present only every Nth frame; the game still runs every frame (fast bot runs)", kUnattended},
};

// The largest frame-rate limit the option and the setting take (frames per
// second), and the largest level number and level count of --play/--levels.
constexpr unsigned long kMaxFpsLimit = 1000;
constexpr unsigned long kMaxLevelNumber = 9999;
constexpr unsigned long kMaxDrawEvery = 1000;

// Setting with the frame-rate limit: empty for the automatic choice, else a
// number of frames per second (0: unlimited). The option overrides it.
const char kFpsLimitSetting[] = "fps_limit";

struct EntryArguments {
    std::string script_file;
    bool has_seed = false;
    unsigned seed = 0;
    bool fixed_step = false;
    unsigned long frames = 0;  // 0: no limit
    bool stats = false;
    bool test_states = false;
    int fps_limit = -1;  // -1: not given
    unsigned long draw_every = 1;
    // The options a recording's replay needs, as the recorder writes them.
    std::string replay_options;
};

// Writes the input of a run as a script: the key changes of each frame with
// the waits between them, so that --script replays the run frame by frame.
class ScriptRecorder {
public:
    void Frame(const std::string& lines) {
        if (!lines.empty()) {
            if (pending_waits)
                text += "wait " + std::to_string(pending_waits) + "\n";
            pending_waits = 0;
            text += lines;
        }
        ++pending_waits;
    }
    bool Write(const std::string& path, const std::string& replay_options) {
        std::string out = "# Recorded by zubrik. Replay with:\n#   zubrik --script " + path +
                          replay_options + "\n" + text;
        // The run ended after the last frame's input took effect.
        if (pending_waits > 1)
            out += "wait " + std::to_string(pending_waits - 1) + "\n";
        out += "quit\n";
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f)
            return false;
        const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
        return std::fclose(f) == 0 && ok;
    }

private:
    std::string text;
    unsigned pending_waits = 0;
};

// Runs script lines made during the run (the bot's key changes) in this
// frame, through the same event path as a script file.
void RunLiveLines(const std::string& lines, OS4Window& window, KX::ScriptHost& host) {
    KX::Script live;
    live.file = "bot";
    std::string error;
    if (lines.empty() || !KX::ParseScript(lines, live, error))
        return;
    KX::ScriptRunner runner(live, window, host);
    runner.BeforeEvents();
}

int UsageError(const std::string& what) {
    std::fprintf(stderr, "zubrik: %s\nTry 'zubrik --help' for more information.\n", what.c_str());
    return 2;
}

// The "fps_limit" setting as a rate, or -1 when it is empty or not a number
// of frames per second.
int FpsLimitSetting() {
    unsigned long value = 0;
    const KX::TString& text = KX::Settings::Access()->Get(kFpsLimitSetting);
    if (!KX::ParseUnsigned(text.c_str(), kMaxFpsLimit, value))
        return -1;
    return static_cast<int>(value);
}

// Answers the expect-… commands of a script from the game manager.
class GameScriptHost : public KX::ScriptHost {
public:
    // OpenGL has fewer kinds of error than this; the bound keeps a broken
    // context from holding the frame.
    static constexpr int kMaxGLErrorReads = 16;
    explicit GameScriptHost(KX::GameManager& gm) : game_manager(gm) {}
    int CurrentStateID() override {
        KX::GameState* s = game_manager.CurrentState();
        return s ? s->id : -1;
    }
    int DeepestStateID() override {
        KX::GameState* s = game_manager.DeepestState();
        return s ? s->id : -1;
    }
    std::string LayoutVariable(const std::string& name) override {
        KX::GameState* s = game_manager.DeepestState();
        KX::Layout* layout = s ? dynamic_cast<KX::Layout*>(s->GetLayout(KX::GameStateLayout_Normal)) : nullptr;
        return layout ? std::string(layout->FindVariable(name.c_str())->text.c_str()) : std::string();
    }
    unsigned TakeGLError() override {
        // OpenGL keeps one flag per kind of error: read them all.
        unsigned first = 0;
        for (int i = 0; i < kMaxGLErrorReads; ++i) {
            const unsigned e = KX::RAL::GetError();
            if (e == 0)
                break;
            if (first == 0)
                first = e;
        }
        return first;
    }
    bool GameCommand(const std::string& command, std::string& error) override {
        if (command == "gl-check")
            return NoGLError(error);
        bool known = false;
        const bool passed = Zubrik::RunScriptCheck(command, game_manager, known, error);
        if (known)
            return passed;
        Zubrik::InGame* match = dynamic_cast<Zubrik::InGame*>(game_manager.CurrentState());
        if (!match) {
            error = "no match is being played";
            return false;
        }
        return match->RunScriptCommand(command, error);
    }
    bool SavePNG(const std::string& path, const unsigned char* rgba, int width, int height) override {
        if (!rgba || width <= 0 || height <= 0)
            return false;
        std::vector<KX::u32> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
        std::memcpy(pixels.data(), rgba, pixels.size() * sizeof(KX::u32));
        return KX::SavePNG(path.c_str(), pixels.data(), static_cast<KX::u32>(width),
                           static_cast<KX::u32>(height));
    }

private:
    // "gl-check": fails when OpenGL recorded an error since the last check
    // (each error flag is reported and cleared).
    static bool NoGLError(std::string& error) {
        bool clean = true;
        for (int i = 0; i < 16; ++i) {
            const KX::u32 code = KX::RAL::GetError();
            if (code == 0)
                break;
            char text[48];
            std::snprintf(text, sizeof(text), "%sOpenGL error 0x%04x", clean ? "" : ", ", code);
            error += text;
            clean = false;
        }
        return clean;
    }
    KX::GameManager& game_manager;
};

// Reads one number option: a decimal number from `min` to `max`; otherwise
// `error` gets "option '--NAME' needs `what`, not 'VALUE'".
bool ReadNumber(const KX::CommandLineArgument& a, const char* name, unsigned long min, unsigned long max,
                const char* what, unsigned long& out, std::string& error) {
    if (KX::ParseUnsigned(a.value.c_str(), max, out) && out >= min)
        return true;
    error = std::string("option '--") + name + "' needs " + what + ", not '" + a.value + "'";
    return false;
}

// Applies one of the entry's own options; false with `error` set when its
// value is not acceptable.
bool ApplyEntryOption(EntryOption option, const KX::CommandLineArgument& a, EntryArguments& args,
                      Zubrik::MatchOptions& match, std::string& error) {
    unsigned long n = 0;
    switch (option) {
    case EntryOption_Script:
        if (a.value.empty())
            error = "option '--script' needs a file name";
        args.script_file = a.value;
        return error.empty();
    case EntryOption_Seed:
        if (!ReadNumber(a, "seed", 0, 0xFFFFFFFFul, "a number from 0 to 4294967295", n, error))
            return false;
        args.has_seed = true;
        args.seed = static_cast<unsigned>(n);
        return true;
    case EntryOption_FixedStep: args.fixed_step = true; return true;
    case EntryOption_Frames:
        if (!ReadNumber(a, "frames", 1, 0xFFFFFFFFul, "a number of frames above 0", n, error))
            return false;
        args.frames = n;
        return true;
    case EntryOption_Stats: args.stats = true; return true;
    case EntryOption_TestStates: args.test_states = true; return true;
    case EntryOption_Play:
        if (!ReadNumber(a, "play", 1, kMaxLevelNumber, "a level number from 1", n, error))
            return false;
        match.play_level = static_cast<unsigned>(n);
        args.replay_options += " --play " + a.value;
        return true;
    case EntryOption_Players:
        if (!ReadNumber(a, "players", 1, 2, "1 or 2", n, error))
            return false;
        match.players = static_cast<unsigned>(n);
        args.replay_options += " --players " + a.value;
        return true;
    case EntryOption_Difficulty:
        if (!ReadNumber(a, "difficulty", 0, 2, "0, 1 or 2", n, error))
            return false;
        match.difficulty = static_cast<int>(n);
        args.replay_options += " --difficulty " + a.value;
        return true;
    case EntryOption_Bot: match.bot = true; return true;
    case EntryOption_Record: match.record_file = a.value; return true;
    case EntryOption_Levels:
        if (!ReadNumber(a, "levels", 1, kMaxLevelNumber, "a number above 0", n, error))
            return false;
        match.max_levels = static_cast<unsigned>(n);
        args.replay_options += " --levels " + a.value;
        return true;
    case EntryOption_FpsLimit:
        if (!ReadNumber(a, "fps-limit", 0, kMaxFpsLimit, "a number of frames per second from 0 to 1000", n, error))
            return false;
        args.fps_limit = static_cast<int>(n);
        return true;
    case EntryOption_DrawEvery:
        if (!ReadNumber(a, "draw-every", 1, kMaxDrawEvery, "a number of frames from 1 to 1000", n, error))
            return false;
        args.draw_every = n;
        return true;
    }
    return true;
}

// Parses the command line into `args` and the match options. Returns -1 to
// go on, or the exit status after "--help", "--version" or a usage error
// (whose text it has printed).
int ParseArguments(int argc, char** argv, EntryArguments& args, Zubrik::MatchOptions& match) {
    std::vector<KX::CommandLineOption> table = KX::StartupOptionTable();
    const std::size_t first_entry_option = table.size();
    table.insert(table.end(), std::begin(kEntryOptions), std::end(kEntryOptions));
    const KX::CommandLineParse parse = KX::ParseCommandLine(argc, argv, table, "zubrik", ZUBRIK_VERSION);
    if (parse.outcome != KX::CommandLineOutcome_Run) {
        std::fputs(parse.text.c_str(), parse.outcome == KX::CommandLineOutcome_Exit ? stdout : stderr);
        return parse.exit_status;
    }
    for (const KX::CommandLineArgument& a : parse.arguments) {
        if (a.option < first_entry_option)
            continue;  // the window layer reads its own options
        std::string error;
        if (!ApplyEntryOption(static_cast<EntryOption>(a.option - first_entry_option), a, args, match, error))
            return UsageError(error);
    }
    // A recorded run must replay the same: fixed steps from a known seed.
    if (!match.record_file.empty()) {
        args.fixed_step = true;
        if (!args.has_seed) {
            args.has_seed = true;
            args.seed = static_cast<unsigned>(KX::GetTimeSinceBoot() * 1000.0) | 1u;
        }
    }
    if (args.has_seed)
        args.replay_options += " --seed " + std::to_string(args.seed ? args.seed : 1);
    if (args.fixed_step)
        args.replay_options += " --fixed-step";
    return -1;
}

// A run nobody watches (platform/alert.h): scripted, recorded, bot-played,
// stepped or counted runs, and runs on a display without an owner (a bare
// test display). Its messages go to standard error with their default
// answers instead of waiting for a click. Needs the platform services (it
// asks the display).
bool IsUnattendedRun(const EntryArguments& args, const Zubrik::MatchOptions& match) {
    KX::RunFacts facts;
    facts.script = !args.script_file.empty();
    facts.counted_frames = args.frames != 0;
    facts.fixed_step = args.fixed_step;
    facts.bot = match.bot;
    facts.recording = !match.record_file.empty();
    facts.display_has_owner = KX::DisplayHasOwner();
    return KX::IsUnattendedRun(facts);
}

// The engine's services the game manager reaches through its service table;
// the entry owns them. Constructed after the game manager.
struct EngineServices {
    explicit EngineServices(KX::GameManager& gm)
        : sound_manager(gm.resources), music_manager(gm.resources), particle_manager(gm.resources),
          leaderboards(KX::Settings::Access()), update_check(KX::Settings::Access()) {}
    KX::SoundManager sound_manager;
    KX::MusicManager music_manager;
    KX::ParticleManager particle_manager;
    KX::Leaderboards leaderboards;
    KX::UpdaterInterface update_check;
    KX::AppServices table;
};

// Every subsystem registers the resource types it builds; the registry reads
// "res.xml" once the window reports its size (SetDisplay).
void RegisterResourceTypes(KX::Resources& resources) {
    KX::RegisterRenderResources(resources);
    KX::RegisterMusicResources(resources);
    KX::RegisterVoxelResources(resources);
    KX::RegisterAudioResources(resources);
    KX::RegisterEffectResources(resources);
}

// Audio, particle effects, texts, screens and scores join the game manager.
// The audio device opens now (without one the game plays silently); the
// locale tables reload the layouts whenever the language changes; the score
// tables with the online score service ("online_endpoint") and the update
// check ("update_endpoint") stay off while their settings name no server.
// Their keys exist before the settings file is read.
void AttachServices(KX::GameManager& gm, EngineServices& engine) {
    engine.sound_manager.Init();
    engine.music_manager.Init();
    KX::LocaleManager* locale = KX::LocaleManager::Access();
    locale->SetManager(&gm);
    engine.leaderboards.locale = locale;
    KX::AppServices& services = engine.table;
    services = gm.Services();
    services.sound = &engine.sound_manager;
    services.music = &engine.music_manager;
    services.locale = locale;
    services.particles = &engine.particle_manager;
    // The screens: states make their layouts through the layout subsystem's
    // loader; the tutorial overlay joins the frame.
    services.layout_loader = &KX::LoadStateLayout;
    services.tutorials = KX::Tutorials::Access();
    services.leaderboards = &engine.leaderboards;
    services.update_check = &engine.update_check;
    gm.AttachServices(services);
}

// Releases the audio payloads and takes the services back from the game
// manager, which outlives them.
void DetachServices(KX::GameManager& gm, EngineServices& engine) {
    engine.music_manager.UnInit();
    engine.sound_manager.UnInit();
    KX::AppServices& services = engine.table;
    services.sound = nullptr;
    services.music = nullptr;
    services.particles = nullptr;
    services.leaderboards = nullptr;
    services.update_check = nullptr;
    gm.AttachServices(services);
    KX::LocaleManager::Access()->SetManager(nullptr);
}

// The game's states, then the settings file over the registered defaults
// (states register their keys while they are constructed). False when the
// states' set-up failed (an id registered twice stops the game manager):
// nothing is then read.
bool RegisterStatesAndLoadSettings(KX::GameManager& gm, bool test_states) {
    if (test_states)
        Zubrik::RegisterTestStates(gm);
    else
        Zubrik::RegisterStates(gm);
    if (!gm.IsRunning())
        return false;
    KX::Settings::Access()->RegisterValue(kFpsLimitSetting, "");
    // A first run speaks the user's language when there is a file for it.
    KX::LocaleManager::Access()->SetDefaultLanguageFromEnvironment(*KX::Settings::Access());
    KX::Settings::Access()->Load();
    return true;
}

// What the main loop works with, built by the entry's start-up steps.
struct MainLoop {
    MainLoop(const EntryArguments& a, Zubrik::MatchOptions& m, KX::GameManager& gm, OS4Window& w,
             GameScriptHost& h, KX::ScriptRunner* r)
        : args(a), match(m), game_manager(gm), window(w), host(h), runner(r) {}
    const EntryArguments& args;
    Zubrik::MatchOptions& match;
    KX::GameManager& game_manager;
    OS4Window& window;
    GameScriptHost& host;
    KX::ScriptRunner* runner;  // null without --script
    KX::FramePacer pacer;
    KX::FrameStats stats;
    std::unique_ptr<KX::GLTimingScope> gl_timing;  // with --stats only
    Zubrik::Bot bot;
    ScriptRecorder recorder;
    unsigned long frames = 0;
};

// Without vertical sync the pacer sleeps before presenting so that the loop
// does not spin at thousands of frames per second. With --stats the
// processor time inside OpenGL is measured too, to tell the program's own
// time per frame from the renderer's.
void PrepareLoop(MainLoop& loop) {
    const EntryArguments& args = loop.args;
    loop.pacer.SetRate(KX::ChooseFrameRateLimit(
        args.fps_limit, FpsLimitSetting(), args.fixed_step || args.frames != 0 || args.draw_every > 1,
        KX::GLBinding::SwapIntervalActive(), KX::GLBinding::DisplayRefreshRate(&loop.window)));
    if (args.stats)
        loop.gl_timing.reset(new KX::GLTimingScope());
}

// One frame: the script's and the bot's input, events, update, render and
// present. False when the run ends: the window closed, the game stopped or
// the frame count was reached.
bool RunFrame(MainLoop& loop) {
    const double frame_start = KX::GetTimeSinceBoot();
    if (loop.runner)
        loop.runner->BeforeEvents();
    if (loop.match.bot) {
        const std::string lines = loop.bot.Frame(loop.game_manager);
        RunLiveLines(lines, loop.window, loop.host);
        loop.recorder.Frame(lines);
    }
    if (!loop.window.HandleEvents())
        return false;
    // The first frame is always drawn (the game manager loads its persisted
    // data until one was), and so is every frame a screenshot is taken of.
    const bool draw = loop.frames % loop.args.draw_every == 0 || (loop.runner && loop.runner->ScreenshotPending());
    const double t0 = KX::GetTimeSinceBoot();
    const double gl0 = loop.gl_timing ? loop.gl_timing->Seconds() : 0.0;
    const double cpu0 = KX::GetThreadProcessorSeconds();
    loop.game_manager.Update();
    const double t1 = KX::GetTimeSinceBoot();
    if (draw)
        loop.game_manager.Render();
    const double t2 = KX::GetTimeSinceBoot();
    const double own_cpu_ms =
        loop.gl_timing ? (KX::GetThreadProcessorSeconds() - cpu0 - (loop.gl_timing->Seconds() - gl0)) * 1000.0 : 0.0;
    if (!loop.game_manager.IsRunning())
        return false;
    if (draw) {
        const double wait = loop.pacer.WaitBeforeFrame(KX::GetTimeSinceBoot());
        if (wait > 0.0)
            KX::SleepSeconds(wait);
        loop.window.SwapRenderBuffers();
    }
    // The whole frame, from its events to its present, gives the median
    // frame rate; frame times are only recorded when they will be printed.
    if (loop.args.stats)
        loop.stats.Record((t1 - t0) * 1000.0, (t2 - t1) * 1000.0, own_cpu_ms,
                          (KX::GetTimeSinceBoot() - frame_start) * 1000.0);
    if (loop.runner)
        loop.runner->AfterPresent();
    return ++loop.frames != loop.args.frames;
}

// Runs frames until the run ends and returns the run's exit status: 1 when
// the recording cannot be written or the script failed, the game manager's
// fault status when it stopped on a fault, else 0.
int RunMainLoop(MainLoop& loop) {
    PrepareLoop(loop);
    const double start_time = KX::GetTimeSinceBoot();
    while (RunFrame(loop)) {
    }
    loop.stats.SetElapsedSeconds(KX::GetTimeSinceBoot() - start_time);
    int status = 0;
    const std::string& record_file = loop.match.record_file;
    if (!record_file.empty() && !loop.recorder.Write(record_file, loop.args.replay_options)) {
        std::fprintf(stderr, "zubrik: cannot write the recording to '%s'\n", record_file.c_str());
        status = 1;
    }
    if (loop.runner && loop.runner->Failed())
        status = 1;
    return status;
}

// Reads the whole script of --script before anything runs; false (after
// the message) when a line cannot be read. No file: nothing to read.
bool LoadScriptFile(const std::string& file, KX::Script& script) {
    if (file.empty())
        return true;
    std::string error;
    if (KX::LoadScript(file, script, error))
        return true;
    std::fprintf(stderr, "zubrik: %s\n", error.c_str());
    return false;
}

// The game's name, maker folder and home variable, and where an installed
// game keeps its data: the data folder beside its bin/.
void NameTheGame() {
    KX::ApplicationIdentity identity = Zubrik::GameIdentity();
    identity.data_folder = ZUBRIK_INSTALLED_DATA_FOLDER;
    KX::PathBuilder::Access()->SetApplicationIdentity(identity);
}

// The settings store with the game's keys ahead of the engine's, then the
// game manager with the rest of the game's hooks, before any trigger is
// registered or the window opens. Seeded first, so that everything the
// states draw from the generator follows the seed.
KX::GameManager& CreateGameManager(const EntryArguments& args) {
    if (args.has_seed)
        KX::RandomMT::SetReplaySeed(args.seed ? args.seed : 1);
    const KX::GameHooks hooks = Zubrik::MakeGameHooks();
    KX::Settings::Access(hooks.default_settings);
    KX::GameManager* game_manager = KX::GameManager::Access();
    game_manager->SetGameHooks(hooks);
    if (args.fixed_step)
        game_manager->SetFixedFrameStep(1.0 / 60.0);
    return *game_manager;
}

// Opens the window with its OpenGL context at the default size; false
// (after the message) when it cannot. Scripted and bot runs do not heed
// other windows taking the focus (a shared test display); a script's own
// window events still count.
bool OpenWindow(OS4Window& window, KX::GameWindowClient& client, const EntryArguments& args,
                const Zubrik::MatchOptions& match, int argc, char** argv) {
    window.SetClient(&client);
    window.follow_desktop_activity = args.script_file.empty() && !match.bot;
    window.GetToolTypes(argc, argv);
    if (window.Create(Zubrik::ApplicationName(), KX::kDefaultDisplayWidth, KX::kDefaultDisplayHeight))
        return true;
    std::fprintf(stderr, "zubrik: cannot open the window with an OpenGL context\n");
    return false;
}

// Score requests on their way (a score entered just before quitting) get a
// moment to finish, so the saved tables know which posts arrived; one that
// does not finish in time is sent at the next start. Then everything is
// saved and the state ended, and the audio and GPU payloads are released
// while the context still exists.
void SaveAndRelease(KX::GameManager& game_manager, EngineServices& engine) {
    engine.leaderboards.Flush(2.0);
    game_manager.Exit(false);
    game_manager.Sleep();
    DetachServices(game_manager, engine);
}

}  // namespace

int main(int argc, char** argv) {
    // 1. Command line. "--help" and "--version" answer at once, before
    //    anything else is touched; a faulty option ends the program here.
    EntryArguments args;
    Zubrik::MatchOptions& match = Zubrik::CurrentMatchOptions();
    const int parse_status = ParseArguments(argc, argv, args, match);
    if (parse_status >= 0)
        return parse_status;

    // 2. The script is read completely before anything runs: a bad line
    //    stops the program here.
    KX::Script script;
    if (!LoadScriptFile(args.script_file, script))
        return 2;

    // 3. The game names itself: from here on user files are found under its
    //    maker's and its own folder (or $ZUBRIK_HOME), and its data beside
    //    the program or in the installed data folder.
    NameTheGame();

    // 4. Platform services (display, events, game pads). Nothing of the
    //    engine exists yet, so a failure ends the program without saving.
    //    An unattended run has nobody to answer message boxes.
    if (!KX::InitApp()) {
        KX::UnInitApp();  // closes whatever part of the services did open
        return 1;
    }
    KX::SetUnattended(IsUnattendedRun(args, match));

    // 5. The game manager (settings, resources, input) with the game's hooks.
    KX::GameManager& game_manager = CreateGameManager(args);

    // 6. The resource types of every subsystem, then audio, particle
    //    effects, texts, screens and scores.
    RegisterResourceTypes(*game_manager.resources);
    EngineServices engine(game_manager);
    AttachServices(game_manager, engine);

    // 7. The game's states and the settings file. A fault in the states'
    //    set-up sends the program straight to the shutdown, without reading
    //    or saving anything; it ends with the fault's status.
    const bool configured = RegisterStatesAndLoadSettings(game_manager, args.test_states);

    // 8. The window and its OpenGL context; the client connects the window to
    //    the game manager and the render layer.
    KX::GameWindowClient client(game_manager);
    std::unique_ptr<OS4Window> window(new OS4Window());
    bool opened = configured && OpenWindow(*window, client, args, match, argc, argv);
    int status = configured && !opened ? 1 : 0;

    // 9. The script's game pads are attached once the window listens.
    GameScriptHost host(game_manager);
    std::unique_ptr<KX::ScriptRunner> runner;
    if (opened && !args.script_file.empty()) {
        runner.reset(new KX::ScriptRunner(script, *window, host));
        if (!runner->Start()) {
            opened = false;
            status = 1;
        }
    }

    // 10. The main loop: events, update and render, then present. SDL hands
    //     over each new window size whole, without telling when the user
    //     starts dragging the size, so no frame is ever held back for it.
    MainLoop loop(args, match, game_manager, *window, host, runner.get());
    if (opened)
        status = RunMainLoop(loop);
    if (game_manager.FaultStatus() != 0)
        status = game_manager.FaultStatus();

    // 11. Shutdown in reverse: save everything, release the audio and GPU
    //     payloads, detach the script's pads, close the window, then the
    //     platform services. The game manager and the other singletons are
    //     destroyed at process exit.
    SaveAndRelease(game_manager, engine);
    runner.reset();
    window.reset();
    KX::UnInitApp();

    if (args.stats)
        std::printf("%s\n", loop.stats.Summary().c_str());
    return status;
}
