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

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "engine/foundation/tstring.h"
#include "engine/online/tallow_package.h"
#include "tests/server/raw_http.h"
#include "tests/support/score_server_process.h"
#include "tests/support/temp_home.h"

namespace {

// Wraps a command string in the package form that EncodeTallowPackage builds with the fixed second
// argument, and returns it as the query of a tallowscores.php request path; every score command in
// these tests goes through it.
std::string PackagePath(const std::string& command) {
    KX::TString package;
    KX::EncodeTallowPackage(command.c_str(), "pinecushion", package);
    return std::string("/tallowscores.php?package=") + package.c_str();
}

// Runs the server binary once with --count-scores on db. The captured output is parsed as a number
// only when that run exits with 0; otherwise the result is -1, which no real count can equal.
long long CountScores(const std::string& db) {
    int status = -1;
    const std::string out = KXTest::RunAndCapture({ZUBRIK_SCORE_SERVER, "--db", db, "--count-scores"}, status);
    return status == 0 ? std::stoll(out) : -1;
}

TEST(ScoreServerProcess, StopsCleanlyOnSigtermWithEveryAcceptedScoreStored) {
    KXTest::TempHome home;
    const std::string db = "sqlite:" + home.Path() + "/scores.db";
    KXTest::ScoreServerProcess server(ZUBRIK_SCORE_SERVER, home.Path());
    // The post rate here is 0, while the proxy test below uses 2 and gets 429 on the third request
    // from one player; this test needs many posts from one mail address to be accepted.
    ASSERT_TRUE(server.Start({"--db", db, "--post-rate", "0"}));
    httplib::Client client("127.0.0.1", server.Port());
    // Registers the mail address that every post below uses; the test stops if registration fails.
    auto reg = client.Get(PackagePath("cmd=register&mail=ann@example.org&name=Ann").c_str());
    ASSERT_TRUE(reg);
    ASSERT_EQ(200, reg->status);

    // Posts keep arriving from four clients while the server is told to stop.
    std::atomic<int> accepted(0);
    // Each thread ends after 400 posts, or earlier once the main thread clears go after Stop has
    // returned.
    std::atomic<bool> go(true);
    std::vector<std::thread> posters;
    for (int t = 0; t < 4; ++t) {
        // Each thread has its own client, so four connections post in parallel. t is captured by
        // value, so each thread builds its own post ids.
        posters.emplace_back([&, t] {
            httplib::Client c("127.0.0.1", server.Port());
            // The one-second connect time-out keeps a loop from hanging once the server no longer
            // listens.
            c.set_connection_timeout(1, 0);
            for (int i = 0; go && i < 400; ++i) {
                // The post id joins the thread and the iteration. For thread 2, iteration 5, the
                // command carries score=6 and post=2f5, so no two posts in a run share an id.
                const std::string command = "cmd=add&leaderboard=ZubrikEasy&score=" + std::to_string(i + 1) +
                                            "&mail=ann@example.org&post=" + std::to_string(t) + "f" +
                                            std::to_string(i);
                auto r = c.Get(PackagePath(command).c_str());
                // Only 200 replies count. Refusals and failures around the stop are not counted,
                // so accepted is exactly what the database must hold.
                if (r && r->status == 200)
                    ++accepted;
            }
        });
    }
    // Stop is sent only after at least 50 posts were accepted, so it lands mid-burst with requests
    // still in flight.
    while (accepted < 50)
        std::this_thread::yield();
    // The stop must end with exit status 0 even though the posters are still sending.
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
    // SIGSTOP freezes the whole server process while an instance lives, so the server can neither
    // accept connections nor answer them.
    explicit Paused(pid_t p) : pid(p) { kill(pid, SIGSTOP); }
    // The destructor runs even when an ASSERT leaves the scope early, so a failed test never
    // leaves the server frozen.
    ~Paused() { kill(pid, SIGCONT); }
    // Copying is deleted, so each SIGSTOP is paired with exactly one SIGCONT.
    Paused(const Paused&) = delete;
    Paused& operator=(const Paused&) = delete;

private:
    pid_t pid;
};

// Starts a non-blocking connection to 127.0.0.1:port; -1 when no socket.
int StartConnect(int port) {
    // The socket is non-blocking, so connect returns at once and many connections can be started
    // before any completes. Close-on-exec keeps the socket out of child processes.
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The result is not checked. On a non-blocking socket connect usually reports the connection
    // as in progress, and CountConnected later finds out whether it completed.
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
    // Checks every 10 ms, so 3000 ms allows up to 301 rounds. Each round recounts from zero,
    // because only the current state of each socket matters.
    for (int waited = 0; waited <= ms; waited += 10) {
        connected = 0;
        // A zero time-out makes poll report the present state only; the waiting is done by the
        // usleep below.
        poll(polls.data(), polls.size(), 0);
        for (const pollfd& p : polls) {
            int error = 0;
            socklen_t size = sizeof error;
            // A socket also becomes writable after a failed connect, so SO_ERROR must be 0 for it
            // to count. poll ignores a -1 fd from StartConnect, so that entry never counts.
            if ((p.revents & POLLOUT) && getsockopt(p.fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0)
                ++connected;
        }
        // Returns early once every connection has completed.
        if (connected == static_cast<int>(fds.size()))
            break;
        usleep(10000);
    }
    return connected;
}

// Reads `fd` (made blocking, with a receive time-out of `seconds`) to its end.
std::string ReadAll(int fd, int seconds) {
    // Clears O_NONBLOCK so that read waits for data. SO_RCVTIMEO bounds each wait; a read that
    // times out returns -1, and a peer that closes gives 0, and both end the loop.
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
        // Inside this block the server is frozen, so all 64 connections and their requests exist
        // before it accepts any of them.
        Paused paused(server.Pid());
        for (int i = 0; i < kBurst; ++i)
            fds.push_back(StartConnect(server.Port()));
        // All 64 handshakes must complete within 3 s while the server is frozen.
        EXPECT_EQ(kBurst, CountConnected(fds, 3000));
        // Connection: close makes the server end each connection after its reply, so ReadAll stops
        // at the close and not at its 10 s time-out.
        const std::string request =
            "GET /isuptodate.php?name=Zubrik&ver=1&sys=Linux HTTP/1.1\r\nHost: 127.0.0.1\r\n"
            "Connection: close\r\n\r\n";
        for (int fd : fds)
            EXPECT_EQ(static_cast<ssize_t>(request.size()), send(fd, request.data(), request.size(), MSG_NOSIGNAL));
    }
    // Reading starts only after Paused has resumed the server at the end of the block above.
    int answered = 0;
    for (int fd : fds) {
        // Only the status line is compared, which is the first 15 characters of the reply.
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
        std::vector<const char*> forwarded_by_second_player;  // header lines, in order
        int expected_status;
    } cases[] = {
        // Behind the proxy, the last address of the header is the player.
        {{"--trusted-proxy", "127.0.0.1"}, {"10.0.0.2"}, 200},
        // Earlier entries are the player's own words.
        {{"--trusted-proxy", "127.0.0.1"}, {"10.0.0.2, 10.0.0.1"}, 429},
        // So is a line of its own before the proxy's.
        {{"--trusted-proxy", "127.0.0.1"}, {"10.0.0.1", "10.0.0.2"}, 200},
        {{"--trusted-proxy", "127.0.0.1"}, {"10.0.0.2", "10.0.0.1"}, 429},
        // Without a trusted proxy the header counts for nothing.
        {{}, {"10.0.0.2"}, 429},
        // A proxy elsewhere is not this peer.
        {{"--trusted-proxy", "192.0.2.7"}, {"10.0.0.2"}, 429},
    };
    for (const auto& c : cases) {
        KXTest::ScoreServerProcess server(ZUBRIK_SCORE_SERVER, home.Path());
        // A post rate of 2 lets the first two registrations through and answers the third from the
        // same player with 429.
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
        // httplib::Headers is a multimap, so two emplaces of the same name send two
        // X-Forwarded-For lines, in insertion order.
        httplib::Headers lines;
        for (const char* line : c.forwarded_by_second_player)
            lines.emplace("X-Forwarded-For", line);
        auto second = client.Get(path.c_str(), lines);
        ASSERT_TRUE(second);
        EXPECT_EQ(c.expected_status, second->status) << c.forwarded_by_second_player.back();
        // Each server is stopped before the next case starts a new one on the same database file.
        EXPECT_EQ(0, server.Stop());
    }
}

// Connections that send one byte of an endless request every `interval`
// until destroyed.
class Drippers {
public:
    // Connects count sockets and starts one thread that sends each of them the next byte of a
    // request header every interval. Past the end of the text the final space is sent again and
    // again, so the header line never ends.
    Drippers(int port, int count, std::chrono::milliseconds interval) {
        for (int i = 0; i < count; ++i)
            fds.push_back(ZubrikServerTest::Connect(port));
        thread = std::thread([this, interval] {
            const std::string request = "GET /tallowscores.php?cmd=show&leaderboard=ZubrikEasy HTTP/1.1\r\nX-Slow: ";
            for (size_t at = 0; !stop; ++at) {
                for (int fd : fds)
                    send(fd, &request[std::min(at, request.size() - 1)], 1, MSG_NOSIGNAL | MSG_DONTWAIT);
                std::this_thread::sleep_for(interval);
            }
        });
    }
    // The thread is joined before the sockets are closed, so no send can reach a closed or reused
    // fd.
    ~Drippers() {
        stop = true;
        thread.join();
        for (int fd : fds)
            close(fd);
    }
    Drippers(const Drippers&) = delete;
    Drippers& operator=(const Drippers&) = delete;

private:
    std::vector<int> fds;
    // Written by the destructor and read by the thread, hence atomic.
    std::atomic<bool> stop{false};
    std::thread thread;
};

// A version-check path that the tests below expect to be answered with 200.
const char* const kVersionCheck = "/isuptodate.php?name=Zubrik&ver=1&sys=Linux";

TEST(ScoreServerProcess, SlowAndIdleClientsDoNotKeepOthersWaiting) {
    // alarm(120) kills the test process with SIGALRM if a blocking call hangs; alarm(0) at the end
    // cancels it.
    alarm(120);
    KXTest::TempHome home;
    KXTest::ScoreServerProcess server(ZUBRIK_SCORE_SERVER, home.Path());
    ASSERT_TRUE(server.Start({"--db", "sqlite:" + home.Path() + "/scores.db", "--threads", "2",
                              "--connections-per-address", "0"}));
    // Eight dripping connections and 40 idle ones far outnumber the server's 2 threads.
    Drippers slow(server.Port(), 8, std::chrono::milliseconds(500));
    std::vector<int> idle;
    for (int i = 0; i < 40; ++i)
        idle.push_back(ZubrikServerTest::Connect(server.Port()));
    // Gives the server time to take up the slow and idle connections before the six real requests
    // are sent.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    int served = 0;
    for (int i = 0; i < 6; ++i) {
        const int fd = ZubrikServerTest::Connect(server.Port(), "", 3);
        // A client counts as served only if it connected, sent the whole request and got a 200;
        // all six must be served.
        if (fd >= 0 && ZubrikServerTest::SendAll(fd, std::string("GET ") + kVersionCheck +
                                                        " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n") &&
            ZubrikServerTest::StatusOf(ZubrikServerTest::ReadToEnd(fd)) == 200)
            ++served;
        close(fd);
    }
    EXPECT_EQ(6, served);
    for (int fd : idle)
        close(fd);
    alarm(0);
}

TEST(ScoreServerProcess, EndsARequestThatTakesLongerThanItsTimeEvenWhileBytesKeepComing) {
    alarm(120);
    KXTest::TempHome home;
    KXTest::ScoreServerProcess server(ZUBRIK_SCORE_SERVER, home.Path());
    ASSERT_TRUE(server.Start({"--db", "sqlite:" + home.Path() + "/scores.db", "--request-timeout", "1"}));
    const int fd = ZubrikServerTest::Connect(server.Port());
    ASSERT_GE(fd, 0);
    // After this text the loop sends "a" every 100 ms, so bytes keep arriving at 10 a second but
    // the header line never ends.
    const std::string request = "GET / HTTP/1.1\r\nX-Slow: ";
    const auto start = std::chrono::steady_clock::now();
    bool ended = false;
    // Gives the server 8 s to end the connection; the loop stops at the first send that fails to
    // send its one byte.
    for (size_t at = 0; !ended && std::chrono::steady_clock::now() - start < std::chrono::seconds(8); ++at) {
        ended = send(fd, at < request.size() ? &request[at] : "a", 1, MSG_NOSIGNAL) != 1;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(ended);
    close(fd);
    // And a kept-alive connection that stays quiet after its reply.
    const int quiet = ZubrikServerTest::Connect(server.Port(), "", 8);
    // No Connection: close is sent, so the connection stays open after the reply unless the server
    // ends it.
    ASSERT_TRUE(ZubrikServerTest::SendAll(quiet, std::string("GET ") + kVersionCheck + " HTTP/1.1\r\nHost: x\r\n\r\n"));
    const std::string reply = ZubrikServerTest::ReadToEnd(quiet);
    EXPECT_EQ(200, ZubrikServerTest::StatusOf(reply));
    EXPECT_EQ("Yes", ZubrikServerTest::BodyOf(reply));
    close(quiet);
    alarm(0);
}

TEST(ScoreServerProcess, CapsTheConnectionsOfOneAddress) {
    alarm(120);
    KXTest::TempHome home;
    KXTest::ScoreServerProcess server(ZUBRIK_SCORE_SERVER, home.Path());
    ASSERT_TRUE(server.Start({"--db", "sqlite:" + home.Path() + "/scores.db", "--connections-per-address", "3"}));
    std::vector<int> held;
    for (int i = 0; i < 3; ++i)
        held.push_back(ZubrikServerTest::Connect(server.Port(), "127.0.0.1", 5));
    // Gives the server time to accept the three connections and count them for the address.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The fourth is closed without an answer; another address is served.
    const int fourth = ZubrikServerTest::Connect(server.Port(), "127.0.0.1", 5);
    ASSERT_GE(fourth, 0);
    ZubrikServerTest::SendAll(fourth, std::string("GET ") + kVersionCheck + " HTTP/1.1\r\nHost: x\r\n\r\n");
    // An empty reply means the fourth connection was closed without an answer.
    EXPECT_EQ("", ZubrikServerTest::ReadToEnd(fourth));
    close(fourth);
    EXPECT_EQ(200, ZubrikServerTest::StatusOf(ZubrikServerTest::Get(server.Port(), kVersionCheck, "", "127.0.0.2")));
    // The held ones are served.
    for (int fd : held) {
        ASSERT_TRUE(ZubrikServerTest::SendAll(
            fd, std::string("GET ") + kVersionCheck + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"));
        EXPECT_EQ(200, ZubrikServerTest::StatusOf(ZubrikServerTest::ReadToEnd(fd)));
        close(fd);
    }
    alarm(0);
}

TEST(ScoreServerProcess, StopsWithinTwoSecondsWhileAClientDrips) {
    alarm(120);
    KXTest::TempHome home;
    KXTest::ScoreServerProcess server(ZUBRIK_SCORE_SERVER, home.Path());
    ASSERT_TRUE(server.Start({"--db", "sqlite:" + home.Path() + "/scores.db"}));
    Drippers slow(server.Port(), 4, std::chrono::milliseconds(100));
    // Lets the drippers connect and start sending before the stop is timed.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(0, server.Stop());
    // The stop must finish within 2 s even though four half-sent requests are still open.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    alarm(0);
}

TEST(ScoreServerProcess, CapsHeaderLinesAndSize) {
    alarm(120);
    KXTest::TempHome home;
    KXTest::ScoreServerProcess server(ZUBRIK_SCORE_SERVER, home.Path());
    ASSERT_TRUE(server.Start({"--db", "sqlite:" + home.Path() + "/scores.db"}));
    // One request carries 100 short header lines and the other carries a single 40 KiB line.
    std::string many_lines, one_long_line = "X-Long: " + std::string(40 * 1024, 'a') + "\r\n";
    for (int i = 0; i < 100; ++i)
        many_lines += "X-Line-" + std::to_string(i) + ": a\r\n";
    for (const std::string& headers : {many_lines, one_long_line}) {
        const std::string reply = ZubrikServerTest::Get(server.Port(), kVersionCheck, headers);
        EXPECT_NE(200, ZubrikServerTest::StatusOf(reply));
        // The server may answer 431 or close the connection without a reply; any other outcome
        // fails and prints the first 40 characters.
        EXPECT_TRUE(reply.empty() || ZubrikServerTest::StatusOf(reply) == 431) << reply.substr(0, 40);
    }
    // Header lines without end: the connection ends long before 8 MB went.
    const int fd = ZubrikServerTest::Connect(server.Port());
    ASSERT_GE(fd, 0);
    std::string chunk = "GET / HTTP/1.1\r\n";
    size_t sent = 0;
    // Sends the request line, then 1010-byte header lines (8 + 1000 + 2), until 8 MiB have gone
    // out or a send fails.
    while (sent < 8u * 1024 * 1024 && ZubrikServerTest::SendAll(fd, chunk)) {
        sent += chunk.size();
        chunk = "X-More: " + std::string(1000, 'b') + "\r\n";
    }
    // sent stays below 8 MiB only if a send failed first.
    EXPECT_LT(sent, 8u * 1024 * 1024);
    close(fd);
    // The server goes on.
    EXPECT_EQ(200, ZubrikServerTest::StatusOf(ZubrikServerTest::Get(server.Port(), kVersionCheck)));
    alarm(0);
}

TEST(ScoreServerProcess, ServesTheRootPageAndWholeRepliesOnly) {
    KXTest::TempHome home;
    KXTest::ScoreServerProcess server(ZUBRIK_SCORE_SERVER, home.Path());
    ASSERT_TRUE(server.Start({"--db", "sqlite:" + home.Path() + "/scores.db"}));
    const std::string root = ZubrikServerTest::Get(server.Port(), "/");
    EXPECT_EQ(200, ZubrikServerTest::StatusOf(root));
    for (const char* title : {">Easy</a>", ">Normal</a>", ">Hard</a>"})
        EXPECT_NE(std::string::npos, root.find(title)) << title;
    // A Range header changes nothing: the whole page, once.
    const std::string page_path = "/tallowscores.php?cmd=show&leaderboard=ZubrikEasy";
    const std::string whole = ZubrikServerTest::BodyOf(ZubrikServerTest::Get(server.Port(), page_path));
    // The Range header lists 1001 ranges, each from byte 0 to the end.
    std::string ranges = "Range: bytes=0-";
    for (int i = 0; i < 1000; ++i)
        ranges += ",0-";
    const std::string reply = ZubrikServerTest::Get(server.Port(), page_path, ranges + "\r\n");
    EXPECT_EQ(200, ZubrikServerTest::StatusOf(reply));
    // Without a Content-Range header the reply is not a partial one.
    EXPECT_EQ(std::string::npos, reply.find("Content-Range"));
    EXPECT_EQ(whole, ZubrikServerTest::BodyOf(reply));
    EXPECT_FALSE(whole.empty());
    EXPECT_EQ(404, ZubrikServerTest::StatusOf(ZubrikServerTest::Get(server.Port(), "/robots.txt")));
}

TEST(ScoreServerProcess, AccessLogLinesAreJsonWithoutClientPaths) {
    KXTest::TempHome home;
    KXTest::ScoreServerProcess server(ZUBRIK_SCORE_SERVER, home.Path());
    ASSERT_TRUE(server.Start({"--db", "sqlite:" + home.Path() + "/scores.db"}));
    // The requests cover a mail-like path, percent-escaped and raw non-UTF-8 bytes with quotes, an
    // unknown path, a POST, a malformed request line and an oversized header. Each one gets Host,
    // Connection: close, a blank line and three body bytes appended.
    const std::string requests[] = {
        "GET /a@b.com/tallowscores.php?cmd=show&leaderboard=ZubrikEasy HTTP/1.1\r\n",
        "GET /%FF%FE%22%5C/isuptodate.php?name=Z&ver=1 HTTP/1.1\r\n",
        "GET /\xff\xfe\"secret\"/ HTTP/1.1\r\n",
        "GET /nothing-here HTTP/1.1\r\n",
        "POST /tallowscores.php HTTP/1.1\r\nContent-Length: 3\r\n",
        "GARBAGE\r\n",
        "GET / HTTP/1.1\r\nX-Long: " + std::string(40 * 1024, 'a') + "\r\n",
    };
    for (const std::string& request : requests) {
        const int fd = ZubrikServerTest::Connect(server.Port());
        ASSERT_GE(fd, 0);
        ZubrikServerTest::SendAll(fd, request + "Host: x\r\nConnection: close\r\n\r\nabc");
        ZubrikServerTest::ReadToEnd(fd);
        close(fd);
    }
    // The server is stopped first, so the log is read only after the server has finished.
    EXPECT_EQ(0, server.Stop());
    const std::string log = server.Log();
    // Every line must be one JSON object with the fields in this order. Method and path are
    // limited to a few known values or "other", and ms has at most five whole digits and two
    // decimals.
    const std::regex line_form(
        "\\{\"time\":\"[-0-9T:.Z]+\",\"method\":\"(GET|HEAD|other)\","
        "\"path\":\"(tallowscores\\.php|isuptodate\\.php|/|other)\",\"cmd\":\"[a-z-]+\",\"status\":[0-9]+,"
        "\"ms\":[0-9]{1,5}\\.[0-9]{2}\\}");
    size_t lines = 0;
    // Walks the log line by line; a final line with no newline fails the assertion.
    for (size_t start = 0; start < log.size();) {
        const size_t end = log.find('\n', start);
        ASSERT_NE(std::string::npos, end);
        const std::string line = log.substr(start, end - start);
        EXPECT_TRUE(std::regex_match(line, line_form)) << line;
        start = end + 1;
        ++lines;
    }
    // Not all 7 requests need to leave a line, but at least 5 must.
    EXPECT_GE(lines, 5u);
    // Text taken from the request paths must appear nowhere in the log.
    for (const char* never : {"a@b.com", "secret", "nothing-here", "\xff"})
        EXPECT_EQ(std::string::npos, log.find(never)) << never;
}

TEST(ScoreServerProcess, RefusesToStartOnADatabaseItCannotWrite) {
    KXTest::TempHome home;
    const std::string folder = home.Path() + "/db", run = home.Path() + "/run";
    // The folders are open to anyone: only the database file is not.
    for (const std::string& f : {folder, run}) {
        ASSERT_EQ(0, mkdir(f.c_str(), 0777));
        ASSERT_EQ(0, chmod(f.c_str(), 0777));
    }
    int status = -1;
    const std::string db = "sqlite:" + folder + "/scores.db";
    // This first run must succeed and leave the database file behind, since the chmod below fails
    // if the file is missing.
    KXTest::RunAndCapture({ZUBRIK_SCORE_SERVER, "--db", db, "--count-scores"}, status);
    ASSERT_EQ(0, status);
    // Root writes anything: the server then runs as "nobody" to meet a file
    // it may only read.
    ASSERT_EQ(0, chmod((folder + "/scores.db").c_str(), 0444));
    // Wrapping the command in timeout 20 keeps a server that does start from holding the test
    // forever.
    std::vector<std::string> argv = {"timeout", "20"};
    if (geteuid() == 0) {
        // Gives nobody search access to the temporary home, so the folders below it can be
        // reached.
        ASSERT_EQ(0, chmod(home.Path().c_str(), 0755));
        argv.insert(argv.end(), {"runuser", "-u", "nobody", "--"});
    }
    // The listen address and a port file in the run folder, which anyone may write, leave the
    // read-only database as the only obstacle to starting.
    argv.insert(argv.end(), {ZUBRIK_SCORE_SERVER, "--db", db, "--listen", "127.0.0.1:0", "--port-file", run + "/port"});
    KXTest::RunAndCapture(argv, status);
    EXPECT_EQ(1, status);  // not 124, the time-out's: it would have served
}

TEST(ScoreServerProcess, ServesHttpsWithTheGivenCertificate) {
    KXTest::TempHome home;
    const std::string data = ZUBRIK_ONLINE_TEST_DATA;
    KXTest::ScoreServerProcess server(ZUBRIK_SCORE_SERVER, home.Path());
    ASSERT_TRUE(server.Start({"--db", "sqlite:" + home.Path() + "/scores.db", "--tls-cert", data + "/server.pem",
                              "--tls-key", data + "/server.key", "--latest-version", "3"}));
    // The client connects by the name localhost and checks the certificate against ca.pem, so the
    // request succeeds only if the server presents the given certificate for that name.
    httplib::SSLClient client("localhost", server.Port());
    client.set_ca_cert_path((data + "/ca.pem").c_str());
    client.enable_server_certificate_verification(true);
    auto r = client.Get("/isuptodate.php?name=Zubrik&ver=2&sys=Linux");
    ASSERT_TRUE(r);
    EXPECT_EQ(200, r->status);
    // With --latest-version 3, a client reporting ver=2 is answered No.
    EXPECT_EQ("No", r->body);
    EXPECT_EQ(0, server.Stop());
}

TEST(ScoreServerProcess, RefusesBadOptions) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{ZUBRIK_SCORE_SERVER, "--db", "mysql://x"},
          std::vector<std::string>{ZUBRIK_SCORE_SERVER, "--listen", "nowhere"},
          std::vector<std::string>{ZUBRIK_SCORE_SERVER, "--tls-cert", "a.pem"},
          std::vector<std::string>{ZUBRIK_SCORE_SERVER, "--threads", "0"},
          std::vector<std::string>{ZUBRIK_SCORE_SERVER, "--request-timeout", "0"},
          std::vector<std::string>{ZUBRIK_SCORE_SERVER, "--max-connections", "x"},
          std::vector<std::string>{ZUBRIK_SCORE_SERVER, "--boards", ","},
          std::vector<std::string>{ZUBRIK_SCORE_SERVER, "--db"},
          std::vector<std::string>{ZUBRIK_SCORE_SERVER, "--bogus"}}) {
        int status = 0;
        KXTest::RunAndCapture(args, status);
        // Every option set must end with a non-zero status; the first argument is printed with a
        // failure.
        EXPECT_NE(0, status) << args[1];
    }
}

}  // namespace
