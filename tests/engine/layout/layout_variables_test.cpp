// Variables, the expression language, conditions, event dispatch from the
// pointer and from navigation, on_inside / on_outside and particle commands.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/app/input.h"
#include "engine/foundation/random.h"
#include "engine/layout/layout.h"
#include "engine/render/display_metrics.h"
#include "tests/engine/layout/layout_test_support.h"

namespace {

using KXTest::LoadBody;
using KXTest::Var;
using namespace KX;

// Resets V to start, sets frame_time for the time-based queries, applies expression to V through
// the hashed overload, then reads the text back. For example, start "3" with expression "+2"
// leaves "5.000000".
std::string Eval(Layout& layout, const char* start, const char* expression, float frame_time = 0.0f) {
    layout.SetVariable("V", start);
    layout.frame_time = frame_time;
    layout.SetVariable(HashOf("V"), TString(expression), false, nullptr);
    return Var(layout, "V");
}

TEST(LayoutVariablesTest, Expressions) {
    KXTest::FakeServices fakes;
    fakes.locale.texts["hello"] = "Hallo";
    Layout layout(fakes.Services());
    layout.SetVariable("E", "");
    layout.SetVariable("two", "2");
    layout.SetVariable("name", "two");
    // Arithmetic writes six decimals, while ':' and '%' give integers. -7 :2 is -3 and -7 %3 is
    // -1, so both truncate toward zero, and %0 leaves 7 as it is. '<' and '>' rewrite only when
    // the bound wins: 3 <2 gives 2.000000 but 1 <2 stays 1. '?_10' from 0 gives 3.5 after 0.05 s
    // and reaches 10 after 0.2 s.
    const struct {
        const char* start;
        const char* expression;
        const char* expected;
        float frame_time;
    } cases[] = {
        {"3", "+2", "5.000000", 0},      {"3", "-$two", "1.000000", 0},  {"3", "*2", "6.000000", 0},
        {"3", "/2", "1.500000", 0},      {"3", ":2", "1", 0},            {"-7", ":2", "-3", 0},
        {"3", "%2", "1", 0},             {"-7", "%3", "-1", 0},          {"7", "%0", "7", 0},
        {"3", "~0.25", "0.750000", 0},   {"3", "<2", "2.000000", 0},     {"1", "<2", "1", 0},
        {"3", ">2", "3", 0},             {"1", ">2", "2.000000", 0},     {"3", ".x", "3x", 0},
        {"3", "!$V", "0", 0},            {"3", "!0", "1", 0},            {"3", "=abc", "abc", 0},
        {"3", "=", "", 0},               {"3", "$E", "", 0},             {"3", "$two", "2", 0},
        {"3", "plain", "plain", 0},      {"3", "%%hello", "Hallo", 0},   {"3", "%%nothing", "", 0},
        {"-2.5", "?i", "-3", 0},         {"2.5", "?i", "3", 0},          {"-4", "?+", "4.000000", 0},
        {"0.5", "?c", "0.5", 0},         {"1.5", "?c", "1.000000", 0},   {"-1", "?c", "0.000000", 0},
        {"hello", "?l2", "he", 0},       {"hello", "?l9", "hello", 0},   {"hello", "?l-1", "", 0},
        {"0", "?_10", "3.500000", 0.05f}, {"0", "?_10", "10.000000", 0.2f}, {"0", "?__10", "3.500000", 0.05f},
        {"0", "?a", "0.050000", 0.05f},  {"x", "?gl12345", "5", 0},      {"x", "?=two", "2", 0},
        {"x", "?=$name", "2", 0},        {"x", "?q", "x", 0},            {"5", "?r0", "0", 0},
        {"5", "?s", "5.000000", 0},      {"900", "?sx", "480.000000", 0}, {"-5", "?sy", "0.000000", 0},
        {"7", "?x", "7", 0},  // no current animation item: unchanged
    };
    // In "?=$name" the $ adds one step of indirection: name holds "two", so the query reads two
    // and yields 2, the same as "?=two".
    for (const auto& c : cases)
        EXPECT_EQ(Eval(layout, c.start, c.expression, c.frame_time), c.expected)
            << c.start << " " << c.expression;
    // Random numbers stay below the modulus.
    for (int i = 0; i < 20; ++i) {
        // Twenty draws of ?r6 check only that each result lies in 0..5, not how results spread.
        const int r = std::atoi(Eval(layout, "0", "?r6").c_str());
        EXPECT_GE(r, 0);
        EXPECT_LT(r, 6);
    }
}

TEST(LayoutVariablesTest, TableStaysSortedAndBounded) {
    Layout layout;
    // Insertion in scrambled order; every name is found again.
    for (int i = 0; i < 200; ++i) {
        char name[16];
        // (i * 37) % 200 visits each of 0..199 exactly once because 37 and 200 share no factor, so
        // 200 distinct names arrive out of order.
        std::snprintf(name, sizeof(name), "v%d", (i * 37) % 200);
        layout.SetVariable(name, name);
    }
    EXPECT_EQ(layout.VariableCount(), 200u);
    // Strictly increasing names show the table is sorted and holds no duplicates.
    for (u32 i = 1; i < layout.VariableCount(); ++i)
        EXPECT_LT(layout.VariableAt(i - 1).name, layout.VariableAt(i).name);
    for (int i = 0; i < 200; ++i) {
        char name[16];
        std::snprintf(name, sizeof(name), "v%d", i);
        EXPECT_EQ(Var(layout, name), name);
    }
    // Beyond 256 names the table stays full and nothing breaks.
    for (int i = 200; i < 400; ++i) {
        char name[16];
        std::snprintf(name, sizeof(name), "v%d", i);
        // Names v200 to v399 would bring the total to 400. The count stops at kMaxLayoutVariables,
        // and an early name keeps its value.
        layout.SetVariable(name, "1");
    }
    EXPECT_EQ(layout.VariableCount(), kMaxLayoutVariables);
    EXPECT_EQ(Var(layout, "v5"), "v5");
}

// The key at time 0 adds 1 to count on every frame: one frame at 0 plus 30 more makes 31. The 30
// new variables created between frames move entries in the sorted table, and the total shows the
// action still reaches count each time.
TEST(LayoutVariablesTest, KeyActionsSurviveTableInsertions) {
    Layout layout;
    ASSERT_TRUE(LoadBody(layout, "<item id=\"a\"/><animation id=\"main\"><item value=\"a\">"
                                 "<key value=\"0\"><modvar id=\"count\" value=\"+1\"/></key>"
                                 "</item></animation>"));
    layout.Update(0.0f, nullptr);
    for (int i = 0; i < 30; ++i) {
        char name[16];
        std::snprintf(name, sizeof(name), "n%d", i);
        layout.FindVariable(name);  // each insertion shifts the table
        layout.Update(0.1f, nullptr);
    }
    EXPECT_FLOAT_EQ(KXTest::VarNum(layout, "count"), 31.0f);
}

// v holds 10 and is the left operand, so Less holds for 11 and not for 9. Equal compares text, so
// "10.0" does not match "10". In this bare layout OnlineScores and Internet fail, NoOnlineScores
// holds, and an unknown code such as 99 is false.
TEST(LayoutVariablesTest, Comparisons) {
    Layout layout;
    layout.SetVariable("v", "10");
    const struct {
        const char* value;
        int comparison;
        bool holds;
    } cases[] = {{"10", LayoutIf_Equal, true},     {"10.0", LayoutIf_Equal, false}, {"9", LayoutIf_NotEqual, true},
                 {"9", LayoutIf_Less, false},      {"11", LayoutIf_Less, true},     {"9", LayoutIf_Greater, true},
                 {"10", LayoutIf_Never, false},    {"", LayoutIf_OnlineScores, false},
                 {"", LayoutIf_NoOnlineScores, true}, {"", LayoutIf_Internet, false}, {"", 99, false}};
    for (const auto& c : cases)
        EXPECT_EQ(layout.CompareVariable(HashOf("v"), TString(c.value), c.comparison), c.holds)
            << c.value << " " << c.comparison;
}

// A menu of two buttons side by side plus a cancel button, in a 480 x 320
// layout drawn on a 480 x 320 viewport.
const char* kMenu =
    "<no_input_wait/>"
    "<item id=\"b\"><size value=\"100,50\"/></item>"
    "<item id=\"c\"><size value=\"100,50\"/></item>"
    "<item id=\"back\"><size value=\"10,10\"/></item>"
    "<animation id=\"main\">"
    "<item value=\"b\"><on_enter id=\"log\" value=\".E\"/><on_leave id=\"log\" value=\".L\"/>"
    "<on_click id=\"log\" value=\".C\"/><on_right id=\"log\" value=\".R\"/><click_sound value=\"tick\"/>"
    "<key value=\"0\"><position value=\"100,100\"/></key></item>"
    "<item value=\"c\"><touch_may_leave/><on_click id=\"clicked\" value=\"=c\"/>"
    "<key value=\"0\"><position value=\"250,100\"/></key></item>"
    "<item value=\"back\"><special_command value=\"cancel\"/><on_enter id=\"cancelled\" value=\"=1\"/>"
    "<key value=\"0\"><position value=\"0,300\"/></key></item>"
    "</animation>";

// Each test gets a fresh layout loaded from kMenu and one zero-length frame, after which
// current_animation is set.
class LayoutInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A 480 x 320 viewport at the origin matches the layout size, so the coordinates the tests
        // pass are layout units.
        viewport[0] = viewport[1] = 0;
        viewport[2] = 480;
        viewport[3] = 320;
        ASSERT_TRUE(LoadBody(layout, kMenu));
        layout.Update(0.0f, &input);
    }
    // One frame with the pointer at (x, y) layout units in `phase`.
    void Pointer(float x, float y, int phase) {
        input.Update(0.016f);
        TouchInput t;
        t.x = x;
        t.y = y;
        t.phase = phase;
        t.id = 1;
        input.QueueTouchInput(t);
        layout.Update(0.016f, &input);
        input.EndFrame();
    }
    void Command(SpecialCommand c) {
        input.Update(0.016f);
        input.SetSpecialCommand(c);
        layout.Update(0.016f, &input);
        input.EndFrame();
        // Clearing the command after EndFrame keeps it from carrying into the next frame.
        input.SetSpecialCommand(SpecialCommand_None);
    }
    Input input{nullptr};
    // fakes comes before layout, so it is built first and destroyed last; layout holds pointers
    // into it.
    KXTest::FakeServices fakes;
    Layout layout{fakes.Services()};
};

// The three frames give E, L and C once each, and the tick click sound is the last service call.
// The extra released frame adds no second click, and b keeps focus.
TEST_F(LayoutInputTest, PressAndReleaseOnAnItemClicksIt) {
    Pointer(150, 120, TouchPhase_Pressed);
    Pointer(150, 120, TouchPhase_Released);
    Pointer(150, 120, TouchPhase_Released);
    EXPECT_EQ(Var(layout, "log"), "ELC");
    ASSERT_FALSE(fakes.log.empty());
    EXPECT_EQ(fakes.log.back(), "sound " + KXTest::Id(HashOf("tick")));
    EXPECT_EQ(layout.current_animation->focused_item, layout.current_animation->items[0]);
}

// Dragging off b to (400, 250) before release cancels its click, which leaves "EL". c has
// touch_may_leave, so dragging off it to (450, 300) still clicks it and sets clicked.
TEST_F(LayoutInputTest, LeavingTheItemCancelsTheClickUnlessAllowed) {
    Pointer(150, 120, TouchPhase_Pressed);
    Pointer(400, 250, TouchPhase_Moved);
    Pointer(400, 250, TouchPhase_Released);
    Pointer(400, 250, TouchPhase_Released);
    EXPECT_EQ(Var(layout, "log"), "EL");

    Pointer(300, 120, TouchPhase_Pressed);
    Pointer(450, 300, TouchPhase_Moved);
    Pointer(450, 300, TouchPhase_Released);
    Pointer(450, 300, TouchPhase_Released);
    EXPECT_EQ(Var(layout, "clicked"), "c");
}

// Each Command runs one frame. Right on b runs b's on_right instead of moving focus, Okay clicks
// the focused c, and Left moves focus from c back to b.
TEST_F(LayoutInputTest, NavigationMovesFocusAndClicks) {
    Command(SpecialCommand_Cancel);
    EXPECT_EQ(Var(layout, "cancelled"), "1");  // no on_click: on_enter fires
    Layout_Animation* anim = layout.current_animation;
    anim->SetFocusedItem(anim->items[0]);
    Command(SpecialCommand_Right);
    EXPECT_EQ(Var(layout, "log"), "R");  // b handles on_right itself
    EXPECT_EQ(anim->focused_item, anim->items[0]);
    anim->SetFocusedItem(anim->items[1]);
    Command(SpecialCommand_Okay);
    EXPECT_EQ(Var(layout, "clicked"), "c");
    Command(SpecialCommand_Left);
    EXPECT_EQ(anim->focused_item, anim->items[0]);
    EXPECT_EQ(input.GetCommand(), SpecialCommand_None);  // consumed
}

// f is at (100,100), r to its right at (200,100), and d below it at (100,300). The cases show
// angle 90 as right, 180 as down and 0 as up.
TEST(LayoutFocusTest, NearestCandidateByDirection) {
    Layout layout;
    ASSERT_TRUE(LoadBody(layout, "<item id=\"f\"/><item id=\"r\"/><item id=\"d\"/><animation id=\"main\">"
                                 "<item value=\"f\"><clickable/><key value=\"0\"><position value=\"100,100\"/></key></item>"
                                 "<item value=\"r\"><clickable/><key value=\"0\"><position value=\"200,100\"/></key></item>"
                                 "<item value=\"d\"><clickable/><key value=\"0\"><position value=\"100,300\"/></key></item>"
                                 "</animation>"));
    layout.Update(0.0f, nullptr);
    Layout_Animation* anim = layout.current_animation;
    const struct {
        float angle;
        int expected;
    } cases[] = {{90.0f, 1}, {180.0f, 2}, {0.0f, 2}};  // up: no candidate, FocusNext(-1) wraps to d
    for (const auto& c : cases) {
        anim->SetFocusedItem(anim->items[0]);
        anim->FindNearestFocusItemFromCurrent(c.angle);
        EXPECT_EQ(anim->focused_item, anim->items[c.expected]) << c.angle;
    }
}

// With nothing focused, the arrow enters from the side it comes from. Right picks the leftmost a,
// left the rightmost c, down the top item t, and up lands on a in the bottom row.
TEST(LayoutFocusTest, TheFirstArrowEntersFromTheEdgeItComesFrom) {
    // A row of three buttons under a lone one.
    Layout layout;
    ASSERT_TRUE(LoadBody(layout, "<item id=\"a\"/><item id=\"b\"/><item id=\"c\"/><item id=\"t\"/><animation id=\"main\">"
                                 "<item value=\"a\"><clickable/><key value=\"0\"><position value=\"100,300\"/></key></item>"
                                 "<item value=\"b\"><clickable/><key value=\"0\"><position value=\"200,300\"/></key></item>"
                                 "<item value=\"c\"><clickable/><key value=\"0\"><position value=\"300,300\"/></key></item>"
                                 "<item value=\"t\"><clickable/><key value=\"0\"><position value=\"200,100\"/></key></item>"
                                 "</animation>"));
    layout.Update(0.0f, nullptr);
    Layout_Animation* anim = layout.current_animation;
    const struct {
        float angle;
        int expected;
    } cases[] = {{90.0f, 0}, {-90.0f, 2}, {180.0f, 3}, {0.0f, 0}};  // right, left, down, up
    for (const auto& c : cases) {
        anim->SetFocusedItem(nullptr);
        anim->FindNearestFocusItemFromCurrent(c.angle);
        EXPECT_EQ(anim->focused_item, anim->items[c.expected]) << c.angle;
    }
}

// zone is 50 x 50 at the origin, with alpha taken from za, and dot sits at (x, 10). x = 10 is
// inside and x = 80 outside. With alpha 0 the zone counts as outside even though the dot lies
// within it.
TEST(LayoutEventsTest, InsideAndOutsideFollowTheTarget) {
    Layout layout;
    ASSERT_TRUE(LoadBody(layout, "<item id=\"zone\"><size value=\"50,50\"/></item><item id=\"dot\"/>"
                                 "<animation id=\"main\">"
                                 "<item value=\"zone\"><key value=\"0\"><position value=\"0,0\"/><alpha value=\"$za\"/></key></item>"
                                 "<item value=\"dot\"><on_inside id=\"in\" value=\"+1\" name=\"zone\"/>"
                                 "<on_outside id=\"out\" value=\"+1\" name=\"zone\"/>"
                                 "<key value=\"0\"><position value=\"$x,10\"/></key></item>"
                                 "</animation>"));
    const struct {
        const char* x;
        const char* alpha;
        float in, out;
    } cases[] = {{"10", "1", 1, 0}, {"80", "1", 0, 1}, {"10", "0", 0, 1}};
    for (const auto& c : cases) {
        layout.SetVariable("x", c.x);
        layout.SetVariable("za", c.alpha);
        layout.SetVariable("in", "0");
        layout.SetVariable("out", "0");
        layout.Update(0.01f, nullptr);  // the dot is placed
        // Counters are zeroed again so only events from the second frame, after the dot has moved,
        // are counted.
        layout.SetVariable("in", "0");
        layout.SetVariable("out", "0");
        layout.Update(0.01f, nullptr);
        EXPECT_FLOAT_EQ(KXTest::VarNum(layout, "in"), c.in) << c.x << " " << c.alpha;
        EXPECT_FLOAT_EQ(KXTest::VarNum(layout, "out"), c.out) << c.x << " " << c.alpha;
    }
}

TEST(LayoutEventsTest, ParticleCommandsReachTheEffect) {
    KXTest::FakeServices fakes;
    Layout layout(fakes.Services());
    // fx carries the sparks effect, so CreateEffect gives it a fake. setvar ids starting with '!'
    // act on fx: !spawn logs play and !disable logs off, while !nothing logs nothing.
    ASSERT_TRUE(LoadBody(layout, "<item id=\"fx\"><particles value=\"sparks\"/></item><item id=\"a\"/>"
                                 "<animation id=\"main\"><item value=\"a\">"
                                 "<key value=\"0\"><setvar id=\"!spawn\" value=\"fx\"/></key>"
                                 "<key value=\"1\"><setvar id=\"!disable\" value=\"fx\"/><setvar id=\"!nothing\" value=\"fx\"/></key>"
                                 "</item></animation>"));
    const u32 before = layout.VariableCount();
    layout.Update(0.5f, nullptr);
    layout.Update(0.6f, nullptr);
    layout.Update(0.1f, nullptr);
    // Each frame runs the current key's actions and, while the timeline
    // approaches the next key, that key's actions too.
    const KXTest::Log expected = {"particles play", "particles off", "particles play", "particles off",
                                  "particles off"};
    EXPECT_EQ(fakes.log, expected);
    // The '!' ids create no variables, so the count is unchanged.
    EXPECT_EQ(layout.VariableCount(), before);
}

TEST(LayoutEventsTest, TooManyActionsAreIgnored) {
    std::string actions;
    for (int i = 0; i < 40; ++i)
        actions += "<on_click id=\"n\" value=\"+1\"/>";
    Layout layout;
    std::string messages;
    // The 40 on_click actions exceed kMaxEventActions. The extra ones are dropped at load with a
    // message mentioning event actions, so one click adds 1 only kMaxEventActions times.
    ASSERT_TRUE(LoadBody(layout, "<item id=\"a\"/><animation id=\"main\"><item value=\"a\">" + actions +
                                     "<key value=\"0\"/></item></animation>",
                         &messages));
    layout.Update(0.0f, nullptr);
    EXPECT_TRUE(layout.current_animation->items[0]->ApplyEventVariable(LayoutEvent_Click));
    EXPECT_FLOAT_EQ(KXTest::VarNum(layout, "n"), static_cast<float>(kMaxEventActions));
    EXPECT_NE(messages.find("event actions"), std::string::npos);
}

}  // namespace

namespace {

// The parse step alone: which operation, which operand, which query.
TEST(LayoutExpressionTest, ParseNamesTheOperationAndItsOperand) {
    // '$' strips the '$' from its operand and sets copies_variable, while '+$score' keeps the '$'
    // and does not copy. "%%" keeps one '%'. After '?', the next character is the query and the
    // rest is its argument; '?=' also copies, and a bare '?' has an empty query.
    const struct {
        const char* text;
        char op;
        const char* operand;
        char query;
        const char* query_argument;
        bool copies;
    } cases[] = {
        {"", '\0', "", '\0', "", false},
        {"=hello", '=', "hello", '\0', "", false},
        {"+$score", '+', "$score", '\0', "", false},
        {"$other", '$', "other", '\0', "", true},
        {"%%menu_title", '%', "%menu_title", '\0', "", false},
        {"?=name", '?', "=name", '=', "name", true},
        {"?r6", '?', "r6", 'r', "6", false},
        {"?", '?', "", '\0', "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const KX::Layout_Expression ex = KX::ParseExpression(c.text);
        EXPECT_EQ(ex.op, c.op);
        EXPECT_STREQ(ex.operand, c.operand);
        EXPECT_EQ(ex.query, c.query);
        EXPECT_STREQ(ex.query_argument, c.query_argument);
        EXPECT_EQ(ex.copies_variable, c.copies);
    }
}

}  // namespace
