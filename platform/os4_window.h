// OS4Window — the program's window over SDL2: the only piece of the program
// that talks to the desktop.
//
// It opens the 1024 x 768 window titled with the application name (resizable,
// 128 x 128 to 4096 x 4096, stored geometry restored), lets the render layer
// create the OpenGL context on it, turns SDL events into the engine's input
// records, keeps the game manager informed of the drawable size, presents
// frames, switches between windowed and full-screen mode and polls up to four
// game pads. Everything above it is reached through an OS4WindowClient
// (os4_window_client.h); without a client the window still opens and handles
// events, it just reports to nobody (and has no render state).
//
// Frame protocol (main thread): HandleEvents() -> the engine updates and
// renders -> SwapRenderBuffers(), which presents the frame (at most once per
// frame) and then applies a pending full-screen request.
//
// Ownership: main owns the one OS4Window; KX::os4_window points at it while it
// lives. The window owns its SDL window and its joysticks; the render layer
// owns the OpenGL context (gl_binding.h). Sizes are in pixels. On this
// platform the window manager draws the frame, so the outer size equals the
// client size and the geometry keys store the client rectangle.
#pragma once

#include <vector>

#include "engine/foundation/tstring.h"
#include "engine/foundation/types.h"
#include "platform/joysticks.h"
#include "platform/startup_options.h"

class OS4WindowClient;
struct SDL_Window;
union SDL_Event;

// One raw key event: the raw key code (0..127, key_table.h), with bit 0x80
// set for a release; 0x7A / 0x7B are the wheel rolled up / down.
struct OS4KeyEvent {
    unsigned code;
};

// One pointer event in window client pixels.
struct OS4MouseEvent {
    int button;  // 1 left, 2 right, 3 middle; 0 for motion
    int x, y;    // pointer position
    int dx, dy;  // motion since the previous event (motion only)
};

// A read-back frame: width x height pixels of 4 bytes (red, green, blue,
// alpha), top row first.
struct OS4FramePixels {
    int width = 0;
    int height = 0;
    std::vector<KX::u8> rgba;
};

class OS4Window {
public:
    // No window, running, pixel aspect 1.0, no key held, four joystick ports;
    // KX::os4_window = this.
    OS4Window();
    // Destroy(), then the joysticks; KX::os4_window = null.
    ~OS4Window();
    OS4Window(const OS4Window&) = delete;
    OS4Window& operator=(const OS4Window&) = delete;

    // The engine above (not owned; must outlive its use by this window). Null
    // detaches it.
    void SetClient(OS4WindowClient* new_client) { client = new_client; }

    // Reads the five start-up options from the command line (startup_options.h)
    // and stores option 1 ("SHOWFPS") as the setting "show_fps" (empty when
    // absent). argv may be null when argc is 0.
    void GetToolTypes(int argc, const char* const* argv);
    // Text of start-up option `index` (StartupOption); "" when absent or out
    // of range. Valid until the next GetToolTypes.
    const char* Option(int index) const;

    // Opens the window titled `title`: windowed with the stored geometry (or
    // width x height, centred), or full screen when `fullscreen`; sizes are
    // kept within 128 x 128 .. 4096 x 4096. Then the client's
    // InitRenderer; on success the pointer mode is re-applied, the stored
    // geometry restored and the client told OnFullscreenChange. False (and
    // nothing open) when the window or the render state cannot be created.
    bool Create(const char* title, int width, int height, bool fullscreen = false);
    // Releases the render state (client DestroyRenderer) and the window; the
    // size fields become 0. Safe when nothing is open.
    void Destroy();
    // An SDL window is open.
    bool IsOpen() const { return window != nullptr; }
    // The SDL window (null while closed). Valid until Destroy.
    SDL_Window* SystemWindow() const { return window; }

    // Handles every pending event (never waits), then the joysticks, then
    // hands the frame's special command to the client and re-reports held
    // keys. False when no window is open or a close was requested (window
    // closed, Ctrl + C, SIGINT / SIGTERM / SIGHUP, SDL_QUIT).
    bool HandleEvents();
    // One SDL event of the queue (HandleEvents calls it); `command` is the
    // frame's command so far, the result the command after the event.
    int HandleEvent(const SDL_Event& event, int command);
    // One raw key event, or with null the per-frame re-report of held keys
    // (returns 0 then). Returns the frame's special command after the event.
    int HandleKeyEvent(const OS4KeyEvent* event, int command);
    // Text typed (UTF-8, from the keymap): while the text keyboard is active,
    // a single character that differs from the last one becomes the frame's
    // text character. Characters beyond Latin-1 are ignored.
    void HandleTextEvent(const char* utf8);
    // One pointer event: phase 0 release, 3 press (left and right button
    // only), 4 motion.
    void HandleMouseEvent(const OS4MouseEvent* event, int phase);

    // Applies a new size: when width x height differs from the size last
    // applied, stores it and tells the client SetDisplay with the drawable
    // size; 0 only stores. With `move`, also moves and sizes the window.
    void Resize(int x, int y, int width, int height, bool move);
    // In a window with stored geometry: Resize to it (and maximize when it was
    // stored maximized). Otherwise Resize(0, 0, width, height, false).
    void RestoreWindowSize(int width, int height);

    // Switches to full screen (true) or back to the window (false) on the same
    // window, keeping the OpenGL context (nothing needs to sleep). Full screen
    // uses the display mode named by the setting "display_mode_id" when the
    // display offers it, else the desktop's mode; back in a window, the normal
    // window's geometry returns. The client hears SetDisplay and
    // OnFullscreenChange. True when the window is in the requested mode
    // afterwards; false (mode unchanged) when the switch failed or no window
    // is open.
    bool ChooseScreenMode(bool fullscreen);
    // Reads the display mode of the window's display into mode_id,
    // mode_width, mode_height, mode_depth.
    void UpdateScreenInfo();
    // The window is in full-screen mode.
    bool IsFullscreen() const { return fullscreen; }

    // Marks a full-screen change as pending; `value` (the render layer's
    // full-screen value, 1 full screen / 0 window) is read after the next
    // presented frame and receives the outcome. It must outlive the request.
    void RequestFullscreen(int* value) { fullscreen_request = value; }
    // Presents the frame (PresentFrame), then applies a pending full-screen
    // request with ChooseScreenMode; the requested value and the setting
    // "fullscreen" then receive the outcome (1 and "1" in full screen, 0 and
    // "0" in a window, also when the switch failed), and the pointer mode is
    // re-applied.
    void SwapRenderBuffers();
    // Presents the frame once: a second call before the next HandleEvents does
    // nothing. A requested capture is read back just before. Nothing without
    // a window or a current context.
    void PresentFrame();

    // Pointer mode (0 visible, 1 hidden, 2 hidden and captured: relative motion
    // is reported and the pointer stays in place). The render layer's
    // SetMousePointerMode calls it with its stored mode.
    void ApplyPointerMode(int mode);
    int PointerMode() const { return pointer_mode; }
    // Moves the pointer to (x, y) in window client pixels.
    void WarpMouse(int x, int y);

    // The next PresentFrame reads the frame back before presenting it.
    void CaptureNextFrame() { capture_requested = true; }
    // The frame read back by the last capture; empty before any. Valid until
    // the next capture.
    const OS4FramePixels& CapturedFrame() const { return captured_frame; }
    // Reads the back buffer of the current frame (before it is presented)
    // into `out`, top row first. The client reads the pixels
    // (OS4WindowClient::ReadBackBuffer, the render layer's read-back); the
    // window only turns the rows. False, `out` unchanged, without a window, a
    // current context or a client that reads.
    bool ReadFramePixels(OS4FramePixels& out) const;

    // ---- State (read by the render layer and tests; written by the window).
    SDL_Window* window = nullptr;
    OS4WindowClient* client = nullptr;      // the engine above, or null
    int outer_width = 0, outer_height = 0;  // window size as last applied
    int inner_width = 0, inner_height = 0;  // drawable size handed to the client
    bool key_down[256] = {};                // keys held, by raw key code
    bool running = true;                    // false after a close request
    bool active = true;                     // has the focus and is not minimised
    // False for unattended runs (scripts, the bot): the desktop's focus and
    // minimise reports are ignored, so that other windows on a shared
    // display cannot pause them; only window events a script injects, marked
    // with kInjectedWindowEvent in their first data field, count.
    bool follow_desktop_activity = true;
    static constexpr int kInjectedWindowEvent = 0x5A42574E;
    int* fullscreen_request = nullptr;      // pending full-screen change, or null
    bool fullscreen = false;                // the window covers its display
    float pixel_aspect = 1.0f;              // width/height correction of non-square pixels
    // Display mode in use. A display-mode id names a size as width * 10000 +
    // height (19201080 for 1920 x 1080); the setting "display_mode_id" holds
    // the one full screen should use, 0 or a size the display does not offer
    // meaning the desktop's mode.
    unsigned mode_id = 0;
    int mode_width = 0, mode_height = 0, mode_depth = 0;
    int last_pointer_x = 0, last_pointer_y = 0;
    // Where the pointer is over the drawing area (client pixels from the top
    // left). While captured: where the hidden pointer stands, its motion
    // summed and kept on the drawing area, so that it can still point at
    // something.
    int pointer_x = 0, pointer_y = 0;
    OS4Joysticks joysticks;
    KX::TString options[KX::StartupOption_Count];

private:
    // The stored geometry (left, top, right, bottom) of the client, clamped to
    // the size limits and centred when it lies on no display; false when none.
    bool StoredGeometry(int rect[4], bool& maximized) const;
    // Gives the window the normal window's geometry again; false (nothing
    // done) when none is known.
    bool RestoreNormalGeometry();
    // The window moved or changed size: stores the geometry of the normal
    // (not maximized, not full-screen) window.
    void WindowChanged();
    // The window gained (true) or lost (false) the focus, or was restored or
    // minimised: tells the client when that changes `active`.
    void SetActive(bool now_active);
    // Drawable pixels of a window of width x height units.
    void ReadDrawableSize(int width, int height, int& out_width, int& out_height) const;
    // Window units to drawable pixels.
    int ScaleX(int x) const;
    int ScaleY(int y) const;
    void QueueTouch(float x, float y, int phase, int id);
    // Makes `c` the frame's text character when the text keyboard is active
    // and it differs from the last one.
    void StoreTextCharacter(char c);

    int pointer_mode = 0;
    bool left_button_down = false;
    bool frame_presented = false;
    bool capture_requested = false;
    OS4FramePixels captured_frame;
    int last_command = 0;      // last mapped key command (auto-repeat filter)
    char last_char = 0;        // last text character (auto-repeat filter)
    int normal_rect[4] = {};   // geometry of the normal window, as last stored
};

namespace KX {
// The one window while it lives (set by its constructor), else null.
extern OS4Window* os4_window;
}  // namespace KX
