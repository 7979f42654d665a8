// Layout speed: reading and compiling a 300-item layout file, and one frame
// (update and draw submission) of a 200-item animated menu with texts, drawn
// into a counting OpenGL table. The frame reports the OpenGL calls it made.
// Texts use the system's DejaVu Sans.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "benchmarks/render/counting_gl.h"
#include "engine/foundation/hash.h"
#include "engine/foundation/resource_parameter.h"
#include "engine/layout/layout.h"
#include "engine/layout/layout_from_xml.h"
#include "engine/render/display_metrics.h"
#include "engine/render/font.h"
#include "engine/render/ral.h"

namespace KX {
namespace {

// `n` item definitions and an animation placing each with three keys (slide
// in, pulse, wait for a variable), events on every fourth, alternating
// stretchable panels and texts bound to variables.
std::string MenuLayout(int n) {
    std::string defs, anim;
    for (int i = 0; i < n; ++i) {
        const std::string id = "i" + std::to_string(i);
        // Ten items per row, 44 apart across and 14 apart down; for i = 23, x is 152 and y is 38.
        const std::string x = std::to_string(20 + (i % 10) * 44);
        const std::string y = std::to_string(10 + (i / 10) * 14);
        // Even items are stretchable panels and odd items are texts. Since i is odd, i % 20 is odd
        // too, so only $label1, $label3 and so on up to $label19 are used.
        if (i % 2 == 0)
            defs += "<item id=\"" + id + "\"><size value=\"40,12\"/><color value=\"#80c0ff\"/>"
                    "<vertex_uv_scale value=\"32,32\"/><stretchable_pic value=\"4,4,4,4,1,1\"/></item>";
        else
            defs += "<item id=\"" + id + "\"><font value=\"default\"/><text value=\"$label" +
                    std::to_string(i % 20) + "\"/><halign value=\"center\"/><scale value=\"0.3\"/></item>";
        // Keys at 0 and 0.5 s slide the item in from x = -60 and fade it in. The key at 100 takes
        // its y from $pulse, so changing that variable moves every item.
        anim += "<item value=\"" + id + "\">" + (i % 4 == 0 ? "<on_click id=\"choice\" value=\"=" + id + "\"/>" : "") +
                "<interpolation value=\"wave\"/>"
                "<key value=\"0\"><position value=\"-60," + y + "\"/><alpha value=\"0\"/></key>"
                "<key value=\"0.5\"><position value=\"" + x + "," + y + "\"/><alpha value=\"1\"/></key>"
                "<key value=\"100\"><position value=\"" + x + ",$pulse\"/><scale value=\"1.1\"/></key>"
                "</item>";
    }
    // The layout covers 480 by 320, and $pulse starts at 5.
    return "<layout><coords value=\"0,0,480,320\"/><setvar id=\"pulse\" value=\"5\"/>" + defs +
           "<animation id=\"main\">" + anim + "</animation></layout>";
}

const std::vector<u8>& FontFile() {
    // Read once on the first call and kept for the whole run. If the file cannot be opened, the
    // vector is left empty.
    static const std::vector<u8> bytes = [] {
        std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
        return std::vector<u8>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }();
    return bytes;
}

void BM_LoadAndCompile300Items(benchmark::State& state) {
    // Any OpenGL calls made while loading go to the counting table instead of a real context.
    GLCallsScope scope(bench::CountingGLTable());
    const std::string text = MenuLayout(300);
    for (auto _ : state) {
        // A fresh layout and reader each iteration, so their building and tearing down are timed
        // too.
        Layout layout;
        LayoutFromXML reader;
        benchmark::DoNotOptimize(reader.LoadFromString(&layout, text.c_str(), true));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_LoadAndCompile300Items)->Unit(benchmark::kMillisecond);

void BM_Frame200AnimatedItemsWithTexts(benchmark::State& state) {
    GLCallsScope scope(bench::CountingGLTable());
    RAL::InitialRALStates();
    // The viewport is 960 by 640, twice the layout's coordinate space.
    viewport[0] = viewport[1] = 0;
    viewport[2] = 960;
    viewport[3] = 640;
    Font* font = new Font;
    ResourceParameter params[kResourceParameterSlots];
    SetResourceParameter(params, GenerateHashFromString("size"), "32");
    font->ApplyParameters(params, kResourceParameterSlots);
    if (!font->CreateFromMemory(FontFile().data(), static_cast<u32>(FontFile().size()))) {
        state.SkipWithError("DejaVu Sans is missing");
        font->Release();
        return;
    }
    Layout layout;
    LayoutFromXML reader;
    reader.LoadFromString(&layout, MenuLayout(200).c_str(), true);
    // Only the text items carry a font id. Each one takes its own reference with AddRef, which
    // keeps them apart from the one released through `font` at the end.
    for (u32 i = 0; i < layout.items.count; ++i)
        if (layout.items[i]->font_id) {
            font->AddRef();
            layout.items[i]->font = font;
        }
    // Sets label0 to label19, which covers every $labelN the texts use.
    for (int i = 0; i < 20; ++i)
        layout.SetVariable(("label" + std::to_string(i)).c_str(), ("Option " + std::to_string(i)).c_str());
    // Update(0) places the items at their first key. The 60 frames that follow add up to one
    // second, past the 0.5 s key.
    layout.Update(0.0f, nullptr);
    for (int i = 0; i < 60; ++i)
        layout.Update(1.0f / 60.0f, nullptr);  // slid in: every item drawn
    unsigned long calls = 0;
    int frame = 0;
    for (auto _ : state) {
        // Switching $pulse between 5 and 6 every frame moves all items, so each frame does real
        // update work.
        layout.SetVariable("pulse", (frame++ & 1) ? "5" : "6");
        // Reset before each frame, so `calls` holds one frame's count; the count from the last
        // frame is reported.
        bench::CountedGLCalls() = 0;
        layout.Update(1.0f / 60.0f, nullptr);
        layout.Render();
        calls = bench::CountedGLCalls();
    }
    state.counters["gl_calls_per_frame"] = static_cast<double>(calls);
    font->Release();
}
BENCHMARK(BM_Frame200AnimatedItemsWithTexts)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace KX
