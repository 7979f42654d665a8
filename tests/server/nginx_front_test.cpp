// The score server behind the reverse-proxy set-up the README recommends
// for the internet (server/nginx/zubrik-scores.conf), with nginx from the
// system: requests go through, the rate limits count each real client, and
// the proxy's own limits hold.
#include <unistd.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/foundation/tstring.h"
#include "engine/online/tallow_package.h"
#include "tests/server/nginx_instance.h"
#include "tests/server/raw_http.h"
#include "tests/support/score_server_process.h"
#include "tests/support/temp_home.h"

namespace {

std::string PackagePath(const std::string& command) {
    KX::TString package;
    KX::EncodeTallowPackage(command.c_str(), "pinecushion", package);
    return std::string("/tallowscores.php?package=") + package.c_str();
}

class ScoreServerBehindNginx : public ::testing::Test {
protected:
    void SetUp() override {
        alarm(120);
        server.reset(new KXTest::ScoreServerProcess(ZUBRIK_SCORE_SERVER, home.Path()));
        ASSERT_TRUE(server->Start({"--db", "sqlite:" + home.Path() + "/scores.db", "--trusted-proxy", "127.0.0.1",
                                   "--post-rate", "2"}));
        nginx.reset(new ZubrikServerTest::NginxInstance(ZUBRIK_NGINX_SETUP, server->Port()));
        if (!nginx->Available())
            GTEST_SKIP() << nginx->Why();
        std::string error;
        ASSERT_TRUE(nginx->Start(error)) << error;
    }
    void TearDown() override { alarm(0); }

    // A request through nginx from the loopback address `client`.
    std::string Get(const std::string& path, const std::string& client, const std::string& headers = "") {
        return ZubrikServerTest::Get(nginx->Port(), path, headers, client);
    }

    KXTest::TempHome home;
    std::unique_ptr<KXTest::ScoreServerProcess> server;
    std::unique_ptr<ZubrikServerTest::NginxInstance> nginx;
};

TEST_F(ScoreServerBehindNginx, PostsListsAndPagesGoThrough) {
    using ZubrikServerTest::StatusOf;
    EXPECT_EQ(200, StatusOf(Get(PackagePath("cmd=register&mail=ann@example.org&name=Ann"), "127.0.0.2")));
    EXPECT_EQ(200, StatusOf(Get(PackagePath("cmd=add&leaderboard=ZubrikEasy&score=4711&mail=ann@example.org"),
                                "127.0.0.3")));
    const std::string list =
        Get(PackagePath("cmd=xml&leaderboard=ZubrikEasy&start=1&count=25&timerange=1&mail="), "127.0.0.2");
    EXPECT_EQ(200, StatusOf(list));
    EXPECT_NE(std::string::npos, list.find("<score value=\"4711\"/>")) << list;
    const std::string page = Get("/tallowscores.php?cmd=show&leaderboard=ZubrikEasy", "127.0.0.2");
    EXPECT_EQ(200, StatusOf(page));
    EXPECT_NE(std::string::npos, page.find("4711"));
    EXPECT_NE(std::string::npos, Get("/", "127.0.0.2").find(">Hard</a>"));
    // Ranges are not passed on, nor served by the proxy.
    const std::string ranged = Get("/tallowscores.php?cmd=show&leaderboard=ZubrikEasy", "127.0.0.2",
                                   "Range: bytes=0-0,0-0,0-0\r\n");
    EXPECT_EQ(200, StatusOf(ranged));
    EXPECT_EQ(ZubrikServerTest::BodyOf(page), ZubrikServerTest::BodyOf(ranged));
}

TEST_F(ScoreServerBehindNginx, PostsAreCountedForEachRealClient) {
    using ZubrikServerTest::StatusOf;
    const std::string post = PackagePath("cmd=register&mail=ann@example.org&name=Ann");
    EXPECT_EQ(200, StatusOf(Get(post, "127.0.0.2")));
    EXPECT_EQ(200, StatusOf(Get(post, "127.0.0.2")));
    EXPECT_EQ(429, StatusOf(Get(post, "127.0.0.2")));
    // A forged X-Forwarded-For does not buy a fresh allowance.
    EXPECT_EQ(429, StatusOf(Get(post, "127.0.0.2", "X-Forwarded-For: 192.0.2.1\r\n")));
    // Another client has its own.
    EXPECT_EQ(200, StatusOf(Get(post, "127.0.0.3")));
}

TEST_F(ScoreServerBehindNginx, TheProxysLimitsHold) {
    using ZubrikServerTest::StatusOf;
    // Far more requests at once than the request rate's burst: the rest
    // are refused by the proxy; another client is still served.
    int refused = 0;
    for (int i = 0; i < 80; ++i)
        refused += StatusOf(Get("/isuptodate.php?name=Zubrik&ver=1", "127.0.0.4")) == 429;
    EXPECT_GT(refused, 0);
    EXPECT_EQ(200, StatusOf(Get("/isuptodate.php?name=Zubrik&ver=1", "127.0.0.5")));
    // A header longer than the proxy's buffers, and a request with a body.
    const std::string huge = "X-Huge: " + std::string(10 * 1024, 'a') + "\r\n";
    const int header_status = StatusOf(Get("/isuptodate.php?name=Zubrik&ver=1", "127.0.0.6", huge));
    EXPECT_TRUE(header_status == 400 || header_status == 431 || header_status == 494) << header_status;
    const int fd = ZubrikServerTest::Connect(nginx->Port(), "127.0.0.6");
    ASSERT_GE(fd, 0);
    ZubrikServerTest::SendAll(fd, "POST /tallowscores.php HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n"
                                  "Connection: close\r\n\r\nabcde");
    EXPECT_EQ(403, StatusOf(ZubrikServerTest::ReadToEnd(fd)));
    close(fd);
}

}  // namespace
