/*
 * Tests command-line parsing at startup: EntryTable appends two entry options to the window's
 * startup option table, and Parse prepends a program name and runs ParseCommandLine, whose result
 * carries an outcome, an exit status, text for the terminal and the recognised arguments in order.
 * The cases cover accepted forms, usage errors with status 2 and a pointer to help, help and
 * version ending the run, how help groups and hides options, ReadStartupOptions filling only the
 * window's slots, and which words IsStartupOptionSet counts as set.
 */
#include "platform/startup_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The window's five options followed by options of the kind the program
// entry adds (a value given separately, a flag).
std::vector<KX::CommandLineOption> EntryTable() {
    // Appended after the five window options, so script and stats get option indices 5 and 6 in
    // parse results.
    std::vector<KX::CommandLineOption> table = KX::StartupOptionTable();
    table.push_back({"script", KX::CommandLineValue_Required, "FILE", nullptr, "run FILE",
                     KX::CommandLineGroup_Unattended});
    table.push_back({"stats", KX::CommandLineValue_None, nullptr, nullptr, "print timings",
                     KX::CommandLineGroup_Troubleshooting});
    return table;
}

KX::CommandLineParse Parse(std::vector<const char*> args) {
    // The parser takes a full argv, so the program name goes first; the same name and version
    // appear in the help hint "zubrik --help" and the version text "zubrik 1.2.3\n".
    args.insert(args.begin(), "zubrik");
    return KX::ParseCommandLine(static_cast<int>(args.size()), args.data(), EntryTable(), "zubrik", "1.2.3");
}

TEST(StartupOptions, ValidCommandLines) {
    struct Expected {
        unsigned option;
        const char* value;
    };
    struct Case {
        std::vector<const char*> args;
        std::vector<Expected> found;
    };
    // Arguments come back in command-line order and repeats are kept: --script twice gives two
    // index-5 entries, and a flag's value is empty.
    const Case cases[] = {
        {{}, {}},
        {{"--SHOWFPS=1"}, {{KX::StartupOption_ShowFPS, "1"}}},
        // Names are not case-sensitive; a bare option means "1".
        {{"--showfps"}, {{KX::StartupOption_ShowFPS, "1"}}},
        {{"--Force_Pot=yes", "--no_mipmapping=1"},
         {{KX::StartupOption_ForcePOT, "yes"}, {KX::StartupOption_NoMipmapping, "1"}}},
        {{"--FULLSCREENNAME=My Screen", "--CLOSEWB=0"},
         {{KX::StartupOption_FullscreenName, "My Screen"}, {KX::StartupOption_CloseWB, "0"}}},
        // An empty value stays empty.
        {{"--SHOWFPS="}, {{KX::StartupOption_ShowFPS, ""}}},
        // The entry's own options, both value forms, and a flag.
        {{"--script", "run.txt", "--STATS", "--script=other.txt"},
         {{5, "run.txt"}, {6, ""}, {5, "other.txt"}}},
    };
    for (const Case& c : cases) {
        const KX::CommandLineParse result = Parse(c.args);
        ASSERT_EQ(result.outcome, KX::CommandLineOutcome_Run) << result.text;
        EXPECT_EQ(result.exit_status, 0);
        ASSERT_EQ(result.arguments.size(), c.found.size());
        for (size_t i = 0; i < c.found.size(); ++i) {
            EXPECT_EQ(result.arguments[i].option, c.found[i].option);
            EXPECT_EQ(result.arguments[i].value, c.found[i].value);
        }
    }
}

TEST(StartupOptions, UsageErrorsNameTheArgumentAndPointToHelp) {
    struct Case {
        std::vector<const char*> args;
        const char* named;
    };
    // Every usage error exits with status 2, names the argument and drops all arguments, including
    // valid ones before it such as --SHOWFPS=1; a name must match whole, so --SHOWFPSX is unknown.
    const Case cases[] = {
        {{"--bogus"}, "'--bogus'"},
        {{"--SHOWFPS=1", "--frobnicate=3"}, "'--frobnicate'"},
        {{"stray"}, "'stray'"},
        {{"-x"}, "'-x'"},
        {{"--"}, "'--'"},
        {{"--script"}, "'--script' needs a value"},
        {{"--stats=1"}, "'--stats' takes no value"},
        {{"--SHOWFPSX=1"}, "'--SHOWFPSX'"},
    };
    for (const Case& c : cases) {
        const KX::CommandLineParse result = Parse(c.args);
        EXPECT_EQ(result.outcome, KX::CommandLineOutcome_UsageError) << c.named;
        EXPECT_EQ(result.exit_status, 2);
        EXPECT_NE(result.text.find(c.named), std::string::npos) << result.text;
        EXPECT_NE(result.text.find("zubrik --help"), std::string::npos) << result.text;
        EXPECT_TRUE(result.arguments.empty());
    }
}

TEST(StartupOptions, HelpAndVersionWinOverEverythingElse) {
    // --HELP after an unknown option still exits with status 0, and the text lists every option
    // outside the Unlisted group plus --version.
    const KX::CommandLineParse help = Parse({"--bogus", "--HELP"});
    EXPECT_EQ(help.outcome, KX::CommandLineOutcome_Exit);
    EXPECT_EQ(help.exit_status, 0);
    for (const KX::CommandLineOption& option : EntryTable()) {
        if (option.group != KX::CommandLineGroup_Unlisted)
            EXPECT_NE(help.text.find(std::string("--") + option.name), std::string::npos) << option.name;
    }
    EXPECT_NE(help.text.find("--version"), std::string::npos);
    EXPECT_EQ(Parse({"-h"}).outcome, KX::CommandLineOutcome_Exit);

    // With --version first and --help after it, only the version line is printed.
    const KX::CommandLineParse version = Parse({"--version", "--help"});
    EXPECT_EQ(version.outcome, KX::CommandLineOutcome_Exit);
    EXPECT_EQ(version.text, "zubrik 1.2.3\n");
}

// Options of old command lines that do nothing here are accepted but never
// offered; every other option is listed under its group's heading, and a
// group without options has no heading.
TEST(StartupOptions, HelpListsWorkingOptionsByGroupAndHidesTheOldOnes) {
    // The old options are absent from the help text but still parse to a run.
    const std::string help = Parse({"--help"}).text;
    for (const char* hidden : {"FULLSCREENNAME", "CLOSEWB"}) {
        EXPECT_EQ(help.find(hidden), std::string::npos) << hidden;
        const std::string argument = std::string("--") + hidden + "=x";
        EXPECT_EQ(Parse({argument.c_str()}).outcome, KX::CommandLineOutcome_Run) << hidden;
    }
    EXPECT_EQ(help.find("Playing:"), std::string::npos) << "no option of the table plays";
    struct Listed {
        const char* option;
        const char* heading;
    };
    const Listed listed[] = {
        {"--script FILE", "Unattended runs and testing:"},
        {"--SHOWFPS[=1]", "Troubleshooting:"},
        {"--FORCE_POT[=1]", "Troubleshooting:"},
        {"--NO_MIPMAPPING[=1]", "Troubleshooting:"},
        {"--stats", "Troubleshooting:"},
        {"--version", "Troubleshooting:"},
    };
    for (const Listed& l : listed) {
        const size_t heading = help.find(l.heading);
        const size_t at = help.find(l.option);
        ASSERT_NE(heading, std::string::npos) << l.heading;
        ASSERT_NE(at, std::string::npos) << l.option;
        EXPECT_GT(at, heading) << l.option;
        // The next heading is the next line ending in a colon after this one; the option must lie
        // before it to count as listed under this heading.
        const size_t next_heading = help.find(":\n", heading + std::string(l.heading).size());
        EXPECT_TRUE(next_heading == std::string::npos || at < next_heading) << l.option << " under " << l.heading;
    }
}

TEST(StartupOptions, WindowReadsOnlyItsOwnOptions) {
    // ReadStartupOptions gets the raw argv and picks out only the window's options: --script x.txt
    // and --seed=5 are skipped, lower-case --showfps matches, and a bare --NO_MIPMAPPING becomes
    // "1".
    const char* argv[] = {"zubrik", "--script", "x.txt", "--showfps=1", "--seed=5", "--NO_MIPMAPPING"};
    std::string values[KX::StartupOption_Count];
    // A slot not given comes back empty even if it held a value before the call.
    values[KX::StartupOption_CloseWB] = "stale";
    KX::ReadStartupOptions(6, argv, values);
    EXPECT_EQ(values[KX::StartupOption_ShowFPS], "1");
    EXPECT_EQ(values[KX::StartupOption_NoMipmapping], "1");
    EXPECT_EQ(values[KX::StartupOption_CloseWB], "");
    EXPECT_EQ(values[KX::StartupOption_ForcePOT], "");
}

TEST(StartupOptions, OptionSetRule) {
    struct Case {
        const char* text;
        bool set;
    };
    // Set means one of a fixed list of whole words, letter case ignored as TRUE and true show,
    // such as 1, yes, y, J, ja and true; near misses like tru or truly, other numbers, empty text
    // and null are not set.
    const Case cases[] = {
        {"1", true},      {"Yes", true},   {"y", true},      {"J", true},      {"ja", true},
        {"TRUE", true},   {"true", true},  {"truly", false}, {"tru", false},   {"0", false},
        {"", false},      {nullptr, false}, {"no", false},   {"2", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KX::IsStartupOptionSet(c.text), c.set) << (c.text ? c.text : "(null)");
}

}  // namespace
