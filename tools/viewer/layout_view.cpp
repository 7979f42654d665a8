/*
 * Plays a layout file in the window and reloads it when its modification time changes. Load points
 * the locale at the resource folder, builds the Layout from XML, applies the --var assignments and
 * records the file's time. Draw writes the screen size and viewport globals, then on the first
 * frame fast-forwards to --time in fixed steps without input, and on later frames steps by real
 * elapsed time with the view's input, checking the file at most every kWatchInterval. The layout
 * is owned by a unique_ptr that a successful reload replaces.
 */
#include "tools/viewer/layout_view.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdio>

#include "engine/app/input.h"
#include "engine/foundation/clock.h"
#include "engine/foundation/hash.h"
#include "engine/layout/layout.h"
#include "engine/layout/layout_from_xml.h"
#include "engine/locale/locale_manager.h"
#include "engine/render/display_metrics.h"
#include "engine/render/ral.h"

namespace Viewer {

namespace {

// --time 1.0 gives lround(1.0 / kStep) = 60 fixed steps before the first frame is shown.
constexpr float kStep = 1.0f / 60.0f;
// How often the file's modification time is looked at, seconds.
constexpr double kWatchInterval = 0.5;

// The file's modification time in nanoseconds; 0 when it cannot be read.
long long ModificationTime(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return 0;
    // Whole seconds and nanoseconds combined into one number, so two saves within the same second
    // still differ.
    return static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
}

class LayoutView : public ViewerView {
public:
    bool Load(const std::vector<std::string>& args, const ViewerOptions& options, std::string& error) override {
        if (args.size() != 1) {
            error = "usage: layout FILE";
            return false;
        }
        path = args[0];
        start_time = options.time;
        // Texts that name a locale key ("%key") show the resource folder's
        // texts for the language setting, as in the game.
        KX::LocaleManager* locale = KX::LocaleManager::Access();
        locale->SetFolder(options.res_dir.c_str());
        locale->Refresh();
        KX::LayoutServices services;
        services.locale = locale;
        layout.reset(new KX::Layout(services));
        KX::LayoutFromXML reader;
        const bool ok = reader.Load(layout.get(), path.c_str(), true);
        // Reader messages are kept even on success so Describe can list them.
        messages = reader.Messages().c_str();
        if (!ok) {
            error = "cannot show the layout:\n" + messages;
            return false;
        }
        for (const std::string& assignment : options.variables) {
            // Without '=' the whole string is the name and the value is empty; "a=b=c" gives name
            // "a" and value "b=c".
            const size_t eq = assignment.find('=');
            const std::string name = assignment.substr(0, eq);
            const std::string value = eq == std::string::npos ? "" : assignment.substr(eq + 1);
            // A full table still accepts a variable it already holds; a new one is reported and
            // skipped.
            if (!HasRoomFor(name)) {
                std::fprintf(stderr, "zubrik-viewer: --var %s: the layout holds %u variables already; not set\n",
                             name.c_str(), KX::kMaxLayoutVariables);
                continue;
            }
            layout->SetVariable(name.c_str(), value.c_str());
        }
        modified = ModificationTime(path);
        // Starts the watch clock so the first file check comes one interval after loading.
        last_watch = KX::GetTimeSinceBoot();
        return true;
    }

    std::string Describe() const override {
        char line[512];
        std::string out;
        std::snprintf(line, sizeof line, "layout    %s (\"%s\")\ncoords    %g, %g .. %g, %g%s\n", path.c_str(),
                      layout->name.c_str(), layout->coords[0], layout->coords[1], layout->coords[2],
                      layout->coords[3], layout->overscan ? " (overscan)" : "");
        out += line;
        unsigned animation_items = 0;
        // Totals the items of every animation for the summary line.
        for (KX::u32 i = 0; i < layout->animations.count; ++i)
            animation_items += layout->animations[i]->items.count;
        std::snprintf(line, sizeof line, "items     %u definitions, %u animations, %u animation items\n",
                      layout->items.count, layout->animations.count, animation_items);
        out += line;
        out += messages.empty() ? "messages  none\n" : "messages\n" + messages;
        return out;
    }

    KX::Input* GetInput() override { return &input; }

    void Draw(int width, int height, float) override {
        // Written every frame so a resized window takes effect in the layout's rendering.
        KX::screen_width = width;
        KX::screen_height = height;
        KX::viewport[0] = KX::viewport[1] = 0;
        KX::viewport[2] = width;
        KX::viewport[3] = height;
        if (first_frame) {
            first_frame = false;
            // Fixed steps from the start up to the requested time.
            layout->Update(0.0f, nullptr);
            const int steps = start_time > 0.0f ? static_cast<int>(std::lround(start_time / kStep)) : 0;
            for (int i = 0; i < steps; ++i)
                layout->Update(kStep, nullptr);
            last_frame = KX::GetTimeSinceBoot();
        } else {
            const double now = KX::GetTimeSinceBoot();
            // Elapsed time is clamped to 0..0.05 s: a 0.2 s stall advances the layout by 0.05 s
            // only.
            const float dt = static_cast<float>(std::fmin(0.05, std::fmax(0.0, now - last_frame)));
            last_frame = now;
            WatchFile(now);
            layout->Update(dt, &input);
        }
        const float* bg = layout->background_color;
        // Alpha is forced to 1 whatever the layout's background colour holds.
        KX::RAL::ClearColor4f(bg[0], bg[1], bg[2], 1.0f);
        KX::RAL::Clear(KX::RAL::Clear_Color);
        layout->Render();
    }

private:
    // Whether the variable `name` exists or the table has room for it.
    bool HasRoomFor(const std::string& name) const {
        // With room left in the table the name needs no search.
        if (layout->VariableCount() < KX::kMaxLayoutVariables)
            return true;
        const KX::u32 hash = KX::GenerateHashFromString(name.c_str());
        // Variables are matched by the hash of their name, by linear search.
        for (KX::u32 i = 0; i < layout->VariableCount(); ++i)
            if (layout->VariableAt(i).name == hash)
                return true;
        return false;
    }

    // Reloads the file when it changed; the layout keeps its time and
    // variables. A file that does not parse leaves the shown layout.
    void WatchFile(double now) {
        if (now - last_watch < kWatchInterval)
            return;
        last_watch = now;
        const long long stamp = ModificationTime(path);
        // An unreadable file (stamp 0) is ignored; recording the new stamp before reloading means
        // a file that fails to parse is not retried until it changes again.
        if (stamp == 0 || stamp == modified)
            return;
        modified = stamp;
        KX::TString text;
        KX::Layout* fresh = layout->ReloadFile(&text);
        // ReloadFile hands back the current pointer on failure; any other pointer is the new
        // layout, and reset deletes the old one.
        if (fresh != layout.get()) {
            layout.reset(fresh);
            std::printf("reloaded  %s\n%s", path.c_str(), text.c_str());
        } else {
            std::printf("reload of %s failed, still showing the last version:\n%s", path.c_str(), text.c_str());
        }
        std::fflush(stdout);
    }

    std::string path;
    std::string messages;
    std::unique_ptr<KX::Layout> layout;
    KX::Input input{nullptr};
    float start_time = 0.0f;
    bool first_frame = true;
    // Last seen modification stamp; 0 when the file could not be read.
    long long modified = 0;
    // Clock times of the last file check and the last frame, from GetTimeSinceBoot.
    double last_watch = 0.0;
    double last_frame = 0.0;
};

}  // namespace

std::unique_ptr<ViewerView> CreateLayoutView() { return std::unique_ptr<ViewerView>(new LayoutView); }

}  // namespace Viewer
