/*
 * Turns argv into option values checked against a table of options, and builds the help, version
 * and usage-error texts that the program entry prints. ParseCommandLine first scans for help and
 * version. It then walks argv through MatchOption, which matches one argument by its
 * case-insensitive name and takes the value from after '=', from the next entry or from the
 * option's implicit value. ReadStartupOptions reuses MatchOption on the fixed StartupOptionTable
 * and skips anything that does not match. Nothing here prints or exits.
 */
#include "platform/startup_options.h"

#include <strings.h>

#include <cstring>

namespace KX {

namespace {

// Case-insensitive comparison of `text` (n bytes) with the whole of `name`.
bool NameEquals(const char* text, std::size_t n, const char* name) {
    // The length test keeps a prefix from matching: "SHOW" (n = 4) against "SHOWFPS" fails even
    // though the first four bytes agree.
    return std::strlen(name) == n && strncasecmp(text, name, n) == 0;
}

// "-h" must match exactly, while "--help" ignores case like the table's option names.
bool IsHelp(const char* arg) { return std::strcmp(arg, "-h") == 0 || strcasecmp(arg, "--help") == 0; }
bool IsVersion(const char* arg) { return strcasecmp(arg, "--version") == 0; }

// Indexed by CommandLineGroup; the null heading of the unlisted group makes Usage skip its options
// entirely.
const char* const kGroupHeadings[CommandLineGroup_Count] = {
    "Playing:", "Unattended runs and testing:", "Troubleshooting:", nullptr};

// Width of the option column of the help, in characters.
constexpr std::size_t kHelpOptionColumn = 26;

// Pads the option column so help texts line up. "--SHOWFPS[=1]" (13 characters) gets 13 spaces, so
// its help starts 28 characters into the line, counting the two-space indent. A left part of 26
// characters or more is followed by just two spaces.
void AddHelpLine(std::string& text, const std::string& left, const char* help) {
    text += "  ";
    text += left;
    if (left.size() < kHelpOptionColumn)
        text.append(kHelpOptionColumn - left.size(), ' ');
    else
        text += "  ";
    text += help ? help : "";
    text += '\n';
}

// Shows how the value is given: "--NAME FILE" for a required value, "--SHOWFPS[=1]" for an
// optional one, and the bare name for a flag. A null value_name shows as VALUE.
std::string OptionSyntax(const CommandLineOption& option) {
    std::string left = "--";
    left += option.name;
    if (option.value == CommandLineValue_Required) {
        left += ' ';
        left += option.value_name ? option.value_name : "VALUE";
    } else if (option.value == CommandLineValue_Optional) {
        left += "[=";
        left += option.value_name ? option.value_name : "VALUE";
        left += ']';
    }
    return left;
}

std::string Usage(const std::vector<CommandLineOption>& table, const char* program) {
    std::string text = "Usage: ";
    text += program;
    text += " [OPTION]...\n\nOption names are not case-sensitive.\n";
    // Groups are visited in enum order, and options keep table order within their group.
    for (int group = 0; group < CommandLineGroup_Count; ++group) {
        if (!kGroupHeadings[group])
            continue;
        std::string lines;
        for (const CommandLineOption& option : table)
            if (option.group == group)
                AddHelpLine(lines, OptionSyntax(option), option.help);
        // The built-in help and version lines are added here, so the Troubleshooting heading
        // appears even when the table has no option in that group.
        if (group == CommandLineGroup_Troubleshooting) {
            AddHelpLine(lines, "-h, --help", "show this help and exit");
            AddHelpLine(lines, "--version", "show the program version and exit");
        }
        if (lines.empty())
            continue;
        text += '\n';
        text += kGroupHeadings[group];
        text += '\n';
        text += lines;
    }
    return text;
}

// Builds the exit-status-2 diagnostic, e.g. "zubrik: unknown option '--foo'" followed by a line
// pointing to "zubrik --help".
CommandLineParse UsageError(const char* program, const std::string& what) {
    CommandLineParse result;
    result.outcome = CommandLineOutcome_UsageError;
    result.exit_status = 2;
    result.text = program;
    result.text += ": ";
    result.text += what;
    result.text += "\nTry '";
    result.text += program;
    result.text += " --help' for more information.\n";
    return result;
}

// Matches one argument (and, for a required value given separately, the next
// one). Returns false with `error` set when the argument is not acceptable.
// `consumed` becomes the number of argv entries used.
bool MatchOption(int argc, const char* const* argv, int i, const std::vector<CommandLineOption>& table,
                 CommandLineArgument& out, int& consumed, std::string& error) {
    const char* arg = argv[i];
    consumed = 1;
    // Rejects anything not starting with "--", and also a bare "--", since a name must follow.
    if (std::strncmp(arg, "--", 2) != 0 || arg[2] == 0) {
        error = std::string("unexpected argument '") + arg + "'";
        return false;
    }
    const char* name = arg + 2;
    const char* equals = std::strchr(name, '=');
    // The name ends at the first '='; everything after it is the value, which may itself contain
    // '='.
    std::size_t name_length = equals ? static_cast<std::size_t>(equals - name) : std::strlen(name);
    // Linear scan in which the first matching entry wins; its index is what the caller stores.
    for (unsigned index = 0; index < table.size(); ++index) {
        const CommandLineOption& option = table[index];
        if (!NameEquals(name, name_length, option.name))
            continue;
        out.option = index;
        out.value.clear();
        switch (option.value) {
            case CommandLineValue_None:
                if (equals) {
                    error = std::string("option '--") + option.name + "' takes no value";
                    return false;
                }
                return true;
            case CommandLineValue_Optional:
                // "--SHOWFPS" gives the implicit "1", while "--SHOWFPS=" gives an empty value,
                // because an explicit '=' always wins.
                out.value = equals ? equals + 1 : (option.implicit_value ? option.implicit_value : "");
                return true;
            case CommandLineValue_Required:
                if (equals) {
                    out.value = equals + 1;
                    return true;
                }
                // The next entry becomes the value whatever it holds, even when it starts with
                // "--"; consumed = 2 makes the caller skip it.
                if (i + 1 >= argc) {
                    error = std::string("option '--") + option.name + "' needs a value";
                    return false;
                }
                out.value = argv[i + 1];
                consumed = 2;
                return true;
        }
    }
    // Only the part before '=' is quoted, so "--foo=bar" is reported as unknown option '--foo'.
    error = std::string("unknown option '") + std::string(arg, equals ? equals - arg : std::strlen(arg)) + "'";
    return false;
}

}  // namespace

const std::vector<CommandLineOption>& StartupOptionTable() {
    // Built once, on the first call. The order must match StartupOption, because
    // ReadStartupOptions stores each value at its table index.
    static const std::vector<CommandLineOption> table = {
        {"FULLSCREENNAME", CommandLineValue_Optional, "TEXT", "", "kept for old command lines; no effect",
         CommandLineGroup_Unlisted},
        {"SHOWFPS", CommandLineValue_Optional, "1", "1", "show the frame rate during a match",
         CommandLineGroup_Troubleshooting},
        {"CLOSEWB", CommandLineValue_Optional, "TEXT", "", "kept for old command lines; no effect",
         CommandLineGroup_Unlisted},
        {"FORCE_POT", CommandLineValue_Optional, "1", "1",
         "always pad textures to powers of two (old graphics drivers)", CommandLineGroup_Troubleshooting},
        {"NO_MIPMAPPING", CommandLineValue_Optional, "1", "1", "do not generate mipmaps (old graphics drivers)",
         CommandLineGroup_Troubleshooting},
    };
    return table;
}

CommandLineParse ParseCommandLine(int argc, const char* const* argv,
                                  const std::vector<CommandLineOption>& table,
                                  const char* program, const char* version) {
    if (!program)
        program = "";
    // Help and version win over every other argument, even a faulty one, so
    // that "--help" always helps.
    for (int i = 1; i < argc; ++i) {
        if (IsHelp(argv[i])) {
            CommandLineParse result;
            result.outcome = CommandLineOutcome_Exit;
            result.text = Usage(table, program);
            return result;
        }
        if (IsVersion(argv[i])) {
            CommandLineParse result;
            result.outcome = CommandLineOutcome_Exit;
            result.text = std::string(program) + " " + (version ? version : "") + "\n";
            return result;
        }
    }
    CommandLineParse result;
    // Stops at the first unacceptable argument; the arguments gathered before it are dropped with
    // the partial result.
    for (int i = 1; i < argc;) {
        CommandLineArgument argument;
        int consumed = 1;
        std::string error;
        if (!MatchOption(argc, argv, i, table, argument, consumed, error))
            return UsageError(program, error);
        result.arguments.push_back(std::move(argument));
        i += consumed;
    }
    return result;
}

void ReadStartupOptions(int argc, const char* const* argv, std::string values[StartupOption_Count]) {
    // Cleared first so that an absent option reads as "", while a repeated option overwrites and
    // leaves its last value.
    for (int index = 0; index < StartupOption_Count; ++index)
        values[index].clear();
    const std::vector<CommandLineOption>& table = StartupOptionTable();
    for (int i = 1; i < argc; ++i) {
        CommandLineArgument argument;
        int consumed = 1;
        std::string error;
        // Failed matches are skipped, which covers the entry's own options and their values. Every
        // option in this table is Optional, so consumed stays 1.
        if (MatchOption(argc, argv, i, table, argument, consumed, error))
            values[argument.option] = argument.value;
        // The loop's increment adds the last 1, so a two-entry match advances by two in all.
        i += consumed - 1;
    }
}

bool IsStartupOptionSet(const char* text) {
    if (!text || !text[0])
        return false;
    // "yes", "Ja" and "1" count as set; "0", "no" and "trueish" do not, the last because it is
    // longer than four characters.
    switch (text[0]) {
        case '1': case 'J': case 'j': case 'Y': case 'y':
            return true;
        default:
            return std::strlen(text) == 4 && strncasecmp(text, "true", 4) == 0;
    }
}

}  // namespace KX
