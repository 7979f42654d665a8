// Keyframe timelines: key times, interpolation shapes, jumps, waits,
// branches with transitions, smoothing, arrival actions, reloading.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "engine/foundation/closures.h"
#include "engine/layout/layout.h"
#include "engine/layout/layout_from_xml.h"
#include "tests/engine/layout/layout_test_support.h"
#include "tests/support/temp_home.h"

namespace {

using KXTest::LoadBody;
using KXTest::ValuesOf;
using KXTest::Log;
using namespace KX;

// Steps `layout` so that its time becomes `t` (from where it is now), then
// evaluates it at that time (an update shows the time it started at).
void StepTo(Layout& layout, float t) {
    layout.Update(t - layout.time, nullptr);
    layout.Update(0.0f, nullptr);
}

// Reads component 0 of item a's position group (or another item's) from the evaluated layout.
float X(Layout& layout, const char* item = "a") { return ValuesOf(layout, item).Num(Group_Position, 0); }

// ModifyInterpolationFactor reshapes a 0..1 factor according to the hash of a shape name, and
// unknown names behave like lerp. The expected numbers match (1 − cos πf)/2 for wave, sin(πf/2)
// for sin and 1 − cos(πf/2) for cos. For example, wave at 0.25 gives (1 − 0.7071)/2 ≈ 0.1464.
// "hard" stays at 0 until f is almost 1.
TEST(LayoutAnimationTest, InterpolationShapes) {
    const struct {
        const char* name;
        float f;
        float expected;
    } cases[] = {
        {"lerp", 0.3f, 0.3f},       {"unknown", 0.3f, 0.3f}, {"sqr", 0.5f, 0.25f},
        {"wave", 0.25f, 0.1464466f}, {"wave", 0.75f, 0.8535534f}, {"sin", 1.0f, 1.0f},
        {"sin", 0.5f, 0.7071068f},  {"cos", 0.5f, 0.2928932f}, {"cos2", 1.0f, 1.0f},
        {"sin2", 0.5f, 0.3826834f}, {"hard", 0.5f, 0.0f},    {"hard", 0.999995f, 1.0f},
        {"mirror_wave", 0.25f, 0.3535534f}, {"mirror_wave", 0.75f, 0.6464466f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(ModifyInterpolationFactor(c.f, GenerateHashFromString(c.name)), c.expected, 1e-5f)
            << c.name << " at " << c.f;
}

TEST(LayoutAnimationTest, KeysStartAfterTheirDeltasAndInterpolate) {
    Layout layout;
    ASSERT_TRUE(LoadBody(layout,
                         "<item id=\"a\"/><animation id=\"main\"><item value=\"a\">"
                         "<key value=\"0\"><position value=\"0\"/></key>"
                         "<key value=\"1\"><position value=\"100\"/></key>"
                         "<key value=\"0.5\"><position value=\"200\"/></key>"
                         "</item></animation>"));
    // Follows the compiled structure: the first animation, its first item, and that item's only
    // branch.
    Layout_If* branch = layout.animations[0]->items[0]->branches.branches[0];
    // Each key value is a delta from the previous key's start, so 0, 1 and 0.5 give starts 0, 1
    // and 1.5.
    EXPECT_FLOAT_EQ(branch->keys[0]->start, 0.0f);
    EXPECT_FLOAT_EQ(branch->keys[1]->start, 1.0f);
    EXPECT_FLOAT_EQ(branch->keys[2]->start, 1.5f);
    const struct {
        float t;
        float x;
    } samples[] = {{0.0f, 0.0f}, {0.5f, 50.0f}, {1.0f, 100.0f}, {1.25f, 150.0f}, {3.0f, 200.0f}};
    for (const auto& s : samples) {
        StepTo(layout, s.t);
        EXPECT_NEAR(X(layout), s.x, 1e-3f) << "t = " << s.t;
    }
}

TEST(LayoutAnimationTest, ShapesApplyBetweenKeys) {
    const struct {
        const char* shape;
        float t;
        float x;
    } cases[] = {{"sqr", 0.5f, 25.0f}, {"hard", 0.5f, 0.0f}, {"wave", 0.25f, 14.64466f}, {"sin", 1.0f, 100.0f}};
    for (const auto& c : cases) {
        Layout layout;
        ASSERT_TRUE(LoadBody(layout, std::string("<item id=\"a\"/><animation id=\"main\"><item value=\"a\">"
                                                 "<interpolation value=\"") + c.shape + "\"/>"
                                                 "<key value=\"0\"><position value=\"0\"/></key>"
                                                 "<key value=\"1\"><position value=\"100\"/></key>"
                                                 "</item></animation>"));
        StepTo(layout, c.t);
        EXPECT_NEAR(X(layout), c.x, 1e-3f) << c.shape;
    }
}

TEST(LayoutAnimationTest, SplineRunsOneKeyAhead) {
    Layout layout;
    ASSERT_TRUE(LoadBody(layout,
                         "<item id=\"a\"/><animation id=\"main\"><item value=\"a\"><interpolation value=\"spline\"/>"
                         "<key value=\"0\"><position value=\"0\"/></key>"
                         "<key value=\"1\"><position value=\"10\"/></key>"
                         "<key value=\"1\"><position value=\"30\"/></key>"
                         "<key value=\"1\"><position value=\"60\"/></key>"
                         "</item></animation>"));
    // With spline interpolation, the span that starts at key k draws the curve from key k + 1 to
    // key k + 2, using keys k and k + 3 as outer points. So t = 0 shows 10, and t = 0.5 lies
    // between 10 and 30.
    StepTo(layout, 0.0f);
    EXPECT_NEAR(X(layout), 10.0f, 1e-4f);  // the start of key 0's span shows key 1
    StepTo(layout, 0.5f);
    EXPECT_NEAR(X(layout), CalcSplineValue(0, 10, 30, 60, 0.5f), 1e-4f);
    EXPECT_GT(X(layout), 10.0f);
    EXPECT_LT(X(layout), 30.0f);
}

TEST(LayoutAnimationTest, CompileFillsGroupsBetweenKeys) {
    Layout layout;
    ASSERT_TRUE(LoadBody(layout,
                         "<item id=\"a\"><position value=\"5,6\"/></item><animation id=\"main\"><item value=\"a\">"
                         "<key value=\"0\"><alpha value=\"0\"/></key>"
                         "<key value=\"1\"><position value=\"50\"/></key>"
                         "<key value=\"1\"><alpha value=\"1\"/></key>"
                         "</item></animation>"));
    Layout_If* b = layout.animations[0]->items[0]->branches.branches[0];
    // Alpha is set only at t = 0 (0) and t = 2 (1). Key 1 at t = 1 gets the interpolated 0.5 and
    // is marked as having alpha.
    EXPECT_FLOAT_EQ(b->keys[1]->values.Num(Group_Alpha), 0.5f);
    EXPECT_TRUE(b->keys[1]->values.Has(Group_Alpha));
    // The first key takes the item's own position (not marked); later keys hold.
    EXPECT_FLOAT_EQ(b->keys[0]->values.Num(Group_Position, 1), 6.0f);
    EXPECT_FALSE(b->keys[0]->values.Has(Group_Position));
    // Key 2 sets no position, so it holds key 1's 50.
    EXPECT_FLOAT_EQ(b->keys[2]->values.Num(Group_Position, 0), 50.0f);
}

// Filling the groups between keys is linear in the keys: 40,000 keys of one
// item compile at once (they took many seconds when every key scanned the
// rest). The alarm ends a run that takes minutes.
TEST(LayoutAnimationTest, CompileOfManyKeysIsLinear) {
    // Alpha is set only on the first key (t = 0) and the last key (t = 39999), and each middle key
    // starts one second after the previous one. Key 20000 should therefore show 20000 / 39999 ≈
    // 0.5.
    const int n = 40000;
    std::string keys = "<key value=\"0\"><alpha value=\"0\"/></key>";
    for (int i = 1; i + 1 < n; ++i)
        keys += "<key value=\"1\"><position value=\"" + std::to_string(i % 100) + "\"/></key>";
    keys += "<key value=\"1\"><alpha value=\"1\"/></key>";
    Layout layout;
    alarm(60);
    ASSERT_TRUE(LoadBody(layout, "<item id=\"a\"/><animation id=\"main\"><item value=\"a\">" + keys +
                                     "</item></animation>"));
    // Cancels the pending alarm, so it cannot fire after the load has finished.
    alarm(0);
    Layout_If* b = layout.animations[0]->items[0]->branches.branches[0];
    ASSERT_EQ(b->keys.Count(), static_cast<KX::u32>(n));
    EXPECT_NEAR(b->keys[n / 2]->values.Num(Group_Alpha), 0.5f, 0.001f);
    EXPECT_NEAR(b->keys[n / 4]->values.Num(Group_Alpha), 0.25f, 0.001f);
}

TEST(LayoutAnimationTest, NegativeJumpsLoopOrRestart) {
    for (const float jump : {-2.0f, -5.0f}) {
        Layout layout;
        ASSERT_TRUE(LoadBody(layout, "<item id=\"a\"/><animation id=\"main\"><item value=\"a\">"
                                     "<key value=\"0\"><position value=\"0\"/></key>"
                                     "<key value=\"3\"><position value=\"30\"/><time_offset value=\"" +
                                         std::to_string(jump) + "\"/></key>"
                                     "</item></animation>"));
        // The position rises 10 per second from key 0 to key 2, so local time 1.5 gives 15 and
        // local time 0.5 gives 5.
        const float expected = jump == -2.0f ? 15.0f : 5.0f;
        // Local time 3.5: a loop shows 1.5, a restart shows 0.5.
        for (float t = 0.0f; t <= 3.5f + 1e-4f; t += 0.05f)
            StepTo(layout, t);
        EXPECT_NEAR(X(layout), expected, 0.6f) << "jump " << jump;
    }
}

// The key at t = 1 waits for the variable go to equal 1. Until then the timeline holds at position
// 10, and after the wait it moves on toward 20 at one key per second.
TEST(LayoutAnimationTest, WaitForHoldsTheTimeline) {
    Layout layout;
    ASSERT_TRUE(LoadBody(layout, "<item id=\"a\"/><animation id=\"main\"><item value=\"a\">"
                                 "<key value=\"0\"><position value=\"0\"/></key>"
                                 "<key value=\"1\"><position value=\"10\"/><wait_for id=\"go\" value=\"1\"/></key>"
                                 "<key value=\"1\"><position value=\"20\"/></key>"
                                 "</item></animation>"));
    for (float t = 0.0f; t <= 5.0f; t += 0.1f)
        StepTo(layout, t);
    EXPECT_NEAR(X(layout), 10.0f, 1e-4f);
    layout.SetVariable("go", "1");
    StepTo(layout, 5.1f);
    StepTo(layout, 5.6f);
    // The wait began near local time 1; half a second later the item is halfway.
    EXPECT_NEAR(X(layout), 15.0f, 1.1f);
}

TEST(LayoutAnimationTest, BranchesSwitchWithTransition) {
    // FakeServices records service requests, such as sounds, as text lines in fakes.log.
    KXTest::FakeServices fakes;
    Layout layout(fakes.Services());
    ASSERT_TRUE(LoadBody(layout, "<item id=\"a\"/><animation id=\"main\"><item value=\"a\">"
                                 "<if id=\"mode\" value=\"left\"><key value=\"0\"><position value=\"0\"/></key></if>"
                                 "<if><side_key value=\"0.5\"/><key value=\"0\"><position value=\"100\"/>"
                                 "<sound value=\"ding\"/></key></if>"
                                 "</item></animation>"));
    // The first branch applies while mode is "left". The last <if>, which has no condition, is
    // taken once mode is emptied. Its side_key value 0.5 gives a half-second transition.
    layout.SetVariable("mode", "left");
    StepTo(layout, 0.0f);
    EXPECT_FLOAT_EQ(X(layout), 0.0f);
    layout.SetVariable("mode", "");
    layout.Update(0.125f, nullptr);
    layout.Update(0.125f, nullptr);
    // Two 0.125 s updates are a quarter second, halfway through the half-second transition, so the
    // position is 50.
    EXPECT_NEAR(X(layout), 50.0f, 1e-3f);
    layout.Update(0.125f, nullptr);
    layout.Update(0.125f, nullptr);
    EXPECT_FLOAT_EQ(X(layout), 100.0f);
    EXPECT_TRUE(fakes.log.empty());  // arrival waits for the transition
    // The sound on the new branch's key plays on the update after the transition ends, and only
    // once.
    layout.Update(0.1f, nullptr);
    EXPECT_FLOAT_EQ(X(layout), 100.0f);
    ASSERT_EQ(fakes.log.size(), 1u);
    EXPECT_EQ(fakes.log[0], "sound " + KXTest::Id(HashOf("ding")));
}

// ifle is taken when n ≤ 9 as a number: "10" fails and "8" passes, and an empty n also passes, as
// the last case shows. The nested if with deep = 1 wins over the ifle's own key, which gives 1.
// Otherwise the key after the block applies and gives 3.
TEST(LayoutAnimationTest, NumericConditionsAndNestedBranches) {
    Layout layout;
    ASSERT_TRUE(LoadBody(layout, "<item id=\"a\"/><animation id=\"main\"><item value=\"a\">"
                                 "<ifle id=\"n\" value=\"9\"><key value=\"0\"><position value=\"1\"/></key>"
                                 "<if id=\"deep\" value=\"1\"><key value=\"0\"><position value=\"2\"/></key></if></ifle>"
                                 "<key value=\"0\"><position value=\"3\"/></key>"
                                 "</item></animation>"));
    const struct {
        const char* n;
        const char* deep;
        float x;
    } cases[] = {{"10", "1", 3.0f}, {"8", "0", 1.0f}, {"8", "1", 2.0f}, {"", "", 1.0f}};
    for (const auto& c : cases) {
        layout.SetVariable("n", c.n);
        layout.SetVariable("deep", c.deep);
        layout.Update(0.01f, nullptr);
        EXPECT_FLOAT_EQ(X(layout), c.x) << "n=" << c.n << " deep=" << c.deep;
    }
}

// Position is bound to $px and eased over 0.3 s, while alpha is bound to $fade.
TEST(LayoutAnimationTest, SmoothTimeEasesBoundPositions) {
    Layout layout;
    ASSERT_TRUE(LoadBody(layout, "<item id=\"a\"/><animation id=\"main\"><item value=\"a\">"
                                 "<key value=\"0\"><position value=\"$px\"/><alpha value=\"$fade\"/>"
                                 "<smooth_time value=\"0.3\"/></key></item></animation>"));
    layout.SetVariable("px", "10");
    layout.Update(0.0f, nullptr);
    layout.Update(0.1f, nullptr);
    // The first bound value shows at once rather than being eased in from zero.
    EXPECT_FLOAT_EQ(X(layout), 10.0f);
    layout.SetVariable("fade", "0.5");
    layout.Update(0.1f, nullptr);
    EXPECT_FLOAT_EQ(ValuesOf(layout, "a").Num(Group_Alpha), 0.5f);  // no smoothing for alpha
    layout.SetVariable("px", "50");
    // 0.1 s after px changes to 50, the position is only part of the way there.
    layout.Update(0.1f, nullptr);
    const float during = X(layout);
    EXPECT_GT(during, 10.0f);
    EXPECT_LT(during, 50.0f);
    for (int i = 0; i < 5; ++i)
        layout.Update(0.1f, nullptr);
    // By 0.6 s after the change, the position has settled exactly on 50.
    EXPECT_FLOAT_EQ(X(layout), 50.0f);
}

TEST(LayoutAnimationTest, ArrivalActionsRunOnceInOrder) {
    KXTest::FakeServices fakes;
    Layout layout(fakes.Services());
    // Recorder writes into the same log as FakeServices, so the order of callbacks relative to
    // service requests is visible.
    struct Recorder {
        Log* log;
        void OnCallback(Layout_Object*, const TString& text) { log->push_back(std::string("callback ") + text.c_str()); }
    } recorder{&fakes.log};
    ClosureDispMethod_2<Recorder, Layout_Object*, const TString&> callback(&recorder, &Recorder::OnCallback);
    layout.SetCallback(&callback);
    ASSERT_TRUE(LoadBody(layout, "<item id=\"a\"/><animation id=\"main\"><item value=\"a\">"
                                 "<key value=\"0.5\"><clear_music/><sound value=\"ding\"/><callback value=\"$what\"/>"
                                 "<music value=\"$song\"/></key></item></animation>"));
    // The variables are set after loading but before the key arrives at 0.5 s, so $what and $song
    // are read on arrival.
    layout.SetVariable("what", "hello");
    layout.SetVariable("song", "theme");
    for (int i = 0; i < 10; ++i)
        layout.Update(0.1f, nullptr);
    // clear_music is logged as "stop 0". The actions run once each, in the order they are written
    // in the key.
    const Log expected = {"stop 0", "sound " + KXTest::Id(HashOf("ding")), "callback hello",
                          "music " + KXTest::Id(HashOf("theme"))};
    EXPECT_EQ(fakes.log, expected);
}

// The key at t = 3 of main switches to the animation named by $next, here "menu", whose entry_time
// is 0.5.
TEST(LayoutAnimationTest, ChangeAnimationThroughAVariableHonoursEntryTime) {
    Layout layout;
    ASSERT_TRUE(LoadBody(layout, "<item id=\"a\"/>"
                                 "<animation id=\"main\"><item value=\"a\"><key value=\"0\"/><key value=\"3\"><change_animation value=\"$next\"/></key></item></animation>"
                                 "<animation id=\"menu\"><entry_time value=\"0.5\"/><item value=\"a\"><key value=\"0\"/></item></animation>"
                                 "<animation id=\"quit\"><item value=\"a\"><key value=\"0\"/></item></animation>"));
    layout.SetVariable("next", "menu");
    layout.Update(0.0f, nullptr);
    int updates = 0;
    while (layout.current_animation == layout.animations[0] && updates < 50) {
        layout.Update(0.1f, nullptr);
        ++updates;
    }
    // At 0.1 s per update, time must reach 3, which takes at least 31 updates before main ends.
    EXPECT_GE(updates, 31);
    EXPECT_EQ(layout.current_animation, layout.animations[1]);
    // The layout time (above 3 s) was lowered to the entry time, then stepped.
    EXPECT_NEAR(layout.time, 0.6f, 1e-4f);
}

// Item a has to_front on a key at 0.2. Before that key, b is last in drawing order.
TEST(LayoutAnimationTest, ToFrontMovesTheItemLastInDrawingOrder) {
    Layout layout;
    ASSERT_TRUE(LoadBody(layout, "<item id=\"a\"/><item id=\"b\"/><animation id=\"main\">"
                                 "<item value=\"a\"><key value=\"0\"/><key value=\"0.2\"><to_front/></key></item><item value=\"b\"/>"
                                 "</animation>"));
    Layout_Animation* anim = layout.animations[0];
    layout.Update(0.0f, nullptr);
    EXPECT_EQ(anim->drawing_order[1], anim->items[1]);
    // The first update moves time past 0.2, and the next one applies the key at that time.
    layout.Update(0.3f, nullptr);
    layout.Update(0.1f, nullptr);
    EXPECT_EQ(anim->drawing_order[1], anim->items[0]);
}

TEST(LayoutAnimationTest, ReloadKeepsTimingsVariablesAndCallback) {
    KXTest::TempHome home;
    const std::string path = home.Path() + "/layout_reload.xml";
    auto write = [&](const char* target) {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fprintf(f,
                     "<layout><item id=\"a\"/><animation id=\"main\"><item value=\"a\">"
                     "<key value=\"0\"><position value=\"0\"/></key><key value=\"10\"><position value=\"%s\"/></key>"
                     "</item></animation></layout>",
                     target);
        std::fclose(f);
    };
    // The file is rewritten later with a new target, to test that Reload reads it again.
    write("100");
    Layout* layout = new Layout;
    LayoutFromXML reader;
    // After 5 s of a 10 s move from 0 to 100, the position should be 50.
    ASSERT_TRUE(reader.Load(layout, path.c_str(), true));
    int calls = 0;
    struct Counter {
        int* calls;
        void On(Layout_Object*, const TString&) { ++*calls; }
    } counter{&calls};
    ClosureDispMethod_2<Counter, Layout_Object*, const TString&> callback(&counter, &Counter::On);
    layout->SetCallback(&callback);
    for (int i = 0; i < 50; ++i)
        layout->Update(0.1f, nullptr);
    // The zero-length update makes the evaluated values show the current time of 5 s.
    layout->Update(0.0f, nullptr);
    layout->SetVariable("score", "42");
    EXPECT_NEAR(X(*layout), 50.0f, 1e-3f);

    write("200");
    // Reload returns a new StateLayout, and the old layout is still owned, and deleted, by the
    // caller.
    StateLayout* reloaded = layout->Reload();
    ASSERT_NE(reloaded, layout);
    delete layout;
    Layout* fresh = static_cast<Layout*>(reloaded);
    // The time is carried over, so the new target of 200 gives 100 at the same 5 s.
    EXPECT_NEAR(fresh->time, 5.0f, 1e-3f);
    EXPECT_NEAR(X(*fresh), 100.0f, 1e-3f);  // same moment, new target
    EXPECT_EQ(KXTest::Var(*fresh, "score"), "42");
    ASSERT_NE(fresh->callback, nullptr);
    // The callback installed on the old layout was carried over, so this call reaches the counter.
    fresh->ExecuteCallback(nullptr, TString("x"));
    EXPECT_EQ(calls, 1);

    // A file that no longer parses keeps the old layout.
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fputs("<layout><item id=\"a\">", f);
    std::fclose(f);
    // An element left unclosed makes the file fail to parse, so Reload returns the same object.
    EXPECT_EQ(fresh->Reload(), fresh);
    delete fresh;
}

}  // namespace

namespace {

// Key 0 plays a sound, key 1 follows a second later, and a last key with delta 0 sets finished to
// 1.
TEST(LayoutAnimationTest, PlayMainStartsTheShownAnimationOver) {
    KXTest::FakeServices fakes;
    KX::Layout layout(fakes.Services());
    ASSERT_TRUE(KXTest::LoadBody(layout, "<item id=\"a\"/><animation id=\"main\"><item value=\"a\">"
                                         "<key value=\"0\"><sound value=\"whoosh\"/></key>"
                                         "<key value=\"1\"/><key value=\"0\"><setvar id=\"finished\" value=\"1\"/></key>"
                                         "</item></animation>"));
    for (int i = 0; i < 15; ++i)
        layout.Update(0.1f, nullptr);
    // After 1.5 s every key has arrived, and the sound has played exactly once.
    EXPECT_FLOAT_EQ(layout.FinishedValue(), 1.0f);
    EXPECT_EQ(fakes.log.size(), 1u);
    layout.SetVariable("finished", "0");
    layout.PlayMain();
    // After PlayMain, 0.1 s passes key 0 again but does not reach the key at 1 s, so finished
    // stays 0 and the log grows to two entries.
    layout.Update(0.1f, nullptr);
    EXPECT_EQ(fakes.log.size(), 2u);  // the first key arrived again
    EXPECT_FLOAT_EQ(layout.FinishedValue(), 0.0f);
}

}  // namespace
