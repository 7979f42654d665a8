// The script language of scripted runs (read without running anything) and
// the frame statistics printed by --stats.
#include <gtest/gtest.h>

#include <string>

#include "platform/frame_stats.h"
#include "platform/script_runner.h"

namespace {

TEST(ScriptParserTest, ReadsEveryCommand) {
    KX::Script script;
    script.file = "walk.zs";
    std::string error;
    const char* text =
        "# comment\n"
        "\n"
        "wait 3\r\n"
        "key down Cursor Up\n"
        "key up 0x45\n"
        "key down esc\n"
        "type ab\n"
        "mouse move 10 20\n"
        "mouse down left\n"
        "mouse up right\n"
        "wheel down\n"
        "pad 2 down btn.1\n"
        "pad 1 up Play\n"
        "screenshot out/shot.png\n"
        "expect-state 4\n"
        "expect-substate -1\n"
        "wait-state 14 6000\n"
        "wait-substate 2 0\n"
        "window focus-lost\n"
        "window focus-gained\n"
        "window minimized\n"
        "window restored\n"
        "expect-screen-saver off\n"
        "expect-screen-saver on\n"
        "expect-no-gl-error\n"
        "game burst 3\n"
        "  quit  \n";
    // error is printed only if parsing fails.
    ASSERT_TRUE(KX::ParseScript(text, script, error)) << error;
    struct Expected {
        KX::ScriptOp op;
        int line;
        int value;
        int value2;
        const char* text;
    } kExpected[] = {
        {KX::ScriptOp_Wait, 3, 3, 0, ""},
        {KX::ScriptOp_KeyDown, 4, 0x4C, 0, ""},
        {KX::ScriptOp_KeyUp, 5, 0x45, 0, ""},
        {KX::ScriptOp_KeyDown, 6, 0x45, 0, ""},
        {KX::ScriptOp_TypeChar, 7, 0, 0, "a"},
        {KX::ScriptOp_Wait, 7, 1, 0, ""},
        {KX::ScriptOp_TypeChar, 7, 0, 0, "b"},
        {KX::ScriptOp_Wait, 7, 1, 0, ""},
        {KX::ScriptOp_MouseMove, 8, 10, 20, ""},
        {KX::ScriptOp_MouseDown, 9, 1, 0, ""},
        {KX::ScriptOp_MouseUp, 10, 2, 0, ""},
        {KX::ScriptOp_Wheel, 11, -1, 0, ""},
        {KX::ScriptOp_PadDown, 12, 2, 5, ""},
        {KX::ScriptOp_PadUp, 13, 1, 11, ""},
        {KX::ScriptOp_Screenshot, 14, 0, 0, "out/shot.png"},
        {KX::ScriptOp_ExpectState, 15, 4, 0, ""},
        {KX::ScriptOp_ExpectSubstate, 16, -1, 0, ""},
        {KX::ScriptOp_WaitState, 17, 14, 6000, ""},
        {KX::ScriptOp_WaitSubstate, 18, 2, 0, ""},
        {KX::ScriptOp_Window, 19, KX::ScriptWindowEvent_FocusLost, 0, ""},
        {KX::ScriptOp_Window, 20, KX::ScriptWindowEvent_FocusGained, 0, ""},
        {KX::ScriptOp_Window, 21, KX::ScriptWindowEvent_Minimized, 0, ""},
        {KX::ScriptOp_Window, 22, KX::ScriptWindowEvent_Restored, 0, ""},
        {KX::ScriptOp_ExpectScreenSaver, 23, 0, 0, ""},
        {KX::ScriptOp_ExpectScreenSaver, 24, 1, 0, ""},
        {KX::ScriptOp_ExpectNoGLError, 25, 0, 0, ""},
        {KX::ScriptOp_Game, 26, 0, 0, "burst 3"},
        {KX::ScriptOp_Quit, 27, 0, 0, ""},
    };
    // The sizes are checked first, so the loop never indexes past kExpected.
    ASSERT_EQ(script.commands.size(), sizeof(kExpected) / sizeof(kExpected[0]));
    for (std::size_t i = 0; i < script.commands.size(); ++i) {
        SCOPED_TRACE(i);
        const KX::ScriptCommand& c = script.commands[i];
        EXPECT_EQ(c.op, kExpected[i].op);
        EXPECT_EQ(c.line, kExpected[i].line);
        EXPECT_EQ(c.value, kExpected[i].value);
        EXPECT_EQ(c.value2, kExpected[i].value2);
        EXPECT_EQ(c.text, kExpected[i].text);
    }
    // Pads 2 and 1 are used, and pads comes out as 2.
    EXPECT_EQ(script.pads, 2);
}

// wait-var puts the variable name in text, the frame limit in value2, and the rest of the line in
// text2 exactly as written, double spaces included. A limit of 0 is accepted, and the text may be
// empty.
TEST(ScriptParserTest, WaitVarKeepsTheRestOfTheLineAsTheText) {
    struct Case {
        const char* line;
        const char* name;
        int frames;
        const char* text;
    } kCases[] = {
        {"wait-var name0 600 1.  Ada Lovelace", "name0", 600, "1.  Ada Lovelace"},
        {"wait-var score9 0 1000", "score9", 0, "1000"},
        {"wait-var score9 12", "score9", 12, ""},
    };
    for (const Case& k : kCases) {
        KX::Script script;
        std::string error;
        ASSERT_TRUE(KX::ParseScript(k.line, script, error)) << error;
        ASSERT_EQ(1u, script.commands.size());
        const KX::ScriptCommand& c = script.commands[0];
        EXPECT_EQ(KX::ScriptOp_WaitVariable, c.op);
        EXPECT_EQ(k.name, c.text);
        EXPECT_EQ(k.frames, c.value2);
        EXPECT_EQ(k.text, c.text2) << k.line;
    }
}

TEST(ScriptParserTest, ABadLineIsNamedWithItsReasonAndNothingIsKept) {
    struct Case {
        const char* line;
        const char* reason_part;
    } kCases[] = {
        {"jump 3", "unknown command \"jump\""},
        {"wait", "\"wait\" needs one frame count"},
        {"wait -1", "\"wait\" needs one frame count"},
        {"wait 2 3", "\"wait\" needs one frame count"},
        {"key press A", "\"key\" needs \"down\" or \"up\""},
        {"key down", "needs a key name or raw code"},
        {"key down Hyperspace", "unknown key \"Hyperspace\""},
        {"key down 0x7A", "no keyboard key has the raw code"},
        {"type", "\"type\" needs a text"},
        {"mouse move 10", "needs two pixel coordinates"},
        {"mouse down middle", "needs \"left\" or \"right\""},
        {"wheel sideways", "\"wheel\" needs \"up\" or \"down\""},
        {"pad 5 down Up", "pad number 1 to 4"},
        {"pad 1 down Btn. 9", "unknown pad control"},
        {"screenshot shot.jpg", "must end in \".png\""},
        {"expect-state red", "needs one state id"},
        {"wait-state 14", "needs a state id and a most number of frames"},
        {"wait-substate 2 -5", "needs a state id and a most number of frames"},
        {"wait-state 14 10 20", "needs a state id and a most number of frames"},
        {"window", "\"window\" needs \"focus-lost\""},
        {"window closed", "\"window\" needs \"focus-lost\""},
        {"window focus-lost now", "\"window\" needs \"focus-lost\""},
        {"wait-var", "\"wait-var\" needs a variable name"},
        {"wait-var name0", "\"wait-var\" needs a variable name"},
        {"wait-var name0 -1 Ada", "\"wait-var\" needs a variable name"},
        {"expect-screen-saver", "needs \"on\" or \"off\""},
        {"expect-no-gl-error now", "takes nothing after it"},
        {"expect-screen-saver maybe", "needs \"on\" or \"off\""},
        {"game", "\"game\" needs a command for the game"},
        {"quit now", "takes no argument"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.line);
        KX::Script script;
        script.file = "bad.zs";
        std::string error;
        std::string text = std::string("wait 1\n# fine\n") + c.line + "\nquit\n";
        EXPECT_FALSE(KX::ParseScript(text, script, error));
        EXPECT_EQ(error.rfind("bad.zs:3: ", 0), 0u) << error;
        EXPECT_NE(error.find(c.reason_part), std::string::npos) << error;
        EXPECT_TRUE(script.commands.empty());
    }
}

// The error for a file that cannot be read contains its path.
TEST(ScriptParserTest, AMissingFileIsReported) {
    KX::Script script;
    std::string error;
    EXPECT_FALSE(KX::LoadScript("/nonexistent/zubrik/script.zs", script, error));
    EXPECT_NE(error.find("/nonexistent/zubrik/script.zs"), std::string::npos);
}

// Percentile gives 0 for an empty sample. The five unsorted values give the median 3, and for 1 to
// 100 the 99th percentile is 99 and the 100th is 100. In the summary, render samples 2, 3, 4 and 5
// give p50 3 (the second smallest) and p99 5. fps=8.0 is 4 frames in 0.5 s. fps_p50=250.0 matches
// 1000 divided by the 4 ms median of update plus render.
TEST(FrameStatsTest, PercentilesAndSummaryLine) {
    EXPECT_DOUBLE_EQ(KX::FrameStats::Percentile({}, 50.0), 0.0);
    EXPECT_DOUBLE_EQ(KX::FrameStats::Percentile({5.0, 1.0, 3.0, 2.0, 4.0}, 50.0), 3.0);
    std::vector<double> hundred;
    for (int i = 1; i <= 100; ++i)
        hundred.push_back(i);
    EXPECT_DOUBLE_EQ(KX::FrameStats::Percentile(hundred, 99.0), 99.0);
    EXPECT_DOUBLE_EQ(KX::FrameStats::Percentile(hundred, 100.0), 100.0);

    KX::FrameStats stats;
    for (int i = 0; i < 4; ++i)
        stats.Record(1.0, 2.0 + i, 1.5);
    stats.SetElapsedSeconds(0.5);
    EXPECT_EQ(stats.Summary(),
              "frames=4 update_ms_p50=1.000 update_ms_p99=1.000 render_ms_p50=3.000 "
              "render_ms_p99=5.000 cpu_ms_p50=1.500 cpu_ms_p99=1.500 fps=8.0 fps_p50=250.0");
    // Without its own measure the whole frame counts as the program's.
    KX::FrameStats plain;
    // This record has no measure of its own, so its cpu sample is 1 + 2 = 3.000, which becomes the
    // p99; the next record's own 0.25 becomes the p50.
    plain.Record(1.0, 2.0);
    plain.Record(1.0, 0.5, 0.25);
    EXPECT_NE(plain.Summary().find("cpu_ms_p50=0.250 cpu_ms_p99=3.000"), std::string::npos) << plain.Summary();
}

}  // namespace
