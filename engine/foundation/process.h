// Starting other programs: the updater's command line, the browser.
//
// No shell is ever involved. A command line is split into an argument vector
// by its double quotes and spaces only, and the program is started directly
// (posix_spawnp, searching PATH), so no text that reaches these functions can
// start other commands, redirect files or expand variables: ";", "|", "&",
// "$(...)", backquotes and the like are ordinary characters of an argument.
#pragma once

#include "engine/foundation/array.h"
#include "engine/foundation/tstring.h"

namespace KX {

// Splits `command` into arguments appended to `args`. Outside double quotes,
// spaces, tabs and line breaks separate arguments; a double quote starts or
// ends a quoted run that belongs to the current argument (so "" alone is an
// empty argument and a"b c"d is the one argument ab cd); every other byte,
// backslashes included, is taken literally. A quote left open runs to the end.
// A null command gives no arguments.
void SplitCommandLine(const char* command, Array<TString*, DeletePolicy_Delete>& args);

// Runs the program argv[0] (searched in PATH) with the arguments argv[1..]
// (argv ends with a null pointer) with no input and no output, and waits for
// it. True when it was started and exited normally with status 0.
bool RunProgramAndWait(const char* const* argv);

// Starts the program argv[0] (searched in PATH) with argv[1..] and returns at
// once, without waiting for it. Its input is empty; its output goes to the
// program's own output, or nowhere with `discard_output`. The child is reaped
// in the background when it ends, so no finished child lingers. True when the
// program could be started.
bool StartProgramDetached(const char* const* argv, bool discard_output);

// Runs a command line, split with SplitCommandLine. An empty or null command,
// or one without any argument, does nothing and yields false.
// - show_console true: starts the command asynchronously, its output going to
//   the program's own output, and returns at once; true when it could be
//   started.
// - show_console false: runs it synchronously with no input and no output;
//   true when it was started and exited with status 0.
bool ExecuteCommand(const char* command, bool show_console);

// Shows `url` in the user's browser through the desktop's "xdg-open", started
// detached with its output discarded. Does nothing for a null or empty
// address, for one starting with "-" (which xdg-open would read as an option)
// or when xdg-open is missing. No result: the user sees the browser or not.
void OpenURL(const char* url);

}  // namespace KX
