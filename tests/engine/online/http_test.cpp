#include "engine/online/http.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "engine/foundation/hash.h"
#include "engine/online/online_requests.h"
#include "tests/support/temp_home.h"

namespace {

using KX::TString;

const std::string kData = ZUBRIK_ONLINE_TEST_DATA;
// How long a loopback server may take to start listening.
constexpr auto kServerStartDeadline = std::chrono::seconds(10);
// Tests that could block for ever end the program after this many seconds.
constexpr unsigned kHangAlarmSeconds = 20;

// A loopback HTTP(S) server on a free port for the length of a test.
class LoopbackServer {
public:
    explicit LoopbackServer(bool tls = false) {
        if (tls)
            server.reset(new httplib::SSLServer((kData + "/server.pem").c_str(), (kData + "/server.key").c_str()));
        else
            server.reset(new httplib::Server);
        server->Get("/ok", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("hello", "text/plain");
        });
        server->Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("not here", "text/plain");
        });
        server->Get("/empty", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("", "text/plain");
        });
        server->Get("/number-first", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("7\nseven", "text/plain");
        });
        server->Get("/chunked", [](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("text/plain", [](size_t offset, httplib::DataSink& sink) {
                if (offset == 0) {
                    sink.write("1f first ", 9);
                    sink.write("part|second", 11);
                } else {
                    sink.done();
                }
                return true;
            });
        });
        server->Get("/moved", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/ok"); });
        server->Get("/query", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.get_param_value("a") + "," + req.get_param_value("b"), "text/plain");
        });
        server->Get("/agent", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content("agent:" + req.get_header_value("User-Agent"), "text/plain");
        });
        port = server->bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server->listen_after_bind(); });
        const auto deadline = std::chrono::steady_clock::now() + kServerStartDeadline;
        while (!server->is_running() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (!server->is_running())
            ADD_FAILURE() << "the loopback server did not start listening in time";
    }
    ~LoopbackServer() {
        server->stop();
        thread.join();
    }
    std::string Url(const char* path, const char* host = "127.0.0.1", const char* scheme = "http") const {
        return std::string(scheme) + "://" + host + ":" + std::to_string(port) + path;
    }

    std::unique_ptr<httplib::Server> server;
    int port = 0;
    std::thread thread;
};

TEST(CommunicationHTTP, SucceedsOnlyWithStatus200AndABody) {
    LoopbackServer server;
    const struct {
        const char* path;
        bool ok;
        const char* body;
    } cases[] = {
        {"/ok", true, "hello"},
        {"/missing", false, ""},
        {"/empty", false, ""},
        {"/number-first", true, "7\nseven"},  // a number on the first line is body, not a chunk size
        {"/chunked", true, "1f first part|second"},
        {"/moved", true, "hello"},
        {"/query?a=1&b=2", true, "1,2"},
    };
    for (const auto& c : cases) {
        KX::WebAccess access;
        EXPECT_EQ(c.ok, access.Open(server.Url(c.path).c_str())) << c.path;
        EXPECT_EQ(c.ok ? 1 : 0, access.Read()) << c.path;
        TString body("-");
        access.GetBufferAsString(body);
        EXPECT_STREQ(c.body, body.c_str()) << c.path;
    }
    KX::WebAccess missing;
    missing.Open(server.Url("/missing").c_str());
    EXPECT_EQ(404, missing.GetHttpResultCode());
    EXPECT_FALSE(KX::WebAccess().Open(nullptr));
}

// The status is at most three digits: a long number after an interim 100
// (a header line read as the next status) or in the status line itself is
// no status, and never overflows.
TEST(CommunicationHTTP, StatusParsingStopsAtThreeDigits) {
    const struct {
        const char* response;
        int status;
    } cases[] = {
        {"HTTP/1.1 100 Continue\r\nX-Count: 12345678901234567890\r\n\r\n", 0},
        {"HTTP/1.1 99999999999999999999 Huge\r\n\r\n", 0},
        {"HTTP/1.1 100 Continue\r\nX-Count: 1000\r\n\r\n", 0},
        {"HTTP/1.1 100 Continue\r\nHTTP/1.1 200 OK\r\n\r\n", 200},
        {"HTTP/1.1 503 Busy\r\n\r\n", 503},
    };
    for (const auto& c : cases) {
        KX::Comunication_HTTP http;
        http.response = c.response;
        EXPECT_EQ(c.status, http.GetHttpResultCode()) << c.response;
    }
}

TEST(CommunicationHTTP, ParsesStatusAndHeaderLines) {
    KX::Comunication_HTTP http;
    http.response = "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\nbody";
    EXPECT_EQ(100, http.GetHttpResultCode());  // the empty line ends the search
    http.response = "HTTP/1.1 100 Continue\r\nHTTP/1.1 404 Not Found\r\n\r\n";
    EXPECT_EQ(404, http.GetHttpResultCode());

    http.response = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nNoSeparator\r\n\r\n";
    http.parse_position = 0;
    KX::u32 hash = 0;
    TString text;
    ASSERT_TRUE(http.GetNextHeaderLine(hash, text));
    EXPECT_EQ(KX::GenerateHashFromString("HTTP/1.1"), hash);
    EXPECT_STREQ("200 OK", text.c_str());
    ASSERT_TRUE(http.GetNextHeaderLine(hash, text));
    EXPECT_EQ(KX::GenerateHashFromString("Content-Type"), hash);
    EXPECT_STREQ("text/plain", text.c_str());
    EXPECT_FALSE(http.GetNextHeaderLine(hash, text));
    EXPECT_STREQ("NoSeparator", text.c_str());
    EXPECT_FALSE(http.GetNextHeaderLine(hash, text));
    EXPECT_STREQ("", text.c_str());
    EXPECT_FALSE(http.GetNextHeaderLine(hash, text));  // end of the response
}

// A TCP socket bound to a free loopback port, which `port` receives; -1
// when no socket can be made.
int BoundLoopbackSocket(int& port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) != 0) {
        if (fd >= 0)
            close(fd);
        port = 0;
        return -1;
    }
    port = ntohs(a.sin_port);
    return fd;
}

// A port that refuses: bound and closed again.
int RefusingPort() {
    int port = 0;
    const int fd = BoundLoopbackSocket(port);
    if (fd >= 0)
        close(fd);
    return port;
}

TEST(CommunicationHTTP, RefusedUnresolvableAndSilentServersFail) {
    KX::WebAccess access;
    access.options.timeout_seconds = 0.5;
    EXPECT_FALSE(access.Open(("http://127.0.0.1:" + std::to_string(RefusingPort()) + "/").c_str()));
    EXPECT_FALSE(access.Open("http://no-such-host.invalid/"));

    // Accepts connections (the backlog does) but never answers.
    int port = 0;
    const int fd = BoundLoopbackSocket(port);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(0, listen(fd, 4));
    access.options.timeout_seconds = 0.3;
    EXPECT_FALSE(access.Open(("http://127.0.0.1:" + std::to_string(port) + "/").c_str()));
    TString body("-");
    access.GetBufferAsString(body);
    EXPECT_TRUE(body.IsEmpty());
    close(fd);
}

// The user agent names the program as its entry named it (the test
// programs' identity), never a name built into the engine.
TEST(CommunicationHTTP, TheUserAgentComesFromTheProgramsIdentity) {
    EXPECT_STREQ("Zubrik/0.0-test", KX::ProgramUserAgent().c_str());
    LoopbackServer server;
    KX::WebAccess access;
    access.options.user_agent = KX::ProgramUserAgent();
    ASSERT_TRUE(access.Open(server.Url("/agent").c_str()));
    EXPECT_STREQ("agent:Zubrik/0.0-test", access.body.c_str());
}

// Time-outs have an upper and a lower bound: a huge one cannot turn into
// "none", a tiny one into 0 (which the transport reads as "none" too).
TEST(HttpOptions, TimeoutsAreBounded) {
    const struct {
        const char* text;
        double seconds;
    } cases[] = {
        {"2.5", 2.5},  {"1e30", KX::kMaxTimeoutSeconds}, {"inf", KX::kMaxTimeoutSeconds},
        {"nan", KX::kDefaultTimeoutSeconds}, {"-3", KX::kDefaultTimeoutSeconds}, {"0", KX::kDefaultTimeoutSeconds},
        {"", KX::kDefaultTimeoutSeconds}, {"abc", KX::kDefaultTimeoutSeconds}, {"1e-300", KX::kMinTimeoutSeconds},
        {"60", 60.0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(c.seconds, KX::TimeoutFromText(c.text)) << c.text;
    EXPECT_DOUBLE_EQ(KX::kDefaultTimeoutSeconds, KX::TimeoutFromText(nullptr));
}

// A certificate file that is a FIFO or a folder fails the request at once
// with a reason; it used to block the request (and the program's exit) for
// ever.
TEST(CommunicationHTTP, ACertificateFileThatIsNoRegularFileFailsAtOnce) {
    KXTest::TempHome home;
    const std::string fifo = home.Path() + "/ca.fifo";
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0644));
    LoopbackServer server(true);
    const struct {
        std::string path;
        const char* reason;
    } cases[] = {
        {fifo, "it is not a regular file"},
        {home.Path(), "it is a folder"},
        {home.Path() + "/missing.pem", "No such file or directory"},
    };
    alarm(kHangAlarmSeconds);
    for (const auto& c : cases) {
        TString why;
        EXPECT_FALSE(KX::CheckCertificateFile(c.path.c_str(), why)) << c.path;
        EXPECT_STREQ(c.reason, why.c_str()) << c.path;
        KX::WebAccess access;
        access.options.ca_file = c.path.c_str();
        EXPECT_FALSE(access.Open(server.Url("/ok", "localhost", "https").c_str())) << c.path;
    }
    alarm(0);
    TString why;
    EXPECT_TRUE(KX::CheckCertificateFile((kData + "/ca.pem").c_str(), why)) << why.c_str();
}

// A failed request leaves the object ready for the next one.
TEST(CommunicationHTTP, AFailedRequestDoesNotSpoilTheNext) {
    LoopbackServer server;
    KX::WebAccess access;
    access.options.timeout_seconds = 0.5;
    EXPECT_FALSE(access.Open(("http://127.0.0.1:" + std::to_string(RefusingPort()) + "/").c_str()));
    EXPECT_TRUE(access.Open(server.Url("/ok").c_str()));
    EXPECT_STREQ("hello", access.body.c_str());
}

TEST(CommunicationHTTP, HttpsChecksTheCertificate) {
    LoopbackServer server(true);
    KX::WebAccess access;
    access.options.ca_file = (kData + "/ca.pem").c_str();
    EXPECT_TRUE(access.Open(server.Url("/ok", "localhost", "https").c_str()));
    // The certificate names "localhost", not the address.
    EXPECT_FALSE(access.Open(server.Url("/ok", "127.0.0.1", "https").c_str()));
    // Without the test authority (the system's store) it is not trusted.
    KX::WebAccess untrusted;
    EXPECT_FALSE(untrusted.Open(server.Url("/ok", "localhost", "https").c_str()));
}

// A loopback server that answers every request with "ok" and counts the
// connections it accepted. With `close_after_reply` it closes each
// connection after one reply without announcing it (as a server does whose
// keep-alive time ran out).
class CountingServer {
public:
    explicit CountingServer(bool close_after_reply) : close_after(close_after_reply) {
        listener = BoundLoopbackSocket(port);
        listen(listener, 8);
        thread = std::thread([this] { Serve(); });
    }
    ~CountingServer() {
        shutdown(listener, SHUT_RDWR);
        const int open = current.load();
        if (open >= 0)
            shutdown(open, SHUT_RDWR);
        thread.join();
        close(listener);
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port) + "/"; }
    // Every connection accepted so far has been closed by the client.
    bool AllClosed() const { return current.load() < 0; }

    std::atomic<int> connections{0};

private:
    void Serve() {
        for (;;) {
            const int fd = accept(listener, nullptr, nullptr);
            if (fd < 0)
                return;
            current = fd;
            ++connections;
            std::string pending;
            char buffer[2048];
            ssize_t n;
            while ((n = read(fd, buffer, sizeof buffer)) > 0) {
                pending.append(buffer, static_cast<size_t>(n));
                size_t end;
                bool closed = false;
                while ((end = pending.find("\r\n\r\n")) != std::string::npos) {
                    pending.erase(0, end + 4);
                    const char reply[] = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
                    send(fd, reply, sizeof reply - 1, MSG_NOSIGNAL);
                    if (close_after) {
                        closed = true;
                        break;
                    }
                }
                if (closed)
                    break;
            }
            current = -1;
            close(fd);
        }
    }

    bool close_after;
    int listener = -1;
    int port = 0;
    std::atomic<int> current{-1};
    std::thread thread;
};

TEST(CommunicationHTTP, KeepsItsConnectionForTheNextRequestAndReplacesAClosedOne) {
    for (const bool server_closes : {false, true}) {
        CountingServer server(server_closes);
        KX::WebAccess access;
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(access.Open(server.Url().c_str())) << server_closes << " " << i;
            EXPECT_STREQ("ok", access.body.c_str());
        }
        EXPECT_EQ(server_closes ? 3 : 1, server.connections.load()) << server_closes;
    }
}

TEST(OnlineRequests, ClosesItsConnectionWhenNothingIsQueued) {
    CountingServer server(false);
    KX::OnlineRequests requests;
    bool ok = false;
    requests.Submit(TString(server.Url().c_str()), KX::HttpOptions(),
                    [&](const KX::OnlineResult& r) { ok = r.succeeded; });
    ASSERT_TRUE(requests.WaitIdle(10.0));
    EXPECT_EQ(1u, requests.ApplyResults());
    EXPECT_TRUE(ok);
    // The server is not left holding a connection for a quiet client.
    for (int i = 0; i < 1000 && !server.AllClosed(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(1, server.connections.load());
    EXPECT_TRUE(server.AllClosed());
}

TEST(OnlineRequests, CompletionsRunInOrderOnTheCallingThread) {
    LoopbackServer server;
    KX::OnlineRequests requests;
    std::string seen;
    const std::thread::id self = std::this_thread::get_id();
    bool same_thread = true;
    for (const char* path : {"/query?a=x&b=1", "/missing", "/query?a=y&b=2"}) {
        requests.Submit(TString(server.Url(path).c_str()), KX::HttpOptions(), [&](const KX::OnlineResult& r) {
            same_thread = same_thread && std::this_thread::get_id() == self;
            seen += r.succeeded ? r.body.c_str() : ("!" + std::to_string(r.status)).c_str();
            seen += ";";
        });
    }
    EXPECT_EQ(3u, requests.Outstanding());
    ASSERT_TRUE(requests.WaitIdle(10.0));
    EXPECT_EQ("", seen);  // nothing runs before ApplyResults
    EXPECT_EQ(3u, requests.ApplyResults());
    EXPECT_EQ("x,1;!404;y,2;", seen);
    EXPECT_TRUE(same_thread);
    EXPECT_EQ(0u, requests.Outstanding());
}

// A listening socket that never answers; Accept waits until a client
// connected.
class SilentServer {
public:
    SilentServer() {
        listener = BoundLoopbackSocket(port);
        listen(listener, 4);
    }
    ~SilentServer() {
        if (client >= 0)
            close(client);
        close(listener);
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port) + "/"; }
    void Accept() { client = accept(listener, nullptr, nullptr); }

private:
    int listener = -1;
    int client = -1;
    int port = 0;
};

// Destroying the requests while one waits for a silent server ends it at
// once: a program that quits never waits the whole time-out (here the
// longest one allowed, far beyond the alarm).
TEST(OnlineRequests, DestroyingThemCancelsTheRequestInProgress) {
    SilentServer server;
    bool completed = false;
    alarm(kHangAlarmSeconds);
    {
        KX::OnlineRequests requests;
        KX::HttpOptions options;
        options.timeout_seconds = KX::kMaxTimeoutSeconds;
        requests.Submit(TString(server.Url().c_str()), options, [&](const KX::OnlineResult&) { completed = true; });
        requests.Submit(TString(server.Url().c_str()), options, [&](const KX::OnlineResult&) { completed = true; });
        server.Accept();  // the first request is connected and waits for its answer
    }
    alarm(0);
    EXPECT_FALSE(completed);  // completions of abandoned requests never run
}

TEST(InternetFlag, StartsUndeterminedAndResets) {
    KX::ResetInternetAvailableStatus();
    EXPECT_EQ(-1, KX::is_internet_available);
    EXPECT_TRUE(KX::IsInternetAvailable(nullptr));
    EXPECT_EQ(1, KX::is_internet_available);
    KX::ResetInternetAvailableStatus();
    EXPECT_EQ(-1, KX::is_internet_available);
}

}  // namespace
