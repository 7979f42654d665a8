#include "engine/foundation/process.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/foundation/clock.h"
#include "tests/support/temp_home.h"

namespace {

bool Exists(const std::string& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0;
}

// Waits up to ten seconds for `path` to appear.
bool AppearsSoon(const std::string& path) {
    for (int i = 0; i < 1000; ++i) {
        if (Exists(path))
            return true;
        KX::SleepMiliSec(10);
    }
    return false;
}

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

std::vector<std::string> Split(const char* command) {
    KX::Array<KX::TString*, KX::DeletePolicy_Delete> args;
    KX::SplitCommandLine(command, args);
    std::vector<std::string> out;
    for (const KX::TString* arg : args)
        out.push_back(std::string(arg->c_str(), arg->Length()));
    return out;
}

// Number of this process's children that have ended but were not reaped.
int ZombieChildren() {
    int zombies = 0;
    DIR* proc = opendir("/proc");
    if (!proc)
        return 0;
    const std::string me = std::to_string(getpid());
    while (dirent* entry = readdir(proc)) {
        std::ifstream stat_file(std::string("/proc/") + entry->d_name + "/stat");
        std::string line;
        if (!std::getline(stat_file, line))
            continue;
        // pid (comm) state ppid ...; comm may hold spaces, so read after ')'.
        const size_t close = line.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream rest(line.substr(close + 1));
        std::string state, parent;
        rest >> state >> parent;
        if (state == "Z" && parent == me)
            ++zombies;
    }
    closedir(proc);
    return zombies;
}

TEST(SplitCommandLine, QuotesAndSpacesOnly) {
    const struct {
        const char* command;
        std::vector<std::string> args;
    } cases[] = {
        {"prog a b", {"prog", "a", "b"}},
        {"  prog   a\tb \n", {"prog", "a", "b"}},
        {"\"/path with space/autoup\" Zubrik 12 \"/usr/bin/zubrik\" \"/x/autoup\" 1",
         {"/path with space/autoup", "Zubrik", "12", "/usr/bin/zubrik", "/x/autoup", "1"}},
        {"echo \"\"", {"echo", ""}},
        {"a\"b c\"d", {"ab cd"}},
        {"echo \"unclosed quote", {"echo", "unclosed quote"}},
        {"echo back\\slash 'single' $HOME ;|&", {"echo", "back\\slash", "'single'", "$HOME", ";|&"}},
        {"", {}},
        {"   ", {}},
        {nullptr, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Split(c.command), c.args) << (c.command ? c.command : "(null)");
}

TEST(ExecuteCommand, SynchronousRunReportsTheOutcome) {
    const struct {
        const char* command;
        bool result;
    } cases[] = {
        {"true", true},
        {"false", false},
        {"/bin/sh -c \"exit 3\"", false},
        {"no-such-program-zubrik-test", false},
        {"\"\"", false},
        {"", false},
        {"   ", false},
        {nullptr, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KX::ExecuteCommand(c.command, false), c.result) << (c.command ? c.command : "(null)");
}

// Shell syntax in a command line is never interpreted: every case below would
// create the file "evil" if a shell saw it.
TEST(ExecuteCommand, ShellMetacharactersAreOrdinaryText) {
    KXTest::TempHome home;
    const std::string evil = home.Path() + "/evil";
    const std::string commands[] = {
        "echo ; touch " + evil,
        "echo \"; touch " + evil + "\"",
        "echo && touch " + evil,
        "echo || touch " + evil,
        "echo | touch " + evil,
        "echo $(touch " + evil + ")",
        "echo `touch " + evil + "`",
        "echo > " + evil,
        "echo \"\n touch " + evil + "\"",
    };
    for (const std::string& command : commands) {
        KX::ExecuteCommand(command.c_str(), false);
        EXPECT_FALSE(Exists(evil)) << command;
    }

    // The argument arrives as one literal file name.
    const std::string literal = home.Path() + "/a; touch b";
    EXPECT_TRUE(KX::ExecuteCommand(("touch \"" + literal + "\"").c_str(), false));
    EXPECT_TRUE(Exists(literal));
    EXPECT_FALSE(Exists(home.Path() + "/b"));
}

TEST(ExecuteCommand, AsynchronousRunReturnsAtOnceAndLeavesNoZombies) {
    KXTest::TempHome home;
    const std::string marker = home.Path() + "/started";
    // The command sleeps a whole second before leaving its mark, far longer
    // than starting it takes even on a loaded machine: a call that waited
    // for it would find the mark already there.
    ASSERT_TRUE(KX::ExecuteCommand(("/bin/sh -c \"sleep 1; touch '" + marker + "'\"").c_str(), true));
    EXPECT_FALSE(Exists(marker)) << "the call does not wait for the command";
    EXPECT_TRUE(AppearsSoon(marker));

    EXPECT_FALSE(KX::ExecuteCommand("no-such-program-zubrik-test", true));
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(KX::ExecuteCommand("true", true));
    int zombies = 0;
    for (int i = 0; i < 200; ++i) {
        zombies = ZombieChildren();
        if (zombies == 0)
            break;
        KX::SleepMiliSec(10);
    }
    EXPECT_EQ(zombies, 0);
}

// OpenURL runs "xdg-open" from PATH; a stand-in records what it was given.
class OpenURLTest : public ::testing::Test {
protected:
    void SetUp() override {
        record = home.Path() + "/opened";
        const std::string script = home.Path() + "/xdg-open";
        std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" << record << "'; done\n";
        chmod(script.c_str(), 0755);
        const char* path = std::getenv("PATH");
        old_path = path ? path : "";
        setenv("PATH", (home.Path() + ":" + old_path).c_str(), 1);
    }
    void TearDown() override { setenv("PATH", old_path.c_str(), 1); }

    KXTest::TempHome home;
    std::string record;
    std::string old_path;
};

TEST_F(OpenURLTest, HandsTheAddressOverAsOneArgument) {
    // Ignored: nothing to open, or an option in disguise.
    KX::OpenURL(nullptr);
    KX::OpenURL("");
    KX::OpenURL("--help");
    const char* url = "https://example.com/show?a=1&b=\"2\";touch x $(id)";
    KX::OpenURL(url);
    ASSERT_TRUE(AppearsSoon(record));
    KX::SleepMiliSec(200);
    EXPECT_EQ(Read(record), std::string(url) + "\n");
}

}  // namespace
