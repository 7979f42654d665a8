// Scripted runs: a line-based script drives the real main loop.
//
// "zubrik --script FILE" reads FILE completely before anything else runs;
// a line that cannot be read stops the program with a message naming the
// file, the line and the reason (exit status 2) and nothing runs. While the
// game runs, the ScriptRunner feeds the script's input to the window as
// ordinary SDL events (SDL_PushEvent; game pads are SDL virtual joysticks),
// so they take exactly the path of real input. The language is described in
// docs/scripting.md:
//   wait N                       let N frames pass
//   key down|up NAME-or-CODE     a key by its name ("Esc", "Cursor Up", "A")
//                                or raw code (decimal or 0x hex)
//   type TEXT                    the characters of TEXT, one per frame
//   mouse move X Y               pointer to window pixels (X, Y)
//   mouse down|up left|right     a button at the pointer position
//   wheel up|down                one step of the wheel
//   pad N down|up CONTROL        control of game pad N (1..4): Up, Down,
//                                Left, Right, Btn. 1 .. Btn. 6, Play
//   screenshot PATH.png          this frame, as presented, as a PNG file; the
//                                commands after it run in the next frame
//   expect-state ID              fails unless the top-level state is ID
//   expect-substate ID           fails unless the deepest active state is ID
//   wait-state ID MAX            lets frames pass until the top-level state
//                                is ID; fails when MAX frames passed first
//   wait-substate ID MAX         the same for the deepest active state
//   wait-var NAME MAX TEXT       lets frames pass until the layout variable
//                                NAME of the deepest active state has the
//                                text TEXT (the rest of the line); fails
//                                when MAX frames passed first
//   window EVENT                 the desktop's word to the window: focus-lost,
//                                focus-gained, minimized or restored
//   expect-screen-saver on|off   fails unless the display's screen saver is
//                                allowed (on) or held off (off)
//   expect-no-gl-error           fails when OpenGL has recorded an error since
//                                it was last asked (ScriptHost::TakeGLError)
//   game COMMAND                 the rest of the line, handed to the game
//                                (ScriptHost::GameCommand); fails when the
//                                game refuses it
//   quit                         ends the run as a window close does
// Empty lines and lines starting with "#" are ignored.
//
// Per frame the program entry calls BeforeEvents() before the window's
// HandleEvents() and AfterPresent() after the frame was presented.
// Commands run in order at the start of a frame until a "wait" (or a "type",
// which spreads over frames, or a "screenshot") defers the rest.
//
// Ownership: the runner holds the virtual game pads it attached and detaches
// them when destroyed. Main thread only.
#pragma once

#include <string>
#include <vector>

class OS4Window;
struct _SDL_Joystick;

namespace KX {

enum ScriptOp {
    ScriptOp_Wait,            // value = frames
    ScriptOp_KeyDown,         // value = raw key code
    ScriptOp_KeyUp,
    ScriptOp_TypeChar,        // text = one character
    ScriptOp_MouseMove,       // value, value2 = x, y
    ScriptOp_MouseDown,       // value = 1 left, 2 right
    ScriptOp_MouseUp,
    ScriptOp_Wheel,           // value = +1 up, -1 down
    ScriptOp_PadDown,         // value = pad 1..4, value2 = control 1..11
    ScriptOp_PadUp,
    ScriptOp_Screenshot,      // text = path
    ScriptOp_ExpectState,     // value = state id
    ScriptOp_ExpectSubstate,  // value = state id
    ScriptOp_WaitState,       // value = state id, value2 = most frames
    ScriptOp_WaitSubstate,    // value = state id, value2 = most frames
    ScriptOp_WaitVariable,    // value2 = most frames, text = name, text2 = wanted text
    ScriptOp_Window,          // value = a ScriptWindowEvent
    ScriptOp_ExpectScreenSaver,  // value = 1 on, 0 off
    ScriptOp_ExpectNoGLError,
    ScriptOp_Game,            // text = the game's command line
    ScriptOp_Quit,
};

enum ScriptWindowEvent {
    ScriptWindowEvent_FocusLost = 1,
    ScriptWindowEvent_FocusGained,
    ScriptWindowEvent_Minimized,
    ScriptWindowEvent_Restored,
};

struct ScriptCommand {
    ScriptOp op;
    int line;          // 1-based line in the script file
    int value = 0;
    int value2 = 0;
    std::string text;
    std::string text2;
};

// A script read without errors.
struct Script {
    std::string file;  // as given on the command line
    std::vector<ScriptCommand> commands;
    // Highest game pad number the script uses (0: none).
    int pads = 0;
};

// Parses the text of a script. On success fills `script.commands` and
// `script.pads` and returns true; on the first bad line returns false with
// `error` = "FILE:LINE: REASON" (FILE = script.file). Pure: nothing is run.
bool ParseScript(const std::string& text, Script& script, std::string& error);
// Reads `path` and parses it (script.file = path). False with `error` set
// when the file cannot be read or a line is bad.
bool LoadScript(const std::string& path, Script& script, std::string& error);

// What the runner asks of the game: the states for the expect-… commands, and
// writing a screenshot (the image encoder lives above the window layer).
class ScriptHost {
public:
    virtual ~ScriptHost() = default;
    // Id of the current top-level state; -1 when none.
    virtual int CurrentStateID() = 0;
    // Id of the deepest active state; -1 when none.
    virtual int DeepestStateID() = 0;
    // Writes `width` x `height` RGBA pixels (4 bytes each, top row first) as
    // a PNG file at `path`. False when the file cannot be written.
    virtual bool SavePNG(const std::string& path, const unsigned char* rgba, int width, int height) = 0;
    // The text of the layout variable `name` of the deepest active state's
    // screen ("" when it has no such variable or no screen).
    virtual std::string LayoutVariable(const std::string& name) { (void)name; return std::string(); }
    // The first OpenGL error recorded since the last call (all recorded
    // errors are taken), 0 when there is none. The default knows no OpenGL.
    virtual unsigned TakeGLError() { return 0; }
    // Runs a command of the game's own (the words after "game"). True when
    // the game ran it; false with `error` set when it does not know the
    // command or cannot run it now. The default knows none.
    virtual bool GameCommand(const std::string& command, std::string& error) {
        (void)command;
        error = "this program takes no game commands";
        return false;
    }
};

class ScriptRunner {
public:
    // `window` and `host` must outlive the runner.
    ScriptRunner(const Script& script, OS4Window& window, ScriptHost& host);
    ~ScriptRunner();
    ScriptRunner(const ScriptRunner&) = delete;
    ScriptRunner& operator=(const ScriptRunner&) = delete;

    // Attaches the virtual game pads the script uses (after the platform
    // services are open, before the first frame). False, with a message on
    // standard error, when a pad cannot be attached.
    bool Start();
    // Runs the commands due in this frame and pushes their events.
    void BeforeEvents();
    // Writes the screenshot requested in this frame, if any.
    void AfterPresent();
    // A screenshot was requested in this frame: it must be drawn and
    // presented.
    bool ScreenshotPending() const { return !screenshot_path.empty(); }

    // An expect-… command or a screenshot failed; the run was asked to end.
    bool Failed() const { return failed; }

private:
    void Execute(const ScriptCommand& c);
    // Pushes the text-input event of one typed character.
    void PushTextCharacter(const std::string& text);
    // Pushes the pointer event of a mouse move, button or wheel command.
    void PushPointer(const ScriptCommand& c);
    // Pushes the window event of a `window` command (`which` is its index
    // among none, focus-lost, focus-gained, minimized, restored).
    void PushWindowEvent(int which);
    // Runs an expect-… command; fails the run when it does not hold.
    void Check(const ScriptCommand& c);
    // True once the waited-for state is reached (or the wait failed).
    bool StateWaitOver();
    void Fail(const ScriptCommand& c, const std::string& reason);
    void PushKey(int raw_code, bool down);
    void PushQuit();
    unsigned WindowID() const;

    Script script;
    OS4Window& window;
    ScriptHost& host;
    std::size_t next = 0;
    int wait_frames = 0;
    // The wait-state or wait-substate command being waited on (null: none)
    // and the frames it still allows.
    const ScriptCommand* waiting_for_state = nullptr;
    int state_frames_left = 0;
    bool failed = false;
    bool stopped = false;
    int pointer_x = 0, pointer_y = 0;
    std::vector<_SDL_Joystick*> pads;        // index = pad number - 1
    std::vector<int> pad_device_indices;     // SDL device index of each pad
    std::string screenshot_path;             // pending for AfterPresent
    int screenshot_line = 0;
};

}  // namespace KX
