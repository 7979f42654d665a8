// Test fixture support: a fresh, private per-user folder for tests that touch
// user files ("settings.dat", "leaderboards.dat", ...).
//
// TempHome creates an empty folder under the system's temporary folder, points
// the environment variable ZUBRIK_HOME at it for its lifetime (the engine then
// uses it in place of the real per-user folder) and removes the folder with
// everything in it when destroyed. No test may read or write the real home.
#pragma once

#include <string>

namespace KXTest {

class TempHome {
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    // Absolute path of the folder, without a trailing slash. Valid while this
    // object lives.
    const std::string& Path() const { return path; }

private:
    std::string path;
    std::string previous;  // earlier value of ZUBRIK_HOME
    bool had_previous = false;
};

// Removes a file or a folder tree; missing paths are ignored.
void RemoveTree(const std::string& path);

}  // namespace KXTest
