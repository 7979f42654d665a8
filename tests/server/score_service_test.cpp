// The score server's protocol against SQLite and PostgreSQL.
#include "server/score_service.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/foundation/tstring.h"
#include "engine/online/tallow_package.h"
#include "server/score_store.h"
#include "tests/server/postgres_instance.h"
#include "tests/support/temp_home.h"

namespace {

using ZubrikServer::QueryParams;
using ZubrikServer::Reply;
using ZubrikServer::ScoreService;
using ZubrikServer::ScoreStore;

constexpr long long kNow = 1800000000;

std::string Package(const std::string& command, const char* key = "pinecushion") {
    KX::TString out;
    KX::EncodeTallowPackage(command.c_str(), key, out);
    return out.c_str();
}

enum class Backend { SQLite, PostgreSQL };

class ScoreServiceTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        std::string error;
        if (GetParam() == Backend::SQLite) {
            store = ZubrikServer::OpenScoreStore("sqlite:" + home.Path() + "/scores.db", 2, error);
        } else {
            postgres.reset(new ZubrikServerTest::PostgresInstance);
            if (!postgres->Available())
                GTEST_SKIP() << "PostgreSQL cannot start here: " << postgres->Why();
            store = ZubrikServer::OpenScoreStore(postgres->Uri(), 2, error);
        }
        ASSERT_TRUE(store) << error;
        ZubrikServer::ServiceConfig config;
        config.posts_per_minute = 0;
        service.reset(new ScoreService(*store, config));
    }

    Reply Send(const std::string& command, const std::string& address = "10.0.0.1", long long now = kNow) {
        QueryParams params;
        params.emplace("package", Package(command));
        return service->HandleTallowScores(params, address, now);
    }

    KXTest::TempHome home;
    std::unique_ptr<ZubrikServerTest::PostgresInstance> postgres;
    std::unique_ptr<ScoreStore> store;
    std::unique_ptr<ScoreService> service;
};

TEST_P(ScoreServiceTest, RegisterAddAndListTheBestScorePerPlayer) {
    EXPECT_EQ(200, Send("cmd=register&mail=ann%40example.org&name=Ann%20%3Cx%3E&os=Linux&salt=1").status);
    EXPECT_EQ(200, Send("cmd=register&mail=bob@example.org&name=Bob").status);
    // Renaming keeps the player (the address is the identity, any case).
    EXPECT_EQ(200, Send("cmd=register&mail=BOB@example.org&name=Robert").status);
    EXPECT_EQ(200, Send("cmd=add&leaderboard=ZubrikEasy&score=500&mail=ann@example.org&post=a1").status);
    EXPECT_EQ(200, Send("cmd=add&leaderboard=ZubrikEasy&score=900&mail=ann@example.org&post=a2").status);
    EXPECT_EQ(200, Send("cmd=add&leaderboard=ZubrikEasy&score=700&mail=bob@example.org").status);
    EXPECT_EQ(200, Send("cmd=add&leaderboard=ZubrikHard&score=1&mail=bob@example.org").status);
    // The same post again (its acceptance was not heard): stored once.
    EXPECT_EQ(200, Send("cmd=add&leaderboard=ZubrikEasy&score=900&mail=ann@example.org&post=a2").status);
    EXPECT_EQ(4, store->CountScores());

    const Reply list = Send("cmd=xml&leaderboard=ZubrikEasy&start=1&count=25&timerange=1&mail=ann@example.org");
    ASSERT_EQ(200, list.status);
    EXPECT_EQ(
        "<leaderboard><onlinesync/><code value=\"0\"/>"
        "<online_entry value=\"ZubrikEasy\"><rank value=\"1\"/><score value=\"900\"/><date value=\"1800000000\"/>"
        "<name value=\"Ann &lt;x&gt;\"/><own_score/></online_entry>"
        "<online_entry value=\"ZubrikEasy\"><rank value=\"2\"/><score value=\"700\"/><date value=\"1800000000\"/>"
        "<name value=\"Robert\"/></online_entry></leaderboard>",
        list.body);
    EXPECT_EQ(std::string::npos, list.body.find("example.org"));
    const Reply second = Send("cmd=xml&leaderboard=ZubrikEasy&start=2&count=1&timerange=1&mail=");
    EXPECT_NE(std::string::npos, second.body.find("<rank value=\"2\"/><score value=\"700\"/>"));
    EXPECT_EQ(std::string::npos, second.body.find("900"));
    const Reply empty = Send("cmd=xml&leaderboard=ZubrikNormal&start=1&count=25&timerange=1&mail=");
    EXPECT_NE(std::string::npos, empty.body.find("<no_scores_yet/>"));
    // Scores older than a day are outside time range 3.
    const Reply today = Send("cmd=xml&leaderboard=ZubrikEasy&start=1&count=25&timerange=3&mail=", "10.0.0.1",
                             kNow + 2 * 86400);
    EXPECT_NE(std::string::npos, today.body.find("<no_scores_yet/>"));
}

TEST_P(ScoreServiceTest, MalformedRequestsGet400AndChangeNothing) {
    ASSERT_EQ(200, Send("cmd=register&mail=ann@example.org&name=Ann").status);
    const std::string long_name(65, 'x');
    const char* const commands[] = {
        "cmd=register&mail=ann@example.org&name=",
        "cmd=register&mail=ann@example.org&name=%20%20",
        "cmd=register&mail=ann@example.org&name=a%01b",
        "cmd=register&mail=ann@example.org&name=%FF%FE",
        "cmd=register&mail=no-at-sign&name=Ann",
        "cmd=register&mail=a%20b@c&name=Ann",
        "cmd=add&leaderboard=Unknown&score=1&mail=ann@example.org",
        "cmd=add&leaderboard=ZubrikEasy&score=-1&mail=ann@example.org",
        "cmd=add&leaderboard=ZubrikEasy&score=9223372036854775808&mail=ann@example.org",
        "cmd=add&leaderboard=ZubrikEasy&score=12x&mail=ann@example.org",
        "cmd=add&leaderboard=ZubrikEasy&score=&mail=ann@example.org",
        "cmd=add&leaderboard=ZubrikEasy&score=5&mail=nobody@example.org",
        "cmd=add&leaderboard=ZubrikEasy&score=5&mail=ann@example.org&post=not-hex",
        "cmd=add&leaderboard=ZubrikEasy&score=5&score=6&mail=ann@example.org",
        "cmd=add&leaderboard=ZubrikEasy&score=5&mail=ann@example.org%",
        "cmd=xml&leaderboard=ZubrikEasy&start=1&count=26&timerange=1&mail=",
        "cmd=xml&leaderboard=ZubrikEasy&start=0&count=25&timerange=1&mail=",
        "cmd=xml&leaderboard=ZubrikEasy&start=1&count=25&timerange=9&mail=",
        "cmd=drop&leaderboard=ZubrikEasy",
        "",
    };
    for (const char* command : commands)
        EXPECT_EQ(400, Send(command).status) << command;
    EXPECT_EQ(400, Send("cmd=register&mail=ann@example.org&name=" + long_name).status);
    EXPECT_EQ(0, store->CountScores());

    // Packages that are not ours.
    for (const std::string& package :
         {std::string("abc"), std::string("!!!!"), std::string(5000, 'A'), Package("cmd=xml", "other-key"),
          std::string("Y21kPXhtbA")}) {
        QueryParams params;
        params.emplace("package", package);
        EXPECT_EQ(400, service->HandleTallowScores(params, "10.0.0.1", kNow).status) << package.substr(0, 40);
    }
    // A scrambled package with one character changed fails its checksum.
    std::string changed = Package("cmd=add&leaderboard=ZubrikEasy&score=5&mail=ann@example.org");
    changed[10] = changed[10] == 'A' ? 'B' : 'A';
    QueryParams params;
    params.emplace("package", changed);
    EXPECT_EQ(400, service->HandleTallowScores(params, "10.0.0.1", kNow).status);
    EXPECT_EQ(0, store->CountScores());
}

TEST_P(ScoreServiceTest, ShowPageEscapesNamesAndTakesOnlyKnownStyles) {
    ASSERT_EQ(200, Send("cmd=register&mail=eve@example.org&name=%3Cscript%3Ealert(1)%3C%2Fscript%3E").status);
    ASSERT_EQ(200, Send("cmd=add&leaderboard=ZubrikHard&score=31337&mail=eve@example.org").status);
    QueryParams params{{"cmd", "show"}, {"leaderboard", "ZubrikHard"}, {"nav", "1"},
                       {"css", "\"><script>x</script>"}};
    const Reply page = service->HandleTallowScores(params, "10.0.0.1", kNow);
    ASSERT_EQ(200, page.status);
    EXPECT_EQ(0u, page.content_type.find("text/html"));
    EXPECT_EQ(std::string::npos, page.body.find("<script>"));
    EXPECT_NE(std::string::npos, page.body.find("&lt;script&gt;alert(1)&lt;/script&gt;"));
    EXPECT_NE(std::string::npos, page.body.find("31337"));
    EXPECT_EQ(std::string::npos, page.body.find("example.org"));
    EXPECT_NE(std::string::npos, page.body.find("leaderboard=ZubrikEasy"));  // navigation
    QueryParams dark{{"cmd", "show"}, {"leaderboard", "ZubrikHard"}, {"css", "dark"}};
    EXPECT_NE(std::string::npos, service->HandleTallowScores(dark, "10.0.0.1", kNow).body.find("#181818"));
    QueryParams unknown{{"cmd", "show"}, {"leaderboard", "Nope"}};
    EXPECT_EQ(400, service->HandleTallowScores(unknown, "10.0.0.1", kNow).status);
}

TEST_P(ScoreServiceTest, PostsFromManyThreadsAtOnceAreEachStoredOnce) {
    ASSERT_EQ(200, Send("cmd=register&mail=ann@example.org&name=Ann").status);
    constexpr int kThreads = 6, kEach = 20;
    std::atomic<int> accepted(0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                const std::string post = std::to_string(t) + "a" + std::to_string(i);
                if (Send("cmd=add&leaderboard=ZubrikEasy&score=" + std::to_string(i + 1) +
                         "&mail=ann@example.org&post=" + post)
                        .status == 200)
                    ++accepted;
            }
            // Every thread repeats one post whose acceptance was not heard.
            if (Send("cmd=add&leaderboard=ZubrikEasy&score=7&mail=ann@example.org&post=ff").status == 200)
                ++accepted;
            // And a post of a player nobody registered is refused.
            EXPECT_EQ(400, Send("cmd=add&leaderboard=ZubrikEasy&score=7&mail=nobody@example.org").status);
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(kThreads * (kEach + 1), accepted.load());
    EXPECT_EQ(kThreads * kEach + 1, store->CountScores());
}

INSTANTIATE_TEST_SUITE_P(Backends, ScoreServiceTest, ::testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         [](const ::testing::TestParamInfo<Backend>& info) {
                             return info.param == Backend::SQLite ? "SQLite" : "PostgreSQL";
                         });

TEST(ScorePostgresStore, CarriesOnAfterTheDatabaseDroppedItsConnections) {
    ZubrikServerTest::PostgresInstance postgres;
    if (!postgres.Available())
        GTEST_SKIP() << "PostgreSQL cannot start here: " << postgres.Why();
    std::string error;
    std::unique_ptr<ScoreStore> store = ZubrikServer::OpenScoreStore(postgres.Uri(), 2, error);
    ASSERT_TRUE(store) << error;
    ASSERT_TRUE(store->RegisterPlayer("h1", "a1", "Ann", kNow));
    ASSERT_EQ(ZubrikServer::AddOutcome::Stored, store->AddScore("h1", "ZubrikEasy", 10, "a1", kNow));
    // An administrator (or a restart of the database) ends every session of
    // the server.
    PGconn* admin = PQconnectdb(postgres.Uri().c_str());
    ASSERT_EQ(CONNECTION_OK, PQstatus(admin));
    PGresult* r = PQexec(admin,
                         "SELECT pg_terminate_backend(pid) FROM pg_stat_activity"
                         " WHERE pid <> pg_backend_pid() AND datname = current_database()");
    EXPECT_EQ(PGRES_TUPLES_OK, PQresultStatus(r));
    PQclear(r);
    PQfinish(admin);
    // The requests that meet a dropped session fail; their connections are
    // made anew, with their statements, and serve the next ones.
    for (int i = 0; i < 2; ++i)
        store->AddScore("h1", "ZubrikEasy", 20, "b" + std::to_string(i), kNow);
    EXPECT_EQ(ZubrikServer::AddOutcome::Stored, store->AddScore("h1", "ZubrikEasy", 30, "c1", kNow));
    EXPECT_EQ(ZubrikServer::AddOutcome::Stored, store->AddScore("h1", "ZubrikEasy", 40, "c2", kNow));
    std::vector<ZubrikServer::TopRow> rows;
    EXPECT_TRUE(store->TopScores("ZubrikEasy", 0, 0, 25, "h1", rows));
    ASSERT_EQ(1u, rows.size());
    EXPECT_EQ(40, rows[0].score);
}

class ScoreServiceRulesTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        store = ZubrikServer::OpenScoreStore("sqlite:" + home.Path() + "/scores.db", 1, error);
        ASSERT_TRUE(store) << error;
    }
    KXTest::TempHome home;
    std::unique_ptr<ScoreStore> store;
};

TEST_F(ScoreServiceRulesTest, PostsAreRateLimitedPerAddress) {
    ZubrikServer::ServiceConfig config;
    config.posts_per_minute = 3;
    ScoreService service(*store, config);
    auto post = [&](const char* address, long long now) {
        QueryParams p;
        p.emplace("package", Package("cmd=register&mail=ann@example.org&name=Ann"));
        return service.HandleTallowScores(p, address, now).status;
    };
    EXPECT_EQ(200, post("10.0.0.1", kNow));
    EXPECT_EQ(200, post("10.0.0.1", kNow));
    EXPECT_EQ(200, post("10.0.0.1", kNow));
    EXPECT_EQ(429, post("10.0.0.1", kNow));
    EXPECT_EQ(200, post("10.0.0.2", kNow));      // another address has its own allowance
    EXPECT_EQ(200, post("10.0.0.1", kNow + 20));  // one post back every 20 s
    EXPECT_EQ(429, post("10.0.0.1", kNow + 20));
    // Reading the list is never limited.
    QueryParams list;
    list.emplace("package", Package("cmd=xml&leaderboard=ZubrikEasy&start=1&count=25&timerange=1&mail="));
    EXPECT_EQ(200, service.HandleTallowScores(list, "10.0.0.1", kNow + 20).status);
}

TEST_F(ScoreServiceRulesTest, VersionCheckAnswersYesOrNo) {
    ZubrikServer::ServiceConfig config;
    config.latest_version = 7;
    ScoreService service(*store, config);
    const struct {
        const char* name;
        const char* ver;
        int status;
        const char* body;
    } cases[] = {
        {"Zubrik", "6", 200, "No"}, {"Zubrik", "7", 200, "Yes"}, {"Zubrik", "8", 200, "Yes"},
        {"Zubrik", "x", 400, ""},   {"", "7", 400, ""},
    };
    for (const auto& c : cases) {
        QueryParams p{{"name", c.name}, {"ver", c.ver}, {"sys", "Linux"}};
        const Reply r = service.HandleIsUpToDate(p);
        EXPECT_EQ(c.status, r.status) << c.ver;
        if (c.status == 200) {
            EXPECT_EQ(c.body, r.body);
        }
    }
}

TEST_F(ScoreServiceRulesTest, AddressesAreStoredOnlyAsSaltedHashes) {
    const std::string salt = store->Salt();
    EXPECT_EQ(64u, salt.size());
    EXPECT_EQ(ZubrikServer::MailHash(salt, "Ann@Example.org"), ZubrikServer::MailHash(salt, "ann@example.org"));
    EXPECT_NE(ZubrikServer::MailHash(salt, "ann@example.org"), ZubrikServer::MailHash("other", "ann@example.org"));
    ScoreService service(*store, ZubrikServer::ServiceConfig());
    QueryParams p;
    p.emplace("package", Package("cmd=register&mail=ann@example.org&name=Ann"));
    ASSERT_EQ(200, service.HandleTallowScores(p, "10.0.0.1", kNow).status);
    store.reset();  // closes the database and folds the WAL in
    FILE* f = std::fopen((home.Path() + "/scores.db").c_str(), "rb");
    ASSERT_NE(nullptr, f);
    std::string bytes;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes.append(buffer, n);
    std::fclose(f);
    EXPECT_NE(std::string::npos, bytes.find("Ann"));
    EXPECT_EQ(std::string::npos, bytes.find("example.org"));
    // The salt survives reopening, so the player is found again.
    std::string error;
    store = ZubrikServer::OpenScoreStore("sqlite:" + home.Path() + "/scores.db", 1, error);
    ASSERT_TRUE(store);
    EXPECT_EQ(salt, store->Salt());
}

TEST(ScoreServiceCommand, ParsesAndRejects) {
    std::map<std::string, std::string> v;
    ASSERT_TRUE(ScoreService::ParseCommand("cmd=add&name=a%26b+c&empty=&flag", v));
    EXPECT_EQ("add", v["cmd"]);
    EXPECT_EQ("a&b c", v["name"]);
    EXPECT_EQ("", v["empty"]);
    EXPECT_EQ(1u, v.count("flag"));
    for (const char* bad : {"", "&&", "=x", "a=1&a=2", "a=%zz", "a=%00"})
        EXPECT_FALSE(ScoreService::ParseCommand(bad, v)) << bad;
}

}  // namespace
