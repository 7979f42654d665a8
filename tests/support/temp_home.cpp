/*
 * Makes a private temporary folder, points ZUBRIK_HOME at it while the object lives, then restores
 * the earlier value and deletes the folder tree.
 */
#include "tests/support/temp_home.h"

#include <cstdlib>
#include <ftw.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>

namespace KXTest {

namespace {

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
    ::remove(path);
    return 0;
}

}  // namespace

void RemoveTree(const std::string& path) {
    // FTW_DEPTH visits a folder's entries before the folder itself, so remove finds each folder
    // already empty. FTW_PHYS removes symbolic links without following them.
    nftw(path.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

TempHome::TempHome() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zubrik-test-XXXXXX";
    char* made = mkdtemp(pattern.data());
    // `path` stays empty, so the destructor deletes nothing.
    if (!made) {
        ADD_FAILURE() << "cannot create a temporary folder from " << pattern;
        return;
    }
    path = made;
    if (const char* old = std::getenv("ZUBRIK_HOME")) {
        previous = old;
        had_previous = true;
    }
    setenv("ZUBRIK_HOME", path.c_str(), 1);
}

TempHome::~TempHome() {
    if (had_previous)
        setenv("ZUBRIK_HOME", previous.c_str(), 1);
    else
        unsetenv("ZUBRIK_HOME");
    if (!path.empty())
        RemoveTree(path);
}

}  // namespace KXTest
