// What the HTTP front reads from a request: endpoints, the counted address,
// the access log's line.
#include "server/request_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ZubrikServer::Endpoint;

// Each case pairs a request path with the endpoint it must name. Both the bare file and the
// "/zubrik/"-prefixed one are accepted. A trailing extra character, a missing leading slash, an
// empty path or any other file gives Unknown.
TEST(RequestRules, PathsNameTheirEndpoint) {
    const struct {
        const char* path;
        Endpoint endpoint;
    } cases[] = {
        {"/tallowscores.php", Endpoint::TallowScores},
        {"/zubrik/tallowscores.php", Endpoint::TallowScores},
        {"/isuptodate.php", Endpoint::IsUpToDate},
        {"/", Endpoint::Index},
        {"/zubrik/", Endpoint::Index},
        {"/tallowscores.phpx", Endpoint::Unknown},
        {"tallowscores.php", Endpoint::Unknown},
        {"", Endpoint::Unknown},
        {"/robots.txt", Endpoint::Unknown},
    };
    // The path is streamed after a failed check, so the report shows which case broke.
    for (const auto& c : cases)
        EXPECT_EQ(c.endpoint, ZubrikServer::EndpointOf(c.path)) << c.path;
}

// The proxy string is not used below; each case carries its own peer and trusted address.
TEST(RequestRules, OnlyTheTrustedProxysLastForwardedAddressCounts) {
    const std::string proxy = "127.0.0.1";
    const struct {
        const char* peer;
        const char* trusted;
        // Each element is one forwarded header line as received. A case can hold several lines, or
        // one line with a comma-separated list, and the expected count is the last entry of the
        // last line.
        std::vector<std::string> forwarded;
        const char* counted;
    } cases[] = {
        {"127.0.0.1", "127.0.0.1", {"10.0.0.2"}, "10.0.0.2"},
        {"127.0.0.1", "127.0.0.1", {"10.0.0.9, 10.0.0.2"}, "10.0.0.2"},
        // The client's own line comes first; the proxy appends its own last.
        {"127.0.0.1", "127.0.0.1", {"10.0.0.9", "10.0.0.2"}, "10.0.0.2"},
        {"127.0.0.1", "127.0.0.1", {"10.0.0.9", "10.0.0.8,  2001:db8::7 "}, "2001:db8::7"},
        // Nothing usable: the proxy itself.
        {"127.0.0.1", "127.0.0.1", {}, "127.0.0.1"},
        {"127.0.0.1", "127.0.0.1", {"10.0.0.2, "}, "127.0.0.1"},
        {"127.0.0.1", "127.0.0.1", {"10.0.0.2", "not-an-address"}, "127.0.0.1"},
        // Not from the trusted proxy, or none trusted: the header is ignored.
        {"192.0.2.5", "127.0.0.1", {"10.0.0.2"}, "192.0.2.5"},
        {"127.0.0.1", "", {"10.0.0.2"}, "127.0.0.1"},
    };
    for (const auto& c : cases) {
        // The header lines are joined in brackets for the failure message, so stray spaces and
        // line boundaries show.
        std::string lines;
        for (const std::string& l : c.forwarded)
            lines += "[" + l + "]";
        // The same three inputs decide every case. Unusable input falls back to the peer, as with
        // a trailing comma or a non-address in the last line.
        EXPECT_EQ(c.counted, ZubrikServer::ClientAddressOf(c.peer, c.trusted, c.forwarded)) << lines;
    }
}

// The time is a fixed "T" and the duration 1.5 ms, so the expected lines need no clock. The check
// is that unknown endpoints and methods come out as "other", and that an empty command comes out
// as "-".
TEST(RequestRules, AccessLogLinesAreJsonAndNameOnlyKnownEndpoints) {
    const struct {
        const char* method;
        Endpoint endpoint;
        std::string command;
        const char* line;
    } cases[] = {
        {"GET", Endpoint::TallowScores, "add",
         "{\"time\":\"T\",\"method\":\"GET\",\"path\":\"tallowscores.php\",\"cmd\":\"add\",\"status\":200,"
         "\"ms\":1.50}\n"},
        {"HEAD", Endpoint::Index, "index",
         "{\"time\":\"T\",\"method\":\"HEAD\",\"path\":\"/\",\"cmd\":\"index\",\"status\":200,\"ms\":1.50}\n"},
        // A client-chosen method or path never reaches the log.
        {"P\"OST\xff", Endpoint::Unknown, "-",
         "{\"time\":\"T\",\"method\":\"other\",\"path\":\"other\",\"cmd\":\"-\",\"status\":200,\"ms\":1.50}\n"},
        {"GET", Endpoint::IsUpToDate, "",
         "{\"time\":\"T\",\"method\":\"GET\",\"path\":\"isuptodate.php\",\"cmd\":\"-\",\"status\":200,"
         "\"ms\":1.50}\n"},
        // Whatever bytes a field holds, the line stays valid JSON.
        {"GET", Endpoint::TallowScores, std::string("a\"b\\c\x01\xc3", 7),
         "{\"time\":\"T\",\"method\":\"GET\",\"path\":\"tallowscores.php\",\"cmd\":\"a\\u0022b\\u005cc\\u0001"
         "\\u00c3\",\"status\":200,\"ms\":1.50}\n"},
    };
    for (const auto& c : cases) {
        ZubrikServer::AccessRecord record;
        record.time = "T";
        record.method = c.method;
        record.endpoint = c.endpoint;
        record.command = c.command;
        record.status = 200;
        // 1.5 is written with two decimals, "1.50", in every expected line.
        record.milliseconds = 1.5;
        EXPECT_EQ(c.line, ZubrikServer::AccessLogLine(record));
    }
    // LogTime takes milliseconds; the last three digits, 042, become the ".042" fraction, and the
    // text ends in "Z".
    EXPECT_EQ("2027-01-15T08:00:00.042Z", ZubrikServer::LogTime(1800000000042ll));
}

}  // namespace
