// Program entry: reads the command line, opens the platform services, builds
// the engine and the game, opens the window and runs the main loop; then
// shuts everything down in reverse order. The work itself lives in the engine
// (engine/app), the window layer (platform/) and the game (game/).
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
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

const KX::CommandLineOption kEntryOptions[] = {
    {"script", KX::CommandLineValue_Required, "FILE", nullptr,
     "run the commands of FILE against the game (see docs/scripting.md)"},
    {"seed", KX::CommandLineValue_Required, "N", nullptr,
     "seed the random generators with N instead of the clock"},
    {"fixed-step", KX::CommandLineValue_None, nullptr, nullptr,
     "give every frame exactly 1/60 s (reproducible runs)"},
    {"frames", KX::CommandLineValue_Required, "N", nullptr, "stop after N frames"},
    {"stats", KX::CommandLineValue_None, nullptr, nullptr,
     "print frame-time statistics on one line at exit"},
    {"test-states", KX::CommandLineValue_None, nullptr, nullptr,
     "run the test screens instead of the game (for scripted tests)"},
    {"play", KX::CommandLineValue_Required, "N", nullptr,
     "start a one-player match at level N (its score is kept out of the tables)"},
    {"players", KX::CommandLineValue_Required, "N", nullptr,
     "with 2: start a two-player duel (on a random level, or on level N of --play)"},
    {"difficulty", KX::CommandLineValue_Required, "D", nullptr,
     "play on difficulty 0 (easy), 1 (normal) or 2 (hard)"},
    {"bot", KX::CommandLineValue_None, nullptr, nullptr,
     "let the built-in player steer every seat"},
    {"record", KX::CommandLineValue_Required, "FILE", nullptr,
     "write the run's input as a script that --script replays (implies --fixed-step)"},
    {"levels", KX::CommandLineValue_Required, "N", nullptr,
     "end the run after N levels were cleared"},
    {"fps-limit", KX::CommandLineValue_Required, "N", nullptr,
     "keep at most N frames per second (0: unlimited; default: the display's rate when it has "
     "no vertical sync)"},
    {"draw-every", KX::CommandLineValue_Required, "N", nullptr,
     "draw and present only every Nth frame; the game still runs every frame (fast bot runs)"},
};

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

// An unsigned decimal number that fits `max`; false otherwise.
bool ParseUnsigned(const std::string& text, unsigned long max, unsigned long& out) {
    if (text.empty() || text[0] < '0' || text[0] > '9')
        return false;
    char* end = nullptr;
    errno = 0;
    unsigned long long value = std::strtoull(text.c_str(), &end, 10);
    if (errno != 0 || *end != 0 || value > max)
        return false;
    out = static_cast<unsigned long>(value);
    return true;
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
    if (!ParseUnsigned(text.c_str(), 1000, value))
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
    KX::GameManager& game_manager;
};

}  // namespace

int main(int argc, char** argv) {
    // 1. Command line. "--version" and "--help" answer at once; the first of
    //    them wins, as in the parser.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-h") == 0 || strcasecmp(argv[i], "--help") == 0)
            break;
        if (strcasecmp(argv[i], "--version") == 0) {
            std::printf("%s %s\n", Zubrik::ApplicationName(), ZUBRIK_VERSION);
            return 0;
        }
    }
    std::vector<KX::CommandLineOption> table = KX::StartupOptionTable();
    const std::size_t first_entry_option = table.size();
    table.insert(table.end(), std::begin(kEntryOptions), std::end(kEntryOptions));
    KX::CommandLineParse parse =
        KX::ParseCommandLine(argc, argv, table, "zubrik", ZUBRIK_VERSION);
    if (parse.outcome == KX::CommandLineOutcome_Exit) {
        std::fputs(parse.text.c_str(), stdout);
        return parse.exit_status;
    }
    if (parse.outcome == KX::CommandLineOutcome_UsageError) {
        std::fputs(parse.text.c_str(), stderr);
        return parse.exit_status;
    }
    EntryArguments args;
    Zubrik::MatchOptions& match = Zubrik::CurrentMatchOptions();
    std::string replay_options;
    for (const KX::CommandLineArgument& a : parse.arguments) {
        if (a.option < first_entry_option)
            continue;  // the window layer reads its own options
        unsigned long number = 0;
        switch (static_cast<EntryOption>(a.option - first_entry_option)) {
        case EntryOption_Script:
            if (a.value.empty())
                return UsageError("option '--script' needs a file name");
            args.script_file = a.value;
            break;
        case EntryOption_Seed:
            if (!ParseUnsigned(a.value, 0xFFFFFFFFul, number))
                return UsageError("option '--seed' needs a number from 0 to 4294967295, not '" +
                                  a.value + "'");
            args.has_seed = true;
            args.seed = static_cast<unsigned>(number);
            break;
        case EntryOption_FixedStep:
            args.fixed_step = true;
            break;
        case EntryOption_Frames:
            if (!ParseUnsigned(a.value, 0xFFFFFFFFul, number) || number == 0)
                return UsageError("option '--frames' needs a number of frames above 0, not '" +
                                  a.value + "'");
            args.frames = number;
            break;
        case EntryOption_Stats:
            args.stats = true;
            break;
        case EntryOption_TestStates:
            args.test_states = true;
            break;
        case EntryOption_Play:
            if (!ParseUnsigned(a.value, 9999, number) || number == 0)
                return UsageError("option '--play' needs a level number from 1, not '" + a.value + "'");
            match.play_level = static_cast<unsigned>(number);
            replay_options += " --play " + a.value;
            break;
        case EntryOption_Players:
            if (!ParseUnsigned(a.value, 2, number) || number == 0)
                return UsageError("option '--players' needs 1 or 2, not '" + a.value + "'");
            match.players = static_cast<unsigned>(number);
            replay_options += " --players " + a.value;
            break;
        case EntryOption_Difficulty:
            if (!ParseUnsigned(a.value, 2, number))
                return UsageError("option '--difficulty' needs 0, 1 or 2, not '" + a.value + "'");
            match.difficulty = static_cast<int>(number);
            replay_options += " --difficulty " + a.value;
            break;
        case EntryOption_Bot:
            match.bot = true;
            break;
        case EntryOption_Record:
            match.record_file = a.value;
            break;
        case EntryOption_Levels:
            if (!ParseUnsigned(a.value, 9999, number) || number == 0)
                return UsageError("option '--levels' needs a number above 0, not '" + a.value + "'");
            match.max_levels = static_cast<unsigned>(number);
            replay_options += " --levels " + a.value;
            break;
        case EntryOption_FpsLimit:
            if (!ParseUnsigned(a.value, 1000, number))
                return UsageError("option '--fps-limit' needs a number of frames per second from 0 "
                                  "to 1000, not '" + a.value + "'");
            args.fps_limit = static_cast<int>(number);
            break;
        case EntryOption_DrawEvery:
            if (!ParseUnsigned(a.value, 1000, number) || number == 0)
                return UsageError("option '--draw-every' needs a number of frames from 1 to 1000, not '" +
                                  a.value + "'");
            args.draw_every = number;
            break;
        }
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
        replay_options += " --seed " + std::to_string(args.seed ? args.seed : 1);
    if (args.fixed_step)
        replay_options += " --fixed-step";

    // 2. The script is read completely before anything runs: a bad line
    //    stops the program here.
    KX::Script script;
    if (!args.script_file.empty()) {
        std::string error;
        if (!KX::LoadScript(args.script_file, script, error)) {
            std::fprintf(stderr, "zubrik: %s\n", error.c_str());
            return 2;
        }
    }

    // 3. The game names itself: from here on user files are found under its
    //    maker's and its own folder (or $ZUBRIK_HOME).
    KX::PathBuilder::Access()->SetApplicationIdentity(Zubrik::GameIdentity());

    // 4. Platform services (display, events, game pads). Nothing of the
    //    engine exists yet, so a failure ends the program without saving.
    if (!KX::InitApp()) {
        KX::UnInitApp();  // closes whatever part of the services did open
        return 1;
    }
    // A scripted run has nobody to answer message boxes.
    if (!args.script_file.empty())
        KX::SetUnattended(true);
    // Nor do scripted and bot runs heed other windows taking the focus (a
    // shared test display); a script's own window events still count.
    const bool follow_desktop_activity = args.script_file.empty() && !match.bot;

    // 5. The game manager (settings, resources, input), seeded before any
    //    state exists so that everything the states draw from the generator
    //    follows the seed. The settings store is built first, with the
    //    game's keys ahead of the engine's; then the manager gets the rest of
    //    the game's hooks before any trigger is registered or the window
    //    opens.
    if (args.has_seed)
        KX::RandomMT::SetReplaySeed(args.seed ? args.seed : 1);
    const KX::GameHooks hooks = Zubrik::MakeGameHooks();
    KX::Settings::Access(hooks.default_settings);
    KX::GameManager* game_manager = KX::GameManager::Access();
    game_manager->SetGameHooks(hooks);
    if (args.fixed_step)
        game_manager->SetFixedFrameStep(1.0 / 60.0);

    // 6. Every subsystem registers the resource types it builds; the registry
    //    reads "res.xml" once the window reports its size (SetDisplay).
    KX::RegisterRenderResources(*game_manager->resources);
    KX::RegisterMusicResources(*game_manager->resources);
    KX::RegisterVoxelResources(*game_manager->resources);
    KX::RegisterAudioResources(*game_manager->resources);
    KX::RegisterEffectResources(*game_manager->resources);

    // 6b. Audio, particle effects and texts. The audio device opens now
    //     (without one the game plays silently); the locale tables reload the
    //     layouts whenever the language changes.
    KX::SoundManager sound_manager(game_manager->resources);
    sound_manager.Init();
    KX::MusicManager music_manager(game_manager->resources);
    music_manager.Init();
    KX::ParticleManager particle_manager(game_manager->resources);
    KX::LocaleManager* locale = KX::LocaleManager::Access();
    locale->SetManager(game_manager);
    KX::AppServices services = game_manager->Services();
    services.sound = &sound_manager;
    services.music = &music_manager;
    services.locale = locale;
    services.particles = &particle_manager;
    // The screens: states make their layouts through the layout subsystem's
    // loader; the tutorial overlay joins the frame.
    services.layout_loader = &KX::LoadStateLayout;
    services.tutorials = KX::Tutorials::Access();
    // 6c. The score tables with the online score service ("online_endpoint")
    //     and the update check ("update_endpoint"); both stay off while
    //     their settings name no server. Their keys exist before the settings
    //     file is read.
    KX::Leaderboards leaderboards(KX::Settings::Access());
    leaderboards.locale = locale;
    KX::UpdaterInterface update_check(KX::Settings::Access());
    services.leaderboards = &leaderboards;
    services.update_check = &update_check;
    game_manager->AttachServices(services);

    // 7. The game's states, then the settings file over the registered
    //    defaults (states register their keys while they are constructed).
    //    A fault in the states' set-up (an id registered twice) stops the
    //    game manager: the program then goes straight to the shutdown and
    //    ends with the fault's status, without reading or saving anything.
    if (args.test_states)
        Zubrik::RegisterTestStates(*game_manager);
    else
        Zubrik::RegisterStates(*game_manager);
    const bool configured = game_manager->IsRunning();
    if (configured) {
        KX::Settings::Access()->RegisterValue(kFpsLimitSetting, "");
        // A first run speaks the user's language when there is a file for it.
        locale->SetDefaultLanguageFromEnvironment(*KX::Settings::Access());
        KX::Settings::Access()->Load();
    }

    // 8. The window and its OpenGL context; the client connects the window to
    //    the game manager and the render layer.
    int status = 0;
    KX::GameWindowClient client(*game_manager);
    std::unique_ptr<OS4Window> window(new OS4Window());
    window->SetClient(&client);
    window->follow_desktop_activity = follow_desktop_activity;
    window->GetToolTypes(argc, argv);
    bool opened = configured && window->Create(Zubrik::ApplicationName(), 1024, 768);
    if (configured && !opened) {
        std::fprintf(stderr, "zubrik: cannot open the window with an OpenGL context\n");
        status = 1;
    }

    // 9. The script's game pads are attached once the window listens.
    std::unique_ptr<GameScriptHost> host(new GameScriptHost(*game_manager));
    std::unique_ptr<KX::ScriptRunner> runner;
    if (opened && !args.script_file.empty()) {
        runner.reset(new KX::ScriptRunner(script, *window, *host));
        if (!runner->Start()) {
            opened = false;
            status = 1;
        }
    }

    // 10. The main loop: events, update and render, then present. SDL hands
    //     over each new window size whole, without telling when the user
    //     starts dragging the size, so no frame is ever held back for it.
    //     Without vertical sync the pacer sleeps before presenting so that
    //     the loop does not spin at thousands of frames per second; frame
    //     times are only recorded when they will be printed.
    KX::FramePacer pacer;
    if (opened)
        pacer.SetRate(KX::ChooseFrameRateLimit(
            args.fps_limit, FpsLimitSetting(), args.fixed_step || args.frames != 0 || args.draw_every > 1,
            KX::GLBinding::SwapIntervalActive(), KX::GLBinding::DisplayRefreshRate(window.get())));
    KX::FrameStats stats;
    // With --stats the processor time inside OpenGL is measured too, to
    // tell the program's own time per frame from the renderer's.
    std::unique_ptr<KX::GLTimingScope> gl_timing;
    if (args.stats)
        gl_timing.reset(new KX::GLTimingScope());
    const double start_time = KX::GetTimeSinceBoot();
    unsigned long frames = 0;
    Zubrik::Bot bot;
    ScriptRecorder recorder;
    while (opened) {
        const double frame_start = KX::GetTimeSinceBoot();
        if (runner)
            runner->BeforeEvents();
        if (match.bot) {
            const std::string lines = bot.Frame(*game_manager);
            RunLiveLines(lines, *window, *host);
            recorder.Frame(lines);
        }
        if (!window->HandleEvents())
            break;
        // The first frame is always drawn (the game manager loads its
        // persisted data until one was), and so is every frame a screenshot
        // is taken of.
        const bool draw = frames % args.draw_every == 0 || (runner && runner->ScreenshotPending());
        const double t0 = KX::GetTimeSinceBoot();
        const double gl0 = gl_timing ? gl_timing->Seconds() : 0.0;
        const double cpu0 = KX::GetThreadProcessorSeconds();
        game_manager->Update();
        const double t1 = KX::GetTimeSinceBoot();
        if (draw)
            game_manager->Render();
        const double t2 = KX::GetTimeSinceBoot();
        const double own_cpu_ms =
            args.stats ? (KX::GetThreadProcessorSeconds() - cpu0 - (gl_timing->Seconds() - gl0)) * 1000.0 : 0.0;
        if (!game_manager->IsRunning())
            break;
        if (draw) {
            const double wait = pacer.WaitBeforeFrame(KX::GetTimeSinceBoot());
            if (wait > 0.0)
                KX::SleepSeconds(wait);
            window->SwapRenderBuffers();
        }
        // The whole frame, from its events to its present, gives the
        // median frame rate.
        if (args.stats)
            stats.Record((t1 - t0) * 1000.0, (t2 - t1) * 1000.0, own_cpu_ms,
                         (KX::GetTimeSinceBoot() - frame_start) * 1000.0);
        if (runner)
            runner->AfterPresent();
        if (++frames == args.frames)
            break;
    }
    stats.SetElapsedSeconds(KX::GetTimeSinceBoot() - start_time);
    if (!match.record_file.empty() && !recorder.Write(match.record_file, replay_options)) {
        std::fprintf(stderr, "zubrik: cannot write the recording to '%s'\n", match.record_file.c_str());
        status = 1;
    }
    if (runner && runner->Failed())
        status = 1;
    if (game_manager->FaultStatus() != 0)
        status = game_manager->FaultStatus();

    // 11. Shutdown in reverse: save everything and end the state, release the
    //     audio and GPU payloads while the context still exists, detach the
    //     script's pads, close the window, then the platform services. The
    //     game manager and the other singletons are destroyed at process exit.
    // Score requests on their way (a score entered just before quitting)
    // get a moment to finish, so the saved tables know which posts arrived;
    // one that does not finish in time is kept and sent at the next start.
    leaderboards.Flush(2.0);
    game_manager->Exit(false);
    game_manager->Sleep();
    music_manager.UnInit();
    sound_manager.UnInit();
    services.sound = nullptr;
    services.music = nullptr;
    services.particles = nullptr;
    services.leaderboards = nullptr;
    services.update_check = nullptr;
    game_manager->AttachServices(services);
    locale->SetManager(nullptr);
    runner.reset();
    window.reset();
    KX::UnInitApp();

    if (args.stats)
        std::printf("%s\n", stats.Summary().c_str());
    return status;
}
