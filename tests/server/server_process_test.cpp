// zubrik-score-server as a program: HTTPS, a clean stop on SIGTERM, and
// bursts of connections.
#include <httplib.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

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

// Holds a process stopped (SIGSTOP) for its lifetime.
class Paused {
public:
    explicit Paused(pid_t p) : pid(p) { kill(pid, SIGSTOP); }
    ~Paused() { kill(pid, SIGCONT); }
    Paused(const Paused&) = delete;
    Paused& operator=(const Paused&) = delete;

private:
    pid_t pid;
};

// Starts a non-blocking connection to 127.0.0.1:port; -1 when no socket.
int StartConnect(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    return fd;
}

// Waits up to `ms` for each connection to finish connecting; the number that
// did.
int CountConnected(const std::vector<int>& fds, int ms) {
    std::vector<pollfd> polls;
    for (int fd : fds)
        polls.push_back(pollfd{fd, POLLOUT, 0});
    int connected = 0;
    for (int waited = 0; waited <= ms; waited += 10) {
        connected = 0;
        poll(polls.data(), polls.size(), 0);
        for (const pollfd& p : polls) {
            int error = 0;
            socklen_t size = sizeof error;
            if ((p.revents & POLLOUT) && getsockopt(p.fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0)
                ++connected;
        }
        if (connected == static_cast<int>(fds.size()))
            break;
        usleep(10000);
    }
    return connected;
}

// Reads `fd` (made blocking, with a receive time-out of `seconds`) to its end.
std::string ReadAll(int fd, int seconds) {
    const int flags = fcntl(fd, F_GETFL);
    fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    timeval limit{seconds, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<size_t>(n));
    return text;
}

TEST(ScoreServerProcess, AnswersEveryConnectionOfABurstThatArrivesWhileItIsBusy) {
    KXTest::TempHome home;
    KXTest::ScoreServerProcess server(ZUBRIK_SCORE_SERVER, home.Path());
    // One address holds every connection of the burst here.
    ASSERT_TRUE(server.Start(
        {"--db", "sqlite:" + home.Path() + "/scores.db", "--threads", "2", "--connections-per-address", "0"}));
    // While the server cannot accept, the kernel completes only the
    // connections its listening queue has room for; the others wait for a
    // retry of their client seconds later.
    constexpr int kBurst = 64;
    std::vector<int> fds;
    {
        Paused paused(server.Pid());
        for (int i = 0; i < kBurst; ++i)
            fds.push_back(StartConnect(server.Port()));
        EXPECT_EQ(kBurst, CountConnected(fds, 3000));
        const std::string request =
            "GET /isuptodate.php?name=Zubrik&ver=1&sys=Linux HTTP/1.1\r\nHost: 127.0.0.1\r\n"
            "Connection: close\r\n\r\n";
        for (int fd : fds)
            EXPECT_EQ(static_cast<ssize_t>(request.size()), send(fd, request.data(), request.size(), MSG_NOSIGNAL));
    }
    int answered = 0;
    for (int fd : fds) {
        if (ReadAll(fd, 10).compare(0, 15, "HTTP/1.1 200 OK") == 0)
            ++answered;
        close(fd);
    }
    EXPECT_EQ(kBurst, answered);
    EXPECT_EQ(0, server.Stop());
}

TEST(ScoreServerProcess, CountsPostsPerPlayerBehindATrustedProxyOnly) {
    KXTest::TempHome home;
    const std::string db = "sqlite:" + home.Path() + "/scores.db";
    const struct {
        std::vector<std::string> options;
        const char* forwarded_by_second_player;
        int expected_status;
    } cases[] = {
        // Behind the proxy, the last address of the header is the player.
        {{"--trusted-proxy", "127.0.0.1"}, "10.0.0.2", 200},
        // Earlier entries are the player's own words.
        {{"--trusted-proxy", "127.0.0.1"}, "10.0.0.2, 10.0.0.1", 429},
        // Without a trusted proxy the header counts for nothing.
        {{}, "10.0.0.2", 429},
        // A proxy elsewhere is not this peer.
        {{"--trusted-proxy", "192.0.2.7"}, "10.0.0.2", 429},
    };
    for (const auto& c : cases) {
        KXTest::ScoreServerProcess server(ZUBRIK_SCORE_SERVER, home.Path());
        std::vector<std::string> args = {"--db", db, "--post-rate", "2"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        ASSERT_TRUE(server.Start(args));
        httplib::Client client("127.0.0.1", server.Port());
        const std::string path = PackagePath("cmd=register&mail=ann@example.org&name=Ann");
        for (int i = 0; i < 2; ++i) {
            auto r = client.Get(path.c_str(), {{"X-Forwarded-For", "10.0.0.1"}});
            ASSERT_TRUE(r);
            EXPECT_EQ(200, r->status);
        }
        auto first_again = client.Get(path.c_str(), {{"X-Forwarded-For", "10.0.0.1"}});
        ASSERT_TRUE(first_again);
        EXPECT_EQ(429, first_again->status);
        auto second = client.Get(path.c_str(), {{"X-Forwarded-For", c.forwarded_by_second_player}});
        ASSERT_TRUE(second);
        EXPECT_EQ(c.expected_status, second->status) << c.forwarded_by_second_player;
        EXPECT_EQ(0, server.Stop());
    }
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
