// zubrik-score-server as a program: HTTPS, and a clean stop on SIGTERM.
#include <httplib.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "engine/foundation/tstring.h"
#include "engine/online/tallow_package.h"
#include "tests/support/score_server_process.h"
#include "tests/support/temp_home.h"

namespace {

std::string PackagePath(const std::string& command) {
    KX::TString package;
    KX::EncodeTallowPackage(command.c_str(), "pinecushion", package);
    return std::string("/tallowscores.php?package=") + package.c_str();
}

long long CountScores(const std::string& db) {
    int status = -1;
    const std::string out = KXTest::RunAndCapture({ZUBRIK_SCORE_SERVER, "--db", db, "--count-scores"}, status);
    return status == 0 ? std::stoll(out) : -1;
}

TEST(ScoreServerProcess, StopsCleanlyOnSigtermWithEveryAcceptedScoreStored) {
    KXTest::TempHome home;
    const std::string db = "sqlite:" + home.Path() + "/scores.db";
    KXTest::ScoreServerProcess server(ZUBRIK_SCORE_SERVER, home.Path());
    ASSERT_TRUE(server.Start({"--db", db, "--post-rate", "0"}));
    httplib::Client client("127.0.0.1", server.Port());
    auto reg = client.Get(PackagePath("cmd=register&mail=ann@example.org&name=Ann").c_str());
    ASSERT_TRUE(reg);
    ASSERT_EQ(200, reg->status);

    // Posts keep arriving from four clients while the server is told to stop.
    std::atomic<int> accepted(0);
    std::atomic<bool> go(true);
    std::vector<std::thread> posters;
    for (int t = 0; t < 4; ++t) {
        posters.emplace_back([&, t] {
            httplib::Client c("127.0.0.1", server.Port());
            c.set_connection_timeout(1, 0);
            for (int i = 0; go && i < 400; ++i) {
                const std::string command = "cmd=add&leaderboard=ZubrikEasy&score=" + std::to_string(i + 1) +
                                            "&mail=ann@example.org&post=" + std::to_string(t) + "f" +
                                            std::to_string(i);
                auto r = c.Get(PackagePath(command).c_str());
                if (r && r->status == 200)
                    ++accepted;
            }
        });
    }
    while (accepted < 50)
        std::this_thread::yield();
    EXPECT_EQ(0, server.Stop());
    go = false;
    for (std::thread& p : posters)
        p.join();
    // Every post the server answered with 200 is in the database.
    EXPECT_EQ(accepted.load(), CountScores(db));
}

TEST(ScoreServerProcess, ServesHttpsWithTheGivenCertificate) {
    KXTest::TempHome home;
    const std::string data = ZUBRIK_ONLINE_TEST_DATA;
    KXTest::ScoreServerProcess server(ZUBRIK_SCORE_SERVER, home.Path());
    ASSERT_TRUE(server.Start({"--db", "sqlite:" + home.Path() + "/scores.db", "--tls-cert", data + "/server.pem",
                              "--tls-key", data + "/server.key", "--latest-version", "3"}));
    httplib::SSLClient client("localhost", server.Port());
    client.set_ca_cert_path((data + "/ca.pem").c_str());
    client.enable_server_certificate_verification(true);
    auto r = client.Get("/isuptodate.php?name=Zubrik&ver=2&sys=Linux");
    ASSERT_TRUE(r);
    EXPECT_EQ(200, r->status);
    EXPECT_EQ("No", r->body);
    EXPECT_EQ(0, server.Stop());
}

TEST(ScoreServerProcess, RefusesBadOptions) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{ZUBRIK_SCORE_SERVER, "--db", "mysql://x"},
          std::vector<std::string>{ZUBRIK_SCORE_SERVER, "--listen", "nowhere"},
          std::vector<std::string>{ZUBRIK_SCORE_SERVER, "--tls-cert", "a.pem"},
          std::vector<std::string>{ZUBRIK_SCORE_SERVER, "--threads", "0"},
          std::vector<std::string>{ZUBRIK_SCORE_SERVER, "--bogus"}}) {
        int status = 0;
        KXTest::RunAndCapture(args, status);
        EXPECT_NE(0, status) << args[1];
    }
}

}  // namespace
