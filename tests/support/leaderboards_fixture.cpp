/*
 * Gives each test a fresh score-table service: SetUp registers and resets the settings before it
 * builds `boards`, and TearDown drops `boards` before it resets the settings again.
 */
#include "tests/support/leaderboards_fixture.h"

namespace KXTest {

void LeaderboardsFixture::SetUp() {
    settings = KX::Settings::Access();
    KX::Leaderboards::RegisterSettings(settings);
    settings->Defaults();
    boards.reset(new KX::Leaderboards(settings));
}

void LeaderboardsFixture::TearDown() {
    boards.reset();
    settings->Defaults();
}

std::string LeaderboardsFixture::Lines(const KX::Leaderboard_Table& table, bool local) {
    std::string out;
    // Walks the chosen list in its stored order.
    for (const KX::Leaderboard_TableEntry* e : local ? table.local_entries : table.online_entries)
        out += std::string(e->name.c_str()) + "=" + std::to_string(e->score) + " ";
    return out;
}

}  // namespace KXTest
