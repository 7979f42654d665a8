// Start-up options and the command-line parser shared by the program entry.
//
// The window layer knows five start-up options, kept as text (empty when
// absent). On this platform they are given on the command line as
// "--NAME=value"; option names are matched ignoring case:
//   --FULLSCREENNAME=TEXT   kept, no effect (accepted, not listed in the help)
//   --SHOWFPS=1             its text becomes the setting "show_fps"
//   --CLOSEWB=TEXT          kept, no effect (accepted, not listed in the help)
//   --FORCE_POT=1           textures always padded to powers of two
//   --NO_MIPMAPPING=1       no mipmaps are generated
//
// The parser is a pure function over a table of options: the program entry
// concatenates StartupOptionTable() with the options of its own and parses
// argv once. "--help" / "-h" and "--version" are built in. The parser never
// prints and never exits; it hands back the text to show and the exit status.
// The help lists the options group by group, in table order within a group;
// options of old command lines that do nothing here stay accepted but are
// not listed.
#pragma once

#include <string>
#include <vector>

namespace KX {

// Indices of the five start-up options, in table order.
enum StartupOption {
    StartupOption_FullscreenName = 0,
    StartupOption_ShowFPS = 1,
    StartupOption_CloseWB = 2,
    StartupOption_ForcePOT = 3,
    StartupOption_NoMipmapping = 4,
    StartupOption_Count = 5
};

// How an option takes its value.
enum CommandLineValue {
    CommandLineValue_None,      // a flag: "--name" only
    CommandLineValue_Required,  // "--name=value" or "--name value"
    CommandLineValue_Optional   // "--name=value", or "--name" meaning implicit_value
};

// Where the help lists an option, in this order.
enum CommandLineGroup {
    CommandLineGroup_Playing,          // "Playing:"
    CommandLineGroup_Unattended,       // "Unattended runs and testing:"
    CommandLineGroup_Troubleshooting,  // "Troubleshooting:" (with --help and --version)
    CommandLineGroup_Unlisted,         // accepted for old command lines, never listed
    CommandLineGroup_Count
};

// One known option. All texts are static and outlive the parse.
struct CommandLineOption {
    const char* name;            // without the leading "--"; matched ignoring case
    CommandLineValue value;      // how the value is given
    const char* value_name;      // shown in the help ("FILE", "N"); null for flags
    const char* implicit_value;  // value of a bare "--name" (Optional only)
    const char* help;            // one line of help
    CommandLineGroup group = CommandLineGroup_Playing;
};

// One option found on the command line.
struct CommandLineArgument {
    unsigned option;    // index into the table handed to ParseCommandLine
    std::string value;  // the value; empty for flags
};

// What the program should do after parsing.
enum CommandLineOutcome {
    CommandLineOutcome_Run,       // go on with `arguments`
    CommandLineOutcome_Exit,      // print `text` to standard output, exit with `exit_status` (0)
    CommandLineOutcome_UsageError // print `text` to standard error, exit with `exit_status` (2)
};

struct CommandLineParse {
    CommandLineOutcome outcome = CommandLineOutcome_Run;
    int exit_status = 0;                        // 0, or 2 for a usage error
    std::string text;                           // help, version or diagnostic; ends with a newline
    std::vector<CommandLineArgument> arguments; // options found, in command-line order
};

// The five start-up options of the window layer, in StartupOption order.
// Static storage.
const std::vector<CommandLineOption>& StartupOptionTable();

// Parses argv[1 .. argc-1] against `table`. argv[0] is not read; `program`
// names the program in messages (e.g. "zubrik"). Rules:
//   - "--help" or "-h" anywhere: outcome Exit, status 0, text = usage with one
//     line per listed table entry, under the heading of its group (a group
//     without entries has no heading); "--version": Exit, status 0, text = program and
//     `version` on one line. The first of them wins.
//   - An unknown option, a missing or unexpected value, or an argument that is
//     not an option: UsageError, status 2, text naming the offending argument
//     and pointing to "--help".
//   - Otherwise Run with every recognised option in order; an option given
//     twice appears twice (the last one counts for single values).
// argv entries may not be null for indices below argc.
CommandLineParse ParseCommandLine(int argc, const char* const* argv,
                                  const std::vector<CommandLineOption>& table,
                                  const char* program, const char* version);

// The values of the five start-up options, read from argv with the rules of
// ParseCommandLine. Arguments that are not start-up options (the entry's own
// options, already validated by it) are skipped silently. `values` receives
// StartupOption_Count texts; options absent from the command line give "".
void ReadStartupOptions(int argc, const char* const* argv, std::string values[StartupOption_Count]);

// True when an option text counts as set: its first character is 1, J, j, Y
// or y, or it is exactly four characters equal to "true" ignoring case. Null
// and "" are not set.
bool IsStartupOptionSet(const char* text);

}  // namespace KX
