// The window's input handling without a display: key, text, pointer and
// joystick records reach the client as the engine expects them.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/foundation/settings.h"
#include "platform/joysticks.h"
#include "platform/os4_window.h"
#include "tests/platform/fake_window_client.h"
#include "tests/support/temp_home.h"

namespace {

// A key code with this bit set is the release of the key it is combined with; the tests build
// releases as kUp | kRelease and so on.
constexpr unsigned kRelease = 0x80;
// Raw key codes fed to HandleKeyEvent; the tests rely only on each one coming back unchanged as
// the recorded key and on the commands listed in KeyCommandsPerFrame.
constexpr unsigned kA = 0x20, kC = 0x33, kSpace = 0x40, kReturn = 0x43, kEsc = 0x45, kF11 = 0x4B;
constexpr unsigned kUp = 0x4C, kDown = 0x4D, kBackspace = 0x41, kCtrl = 0x63;
// Wheel notches arrive as key codes too, but unlike keys they are never held: each notch gives its
// command (up 5, down 4) and queues no key record.
constexpr unsigned kWheelUp = 0x7A, kWheelDown = 0x7B;

// Members are built in declaration order, so the temporary home exists before the client and the
// window and outlives both; the fixture's window keeps its held-key and pointer state across all
// the calls of one test.
class WindowInput : public ::testing::Test {
protected:
    // Every key, text and pointer record the window produces goes to the fake client, where the
    // tests read it back.
    WindowInput() { window.SetClient(&client); }

    // One frame of key events as HandleEvents runs it: the events, then the
    // re-report of held keys. Returns the frame's key command.
    int Frame(const std::vector<unsigned>& codes) {
        // The command is threaded through the calls: each event gets the command so far and
        // returns the one that stands after it, which lets an earlier command survive a later
        // event.
        int command = 0;
        for (unsigned code : codes) {
            OS4KeyEvent event = {code};
            command = window.HandleKeyEvent(&event, command);
        }
        // The null event is the end-of-frame pass that re-reports held keys; its return value is
        // not part of the frame's command.
        window.HandleKeyEvent(nullptr, 0);
        return command;
    }

    KXTest::TempHome home;
    KXTest::FakeWindowClient client;
    OS4Window window;
};

// Expected commands, one per frame: 4 up, 5 down, 2 Esc, 3 Space and Return; Up held for three
// frames gives 4, 0, 0 because only the press edge counts.
TEST_F(WindowInput, KeyCommandsPerFrame) {
    struct Case {
        const char* what;
        std::vector<std::vector<unsigned>> frames;
        std::vector<int> commands;
    };
    const Case cases[] = {
        {"a held cursor key gives its command once", {{kUp}, {kUp}, {kUp}}, {4, 0, 0}},
        {"a release re-arms the command", {{kUp}, {kUp | kRelease}, {kUp}}, {4, 0, 4}},
        {"a different command while one is held", {{kUp}, {kDown}}, {4, 5}},
        {"two command keys in one frame: the first wins", {{kEsc, kSpace}}, {2}},
        {"okay keys", {{kSpace}, {kSpace | kRelease, kReturn}}, {3, 3}},
        {"the wheel gives its command every time", {{kWheelUp}, {kWheelUp}, {kWheelDown}}, {5, 5, 4}},
        {"the wheel does not replace a key command", {{kEsc, kWheelUp}}, {2}},
        {"keys without a command", {{kA}, {kCtrl}}, {0, 0}},
        {"F11 gives no command", {{kF11}}, {0}},
    };
    for (const Case& c : cases) {
        // A fresh window per case, so keys left held by one case cannot suppress a command in the
        // next; the shared client's records pile up but are not checked here.
        OS4Window fresh;
        fresh.SetClient(&client);
        std::vector<int> got;
        for (const std::vector<unsigned>& frame : c.frames) {
            // Same frame loop as Frame, written out because Frame drives the fixture's window
            // rather than this one.
            int command = 0;
            for (unsigned code : frame) {
                OS4KeyEvent event = {code};
                command = fresh.HandleKeyEvent(&event, command);
            }
            fresh.HandleKeyEvent(nullptr, 0);
            got.push_back(command);
        }
        EXPECT_EQ(got, c.commands) << c.what;
    }
}

TEST_F(WindowInput, PressedKeysAreQueuedAndHeldKeysReportedEveryFrame) {
    // Frame 1 gives the press record plus the held re-report, 2 records; frame 2 with no events
    // gives only the re-report; frame 3's release queues nothing and, the key no longer being
    // held, nothing is re-reported.
    Frame({kA});
    // The press itself, then the held key at the end of the frame.
    ASSERT_EQ(client.keys.size(), 2u);
    for (const KXTest::RecordedKey& key : client.keys) {
        EXPECT_EQ(key.key, kA);
        // Keyboard records carry the three keyboard device constants, and no text outside
        // configuring.
        EXPECT_EQ(key.device[0], KX::kKeyboardDevice0);
        EXPECT_EQ(key.device[1], KX::kKeyboardDevice1);
        EXPECT_EQ(key.device[2], KX::kKeyboardDevice2);
        EXPECT_EQ(key.text, "");
    }
    client.ClearRecords();
    Frame({});
    ASSERT_EQ(client.keys.size(), 1u);
    EXPECT_EQ(client.keys[0].key, kA);
    client.ClearRecords();
    Frame({kA | kRelease});
    EXPECT_TRUE(client.keys.empty());
    EXPECT_FALSE(window.key_down[kA]);
}

TEST_F(WindowInput, WheelQueuesNoKeyRecord) {
    // The wheel codes are not marked held, which is why each notch gives its command again in
    // KeyCommandsPerFrame.
    Frame({kWheelUp, kWheelDown});
    EXPECT_TRUE(client.keys.empty());
    EXPECT_FALSE(window.key_down[kWheelUp]);
}

TEST_F(WindowInput, CtrlAndCEndTheProgram) {
    // Ctrl is never released, so it is still held when C arrives a frame later; Ctrl alone leaves
    // the window running.
    Frame({kCtrl});
    EXPECT_TRUE(window.running);
    Frame({kC});
    EXPECT_FALSE(window.running);
}

TEST_F(WindowInput, ConfiguringShowsTheKeyNameAndDoesNotHoldTheKey) {
    // While configuring, each press is queued once with a readable name: named keys by their name,
    // others as "Key " plus the code in two upper-case hex digits, so 0x6F gives "Key 6F".
    client.configuring = true;
    struct Case {
        unsigned code;
        const char* text;
    };
    const Case cases[] = {{0x0E, "Key 0E"}, {kUp, "Cursor Up"}, {0x6F, "Key 6F"}, {kA, "A"}};
    for (const Case& c : cases) {
        // Cleared per case so the size check sees only this frame's records.
        client.ClearRecords();
        Frame({c.code});
        ASSERT_EQ(client.keys.size(), 1u) << c.text;  // no re-report: the key is not held
        EXPECT_EQ(client.keys[0].key, c.code);
        EXPECT_EQ(client.keys[0].text, c.text);
        // The key is not held, so pressing it again while configuring is reported as a new press.
        EXPECT_FALSE(window.key_down[c.code]);
    }
}

TEST_F(WindowInput, F11TogglesTheFullscreenSettingOncePerPress) {
    // Settings is reached through a shared accessor, so the value is set first to make the toggles
    // start from a known "0".
    KX::Settings* settings = KX::Settings::Access();
    settings->Set("fullscreen", "0");
    Frame({kF11});
    EXPECT_EQ(settings->Get("fullscreen"), "1");
    Frame({kF11});  // auto-repeat of the held key
    EXPECT_EQ(settings->Get("fullscreen"), "1");
    // Only after the release does the next press toggle again, back to "0".
    Frame({kF11 | kRelease});
    Frame({kF11});
    EXPECT_EQ(settings->Get("fullscreen"), "0");
}

TEST_F(WindowInput, TextEntry) {
    // Text reaches the client only while its keyboard is active. Cases run in order on the
    // fixture's window: the second "a" is dropped as a repeat because no key was released in
    // between, while "b" differs and passes.
    client.keyboard_active = true;
    struct Case {
        const char* what;
        const char* text;       // a text event, or null
        unsigned key;           // a key press when text is null
        char expected;          // the frame's character (0 none)
    };
    const Case cases[] = {
        {"a letter", "a", 0, 'a'},
        {"the same letter again without a release", "a", 0, 0},
        {"another letter", "b", 0, 'b'},
        {"Latin-1 from UTF-8", "\xC3\xA9", 0, static_cast<char>(0xE9)},
        {"two characters at once are not one character", "xy", 0, 0},
        {"beyond Latin-1", "\xE2\x82\xAC", 0, 0},
        {"broken UTF-8", "\xC3", 0, 0},
        {"Backspace edits the line", nullptr, kBackspace, 8},
        {"Return ends the line", nullptr, kReturn, 13},
    };
    for (const Case& c : cases) {
        // Zeroed before each case so that 0 afterwards means nothing was delivered.
        client.keyboard_char = 0;
        if (c.text) {
            // A text event is delivered only if it is exactly one character that fits in a byte:
            // two characters, a three-byte sequence and a cut-off sequence all give nothing.
            window.HandleTextEvent(c.text);
        } else {
            // Backspace and Return come as key presses, not text, and give 8 and 13; the release
            // after each also clears the repeat guard for the next character.
            OS4KeyEvent event = {c.key};
            window.HandleKeyEvent(&event, 0);
            event.code |= kRelease;
            window.HandleKeyEvent(&event, 0);
        }
        EXPECT_EQ(client.keyboard_char, c.expected) << c.what;
    }
    // A release lets the same character through again.
    client.keyboard_char = 0;
    window.HandleTextEvent("q");
    OS4KeyEvent release = {0x10 | kRelease};
    window.HandleKeyEvent(&release, 0);
    // Cleared again so the check sees only the second "q".
    client.keyboard_char = 0;
    window.HandleTextEvent("q");
    EXPECT_EQ(client.keyboard_char, 'q');

    // With the keyboard inactive, even a character that is not a repeat is not delivered.
    client.keyboard_active = false;
    client.keyboard_char = 0;
    window.HandleTextEvent("z");
    EXPECT_EQ(client.keyboard_char, 0);
}

TEST_F(WindowInput, PointerButtonsAndMotion) {
    // Rows run in order on the fixture's window, so button state carries from row to row. The
    // phase argument is 3 for a press, 0 for a release and 4 for motion; queued records have time
    // -1 and id 1 for the left button, 2 for the right.
    struct Case {
        OS4MouseEvent event;
        int phase;
        bool queued;
        KX::TouchInput touch;  // x, y, phase, time, id
    };
    const Case cases[] = {
        {{0, 5, 6, 0, 0}, 4, false, {}},                           // motion, no button held
        {{1, 10, 20, 0, 0}, 3, true, {10, 20, 3, -1.0, 1}},        // left press
        {{0, 12, 25, 2, 5}, 4, true, {12, 25, 4, -1.0, 1}},        // drag with the left button
        {{3, 12, 25, 0, 0}, 3, false, {}},                         // middle button: not reported
        {{2, 30, 40, 0, 0}, 3, true, {30, 40, 3, -1.0, 2}},        // right press
        {{2, 30, 40, 0, 0}, 0, true, {30, 40, 0, -1.0, 2}},        // right release
        {{1, 31, 41, 0, 0}, 0, true, {31, 41, 0, -1.0, 1}},        // left release
        {{0, 50, 60, 0, 0}, 4, false, {}},                         // motion after the release
    };
    for (const Case& c : cases) {
        client.touches.clear();
        window.HandleMouseEvent(&c.event, c.phase);
        ASSERT_EQ(client.touches.size(), c.queued ? 1u : 0u) << "event at " << c.event.x << "," << c.event.y;
        if (!c.queued)
            continue;
        // The drag row is reported with the left button's id 1 because the left press before it is
        // still held.
        const KX::TouchInput& t = client.touches[0];
        EXPECT_EQ(t.x, c.touch.x);
        EXPECT_EQ(t.y, c.touch.y);
        EXPECT_EQ(t.phase, c.touch.phase);
        EXPECT_EQ(t.time, c.touch.time);
        EXPECT_EQ(t.id, c.touch.id);
    }
    // The last row queued nothing but still moved the last pointer position to 50, 60.
    EXPECT_EQ(window.last_pointer_x, 50);
    EXPECT_EQ(window.last_pointer_y, 60);
}

TEST_F(WindowInput, CapturedPointerReportsRelativeMotionFromTheCentre) {
    // Capture is set up on a 200 by 100 drawing area, whose centre is (100, 50).
    window.inner_width = 200;
    window.inner_height = 100;
    window.ApplyPointerMode(2);
    // With the last position at the centre, the move to (110, 45) is 110 - 100 = 10 across and 45
    // - 50 = -5 down.
    window.last_pointer_x = 100;
    window.last_pointer_y = 50;
    OS4MouseEvent move = {0, 110, 45, 0, 0};
    window.HandleMouseEvent(&move, 4);
    ASSERT_EQ(client.touches.size(), 1u);
    EXPECT_EQ(client.touches[0].x, 10.0f);
    EXPECT_EQ(client.touches[0].y, -5.0f);
    // Captured motion is reported as phase 2 with id -1, and the last position stays at the centre
    // rather than following the pointer.
    EXPECT_EQ(client.touches[0].phase, 2);
    EXPECT_EQ(client.touches[0].id, -1);
    EXPECT_EQ(window.last_pointer_x, 100);
    EXPECT_EQ(window.last_pointer_y, 50);
    // The pointer arriving back at the centre is no motion.
    OS4MouseEvent back = {0, 100, 50, 0, 0};
    window.HandleMouseEvent(&back, 4);
    EXPECT_EQ(client.touches.size(), 1u);
}

// The pointer's position is known at every moment: shown, it follows every
// motion (a button held or not) and press; captured, its motion is summed
// and kept on the drawing area, so that it can still point at something.
TEST_F(WindowInput, ThePointerKeepsItsPositionAlsoWhileCaptured) {
    // While shown, hover and press both move pointer_x and pointer_y; the release at the same spot
    // leaves them at 35, 42.
    window.inner_width = 200;
    window.inner_height = 100;
    OS4MouseEvent hover = {0, 30, 40, 0, 0};
    window.HandleMouseEvent(&hover, 4);
    EXPECT_EQ(window.pointer_x, 30);
    EXPECT_EQ(window.pointer_y, 40);
    OS4MouseEvent press = {1, 35, 42, 0, 0};
    window.HandleMouseEvent(&press, 3);
    window.HandleMouseEvent(&press, 0);
    EXPECT_EQ(window.pointer_x, 35);
    EXPECT_EQ(window.pointer_y, 42);
    // From here on each motion is summed onto 35, 42 and held inside the area: (110, 45) gives 45,
    // 37; (300, 90) gives 45 + 200 = 245 held at 199 and 37 + 40 = 77; (-400, -90) gives -500 and
    // -140, both held at 0.
    window.ApplyPointerMode(2);
    struct Case {
        int x, y;                // where the motion takes the pointer from the centre (100, 50)
        int pointer_x, pointer_y;  // where the hidden pointer stands then
    };
    const Case cases[] = {
        {110, 45, 45, 37},   // 10 right, 5 up
        {100, 50, 45, 37},   // back at the centre: no motion
        {300, 90, 199, 77},  // past the right edge: held at it
        {-400, -90, 0, 0},   // past the top left corner
    };
    for (const Case& c : cases) {
        // Reset before each row so every delta is measured from the centre, whatever the previous
        // row left.
        window.last_pointer_x = 100;
        window.last_pointer_y = 50;
        OS4MouseEvent move = {0, c.x, c.y, 0, 0};
        window.HandleMouseEvent(&move, 4);
        EXPECT_EQ(window.pointer_x, c.pointer_x) << c.x << ", " << c.y;
        EXPECT_EQ(window.pointer_y, c.pointer_y) << c.x << ", " << c.y;
    }
}

// ---- Joysticks --------------------------------------------------------------

KX::u32 Port(KX::u32 type, std::vector<unsigned> controls) {
    // The device type goes in the top four bits (1 game controller, 2 mouse, 0 none in the tests
    // below) and each control adds its own bit from OS4JoystickControlBit.
    KX::u32 state = type << 28;
    for (unsigned control : controls)
        state |= OS4JoystickControlBit(control);
    return state;
}

TEST(Joysticks, ControlTable) {
    // Controls run from 1 to 11: directions in bits 3 down to 0 with commands 4 to 7, buttons 1 to
    // 6 in bits 23 down to 18 with command 3, Play in bit 17 with command 1; 0 and 12 give null, 0
    // and 0.
    struct Case {
        unsigned control;
        const char* name;
        unsigned bit;
        unsigned command;
    };
    const Case cases[] = {
        {1, "Up", 3, 4},       {2, "Down", 2, 5},     {3, "Left", 1, 6},     {4, "Right", 0, 7},
        {5, "Btn. 1", 23, 3},  {6, "Btn. 2", 22, 3},  {7, "Btn. 3", 21, 3},  {8, "Btn. 4", 20, 3},
        {9, "Btn. 5", 19, 3},  {10, "Btn. 6", 18, 3}, {11, "Play", 17, 1},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(OS4JoystickControlName(c.control), c.name);
        EXPECT_EQ(OS4JoystickControlBit(c.control), 1u << c.bit) << c.name;
        EXPECT_EQ(OS4JoystickControlCommand(c.control), c.command) << c.name;
    }
    EXPECT_EQ(OS4JoystickControlName(0), nullptr);
    EXPECT_EQ(OS4JoystickControlBit(12), 0u);
    EXPECT_EQ(OS4JoystickControlCommand(12), 0u);
}

TEST(Joysticks, UpdateReportsHeldControls) {
    // Update queues one record per held control in table order, with device {0, port + 1, 0}, and
    // returns the command of the last held one: port 1 holding controls 6 and 11 gives keys 6 and
    // 11 on {0, 2, 0} and Play's command 1. While configuring, Play is not queued yet its command
    // still comes back.
    struct Case {
        const char* what;
        unsigned port;
        KX::u32 state;
        bool configuring;
        unsigned command;
        std::vector<KXTest::RecordedKey> records;
    };
    const Case cases[] = {
        {"a direction on a game controller", 0, Port(1, {1}), false, 4, {{1, {0, 1, 0}, ""}}},
        {"the last held control in table order gives the command", 1, Port(3, {6, 11}), false, 1,
         {{6, {0, 2, 0}, ""}, {11, {0, 2, 0}, ""}}},
        {"direction and button", 3, Port(1, {4, 5}), false, 3, {{4, {0, 4, 0}, ""}, {5, {0, 4, 0}, ""}}},
        {"while configuring: the name, and Play is not bound", 0, Port(1, {6, 11}), true, 1,
         {{6, {0, 1, 0}, "Joy 1 Btn. 2"}}},
        {"no device", 0, Port(0, {1, 5}), false, 0, {}},
        {"a mouse in the port", 0, Port(2, {1, 5}), false, 0, {}},
        {"nothing held", 0, Port(1, {}), false, 0, {}},
    };
    for (const Case& c : cases) {
        // Fresh client and joystick per case so records and port state stay apart.
        KXTest::FakeWindowClient client;
        client.configuring = c.configuring;
        OS4Joystick_LowLevel joystick(c.port);
        joystick.SetPortState(c.state);
        EXPECT_EQ(joystick.Update(client), c.command) << c.what;
        ASSERT_EQ(client.keys.size(), c.records.size()) << c.what;
        for (size_t i = 0; i < c.records.size(); ++i) {
            EXPECT_EQ(client.keys[i].key, c.records[i].key) << c.what;
            for (int d = 0; d < 3; ++d)
                EXPECT_EQ(client.keys[i].device[d], c.records[i].device[d]) << c.what;
            EXPECT_EQ(client.keys[i].text, c.records[i].text) << c.what;
        }
    }
}

SDL_Event ControllerButton(int which, int button, bool down) {
    // Zero-initialised so that every field the test does not set reads 0.
    SDL_Event event = {};
    event.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
    event.cbutton.which = which;
    event.cbutton.button = static_cast<Uint8>(button);
    event.cbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
    return event;
}

SDL_Event ControllerAxis(int which, int axis, int value) {
    SDL_Event event = {};
    event.type = SDL_CONTROLLERAXISMOTION;
    event.caxis.which = which;
    event.caxis.axis = static_cast<Uint8>(axis);
    event.caxis.value = static_cast<Sint16>(value);
    return event;
}

TEST(Joysticks, InjectedControllerEventsFeedTheirPort) {
    // RefreshList gives four ports. Steps run in order on port 2: A is control 5, Start 11, stick
    // left is Left 3, stick down is Down 2, D-pad up is Up 1; 9000 on the x axis lies inside the
    // dead zone and clears Left, while -30000 and 20000 lie outside it.
    OS4Joysticks joysticks;
    joysticks.RefreshList();
    ASSERT_EQ(joysticks.Count(), 4u);
    struct Step {
        SDL_Event event;
        KX::u32 state;  // port 2 afterwards
    };
    const Step steps[] = {
        {ControllerButton(2, SDL_CONTROLLER_BUTTON_A, true), Port(1, {5})},
        {ControllerButton(2, SDL_CONTROLLER_BUTTON_START, true), Port(1, {5, 11})},
        {ControllerButton(2, SDL_CONTROLLER_BUTTON_A, false), Port(1, {11})},
        {ControllerAxis(2, SDL_CONTROLLER_AXIS_LEFTX, -30000), Port(1, {3, 11})},
        {ControllerAxis(2, SDL_CONTROLLER_AXIS_LEFTX, 9000), Port(1, {11})},  // inside the dead zone
        {ControllerAxis(2, SDL_CONTROLLER_AXIS_LEFTY, 20000), Port(1, {2, 11})},
        {ControllerButton(2, SDL_CONTROLLER_BUTTON_DPAD_UP, true), Port(1, {1, 2, 11})},
        {ControllerButton(2, SDL_CONTROLLER_BUTTON_START, false), Port(1, {1, 2})},
    };
    for (const Step& step : steps) {
        // HandleEvent returns true for controller events, even one for an instance with no port,
        // and false for other event types.
        EXPECT_TRUE(joysticks.HandleEvent(step.event));
        EXPECT_EQ(joysticks.Port(2)->ReadPort(), step.state);
    }
    // Port 0 reads all zero, type bits included.
    EXPECT_EQ(joysticks.Port(0)->ReadPort(), 0u);
    // Instance ids beyond the ports address nothing.
    EXPECT_TRUE(joysticks.HandleEvent(ControllerButton(9, SDL_CONTROLLER_BUTTON_A, true)));
    for (unsigned port = 0; port < 4; ++port) {
        if (port != 2) {
            EXPECT_EQ(joysticks.Port(port)->ReadPort(), 0u);
        }
    }
    SDL_Event other = {};
    other.type = SDL_KEYDOWN;
    EXPECT_FALSE(joysticks.HandleEvent(other));
}

TEST(Joysticks, PlainJoystickButtonsHatAndAxes) {
    // The port type 3 set first stays in the top bits through every step. Buttons 0 and 5 give
    // controls 5 and 10; buttons 7 and 9 both give Play, which stays held until both are up; the
    // hat sets directions and clears them when centred; only axes 0 and 1 give directions.
    OS4Joystick_LowLevel joystick(0);
    joystick.SetPortState(Port(3, {}));
    struct Step {
        SDL_Event event;
        KX::u32 state;
    };
    auto button = [](int b, bool down) {
        SDL_Event e = {};
        e.type = down ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
        e.jbutton.button = static_cast<Uint8>(b);
        return e;
    };
    auto hat = [](int value) {
        SDL_Event e = {};
        e.type = SDL_JOYHATMOTION;
        e.jhat.value = static_cast<Uint8>(value);
        return e;
    };
    auto axis = [](int a, int value) {
        SDL_Event e = {};
        e.type = SDL_JOYAXISMOTION;
        e.jaxis.axis = static_cast<Uint8>(a);
        e.jaxis.value = static_cast<Sint16>(value);
        return e;
    };
    const Step steps[] = {
        {button(0, true), Port(3, {5})},
        {button(5, true), Port(3, {5, 10})},
        {button(7, true), Port(3, {5, 10, 11})},
        {button(9, true), Port(3, {5, 10, 11})},
        {button(7, false), Port(3, {5, 10, 11})},  // button 9 still holds Play
        {button(9, false), Port(3, {5, 10})},
        {hat(SDL_HAT_LEFTUP), Port(3, {1, 3, 5, 10})},
        {hat(SDL_HAT_CENTERED), Port(3, {5, 10})},
        {axis(0, 32767), Port(3, {4, 5, 10})},
        {axis(1, -32768), Port(3, {1, 4, 5, 10})},
        {axis(2, 32767), Port(3, {1, 4, 5, 10})},  // other axes are not directions
        // Controller events do not act on a plain joystick.
        {ControllerButton(0, SDL_CONTROLLER_BUTTON_B, true), Port(3, {1, 4, 5, 10})},
    };
    for (const Step& step : steps) {
        joystick.HandleEvent(step.event);
        EXPECT_EQ(joystick.ReadPort(), step.state);
    }
}

}  // namespace
