// The real game program and the score server on loopback: a score that could
// not be posted while the service was away is sent by the game at its next
// start.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/foundation/settings.h"
#include "engine/foundation/text_crypt.h"
#include "engine/online/leaderboards.h"
#include "game/game_info.h"
#include "tests/support/score_server_process.h"
#include "tests/support/temp_home.h"

namespace {

using namespace KX;

TEST(GameOnline, TheGameSendsAQueuedScoreAtItsNextStart) {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        GTEST_SKIP() << "the game needs a display (test.sh runs the suite under Xvfb)";
    KXTest::TempHome home;
    Settings* settings = Settings::Access();
    Leaderboards::RegisterSettings(settings);
    settings->Defaults();
    const std::string db = "sqlite:" + home.Path() + "/scores.db";
    KXTest::ScoreServerProcess server(ZUBRIK_SCORE_SERVER, home.Path());
    ASSERT_TRUE(server.Start({"--db", db}));
    {
        // A player logs in; then the service goes away and a score waits.
        Leaderboards boards(settings);
        boards.RegisterTable(0, "Easy", "ZubrikEasy", Leaderboard_Signed64, 64);
        settings->Set(g_online_endpoint, server.Endpoint().c_str());
        boards.SetOnlinePlayerName("Player", "player@example.org");
        ASSERT_TRUE(boards.Flush(10.0));
        ASSERT_TRUE(boards.IsConnectedToOnlineService());
        settings->Set(g_online_endpoint, "http://127.0.0.1:9/");  // the discard port: refused
        Leaderboard_Score s{4321, kScoreDateNone};
        boards.EnterScore(0, s, nullptr, false);
        ASSERT_TRUE(boards.Flush(10.0));
        ASSERT_EQ(1u, boards.QueuedPosts().size());
        // Written as the game writes it, with the game's key.
        const char* previous = TextCrypt::key;
        TextCrypt::key = Zubrik::DataFileKey();
        boards.SaveFile();
        TextCrypt::key = previous;
    }
    // The game starts with the service configured again.
    settings->Set(g_online_endpoint, server.Endpoint().c_str());
    settings->Save();
    int status = -1;
    KXTest::RunAndCapture({ZUBRIK_GAME, "--frames", "240", "--fixed-step", "--fps-limit", "120"}, status);
    EXPECT_EQ(0, status);

    EXPECT_EQ(0, server.Stop());
    int count_status = -1;
    const std::string count =
        KXTest::RunAndCapture({ZUBRIK_SCORE_SERVER, "--db", db, "--count-scores"}, count_status);
    EXPECT_EQ("1\n", count);
    EXPECT_NE(std::string::npos, server.Log().find("\"cmd\":\"add\",\"status\":200"));
    settings->Defaults();
}

}  // namespace
