// The update check against a tiny version service on loopback: the answer
// decides whether a newer version is noted (and which), nothing is ever
// started, and the check runs at most once a day.
#include "engine/online/update_check.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "engine/foundation/settings.h"
#include "engine/online/leaderboards.h"

namespace {

using namespace KX;

// Answers isuptodate.php with `body` (or with `status` when it is not 200)
// and remembers the query of the last request.
class VersionService {
public:
    VersionService(std::string reply, int reply_status) : body(std::move(reply)), status(reply_status) {
        server.Get("/isuptodate.php", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(mutex);
            ++requests;
            last_query = req.get_param_value("name") + "|" + req.get_param_value("ver") + "|" +
                         req.get_param_value("sys");
            res.status = status;
            res.set_content(body, "text/plain");
        });
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~VersionService() {
        server.stop();
        thread.join();
    }
    std::string Endpoint() const { return "http://127.0.0.1:" + std::to_string(port) + "/"; }
    int Requests() {
        std::lock_guard<std::mutex> lock(mutex);
        return requests;
    }
    std::string LastQuery() {
        std::lock_guard<std::mutex> lock(mutex);
        return last_query;
    }

private:
    httplib::Server server;
    std::string body;
    int status;
    std::mutex mutex;
    int requests = 0;
    std::string last_query;
    int port = 0;
    std::thread thread;
};

class UpdateCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings = Settings::Access();
        Leaderboards::RegisterSettings(settings);
        settings->RegisterValue(g_update_endpoint, "");
        settings->Defaults();
    }
    void TearDown() override { settings->Defaults(); }
    Settings* settings = nullptr;
};

TEST_F(UpdateCheckTest, TheAnswerDecidesWhetherANewerVersionIsNoted) {
    struct Case {
        const char* what;
        const char* body;
        int status;
        bool up_to_date;
        u32 newer;  // the version noted (when not up to date)
    };
    const Case cases[] = {
        {"No", "No", 200, false, 0},
        {"No with the newer version", "No 101", 200, false, 101},
        {"N and a number", "N 700\n", 200, false, 700},
        {"Yes", "Yes", 200, true, 0},
        {"Yes with a number", "Yes 900", 200, true, 0},
        {"an empty reply", "", 200, true, 0},
        {"a service error", "No", 500, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VersionService service(c.body, c.status);
        settings->Defaults();
        settings->Set(g_update_endpoint, service.Endpoint().c_str());
        UpdaterInterface check(settings);
        ASSERT_TRUE(check.AllowUpdateCheck());
        EXPECT_EQ(c.up_to_date, check.IsUpToDateQuick());
        // The program's name and version from version.xml, this system.
        EXPECT_EQ(1, service.Requests());
        EXPECT_EQ("Zubrik|" + std::to_string(check.version) + "|Linux", service.LastQuery());
        EXPECT_GT(check.version, 0u);
        u32 newer = 12345;
        EXPECT_EQ(!c.up_to_date, check.NewerVersion(newer));
        EXPECT_EQ(c.newer, newer);
        // Nothing is ever started: the program goes on.
        EXPECT_FALSE(check.TriggerUpdate());
        // The same day asks no more, and a later run of that day still knows.
        EXPECT_FALSE(check.AllowUpdateCheck());
        UpdaterInterface later(settings);
        EXPECT_FALSE(later.AllowUpdateCheck());
        u32 later_newer = 12345;
        EXPECT_EQ(!c.up_to_date, later.NewerVersion(later_newer));
        EXPECT_EQ(c.newer, later_newer);
        EXPECT_EQ(1, service.Requests());
    }
}

// What an earlier check noted counts only for the version it checked, and
// only while the version it named is newer; a failed request keeps it.
TEST_F(UpdateCheckTest, ANotedUpdateEndsWithTheVersionItWasNotedFor) {
    UpdaterInterface probe(settings);
    settings->Set(g_update_noted, "0 0");
    u32 ignored = 0;
    probe.NewerVersion(ignored);  // reads version.xml
    const u32 mine = probe.version;
    ASSERT_GT(mine, 0u);
    struct Case {
        std::string noted;
        bool shown;
        u32 newer;
    };
    const Case cases[] = {
        {"", false, 0},
        {std::to_string(mine) + " 0", true, 0},
        {std::to_string(mine) + " " + std::to_string(mine + 1), true, mine + 1},
        {std::to_string(mine) + " " + std::to_string(mine), false, 0},      // named no newer one
        {std::to_string(mine - 1) + " 0", false, 0},                       // an older program's
        {"garbage", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.noted);
        settings->Set(g_update_noted, c.noted.c_str());
        UpdaterInterface check(settings);
        u32 newer = 99;
        EXPECT_EQ(c.shown, check.NewerVersion(newer));
        EXPECT_EQ(c.newer, newer);
    }
    // The service cannot be reached: the note stays.
    settings->Set(g_update_noted, (std::to_string(mine) + " 0").c_str());
    settings->Set(g_update_endpoint, "http://127.0.0.1:9/");
    UpdaterInterface check(settings);
    EXPECT_TRUE(check.IsUpToDateQuick());
    u32 newer = 99;
    EXPECT_TRUE(check.NewerVersion(newer));
}

TEST_F(UpdateCheckTest, WithoutAServiceNothingIsAskedOrNoted) {
    UpdaterInterface check(settings);
    EXPECT_FALSE(check.AllowUpdateCheck());
    EXPECT_TRUE(check.IsUpToDateQuick());
    u32 newer = 5;
    EXPECT_FALSE(check.NewerVersion(newer));
    EXPECT_EQ(0u, newer);
}

TEST(UpdateCheckReply, TheNewerVersionIsTheNumberAfterNo) {
    struct Case {
        const char* body;
        u32 version;
    };
    const Case cases[] = {
        {"No", 0},          {"No 8", 8},       {"No  42\n", 42},        {"N 3", 3},
        {"No8", 8},         {"No x", 0},       {"No 4294967295", 4294967295u},
        {"No 4294967296", 0},  // does not fit
        {"Yes 8", 0},       {"", 0},           {nullptr, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.version, UpdaterInterface::VersionInReply(c.body)) << (c.body ? c.body : "(null)");
}

}  // namespace
