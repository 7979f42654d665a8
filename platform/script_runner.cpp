/*
 * Reads a text script of input commands, turns each line into ScriptCommand values, and replays
 * them into SDL as synthetic events while checking the game's state. LoadScript reads one regular
 * file and hands its text to ParseScript, which splits it into lines and dispatches each by its
 * first word to a small parser. ScriptRunner keeps the parsed Script, the window and the host by
 * reference. Start attaches the virtual game pads the script uses. BeforeEvents then executes
 * commands until a wait, a state wait or a stop, and AfterPresent writes a screenshot that a
 * command asked for. Any failure prints "file:line: reason", sets failed and pushes SDL_QUIT.
 */
#include "platform/script_runner.h"

#include <SDL.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "platform/joysticks.h"
#include "platform/key_table.h"
#include "platform/os4_window.h"

namespace KX {

namespace {

// The SDL scancode whose raw key code is `code`, or SDL_SCANCODE_UNKNOWN.
SDL_Scancode ScancodeForRawKey(int code) {
    // Starts at 1 because 0 is SDL_SCANCODE_UNKNOWN. The search is linear over every scancode, and
    // the lowest scancode wins if several share a raw code.
    for (int sc = 1; sc < SDL_NUM_SCANCODES; ++sc)
        if (RawKeyFromScancode(sc) == code)
            return static_cast<SDL_Scancode>(sc);
    return SDL_SCANCODE_UNKNOWN;
}

// Splits off the first word of `rest` (separated by blanks); `rest` keeps the
// remainder without leading blanks.
std::string NextWord(std::string& rest) {
    std::size_t start = rest.find_first_not_of(" \t");
    if (start == std::string::npos) {
        rest.clear();
        return std::string();
    }
    std::size_t end = rest.find_first_of(" \t", start);
    std::string word = rest.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // Example: rest "  down Cursor Up" gives the word "down" and leaves rest as "Cursor Up". A
    // word with nothing after it leaves rest empty.
    std::size_t after = end == std::string::npos ? std::string::npos : rest.find_first_not_of(" \t", end);
    rest = after == std::string::npos ? std::string() : rest.substr(after);
    return word;
}

// `text` fit for a terminal: bytes outside printable ASCII (control bytes
// of a binary file would steer the terminal) are written as \xNN.
std::string Printable(const std::string& text) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (char ch : text) {
        const unsigned char u = static_cast<unsigned char>(ch);
        // Example: the escape byte 0x1B becomes the four characters \x1B, looked up by its two
        // nibbles in digits.
        if (u >= 32 && u < 127) {
            out += ch;
        } else {
            out += "\\x";
            out += digits[u >> 4];
            out += digits[u & 15];
        }
    }
    return out;
}

// Strips blanks, tabs and carriage returns from both ends; a line of nothing but these becomes
// empty.
std::string Trim(const std::string& s) {
    std::size_t start = s.find_first_not_of(" \t\r");
    if (start == std::string::npos)
        return std::string();
    std::size_t end = s.find_last_not_of(" \t\r");
    return s.substr(start, end - start + 1);
}

// A whole decimal (or 0x hexadecimal when `allow_hex`) integer in
// [min, max]; false otherwise.
bool ParseInt(const std::string& text, long min, long max, bool allow_hex, int& out) {
    if (text.empty())
        return false;
    int base = 10;
    std::size_t skip = 0;
    // The size test needs at least one digit after the prefix. "0x" alone stays base 10 and is
    // then rejected by the first-character test.
    if (allow_hex && text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        skip = 2;
    }
    const char* begin = text.c_str() + skip;
    // strtol would skip leading blanks and accept '+', so the first character is checked here. A
    // minus sign is allowed only in decimal, which means "0x-1" is rejected.
    if (!(std::isdigit(static_cast<unsigned char>(*begin)) ||
          (*begin == '-' && base == 10) ||
          (base == 16 && std::isxdigit(static_cast<unsigned char>(*begin)))))
        return false;
    char* end = nullptr;
    errno = 0;
    long value = std::strtol(begin, &end, base);
    // *end != 0 rejects trailing text such as "12a", and errno catches overflow of long. The range
    // test runs before the cast, so the int never truncates when min and max fit in int.
    if (errno != 0 || *end != 0 || value < min || value > max)
        return false;
    out = static_cast<int>(value);
    return true;
}

// The raw key code named `name` ("Esc", "Cursor Up", case ignored) or given
// as a number; -1 when unknown.
int RawKeyFromText(const std::string& name) {
    int code = 0;
    // A number is tried first, so "69" and "0x45" both give raw code 69 without a name lookup.
    if (ParseInt(name, 0, 255, true, code))
        return code;
    // Table entries may be null. The first case-insensitive match in table order wins.
    for (int i = 0; i < 256; ++i)
        if (g_input_keyboard_strings[i] && strcasecmp(g_input_keyboard_strings[i], name.c_str()) == 0)
            return i;
    return -1;
}

// Control index 1..11 named `name` ("Btn. 1", "btn.1", "Up", ...); 0 when unknown.
int ControlFromText(const std::string& name) {
    // Spaces are dropped from both the input and the known names, so "btn.1", "Btn. 1" and "BTN .
    // 1" all match. Tabs are kept.
    std::string compact;
    for (char c : name)
        if (c != ' ')
            compact += c;
    for (unsigned control = 1; control <= OS4JoystickControl_Count; ++control) {
        std::string known;
        for (const char* p = OS4JoystickControlName(control); p && *p; ++p)
            if (*p != ' ')
                known += *p;
        if (strcasecmp(known.c_str(), compact.c_str()) == 0)
            return static_cast<int>(control);
    }
    return 0;
}

// The virtual game-controller button that the platform reports as `control`.
int ControllerButtonOf(int control) {
    // Controls outside the eleven listed give SDL_CONTROLLER_BUTTON_INVALID.
    switch (control) {
    case OS4JoystickControl_Up: return SDL_CONTROLLER_BUTTON_DPAD_UP;
    case OS4JoystickControl_Down: return SDL_CONTROLLER_BUTTON_DPAD_DOWN;
    case OS4JoystickControl_Left: return SDL_CONTROLLER_BUTTON_DPAD_LEFT;
    case OS4JoystickControl_Right: return SDL_CONTROLLER_BUTTON_DPAD_RIGHT;
    case OS4JoystickControl_Button1: return SDL_CONTROLLER_BUTTON_A;
    case OS4JoystickControl_Button2: return SDL_CONTROLLER_BUTTON_B;
    case OS4JoystickControl_Button3: return SDL_CONTROLLER_BUTTON_X;
    case OS4JoystickControl_Button4: return SDL_CONTROLLER_BUTTON_Y;
    case OS4JoystickControl_Button5: return SDL_CONTROLLER_BUTTON_LEFTSHOULDER;
    case OS4JoystickControl_Button6: return SDL_CONTROLLER_BUTTON_RIGHTSHOULDER;
    case OS4JoystickControl_Play: return SDL_CONTROLLER_BUTTON_START;
    default: return SDL_CONTROLLER_BUTTON_INVALID;
    }
}

// Matches only the exact lowercase words; "Down" is not accepted.
bool IsDownUp(const std::string& word, bool& down) {
    if (word == "down") {
        down = true;
        return true;
    }
    if (word == "up") {
        down = false;
        return true;
    }
    return false;
}

// "type TEXT": one character a frame. Appends the commands to `out`;
// returns the reason on failure, "" on success.
std::string ParseTypeLine(const std::string& line, int number, std::vector<ScriptCommand>& out) {
    // The line is already trimmed and starts with the verb, so everything after the four letters
    // is the text. Only one separating blank is removed, so "type   a" types two spaces before the
    // a.
    std::size_t at = line.find("type");
    std::string text = line.substr(at + 4);
    if (!text.empty() && (text[0] == ' ' || text[0] == '\t'))
        text.erase(0, 1);
    if (text.empty())
        return "\"type\" needs a text";
    for (char ch : text) {
        unsigned char u = static_cast<unsigned char>(ch);
        if (u < 32 || u > 126)
            return "\"type\" takes printable ASCII characters only";
    }
    // Example: "type hi" gives TypeChar h, Wait 1, TypeChar i, Wait 1. Each Wait stops
    // BeforeEvents, so the second character goes out one frame after the first.
    for (std::size_t i = 0; i < text.size(); ++i) {
        ScriptCommand t;
        t.op = ScriptOp_TypeChar;
        t.line = number;
        t.text = text.substr(i, 1);
        out.push_back(t);
        ScriptCommand w;
        w.op = ScriptOp_Wait;
        w.line = number;
        w.value = 1;
        out.push_back(w);
    }
    return std::string();
}

// The arguments of "key" (after the verb) into `c`; the reason on failure.
std::string ParseKey(std::string rest, ScriptCommand& c) {
    // The whole remainder after down or up is the key, so names containing blanks such as "Cursor
    // Up" work.
    bool down = false;
    if (!IsDownUp(NextWord(rest), down))
        return "\"key\" needs \"down\" or \"up\"";
    if (rest.empty())
        return "\"key\" needs a key name or raw code";
    int code = RawKeyFromText(rest);
    if (code < 0)
        return "unknown key \"" + rest + "\"";
    // PushKey needs an SDL scancode to send, so a raw code that no scancode maps to is refused
    // here rather than at run time.
    if (ScancodeForRawKey(code) == SDL_SCANCODE_UNKNOWN)
        return "no keyboard key has the raw code of \"" + rest + "\"";
    c.op = down ? ScriptOp_KeyDown : ScriptOp_KeyUp;
    c.value = code;
    return std::string();
}

// The arguments of "mouse" into `c`; the reason on failure.
std::string ParseMouse(std::string rest, ScriptCommand& c) {
    std::string what = NextWord(rest);
    if (what == "move") {
        std::string x = NextWord(rest);
        std::string y = NextWord(rest);
        // X goes to value and Y to value2, each 0 to 65535 in decimal only. Anything after Y is an
        // error.
        if (!ParseInt(x, 0, 65535, false, c.value) || !ParseInt(y, 0, 65535, false, c.value2) || !rest.empty())
            return "\"mouse move\" needs two pixel coordinates X Y (0 or more)";
        c.op = ScriptOp_MouseMove;
        return std::string();
    }
    bool down = false;
    if (!IsDownUp(what, down))
        return "\"mouse\" needs \"move\", \"down\" or \"up\"";
    // The button is stored as 1 for left and 2 for right; PushPointer turns it back into the SDL
    // button.
    std::string button = NextWord(rest);
    if (button == "left")
        c.value = 1;
    else if (button == "right")
        c.value = 2;
    else
        return "\"mouse " + what + "\" needs \"left\" or \"right\"";
    if (!rest.empty())
        return "unexpected text after the mouse button";
    c.op = down ? ScriptOp_MouseDown : ScriptOp_MouseUp;
    return std::string();
}

// The arguments of "pad" into `c` (the script then attaches that many
// pads); the reason on failure.
std::string ParsePad(std::string rest, Script& script, ScriptCommand& c) {
    // The pad number goes to value and the control index to value2. script.pads tracks the highest
    // pad number seen, so a script that only uses "pad 3" still attaches pads 1, 2 and 3.
    if (!ParseInt(NextWord(rest), 1, 4, false, c.value))
        return "\"pad\" needs a pad number 1 to 4";
    bool down = false;
    if (!IsDownUp(NextWord(rest), down))
        return "\"pad N\" needs \"down\" or \"up\"";
    c.value2 = ControlFromText(rest);
    if (c.value2 == 0)
        return "unknown pad control \"" + rest + "\" (Up, Down, Left, Right, Btn. 1 to Btn. 6, Play)";
    c.op = down ? ScriptOp_PadDown : ScriptOp_PadUp;
    if (c.value > script.pads)
        script.pads = c.value;
    return std::string();
}

// The arguments of "window" into `c`; the reason on failure.
std::string ParseWindow(std::string rest, ScriptCommand& c) {
    static const struct {
        const char* word;
        ScriptWindowEvent event;
    } kEvents[] = {{"focus-lost", ScriptWindowEvent_FocusLost},
                   {"focus-gained", ScriptWindowEvent_FocusGained},
                   {"minimized", ScriptWindowEvent_Minimized},
                   {"restored", ScriptWindowEvent_Restored}};
    // PushWindowEvent later uses c.value as the index into its own table. A value of 0 after this
    // loop counts as no match.
    const std::string word = NextWord(rest);
    for (const auto& k : kEvents)
        if (word == k.word)
            c.value = k.event;
    if (c.value == 0 || !rest.empty())
        return "\"window\" needs \"focus-lost\", \"focus-gained\", \"minimized\" or \"restored\"";
    c.op = ScriptOp_Window;
    return std::string();
}

// The arguments of the checks ("expect-…", "wait-state", "wait-substate",
// "wait-var") into `c`; the reason on failure.
std::string ParseCheck(const std::string& verb, std::string rest, ScriptCommand& c) {
    // State ids take any int value. The frame limits that follow are 0 to INT_MAX.
    if (verb == "expect-state" || verb == "expect-substate") {
        if (!ParseInt(NextWord(rest), INT_MIN, INT_MAX, false, c.value) || !rest.empty())
            return "\"" + verb + "\" needs one state id";
        c.op = verb == "expect-state" ? ScriptOp_ExpectState : ScriptOp_ExpectSubstate;
    } else if (verb == "wait-state" || verb == "wait-substate") {
        if (!ParseInt(NextWord(rest), INT_MIN, INT_MAX, false, c.value) ||
            !ParseInt(NextWord(rest), 0, INT_MAX, false, c.value2) || !rest.empty())
            return "\"" + verb + "\" needs a state id and a most number of frames";
        c.op = verb == "wait-state" ? ScriptOp_WaitState : ScriptOp_WaitSubstate;
    } else if (verb == "wait-var") {
        // Example: "wait-var score 30 1 200" waits for the variable score, allows 30 frames, and
        // expects the text "1 200". The expected text is the whole remainder, blanks included, and
        // may be empty.
        c.text = NextWord(rest);
        if (c.text.empty() || !ParseInt(NextWord(rest), 0, INT_MAX, false, c.value2))
            return "\"wait-var\" needs a variable name, a most number of frames and the text";
        c.op = ScriptOp_WaitVariable;
        c.text2 = rest;
    } else if (verb == "expect-screen-saver") {
        const std::string word = NextWord(rest);
        if ((word != "on" && word != "off") || !rest.empty())
            return "\"expect-screen-saver\" needs \"on\" or \"off\"";
        c.op = ScriptOp_ExpectScreenSaver;
        c.value = word == "on" ? 1 : 0;
    } else {  // expect-no-gl-error
        if (!rest.empty())
            return "\"expect-no-gl-error\" takes nothing after it";
        c.op = ScriptOp_ExpectNoGLError;
    }
    return std::string();
}

bool IsCheckVerb(const std::string& verb) {
    return verb == "expect-state" || verb == "expect-substate" || verb == "wait-state" ||
           verb == "wait-substate" || verb == "wait-var" || verb == "expect-screen-saver" ||
           verb == "expect-no-gl-error";
}

// The commands without arguments of their own kind ("wait", "wheel",
// "screenshot", "game", "quit") into `c`; the reason on failure.
std::string ParseSimple(const std::string& verb, std::string rest, ScriptCommand& c) {
    if (verb == "wait") {
        std::string n = NextWord(rest);
        // "wait 0" is accepted; Execute then sets no delay and the next command runs in the same
        // frame.
        if (!ParseInt(n, 0, INT_MAX, false, c.value) || !rest.empty())
            return "\"wait\" needs one frame count (0 or more)";
        c.op = ScriptOp_Wait;
    } else if (verb == "wheel") {
        std::string dir = NextWord(rest);
        if ((dir != "up" && dir != "down") || !rest.empty())
            return "\"wheel\" needs \"up\" or \"down\"";
        c.op = ScriptOp_Wheel;
        // The direction is stored as +1 for up and -1 for down, which PushPointer copies into the
        // wheel's y.
        c.value = dir == "up" ? 1 : -1;
    } else if (verb == "screenshot") {
        if (rest.empty())
            return "\"screenshot\" needs a file name";
        // The file name is the whole remainder, blanks included. It must have something in front
        // of ".png", so ".png" alone is refused.
        if (rest.size() < 5 || strcasecmp(rest.c_str() + rest.size() - 4, ".png") != 0)
            return "the screenshot file name must end in \".png\"";
        c.op = ScriptOp_Screenshot;
        c.text = rest;
    } else if (verb == "game") {
        // The remainder is passed to host.GameCommand verbatim.
        if (rest.empty())
            return "\"game\" needs a command for the game";
        c.op = ScriptOp_Game;
        c.text = rest;
    } else if (verb == "quit") {
        if (!rest.empty())
            return "\"quit\" takes no argument";
        c.op = ScriptOp_Quit;
    } else {
        return "unknown command \"" + verb + "\"";
    }
    return std::string();
}

// Parses one non-empty, non-comment line into `out` (a "type" line may give
// several commands). Returns the reason on failure, "" on success.
std::string ParseLine(const std::string& line, int number, Script& script,
                      std::vector<ScriptCommand>& out) {
    std::string rest = line;
    const std::string verb = NextWord(rest);
    // Verbs are case-sensitive, and any word not matched here or in ParseCheck ends up in
    // ParseSimple's "unknown command".
    if (verb == "type")
        return ParseTypeLine(line, number, out);
    ScriptCommand c;
    c.line = number;
    std::string error;
    if (verb == "key")
        error = ParseKey(rest, c);
    else if (verb == "mouse")
        error = ParseMouse(rest, c);
    else if (verb == "pad")
        error = ParsePad(rest, script, c);
    else if (verb == "window")
        error = ParseWindow(rest, c);
    else if (IsCheckVerb(verb))
        error = ParseCheck(verb, rest, c);
    else
        error = ParseSimple(verb, rest, c);
    // A command is appended only when its parser succeeded, so out never holds a half-filled
    // command.
    if (error.empty())
        out.push_back(c);
    return error;
}

}  // namespace

bool ParseScript(const std::string& text, Script& script, std::string& error) {
    // Both fields are reset, so parsing again replaces an earlier script instead of adding to it.
    script.commands.clear();
    script.pads = 0;
    std::istringstream lines(text);
    std::string raw;
    int number = 0;
    while (std::getline(lines, raw)) {
        // Every physical line is counted, blank and comment lines included, so the reported number
        // matches the line in the file.
        ++number;
        if (!raw.empty() && raw.back() == '\r')
            raw.pop_back();
        std::string line = Trim(raw);
        // A '#' starts a comment only as the first non-blank character; there are no comments
        // after a command.
        if (line.empty() || line[0] == '#')
            continue;
        std::string reason = ParseLine(line, number, script, script.commands);
        if (!reason.empty()) {
            // The message is passed through Printable because it quotes text from the file, and
            // the partial command list is dropped so nothing of a broken script runs.
            error = Printable(script.file + ":" + std::to_string(number) + ": " + reason);
            script.commands.clear();
            return false;
        }
    }
    return true;
}

bool LoadScript(const std::string& path, Script& script, std::string& error) {
    // The file name is stored before anything else because ParseScript uses it in its messages.
    script.file = path;
    if (path.empty()) {
        error = "the script file name is empty";
        return false;
    }
    // Opened without waiting (a FIFO would block for ever) and checked on the
    // open descriptor: only a regular file is a script.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        error = Printable(path + ": cannot read the script file: " + std::strerror(errno));
        return false;
    }
    struct stat status;
    // fstat on the open descriptor checks the very file that was opened, not whatever the path
    // names a moment later.
    const char* refusal = fstat(fd, &status) != 0   ? "cannot read the script file"
                          : S_ISDIR(status.st_mode)  ? "is a folder, not a script file"
                          : !S_ISREG(status.st_mode) ? "is not a regular file"
                                                     : nullptr;
    std::string text;
    char block[4096];
    while (!refusal) {
        const ssize_t n = read(fd, block, sizeof block);
        // A read interrupted by a signal is retried, not reported.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            refusal = "cannot read the script file";
        // Zero means end of file; after an error, refusal is already set and the loop ends here.
        if (n <= 0)
            break;
        text.append(block, static_cast<std::size_t>(n));
    }
    // The descriptor is closed on every path that reaches this point, whether reading failed or
    // not.
    close(fd);
    if (refusal) {
        error = Printable(path + ": " + refusal);
        return false;
    }
    return ParseScript(text, script, error);
}

// ---------------------------------------------------------------------------

ScriptRunner::ScriptRunner(const Script& s, OS4Window& w, ScriptHost& h)
    : script(s), window(w), host(h) {}

// Start pushes one entry into pads (null when opening failed) after each device index, so the two
// vectors have equal length. Pads are released newest first, and a device that could not be opened
// is still detached.
ScriptRunner::~ScriptRunner() {
    for (std::size_t i = pads.size(); i > 0; --i) {
        if (pads[i - 1])
            SDL_JoystickClose(pads[i - 1]);
        SDL_JoystickDetachVirtual(pad_device_indices[i - 1]);
    }
}

// Returns false at the first pad that cannot be attached or opened. Pads attached before that are
// released by the destructor.
bool ScriptRunner::Start() {
    // The window of a scripted run may never get the input focus (a virtual
    // display has no window manager); SDL would then drop pad events.
    if (script.pads > 0)
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    // Pads are attached in number order, so pad N takes port N - 1.
    for (int n = 1; n <= script.pads; ++n) {
        const int index = AttachVirtualGamePad("Zubrik script pad");
        if (index < 0) {
            std::fprintf(stderr, "%s: cannot attach virtual game pad %d: %s\n", script.file.c_str(),
                         n, SDL_GetError());
            return false;
        }
        pad_device_indices.push_back(index);
        SDL_Joystick* joystick = SDL_JoystickOpen(index);
        if (!joystick) {
            std::fprintf(stderr, "%s: cannot open virtual game pad %d: %s\n", script.file.c_str(), n,
                         SDL_GetError());
            pads.push_back(nullptr);
            return false;
        }
        pads.push_back(joystick);
    }
    return true;
}

// Returns 0 while the window has no SDL window.
unsigned ScriptRunner::WindowID() const {
    return window.SystemWindow() ? SDL_GetWindowID(window.SystemWindow()) : 0;
}

// The keycode is derived from the scancode through SDL's current keyboard layout.
void ScriptRunner::PushKey(int raw_code, bool down) {
    SDL_Event e;
    SDL_zero(e);
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = WindowID();
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = ScancodeForRawKey(raw_code);
    e.key.keysym.sym = SDL_GetKeyFromScancode(e.key.keysym.scancode);
    SDL_PushEvent(&e);
}

// stopped keeps BeforeEvents from executing any further command after the quit.
void ScriptRunner::PushQuit() {
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
    stopped = true;
}

// Every failure quits, so a run ends at its first failed command.
void ScriptRunner::Fail(const ScriptCommand& c, const std::string& reason) {
    std::fprintf(stderr, "%s:%d: %s\n", script.file.c_str(), c.line, reason.c_str());
    failed = true;
    PushQuit();
}

void ScriptRunner::Execute(const ScriptCommand& c) {
    switch (c.op) {
    case ScriptOp_Wait:
        // Trace for "wait 2" executed in frame F: frame F+1 decrements the count to 1 and stops,
        // and frame F+2 decrements it to 0 and runs the next command.
        wait_frames = c.value;
        break;
    case ScriptOp_KeyDown:
    case ScriptOp_KeyUp:
        PushKey(c.value, c.op == ScriptOp_KeyDown);
        break;
    case ScriptOp_TypeChar:
        PushTextCharacter(c.text);
        break;
    case ScriptOp_MouseMove:
    case ScriptOp_MouseDown:
    case ScriptOp_MouseUp:
    case ScriptOp_Wheel:
        PushPointer(c);
        break;
    case ScriptOp_PadDown:
    case ScriptOp_PadUp: {
        // Parsing guarantees c.value is at least 1. The size test covers a Start that stopped
        // before attaching that pad.
        SDL_Joystick* pad = c.value <= static_cast<int>(pads.size()) ? pads[c.value - 1] : nullptr;
        if (!pad ||
            SDL_JoystickSetVirtualButton(pad, ControllerButtonOf(c.value2),
                                         c.op == ScriptOp_PadDown ? SDL_PRESSED : SDL_RELEASED) != 0)
            Fail(c, std::string("cannot set the virtual game pad: ") + SDL_GetError());
        break;
    }
    case ScriptOp_Screenshot:
        // The frame drawn now shows the effect of the commands before this
        // one; the commands after it run in the next frame.
        screenshot_path = c.text;
        screenshot_line = c.line;
        // wait_frames 1 stops the loop in this frame, and AfterPresent writes the file after this
        // frame is shown.
        window.CaptureNextFrame();
        wait_frames = 1;
        break;
    case ScriptOp_WaitState:
    case ScriptOp_WaitSubstate:
    case ScriptOp_WaitVariable:
        // The pointer refers into script.commands, so that list must not change while the runner
        // is active. The check runs immediately, so a condition that already holds costs no frame.
        waiting_for_state = &c;
        state_frames_left = c.value2;
        StateWaitOver();
        break;
    case ScriptOp_Window:
        PushWindowEvent(c.value);
        break;
    case ScriptOp_ExpectState:
    case ScriptOp_ExpectSubstate:
    case ScriptOp_ExpectScreenSaver:
    case ScriptOp_ExpectNoGLError:
        Check(c);
        break;
    case ScriptOp_Game: {
        std::string error;
        if (!host.GameCommand(c.text, error))
            Fail(c, "game " + c.text + " failed: " + error);
        break;
    }
    case ScriptOp_Quit:
        PushQuit();
        break;
    }
}

// A text character goes out as a space-key release followed by one SDL_TEXTINPUT event.
void ScriptRunner::PushTextCharacter(const std::string& text) {
    // The window takes one text character per frame and repeats none until
    // a key is released; the release in front lets "ll" type twice.
    PushKey(RawKeyFromScancode(SDL_SCANCODE_SPACE), false);
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_TEXTINPUT;
    e.text.windowID = WindowID();
    SDL_strlcpy(e.text.text, text.c_str(), sizeof(e.text.text));
    SDL_PushEvent(&e);
}

void ScriptRunner::PushPointer(const ScriptCommand& c) {
    SDL_Event e;
    SDL_zero(e);
    if (c.op == ScriptOp_MouseMove) {
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = WindowID();
        e.motion.x = c.value;
        e.motion.y = c.value2;
        // The relative motion is measured from the previous scripted position, not from the real
        // pointer.
        e.motion.xrel = c.value - pointer_x;
        e.motion.yrel = c.value2 - pointer_y;
        pointer_x = c.value;
        pointer_y = c.value2;
    } else if (c.op == ScriptOp_Wheel) {
        e.type = SDL_MOUSEWHEEL;
        e.wheel.windowID = WindowID();
        e.wheel.y = c.value;
        e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    } else {
        const bool down = c.op == ScriptOp_MouseDown;
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.windowID = WindowID();
        e.button.button = c.value == 1 ? SDL_BUTTON_LEFT : SDL_BUTTON_RIGHT;
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        // Button events carry the position of the last scripted move.
        e.button.x = pointer_x;
        e.button.y = pointer_y;
    }
    SDL_PushEvent(&e);
}

void ScriptRunner::PushWindowEvent(int which) {
    // Indexed by the value ParseWindow stored; index 0 is the SDL "none" event.
    static const Uint8 kEvents[] = {SDL_WINDOWEVENT_NONE, SDL_WINDOWEVENT_FOCUS_LOST,
                                    SDL_WINDOWEVENT_FOCUS_GAINED, SDL_WINDOWEVENT_MINIMIZED,
                                    SDL_WINDOWEVENT_RESTORED};
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = WindowID();
    e.window.event = kEvents[which];
    e.window.data1 = OS4Window::kInjectedWindowEvent;
    SDL_PushEvent(&e);
}

void ScriptRunner::Check(const ScriptCommand& c) {
    if (c.op == ScriptOp_ExpectState || c.op == ScriptOp_ExpectSubstate) {
        const bool top = c.op == ScriptOp_ExpectState;
        // expect-state compares the top-level state and expect-substate the deepest one.
        const int actual = top ? host.CurrentStateID() : host.DeepestStateID();
        if (actual != c.value)
            Fail(c, std::string(top ? "expect-state" : "expect-substate") + " " +
                        std::to_string(c.value) + " failed: the " +
                        (top ? "top-level" : "deepest") + " state is " + std::to_string(actual));
    } else if (c.op == ScriptOp_ExpectScreenSaver) {
        const bool on = SDL_IsScreenSaverEnabled() == SDL_TRUE;
        if (on != (c.value == 1))
            Fail(c, std::string("expect-screen-saver ") + (c.value ? "on" : "off") +
                        " failed: the screen saver is " + (on ? "on" : "off"));
    } else {
        const unsigned error = host.TakeGLError();
        if (error != 0) {
            char text[80];
            // Example: error 0x502 is reported as "OpenGL error 0x0502".
            std::snprintf(text, sizeof(text), "expect-no-gl-error failed: OpenGL error 0x%04X", error);
            Fail(c, text);
        }
    }
}

// Returns true once the wait is over, either met or failed, and false while it goes on. The
// post-decrement means a limit of N frames gives N+1 checks: with N = 2 the check runs at Execute
// and in the next two frames, and fails in the second. With N = 0 it fails at once.
bool ScriptRunner::StateWaitOver() {
    const ScriptCommand& c = *waiting_for_state;
    if (c.op == ScriptOp_WaitVariable) {
        const std::string text = host.LayoutVariable(c.text);
        if (text == c.text2) {
            waiting_for_state = nullptr;
            return true;
        }
        if (state_frames_left-- > 0)
            return false;
        waiting_for_state = nullptr;
        Fail(c, "wait-var " + c.text + " failed: it is still \"" + text + "\" after " +
                    std::to_string(c.value2) + " frames");
        return true;
    }
    const bool top = c.op == ScriptOp_WaitState;
    const int actual = top ? host.CurrentStateID() : host.DeepestStateID();
    if (actual == c.value) {
        waiting_for_state = nullptr;
        return true;
    }
    if (state_frames_left-- > 0)
        return false;
    waiting_for_state = nullptr;
    Fail(c, std::string(top ? "wait-state" : "wait-substate") + " " + std::to_string(c.value) +
                " failed: the " + (top ? "top-level" : "deepest") + " state is still " +
                std::to_string(actual) + " after " + std::to_string(c.value2) + " frames");
    return true;
}

// The wait counter is decremented first, so a wait that ends in this frame lets commands run in
// the same frame. A state wait is checked once per frame and blocks every later command until it
// ends.
void ScriptRunner::BeforeEvents() {
    if (wait_frames > 0)
        --wait_frames;
    if (waiting_for_state && !stopped && !StateWaitOver())
        return;
    // A failing command sets stopped through Fail, so the loop stops right after it.
    while (!stopped && wait_frames == 0 && !waiting_for_state && next < script.commands.size())
        Execute(script.commands[next++]);
}

// Does nothing unless a screenshot command ran in this frame.
void ScriptRunner::AfterPresent() {
    if (screenshot_path.empty())
        return;
    std::string path;
    // Swapping empties screenshot_path, so each screenshot is written only once.
    path.swap(screenshot_path);
    const OS4FramePixels& frame = window.CapturedFrame();
    // The pixel buffer must hold four bytes per pixel; for example, 640 by 480 needs 1228800
    // bytes.
    if (frame.width <= 0 || frame.height <= 0 ||
        frame.rgba.size() < static_cast<std::size_t>(frame.width) * frame.height * 4) {
        std::fprintf(stderr, "%s:%d: screenshot failed: no frame was read back\n",
                     script.file.c_str(), screenshot_line);
        failed = true;
        PushQuit();
        return;
    }
    if (!host.SavePNG(path, frame.rgba.data(), frame.width, frame.height)) {
        std::fprintf(stderr, "%s:%d: screenshot failed: cannot write \"%s\"\n", script.file.c_str(),
                     screenshot_line, path.c_str());
        failed = true;
        PushQuit();
    }
}

}  // namespace KX
