// Test fixture support: a score-table service (KX::Leaderboards) on the
// program's settings, with its files in a temporary per-user folder.
//
// SetUp registers the service's settings, puts every setting back to its
// default and makes `boards` (no tables yet); TearDown deletes `boards` and
// puts the settings back to their defaults again. Fixtures that register
// settings of their own do so before calling SetUp, so that the defaults
// cover them too. `boards` lives from SetUp to TearDown; `settings` is the
// program's store and outlives the fixture.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/foundation/settings.h"
#include "engine/online/leaderboards.h"
#include "tests/support/temp_home.h"

namespace KXTest {

class LeaderboardsFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // "name=score " for each line of `table`, best first: its local lines,
    // or with `local` false its online lines.
    static std::string Lines(const KX::Leaderboard_Table& table, bool local = true);

    TempHome home;
    KX::Settings* settings = nullptr;
    std::unique_ptr<KX::Leaderboards> boards;
};

}  // namespace KXTest
