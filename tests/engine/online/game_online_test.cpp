// The real game program and the score server on loopback: a score that could
// not be posted while the service was away is sent by the game at its next
// start.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/foundation/settings.h"
#include "engine/foundation/text_crypt.h"
#include "engine/online/leaderboards.h"
#include "engine/foundation/files.h"
#include "game/base/game_info.h"
#include "game/screens/leaderboard_handler.h"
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

// A player named in the settings starts a match from the title, as a
// person does; the bot clears level 1. The game registers the player, posts
// the score, and the service's list of the table shows it under the name.
TEST(GameOnline, AMatchFromTheTitleRegistersAndPostsTheScore) {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        GTEST_SKIP() << "the game needs a display (test.sh runs the suite under Xvfb)";
    KXTest::TempHome home;
    const std::string db = "sqlite:" + home.Path() + "/scores.db";
    KXTest::ScoreServerProcess server(ZUBRIK_SCORE_SERVER, home.Path());
    ASSERT_TRUE(server.Start({"--db", db}));
    // The player and the service in the settings, and the window's size.
    const std::string folder = home.Path() + "/Kxsoft/Zubrik";
    ASSERT_EQ(0, std::system(("mkdir -p '" + folder + "'").c_str()));
    auto write_settings = [&](int width, int height) {
        FILE* file = std::fopen((folder + "/settings.dat").c_str(), "wb");
        if (!file)
            return false;
        std::fprintf(file,
                     "<settings><window_left value=\"0\"/><window_top value=\"0\"/><window_right value=\"%d\"/>"
                     "<window_bottom value=\"%d\"/><window_maximized value=\"0\"/><difficulty value=\"1\"/>"
                     "<username value=\"Ada\"/><online_score_mail value=\"ada@example.org\"/>"
                     "<online_endpoint value=\"%s\"/></settings>",
                     width, height, server.Endpoint().c_str());
        return std::fclose(file) == 0;
    };
    ASSERT_TRUE(write_settings(160, 120));  // small: the bot's match is drawn quickly

    int status = -1;
    const std::string script = std::string(ZUBRIK_ONLINE_TEST_DATA) + "/online_match.zs";
    const std::string out =
        KXTest::RunAndCapture({ZUBRIK_GAME, "--script", script, "--bot", "--seed", "5", "--fixed-step",
                               "--draw-every", "8", "--frames", "40000"},
                              status);
    ASSERT_EQ(0, status) << out;
    const std::string log = server.Log();
    EXPECT_NE(std::string::npos, log.find("\"cmd\":\"register\",\"status\":200")) << log;
    EXPECT_NE(std::string::npos, log.find("\"cmd\":\"add\",\"status\":200")) << log;

    // The game's own table has the line under the player's name, and no post
    // is left waiting.
    Settings* settings = Settings::Access();
    Leaderboards::RegisterSettings(settings);
    settings->Defaults();
    settings->Set(g_online_endpoint, server.Endpoint().c_str());
    u64 score = 0;
    {
        Leaderboards boards(settings);
        Zubrik::LeaderBoardHandler::Access()->UseLeaderboards(&boards);
        const char* previous = TextCrypt::key;
        TextCrypt::key = Zubrik::DataFileKey();
        boards.LoadFile();
        TextCrypt::key = previous;
        EXPECT_TRUE(boards.QueuedPosts().empty());
        EXPECT_STREQ("ada@example.org", boards.mail.c_str());
        for (const Leaderboard_TableEntry* e : boards.GetTableByID(1)->local_entries)
            if (e->name == "Ada")
                score = e->score;
        ASSERT_GT(score, 0u) << "no line of the player in the local table";

        // The service's list of the "Normal" table, as the highscores screen
        // fetches it.
        boards.SetLeaderboardMode(1);
        Leaderboard_Table* normal = boards.GetTableByID(1);
        EXPECT_EQ(nullptr, normal->GetEntryByRank(1, false));  // requested
        ASSERT_TRUE(boards.Flush(10.0));
        bool listed = false;
        for (u32 rank = 1; rank <= 25; ++rank)
            if (const Leaderboard_TableEntry* e = normal->GetEntryByRank(rank, false))
                listed = listed || (e->name == "Ada" && e->score == score);
        EXPECT_TRUE(listed) << "the service does not list Ada with " << score;
        Zubrik::LeaderBoardHandler::Access()->UseLeaderboards(nullptr);
    }

    // The game's highscores screen (the title's button, after any key on the
    // intro) shows the local list; its online button shows the service's
    // list.
    // A full-size window: the screen's buttons are clicked where they are
    // drawn for a 1024 x 768 design.
    ASSERT_TRUE(write_settings(1024, 768));
    const std::string list_script = home.Path() + "/highscores.zs";
    FILE* f = std::fopen(list_script.c_str(), "wb");
    ASSERT_NE(nullptr, f);
    std::fprintf(f,
                 "wait 10\nkey down Space\nwait 2\nkey up Space\nwait-state 1 120\n"
                 // Every run welcomes the player first; once it has faded
                 // in, Return closes the welcome screen.
                 "wait-substate 8 120\nwait 40\nkey down Return\nwait 2\nkey up Return\nwait-substate 1 120\nwait 60\n"
                 "mouse move 654 334\nwait 3\nmouse down left\nwait 3\nmouse up left\nwait-substate 3 60\n"
                 "wait-var rank0 60 1.\nwait-var name0 60 Zubrik\n"
                 // The screen takes no input while its 0.3 s fade-in plays
                 // (frames of 1/60 s with --fixed-step).
                 "wait 30\n"
                 // The button that shows the online list.
                 "mouse move 342 644\nwait 3\nmouse down left\nwait 3\nmouse up left\nwait-var online_state 60 1\n"
                 "wait-var name0 600 Ada\nwait-var score0 0 %llu\nquit\n",
                 static_cast<unsigned long long>(score));
    ASSERT_EQ(0, std::fclose(f));
    const std::string shown =
        KXTest::RunAndCapture({ZUBRIK_GAME, "--script", list_script, "--fixed-step", "--fps-limit", "120"}, status);
    EXPECT_EQ(0, status) << shown;
    EXPECT_EQ(0, server.Stop());
    settings->Defaults();
}

// The version service reports a newer release: the title shows the notice
// with the project page's button; nothing is downloaded or started, the
// game goes on.
TEST(GameOnline, TheTitleShowsTheUpdateNotice) {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        GTEST_SKIP() << "the game needs a display (test.sh runs the suite under Xvfb)";
    KXTest::TempHome home;
    KXTest::ScoreServerProcess server(ZUBRIK_SCORE_SERVER, home.Path());
    ASSERT_TRUE(server.Start({"--db", "sqlite:" + home.Path() + "/scores.db", "--latest-version", "100000"}));
    const std::string folder = home.Path() + "/Kxsoft/Zubrik";
    ASSERT_EQ(0, std::system(("mkdir -p '" + folder + "'").c_str()));
    FILE* file = std::fopen((folder + "/settings.dat").c_str(), "wb");
    ASSERT_NE(nullptr, file);
    std::fprintf(file,
                 "<settings><window_left value=\"0\"/><window_top value=\"0\"/><window_right value=\"1024\"/>"
                 "<window_bottom value=\"768\"/><window_maximized value=\"0\"/><language value=\"en\"/>"
                 "<update_endpoint value=\"%s\"/><update_page value=\"https://zubrik.invalid/\"/></settings>",
                 server.Endpoint().c_str());
    ASSERT_EQ(0, std::fclose(file));
    const std::string script = home.Path() + "/notice.zs";
    FILE* f = std::fopen(script.c_str(), "wb");
    ASSERT_NE(nullptr, f);
    std::fprintf(f,
                 "wait 10\nkey down Space\nwait 2\nkey up Space\nwait-state 1 120\n"
                 "wait-substate 8 120\nwait 40\nkey down Return\nwait 2\nkey up Return\nwait-substate 1 120\n"
                 "wait-var update_shown 120 1\nwait-var update_link 0 1\n"
                 "wait-var update_text 0 A new version is available\nwait 60\nscreenshot %s/notice.png\n"
                 "game gl-check\nquit\n",
                 home.Path().c_str());
    ASSERT_EQ(0, std::fclose(f));
    int status = -1;
    const std::string out = KXTest::RunAndCapture(
        {ZUBRIK_GAME, "--script", script, "--fixed-step", "--fps-limit", "120"}, status);
    EXPECT_EQ(0, status) << out;
    EXPECT_NE(std::string::npos, server.Log().find("isuptodate")) << server.Log();
    EXPECT_EQ(0, server.Stop());
}

}  // namespace
