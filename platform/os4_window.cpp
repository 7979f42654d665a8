// The window over SDL2: event translation, sizes and geometry, full-screen
// switching and presentation.
//
// What must stay true:
// - Every SDL event, real or pushed by a scripted run, goes through
//   HandleEvent, so injected input takes exactly the path of real input.
// - outer_* is the size last reported to the client; resetting it to 0 forces
//   the next Resize to report (a new window, a new pixel aspect).
// - normal_rect is the geometry of the normal window: it is what gets stored
//   and what full screen returns to; full-screen and maximized sizes never
//   overwrite it.
// - A frame is presented at most once between two HandleEvents, whether the
//   render layer's EndFrame or SwapRenderBuffers asks first.
#include "platform/os4_window.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "engine/foundation/settings.h"
#include "platform/gl_binding.h"
#include "platform/key_table.h"
#include "platform/os4_window_client.h"
#include "platform/platform_services.h"
#include "platform/window_geometry.h"

OS4Window* KX::os4_window = nullptr;

namespace {

constexpr int kMinSize = 128;
constexpr int kMaxSize = 4096;
// Part of a restored window that must lie on a display for the stored
// position to be kept (pixels).
constexpr int kVisibleMargin = 64;

int Clamp(int value, int low, int high) { return value < low ? low : value > high ? high : value; }

KX::InputTriggerMappingInfo KeyboardRecord(unsigned code) {
    KX::InputTriggerMappingInfo info;
    info.key = code;
    info.device[0] = KX::kKeyboardDevice0;
    info.device[1] = KX::kKeyboardDevice1;
    info.device[2] = KX::kKeyboardDevice2;
    return info;
}

// The text character a non-printing key gives in a line editor; 0 for keys
// whose characters arrive as text input.
char ControlCharacter(unsigned key) {
    switch (key) {
        case KX::RawKey_Backspace: return 8;
        case KX::RawKey_Tab: return 9;
        case KX::RawKey_Return:
        case KX::RawKey_Enter: return 13;
        case KX::RawKey_Esc: return 27;
        case KX::RawKey_Del: return 127;
        default: return 0;
    }
}

// Decodes `utf8` when it is exactly one code point; -1 otherwise.
long SingleCodePoint(const char* utf8) {
    const unsigned char* s = reinterpret_cast<const unsigned char*>(utf8);
    if (!s || !s[0])
        return -1;
    long cp;
    int extra;
    if (s[0] < 0x80) {
        cp = s[0];
        extra = 0;
    } else if ((s[0] & 0xE0) == 0xC0) {
        cp = s[0] & 0x1F;
        extra = 1;
    } else if ((s[0] & 0xF0) == 0xE0) {
        cp = s[0] & 0x0F;
        extra = 2;
    } else if ((s[0] & 0xF8) == 0xF0) {
        cp = s[0] & 0x07;
        extra = 3;
    } else {
        return -1;
    }
    for (int i = 1; i <= extra; ++i) {
        if ((s[i] & 0xC0) != 0x80)
            return -1;
        cp = (cp << 6) | (s[i] & 0x3F);
    }
    return s[extra + 1] == 0 ? cp : -1;
}

// A display mode id names a size: width * 10000 + height.
unsigned ModeId(int width, int height) { return static_cast<unsigned>(width) * 10000u + static_cast<unsigned>(height); }

// Finds the display mode named by `mode_id` on `display` (the first listed,
// which is the highest refresh rate). False when 0 or not offered.
bool FindDisplayMode(int display, unsigned mode_id, SDL_DisplayMode& out) {
    if (mode_id == 0)
        return false;
    const int modes = SDL_GetNumDisplayModes(display);
    for (int i = 0; i < modes; ++i) {
        SDL_DisplayMode mode;
        if (SDL_GetDisplayMode(display, i, &mode) == 0 && ModeId(mode.w, mode.h) == mode_id) {
            out = mode;
            return true;
        }
    }
    return false;
}

// True when at least a kVisibleMargin square of the rectangle lies on a display.
KX::Settings* AppSettings() { return KX::Settings::Access(); }

// The display `window` is on (0 when unknown).
int DisplayIndex(SDL_Window* window) {
    const int display = SDL_GetWindowDisplayIndex(window);
    return display < 0 ? 0 : display;
}

}  // namespace

// ---- Construction -----------------------------------------------------------

OS4Window::OS4Window() {
    joysticks.RefreshList();
    KX::os4_window = this;
}

OS4Window::~OS4Window() {
    Destroy();
    joysticks.Clear();
    if (KX::os4_window == this)
        KX::os4_window = nullptr;
}

void OS4Window::GetToolTypes(int argc, const char* const* argv) {
    std::string values[KX::StartupOption_Count];
    if (argv)
        KX::ReadStartupOptions(argc, argv, values);
    for (int i = 0; i < KX::StartupOption_Count; ++i)
        options[i] = values[i].c_str();
    AppSettings()->Set("show_fps", options[KX::StartupOption_ShowFPS].c_str());
}

const char* OS4Window::Option(int index) const {
    if (index < 0 || index >= KX::StartupOption_Count)
        return "";
    return options[index].c_str();
}

// ---- Opening and closing ----------------------------------------------------

bool OS4Window::StoredGeometry(int rect[4], bool& maximized) const {
    maximized = false;
    if (!client || !client->RestoreWindowSize(rect, maximized))
        return false;
    // The stored numbers may hold anything: they are fitted to the displays
    // there are now.
    std::vector<KX::DisplayBounds> displays;
    for (int d = 0; d < SDL_GetNumVideoDisplays(); ++d) {
        SDL_Rect bounds;
        if (SDL_GetDisplayBounds(d, &bounds) == 0)
            displays.push_back({bounds.x, bounds.y, bounds.w, bounds.h});
    }
    int left = 0, top = 0, width = 0, height = 0;
    switch (KX::FitStoredWindow(rect[0], rect[1], rect[2], rect[3], displays.data(), static_cast<int>(displays.size()),
                                kMinSize, kMaxSize, kVisibleMargin, left, top, width, height)) {
    case KX::WindowFit_Ignored:
        return false;
    case KX::WindowFit_Centred:
        // The display it was on is gone: keep the size, centre the window.
        left = top = SDL_WINDOWPOS_CENTERED;
        break;
    case KX::WindowFit_Placed:
        break;
    }
    rect[0] = left;
    rect[1] = top;
    rect[2] = left + width;
    rect[3] = top + height;
    return true;
}

bool OS4Window::Create(const char* title, int width, int height, bool want_fullscreen) {
    Destroy();

    // The surface must be chosen for OpenGL before the window exists: a
    // legacy (compatibility) context with double buffer and depth buffer; no
    // stencil or accumulation buffer is used.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);

    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
    int rect[4];
    bool maximized = false;
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (want_fullscreen) {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    } else if (StoredGeometry(rect, maximized)) {
        x = rect[0];
        y = rect[1];
        width = rect[2] - rect[0];
        height = rect[3] - rect[1];
        if (maximized)
            flags |= SDL_WINDOW_MAXIMIZED;
    }
    width = Clamp(width, kMinSize, kMaxSize);
    height = Clamp(height, kMinSize, kMaxSize);

    window = SDL_CreateWindow(title ? title : "", x, y, width, height, flags);
    if (!window) {
        // Some displays offer no 24-bit depth buffer; 16 bits serve as well.
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
        window = SDL_CreateWindow(title ? title : "", x, y, width, height, flags);
    }
    if (!window)
        return false;
    // The window loaded the OpenGL driver: keep it until the leak checker ran.
    KX::GLBinding::PinLoadedLibraries();
    SDL_SetWindowMinimumSize(window, kMinSize, kMinSize);
    SDL_SetWindowMaximumSize(window, kMaxSize, kMaxSize);
    fullscreen = want_fullscreen;
    pixel_aspect = 1.0f;
    UpdateScreenInfo();
    SDL_StartTextInput();

    int actual_width = width, actual_height = height;
    SDL_GetWindowSize(window, &actual_width, &actual_height);
    if (!want_fullscreen) {
        int left = 0, top = 0;
        SDL_GetWindowPosition(window, &left, &top);
        normal_rect[0] = left;
        normal_rect[1] = top;
        normal_rect[2] = left + actual_width;
        normal_rect[3] = top + actual_height;
    } else {
        // Leaving full screen later goes to the requested window size, centred.
        SDL_Rect bounds = {0, 0, width, height};
        SDL_GetDisplayBounds(DisplayIndex(window), &bounds);
        normal_rect[0] = bounds.x + (bounds.w - width) / 2;
        normal_rect[1] = bounds.y + (bounds.h - height) / 2;
        normal_rect[2] = normal_rect[0] + width;
        normal_rect[3] = normal_rect[1] + height;
    }
    outer_width = actual_width;
    outer_height = actual_height;
    ReadDrawableSize(actual_width, actual_height, inner_width, inner_height);

    if (client && !client->InitRenderer(*this)) {
        Destroy();
        return false;
    }
    frame_presented = false;
    ApplyPointerMode(pointer_mode);
    // Force the first SetDisplay: nothing has been reported for this window.
    outer_width = outer_height = 0;
    RestoreWindowSize(actual_width, actual_height);
    // The geometry the window opened with is remembered at once: without a
    // window manager no move or size event would ever report it.
    WindowChanged();
    if (client)
        client->OnFullscreenChange(fullscreen);
    return true;
}

void OS4Window::Destroy() {
    if (window) {
        if (client)
            client->DestroyRenderer();
        SDL_StopTextInput();
        SDL_SetRelativeMouseMode(SDL_FALSE);
        SDL_DestroyWindow(window);
        window = nullptr;
    }
    outer_width = outer_height = inner_width = inner_height = 0;
    fullscreen = false;
    left_button_down = false;
}

// ---- Events -----------------------------------------------------------------

bool OS4Window::HandleEvents() {
    if (!window)
        return false;
    running = true;
    frame_presented = false;
    if (client)
        client->SetKeyboardChar(0);

    int command = 0;
    SDL_Event event;
    while (SDL_PollEvent(&event))
        command = HandleEvent(event, command);
    if (KX::TerminationRequested())
        running = false;

    // Every joystick is read each frame; the first one with a command wins.
    unsigned joystick_command = 0;
    if (client) {
        for (OS4Joystick* joystick : joysticks) {
            const unsigned c = joystick->Update(*client);
            if (joystick_command == 0)
                joystick_command = c;
        }
        client->SetSpecialCommand(command != 0 ? static_cast<unsigned>(command) : joystick_command);
    }
    HandleKeyEvent(nullptr, 0);
    return running;
}

int OS4Window::HandleEvent(const SDL_Event& event, int command) {
    switch (event.type) {
        case SDL_QUIT:
            running = false;
            break;
        case SDL_WINDOWEVENT:
            if (!window || event.window.windowID != SDL_GetWindowID(window))
                break;
            switch (event.window.event) {
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    Resize(0, 0, event.window.data1, event.window.data2, false);
                    WindowChanged();
                    break;
                case SDL_WINDOWEVENT_MOVED:
                case SDL_WINDOWEVENT_MAXIMIZED:
                    WindowChanged();
                    break;
                case SDL_WINDOWEVENT_RESTORED:
                    WindowChanged();
                    if (follow_desktop_activity || event.window.data1 == kInjectedWindowEvent)
                        SetActive(true);
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                case SDL_WINDOWEVENT_FOCUS_LOST:
                case SDL_WINDOWEVENT_MINIMIZED:
                    if (follow_desktop_activity || event.window.data1 == kInjectedWindowEvent)
                        SetActive(event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED);
                    break;
                case SDL_WINDOWEVENT_CLOSE:
                    running = false;
                    break;
                default:
                    break;
            }
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const int code = KX::RawKeyFromScancode(event.key.keysym.scancode);
            if (code < 0)
                break;
            OS4KeyEvent key = {static_cast<unsigned>(code) | (event.type == SDL_KEYUP ? KX::RawKey_ReleaseBit : 0u)};
            command = HandleKeyEvent(&key, command);
            break;
        }
        case SDL_TEXTINPUT:
            HandleTextEvent(event.text.text);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            int button = 0;
            switch (event.button.button) {
                case SDL_BUTTON_LEFT: button = 1; break;
                case SDL_BUTTON_RIGHT: button = 2; break;
                case SDL_BUTTON_MIDDLE: button = 3; break;
                default: break;
            }
            if (button == 0)
                break;
            OS4MouseEvent mouse = {button, ScaleX(event.button.x), ScaleY(event.button.y), 0, 0};
            HandleMouseEvent(&mouse, event.type == SDL_MOUSEBUTTONDOWN ? 3 : 0);
            break;
        }
        case SDL_MOUSEMOTION: {
            OS4MouseEvent mouse = {0, ScaleX(event.motion.x), ScaleY(event.motion.y),
                                   ScaleX(event.motion.xrel), ScaleY(event.motion.yrel)};
            HandleMouseEvent(&mouse, 4);
            break;
        }
        case SDL_MOUSEWHEEL: {
            int steps = event.wheel.y;
            if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
                steps = -steps;
            if (steps == 0)
                break;
            OS4KeyEvent key = {steps > 0 ? KX::RawKey_WheelUp : KX::RawKey_WheelDown};
            command = HandleKeyEvent(&key, command);
            break;
        }
        default:
            joysticks.HandleEvent(event);
            break;
    }
    return command;
}

int OS4Window::HandleKeyEvent(const OS4KeyEvent* event, int command) {
    if (!event) {
        if (key_down[KX::RawKey_C] && key_down[KX::RawKey_Ctrl])
            running = false;
        // Held keys are reported every frame.
        if (client) {
            for (unsigned code = 0; code < 256; ++code)
                if (key_down[code])
                    client->QueueTriggerInput(KeyboardRecord(code));
        }
        return 0;
    }

    const unsigned key = event->code & 0x7F;
    const bool release = (event->code & KX::RawKey_ReleaseBit) != 0;

    // The wheel only gives commands: one for every notch.
    if (key == KX::RawKey_WheelUp || key == KX::RawKey_WheelDown) {
        if (!release && command == 0)
            command = key == KX::RawKey_WheelUp ? KX::SpecialCommand_Down : KX::SpecialCommand_Up;
        return command;
    }

    if (release) {
        key_down[key] = false;
        last_command = 0;
        last_char = 0;
        return command;
    }

    const bool repeat = key_down[key];
    key_down[key] = true;
    // Ctrl + C ends the program after this frame, as a close request does.
    if (key_down[KX::RawKey_C] && key_down[KX::RawKey_Ctrl])
        running = false;

    if (command == 0) {
        int mapped = 0;
        switch (key) {
            case KX::RawKey_Space:
            case KX::RawKey_Return:
            case KX::RawKey_Enter: mapped = KX::SpecialCommand_Okay; break;
            case KX::RawKey_Esc: mapped = KX::SpecialCommand_Cancel; break;
            case KX::RawKey_CursorUp: mapped = KX::SpecialCommand_Up; break;
            case KX::RawKey_CursorDown: mapped = KX::SpecialCommand_Down; break;
            case KX::RawKey_CursorRight: mapped = KX::SpecialCommand_Right; break;
            case KX::RawKey_CursorLeft: mapped = KX::SpecialCommand_Left; break;
            case KX::RawKey_Help:
            case KX::RawKey_Pause: mapped = KX::SpecialCommand_Pause; break;
            case KX::RawKey_F11:
                // Auto-repeat would toggle back and forth while the key is held.
                if (!repeat)
                    AppSettings()->ToggleFullscreen();
                break;
            default: break;
        }
        if (mapped != 0 && mapped != last_command) {
            command = mapped;
            last_command = mapped;
        }
    }

    KX::InputTriggerMappingInfo info = KeyboardRecord(key);
    if (client && client->IsConfiguringTrigger()) {
        key_down[key] = false;
        KX::DescribeRawKey(static_cast<unsigned char>(key), info.text, sizeof(info.text));
    }
    if (client)
        client->QueueTriggerInput(info);

    // Printing characters arrive as text input (HandleTextEvent); the keys
    // that edit a line give their control character here.
    if (const char c = ControlCharacter(key))
        StoreTextCharacter(c);
    return command;
}

void OS4Window::HandleTextEvent(const char* utf8) {
    const long cp = SingleCodePoint(utf8);
    if (cp <= 0 || cp > 0xFF)
        return;
    StoreTextCharacter(static_cast<char>(static_cast<unsigned char>(cp)));
}

void OS4Window::StoreTextCharacter(char c) {
    if (!client || !client->IsKeyboardActive() || c == last_char)
        return;
    last_char = c;
    client->SetKeyboardChar(c);
}

void OS4Window::HandleMouseEvent(const OS4MouseEvent* event, int phase) {
    if (!event)
        return;
    if (phase == 0 || phase == 3) {
        if (event->button != 1 && event->button != 2)
            return;
        pointer_x = event->x;
        pointer_y = event->y;
        if (event->button == 1)
            left_button_down = phase == 3;
        QueueTouch(static_cast<float>(event->x), static_cast<float>(event->y), phase, event->button);
        return;
    }
    if (phase != 4)
        return;
    if (pointer_mode == 2) {
        if (window && SDL_GetRelativeMouseMode()) {
            // The pointer does not move in relative mode: the motion is all.
            // SDL still sums it into a position on the window.
            pointer_x = event->x;
            pointer_y = event->y;
            if (event->dx != 0 || event->dy != 0)
                QueueTouch(static_cast<float>(event->dx), static_cast<float>(event->dy), 2, -1);
            return;
        }
        if (event->x == last_pointer_x && event->y == last_pointer_y)
            return;
        QueueTouch(static_cast<float>(event->x - last_pointer_x), static_cast<float>(event->y - last_pointer_y), 2, -1);
        pointer_x = std::clamp(pointer_x + event->x - last_pointer_x, 0, inner_width > 0 ? inner_width - 1 : 0);
        pointer_y = std::clamp(pointer_y + event->y - last_pointer_y, 0, inner_height > 0 ? inner_height - 1 : 0);
        // Back to the centre; the motion event of the warp itself then has
        // no distance to report.
        last_pointer_x = inner_width / 2;
        last_pointer_y = inner_height / 2;
        WarpMouse(last_pointer_x, last_pointer_y);
        return;
    }
    last_pointer_x = event->x;
    last_pointer_y = event->y;
    pointer_x = event->x;
    pointer_y = event->y;
    if (left_button_down)
        QueueTouch(static_cast<float>(event->x), static_cast<float>(event->y), 4, 1);
}

void OS4Window::QueueTouch(float x, float y, int phase, int id) {
    if (!client)
        return;
    KX::TouchInput touch;
    touch.x = x;
    touch.y = y;
    touch.phase = phase;
    touch.time = -1.0;
    touch.id = id;
    client->QueueTouchInput(touch);
}

int OS4Window::ScaleX(int x) const {
    int window_width = 0, window_height = 0;
    if (!window)
        return x;
    SDL_GetWindowSize(window, &window_width, &window_height);
    return window_width > 0 && inner_width > 0 ? x * inner_width / window_width : x;
}

int OS4Window::ScaleY(int y) const {
    int window_width = 0, window_height = 0;
    if (!window)
        return y;
    SDL_GetWindowSize(window, &window_width, &window_height);
    return window_height > 0 && inner_height > 0 ? y * inner_height / window_height : y;
}

// ---- Size and geometry ------------------------------------------------------

void OS4Window::ReadDrawableSize(int width, int height, int& out_width, int& out_height) const {
    out_width = width;
    out_height = height;
    if (!window)
        return;
    // High-density displays have more pixels than window units; the ratio is
    // that of the current size (the new one may not have reached the server).
    int window_width = 0, window_height = 0, drawable_width = 0, drawable_height = 0;
    SDL_GetWindowSize(window, &window_width, &window_height);
    SDL_GL_GetDrawableSize(window, &drawable_width, &drawable_height);
    if (window_width > 0 && drawable_width > 0)
        out_width = static_cast<int>(static_cast<long>(width) * drawable_width / window_width);
    if (window_height > 0 && drawable_height > 0)
        out_height = static_cast<int>(static_cast<long>(height) * drawable_height / window_height);
}

void OS4Window::Resize(int x, int y, int width, int height, bool move) {
    if (width != outer_width || height != outer_height) {
        outer_width = width;
        outer_height = height;
        if (width > 0 && height > 0) {
            ReadDrawableSize(width, height, inner_width, inner_height);
            if (client)
                client->SetDisplay(inner_width, inner_height, pixel_aspect);
        }
    }
    if (move && window && !fullscreen && width > 0 && height > 0) {
        SDL_SetWindowSize(window, width, height);
        SDL_SetWindowPosition(window, x, y);
    }
}

void OS4Window::RestoreWindowSize(int width, int height) {
    int rect[4];
    bool maximized = false;
    if (window && !fullscreen && StoredGeometry(rect, maximized)) {
        Resize(rect[0], rect[1], rect[2] - rect[0], rect[3] - rect[1], true);
        if (maximized)
            SDL_MaximizeWindow(window);
        return;
    }
    Resize(0, 0, width, height, false);
}

void OS4Window::SetActive(bool now_active) {
    if (active == now_active)
        return;
    active = now_active;
    if (client)
        client->OnActivityChange(active);
}

void OS4Window::WindowChanged() {
    if (!window || fullscreen || !client)
        return;
    const bool maximized = (SDL_GetWindowFlags(window) & SDL_WINDOW_MAXIMIZED) != 0;
    if (!maximized) {
        // The geometry of the normal window; a maximized window keeps the one
        // it will return to.
        int left = 0, top = 0, width = 0, height = 0;
        SDL_GetWindowPosition(window, &left, &top);
        SDL_GetWindowSize(window, &width, &height);
        normal_rect[0] = left;
        normal_rect[1] = top;
        normal_rect[2] = left + width;
        normal_rect[3] = top + height;
    }
    if (normal_rect[2] > normal_rect[0])
        client->StoreWindowSize(normal_rect, maximized);
}

// ---- Display modes ----------------------------------------------------------

void OS4Window::UpdateScreenInfo() {
    SDL_DisplayMode mode;
    if (SDL_GetCurrentDisplayMode(window ? DisplayIndex(window) : 0, &mode) != 0)
        return;
    mode_width = mode.w;
    mode_height = mode.h;
    mode_depth = static_cast<int>(SDL_BITSPERPIXEL(mode.format));
    mode_id = ModeId(mode.w, mode.h);
}

bool OS4Window::ChooseScreenMode(bool want_fullscreen) {
    if (!window)
        return false;
    if (want_fullscreen == fullscreen)
        return true;

    // The size the window will have. The display server may report it a few
    // frames later; the game is told at once so that the first full-screen
    // frame already fills the screen.
    int width = 0, height = 0;
    SDL_GetWindowSize(window, &width, &height);
    if (want_fullscreen) {
        const int display = DisplayIndex(window);
        const unsigned wanted_id =
            static_cast<unsigned>(std::strtoul(AppSettings()->Get("display_mode_id").c_str(), nullptr, 10));
        SDL_DisplayMode mode;
        bool own_mode = FindDisplayMode(display, wanted_id, mode);
        SDL_Rect bounds = {0, 0, width, height};
        SDL_GetDisplayBounds(display, &bounds);
        // Without a window manager nothing resizes a full-screen window, so
        // it first covers the display as a plain window; a window manager
        // then agrees with that size.
        SDL_SetWindowPosition(window, bounds.x, bounds.y);
        SDL_SetWindowSize(window, own_mode ? mode.w : bounds.w, own_mode ? mode.h : bounds.h);
        if (own_mode && (SDL_SetWindowDisplayMode(window, &mode) != 0 ||
                         SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN) != 0)) {
            own_mode = false;
            SDL_SetWindowSize(window, bounds.w, bounds.h);
        }
        if (!own_mode && SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
            RestoreNormalGeometry();
            return false;
        }
        fullscreen = true;
        width = own_mode ? mode.w : bounds.w;
        height = own_mode ? mode.h : bounds.h;
        // A mode of another shape than the desktop's is stretched by the
        // monitor: its pixels are not square.
        SDL_DisplayMode desktop;
        pixel_aspect = 1.0f;
        if (own_mode && SDL_GetDesktopDisplayMode(display, &desktop) == 0 && desktop.h > 0 && mode.h > 0 &&
            desktop.w > 0)
            pixel_aspect = (static_cast<float>(mode.w) / mode.h) / (static_cast<float>(desktop.w) / desktop.h);
    } else {
        if (SDL_SetWindowFullscreen(window, 0) != 0)
            return false;
        fullscreen = false;
        pixel_aspect = 1.0f;
        if (RestoreNormalGeometry()) {
            width = normal_rect[2] - normal_rect[0];
            height = normal_rect[3] - normal_rect[1];
        }
    }
    UpdateScreenInfo();
    // The pixel aspect may have changed with an unchanged size: report anew.
    outer_width = outer_height = 0;
    Resize(0, 0, width, height, false);
    if (client)
        client->OnFullscreenChange(fullscreen);
    return true;
}

bool OS4Window::RestoreNormalGeometry() {
    // Window managers usually do this themselves; without one the window
    // would keep the display's size.
    if (normal_rect[2] <= normal_rect[0] || normal_rect[3] <= normal_rect[1])
        return false;
    SDL_SetWindowSize(window, normal_rect[2] - normal_rect[0], normal_rect[3] - normal_rect[1]);
    SDL_SetWindowPosition(window, normal_rect[0], normal_rect[1]);
    return true;
}

// ---- Frames -----------------------------------------------------------------

void OS4Window::SwapRenderBuffers() {
    PresentFrame();
    if (!fullscreen_request)
        return;
    int* request = fullscreen_request;
    fullscreen_request = nullptr;
    ChooseScreenMode(*request == 1);
    // The render layer's value first, so that the setting's effect finds it
    // already equal and requests nothing more.
    *request = fullscreen ? 1 : 0;
    AppSettings()->Set("fullscreen", fullscreen ? "1" : "0");
    ApplyPointerMode(pointer_mode);
}

void OS4Window::PresentFrame() {
    if (!window || frame_presented || !SDL_GL_GetCurrentContext())
        return;
    if (capture_requested) {
        capture_requested = false;
        ReadFramePixels(captured_frame);
    }
    SDL_GL_SwapWindow(window);
    frame_presented = true;
}

bool OS4Window::ReadFramePixels(OS4FramePixels& out) const {
    if (!window || !client || !SDL_GL_GetCurrentContext())
        return false;
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(window, &width, &height);
    if (width <= 0 || height <= 0)
        return false;
    std::vector<KX::u8> pixels(static_cast<size_t>(width) * height * 4);
    if (!client->ReadBackBuffer(width, height, pixels.data()))
        return false;
    out.width = width;
    out.height = height;
    out.rgba = std::move(pixels);
    // OpenGL reads bottom row first.
    const size_t row = static_cast<size_t>(width) * 4;
    std::vector<KX::u8> swap(row);
    for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
        KX::u8* a = out.rgba.data() + top * row;
        KX::u8* b = out.rgba.data() + bottom * row;
        std::memcpy(swap.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, swap.data(), row);
    }
    return true;
}

// ---- Pointer ----------------------------------------------------------------

void OS4Window::ApplyPointerMode(int mode) {
    if (mode < 0 || mode > 2)
        return;
    const bool was_captured = pointer_mode == 2;
    pointer_mode = mode;
    if (!window)
        return;
    if (mode == 2) {
        if (SDL_SetRelativeMouseMode(SDL_TRUE) != 0) {
            // No relative mode: hide the pointer and keep it centred by warping.
            SDL_ShowCursor(SDL_DISABLE);
            last_pointer_x = inner_width / 2;
            last_pointer_y = inner_height / 2;
            WarpMouse(last_pointer_x, last_pointer_y);
        }
        return;
    }
    SDL_SetRelativeMouseMode(SDL_FALSE);
    SDL_ShowCursor(mode == 0 ? SDL_ENABLE : SDL_DISABLE);
    // A pointer let go from the capture shows up where the hidden one
    // stood (SDL puts it where its own sum of the motion says, which a
    // script's motion does not reach).
    if (was_captured)
        WarpMouse(pointer_x, pointer_y);
}

void OS4Window::WarpMouse(int x, int y) {
    if (!window)
        return;
    // Client pixels to window units (they differ on high-density displays).
    int window_width = 0, window_height = 0;
    SDL_GetWindowSize(window, &window_width, &window_height);
    if (inner_width > 0 && inner_height > 0) {
        x = x * window_width / inner_width;
        y = y * window_height / inner_height;
    }
    SDL_WarpMouseInWindow(window, x, y);
}
