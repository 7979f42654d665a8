// The tutorial overlay: queueing rules, one window at a time with its fade,
// and the "shown once" flags in tutorials.dat.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/app/game_state.h"
#include "engine/app/input.h"
#include "engine/foundation/path_builder.h"
#include "engine/layout/tutorials.h"
#include "engine/resources/resources.h"
#include "tests/support/temp_home.h"

namespace {

using namespace KX;

// A registry that sees `top` as the game's current state.
class TestTutorials : public Tutorials {
public:
    // The state that TopLevelState reports. It stays null until SetUp points it at the fixture's
    // state.
    GameState* top = nullptr;

protected:
    // Tests set `top` directly, so no running game is needed. Every test registers items with 7 to
    // match `state{7}`, and an item registered with 3 is dropped by Update.
    GameState* TopLevelState() const override { return top; }
};

class TutorialsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The window template lives in the resource folder.
        Resources::Access()->SetResourceFolder(home.Path().c_str());
        // Writes a minimal window template before any item is shown. The window's size and
        // position come from the tut_window_* variables, and the fade test reads tut_text from the
        // window built from it.
        std::ofstream(home.Path() + "/layout_tutorial_item.xml")
            << "<layout><setvar id=\"tut_border_x\" value=\"8\"/>"
               "<item id=\"window\"><size value=\"tut_window_width,tut_window_height\"/></item>"
               "<animation id=\"main\"><item value=\"window\"><key value=\"0\">"
               "<position value=\"tut_window_x,tut_window_y\"/></key></item></animation></layout>";
        // Every test starts with `state` as the current state.
        tutorials.top = &state;
    }
    // The resource folder is a process-wide setting, so it is cleared to keep later tests from
    // reading from this fixture's removed temp home.
    void TearDown() override { Resources::Access()->SetResourceFolder(nullptr); }

    KXTest::TempHome home;
    GameState state{7};
    TestTutorials tutorials;
    Input input{nullptr};
};

// Three trigger forms that name the same item queue it once. An item already shown and an unknown
// id add nothing.
TEST_F(TutorialsTest, TriggersQueueOnceAndSkipShownItems) {
    Tutorial_Item* a = tutorials.RegisterTutorialItem(0, "first", 7);
    Tutorial_Item* b = tutorials.RegisterTutorialItem(1, "second", 7);
    tutorials.TriggerTutorialItemByID(0, nullptr);
    tutorials.TriggerTutorialItemByName("first", nullptr);
    tutorials.TriggerTutorialItem(a, nullptr);
    // ID 0, the name "first" and the pointer `a` all reach one item, so the second and third
    // triggers collapse into the first queue entry.
    EXPECT_EQ(tutorials.queue.count, 1u);
    b->shown = true;
    tutorials.TriggerTutorialItemByName("second", nullptr);
    tutorials.TriggerTutorialItemByID(99, nullptr);
    EXPECT_EQ(tutorials.queue.count, 1u);
    tutorials.ClearQueue();
    EXPECT_EQ(tutorials.queue.count, 0u);
}

TEST_F(TutorialsTest, ItemsOfOtherStatesAreDropped) {
    tutorials.RegisterTutorialItem(0, "elsewhere", 3);
    tutorials.TriggerTutorialItemByID(0, nullptr);
    // The queued item belongs to state 3 while the current state is 7, so Update discards it
    // instead of opening a window.
    tutorials.Update(0.1f, &input, nullptr);
    EXPECT_FALSE(tutorials.IsShowing());
    EXPECT_EQ(tutorials.queue.count, 0u);
    // The dropped item stays unshown, so a later trigger can still show it.
    EXPECT_FALSE(tutorials.GetItemByID(0)->shown);
}

// Traced at 0.1 s per frame: the first Update opens the window and marks the item shown. Five more
// frames finish the fade-in and reach phase 2. The Okay press moves it to phase 3, and up to ten
// more frames fade it out and close it.
TEST_F(TutorialsTest, WindowFadesInWaitsForTheReactionAndFadesOut) {
    tutorials.RegisterTutorialItem(0, "hint", 7)->text = "Press space";
    tutorials.TriggerTutorialItemByID(0, nullptr);
    tutorials.Update(0.1f, &input, nullptr);
    ASSERT_TRUE(tutorials.IsShowing());
    EXPECT_TRUE(tutorials.GetItemByID(0)->shown);
    EXPECT_EQ(std::string(tutorials.current->FindVariable("tut_text")->text.c_str()), "Press space");
    for (int i = 0; i < 5; ++i)
        tutorials.Update(0.1f, &input, nullptr);
    EXPECT_EQ(tutorials.phase, 2);  // faded in, input idle: waiting for a reaction
    EXPECT_FLOAT_EQ(tutorials.current->MasterOpacity(), 1.0f);
    // A held key keeps it waiting only until it is pressed.
    input.Update(0.1f);
    input.SetSpecialCommand(SpecialCommand_Okay);
    tutorials.Update(0.1f, &input, nullptr);
    input.EndFrame();
    EXPECT_EQ(tutorials.phase, 3);
    input.SetSpecialCommand(SpecialCommand_None);
    // The limit of ten frames makes a window that never closes fail the test instead of looping
    // forever.
    for (int i = 0; i < 10 && tutorials.IsShowing(); ++i) {
        input.Update(0.1f);
        tutorials.Update(0.1f, &input, nullptr);
        input.EndFrame();
    }
    EXPECT_FALSE(tutorials.IsShowing());
}

TEST_F(TutorialsTest, ShownFlagsPersistPerInstallation) {
    {
        TestTutorials none;
        // `none` has no items registered.
        none.Save();  // no items: no file
        std::ifstream file(PathBuilder::Access()->BuildCPath("tutorials.dat", PathID::UserData).c_str());
        EXPECT_FALSE(file.good());
    }
    tutorials.RegisterTutorialItem(4, "a", 7)->shown = true;
    tutorials.RegisterTutorialItem(5, "b", 7);
    // Flags are written as id/value pairs, one per registered item, in registration order, with 1
    // for shown.
    tutorials.Save();
    std::ifstream file(PathBuilder::Access()->BuildCPath("tutorials.dat", PathID::UserData).c_str());
    std::stringstream content;
    content << file.rdbuf();
    EXPECT_EQ(content.str(), "<tutorials><item id=\"4\" value=\"1\"/><item id=\"5\" value=\"0\"/></tutorials>");

    TestTutorials later;
    // The items are registered before Load, which sets their shown flags from the file written
    // above.
    later.RegisterTutorialItem(4, "a", 7);
    later.RegisterTutorialItem(5, "b", 7);
    later.Load();
    EXPECT_TRUE(later.GetItemByID(4)->shown);
    EXPECT_FALSE(later.GetItemByID(5)->shown);
    later.TriggerTutorialItemByID(4, nullptr);
    EXPECT_EQ(later.queue.count, 0u);  // shown once per installation
}

}  // namespace
