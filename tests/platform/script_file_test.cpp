// Reading script files: only a regular file is a script, nothing blocks, and
// what a damaged (binary) script holds reaches the terminal escaped.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "platform/script_runner.h"
#include "tests/support/temp_home.h"

namespace {

TEST(ScriptFileTest, OnlyRegularFilesAreScripts) {
    KXTest::TempHome home;
    const std::string folder = home.Path() + "/folder.zs";
    const std::string fifo = home.Path() + "/fifo.zs";
    const std::string empty = home.Path() + "/empty.zs";
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    std::ofstream(empty, std::ios::binary) << "";
    const struct {
        std::string path;
        bool loads;
        std::string error;
    } cases[] = {
        {folder, false, folder + ": is a folder, not a script file"},
        {fifo, false, fifo + ": is not a regular file"},
        {"", false, "the script file name is empty"},
        {empty, true, ""},
    };
    alarm(20);  // a FIFO used to block the open for ever
    for (const auto& c : cases) {
        KX::Script script;
        std::string error;
        EXPECT_EQ(KX::LoadScript(c.path, script, error), c.loads) << c.path;
        EXPECT_EQ(error, c.error);
        EXPECT_TRUE(script.commands.empty());
    }
    alarm(0);
}

TEST(ScriptFileTest, ControlBytesInMessagesAreEscaped) {
    KX::Script script;
    script.file = "bin\x1b.zs";
    std::string error;
    EXPECT_FALSE(KX::ParseScript(std::string("wait 1\n\x1b]0;owned\x07\xff rest\n"), script, error));
    EXPECT_EQ(error, "bin\\x1B.zs:2: unknown command \"\\x1B]0;owned\\x07\\xFF\"");
    for (char ch : error)
        EXPECT_TRUE(ch >= 32 && ch < 127) << int(static_cast<unsigned char>(ch));
}

}  // namespace
