// The window on a real display (Xvfb in the test runs): OpenGL context, sizes,
// geometry, full screen, frame read-back and events injected into SDL's queue.
// Every test skips itself when no display or no OpenGL context can be had.
#include <GL/gl.h>
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <memory>

#include "engine/foundation/settings.h"
#include "platform/alert.h"
#include "platform/joysticks.h"
#include "platform/key_table.h"
#include "platform/os4_window.h"
#include "platform/platform_services.h"
#include "tests/platform/fake_window_client.h"
#include "tests/support/temp_home.h"

namespace {

// Each test gets a new window wired to a FakeWindowClient that creates a real OpenGL context. The
// test is skipped when the app services cannot start.
class WindowOnDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        // Unattended is set before InitApp, so any alert raised during start-up returns at once
        // instead of waiting for a click.
        KX::SetUnattended(true);
        if (!KX::InitApp())
            GTEST_SKIP() << "no display";
        client.with_context = true;
        owned_window.reset(new OS4Window());
        owned_window->SetClient(&client);
    }
    void TearDown() override {
        owned_window.reset();  // before the services close: it holds SDL devices
        KX::UnInitApp();       // also after a failed InitApp
        // Clears the switch so the tests that run after this fixture start attended.
        KX::SetUnattended(false);
    }
    // Opens the window; false (the test then skips) without an OpenGL context.
    bool Open(int width = 1024, int height = 768) { return window().Create("Zubrik", width, height); }
    OS4Window& window() { return *owned_window; }

    // Runs frames until `done` holds, at most about two seconds.
    template <typename Done>
    bool PumpUntil(Done done) {
        // 200 rounds of 10 ms each. done() is checked right after each HandleEvents, so an event
        // handled in that round already counts.
        for (int i = 0; i < 200; ++i) {
            window().HandleEvents();
            if (done())
                return true;
            SDL_Delay(10);
        }
        return false;
    }

    KXTest::TempHome home;
    KXTest::FakeWindowClient client;
    std::unique_ptr<OS4Window> owned_window;
};

// Skips instead of failing when Create returns false. GTEST_SKIP returns from the test body, and
// do/while(0) makes the macro a single statement.
#define OPEN_OR_SKIP(...)                                  \
    do {                                                   \
        if (!Open(__VA_ARGS__))                            \
            GTEST_SKIP() << "no OpenGL context";           \
    } while (0)

TEST_F(WindowOnDisplay, OpensWithAnOpenGLContextAndReportsItsSize) {
    OPEN_OR_SKIP();
    SDL_Window* sdl = window().SystemWindow();
    ASSERT_NE(sdl, nullptr);
    // After Create, KX::os4_window points to this window.
    EXPECT_EQ(KX::os4_window, &window());
    EXPECT_STREQ(SDL_GetWindowTitle(sdl), "Zubrik");
    int w = 0, h = 0;
    SDL_GetWindowSize(sdl, &w, &h);
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(h, 768);
    SDL_GetWindowMinimumSize(sdl, &w, &h);
    EXPECT_EQ(w, 128);
    EXPECT_EQ(h, 128);
    SDL_GetWindowMaximumSize(sdl, &w, &h);
    EXPECT_EQ(w, 4096);
    EXPECT_EQ(h, 4096);
    const Uint32 flags = SDL_GetWindowFlags(sdl);
    EXPECT_TRUE(flags & SDL_WINDOW_OPENGL);
    EXPECT_TRUE(flags & SDL_WINDOW_RESIZABLE);
    EXPECT_FALSE(flags & SDL_WINDOW_FULLSCREEN);

    EXPECT_TRUE(KX::GLBinding::HasCurrentContext());
    int value = 0;
    // SDL's off-screen driver (used when no display server runs) draws into
    // a single buffer; a window on a display server is double-buffered.
    SDL_GL_GetAttribute(SDL_GL_DOUBLEBUFFER, &value);
    if (std::strcmp(SDL_GetCurrentVideoDriver(), "offscreen") != 0) {
        EXPECT_EQ(value, 1);
    }
    SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &value);
    EXPECT_GE(value, 16);
    SDL_GL_GetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, &value);
    // The context must not be a core profile.
    EXPECT_NE(value, SDL_GL_CONTEXT_PROFILE_CORE);
    KX::GLBinding::SetSwapInterval(1);  // may be refused under Xvfb: harmless

    // Create calls InitRenderer once. It reports the inner size with a pixel aspect of 1 and one
    // fullscreen change, to false.
    EXPECT_EQ(client.init_calls, 1);
    EXPECT_EQ(client.display_width, 1024);
    EXPECT_EQ(client.display_height, 768);
    EXPECT_EQ(client.display_pixel_aspect, 1.0f);
    EXPECT_EQ(client.fullscreen_changes, std::vector<bool>{false});
    EXPECT_TRUE(window().HandleEvents());

    // Destroy clears the SDL window and the sizes and runs DestroyRenderer once. With no window,
    // HandleEvents then returns false.
    window().Destroy();
    EXPECT_EQ(window().SystemWindow(), nullptr);
    EXPECT_EQ(window().inner_width, 0);
    EXPECT_EQ(window().outer_height, 0);
    EXPECT_EQ(client.destroy_calls, 1);
    EXPECT_FALSE(window().HandleEvents());
}

// Here InitRenderer fails without a context. Create then gives up, drops the SDL window, and still
// calls DestroyRenderer once.
TEST_F(WindowOnDisplay, RefusedRenderStateClosesTheWindow) {
    client.with_context = false;
    client.renderer_ok = false;
    EXPECT_FALSE(Open());
    EXPECT_EQ(window().SystemWindow(), nullptr);
    EXPECT_EQ(client.destroy_calls, 1);
}

TEST_F(WindowOnDisplay, ReadsBackTheFrameBeforePresentingIt) {
    OPEN_OR_SKIP(320, 240);
    window().HandleEvents();
    // Red below, green in the top half: checks the row order of the read-back.
    glViewport(0, 0, window().inner_width, window().inner_height);
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    // In OpenGL coordinates the scissor covers rows 120..239 of a 240-row frame, which is the top
    // half on screen.
    glScissor(0, window().inner_height / 2, window().inner_width, window().inner_height - window().inner_height / 2);
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);

    // The capture is armed now and taken by SwapRenderBuffers before the buffers swap, because the
    // back buffer's contents are undefined after a swap.
    window().CaptureNextFrame();
    window().SwapRenderBuffers();
    const OS4FramePixels& frame = window().CapturedFrame();
    ASSERT_EQ(frame.width, 320);
    ASSERT_EQ(frame.height, 240);
    ASSERT_EQ(frame.rgba.size(), 320u * 240u * 4u);
    const KX::u8 green[4] = {0, 255, 0, 255};
    const KX::u8 red[4] = {255, 0, 0, 255};
    // Byte 0 is green, so the captured rows run from the top down. The bottom-right pixel starts
    // at (239*320+319)*4 = 307196, the last 4 of 307200 bytes.
    EXPECT_EQ(std::memcmp(&frame.rgba[0], green, 4), 0);                            // top left
    EXPECT_EQ(std::memcmp(&frame.rgba[(239 * 320 + 319) * 4], red, 4), 0);          // bottom right

    // Capturing is one-shot: a later frame does not overwrite the capture.
    window().HandleEvents();
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    window().SwapRenderBuffers();
    EXPECT_EQ(std::memcmp(&window().CapturedFrame().rgba[0], green, 4), 0);
}

// The window reads no pixels itself: a client that cannot read frames leaves
// the capture empty and the frame is still presented.
TEST_F(WindowOnDisplay, WithoutAReadingClientNothingIsCaptured) {
    // With reads_frames off, the fake's ReadBackBuffer returns false.
    client.reads_frames = false;
    OPEN_OR_SKIP(320, 240);
    window().HandleEvents();
    OS4FramePixels frame;
    frame.width = 7;
    // A failed read leaves the caller's frame as it was, so width stays 7.
    EXPECT_FALSE(window().ReadFramePixels(frame));
    EXPECT_EQ(frame.width, 7);
    EXPECT_TRUE(frame.rgba.empty());
    window().CaptureNextFrame();
    window().SwapRenderBuffers();
    // Two reads were attempted: the direct ReadFramePixels and the capture armed for the swap.
    // Both failed, so CapturedFrame stays empty with width 0.
    EXPECT_EQ(client.read_calls, 2);
    EXPECT_TRUE(window().CapturedFrame().rgba.empty());
    EXPECT_EQ(window().CapturedFrame().width, 0);
}

TEST_F(WindowOnDisplay, ResizeReportsTheSizeAndStoresTheGeometry) {
    OPEN_OR_SKIP();
    // The new size reaches the client only through handled events, so the test pumps until
    // display_width shows it.
    SDL_SetWindowSize(window().SystemWindow(), 800, 600);
    ASSERT_TRUE(PumpUntil([&] { return client.display_width == 800; }));
    EXPECT_EQ(client.display_height, 600);
    EXPECT_EQ(window().inner_width, 800);
    ASSERT_TRUE(client.has_stored_rect);
    // The stored rectangle is left, top, right, bottom, so width is rect[2]-rect[0].
    EXPECT_EQ(client.stored_rect[2] - client.stored_rect[0], 800);
    EXPECT_EQ(client.stored_rect[3] - client.stored_rect[1], 600);
    EXPECT_FALSE(client.stored_maximized);
}

TEST_F(WindowOnDisplay, StoredGeometryIsRestored) {
    struct Case {
        const char* what;
        int rect[4];
        int width, height;
        bool keeps_position;
    };
    // Case two is 40x30, below the 128x128 minimum, so it grows to the minimum but keeps its
    // corner. Case three lies off every display, so Create moves it and the x check only requires
    // that it moved.
    const Case cases[] = {
        {"a stored rectangle", {100, 80, 740, 560}, 640, 480, true},
        {"too small: the minimum size", {10, 10, 50, 40}, 128, 128, true},
        {"on no display: centred", {9000, 9000, 9640, 9480}, 640, 480, false},
    };
    for (const Case& c : cases) {
        client.has_stored_rect = true;
        // The rectangle is stored in the fake before Open, so Create finds it through
        // RestoreWindowSize.
        std::memcpy(client.stored_rect, c.rect, sizeof(c.rect));
        if (!Open())
            GTEST_SKIP() << "no OpenGL context";
        int x = 0, y = 0, w = 0, h = 0;
        SDL_GetWindowSize(window().SystemWindow(), &w, &h);
        SDL_GetWindowPosition(window().SystemWindow(), &x, &y);
        EXPECT_EQ(w, c.width) << c.what;
        EXPECT_EQ(h, c.height) << c.what;
        EXPECT_EQ(client.display_width, c.width) << c.what;
        if (c.keeps_position) {
            EXPECT_EQ(x, c.rect[0]) << c.what;
            EXPECT_EQ(y, c.rect[1]) << c.what;
        } else {
            EXPECT_LT(x, 9000) << c.what;
        }
        // The window is destroyed after each case so the next Open starts from nothing.
        window().Destroy();
    }
}

TEST_F(WindowOnDisplay, FullScreenIsSwitchedAfterTheFrameAndTheSettingFollows) {
    OPEN_OR_SKIP();
    KX::Settings* settings = KX::Settings::Access();
    settings->Set("fullscreen", "0");
    int value = 1;
    // The request is only recorded here. The switch happens when the next frame is presented.
    window().RequestFullscreen(&value);
    window().HandleEvents();
    EXPECT_FALSE(window().IsFullscreen());  // nothing before the frame is presented
    window().SwapRenderBuffers();
    EXPECT_TRUE(window().IsFullscreen());
    EXPECT_EQ(value, 1);
    // The setting follows the switch, and the caller's value is left at 1.
    EXPECT_EQ(settings->Get("fullscreen"), "1");
    EXPECT_TRUE(SDL_GetWindowFlags(window().SystemWindow()) & SDL_WINDOW_FULLSCREEN);
    EXPECT_EQ(client.fullscreen_changes.back(), true);
    SDL_DisplayMode desktop;
    ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &desktop), 0);
    // The desktop size comes through events, so the test pumps until the client reports it.
    EXPECT_TRUE(PumpUntil([&] { return client.display_width == desktop.w; }));
    EXPECT_EQ(client.display_height, desktop.h);
    // The OpenGL buffers really cover the display (also without a window
    // manager): a cleared frame reads back the clear colour in every corner.
    glViewport(0, 0, desktop.w, desktop.h);
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    OS4FramePixels frame;
    ASSERT_TRUE(window().ReadFramePixels(frame));
    ASSERT_EQ(frame.width, desktop.w);
    ASSERT_EQ(frame.height, desktop.h);
    // The far corner is the last pixel of the frame. At 1024x768 that is (786432-1)*4 = 3145724,
    // where 255 is red and +3 is alpha.
    const size_t far_corner = (static_cast<size_t>(desktop.h) * desktop.w - 1) * 4;
    EXPECT_EQ(frame.rgba[0], 255);
    EXPECT_EQ(frame.rgba[far_corner], 255);
    EXPECT_EQ(frame.rgba[far_corner + 3], 255);
    // Full-screen sizes are not window geometry.
    EXPECT_NE(client.stored_rect[2] - client.stored_rect[0], desktop.w);

    // Switching back also takes effect at the swap. It sets the setting to "0" and returns the
    // window to its 1024-pixel width.
    value = 0;
    window().RequestFullscreen(&value);
    window().SwapRenderBuffers();
    EXPECT_FALSE(window().IsFullscreen());
    EXPECT_EQ(value, 0);
    EXPECT_EQ(settings->Get("fullscreen"), "0");
    EXPECT_EQ(client.fullscreen_changes.back(), false);
    EXPECT_TRUE(PumpUntil([&] { return client.display_width == 1024; }));
}

// Builds a key event for the given window as SDL would deliver one. The key symbol is looked up
// from the scancode, so the two fields agree.
SDL_Event KeyEvent(Uint32 window_id, SDL_Scancode scancode, bool down) {
    SDL_Event event = {};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.windowID = window_id;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = scancode;
    event.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
    return event;
}

TEST_F(WindowOnDisplay, InjectedEventsTakeThePathOfRealOnes) {
    OPEN_OR_SKIP();
    // Handles events until none is queued, with SDL_PeepEvents in peek mode giving the count, or
    // until the window closes. This clears out whatever opening the window queued.
    while (window().HandleEvents() && SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
    }
    client.ClearRecords();
    // IsKeyboardActive answers true, and the text event is then expected to land in keyboard_char.
    client.keyboard_active = true;
    const Uint32 id = SDL_GetWindowID(window().SystemWindow());

    SDL_Event key = KeyEvent(id, SDL_SCANCODE_A, true);
    SDL_Event text = {};
    text.type = SDL_TEXTINPUT;
    text.text.windowID = id;
    std::strcpy(text.text.text, "a");
    SDL_Event press = {};
    press.type = SDL_MOUSEBUTTONDOWN;
    press.button.windowID = id;
    press.button.button = SDL_BUTTON_LEFT;
    press.button.state = SDL_PRESSED;
    press.button.x = 10;
    press.button.y = 20;
    SDL_Event wheel = {};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.windowID = id;
    wheel.wheel.y = 1;
    SDL_Event pad = {};
    pad.type = SDL_CONTROLLERBUTTONDOWN;
    pad.cbutton.which = 3;
    pad.cbutton.button = SDL_CONTROLLER_BUTTON_A;
    pad.cbutton.state = SDL_PRESSED;
    for (SDL_Event* event : {&key, &text, &press, &wheel, &pad})
        ASSERT_EQ(SDL_PushEvent(event), 1);

    // A single HandleEvents call handles all five pushed events.
    EXPECT_TRUE(window().HandleEvents());
    // The key (pressed, then held), the game pad on port 3.
    bool saw_key = false, saw_pad = false;
    for (const KXTest::RecordedKey& k : client.keys) {
        saw_key |= k.key == 0x20 && k.device[0] == KX::kKeyboardDevice0;
        saw_pad |= k.key == OS4JoystickControl_Button1 && k.device[1] == 4;
    }
    EXPECT_TRUE(saw_key);
    EXPECT_TRUE(saw_pad);
    EXPECT_EQ(client.keyboard_char, 'a');
    ASSERT_EQ(client.touches.size(), 1u);
    EXPECT_EQ(client.touches[0].phase, 3);
    // The touch comes from the left press at (10, 20).
    EXPECT_EQ(client.touches[0].x, 10.0f);
    EXPECT_EQ(client.touches[0].y, 20.0f);
    // The wheel's command beats the pad's: keys come first.
    ASSERT_FALSE(client.commands.empty());
    EXPECT_EQ(client.commands.back(), KX::SpecialCommand_Down);

    // Next frame: the held pad button gives its command.
    client.ClearRecords();
    EXPECT_TRUE(window().HandleEvents());
    ASSERT_FALSE(client.commands.empty());
    EXPECT_EQ(client.commands.back(), KX::SpecialCommand_Okay);

    // A close window event makes HandleEvents return false.
    SDL_Event close = {};
    close.type = SDL_WINDOWEVENT;
    close.window.windowID = id;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    SDL_PushEvent(&close);
    EXPECT_FALSE(window().HandleEvents());
}

TEST_F(WindowOnDisplay, FocusAndMinimisingReachTheClientOncePerChange) {
    OPEN_OR_SKIP();
    // Clears out the events queued by opening, as in the test above.
    while (window().HandleEvents() && SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
    }
    // Whatever the display said at opening, start from an active window.
    SDL_Event gained = {};
    gained.type = SDL_WINDOWEVENT;
    gained.window.windowID = SDL_GetWindowID(window().SystemWindow());
    gained.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    SDL_PushEvent(&gained);
    EXPECT_TRUE(window().HandleEvents());
    client.activity_changes.clear();
    // activity_changes gets an entry only when window().active changes. Lost gives false,
    // minimised gives nothing, restored gives true, gained gives nothing, minimised gives false,
    // gained gives true, which adds up to {false, true, false, true}.
    struct Step {
        Uint8 event;
        bool active_after;
    } kSteps[] = {
        {SDL_WINDOWEVENT_FOCUS_LOST, false},  {SDL_WINDOWEVENT_MINIMIZED, false},
        {SDL_WINDOWEVENT_RESTORED, true},     {SDL_WINDOWEVENT_FOCUS_GAINED, true},
        {SDL_WINDOWEVENT_MINIMIZED, false},   {SDL_WINDOWEVENT_FOCUS_GAINED, true},
    };
    std::vector<bool> expected;
    bool active = true;
    for (const Step& s : kSteps) {
        // Each step copies the focus event so the window ID stays the same and only the event kind
        // changes.
        SDL_Event e = gained;
        e.window.event = s.event;
        SDL_PushEvent(&e);
        EXPECT_TRUE(window().HandleEvents());
        EXPECT_EQ(window().active, s.active_after);
        if (s.active_after != active)
            expected.push_back(s.active_after);
        active = s.active_after;
    }
    EXPECT_EQ(client.activity_changes, (std::vector<bool>{false, true, false, true}));
    EXPECT_EQ(client.activity_changes, expected);

    // An unattended run heeds only the window events a script injects.
    window().follow_desktop_activity = false;
    client.activity_changes.clear();
    for (Uint8 event : {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_MINIMIZED}) {
        SDL_Event e = gained;
        e.window.event = event;
        SDL_PushEvent(&e);
        EXPECT_TRUE(window().HandleEvents());
    }
    EXPECT_TRUE(window().active);
    EXPECT_TRUE(client.activity_changes.empty());
    for (Uint8 event : {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_RESTORED}) {
        SDL_Event e = gained;
        e.window.event = event;
        // Marking data1 with kInjectedWindowEvent is what makes these two events count while
        // follow_desktop_activity is off.
        e.window.data1 = OS4Window::kInjectedWindowEvent;
        SDL_PushEvent(&e);
        EXPECT_TRUE(window().HandleEvents());
    }
    EXPECT_EQ(client.activity_changes, (std::vector<bool>{false, true}));
    window().follow_desktop_activity = true;
}

// Ctrl and C pressed in the same batch make a close request. Releasing both keys leaves the window
// running.
TEST_F(WindowOnDisplay, CtrlCAndTerminationSignalsAreCloseRequests) {
    OPEN_OR_SKIP();
    const Uint32 id = SDL_GetWindowID(window().SystemWindow());
    SDL_Event ctrl = KeyEvent(id, SDL_SCANCODE_LCTRL, true);
    SDL_Event c = KeyEvent(id, SDL_SCANCODE_C, true);
    SDL_PushEvent(&ctrl);
    SDL_PushEvent(&c);
    EXPECT_FALSE(window().HandleEvents());
    SDL_Event ctrl_up = KeyEvent(id, SDL_SCANCODE_LCTRL, false);
    SDL_Event c_up = KeyEvent(id, SDL_SCANCODE_C, false);
    SDL_PushEvent(&ctrl_up);
    SDL_PushEvent(&c_up);
    EXPECT_TRUE(window().HandleEvents());

    // The signal sets the termination flag, which HandleEvents then reports as a close. Each flag
    // is cleared before the next signal, so every signal is tested on its own.
    std::raise(SIGTERM);
    EXPECT_TRUE(KX::TerminationRequested());
    EXPECT_FALSE(window().HandleEvents());
    KX::ClearTerminationRequest();
    std::raise(SIGINT);
    EXPECT_FALSE(window().HandleEvents());
    KX::ClearTerminationRequest();
    // The terminal that started the game was closed: a close request too,
    // so the settings are saved on the way out.
    std::raise(SIGHUP);
    EXPECT_TRUE(KX::TerminationRequested());
    EXPECT_FALSE(window().HandleEvents());
    KX::ClearTerminationRequest();
    // Once the flag is cleared, the window runs on.
    EXPECT_TRUE(window().HandleEvents());
}

TEST_F(WindowOnDisplay, PointerModes) {
    OPEN_OR_SKIP();
    // Mode 1 hides the pointer. Mode 0 shows it and leaves relative mouse mode off.
    window().ApplyPointerMode(1);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    window().ApplyPointerMode(0);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    EXPECT_FALSE(SDL_GetRelativeMouseMode());
    window().ApplyPointerMode(2);
    EXPECT_EQ(window().PointerMode(), 2);
    // An unknown mode is ignored, and mode 2 stays in force.
    window().ApplyPointerMode(7);  // not a mode
    EXPECT_EQ(window().PointerMode(), 2);
    window().ApplyPointerMode(0);
    EXPECT_FALSE(SDL_GetRelativeMouseMode());
}

// ---- Game pads through SDL's virtual joysticks (no display needed) ---------

class VirtualGamePad : public ::testing::Test {
protected:
    // Only the game controller and event subsystems are started, so no display is needed.
    void SetUp() override {
        if (SDL_Init(SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) != 0)
            GTEST_SKIP() << "no joystick subsystem: " << SDL_GetError();
        joysticks.RefreshList();
    }
    void TearDown() override {
        // The joysticks are cleared before SDL_Quit shuts SDL down.
        joysticks.Clear();
        SDL_Quit();
    }
    // Hands each queued SDL event to the joysticks. The attach event gives the pad a port.
    void Pump() {
        SDL_Event event;
        while (SDL_PollEvent(&event))
            joysticks.HandleEvent(event);
    }

    OS4Joysticks joysticks;
};

TEST_F(VirtualGamePad, PressingAButtonYieldsTheMappedControl) {
    // A negative result is a failure, and SDL_GetError gives its reason in the message.
    const int device = AttachVirtualGamePad("Test Pad");
    ASSERT_GE(device, 0) << SDL_GetError();
    Pump();
    OS4Joystick_LowLevel* port = joysticks.Port(0);
    ASSERT_GE(port->InstanceId(), 0) << "the pad did not take port 0";
    SDL_Joystick* stick = SDL_JoystickFromInstanceID(port->InstanceId());
    ASSERT_NE(stick, nullptr);

    struct Case {
        int button;
        unsigned control;
    };
    const Case cases[] = {
        {SDL_CONTROLLER_BUTTON_A, OS4JoystickControl_Button1},
        {SDL_CONTROLLER_BUTTON_B, OS4JoystickControl_Button2},
        {SDL_CONTROLLER_BUTTON_START, OS4JoystickControl_Play},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, OS4JoystickControl_Left},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(SDL_JoystickSetVirtualButton(stick, c.button, SDL_PRESSED), 0);
        // SDL_JoystickUpdate applies the virtual button state, and Pump then delivers the events
        // it causes.
        SDL_JoystickUpdate();
        Pump();
        // A new client for each case leaves only this press in keys.
        KXTest::FakeWindowClient client;
        EXPECT_EQ(port->Update(client), OS4JoystickControlCommand(c.control)) << OS4JoystickControlName(c.control);
        ASSERT_EQ(client.keys.size(), 1u) << OS4JoystickControlName(c.control);
        EXPECT_EQ(client.keys[0].key, c.control);
        // The pad on port 0 reports 1 in device[1].
        EXPECT_EQ(client.keys[0].device[1], 1u);
        SDL_JoystickSetVirtualButton(stick, c.button, SDL_RELEASED);
        SDL_JoystickUpdate();
        Pump();
        // After release, the port reads zero under the 0x0FFFFFFF mask.
        EXPECT_EQ(port->ReadPort() & 0x0FFFFFFFu, 0u);
    }

    // Detaching the pad frees port 0, and the whole port then reads 0.
    ASSERT_EQ(SDL_JoystickDetachVirtual(device), 0);
    Pump();
    EXPECT_TRUE(port->IsFree());
    EXPECT_EQ(port->ReadPort(), 0u);
}

}  // namespace
