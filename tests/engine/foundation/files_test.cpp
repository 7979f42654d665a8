/*
 * Tests file loading and saving on the real file system: type detection from names, LoadFile and
 * FileData reading whole files, SaveFile replacing files, and the folder helpers mkpath,
 * MakePathForFile and ExistsFile. FilesTest gives each test a fresh temporary home folder. Its At,
 * Write, Read and List helpers build paths in that folder and inspect results with the standard
 * library and POSIX calls, apart from the code under test. The SaveFile tests check that a save
 * either fully replaces a regular file or leaves things as they were, keeps modes and links,
 * refuses folders, FIFOs and devices, and leaves no temporary file behind.
 */
#include "engine/foundation/files.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/temp_home.h"

namespace {

using KX::FileType;
using KX::PathID;

// A fresh folder per test (ZUBRIK_HOME points at it too).
class FilesTest : public ::testing::Test {
protected:
    // Every path is built under the temporary home, so tests touch nothing outside it.
    std::string At(const std::string& name) const { return home.Path() + "/" + name; }

    static void Write(const std::string& path, const std::string& content) {
        // The temporary ofstream is flushed and closed at the end of the statement, so the content
        // is on disk before the next call.
        std::ofstream(path, std::ios::binary) << content;
    }
    static std::string Read(const std::string& path) {
        // For a missing file the copy inserts nothing, so the result is an empty string.
        std::ifstream in(path, std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }
    // Names in `folder` other than "." and "..".
    static std::vector<std::string> List(const std::string& folder) {
        std::vector<std::string> names;
        // A missing or unreadable folder gives an empty list.
        if (DIR* dir = opendir(folder.c_str())) {
            while (dirent* entry = readdir(dir))
                if (std::strcmp(entry->d_name, ".") && std::strcmp(entry->d_name, ".."))
                    names.push_back(entry->d_name);
            closedir(dir);
        }
        return names;
    }

    KXTest::TempHome home;
};

TEST(FileType, FromTheFirstThreeCharactersOfTheLastExtension) {
    const struct {
        const char* name;
        FileType type;
    } cases[] = {
        {"a.png", FileType::PNG},        {"Title.JPEG", FileType::JPEG}, {"b.jpg", FileType::JPEG},
        {"c.DDS", FileType::DDS},        {"d.pdf", FileType::PDF},       {"e.mp3", FileType::MP3},
        {"music/f.ogg", FileType::OGG},  {"g.mod", FileType::MOD},       {"h.WaV", FileType::WAV},
        {"i.mp4", FileType::MP4},        {"j.m4v", FileType::MP4},       {"k.pfx", FileType::PFX},
        {"l.vox", FileType::VOX},        {"m.pngx", FileType::PNG},      {"a.tar.gz", FileType::Unknown},
        {"noextension", FileType::Unknown}, {"", FileType::Unknown},     {"dot.", FileType::Unknown},
        {"x.pn", FileType::Unknown},     {"x.png.xml", FileType::Unknown},
    };
    // Only the last extension counts, and only its first three characters, without regard to case:
    // "m.pngx" is PNG, while "x.png.xml", "a.tar.gz", the two-letter "x.pn" and an empty extension
    // are Unknown.
    for (const auto& c : cases)
        EXPECT_EQ(KX::FileTypeFromFileName(KX::TString(c.name)), c.type) << c.name;
}

TEST_F(FilesTest, LoadFileReadsWholeFilesFollowedByTwoZeros) {
    // The content has a zero byte inside, so the size has to come from the file, not from a string
    // length.
    const std::string content("text\0with zero", 14);
    Write(At("data.txt"), content);
    // array_new chooses how the buffer is allocated, and the test frees it to match: delete[] for
    // true, std::free for false.
    for (bool array_new : {true, false}) {
        unsigned char* data = nullptr;
        unsigned size = 0;
        ASSERT_TRUE(KX::LoadFile(At("data.txt").c_str(), data, size, PathID::AsIs, array_new));
        EXPECT_EQ(size, content.size());
        EXPECT_EQ(std::string(reinterpret_cast<char*>(data), size), content);
        // Two zero bytes follow the data inside the buffer, which lets text content be used
        // directly as a C string.
        EXPECT_EQ(data[size], 0);
        EXPECT_EQ(data[size + 1], 0);
        if (array_new)
            delete[] data;
        else
            std::free(data);
    }
}

TEST_F(FilesTest, LoadFileFailures) {
    Write(At("empty"), "");
    mkdir(At("folder").c_str(), 0755);
    const std::string cases[] = {At("empty"), At("missing"), At("folder")};
    for (const std::string& path : cases) {
        // data and size start as junk values to show that a failed load resets them to null and 0.
        unsigned char* data = reinterpret_cast<unsigned char*>(1);
        unsigned size = 99;
        EXPECT_FALSE(KX::LoadFile(path.c_str(), data, size, PathID::AsIs, false)) << path;
        EXPECT_EQ(data, nullptr);
        EXPECT_EQ(size, 0u);
    }
    unsigned char* data = nullptr;
    unsigned size = 0;
    // A null path fails as well.
    EXPECT_FALSE(KX::LoadFile(nullptr, data, size, PathID::AsIs, true));
}

// Data files that are not regular files: refused at once with a reason. A
// FIFO used to block the open for ever; the alarm turns such a hang into a
// failure instead of a stuck test.
TEST_F(FilesTest, LoadFileRefusesWhatIsNotARegularFileWithoutBlocking) {
    ASSERT_EQ(mkfifo(At("fifo").c_str(), 0644), 0);
    mkdir(At("folder").c_str(), 0755);
    Write(At("empty"), "");
    const struct {
        const char* name;
        const char* reason;
    } cases[] = {
        {"fifo", "it is not a regular file"},
        {"folder", "it is a folder"},
        {"empty", "it is empty"},
        {"missing", "No such file or directory"},
    };
    // If an open blocks, SIGALRM with its default action ends the test process after 20 seconds;
    // alarm(0) cancels it once every case has returned.
    alarm(20);
    for (const auto& c : cases) {
        unsigned char* data = nullptr;
        unsigned size = 0;
        KX::TString reason;
        EXPECT_FALSE(KX::LoadFile(At(c.name).c_str(), data, size, PathID::AsIs, true, &reason)) << c.name;
        EXPECT_STREQ(reason.c_str(), c.reason) << c.name;
        // FileData reports the same reason in its error field and leaves data null.
        KX::FileData file(At(c.name).c_str(), PathID::AsIs);
        EXPECT_EQ(file.data, nullptr);
        EXPECT_STREQ(file.error.c_str(), c.reason) << c.name;
    }
    alarm(0);
}

TEST_F(FilesTest, FileDataLoadsOrStaysEmpty) {
    Write(At("pic.PNG"), "12345");
    // The object is reference counted: it starts with one reference and is given back with Release
    // instead of delete.
    KX::FileData* loaded = new KX::FileData(At("pic.PNG").c_str(), PathID::AsIs);
    EXPECT_EQ(loaded->size, 5u);
    EXPECT_EQ(loaded->loaded_size, 5u);
    ASSERT_NE(loaded->data, nullptr);
    // STREQ can read the data because of the two zero bytes after it.
    EXPECT_STREQ(reinterpret_cast<char*>(loaded->data), "12345");
    // The type comes from the name's extension regardless of case.
    EXPECT_EQ(loaded->type, FileType::PNG);
    EXPECT_EQ(loaded->path, At("pic.PNG").c_str());
    EXPECT_EQ(loaded->ReferenceCount(), 1);
    loaded->Release();

    // Named relative to the user folder; missing.
    KX::FileData missing("nothing.ogg", PathID::UserData);
    EXPECT_EQ(missing.data, nullptr);
    EXPECT_EQ(missing.size, 0u);
    EXPECT_EQ(missing.loaded_size, 0u);
    // Even with no file, the type is taken from the name and the full path is resolved.
    EXPECT_EQ(missing.type, FileType::OGG);
    EXPECT_STREQ(missing.name.c_str(), "nothing.ogg");
    // UserData names resolve under Kxsoft/Zubrik inside the home folder, which ZUBRIK_HOME points
    // at.
    EXPECT_EQ(missing.path, (home.Path() + "/Kxsoft/Zubrik/nothing.ogg").c_str());
}

TEST_F(FilesTest, SaveFileWritesCreatesFoldersAndReplaces) {
    const std::string first = "first content";
    // Saving under UserData has to create the missing Kxsoft/Zubrik folders first.
    ASSERT_TRUE(KX::SaveFile("settings.dat", reinterpret_cast<const unsigned char*>(first.data()),
                             static_cast<unsigned>(first.size()), PathID::UserData));
    const std::string path = home.Path() + "/Kxsoft/Zubrik/settings.dat";
    EXPECT_EQ(Read(path), first);

    const std::string second = "second";
    // A second save to the same path, given as is, replaces the content instead of adding to it.
    ASSERT_TRUE(KX::SaveFile(path.c_str(), reinterpret_cast<const unsigned char*>(second.data()),
                             static_cast<unsigned>(second.size()), PathID::AsIs));
    EXPECT_EQ(Read(path), second);
    EXPECT_EQ(List(home.Path() + "/Kxsoft/Zubrik"), std::vector<std::string>{"settings.dat"})
        << "no temporary file is left behind";

    // An empty content makes an empty file; a null buffer with a size fails.
    EXPECT_TRUE(KX::SaveFile(path.c_str(), nullptr, 0, PathID::AsIs));
    EXPECT_EQ(Read(path), "");
    EXPECT_FALSE(KX::SaveFile(path.c_str(), nullptr, 3, PathID::AsIs));
    EXPECT_FALSE(KX::SaveFile(nullptr, reinterpret_cast<const unsigned char*>("x"), 1, PathID::AsIs));
}

TEST_F(FilesTest, SaveFileKeepsTheModeOfAnExistingFile) {
    Write(At("private"), "old");
    // After the save the file must still carry exactly 0600 in its permission bits.
    chmod(At("private").c_str(), 0600);
    ASSERT_TRUE(KX::SaveFile(At("private").c_str(), reinterpret_cast<const unsigned char*>("new"), 3, PathID::AsIs));
    struct stat status;
    ASSERT_EQ(stat(At("private").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST_F(FilesTest, SaveFileWritesThroughSymbolicLinks) {
    mkdir(At("dotfiles").c_str(), 0755);
    Write(At("dotfiles/settings.dat"), "old");
    ASSERT_EQ(symlink(At("dotfiles/settings.dat").c_str(), At("link.dat").c_str()), 0);
    ASSERT_TRUE(KX::SaveFile(At("link.dat").c_str(), reinterpret_cast<const unsigned char*>("new"), 3, PathID::AsIs));
    struct stat status;
    // lstat looks at the link itself, not at its target.
    ASSERT_EQ(lstat(At("link.dat").c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode)) << "the link stays a link";
    EXPECT_EQ(Read(At("dotfiles/settings.dat")), "new");
}

// Saving never replaces something that is not a regular file, whether it
// stands at the path itself or a link points to it: a device node, a FIFO or
// a folder stays what it was, and the reason is given.
TEST_F(FilesTest, SaveFileReplacesOnlyRegularFiles) {
    ASSERT_EQ(mkfifo(At("fifo").c_str(), 0644), 0);
    mkdir(At("folder").c_str(), 0755);
    ASSERT_EQ(symlink(At("fifo").c_str(), At("to_fifo").c_str()), 0);
    ASSERT_EQ(symlink(At("folder").c_str(), At("to_folder").c_str()), 0);
    struct Case {
        const char* name;    // what is saved to
        const char* target;  // what must survive unchanged
        mode_t kind;
        const char* reason;
    };
    std::vector<Case> cases = {
        {"fifo", "fifo", S_IFIFO, "it is not a regular file"},
        {"to_fifo", "fifo", S_IFIFO, "it is not a regular file"},
        {"folder", "folder", S_IFDIR, "it is a folder"},
        {"to_folder", "folder", S_IFDIR, "it is a folder"},
    };
    // A device node of its own (the same device as /dev/null) can only be
    // made by the super-user.
    if (mknod(At("device").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
        ASSERT_EQ(symlink(At("device").c_str(), At("to_device").c_str()), 0);
        cases.push_back({"to_device", "device", S_IFCHR, "it is not a regular file"});
    }
    for (const Case& c : cases) {
        KX::TString reason;
        EXPECT_FALSE(KX::SaveFile(At(c.name).c_str(), reinterpret_cast<const unsigned char*>("new"), 3,
                                  PathID::AsIs, &reason))
            << c.name;
        EXPECT_STREQ(reason.c_str(), c.reason) << c.name;
        struct stat status;
        // lstat on the target shows whether the FIFO, folder or device was replaced by a regular
        // file.
        ASSERT_EQ(lstat(At(c.target).c_str(), &status), 0) << c.name;
        EXPECT_EQ(status.st_mode & S_IFMT, c.kind) << c.name;
    }
    // Temporary files carry ".tmp-" in their name, and none may remain after the refused saves.
    for (const std::string& name : List(home.Path()))
        EXPECT_EQ(name.find(".tmp-"), std::string::npos) << "left behind: " << name;

    // A link to a file that does not exist yet creates it where it points.
    ASSERT_EQ(symlink(At("later.dat").c_str(), At("to_later").c_str()), 0);
    EXPECT_TRUE(KX::SaveFile(At("to_later").c_str(), reinterpret_cast<const unsigned char*>("new"), 3,
                             PathID::AsIs));
    EXPECT_EQ(Read(At("later.dat")), "new");
}

TEST_F(FilesTest, SaveFileReasons) {
    Write(At("plain"), "x");
    KX::TString reason;
    // A regular file used as a folder part makes the save fail, and the reason is the system text
    // for ENOTDIR.
    EXPECT_FALSE(KX::SaveFile(At("plain/inside.dat").c_str(), reinterpret_cast<const unsigned char*>("y"), 1,
                              PathID::AsIs, &reason));
    EXPECT_STREQ(reason.c_str(), std::strerror(ENOTDIR));
    // A save that succeeds with a reason pointer given still returns true.
    EXPECT_TRUE(KX::SaveFile(At("ok.dat").c_str(), reinterpret_cast<const unsigned char*>("y"), 1, PathID::AsIs,
                             &reason));
}

// A save removes the temporaries that killed saves left in its folder, and
// only those: files of the pattern whose process is gone (or is this one,
// which keeps none between saves). A live process's temporary, other names
// and folders stay.
TEST_F(FilesTest, SaveFileRemovesStaleTemporaries) {
    // The child exits at once and is reaped by waitpid, so its process id belongs to no running
    // process.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        _exit(0);
    ASSERT_EQ(waitpid(child, nullptr, 0), child);
    const std::string dead = std::to_string(child);
    const std::string self = std::to_string(getpid());
    // The parent of the test process stays alive while the test runs, so its temporary must
    // survive.
    const std::string live = std::to_string(getppid());
    // Removable names have the form "name.tmp-PID-N"; "notes.tmp-PID" lacks the counter and
    // "notes.tmp-x-1" has no process number, so both stay, like plain.txt.
    const struct {
        std::string name;
        bool removed;
    } cases[] = {
        {"settings.dat.tmp-" + dead + "-0", true},
        {"scores.dat.tmp-" + dead + "-17", true},
        {"settings.dat.tmp-" + self + "-3", true},
        {"settings.dat.tmp-" + live + "-0", false},
        {"notes.tmp-" + dead, false},
        {"notes.tmp-x-1", false},
        {"plain.txt", false},
    };
    for (const auto& c : cases)
        Write(At(c.name), std::string(1000, 'z'));
    // A folder whose name fits the pattern of a dead process stays, since only files are removed.
    mkdir(At("folder.tmp-" + dead + "-1").c_str(), 0755);
    ASSERT_TRUE(KX::SaveFile(At("settings.dat").c_str(), reinterpret_cast<const unsigned char*>("new"), 3,
                             PathID::AsIs));
    for (const auto& c : cases)
        EXPECT_EQ(!KX::ExistsFile(At(c.name).c_str()), c.removed) << c.name;
    EXPECT_TRUE(KX::ExistsFile(At("folder.tmp-" + dead + "-1").c_str()));
    EXPECT_EQ(Read(At("settings.dat")), "new");
}

TEST_F(FilesTest, SavedProgramsAreExecutable) {
    // program starts with the ELF signature and not_program differs in its fourth byte.
    const unsigned char program[] = {0x7F, 'E', 'L', 'F', 2, 1, 1, 0};
    const unsigned char not_program[] = {0x7F, 'E', 'L', 'X', 2, 1, 1, 0};
    const struct {
        const char* name;
        const unsigned char* data;
        unsigned size;
        bool executable;
    } cases[] = {
        {"prog", program, sizeof(program), true},
        {"just_header", program, 4, false},  // more than 4 bytes are needed
        {"other", not_program, sizeof(not_program), false},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(KX::SaveFile(At(c.name).c_str(), c.data, c.size, PathID::AsIs));
        struct stat status;
        ASSERT_EQ(stat(At(c.name).c_str(), &status), 0);
        // Only the owner's execute bit is compared.
        EXPECT_EQ((status.st_mode & S_IXUSR) != 0, c.executable) << c.name;
    }
}

// A write that fails half-way (here: the file size limit is hit) must leave
// the old file exactly as it was and report false.
TEST_F(FilesTest, FailedWriteLeavesTheOldFileIntact) {
    Write(At("scores.dat"), "old scores");
    rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    // The 4096-byte file size limit is far below the 100000 bytes to be saved, so the write fails
    // part-way.
    small.rlim_cur = 4096;
    // With SIGXFSZ ignored, a write over the limit returns an error instead of ending the process.
    void (*old_handler)(int) = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::vector<unsigned char> big(100000, 'n');
    const bool saved_ok = KX::SaveFile(At("scores.dat").c_str(), big.data(), static_cast<unsigned>(big.size()),
                                       PathID::AsIs);
    // The limit and the handler are restored right after the save, before any check, so later
    // tests run without them.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, old_handler);
    EXPECT_FALSE(saved_ok);
    EXPECT_EQ(Read(At("scores.dat")), "old scores");
    // Only the original file remains, so the partly written temporary was deleted.
    EXPECT_EQ(List(home.Path()), std::vector<std::string>{"scores.dat"}) << "the partial file is removed";
}

TEST_F(FilesTest, SaveFileFailsWhereNoFileCanBe) {
    Write(At("plain"), "x");
    // A folder part that is a file.
    EXPECT_FALSE(KX::SaveFile(At("plain/inside.dat").c_str(), reinterpret_cast<const unsigned char*>("y"), 1,
                              PathID::AsIs));
    // A target that is a folder stays a folder.
    mkdir(At("folder").c_str(), 0755);
    EXPECT_FALSE(KX::SaveFile(At("folder").c_str(), reinterpret_cast<const unsigned char*>("y"), 1, PathID::AsIs));
    struct stat status;
    ASSERT_EQ(stat(At("folder").c_str(), &status), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    EXPECT_EQ(Read(At("plain")), "x");
}

TEST_F(FilesTest, SaveFileIntoAReadOnlyFolderFailsAndKeepsTheOldFile) {
    // The super-user can write into a read-only folder, so the test would prove nothing for it.
    if (geteuid() == 0)
        GTEST_SKIP() << "folder permissions do not bind the super-user";
    mkdir(At("locked").c_str(), 0755);
    Write(At("locked/settings.dat"), "old");
    // 0555 removes write permission on the folder, so no new file can be created in it.
    chmod(At("locked").c_str(), 0555);
    EXPECT_FALSE(KX::SaveFile(At("locked/settings.dat").c_str(), reinterpret_cast<const unsigned char*>("new"), 3,
                              PathID::AsIs));
    // Write permission is given back so the file can be read and the temporary home removed.
    chmod(At("locked").c_str(), 0755);
    EXPECT_EQ(Read(At("locked/settings.dat")), "old");
}

TEST_F(FilesTest, MkpathCreatesEveryMissingFolder) {
    // The doubled slash in the path has to be accepted.
    const std::string deep = At("a/b//c/d");
    EXPECT_EQ(KX::mkpath(deep.c_str(), 0755), 0);
    EXPECT_TRUE(KX::ExistsFile(deep.c_str()));
    EXPECT_EQ(KX::mkpath(deep.c_str(), 0755), 0) << "existing folders are fine";
    EXPECT_EQ(KX::mkpath((deep + "/").c_str(), 0755), 0);

    Write(At("a/file"), "x");
    // errno is cleared so that the ENOTDIR seen afterwards comes from this call.
    errno = 0;
    EXPECT_EQ(KX::mkpath(At("a/file/e").c_str(), 0755), -1);
    EXPECT_EQ(errno, ENOTDIR);
    // An existing file at the full path is an error, unlike an existing folder.
    EXPECT_EQ(KX::mkpath(At("a/file").c_str(), 0755), -1);
    // An empty path and a null path both give -1.
    EXPECT_EQ(KX::mkpath("", 0755), -1);
    EXPECT_EQ(KX::mkpath(nullptr, 0755), -1);
}

TEST_F(FilesTest, MakePathForFileCreatesOnlyTheFolderPart) {
    // Everything before the last separator becomes folders, and the file itself is not created.
    EXPECT_EQ(KX::MakePathForFile(KX::TString(At("x/y/file.dat").c_str())), 0);
    EXPECT_TRUE(KX::ExistsFile(At("x/y").c_str()));
    EXPECT_FALSE(KX::ExistsFile(At("x/y/file.dat").c_str()));

    EXPECT_EQ(KX::MakePathForFile(KX::TString(At("p\\q\\file.dat").c_str())), 0) << "backslashes separate too";
    EXPECT_TRUE(KX::ExistsFile(At("p/q").c_str()));

    // With a trailing separator the whole path is a folder part and is created.
    EXPECT_EQ(KX::MakePathForFile(KX::TString(At("ends/in/slash/").c_str())), 0);
    EXPECT_TRUE(KX::ExistsFile(At("ends/in/slash").c_str()));

    // A bare name has no folder part: 0 is returned and nothing is created.
    EXPECT_EQ(KX::MakePathForFile(KX::TString("no_folder_part")), 0);
    EXPECT_FALSE(KX::ExistsFile("no_folder_part"));
}

TEST_F(FilesTest, ExistsFileSeesFilesAndFolders) {
    Write(At("f"), "1");
    EXPECT_TRUE(KX::ExistsFile(At("f").c_str()));
    // Folders count as existing, just as files do.
    EXPECT_TRUE(KX::ExistsFile(home.Path().c_str()));
    EXPECT_FALSE(KX::ExistsFile(At("g").c_str()));
    EXPECT_FALSE(KX::ExistsFile(nullptr));
}

}  // namespace
