// The score server's protocol against SQLite and PostgreSQL.
#include "server/score_service.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <atomic>
#include <functional>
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

// This is the clock, in seconds, given as `now` to every request unless a test passes another.
// Stored dates in the expected replies derive from it, e.g. a post at kNow + 10 is listed with
// date 1800000010.
constexpr long long kNow = 1800000000;

// This scrambles the query text with EncodeTallowPackage under `key`, as the game would send it.
// Only packages under the default key are answered; one made with "other-key" is refused with 400
// below.
std::string Package(const std::string& command, const char* key = "pinecushion") {
    KX::TString out;
    KX::EncodeTallowPackage(command.c_str(), key, out);
    return out.c_str();
}

// Runs `sql` on a SQLite file directly; false with the reason in `error`.
bool SqliteExec(const std::string& path, const std::string& sql, std::string& error) {
    // sqlite3_open creates a missing file, so this both makes and fills a database. The && skips
    // the statements when opening fails. A null handle means nothing could be allocated, and
    // closing a null handle does nothing.
    sqlite3* db = nullptr;
    bool ok = sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
              sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!ok)
        error = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close(db);
    return ok;
}

// Runs `sql` on a PostgreSQL database directly.
bool PostgresExec(const std::string& uri, const std::string& sql, std::string& error) {
    // Each call opens its own connection. All statements in `sql` go in one PQexec, and only the
    // last result's status is checked: COMMAND_OK for CREATE and INSERT, TUPLES_OK for a query.
    PGconn* c = PQconnectdb(uri.c_str());
    PGresult* r = PQexec(c, sql.c_str());
    const ExecStatusType status = PQresultStatus(r);
    const bool ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
    if (!ok)
        error = PQerrorMessage(c);
    PQclear(r);
    PQfinish(c);
    return ok;
}

// The tables as the server's first version made them, with the salt
// "oldsalt", Ann and Bob, and five scores.
const char* const kFirstVersionSqlite =
    "CREATE TABLE meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);"
    "CREATE TABLE players (id INTEGER PRIMARY KEY, mail_hash TEXT NOT NULL UNIQUE,"
    " name TEXT NOT NULL, created INTEGER NOT NULL);"
    "CREATE TABLE scores (id INTEGER PRIMARY KEY, player_id INTEGER NOT NULL REFERENCES players(id),"
    " board TEXT NOT NULL, score INTEGER NOT NULL, created INTEGER NOT NULL, post_id TEXT,"
    " UNIQUE (player_id, post_id));"
    "CREATE INDEX scores_by_board ON scores (board, player_id, score);";
// This is the same schema in PostgreSQL types: BIGSERIAL ids, and BIGINT for scores and times.
const char* const kFirstVersionPostgres =
    "CREATE TABLE meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);"
    "CREATE TABLE players (id BIGSERIAL PRIMARY KEY, mail_hash TEXT NOT NULL UNIQUE,"
    " name TEXT NOT NULL, created BIGINT NOT NULL);"
    "CREATE TABLE scores (id BIGSERIAL PRIMARY KEY, player_id BIGINT NOT NULL REFERENCES players(id),"
    " board TEXT NOT NULL, score BIGINT NOT NULL, created BIGINT NOT NULL, post_id TEXT,"
    " UNIQUE (player_id, post_id));"
    "CREATE INDEX scores_by_board ON scores (board, player_id, score);";

// The players' hashes use the same "oldsalt" that the meta row holds, so a store opened on these
// rows finds them. Ann, id 1, has two equal 900s dated 1799990100 and 1799990200. The list later
// shows the earlier date, so the first time a score was reached is what counts.
std::string FirstVersionRows() {
    const std::string ann = ZubrikServer::MailHash("oldsalt", "ann@example.org");
    const std::string bob = ZubrikServer::MailHash("oldsalt", "bob@example.org");
    return "INSERT INTO meta (key, value) VALUES ('salt', 'oldsalt');"
           "INSERT INTO players (mail_hash, name, created) VALUES ('" + ann + "', 'Ann', 1), ('" + bob + "', 'Bob', 1);"
           "INSERT INTO scores (player_id, board, score, created, post_id) VALUES"
           " (1, 'ZubrikEasy', 500, 1799990000, 'a1'), (1, 'ZubrikEasy', 900, 1799990100, 'a2'),"
           " (1, 'ZubrikEasy', 900, 1799990200, 'a3'), (2, 'ZubrikEasy', 700, 1799990000, NULL),"
           " (2, 'ZubrikHard', 1, 1799990000, NULL);";
}

// Each TEST_P of the fixture runs once per value, as named in the instantiation at the end.
enum class Backend { SQLite, PostgreSQL };

class ScoreServiceTest : public ::testing::TestWithParam<Backend> {
protected:
    // A fresh SQLite file or a fresh PostgreSQL instance is made per test, so no test sees
    // another's rows. posts_per_minute is 0, and tests below still expect every allowed post to
    // pass, e.g. 126 in the thread test.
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
        // An ASSERT failing in SetUp also keeps the body from running, so the body may dereference
        // store and service freely.
        ASSERT_TRUE(store) << error;
        ZubrikServer::ServiceConfig config;
        config.posts_per_minute = 0;
        service.reset(new ScoreService(*store, config));
    }

    // One game request: the command is scrambled into the "package" parameter, as if from
    // `address` at `now`.
    Reply Send(const std::string& command, const std::string& address = "10.0.0.1", long long now = kNow) {
        QueryParams params;
        params.emplace("package", Package(command));
        return service->HandleTallowScores(params, address, now);
    }

    // A database of the first version beside the fixture's; its "sqlite:"
    // spec or URI.
    std::string MakeFirstVersionDatabase() {
        // This builds the first version's tables and rows directly, not through a store, so
        // opening it exercises the upgrade of an existing database.
        std::string error;
        if (GetParam() == Backend::SQLite) {
            const std::string path = home.Path() + "/old.db";
            EXPECT_TRUE(SqliteExec(path, kFirstVersionSqlite + FirstVersionRows(), error)) << error;
            return "sqlite:" + path;
        }
        // The old database is a second database, "old", on the fixture's server.
        EXPECT_TRUE(PostgresExec(postgres->Uri(), "CREATE DATABASE old", error)) << error;
        std::string uri = postgres->Uri();
        // The URI must name the "postgres" database followed by a query part. The 10 characters of
        // "/postgres?" are replaced so the schema lands in "old".
        uri.replace(uri.find("/postgres?"), 10, "/old?");
        EXPECT_TRUE(PostgresExec(uri, kFirstVersionPostgres + FirstVersionRows(), error)) << error;
        return uri;
    }

    // Members are destroyed in reverse order. The service goes first, then the store, then the
    // PostgreSQL instance the store connects to.
    KXTest::TempHome home;
    std::unique_ptr<ZubrikServerTest::PostgresInstance> postgres;
    std::unique_ptr<ScoreStore> store;
    std::unique_ptr<ScoreService> service;
};

TEST_P(ScoreServiceTest, RegisterAddAndListTheBestScorePerPlayer) {
    // Percent escapes are decoded before checking, and unknown keys such as os and salt do not
    // cause a refusal. The decoded name holds angle brackets, which the list later shows escaped.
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
    // Four rows: the repeated post a2 was answered 200 but not stored again.
    EXPECT_EQ(4, store->CountScores());

    // Each player appears once with their best: Ann at 900 and Bob, under his new name, at 700.
    // Ann's own row carries own_score because her address is given, and no address ever appears in
    // the reply.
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
    // start counts from 1, so start 2 with count 1 gives only the second rank. An empty mail marks
    // no row as own.
    const Reply second = Send("cmd=xml&leaderboard=ZubrikEasy&start=2&count=1&timerange=1&mail=");
    EXPECT_NE(std::string::npos, second.body.find("<rank value=\"2\"/><score value=\"700\"/>"));
    EXPECT_EQ(std::string::npos, second.body.find("900"));
    // A known board with no rows answers with no_scores_yet rather than an error.
    const Reply empty = Send("cmd=xml&leaderboard=ZubrikNormal&start=1&count=25&timerange=1&mail=");
    EXPECT_NE(std::string::npos, empty.body.find("<no_scores_yet/>"));
    // Scores older than a day are outside time range 3.
    const Reply today = Send("cmd=xml&leaderboard=ZubrikEasy&start=1&count=25&timerange=3&mail=", "10.0.0.1",
                             kNow + 2 * 86400);
    EXPECT_NE(std::string::npos, today.body.find("<no_scores_yet/>"));
}

// Ann is registered first, so the refusals below come from the bad field, not from an unknown
// player.
TEST_P(ScoreServiceTest, MalformedRequestsGet400AndChangeNothing) {
    ASSERT_EQ(200, Send("cmd=register&mail=ann@example.org&name=Ann").status);
    // This 65-character name is refused below.
    const std::string long_name(65, 'x');
    const char* const commands[] = {
        "cmd=register&mail=ann@example.org&name=",
        "cmd=register&mail=ann@example.org&name=%20%20",
        "cmd=register&mail=ann@example.org&name=a%01b",
        "cmd=register&mail=ann@example.org&name=%FF%FE",
        // Text that would be served as invalid UTF-8 or turn a page around:
        "cmd=register&mail=ann@example.org&name=a%ED%A0%80b",      // an encoded surrogate
        "cmd=register&mail=ann@example.org&name=a%ED%BF%BFb",      // the last surrogate
        "cmd=register&mail=ann@example.org&name=a%C2%85b",         // a C1 control (NEL)
        "cmd=register&mail=ann@example.org&name=a%C2%9Fb",         // the last C1 control
        "cmd=register&mail=ann@example.org&name=%E2%80%AEnnA",     // U+202E, right-to-left override
        "cmd=register&mail=ann@example.org&name=a%E2%81%A6b",      // U+2066, an isolate
        "cmd=register&mail=ann@example.org&name=a%E2%80%8Fb",      // U+200F, a direction mark
        "cmd=register&mail=ann@example.org&name=a%C0%AFb",         // an overlong "/"
        "cmd=register&mail=ann@example.org&name=a%E0%80%AFb",      // an overlong "/" in three bytes
        "cmd=register&mail=ann@example.org&name=a%F4%90%80%80b",   // beyond U+10FFFF
        "cmd=register&mail=ann@example.org&name=a%E2%82",          // cut short
        "cmd=register&mail=ann@example.org&name=a%EF%BF%BFb",      // a non-character
        "cmd=register&mail=ann%E2%80%AE@example.org&name=Ann",     // in the address too
        "cmd=register&mail=ann@example.org&name=Ann&secret=",
        "cmd=register&mail=ann@example.org&name=Ann&secret=0123456789ABCDEF0123456789abcdef",
        "cmd=register&mail=ann@example.org&name=Ann&secret=0123456789abcdef0123456789abcde",
        "cmd=register&mail=ann@example.org&name=Ann&secret=0123456789abcdef0123456789abcdeg",
        "cmd=add&leaderboard=ZubrikEasy&score=5&mail=ann@example.org&secret=xyz",
        "cmd=xml&leaderboard=ZubrikEasy&start=1&count=25&timerange=1&mail=ann@example.org&secret=1",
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
    // Each must be refused; the command is printed with any failure.
    for (const char* command : commands)
        EXPECT_EQ(400, Send(command).status) << command;
    EXPECT_EQ(400, Send("cmd=register&mail=ann@example.org&name=" + long_name).status);
    // Not one of the add lines stored a row, including those for Ann's registered address.
    EXPECT_EQ(0, store->CountScores());
    // Names in any script pass, and so do joiners and marks that shape them.
    for (const char* name :
         {"Zo%C3%AB", "%E6%97%A5%E6%9C%AC", "%F0%9F%98%80", "a%E2%80%8Db", "%D7%A9%D7%9C%D7%95%D7%9D"})
        EXPECT_EQ(200, Send(std::string("cmd=register&mail=ann@example.org&name=") + name).status) << name;

    // Packages that are not ours.
    for (const std::string& package :
         {std::string("abc"), std::string("!!!!"), std::string(5000, 'A'), Package("cmd=xml", "other-key"),
          std::string("Y21kPXhtbA")}) {
        // Each package is refused with 400 before any command runs. The substr keeps the
        // 5000-character one short in a failure report.
        QueryParams params;
        params.emplace("package", package);
        EXPECT_EQ(400, service->HandleTallowScores(params, "10.0.0.1", kNow).status) << package.substr(0, 40);
    }
    // A scrambled package with one character changed fails its checksum.
    std::string changed = Package("cmd=add&leaderboard=ZubrikEasy&score=5&mail=ann@example.org");
    // Character 10 becomes 'A', or 'B' if it already was 'A', so it always differs from the
    // original.
    changed[10] = changed[10] == 'A' ? 'B' : 'A';
    QueryParams params;
    params.emplace("package", changed);
    EXPECT_EQ(400, service->HandleTallowScores(params, "10.0.0.1", kNow).status);
    // The changed add package stored nothing.
    EXPECT_EQ(0, store->CountScores());
}

TEST_P(ScoreServiceTest, ShowPageEscapesNamesAndTakesOnlyKnownStyles) {
    // The name is markup. The page must show it as escaped text and never as a tag.
    ASSERT_EQ(200, Send("cmd=register&mail=eve@example.org&name=%3Cscript%3Ealert(1)%3C%2Fscript%3E").status);
    ASSERT_EQ(200, Send("cmd=add&leaderboard=ZubrikHard&score=31337&mail=eve@example.org").status);
    // css holds markup. Only known style names are taken, so none of it may appear on the page.
    QueryParams params{{"cmd", "show"}, {"leaderboard", "ZubrikHard"}, {"nav", "1"},
                       {"css", "\"><script>x</script>"}};
    const Reply page = service->HandleTallowScores(params, "10.0.0.1", kNow);
    ASSERT_EQ(200, page.status);
    // find returning 0 means the content type starts with text/html; a charset may follow.
    EXPECT_EQ(0u, page.content_type.find("text/html"));
    EXPECT_EQ(std::string::npos, page.body.find("<script>"));
    EXPECT_NE(std::string::npos, page.body.find("&lt;script&gt;alert(1)&lt;/script&gt;"));
    EXPECT_NE(std::string::npos, page.body.find("31337"));
    // The page, like the XML list, shows names and scores but never the address.
    EXPECT_EQ(std::string::npos, page.body.find("example.org"));
    // The page links to the other boards, here Easy, through the nav parameter.
    EXPECT_NE(std::string::npos, page.body.find("leaderboard=ZubrikEasy"));  // navigation
    // Tables are titled and linked by the names players know.
    EXPECT_NE(std::string::npos, page.body.find("<title>Zubrik high scores: Hard</title>"));
    // The internal board name never shows as link text; only the short title does.
    EXPECT_EQ(std::string::npos, page.body.find(">ZubrikHard<"));
    for (const char* title : {"Easy", "Normal", "Hard"})
        EXPECT_NE(std::string::npos, page.body.find(std::string("nav=1\">") + title + "</a>")) << title;
    // The root page leads to the three tables.
    const Reply index = service->HandleIndex();
    EXPECT_EQ(200, index.status);
    EXPECT_EQ(0u, index.content_type.find("text/html"));
    const char* const boards[][2] = {{"ZubrikEasy", "Easy"}, {"ZubrikNormal", "Normal"}, {"ZubrikHard", "Hard"}};
    for (const auto& board : boards) {
        EXPECT_NE(std::string::npos,
                  index.body.find(std::string("href=\"tallowscores.php?cmd=show&amp;leaderboard=") + board[0]));
        EXPECT_NE(std::string::npos, index.body.find(std::string("nav=1\">") + board[1] + "</a>"));
    }
    QueryParams dark{{"cmd", "show"}, {"leaderboard", "ZubrikHard"}, {"css", "dark"}};
    // "dark" is a known style, and its page carries the colour #181818.
    EXPECT_NE(std::string::npos, service->HandleTallowScores(dark, "10.0.0.1", kNow).body.find("#181818"));
    QueryParams unknown{{"cmd", "show"}, {"leaderboard", "Nope"}};
    // An unknown board is refused for the page as well as for the list.
    EXPECT_EQ(400, service->HandleTallowScores(unknown, "10.0.0.1", kNow).status);
}

TEST_P(ScoreServiceTest, PostsFromManyThreadsAtOnceAreEachStoredOnce) {
    ASSERT_EQ(200, Send("cmd=register&mail=ann@example.org&name=Ann").status);
    // Post ids are the thread number, "a", then the index, e.g. "3a17". They are made only of hex
    // digits, which the post check requires, and they are distinct across the six threads.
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
    // Accepted: 6 × (20 + 1) = 126 answers. Stored: 6 × 20 + 1 = 121 rows, the repeated post
    // counted once.
    EXPECT_EQ(kThreads * (kEach + 1), accepted.load());
    EXPECT_EQ(kThreads * kEach + 1, store->CountScores());
}

TEST_P(ScoreServiceTest, ASecretKeepsAPlayerFromEveryoneWhoKnowsOnlyTheAddress) {
    const std::string a = "&secret=0123456789abcdef0123456789abcdef";
    const std::string b = "&secret=fedcba9876543210fedcba9876543210";
    // c is never registered, so it names no player.
    const std::string c = "&secret=00000000000000000000000000000000";
    const struct {
        std::string command;
        int status;
    } steps[] = {
        {"cmd=register&mail=ann@example.org&name=Ann" + a, 200},
        // Another secret, or none, for the same address: other players.
        {"cmd=register&mail=ANN@example.org&name=Mallory" + b, 200},
        {"cmd=register&mail=ann@example.org&name=Old", 200},
        {"cmd=add&leaderboard=ZubrikEasy&score=100&mail=ann@example.org" + a, 200},
        {"cmd=add&leaderboard=ZubrikEasy&score=50&mail=ann@example.org" + b, 200},
        {"cmd=add&leaderboard=ZubrikEasy&score=10&mail=ann@example.org", 200},
        // A secret nobody registered reaches nobody.
        {"cmd=add&leaderboard=ZubrikEasy&score=999&mail=ann@example.org" + c, 400},
        // Only the pair renames its player.
        {"cmd=register&mail=ann@example.org&name=Annie" + a, 200},
        // A secret player is never reached without its secret: a new one is
        // made for a secret-less register only when no old player exists.
        {"cmd=register&mail=cid@example.org&name=Cid" + a, 200},
        {"cmd=add&leaderboard=ZubrikEasy&score=5&mail=cid@example.org", 400},
        {"cmd=register&mail=cid@example.org&name=Impostor", 200},
        {"cmd=add&leaderboard=ZubrikEasy&score=1&mail=cid@example.org", 200},
    };
    // The steps run in order, and each relies on the players the earlier ones made.
    for (const auto& step : steps)
        EXPECT_EQ(step.status, Send(step.command).status) << step.command;
    const Reply list = Send("cmd=xml&leaderboard=ZubrikEasy&start=1&count=25&timerange=1&mail=");
    // The name is searched only after the 100 score, so Annie must be the name on that row. The
    // secret register step renamed only the secret player.
    const size_t annie = list.body.find("<score value=\"100\"/>");
    ASSERT_NE(std::string::npos, annie);
    EXPECT_NE(std::string::npos, list.body.find("<name value=\"Annie\"/>", annie));
    for (const char* row : {"<score value=\"50\"/><date value=\"1800000000\"/><name value=\"Mallory\"/>",
                            "<score value=\"10\"/><date value=\"1800000000\"/><name value=\"Old\"/>",
                            "<score value=\"1\"/><date value=\"1800000000\"/><name value=\"Impostor\"/>"})
        EXPECT_NE(std::string::npos, list.body.find(row)) << row;
    // Cid's secret player never posted, so only Impostor's row appears for that address.
    EXPECT_EQ(std::string::npos, list.body.find("Cid"));
    // Four rows: 100, 50, 10 and 1. The 999 and 5 were refused and stored nothing.
    EXPECT_EQ(4, store->CountScores());
    // Own rows: the pair's alone with the secret, every row of the address
    // without it.
    auto own_rows = [&](const std::string& extra) {
        const std::string body =
            Send("cmd=xml&leaderboard=ZubrikEasy&start=1&count=25&timerange=1&mail=ann@example.org" + extra).body;
        int n = 0;
        // This counts own_score marks by searching again one character past each hit.
        for (size_t at = body.find("<own_score/>"); at != std::string::npos; at = body.find("<own_score/>", at + 1))
            ++n;
        return n;
    };
    // With secret a, only Annie's row is own. Without a secret, all three players of the address
    // count: Annie, Mallory and Old.
    EXPECT_EQ(1, own_rows(a));
    EXPECT_EQ(3, own_rows(""));
}

TEST_P(ScoreServiceTest, ListsRankBestScoresFirstAndEqualOnesByWhoReachedThemFirst) {
    for (const char* name : {"ann", "bob", "cid"})
        ASSERT_EQ(200, Send(std::string("cmd=register&mail=") + name + "@example.org&name=" + name).status);
    const struct {
        const char* player;
        int score;
        int at;  // seconds after kNow
    } posts[] = {
        {"ann", 100, 0}, {"bob", 300, 10}, {"cid", 300, 20}, {"ann", 300, 30},
        {"bob", 200, 40},  // lower: Bob keeps his best and its date
        {"cid", 300, 50},  // equal: Cid keeps the date he first reached it
    };
    for (const auto& p : posts)
        ASSERT_EQ(200, Send(std::string("cmd=add&leaderboard=ZubrikNormal&score=") + std::to_string(p.score) +
                                "&mail=" + p.player + "@example.org",
                            "10.0.0.1", kNow + p.at)
                           .status);
    const std::string body = Send("cmd=xml&leaderboard=ZubrikNormal&start=1&count=25&timerange=1&mail=").body;
    const char* const expected[] = {
        "<rank value=\"1\"/><score value=\"300\"/><date value=\"1800000010\"/><name value=\"bob\"/>",
        "<rank value=\"2\"/><score value=\"300\"/><date value=\"1800000020\"/><name value=\"cid\"/>",
        "<rank value=\"3\"/><score value=\"300\"/><date value=\"1800000030\"/><name value=\"ann\"/>"};
    for (const char* row : expected)
        EXPECT_NE(std::string::npos, body.find(row)) << row << "\n" << body;
    // There are three players, so there is no fourth rank, although six posts were made.
    EXPECT_EQ(std::string::npos, body.find("<rank value=\"4\"/>"));
}

TEST_P(ScoreServiceTest, DayAndWeekListsAreCopiesAtMostTwoSecondsOld) {
    ASSERT_EQ(200, Send("cmd=register&mail=ann@example.org&name=Ann").status);
    ASSERT_EQ(200, Send("cmd=add&leaderboard=ZubrikEasy&score=10&mail=ann@example.org").status);
    // This reads the first listed score. 14 is the length of the text `<score value="`, so atoll
    // starts at the digits. It also checks the own mark, and returns -1 when no score is listed.
    auto best = [&](const char* range, long long now) {
        const std::string body = Send(std::string("cmd=xml&leaderboard=ZubrikEasy&start=1&count=25&timerange=") +
                                          range + "&mail=ann@example.org",
                                      "10.0.0.1", now)
                                     .body;
        const size_t at = body.find("<score value=\"");
        EXPECT_NE(std::string::npos, body.find("<own_score/>")) << body;
        return at == std::string::npos ? -1 : std::atoll(body.c_str() + at + 14);
    };
    // These reads at kNow make the copies for ranges 2 and 3, which hold 10.
    for (const char* range : {"2", "3"})
        EXPECT_EQ(10, best(range, kNow)) << range;
    ASSERT_EQ(200, Send("cmd=add&leaderboard=ZubrikEasy&score=20&mail=ann@example.org").status);
    const struct {
        const char* range;
        long long now;
        long long best;
    } reads[] = {
        {"1", kNow, 20},      // all time: always the stored best
        {"3", kNow + 1, 10},  // the day's copy, one second old
        {"2", kNow + 1, 10},
        {"3", kNow + 2, 20},  // made again
        {"2", kNow + 2, 20},
    };
    for (const auto& r : reads)
        EXPECT_EQ(r.best, best(r.range, r.now)) << r.range << " at +" << r.now - kNow;
}

TEST_P(ScoreServiceTest, DatabasesOfTheFirstVersionKeepEveryRowAndServeOldAndNewGames) {
    const std::string spec = MakeFirstVersionDatabase();
    // The database is opened twice. The second opening must see the first's added Hard score, 5 +
    // 1 rows, so the upgraded tables persist.
    for (int opening = 0; opening < 2; ++opening) {
        std::string error;
        std::unique_ptr<ScoreStore> old = ZubrikServer::OpenScoreStore(spec, 1, error);
        ASSERT_TRUE(old) << error;
        // The old salt is kept, so the stored hashes still match the addresses games send.
        EXPECT_EQ("oldsalt", old->Salt());
        EXPECT_EQ(5 + opening, old->CountScores());
        ZubrikServer::ServiceConfig config;
        config.posts_per_minute = 0;
        ScoreService kept(*old, config);
        auto send = [&](const std::string& command) {
            QueryParams params;
            params.emplace("package", Package(command));
            return kept.HandleTallowScores(params, "10.0.0.1", kNow);
        };
        const Reply list = send("cmd=xml&leaderboard=ZubrikEasy&start=1&count=25&timerange=1&mail=ann@example.org");
        // Ann's best of 900 carries the earlier of her two equal dates.
        EXPECT_NE(std::string::npos, list.body.find("<rank value=\"1\"/><score value=\"900\"/>"
                                                     "<date value=\"1799990100\"/><name value=\"Ann\"/><own_score/>"))
            << list.body;
        EXPECT_NE(std::string::npos, list.body.find("<rank value=\"2\"/><score value=\"700\"/>"
                                                     "<date value=\"1799990000\"/><name value=\"Bob\"/>"
                                                     "</online_entry>"));
        if (opening == 0) {
            // An old game still reaches its player; a new one with a secret
            // makes its own.
            EXPECT_EQ(200, send("cmd=add&leaderboard=ZubrikHard&score=3&mail=bob@example.org").status);
            EXPECT_EQ(200,
                      send("cmd=register&mail=bob@example.org&name=Bobby&secret=0123456789abcdef0123456789abcdef")
                          .status);
        }
        const Reply hard = send("cmd=xml&leaderboard=ZubrikHard&start=1&count=25&timerange=1&mail=");
        EXPECT_NE(std::string::npos,
                  hard.body.find("<score value=\"3\"/><date value=\"1800000000\"/><name value=\"Bob\"/>"))
            << hard.body;
    }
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
    // The store is used directly here, without the service, so no package or address checks apply.
    ASSERT_TRUE(store->RegisterPlayer("h1", "a1", "Ann", kNow));
    ASSERT_EQ(ZubrikServer::AddOutcome::Stored, store->AddScore("h1", "ZubrikEasy", 10, "a1", kNow));
    // An administrator (or a restart of the database) ends every session of
    // the server.
    PGconn* admin = PQconnectdb(postgres.Uri().c_str());
    ASSERT_EQ(CONNECTION_OK, PQstatus(admin));
    // This ends every other session on the test database, which means the store's, and keeps the
    // admin's own.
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
    // Only one player exists, so one row comes back. Its 40 beats any of the unchecked 20s that
    // were stored.
    EXPECT_TRUE(store->TopScores("ZubrikEasy", 0, 0, 25, rows));
    ASSERT_EQ(1u, rows.size());
    EXPECT_EQ(40, rows[0].score);
}

// This fixture uses SQLite only and makes no service, so each test sets its own config.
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

TEST_F(ScoreServiceRulesTest, PostsAndListsAreRateLimitedPerAddressEachOnItsOwn) {
    ZubrikServer::ServiceConfig config;
    config.posts_per_minute = 3;
    config.lists_per_minute = 3;
    ScoreService service(*store, config);
    auto post = [&](const char* address, long long now) {
        QueryParams p;
        p.emplace("package", Package("cmd=register&mail=ann@example.org&name=Ann"));
        return service.HandleTallowScores(p, address, now).status;
    };
    auto list = [&](const char* address, long long now) {
        QueryParams p;
        p.emplace("package", Package("cmd=xml&leaderboard=ZubrikEasy&start=1&count=25&timerange=1&mail="));
        return service.HandleTallowScores(p, address, now).status;
    };
    auto page = [&](const char* address, long long now) {
        QueryParams p{{"cmd", "show"}, {"leaderboard", "ZubrikEasy"}};
        return service.HandleTallowScores(p, address, now).status;
    };
    const struct {
        std::function<int(const char*, long long)> request;
        std::function<int(const char*, long long)> other_kind;
    } kinds[] = {{post, list}, {list, post}, {page, post}};
    for (const auto& kind : kinds) {
        // A fresh allowance for each kind: one minute later.
        const long long start = kNow + 120 * (&kind - kinds);
        EXPECT_EQ(200, kind.request("10.0.0.1", start));
        EXPECT_EQ(200, kind.request("10.0.0.1", start));
        EXPECT_EQ(200, kind.request("10.0.0.1", start));
        // Three requests per minute are allowed, so the fourth within the same second is refused
        // with 429.
        EXPECT_EQ(429, kind.request("10.0.0.1", start));
        EXPECT_EQ(200, kind.request("10.0.0.2", start));      // another address has its own allowance
        EXPECT_EQ(200, kind.other_kind("10.0.0.1", start));  // and so has the other kind of request
        // Three per minute refill at one per 20 s, so 20 s later exactly one more passes and the
        // next is refused.
        EXPECT_EQ(200, kind.request("10.0.0.1", start + 20));  // one request back every 20 s
        EXPECT_EQ(429, kind.request("10.0.0.1", start + 20));
    }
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
    // A fresh database gets a 64-character salt when it is opened.
    EXPECT_EQ(64u, salt.size());
    // The hash ignores the letter case of the address, as the register test's renaming by an
    // upper-case address needs.
    EXPECT_EQ(ZubrikServer::MailHash(salt, "Ann@Example.org"), ZubrikServer::MailHash(salt, "ann@example.org"));
    EXPECT_NE(ZubrikServer::MailHash(salt, "ann@example.org"), ZubrikServer::MailHash("other", "ann@example.org"));
    ScoreService service(*store, ZubrikServer::ServiceConfig());
    QueryParams p;
    p.emplace("package", Package("cmd=register&mail=ann@example.org&name=Ann"));
    ASSERT_EQ(200, service.HandleTallowScores(p, "10.0.0.1", kNow).status);
    // The whole file is read as raw bytes below. The name is stored as text, but no part of the
    // address is.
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
    // Reopening the same file must give back the same salt, otherwise every stored hash would stop
    // matching.
    store = ZubrikServer::OpenScoreStore("sqlite:" + home.Path() + "/scores.db", 1, error);
    ASSERT_TRUE(store);
    EXPECT_EQ(salt, store->Salt());
}

TEST(ScoreSqliteStore, DamagedRowsAreReportedAndNeverStopTheServer) {
    // Tables without the NOT NULL checks, so that rows read as NULL the way
    // a damaged page does.
    const std::string loose =
        "CREATE TABLE meta (key TEXT PRIMARY KEY, value TEXT);"
        "CREATE TABLE players (id INTEGER PRIMARY KEY, mail_hash TEXT UNIQUE, name TEXT, created INTEGER);"
        "CREATE TABLE scores (id INTEGER PRIMARY KEY, player_id INTEGER, board TEXT, score INTEGER,"
        " created INTEGER, post_id TEXT, UNIQUE (player_id, post_id));";
    // Each case builds loose tables, adds `rows`, then opens a store on them.
    const struct {
        const char* rows;
        const char* open_error;  // null: opens and serves
    } cases[] = {
        {"INSERT INTO meta VALUES ('salt', NULL);", "holds no salt"},
        // A write that fails says why; it is not mistaken for a missing salt.
        {"CREATE TRIGGER damaged BEFORE INSERT ON meta WHEN NEW.key = 'salt'"
         " BEGIN SELECT RAISE(ABORT, 'page 3 is damaged'); END;",
         "page 3 is damaged"},
        {"INSERT INTO meta VALUES ('salt', 's');"
         "INSERT INTO players (mail_hash, name, created) VALUES ('h', NULL, 1), ('i', 'Ann', 1);"
         "INSERT INTO scores (player_id, board, score, created)"
         " VALUES (1, 'ZubrikEasy', 7, 1), (2, 'ZubrikEasy', 5, 1);",
         nullptr},
    };
    for (const auto& c : cases) {
        KXTest::TempHome home;
        const std::string path = home.Path() + "/scores.db";
        std::string error;
        // The file is made before the store opens it, so the store meets existing tables.
        ASSERT_TRUE(SqliteExec(path, loose + c.rows, error)) << error;
        std::unique_ptr<ScoreStore> store = ZubrikServer::OpenScoreStore("sqlite:" + path, 1, error);
        if (c.open_error) {
            EXPECT_FALSE(store);
            // The open error carries the database's own message, here the trigger's text, which a
            // check of the salt alone would not give.
            EXPECT_NE(std::string::npos, error.find(c.open_error)) << error;
            continue;
        }
        ASSERT_TRUE(store) << error;
        ScoreService service(*store, ZubrikServer::ServiceConfig());
        QueryParams list;
        list.emplace("package", Package("cmd=xml&leaderboard=ZubrikEasy&start=1&count=25&timerange=1&mail="));
        const Reply reply = service.HandleTallowScores(list, "10.0.0.1", kNow);
        EXPECT_EQ(200, reply.status);
        // Player 1's NULL name is listed as an empty name. His 7 still ranks above Ann's 5, and
        // the reply is 200 rather than an error.
        EXPECT_NE(std::string::npos, reply.body.find("<score value=\"7\"/><date value=\"1\"/><name value=\"\"/>"))
            << reply.body;
        QueryParams page{{"cmd", "show"}, {"leaderboard", "ZubrikEasy"}};
        EXPECT_EQ(200, service.HandleTallowScores(page, "10.0.0.1", kNow).status);
    }
}

TEST(ScoreSqliteStore, ADatabaseInMemoryIsOneForWritesAndLists) {
    std::string error;
    // After a write, the list sees the row, so writes and reads of an in-memory database share one
    // database.
    std::unique_ptr<ScoreStore> store = ZubrikServer::OpenScoreStore("sqlite::memory:", 2, error);
    ASSERT_TRUE(store) << error;
    ASSERT_TRUE(store->RegisterPlayer("k", "a", "Ann", kNow));
    // An empty post id is accepted, as for posts sent without one.
    ASSERT_EQ(ZubrikServer::AddOutcome::Stored, store->AddScore("k", "ZubrikEasy", 5, "", kNow));
    std::vector<ZubrikServer::TopRow> rows;
    ASSERT_TRUE(store->TopScores("ZubrikEasy", 0, 0, 25, rows));
    ASSERT_EQ(1u, rows.size());
    EXPECT_EQ("Ann", rows[0].name);
    EXPECT_EQ(1, store->CountScores());
}

TEST(ScoreServiceCommand, ParsesAndRejects) {
    std::map<std::string, std::string> v;
    // "+" decodes to a space and %26 to "&". A key with no "=" is still present; only its presence
    // is checked.
    ASSERT_TRUE(ScoreService::ParseCommand("cmd=add&name=a%26b+c&empty=&flag", v));
    EXPECT_EQ("add", v["cmd"]);
    EXPECT_EQ("a&b c", v["name"]);
    EXPECT_EQ("", v["empty"]);
    EXPECT_EQ(1u, v.count("flag"));
    // These are refused: empty text, empty pairs, an empty key, a repeated key, a bad escape and
    // an escaped NUL.
    for (const char* bad : {"", "&&", "=x", "a=1&a=2", "a=%zz", "a=%00"})
        EXPECT_FALSE(ScoreService::ParseCommand(bad, v)) << bad;
}

}  // namespace
