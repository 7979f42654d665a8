/*
 * Checks how PathBuilder turns a name and a PathID into a path. Program paths come from the
 * running executable's folder. Resources come from a res folder beside the program or under the
 * identity's data folder. User data follows the home variable, then XDG_CONFIG_HOME, then HOME.
 * Temporary files follow TMPDIR, and company and application names become folder names. BuildCPath
 * returns one shared scratch string, so the helpers copy it out immediately. Environment variables
 * are changed with ScopedEnv and TempHome and restored at scope end, and ScopedIdentity restores
 * the test identity.
 */
#include "engine/foundation/path_builder.h"

#include <gtest/gtest.h>

#include "tests/support/scoped_env.h"
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/temp_home.h"

namespace {

using KX::PathBuilder;
using KX::PathID;

using KXTest::ScopedEnv;

// The copy is needed because every later BuildCPath overwrites the returned string.
std::string Build(const char* name, PathID id) {
    return PathBuilder::Access()->BuildCPath(name, id).c_str();
}

std::string ProgramFolder() {
    std::string exe = KX::GetExeFullName().c_str();
    // Keeps the trailing slash, so "/a/b/prog" gives "/a/b/".
    return exe.substr(0, exe.rfind('/') + 1);
}

bool IsFolder(const std::string& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Base reports each folder in the volume notation the engine writes. Executable is the one base
// checked against the real folder, because it depends on where the test binary runs.
TEST(PathBuilder, BasesInVolumeNotation) {
    const struct {
        PathID id;
        const char* base;
    } cases[] = {
        {PathID::Resources, "PROGDIR:res/"},       {PathID::Documents, "ENVARC:Kxsoft/Zubrik/"},
        {PathID::Temporary, "T:Kxsoft/Zubrik/"},   {PathID::TemporaryCache, "T:Kxsoft/Zubrik/"},
        {PathID::Program, "PROGDIR:"},             {PathID::Assets, "PROGDIR:res/"},
        {PathID::ProgramTemp, "PROGDIR:tmp/"},     {PathID::UserData, "ENVARC:Kxsoft/Zubrik/"},
        {PathID::AsIs, ""},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(PathBuilder::Access()->Base(c.id).c_str(), c.base) << static_cast<unsigned>(c.id);
    EXPECT_EQ(PathBuilder::Access()->Base(PathID::Executable).c_str(), ProgramFolder());
}

// The executable name must be absolute and must exist, otherwise every program-relative path here
// would be wrong.
TEST(PathBuilder, ProgramFolderComesFromTheRunningExecutable) {
    const std::string exe = KX::GetExeFullName().c_str();
    ASSERT_FALSE(exe.empty());
    EXPECT_EQ(exe[0], '/');
    struct stat status;
    EXPECT_EQ(stat(exe.c_str(), &status), 0);
    EXPECT_EQ(Build("autoup.exe", PathID::Executable), ProgramFolder() + "autoup.exe");
    EXPECT_EQ(Build("x", PathID::Program), ProgramFolder() + "x");
    EXPECT_EQ(Build("x", PathID::ProgramTemp), ProgramFolder() + "tmp/x");
}

TEST(PathBuilder, ResourcesOfTheTestProgramAreBesideIt) {
    // Test programs sit next to the build's res/.
    ASSERT_TRUE(IsFolder(ProgramFolder() + "res/"));
    // Resources and Assets resolve to the same folder.
    EXPECT_EQ(Build("res.xml", PathID::Resources), ProgramFolder() + "res/res.xml");
    EXPECT_EQ(Build("res.xml", PathID::Assets), ProgramFolder() + "res/res.xml");
}

// An installed program finds its data through the identity's data folder,
// relative to its own folder (so any install prefix works) or absolute; a
// res/ beside the program (a build tree) always wins.
TEST(PathBuilder, ResourcesFolderIsBesideTheProgramOrInTheDataFolder) {
    // Builds, in a scratch root, an installed layout (bin plus share data), a build tree with its
    // own res, and a bare folder.
    KXTest::TempHome root;
    const std::string base = root.Path() + "/";
    for (const char* folder : {"prefix/bin", "prefix/share/zubrik/res", "build/res", "bare"})
        std::filesystem::create_directories(base + folder);
    const std::string installed_bin = base + "prefix/bin/";
    // The expected path keeps "bin/.." unresolved, so ChooseResourcesFolder must join without
    // normalising.
    const std::string installed_res = base + "prefix/bin/../share/zubrik/res/";
    const std::string absolute_data = base + "prefix/share/zubrik";
    const struct {
        std::string program_folder;
        const char* data_folder;
        std::string expected;
    } cases[] = {
        {installed_bin, "../share/zubrik", installed_res},
        {installed_bin, "../share/zubrik/", installed_res},
        {base + "bare/", absolute_data.c_str(), base + "prefix/share/zubrik/res/"},
        {base + "build/", "../prefix/share/zubrik", base + "build/res/"},  // beside wins
        {installed_bin, nullptr, installed_bin + "res/"},  // no data folder: beside, even if missing
        {installed_bin, "", installed_bin + "res/"},
        {installed_bin, "../nowhere", installed_bin + "res/"},
    };
    for (const auto& c : cases) {
        // ChooseResourcesFolder is called directly, so the cases need no real executable in these
        // folders.
        const KX::TString chosen = KX::ChooseResourcesFolder(KX::TString(c.program_folder.c_str()), c.data_folder);
        EXPECT_EQ(std::string(chosen.c_str()), c.expected)
            << c.program_folder << " + " << (c.data_folder ? c.data_folder : "(null)");
    }
}

// AsIs returns the name unchanged. A null name yields just the base: empty for AsIs, the program
// folder for Program.
TEST(PathBuilder, AsIsAndNullNames) {
    EXPECT_EQ(Build("/some/where/file.png", PathID::AsIs), "/some/where/file.png");
    EXPECT_EQ(Build(nullptr, PathID::AsIs), "");
    EXPECT_EQ(Build(nullptr, PathID::Program), ProgramFolder());
}

// The user folder is read from the environment on each build rather than cached. The inner
// TempHome redirects it, and after it ends the outer folder applies again.
TEST(PathBuilder, UserFolderFollowsTheEnvironmentAtEveryUse) {
    KXTest::TempHome first;
    EXPECT_EQ(Build("settings.dat", PathID::UserData), first.Path() + "/Kxsoft/Zubrik/settings.dat");
    EXPECT_EQ(Build("x", PathID::Documents), first.Path() + "/Kxsoft/Zubrik/x");
    {
        KXTest::TempHome second;
        EXPECT_EQ(Build("settings.dat", PathID::UserData), second.Path() + "/Kxsoft/Zubrik/settings.dat");
    }
    EXPECT_EQ(Build("settings.dat", PathID::UserData), first.Path() + "/Kxsoft/Zubrik/settings.dat");
}

TEST(PathBuilder, UserFolderWithoutOverride) {
    // With the home variable unset, the fallback chain applies.
    ScopedEnv no_override("ZUBRIK_HOME", nullptr);
    const struct {
        const char* xdg;
        const char* home;
        const char* expected;
    } cases[] = {
        {"/xdg/config", "/home/ann", "/xdg/config/Kxsoft/Zubrik/settings.dat"},
        {"/xdg/config/", "/home/ann", "/xdg/config/Kxsoft/Zubrik/settings.dat"},
        {nullptr, "/home/ann", "/home/ann/.config/Kxsoft/Zubrik/settings.dat"},
        {"", "/home/ann/", "/home/ann/.config/Kxsoft/Zubrik/settings.dat"},
        {"relative/ignored", "/home/bob", "/home/bob/.config/Kxsoft/Zubrik/settings.dat"},
    };
    for (const auto& c : cases) {
        ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg);
        ScopedEnv home("HOME", c.home);
        EXPECT_EQ(Build("settings.dat", PathID::UserData), c.expected);
    }
}

TEST(PathBuilder, TemporaryFolderFollowsTMPDIR) {
    {
        ScopedEnv tmp("TMPDIR", "/var/tmp/mine");
        EXPECT_EQ(Build("t", PathID::Temporary), "/var/tmp/mine/Kxsoft/Zubrik/t");
        EXPECT_EQ(Build("t", PathID::TemporaryCache), "/var/tmp/mine/Kxsoft/Zubrik/t");
    }
    // With TMPDIR unset, temporary files go under /tmp.
    ScopedEnv no_tmp("TMPDIR", nullptr);
    EXPECT_EQ(Build("t", PathID::Temporary), "/tmp/Kxsoft/Zubrik/t");
}

TEST(PathBuilder, EachBuildOverwritesTheScratchString) {
    KX::TString& first = PathBuilder::Access()->BuildCPath("a.xml", PathID::AsIs);
    KX::TString& second = PathBuilder::Access()->BuildCPath("b.xml", PathID::AsIs);
    // Both calls return a reference to the same string, so the first result now reads as the
    // second name.
    EXPECT_EQ(&first, &second);
    EXPECT_STREQ(first.c_str(), "b.xml");
    // Building from the previous result is safe.
    const std::string again = PathBuilder::Access()->BuildCPath(second.c_str(), PathID::Program).c_str();
    EXPECT_EQ(again, ProgramFolder() + "b.xml");
}

}  // namespace

namespace {

// Names the program for one scope and restores the test programs' identity.
class ScopedIdentity {
public:
    // The current names are copied into std::string before the identity changes, because the
    // strings PathBuilder returns may be replaced by SetApplicationIdentity.
    explicit ScopedIdentity(const KX::ApplicationIdentity& identity) {
        saved_company = PathBuilder::Access()->CompanyName().c_str();
        saved_application = PathBuilder::Access()->ApplicationName().c_str();
        PathBuilder::Access()->SetApplicationIdentity(identity);
    }
    ~ScopedIdentity() {
        KX::ApplicationIdentity identity;
        identity.company_name = saved_company.c_str();
        identity.application_name = saved_application.c_str();
        // The home variable is not saved but set back to the one the other tests rely on.
        identity.home_variable = "ZUBRIK_HOME";
        PathBuilder::Access()->SetApplicationIdentity(identity);
    }

private:
    std::string saved_company;
    std::string saved_application;
};

// Spaces in the company and application names become underscores. A null or empty home variable
// skips straight to XDG_CONFIG_HOME, and null names leave out both folder levels, giving "/xdg/f".
TEST(PathBuilder, TheIdentityNamesTheUserFoldersAndTheHomeVariable) {
    ScopedEnv zubrik_home("ZUBRIK_HOME", "/zubrik/home");
    ScopedEnv other_home("OTHER_HOME", "/other/home");
    ScopedEnv xdg("XDG_CONFIG_HOME", "/xdg");
    ScopedEnv tmp("TMPDIR", "/tmp");
    struct Case {
        const char* company;
        const char* application;
        const char* home_variable;
        const char* user_file;
        const char* temporary_file;
    };
    const Case cases[] = {
        {"Some Maker", "Other Game", "OTHER_HOME", "/other/home/Some_Maker/Other_Game/f",
         "/tmp/Some_Maker/Other_Game/f"},
        {"Maker", "Tool", nullptr, "/xdg/Maker/Tool/f", "/tmp/Maker/Tool/f"},
        {"Maker", "Tool", "", "/xdg/Maker/Tool/f", "/tmp/Maker/Tool/f"},
        {nullptr, nullptr, nullptr, "/xdg/f", "/tmp/f"},  // an unnamed program
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user_file);
        KX::ApplicationIdentity identity;
        identity.company_name = c.company;
        identity.application_name = c.application;
        identity.home_variable = c.home_variable;
        // Declared inside the loop, so each case starts from the restored test identity.
        ScopedIdentity named(identity);
        EXPECT_EQ(Build("f", PathID::UserData), c.user_file);
        EXPECT_EQ(Build("f", PathID::Documents), c.user_file);
        EXPECT_EQ(Build("f", PathID::Temporary), c.temporary_file);
        EXPECT_EQ(Build("f", PathID::TemporaryCache), c.temporary_file);
    }
    // After the loop the original identity and home variable are back in force.
    EXPECT_EQ(Build("f", PathID::UserData), "/zubrik/home/Kxsoft/Zubrik/f") << "restored";
}

}  // namespace
