// The game's client code against the real score server on loopback.
#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <string>
#include <thread>

#include "engine/foundation/settings.h"
#include "engine/online/leaderboards.h"
#include "engine/online/update_check.h"
#include "tests/support/score_server_process.h"
#include "tests/support/temp_home.h"

namespace {

using namespace KX;

class ScoreServiceClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings = Settings::Access();
        Leaderboards::RegisterSettings(settings);
        settings->RegisterValue(g_update_endpoint, "");
        settings->Defaults();
        db = "sqlite:" + home.Path() + "/scores.db";
        server.reset(new KXTest::ScoreServerProcess(ZUBRIK_SCORE_SERVER, home.Path()));
    }
    void TearDown() override {
        if (HasFailure())
            std::cerr << "server log:\n" << server->Log();
        server.reset();
        settings->Defaults();
    }

    std::unique_ptr<Leaderboards> MakeBoards() {
        std::unique_ptr<Leaderboards> b(new Leaderboards(settings));
        b->RegisterTable(0, "Easy", "ZubrikEasy", Leaderboard_Signed64, 64);
        b->RegisterTable(1, "Normal", "ZubrikNormal", Leaderboard_Signed64, 64);
        return b;
    }

    long long StoredScores() {
        int status = -1;
        const std::string out = KXTest::RunAndCapture({ZUBRIK_SCORE_SERVER, "--db", db, "--count-scores"}, status);
        return status == 0 ? std::stoll(out) : -1;
    }

    // Runs frames (Update) until `done` or 10 s.
    template <typename Done>
    bool Frames(Leaderboards& b, Done done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) {
            b.Update();
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    KXTest::TempHome home;
    Settings* settings = nullptr;
    std::string db;
    std::unique_ptr<KXTest::ScoreServerProcess> server;
};

TEST_F(ScoreServiceClientTest, RegistersPostsAndReadsTheOnlineTable) {
    ASSERT_TRUE(server->Start({"--db", db}));
    settings->Set(g_online_endpoint, server->Endpoint().c_str());
    std::unique_ptr<Leaderboards> b = MakeBoards();
    b->SetOnlinePlayerName("Ann <the \"best\">", "ann@example.org");
    EXPECT_TRUE(b->IsConnectedToOnlineService());
    Leaderboard_Score s{4200, kScoreDateNone};
    b->EnterScore(0, s, nullptr, false);
    Leaderboard_Score t{1300, kScoreDateNone};
    b->EnterScore(0, t, nullptr, false);
    ASSERT_TRUE(b->Flush(10.0));
    EXPECT_TRUE(b->IsConnectedToOnlineService());
    EXPECT_TRUE(b->QueuedPosts().empty());
    EXPECT_EQ(2, StoredScores());
    // The same login again sends nothing.
    b->SetOnlinePlayerName(b->player_name.c_str(), "ann@example.org");
    ASSERT_TRUE(b->Flush(10.0));
    const std::string after_login = server->Log();
    size_t registrations = 0;
    for (size_t at = after_login.find("\"register\""); at != std::string::npos;
         at = after_login.find("\"register\"", at + 1))
        ++registrations;
    EXPECT_EQ(1u, registrations);

    // Another player registers and posts a better score.
    std::unique_ptr<Leaderboards> other = MakeBoards();
    other->SetOnlinePlayerName("Bob", "bob@example.org");
    Leaderboard_Score u{9000, kScoreDateNone};
    other->EnterScore(0, u, nullptr, false);
    ASSERT_TRUE(other->Flush(10.0));
    other.reset();

    b->SetLeaderboardMode(1);
    Leaderboard_Table* table = b->GetTableByID(0);
    EXPECT_EQ(nullptr, table->GetEntryByRank(1, false));  // on its way
    EXPECT_TRUE(table->IsOnlineListLoading());
    ASSERT_TRUE(Frames(*b, [&] { return table->GetEntryByRank(1, false) != nullptr; }));
    EXPECT_FALSE(table->IsOnlineListLoading());
    ASSERT_EQ(2u, table->online_entries.Count());  // best score per player
    EXPECT_STREQ("Bob", table->GetEntryByRank(1, false)->name.c_str());
    EXPECT_EQ(9000u, table->GetEntryByRank(1, false)->score);
    const Leaderboard_TableEntry* own = table->GetEntryByRank(2, false);
    EXPECT_STREQ("Ann <the  best >", own->name.c_str());  // quotes made spaces at login
    EXPECT_EQ(4200u, own->score);
    EXPECT_TRUE(own->own_score);

    // A table without scores shows the placeholder line.
    Leaderboard_Table* normal = b->GetTableByID(1);
    ASSERT_TRUE(Frames(*b, [&] { return normal->GetEntryByRank(1, false) != nullptr; }));
    EXPECT_TRUE(normal->GetEntryByRank(1, false)->no_scores_yet);

    // The access log names commands, never the player.
    const std::string log = server->Log();
    EXPECT_NE(std::string::npos, log.find("\"cmd\":\"add\""));
    EXPECT_EQ(std::string::npos, log.find("ann@"));
    EXPECT_EQ(std::string::npos, log.find("Ann"));
    EXPECT_EQ(0, server->Stop());
}

TEST_F(ScoreServiceClientTest, AFailedPostSurvivesARestartAndArrivesOnce) {
    // The server's port, known before it runs: start it once, stop it.
    ASSERT_TRUE(server->Start({"--db", db}));
    const int port = server->Port();
    settings->Set(g_online_endpoint, server->Endpoint().c_str());
    settings->Set(g_online_timeout, "1");
    {
        std::unique_ptr<Leaderboards> b = MakeBoards();
        b->SetOnlinePlayerName("Ann", "ann@example.org");
        ASSERT_TRUE(b->Flush(10.0));
        ASSERT_TRUE(b->IsConnectedToOnlineService());
        EXPECT_EQ(0, server->Stop());

        Leaderboard_Score s{777, kScoreDateNone};
        b->EnterScore(0, s, nullptr, false);
        ASSERT_TRUE(b->Flush(10.0));
        ASSERT_EQ(1u, b->QueuedPosts().size());  // the service did not answer
        EXPECT_TRUE(b->IsConnectedToOnlineService());
        b->SaveFile();  // the game quits
    }
    // Next start of the game; the service answers again.
    ASSERT_TRUE(server->Start({"--db", db}, port));
    std::unique_ptr<Leaderboards> b = MakeBoards();
    b->LoadFile();
    ASSERT_EQ(1u, b->QueuedPosts().size());
    ASSERT_TRUE(b->Flush(10.0));
    EXPECT_TRUE(b->QueuedPosts().empty());
    EXPECT_EQ(1, StoredScores());
    // Saved without the post, and nothing is sent again.
    std::unique_ptr<Leaderboards> again = MakeBoards();
    again->LoadFile();
    EXPECT_TRUE(again->QueuedPosts().empty());
    ASSERT_TRUE(again->Flush(10.0));
    EXPECT_EQ(1, StoredScores());
}

TEST_F(ScoreServiceClientTest, ARefusedRegistrationLogsOut) {
    ASSERT_TRUE(server->Start({"--db", db}));
    settings->Set(g_online_endpoint, server->Endpoint().c_str());
    std::unique_ptr<Leaderboards> b = MakeBoards();
    b->SetOnlinePlayerName("Ann", "not-an-address");
    EXPECT_STREQ("not-an-address", settings->Get(g_online_score_mail).c_str());
    ASSERT_TRUE(b->Flush(10.0));
    EXPECT_FALSE(b->IsConnectedToOnlineService());
    EXPECT_TRUE(settings->Get(g_online_score_mail).IsEmpty());
    // A wrong request key: nothing the server can read.
    settings->Set(g_online_request_key, "wrong");
    b->SetOnlinePlayerName("Ann", "ann@example.org");
    ASSERT_TRUE(b->Flush(10.0));
    EXPECT_FALSE(b->IsConnectedToOnlineService());
}

TEST_F(ScoreServiceClientTest, UpdateCheckAsksOncePerDay) {
    ASSERT_TRUE(server->Start({"--db", db, "--latest-version", "5"}));
    UpdaterInterface updater(settings);
    EXPECT_FALSE(updater.AllowUpdateCheck());  // no service configured
    settings->Set(g_update_endpoint, server->Endpoint().c_str());
    EXPECT_TRUE(updater.AllowUpdateCheck());
    // The program's version (version.xml) is newer than the server's latest:
    // up to date, nothing noted, and the day is recorded.
    EXPECT_TRUE(updater.IsUpToDateQuick());
    EXPECT_EQ(UpdaterInterface::GetDateAsUInt(),
              static_cast<u32>(std::stoul(settings->Get("lastupdatecheck").c_str())));
    EXPECT_FALSE(updater.AllowUpdateCheck());
    u32 newer = 0;
    EXPECT_FALSE(updater.NewerVersion(newer));
    // A newer release on the server: the next day's check notes it.
    ASSERT_EQ(0, server->Stop());
    EXPECT_NE(std::string::npos, server->Log().find("isuptodate"));  // complete once stopped
    ASSERT_TRUE(server->Start({"--db", db, "--latest-version", "100000"}));
    settings->Set(g_update_endpoint, server->Endpoint().c_str());
    settings->Set("lastupdatecheck", "0");
    ASSERT_TRUE(updater.AllowUpdateCheck());
    EXPECT_FALSE(updater.IsUpToDateQuick());
    EXPECT_TRUE(updater.NewerVersion(newer));
    EXPECT_EQ(0u, newer);  // the server says "No" and names no version
    EXPECT_FALSE(updater.TriggerUpdate());
    // The day after the last day of a leap year has the same number.
    EXPECT_EQ(UpdaterInterface::DayNumber(100, 365), UpdaterInterface::DayNumber(101, 0));
    EXPECT_LT(UpdaterInterface::DayNumber(101, 0), UpdaterInterface::DayNumber(101, 1));
}

}  // namespace
