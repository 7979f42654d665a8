// Hand-edited layout files with absurd content: each is read, stepped with
// input and drawn into a recording OpenGL table without crashing, hanging or
// reading out of bounds (the sanitizers watch the last two).
#include <gtest/gtest.h>

#include <string>

#include "engine/app/input.h"
#include "engine/layout/layout.h"
#include "engine/layout/layout_from_xml.h"
#include "engine/render/display_metrics.h"
#include "engine/render/ral.h"
#include "tests/engine/layout/layout_test_support.h"
#include "tests/support/recording_gl.h"

namespace {

using namespace KX;

// Appends `s` to itself `n` times, so `n` of 0 or less gives an empty string. The cases use it for
// 3000 nested groups, 2000 nested ifs and 2000 copies of the mesh.
std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

// One triangle of three vertices, so each copy adds three vertices: Repeat(kMesh, 2000) gives 6000
// in one item.
const std::string kMesh = "<vertex value=\"0,0\"/><vertex value=\"0,9\"/><vertex value=\"9,0\"/>";

// n animated mesh items.
std::string ManyItems(int n) {
    // `defs` and `anim` grow in step, so item i gets both a definition and one animation entry.
    // That entry has a single key at time 0 placing it at x = i % 480, y 5; for example i = 500
    // lands at x 20, inside the 480-wide viewport.
    std::string defs, anim;
    for (int i = 0; i < n; ++i) {
        const std::string id = "i" + std::to_string(i);
        defs += "<item id=\"" + id + "\"><size value=\"4,4\"/><color value=\"#ff0000\"/>" + kMesh + "</item>";
        anim += "<item value=\"" + id + "\"><key value=\"0\"><position value=\"" + std::to_string(i % 480) +
                ",5\"/></key></item>";
    }
    // The definitions come first, then the single animation "main" that names them by id.
    return defs + "<animation id=\"main\">" + anim + "</animation>";
}

// Emits `n` layout-level setvars v0 .. v(n-1), each valued i. Passing 400 goes past the variable
// table bounded by kMaxLayoutVariables.
std::string ManyVariables(int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += "<setvar id=\"v" + std::to_string(i) + "\" value=\"" + std::to_string(i) + "\"/>";
    return out;
}

// Each body is wrapped in <layout>, read, then driven through four frames of touch, command,
// update and render. The only explicit check is the variable bound; crashes, hangs and bad reads
// are caught outside the assertions.
TEST(LayoutBadInputTest, AbsurdFilesNeitherCrashNorHang) {
    const struct {
        const char* what;
        std::string body;
    } cases[] = {
        {"NaN and huge numbers",
         "<item id=\"a\"><size value=\"nan,1e30\"/><scale value=\"inf\"/><scissor value=\"1e30,-1e30,nan,5\"/>"
         "<text_offset value=\"nan\"/>" + kMesh + "</item><animation id=\"main\"><item value=\"a\">"
         "<key value=\"nan\"><position value=\"1e30,-1e30\"/><rotation value=\"1e38\"/><start_angle value=\"nan\"/>"
         "<end_angle value=\"1e30\"/><time_offset value=\"-nan\"/></key><key value=\"-5\"><alpha value=\"-1\"/></key>"
         "<key value=\"1e30\"><smooth_time value=\"nan\"/><time_offset value=\"1e30\"/></key></item></animation>"},
        {"negative sizes and pie", "<item id=\"a\"><size value=\"-50,-50\"/>" + kMesh + "</item>"
         "<animation id=\"main\"><item value=\"a\"><key value=\"0\"><end_angle value=\"-200\"/>"
         "<start_angle value=\"-1e9\"/></key></item></animation>"},
        {"time scale and coords", "<time_scale value=\"1e30\"/><coords value=\"5,5,5,5\"/><overscan/>"
         "<coords_zoom value=\"nan\"/>" + ManyItems(3)},
        {"deep nesting", Repeat("<group id=\"g\">", 3000) + Repeat("</group>", 3000) +
         "<animation id=\"main\"><item value=\"a\">" + Repeat("<if id=\"x\" value=\"\">", 2000) +
         "<key value=\"0\"/>" + Repeat("</if>", 2000) + "</item></animation>"},
        {"10,000 items", ManyItems(10000)},
        {"more than 256 variables", ManyVariables(400) + ManyItems(2)},
        {"expressions that do not parse",
         "<item id=\"a\"/><animation id=\"main\"><item value=\"a\"><key value=\"0\">"
         "<modvar id=\"v\" value=\"?\"/><modvar id=\"v\" value=\"%\"/><modvar id=\"v\" value=\":0\"/>"
         "<modvar id=\"v\" value=\"/0\"/><modvar id=\"v\" value=\"?r0\"/><modvar id=\"v\" value=\"?l\"/>"
         "<modvar id=\"v\" value=\"?__99999999999999999999999\"/><modvar id=\"v\" value=\"$\"/>"
         "<modvar id=\"v\" value=\"?=$\"/><modvar id=\"v\" value=\"?i\"/><modvar id=\"v\" value=\"%-1\"/>"
         "<setvar id=\"!spawn\" value=\"$nothing\"/><change_animation value=\"$\"/></key></item></animation>"},
        {"references to missing things",
         "<preload value=\"nothing\"/><item id=\"a\"><picture value=\"nothing\"/><font value=\"nothing\"/>"
         "<particles value=\"nothing\"/><text value=\"$x\"/></item><animation id=\"main\"><item value=\"a\">"
         "<parent value=\"nothing\"/><behind value=\"nothing\"/><focus_item value=\"a\"/><parent value=\"a\"/>"
         "<on_inside id=\"x\" value=\"1\" name=\"nothing\"/><key value=\"0\"><picture value=\"$p\"/>"
         "<music value=\"$m\"/><sound value=\"nope\"/></key></item><item value=\"ghost\"><can_focus value=\"1\"/>"
         "<clickable/></item></animation>"},
        {"unknown and misplaced elements",
         "<frobnicate value=\"1\"/><key value=\"1\"/><if id=\"x\"/><on_click id=\"x\"/><item/>"
         "<animation id=\"main\"><animation id=\"inner\"/><item/><item value=\"\"/><vertex value=\"1\"/></animation>"},
        {"too many vertices", "<item id=\"a\">" + Repeat(kMesh, 2000) + "</item><animation id=\"main\"><item value=\"a\"/></animation>"},
    };
    // 480 x 320 matches the x range 0 .. 479 that ManyItems spreads its items over.
    viewport[0] = viewport[1] = 0;
    viewport[2] = 480;
    viewport[3] = 320;
    // One set of fake services is shared by every case's layout, so it must outlive the loop.
    KXTest::FakeServices fakes;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh recording table and initial render states per case, so state cached by one
        // absurd case does not carry into the next.
        test::RecordingGL gl_fake;
        RAL::InitialRALStates();
        Layout layout(fakes.Services());
        LayoutFromXML reader;
        const std::string text = "<layout>" + c.body + "</layout>";
        // The result is ignored on purpose: several bodies are meant to fail or warn, and the case
        // only asks that what follows still runs.
        reader.LoadFromString(&layout, text.c_str(), true);
        Input input(nullptr);
        // Four frames of 0.25 s give 1 s of layout time. The touch moves x 0, 10, 20, 30 at y 5,
        // pressed in frames 0 and 1 and released in 2 and 3. The command alternates Okay (frames
        // 0, 2) and Right (1, 3).
        for (int frame = 0; frame < 4; ++frame) {
            // Per frame the input is updated, fed, consumed by layout.Update, and only then ended,
            // after the render.
            input.Update(0.016f);
            TouchInput t;
            t.x = 10.0f * frame;
            t.y = 5.0f;
            t.phase = frame < 2 ? TouchPhase_Pressed : TouchPhase_Released;
            t.id = 1;
            input.QueueTouchInput(t);
            input.SetSpecialCommand(frame % 2 ? SpecialCommand_Right : SpecialCommand_Okay);
            layout.Update(0.25f, &input);
            layout.Render();
            input.EndFrame();
        }
        // Holds even for the 400-variable case: the table stops at its bound instead of growing.
        EXPECT_LE(layout.VariableCount(), kMaxLayoutVariables);
    }
}

// Drawing submits few OpenGL calls: the render state cache sends a state
// only when it changes.
TEST(LayoutBadInputTest, DrawingARepeatedItemKeepsCallsFew) {
    // No services are passed here, unlike the test above; the 50 items share size, colour and
    // mesh, so their states repeat.
    test::RecordingGL gl_fake;
    RAL::InitialRALStates();
    Layout layout;
    LayoutFromXML reader;
    ASSERT_TRUE(reader.LoadFromString(&layout, ("<layout>" + ManyItems(50) + "</layout>").c_str(), true));
    // Time 0 with no input evaluates each item's single key once.
    layout.Update(0.0f, nullptr);
    layout.Render();
    // The first Render settles the state cache; clearing the record then leaves only the second,
    // cached draw to count.
    gl_fake.Reset();
    layout.Render();
    // One draw per item.
    EXPECT_EQ(gl_fake.Count("DrawArrays"), 50u);
    // About two calls per item plus ten for setup; resending unchanged states for every item would
    // exceed this.
    EXPECT_LE(gl_fake.Calls().size(), 50u * 2 + 10);
}

}  // namespace
