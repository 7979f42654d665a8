// The score tables' client against a score service that misbehaves: down,
// answering 500, slow, or a captive portal's page instead of its own reply.
// The service here is a small loopback server that unpacks every command,
// records it and answers what the test chooses.
#include <httplib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "engine/foundation/settings.h"
#include "engine/layout/layout.h"
#include "engine/online/leaderboards.h"
#include "engine/online/tallow_package.h"
#include "game/screens/highscores.h"
#include "game/screens/leaderboard_handler.h"
#include "tests/support/leaderboards_fixture.h"

namespace {

using namespace KX;

// Tests that could block for ever end the program after this many seconds.
constexpr unsigned kHangAlarmSeconds = 30;
// How long the client waits for its requests in these tests.
constexpr double kFlushSeconds = 10.0;

const char kAcknowledgement[] = "<leaderboard><onlinesync/><code value=\"0\"/></leaderboard>";

using Command = std::map<std::string, std::string>;

struct Answer {
    int status = 200;
    std::string body = kAcknowledgement;
    double delay_seconds = 0.0;
};

// A score service on loopback that records the commands it was sent.
class FakeService {
public:
    FakeService() {
        server.Get("/tallowscores.php", [this](const httplib::Request& request, httplib::Response& response) {
            const std::string package = request.get_param_value("package");
            TString text;
            Command command;
            if (DecodeTallowPackage(package.data(), package.size(), "pinecushion", text))
                command = Parse(text.c_str());
            Answer answer;
            {
                std::lock_guard<std::mutex> lock(mutex);
                commands.push_back(command);
                answer = answer_for ? answer_for(command) : Answer();
            }
            if (answer.delay_seconds > 0.0)
                std::this_thread::sleep_for(std::chrono::duration<double>(answer.delay_seconds));
            response.status = answer.status;
            response.set_content(answer.body, "text/xml");
        });
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!server.is_running() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (!server.is_running())
            ADD_FAILURE() << "the fake service did not start listening in time";
    }
    ~FakeService() {
        server.stop();
        thread.join();
    }
    std::string Endpoint() const { return "http://127.0.0.1:" + std::to_string(port) + "/"; }

    void AnswerWith(std::function<::Answer(const Command&)> how) {
        std::lock_guard<std::mutex> lock(mutex);
        answer_for = std::move(how);
    }
    std::vector<Command> Commands() {
        std::lock_guard<std::mutex> lock(mutex);
        return commands;
    }
    // The values of `key` in the commands named `cmd`, in order.
    std::vector<std::string> Values(const char* cmd, const char* key) {
        std::vector<std::string> out;
        for (const Command& c : Commands())
            if (c.count("cmd") && c.at("cmd") == cmd)
                out.push_back(c.count(key) ? c.at(key) : std::string());
        return out;
    }

private:
    static Command Parse(const std::string& text) {
        Command out;
        size_t start = 0;
        while (start <= text.size()) {
            size_t end = text.find('&', start);
            if (end == std::string::npos)
                end = text.size();
            const std::string pair = text.substr(start, end - start);
            const size_t eq = pair.find('=');
            if (eq != std::string::npos)
                out[pair.substr(0, eq)] = pair.substr(eq + 1);
            start = end + 1;
        }
        return out;
    }

    httplib::Server server;
    int port = 0;
    std::thread thread;
    std::mutex mutex;
    std::vector<Command> commands;
    std::function<::Answer(const Command&)> answer_for;
};

// Answers every command `cmd` with `answer` and acknowledges the others.
std::function<Answer(const Command&)> Failing(const std::string& cmd, const Answer& answer) {
    return [cmd, answer](const Command& c) { return c.count("cmd") && c.at("cmd") == cmd ? answer : Answer(); };
}

// The failures a request can meet, as the service's answer.
struct FailureCase {
    const char* kind;
    Answer answer;
};

std::vector<FailureCase> Failures() {
    return {
        {"server error", {500, "internal error", 0.0}},
        {"time-out", {200, kAcknowledgement, 1.5}},
        {"captive portal", {200, "<html><body>Please log in to the hotel network</body></html>", 0.0}},
        {"truncated acknowledgement", {200, "<leaderboard><onlinesync/><code value=\"0\"/>", 0.0}},
        {"error code", {200, "<leaderboard><onlinesync/><code value=\"7\"/></leaderboard>", 0.0}},
    };
}

class ScoreServiceFaultsTest : public KXTest::LeaderboardsFixture {
protected:
    void SetUp() override {
        LeaderboardsFixture::SetUp();
        settings->Set(g_online_timeout, "0.5");
        alarm(kHangAlarmSeconds);
    }
    void TearDown() override {
        alarm(0);
        LeaderboardsFixture::TearDown();
    }
    // A registry as the game makes it, with the easy table.
    std::unique_ptr<Leaderboards> MakeBoards() {
        std::unique_ptr<Leaderboards> b(new Leaderboards(settings));
        b->RegisterTable(0, "Easy", "ZubrikEasy", Leaderboard_Signed64, 64);
        return b;
    }
    // The game quits and starts again: the file is written and read anew.
    void Restart() {
        boards->SaveFile();
        boards = MakeBoards();
        boards->LoadFile();
    }
    void EnterScore(u64 value) {
        Leaderboard_Score s{value, kScoreDateNone};
        boards->EnterScore(0, s, nullptr, false);
    }
};

// A registration that does not reach the service keeps the login and the
// match's score waits; at the next start the registration goes first, then
// the score, with the login's secret.
TEST_F(ScoreServiceFaultsTest, AFailedRegistrationKeepsTheLoginAndTheScore) {
    for (const FailureCase& c : Failures()) {
        FakeService service;
        service.AnswerWith(Failing("register", c.answer));
        settings->Set(g_online_endpoint, service.Endpoint().c_str());
        boards = MakeBoards();
        boards->RegisterTable(1, "Normal", "ZubrikNormal", Leaderboard_Signed64, 64);
        boards->SetOnlinePlayerName("Ann", "ann@example.org");
        ASSERT_TRUE(boards->Flush(kFlushSeconds)) << c.kind;
        EXPECT_STREQ("ann@example.org", settings->Get(g_online_score_mail).c_str()) << c.kind;
        EXPECT_TRUE(boards->IsConnectedToOnlineService()) << c.kind;
        EnterScore(4200);
        ASSERT_TRUE(boards->Flush(kFlushSeconds)) << c.kind;
        ASSERT_EQ(1u, boards->QueuedPosts().size()) << c.kind;
        EXPECT_TRUE(service.Values("add", "score").empty()) << c.kind << ": no post before the registration";

        service.AnswerWith(nullptr);
        Restart();
        ASSERT_TRUE(boards->Flush(kFlushSeconds)) << c.kind;
        EXPECT_TRUE(boards->QueuedPosts().empty()) << c.kind;
        const std::vector<Command> sent = service.Commands();
        ASSERT_GE(sent.size(), 3u) << c.kind;
        EXPECT_EQ("register", sent[sent.size() - 2].at("cmd")) << c.kind;
        EXPECT_EQ("add", sent.back().at("cmd")) << c.kind;
        EXPECT_EQ("4200", sent.back().at("score")) << c.kind;
        EXPECT_EQ(sent[sent.size() - 2].at("secret"), sent.back().at("secret")) << c.kind;
    }
}

// With the service down the login stays too, and a refusal (a malformed
// address) still logs out.
TEST_F(ScoreServiceFaultsTest, OnlyARefusedRegistrationLogsOut) {
    settings->Set(g_online_endpoint, "http://127.0.0.1:9/");  // the discard port: refused
    boards->RegisterTable(0, "Easy", "ZubrikEasy", Leaderboard_Signed64, 64);
    boards->SetOnlinePlayerName("Ann", "ann@example.org");
    ASSERT_TRUE(boards->Flush(kFlushSeconds));
    EXPECT_STREQ("ann@example.org", settings->Get(g_online_score_mail).c_str());
    EnterScore(300);
    EXPECT_EQ(1u, boards->QueuedPosts().size());

    FakeService service;
    service.AnswerWith(Failing("register", {400, "invalid mail\n", 0.0}));
    settings->Set(g_online_endpoint, service.Endpoint().c_str());
    boards->SetOnlinePlayerName("Ann", "not-an-address");
    ASSERT_TRUE(boards->Flush(kFlushSeconds));
    EXPECT_FALSE(boards->IsConnectedToOnlineService());
    EXPECT_TRUE(settings->Get(g_online_score_mail).IsEmpty());
}

// Only the service's own acknowledgement removes a queued post; a refusal
// drops it; anything else keeps it for the next try, which sends the same
// post id.
TEST_F(ScoreServiceFaultsTest, OnlyTheServicesAcknowledgementRemovesAPost) {
    std::vector<FailureCase> cases = Failures();
    cases.push_back({"refused", {400, "unknown leaderboard\n", 0.0}});
    for (const FailureCase& c : cases) {
        const bool refused = c.answer.status == 400;
        FakeService service;
        settings->Set(g_online_endpoint, service.Endpoint().c_str());
        boards = MakeBoards();
        boards->SetOnlinePlayerName("Ann", "ann@example.org");
        ASSERT_TRUE(boards->Flush(kFlushSeconds)) << c.kind;
        service.AnswerWith(Failing("add", c.answer));
        EnterScore(777);
        ASSERT_TRUE(boards->Flush(kFlushSeconds)) << c.kind;
        EXPECT_EQ(refused ? 0u : 1u, boards->QueuedPosts().size()) << c.kind;
        if (refused)
            continue;

        service.AnswerWith(nullptr);
        Restart();
        ASSERT_TRUE(boards->Flush(kFlushSeconds)) << c.kind;
        EXPECT_TRUE(boards->QueuedPosts().empty()) << c.kind;
        const std::vector<std::string> posts = service.Values("add", "post");
        ASSERT_EQ(2u, posts.size()) << c.kind;
        EXPECT_EQ(posts[0], posts[1]) << c.kind;
    }
}

// Registrations and posts carry the login's secret; a new address has a new
// one; it never shows on standard error.
TEST_F(ScoreServiceFaultsTest, RegistrationsAndPostsCarryTheLoginsSecret) {
    FakeService service;
    settings->Set(g_online_endpoint, service.Endpoint().c_str());
    boards->RegisterTable(0, "Easy", "ZubrikEasy", Leaderboard_Signed64, 64);
    testing::internal::CaptureStderr();
    boards->SetOnlinePlayerName("Ann", "ann@example.org");
    EnterScore(10);
    ASSERT_TRUE(boards->Flush(kFlushSeconds));
    boards->SetOnlinePlayerName("Ann", "ann@example.net");
    EnterScore(20);
    ASSERT_TRUE(boards->Flush(kFlushSeconds));
    const std::string said = testing::internal::GetCapturedStderr();

    const std::vector<std::string> registered = service.Values("register", "secret");
    const std::vector<std::string> posted = service.Values("add", "secret");
    ASSERT_EQ(2u, registered.size());
    ASSERT_EQ(2u, posted.size());
    const std::regex form("[0-9a-f]{32}");
    for (const std::string& secret : registered) {
        EXPECT_TRUE(std::regex_match(secret, form)) << secret;
        EXPECT_EQ(std::string::npos, said.find(secret));
    }
    EXPECT_EQ(registered[0], posted[0]);
    EXPECT_EQ(registered[1], posted[1]);
    EXPECT_NE(registered[0], registered[1]);
}

// A certificate file that is a FIFO is reported once and the requests fail
// at once instead of waiting on it for ever.
TEST_F(ScoreServiceFaultsTest, ACertificateFileThatIsAFifoIsReported) {
    const std::string fifo = home.Path() + "/ca.fifo";
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0644));
    FakeService service;
    settings->Set(g_online_endpoint, service.Endpoint().c_str());
    settings->Set(g_online_ca_file, fifo.c_str());
    boards->RegisterTable(0, "Easy", "ZubrikEasy", Leaderboard_Signed64, 64);
    testing::internal::CaptureStderr();
    boards->SetOnlinePlayerName("Ann", "ann@example.org");
    EnterScore(10);
    ASSERT_TRUE(boards->Flush(kFlushSeconds));
    const std::string said = testing::internal::GetCapturedStderr();
    const std::string message = "online_ca_file \"" + fifo + "\": it is not a regular file";
    ASSERT_NE(std::string::npos, said.find(message)) << said;
    EXPECT_EQ(said.find(message), said.rfind(message)) << "reported once";
    EXPECT_TRUE(service.Commands().empty());
    EXPECT_EQ(1u, boards->QueuedPosts().size());
}

// The highscores screen refreshes its lines every frame in online mode; a
// list the service sent without lines is asked for once per table and mode,
// not every frame.
TEST_F(ScoreServiceFaultsTest, AnEmptyListIsAskedForOncePerTableAndMode) {
    FakeService service;
    settings->Set(g_online_endpoint, service.Endpoint().c_str());
    Zubrik::Highscores screen(true);
    Zubrik::LeaderBoardHandler::Access()->UseLeaderboards(boards.get());
    screen.SetLayout(GameStateLayout_Normal, new Layout());
    screen.online = true;
    for (int frame = 0; frame < 300; ++frame) {
        boards->Update();
        screen.ScoresToLayout();
        if (frame % 10 == 0) {
            ASSERT_TRUE(boards->Flush(kFlushSeconds));
        }
    }
    EXPECT_EQ(1u, service.Values("xml", "leaderboard").size());
    // Local and online again: the new mode asks once more.
    screen.online = false;
    screen.ScoresToLayout();
    screen.online = true;
    for (int frame = 0; frame < 100; ++frame) {
        boards->Update();
        screen.ScoresToLayout();
        ASSERT_TRUE(boards->Flush(kFlushSeconds));
    }
    EXPECT_EQ(2u, service.Values("xml", "leaderboard").size());
    Zubrik::LeaderBoardHandler::Access()->UseLeaderboards(nullptr);
}

}  // namespace
