// The input hub: binding texts, triggers held and single-shot, configuration
// with one quiet frame and "Esc" clearing, the navigation command once per
// press, touches, text entry and the key-configuration dialog.
#include <gtest/gtest.h>

#include <string>

#include "engine/app/auto_config_input.h"
#include "engine/app/input.h"
#include "engine/foundation/settings.h"
#include "engine/render/display_metrics.h"
#include "tests/engine/app/app_test_support.h"
#include "tests/support/temp_home.h"

using KX::Input;
using KX::InputTrigger;
using KX::InputTriggerMappingInfo;

namespace {

InputTriggerMappingInfo Key(KX::u32 code) {
    InputTriggerMappingInfo m;
    m.SetKeyboard(code);
    return m;
}

// Each stored text is parsed into a mapping that starts bound to 0x45. A text that fails to parse
// shows up as a clear mapping, with key 0, and not as the untouched 0x45. Every result that did
// parse goes back through GetAsString and is parsed again, to check that the key and the text
// survive. For example, "1--2-3-4-x" has an empty field and clears, while the long text of the
// sixth row keeps only its first 31 characters.
TEST(InputMappingTest, SettingsTextRoundTripAndParsing) {
    struct Case {
        const char* stored;
        bool clear;
        KX::u32 key;
        const char* text;
    } kCases[] = {
        {"32-4278255360-16711935-4278255360-A", false, 32, "A"},
        {"76-4278255360-16711935-4278255360-", false, 76, ""},
        {"76-0-0-0", true, 0, ""},                     // no fourth "-": clear
        {"x-1-2-3-name", true, 0, ""},                 // not a number
        {"5-0-1-0-Joy 1 Btn. 1", false, 5, "Joy 1 Btn. 1"},
        {"1-2-3-4-0123456789012345678901234567890123456789", false, 1,
         "0123456789012345678901234567890"},          // text cut to 31 characters
        {"1--2-3-4-x", true, 0, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.stored);
        // Starting from a binding that is not clear is what lets the table tell a cleared mapping
        // from one that was never changed.
        InputTriggerMappingInfo m = Key(0x45);
        m.SetFromString(KX::TString(c.stored));
        EXPECT_EQ(m.IsClear(), c.clear);
        EXPECT_EQ(m.key, c.key);
        EXPECT_STREQ(m.text, c.text);
        if (!c.clear) {
            InputTriggerMappingInfo again;
            again.SetFromString(m.GetAsString());
            EXPECT_TRUE(again.Equals(m));
            EXPECT_STREQ(again.text, m.text);
        }
    }
    // The empty text is kept out of the table because it keeps the earlier binding rather than
    // clearing it, so neither expected column would fit.
    InputTriggerMappingInfo kept = Key(0x45);
    kept.SetFromString(KX::TString(""));
    EXPECT_EQ(kept.key, 0x45u) << "an empty text changes nothing";
    InputTriggerMappingInfo clear;
    EXPECT_STREQ(clear.GetAsString().c_str(), "");
    InputTriggerMappingInfo a = Key(32);
    a.SetText("A");
    // After SetKeyboard and SetText, the key and text come out with the same three middle numbers
    // as the first table row, so that row is exactly what a keyboard binding saves.
    EXPECT_STREQ(a.GetAsString().c_str(), "32-4278255360-16711935-4278255360-A");
}

// Codes with a name give that name, and all others fall back to "Key " plus two uppercase hex
// digits; for example, 0x0E gives "Key 0E".
TEST(KeyDescriptionTest, NamedAndUnnamedCodes) {
    EXPECT_STREQ(KX::GetKeyDescription(0x45).c_str(), "Esc");
    EXPECT_STREQ(KX::GetKeyDescription(0x4C).c_str(), "Cursor Up");
    EXPECT_STREQ(KX::GetKeyDescription(0x0E).c_str(), "Key 0E");
    EXPECT_STREQ(KX::GetKeyDescription(0xFF).c_str(), "Key FF");
}

// The fixture is an Input without settings holding two triggers, ids 0 and 1, in groups 0 and 1
// (the fourth argument), bound to 0x20 and 0x22.
class InputTest : public ::testing::Test {
protected:
    InputTest() : input(nullptr) {
        // The returned pointers are kept, so tests can read and change each trigger's mapping
        // directly.
        left = input.RegisterInputTrigger(new InputTrigger(0, "test_left", "%%left", 0));
        right = input.RegisterInputTrigger(new InputTrigger(1, "test_right", "%%right", 1));
        left->mapping = Key(0x20);
        right->mapping = Key(0x22);
    }
    // One frame as the platform drives it: records, command, then Update.
    void Frame(std::initializer_list<KX::u32> held, KX::SpecialCommand command = 0) {
        for (KX::u32 code : held)
            input.QueueTriggerInput(Key(code));
        // The command is set every frame, 0 included, so a frame without a command clears any
        // command that is still held.
        input.SetSpecialCommand(command);
        input.Update(1.0f / 60.0f);
    }

    Input input;
    InputTrigger* left;
    InputTrigger* right;
};

// Both triggers listen to 0x20. Left fires in every frame the key is queued, while the single-shot
// right fires only in the first frame of the hold. The extra record in frame 0 checks that a
// doubled report in the press frame does not make frame 1 a new press.
TEST_F(InputTest, HeldKeysTriggerEveryFrameAndSingleShotOnlyTheFirst) {
    right->single_shot = true;
    right->mapping = Key(0x20);  // both share the key
    std::vector<bool> left_seen, right_seen;
    for (int frame = 0; frame < 3; ++frame) {
        // The platform reports a key twice in its press frame (the press and
        // the held-key repeat).
        if (frame == 0)
            input.QueueTriggerInput(Key(0x20));
        Frame({0x20});
        left_seen.push_back(input.IsTriggered(0));
        right_seen.push_back(input.IsTriggered(1));
    }
    // A frame with nothing queued is a release, so both triggers drop to false.
    Frame({});
    EXPECT_EQ(left_seen, (std::vector<bool>{true, true, true}));
    EXPECT_EQ(right_seen, (std::vector<bool>{true, false, false}));
    EXPECT_FALSE(input.IsTriggered(0)) << "released";
    // An id that was never registered simply reports false.
    EXPECT_FALSE(input.IsTriggered(7)) << "unknown id";
    EXPECT_EQ(input.GetInputTriggerByID(1), right);
}

// ConfigureTrigger clears the binding at once. Records for keys still held from the press that
// opened it (0x43 here) are ignored until one frame passes with nothing queued. After that, the
// next record becomes the binding, text included, and configuring ends.
TEST_F(InputTest, ConfigurationWaitsForOneQuietFrame) {
    input.ConfigureTrigger(0);
    EXPECT_TRUE(input.IsConfiguring());
    EXPECT_TRUE(left->mapping.IsClear());
    Frame({0x43}, KX::SpecialCommand_Okay);  // the key that opened the configuration, still held
    Frame({0x43});
    EXPECT_TRUE(input.IsConfiguring()) << "held key is not taken";
    Frame({});                              // quiet frame
    InputTriggerMappingInfo pressed = Key(0x31);
    pressed.SetText("Z");
    // The binding is taken when the record is queued, without waiting for Update, so the checks
    // that follow already see it.
    input.QueueTriggerInput(pressed);
    EXPECT_FALSE(input.IsConfiguring());
    EXPECT_EQ(left->mapping.key, 0x31u);
    EXPECT_STREQ(left->mapping.text, "Z");
    EXPECT_TRUE(input.BindingsChanged());
    // A later frame must not undo the binding; only Esc followed by Cancel clears it (next test).
    Frame({});
    EXPECT_EQ(left->mapping.key, 0x31u) << "a key other than Esc stays bound";
}

// Esc is first bound like any other key. The next Update then brings the Cancel command, which
// clears the new binding and is swallowed, so the screens get command 0.
TEST_F(InputTest, EscClearsTheBindingBeingConfigured) {
    input.ConfigureTrigger(0);
    Frame({});
    InputTriggerMappingInfo esc = Key(KX::RawKey_Esc);
    esc.SetText("Esc");
    input.QueueTriggerInput(esc);
    EXPECT_EQ(left->mapping.key, KX::RawKey_Esc) << "Esc became the binding for a moment";
    input.SetSpecialCommand(KX::SpecialCommand_Cancel);
    input.Update(1.0f / 60.0f);
    EXPECT_TRUE(left->mapping.IsClear());
    EXPECT_EQ(input.GetCommand(), 0u) << "the cancel did not reach the screens";
}

// A second ConfigureTrigger while one is running is ignored. Cancelling leaves the trigger that
// was being configured clear rather than giving back its old 0x22, and the ignored trigger keeps
// its key.
TEST_F(InputTest, CancelConfigureLeavesTheTriggerClear) {
    input.ConfigureTrigger(1);
    input.ConfigureTrigger(0);  // ignored: one at a time
    input.CancelConfigureTrigger();
    EXPECT_FALSE(input.IsConfiguring());
    EXPECT_TRUE(right->mapping.IsClear());
    EXPECT_EQ(left->mapping.key, 0x20u);
    input.ConfigureTrigger(99);  // unknown id configures nothing
    EXPECT_FALSE(input.IsConfiguring());
}

// GetCommand reports a command only when it differs from the one before. A held Down gives 0 until
// a frame with 0 releases it. Down followed by Okay counts as a new press because the command
// changed. Each step ends with Update and then EndFrame, as a frame does.
TEST_F(InputTest, ACommandIsReportedOncePerPress) {
    struct Step {
        KX::SpecialCommand sent;
        KX::SpecialCommand seen;
    } kSteps[] = {
        {KX::SpecialCommand_Down, KX::SpecialCommand_Down},
        {KX::SpecialCommand_Down, 0},  // still held
        {KX::SpecialCommand_Down, 0},
        {0, 0},                        // released
        {KX::SpecialCommand_Down, KX::SpecialCommand_Down},
        {KX::SpecialCommand_Okay, KX::SpecialCommand_Okay},
    };
    int frame = 0;
    for (const Step& s : kSteps) {
        SCOPED_TRACE(frame++);
        input.SetSpecialCommand(s.sent);
        EXPECT_EQ(input.GetCommand(), s.seen);
        input.Update(1.0f / 60.0f);
        input.EndFrame();
    }
}

// Loading from the settings has three outcomes: a text that parses replaces the binding, one that
// does not parse clears it, and an empty setting keeps the default set in code. Saving writes each
// trigger's GetAsString, so the cleared trigger is stored as "".
TEST(InputSettingsTest, BindingsLoadAndSaveThroughTheSettings) {
    KXTest::TempHome home;
    KX::Settings* settings = KX::Settings::Access();
    Input input(settings);
    InputTrigger* t = input.RegisterInputTrigger(new InputTrigger(0, "test_io_key", "%%x", 0));
    InputTrigger* u = input.RegisterInputTrigger(new InputTrigger(1, "test_io_bad", "%%y", 0));
    InputTrigger* w = input.RegisterInputTrigger(new InputTrigger(2, "test_io_empty", "%%z", 0));
    t->mapping = Key(0x10);
    u->mapping = Key(0x11);
    w->mapping = Key(0x12);
    settings->Set("test_io_key", "76-4278255360-16711935-4278255360-Cursor Up");
    settings->Set("test_io_bad", "76-0-0-0");
    input.LoadInputTriggersFromSettings();
    EXPECT_EQ(t->mapping.key, 76u);
    EXPECT_STREQ(t->mapping.text, "Cursor Up");
    EXPECT_TRUE(u->mapping.IsClear()) << "a stored value that does not parse clears";
    EXPECT_EQ(w->mapping.key, 0x12u) << "an empty setting keeps the default";

    w->mapping.SetText("W");
    input.SaveInputTriggersToSettings();
    // The key is saved in decimal: 0x12 is 18.
    EXPECT_STREQ(settings->Get("test_io_empty").c_str(), "18-4278255360-16711935-4278255360-W");
    EXPECT_STREQ(settings->Get("test_io_bad").c_str(), "");
}

// The viewport is 200 by 100, so a press at pixel (100, 50) becomes (0.5, 0.5) in the slot. With
// two slots in use, a third press resets the slots and takes the first one. Relative motion is
// scaled by 500 pixels on each axis whatever the viewport: 250 becomes 0.5 and -500 becomes -1.0.
TEST(InputTouchTest, SlotsPhasesAndOverflow) {
    KX::viewport[0] = 0;
    KX::viewport[1] = 0;
    KX::viewport[2] = 200;
    KX::viewport[3] = 100;
    Input input(nullptr);
    input.SetMaxSimultanTouches(2);
    KX::TouchInput press{100.0f, 50.0f, KX::TouchPhase_Pressed, 0.0, 1};
    input.QueueTouchInput(press);
    KX::TouchHandler* slot = input.GetByID(1);
    ASSERT_NE(slot, nullptr);
    EXPECT_TRUE(slot->active);
    EXPECT_FLOAT_EQ(slot->x, 0.5f);
    EXPECT_FLOAT_EQ(slot->y, 0.5f);
    EXPECT_GT(slot->history[KX::TouchPhase_Pressed][0].time, 0.0) << "time 0 means now";

    KX::TouchInput other{20.0f, 10.0f, KX::TouchPhase_Pressed, 1.0, 2};
    input.QueueTouchInput(other);
    // ActiveTouches is checked after an Update, with both presses queued.
    input.Update(0.0f);
    EXPECT_EQ(input.ActiveTouches(), 2u);
    EXPECT_FALSE(input.IsIdle());

    KX::TouchInput third{0.0f, 0.0f, KX::TouchPhase_Pressed, 1.0, 3};
    input.QueueTouchInput(third);
    EXPECT_EQ(input.Touch(0).id, 3) << "all slots busy: reset, the new touch takes the first";
    EXPECT_FALSE(input.Touch(1).active);

    KX::TouchInput release{0.0f, 0.0f, KX::TouchPhase_Released, 1.0, 3};
    input.QueueTouchInput(release);
    EXPECT_FALSE(input.Touch(0).active) << "a release ends the touch";

    KX::TouchInput motion{250.0f, -500.0f, KX::TouchPhase_Relative, 1.0, -1};
    input.QueueTouchInput(motion);
    // The relative touch was queued with id -1, so it is looked up by that value cast to unsigned.
    KX::TouchHandler* rel = input.GetByID(static_cast<unsigned>(-1));
    ASSERT_NE(rel, nullptr);
    EXPECT_FLOAT_EQ(rel->x, 0.5f) << "500 pixels of motion are 1.0";
    EXPECT_FLOAT_EQ(rel->y, -1.0f);
}

// GetKeyboardState returns the typed character and resets keyboard_char to 0. While the keyboard
// is shown, a printable character is appended, 8 and 127 remove the last character (and do nothing
// on empty text), and 13, 1 and 0 leave the text as it is.
TEST(TextEntryTest, KeyboardStateEditsTheLine) {
    struct Step {
        char typed;
        const char* text_after;
    } kSteps[] = {
        {8, ""},  // Backspace on an empty text
        {'a', "a"}, {'b', "ab"}, {13, "ab"}, {1, "ab"}, {127, "a"}, {0, "a"},
    };
    KX::ShowKeyboard(1);
    KX::SetKeyboardText(KX::TString(""));
    for (const Step& s : kSteps) {
        SCOPED_TRACE(static_cast<int>(s.typed));
        KX::keyboard_char = s.typed;
        KX::TString out;
        EXPECT_EQ(KX::GetKeyboardState(out), s.typed);
        EXPECT_STREQ(out.c_str(), s.text_after);
        EXPECT_EQ(KX::keyboard_char, 0) << "the character is consumed";
    }
    // Only 0 and 1 change the keyboard state; -1 leaves it shown.
    KX::ShowKeyboard(-1);
    EXPECT_TRUE(KX::IsKeyboardActive()) << "a negative state changes nothing";
    KX::ShowKeyboard(0);
    KX::keyboard_char = 'x';
    KX::TString out;
    EXPECT_EQ(KX::GetKeyboardState(out), 'x');
    EXPECT_STREQ(out.c_str(), "a") << "inactive: nothing is appended";
}

// A loader for the dialog's layout that hands out fakes.
KXTest::EventLog g_dialog_log;
// Logs the layout file that was asked for and hands out a fake named "dialog" that logs into the
// same place; the bool argument is not used.
KX::StateLayout* LoadFakeLayout(const char* file, bool) {
    g_dialog_log.push_back(file);
    return new KXTest::FakeLayout(&g_dialog_log, "dialog");
}

// Without a layout loader the dialog is not shown. With a loader, a pass without force is not
// shown when every trigger below max_group is bound. With force, it clears those bindings, loads
// kLayoutFile, fades in, asks for each trigger in turn under the quiet-frame rule, and closes once
// none is left.
TEST_F(InputTest, AutoConfigureAsksForEachTriggerOfTheGroups) {
    EXPECT_FALSE(input.AutoConfigureInput(0xFFFFFFFFu, true)) << "no layout system: not shown";
    EXPECT_FALSE(input.IsConfigDialogShown());

    input.SetLayoutLoader(&LoadFakeLayout);
    EXPECT_FALSE(input.AutoConfigureInput(1, false)) << "every trigger of group 0 is bound";
    ASSERT_TRUE(input.AutoConfigureInput(1, true));
    EXPECT_EQ(g_dialog_log.front(), KX::AutoConfigInput::kLayoutFile);
    EXPECT_TRUE(left->mapping.IsClear()) << "force clears the group's bindings";
    EXPECT_EQ(right->mapping.key, 0x22u) << "group 1 is not below max_group 1";

    // Fade in over half a second, then the first trigger is offered.
    for (int i = 0; i < 40 && !input.IsConfiguring(); ++i)
        Frame({});
    ASSERT_TRUE(input.IsConfiguring());
    Frame({});  // the quiet frame
    input.QueueTriggerInput(Key(0x13));
    EXPECT_EQ(left->mapping.key, 0x13u);
    // Sixty frames give the fade-out a full second to finish.
    for (int i = 0; i < 60 && input.IsConfigDialogShown(); ++i)
        Frame({});
    EXPECT_FALSE(input.IsConfigDialogShown()) << "no trigger left: faded out and closed";
    EXPECT_EQ(right->mapping.key, 0x22u);
    input.SetLayoutLoader(nullptr);
}

}  // namespace

namespace {

// The dialog's layout, logging what the dialog shows ("name=value").
class ShownLayout : public KXTest::FakeLayout {
public:
    using FakeLayout::FakeLayout;
    // Logs each variable as "name=value", so the test can see which descriptions the dialog
    // showed.
    void SetVariable(const char* var, const char* value) override {
        log->push_back(std::string(var) + "=" + value);
    }
};
KX::StateLayout* LoadShownLayout(const char* file, bool) {
    g_dialog_log.push_back(file);
    return new ShownLayout(&g_dialog_log, "dialog");
}

// A pass covers the groups in [min_group, max_group) only: a pass over the
// keyboard's groups never clears a pad's binding, and the other way round.
TEST_F(InputTest, AutoConfigureClearsAndAsksOnlyItsGroups) {
    // The pad trigger sits alone in group 2, outside the fixture's groups 0 and 1.
    InputTrigger* pad = input.RegisterInputTrigger(new InputTrigger(2, "test_pad", "%%pad", 2));
    pad->mapping = Key(0x30);
    input.SetLayoutLoader(&LoadShownLayout);
    // Each case lists one group range, which of the three triggers the forced pass clears, and the
    // input_desc lines the dialog should log, in order.
    const struct {
        unsigned min_group, max_group;
        bool left_cleared, right_cleared, pad_cleared;
        std::vector<std::string> asked;  // descriptions, in order
    } cases[] = {
        {0, 2, true, true, false, {"input_desc=%%left", "input_desc=%%right"}},
        {2, 6, false, false, true, {"input_desc=%%pad"}},
        {1, 2, false, true, false, {"input_desc=%%right"}},
        {0, 0xFFFFFFFFu, true, true, true, {"input_desc=%%left", "input_desc=%%right", "input_desc=%%pad"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.min_group) + ".." + std::to_string(c.max_group));
        // The bindings and the log are reset for each case, so one pass cannot carry over into the
        // next.
        left->mapping = Key(0x20);
        right->mapping = Key(0x22);
        pad->mapping = Key(0x30);
        g_dialog_log.clear();
        ASSERT_TRUE(input.AutoConfigureInput(c.max_group, true, c.min_group));
        EXPECT_EQ(left->mapping.IsClear(), c.left_cleared);
        EXPECT_EQ(right->mapping.IsClear(), c.right_cleared);
        EXPECT_EQ(pad->mapping.IsClear(), c.pad_cleared);
        // Answer every question with Esc-free keys until the dialog ends.
        KX::u32 next_key = 0x10;
        // Each question is answered by a quiet frame and then a key. Keys count up from 0x10, and
        // with at most three questions they stay well below Esc (0x45). The 400-frame cap ends the
        // loop even if the dialog never closes.
        for (int i = 0; i < 400 && input.IsConfigDialogShown(); ++i) {
            if (input.IsConfiguring()) {
                Frame({});
                input.QueueTriggerInput(Key(next_key++));
            }
            Frame({});
        }
        EXPECT_FALSE(input.IsConfigDialogShown());
        std::vector<std::string> asked;
        // The log also holds layout file names and other variables; only input_desc lines are
        // counted.
        for (const std::string& line : g_dialog_log)
            if (line.rfind("input_desc=", 0) == 0)
                asked.push_back(line);
        EXPECT_EQ(asked, c.asked);
        for (const InputTrigger* t : {left, right, pad})
            EXPECT_FALSE(t->mapping.IsClear()) << t->settings_key.c_str() << ": asked and bound, or not asked";
    }
    input.SetLayoutLoader(nullptr);
}

// A click ends a pass early: the trigger being asked for and those not yet
// asked for get their old bindings back; what was bound stays.
TEST_F(InputTest, AClickEndsThePassAndKeepsTheOldBindingsOfTheRest) {
    // The viewport is set because the click below is a touch, and touches are mapped through the
    // viewport.
    KX::viewport[0] = KX::viewport[1] = 0;
    KX::viewport[2] = 200;
    KX::viewport[3] = 100;
    // The third trigger (id 2, group 0) is inside the pass [0, 2), along with left and right.
    InputTrigger* third = input.RegisterInputTrigger(new InputTrigger(2, "test_third", "%%third", 0));
    third->mapping = Key(0x31);
    input.SetLayoutLoader(&LoadFakeLayout);
    ASSERT_TRUE(input.AutoConfigureInput(2, true, 0));
    for (int i = 0; i < 40 && !input.IsConfiguring(); ++i)
        Frame({});
    ASSERT_TRUE(input.IsConfiguring());
    Frame({});
    input.QueueTriggerInput(Key(0x13));  // left gets a new key
    for (int i = 0; i < 5 && !input.IsConfiguring(); ++i)
        Frame({});
    ASSERT_TRUE(input.IsConfiguring()) << "now asking for right";
    // A touch press during the pass counts as the click that ends it.
    input.QueueTouchInput(KX::TouchInput{10.0f, 10.0f, KX::TouchPhase_Pressed, 0.0, 1});
    for (int i = 0; i < 60 && input.IsConfigDialogShown(); ++i)
        Frame({});
    EXPECT_FALSE(input.IsConfigDialogShown());
    EXPECT_EQ(left->mapping.key, 0x13u);
    EXPECT_EQ(right->mapping.key, 0x22u) << "asked for, not answered: the old key";
    EXPECT_EQ(third->mapping.key, 0x31u) << "never asked for: the old key";
    input.SetLayoutLoader(nullptr);
}

}  // namespace
