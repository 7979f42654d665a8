// zubrik-viewer: shows one resource of a resource folder in a window.
//
//   zubrik-viewer [--res DIR] [--size WxH] [--wrap PIXELS] [--force-pot]
//                 [--time SECONDS] [--scale FACTOR] [--wav FILE.wav] [--var NAME=VALUE]...
//                 [--screenshot FILE.png] COMMAND ARGS...
//
// The commands are listed by --help (view_commands.cpp). With --screenshot
// the first presented frame is saved as a PNG and the program ends, so the
// viewer also serves tests and documentation. The audio commands need no
// window; with --wav they write what they play to a WAVE file.
//
// Exit status: 0 success; 1 bad command line; 2 the resource cannot be shown;
// 3 no display, no OpenGL context or no audio device; 4 the screenshot cannot
// be written.
//
// Start-up, in this order (shutdown is the reverse):
//   1. platform services (SDL video and events);
//   2. the window, whose client creates the OpenGL context and RAL state —
//      textures and fonts need the context to be built;
//   3. the resource registry on the chosen folder, read with the window's
//      size as viewport (res.xml may depend on it);
//   4. the view, which activates the resource and holds a reference on it.
// The view and then the registry's payloads are released while the context
// still exists, so their OpenGL objects are deleted on a live context.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/input.h"
#include "engine/app/platform_render_window.h"
#include "engine/audio/audio_resources.h"
#include "engine/effects/effects_resources.h"
#include "engine/foundation/clock.h"
#include "engine/foundation/path_builder.h"
#include "engine/render/display_metrics.h"
#include "engine/render/image_encode.h"
#include "engine/render/ral.h"
#include "engine/resources/render_resources.h"
#include "engine/resources/resources.h"
#include "engine/voxel/voxel_model.h"
#include "platform/alert.h"
#include "platform/key_table.h"
#include "platform/os4_window.h"
#include "platform/os4_window_client.h"
#include "platform/platform_services.h"
#include "tools/viewer/view_commands.h"

namespace {

enum ExitStatus { Exit_Ok = 0, Exit_Usage = 1, Exit_Resource = 2, Exit_NoDisplay = 3, Exit_Screenshot = 4 };

// Gives the window a render state, hands pointer, navigation and typed
// characters to the view's input (when it has one) and ends the viewer on
// Escape, unless a text is being typed.
class ViewerWindowClient : public OS4WindowClient {
public:
    bool InitRenderer(OS4Window& window) override {
        // The old view stays until RAL has released its context through it.
        auto fresh = std::make_unique<KX::PlatformRenderWindow>(window);
        const bool ok = KX::RAL::InitRAL(fresh.get()) != nullptr;
        render_window = std::move(fresh);
        return ok;
    }
    void DestroyRenderer() override {
        KX::RAL::DestroyRAL();
        render_window.reset();
    }
    bool ReadBackBuffer(int width, int height, KX::u8* rgba) override {
        return KX::RAL::ReadBackBuffer(width, height, rgba);
    }
    void SetSpecialCommand(KX::SpecialCommand command) override {
        if (input)
            input->SetSpecialCommand(command);
    }
    void QueueTouchInput(const KX::TouchInput& touch) override {
        if (input)
            input->QueueTouchInput(touch);
    }
    void QueueTriggerInput(const KX::InputTriggerMappingInfo& info) override {
        if (info.key == KX::RawKey_Esc && !KX::IsKeyboardActive())
            quit = true;
    }
    bool IsKeyboardActive() override { return KX::IsKeyboardActive(); }
    void SetKeyboardChar(char c) override { KX::keyboard_char = c; }

    KX::Input* input = nullptr;
    bool quit = false;

private:
    // The render layer's view of the window, while the renderer is up.
    std::unique_ptr<KX::PlatformRenderWindow> render_window;
};

struct CommandLine {
    Viewer::ViewerOptions options;
    std::string screenshot;
    bool force_pot = false;  // pad textures as without non-power-of-two support
    const Viewer::ViewCommand* command = nullptr;
    std::vector<std::string> args;
};

void PrintUsage(std::FILE* out) {
    std::fprintf(out,
                 "usage: zubrik-viewer [--res DIR] [--size WxH] [--wrap PIXELS] [--force-pot]\n"
                 "                     [--time SECONDS] [--scale FACTOR] [--wav FILE.wav]\n"
                 "                     [--var NAME=VALUE]... [--screenshot FILE.png] COMMAND ARGS...\n\n"
                 "  --res DIR          resource folder holding res.xml (default: the game's res/)\n"
                 "  --size WxH         window size in pixels (default 1024x768)\n"
                 "  --wrap PIXELS      wrap width of texts\n"
                 "  --force-pot        upload textures as if non-power-of-two sizes were unsupported\n"
                 "  --time SECONDS     particles: show the effect at that time; sound, music: play so long;\n"
                 "                     layout: show the frame at that layout time (fixed 1/60 s steps)\n"
                 "  --scale FACTOR     particles: window pixels per effect unit (default 1)\n"
                 "  --wav FILE         sound, music: write what plays to FILE instead of the speakers\n"
                 "  --var NAME=VALUE   layout: set a variable before the first frame (repeatable)\n"
                 "  --screenshot FILE  save the first frame as a PNG and exit\n\ncommands:\n");
    unsigned count = 0;
    const Viewer::ViewCommand* commands = Viewer::ViewCommands(count);
    for (unsigned i = 0; i < count; ++i)
        std::fprintf(out, "  %-18s %s\n", commands[i].usage, commands[i].summary);
    std::fprintf(out, "\nEscape or closing the window ends the viewer.\n");
}

// Fills `cl`; false (with a message printed) on a bad command line.
bool ParseCommandLine(int argc, char** argv, CommandLine& cl, bool& help) {
    help = false;
    int i = 1;
    for (; i < argc && argv[i][0] == '-'; ++i) {
        const char* opt = argv[i];
        if (!std::strcmp(opt, "--help") || !std::strcmp(opt, "-h")) {
            help = true;
            return true;
        }
        if (!std::strcmp(opt, "--force-pot")) {
            cl.force_pot = true;
            continue;
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "zubrik-viewer: %s needs a value\n", opt);
            return false;
        }
        const char* value = argv[++i];
        if (!std::strcmp(opt, "--res")) {
            cl.options.res_dir = value;
        } else if (!std::strcmp(opt, "--screenshot")) {
            // An empty name would silently turn the one-shot run into an
            // interactive one.
            if (!*value) {
                std::fprintf(stderr, "zubrik-viewer: --screenshot needs a file name\n");
                return false;
            }
            cl.screenshot = value;
        } else if (!std::strcmp(opt, "--scale")) {
            char* end = nullptr;
            const double f = std::strtod(value, &end);
            if (end == value || *end || !(f > 0.0) || f > 10000.0) {
                std::fprintf(stderr, "zubrik-viewer: --scale wants a factor above 0 (at most 10000)\n");
                return false;
            }
            cl.options.scale = static_cast<float>(f);
        } else if (!std::strcmp(opt, "--wav")) {
            cl.options.wav = value;
        } else if (!std::strcmp(opt, "--time")) {
            char* end = nullptr;
            const double t = std::strtod(value, &end);
            if (end == value || *end || !(t >= 0.0) || t > 600.0) {
                std::fprintf(stderr, "zubrik-viewer: --time wants seconds from 0 to 600\n");
                return false;
            }
            cl.options.time = static_cast<float>(t);
        } else if (!std::strcmp(opt, "--var")) {
            if (!std::strchr(value, '=') || value[0] == '=') {
                std::fprintf(stderr, "zubrik-viewer: --var wants NAME=VALUE\n");
                return false;
            }
            cl.options.variables.push_back(value);
        } else if (!std::strcmp(opt, "--wrap")) {
            cl.options.wrap = static_cast<float>(std::atof(value));
        } else if (!std::strcmp(opt, "--size")) {
            int w = 0, h = 0;
            if (std::sscanf(value, "%dx%d", &w, &h) != 2 || w < 128 || h < 128 || w > 4096 || h > 4096) {
                std::fprintf(stderr, "zubrik-viewer: --size wants WxH between 128x128 and 4096x4096\n");
                return false;
            }
            cl.options.window_width = w;
            cl.options.window_height = h;
        } else {
            std::fprintf(stderr, "zubrik-viewer: unknown option %s\n", opt);
            return false;
        }
    }
    if (i >= argc) {
        std::fprintf(stderr, "zubrik-viewer: no command given (see --help)\n");
        return false;
    }
    cl.command = Viewer::FindViewCommand(argv[i]);
    if (!cl.command) {
        std::fprintf(stderr, "zubrik-viewer: unknown command %s (see --help)\n", argv[i]);
        return false;
    }
    for (++i; i < argc; ++i)
        cl.args.push_back(argv[i]);
    if (cl.options.res_dir.empty())
        cl.options.res_dir = KX::PathBuilder::Access()->BuildCPath("", KX::PathID::Resources).c_str();
    if (cl.options.res_dir.back() != '/')
        cl.options.res_dir += '/';
    return true;
}

// Saves the captured frame as a PNG.
bool SaveScreenshot(const OS4FramePixels& frame, const std::string& path) {
    if (frame.width <= 0 || frame.height <= 0)
        return false;
    const size_t count = static_cast<size_t>(frame.width) * frame.height;
    std::vector<KX::u32> pixels(count);
    for (size_t i = 0; i < count; ++i) {
        const KX::u8* p = frame.rgba.data() + i * 4;
        pixels[i] = p[0] | (p[1] << 8) | (p[2] << 16) | (0xFFu << 24);  // the window is opaque
    }
    return KX::SavePNG(path.c_str(), pixels.data(), static_cast<KX::u32>(frame.width),
                       static_cast<KX::u32>(frame.height));
}

// The 2D projection for one frame: window pixels, origin top-left.
void BeginViewerFrame(int width, int height) {
    KX::RAL::Viewport(0, 0, width, height);
    KX::RAL::MatrixMode(KX::RAL::Matrix_Projection);
    KX::RAL::LoadIdentity();
    KX::RAL::Ortho(0, static_cast<float>(width), static_cast<float>(height), 0, -1, 1);
    KX::RAL::MatrixMode(KX::RAL::Matrix_ModelView);
    KX::RAL::LoadIdentity();
    KX::RAL::ClearColor4f(0, 0, 0, 1);
    KX::RAL::Clear(KX::RAL::Clear_Color | KX::RAL::Clear_Depth);
}

// Opens the window and runs the view until the window closes (or, with a
// screenshot path, until the first frame is saved).
int Run(const CommandLine& cl) {
    // A one-shot run has nobody to answer a message box.
    if (!cl.screenshot.empty())
        KX::SetUnattended(true);
    ViewerWindowClient client;
    OS4Window window;
    window.SetClient(&client);
    if (!window.Create("Zubrik viewer", cl.options.window_width, cl.options.window_height)) {
        std::fprintf(stderr, "zubrik-viewer: cannot open a window with an OpenGL context\n");
        return Exit_NoDisplay;
    }

    if (cl.force_pot)
        KX::RAL::g_supports_non_pot_textures = 0;

    KX::Resources* registry = KX::Resources::Access();
    registry->SetResourceFolder(cl.options.res_dir.c_str());
    // Every payload type the viewer shows has its factory before res.xml is
    // read.
    KX::RegisterRenderResources(*registry);
    KX::RegisterMusicResources(*registry);
    KX::RegisterVoxelResources(*registry);
    KX::RegisterAudioResources(*registry);
    KX::RegisterEffectResources(*registry);
    KX::viewport[0] = KX::viewport[1] = 0;
    KX::viewport[2] = window.inner_width > 0 ? window.inner_width : cl.options.window_width;
    KX::viewport[3] = window.inner_height > 0 ? window.inner_height : cl.options.window_height;
    int status = Exit_Ok;
    if (!registry->Initialize(KX::viewport[2], KX::viewport[3])) {
        if (registry->error.IsEmpty())
            std::fprintf(stderr, "zubrik-viewer: cannot read %sres.xml\n", cl.options.res_dir.c_str());
        else
            std::fprintf(stderr, "zubrik-viewer: %s\n", registry->error.c_str());
        status = Exit_Resource;
    }

    std::unique_ptr<Viewer::ViewerView> view = cl.command->create();
    std::string error;
    if (status == Exit_Ok && !view->Load(cl.args, cl.options, error)) {
        std::fprintf(stderr, "zubrik-viewer: %s\n", error.c_str());
        status = Exit_Resource;
    }
    if (status == Exit_Ok) {
        std::fputs(view->Describe().c_str(), stdout);
        std::fflush(stdout);
        const bool one_shot = !cl.screenshot.empty();
        KX::Input* input = one_shot ? nullptr : view->GetInput();
        client.input = input;
        float seconds = 0.0f;
        while (window.HandleEvents() && !client.quit) {
            const int w = window.inner_width > 0 ? window.inner_width : cl.options.window_width;
            const int h = window.inner_height > 0 ? window.inner_height : cl.options.window_height;
            BeginViewerFrame(w, h);
            if (input)
                input->Update(1.0f / 60.0f);
            view->Draw(w, h, seconds);
            if (input) {
                input->EndFrame();
                // Without vertical sync a frame would take no time at all.
                KX::SleepMiliSec(5);
            }
            if (one_shot)
                window.CaptureNextFrame();
            window.SwapRenderBuffers();
            if (one_shot) {
                if (!SaveScreenshot(window.CapturedFrame(), cl.screenshot)) {
                    std::fprintf(stderr, "zubrik-viewer: cannot write %s\n", cl.screenshot.c_str());
                    status = Exit_Screenshot;
                }
                break;
            }
            seconds += 1.0f / 60.0f;
        }
    }

    view.reset();
    registry->Clear();
    window.Destroy();
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    // An installed viewer finds the game's data beside its bin/, as the game
    // does; it keeps no user files, so it stays otherwise unnamed.
    KX::ApplicationIdentity identity;
    identity.data_folder = ZUBRIK_INSTALLED_DATA_FOLDER;
    KX::PathBuilder::Access()->SetApplicationIdentity(identity);
    CommandLine cl;
    bool help = false;
    if (!ParseCommandLine(argc, argv, cl, help))
        return Exit_Usage;
    if (help) {
        PrintUsage(stdout);
        return Exit_Ok;
    }
    if (cl.command->run)
        return cl.command->run(cl.args, cl.options);
    if (!KX::InitApp("zubrik-viewer"))
        return Exit_NoDisplay;
    const int status = Run(cl);
    KX::UnInitApp();
    return status;
}
