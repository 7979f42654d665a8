// What the HTTP front decides from a request's bytes alone: which endpoint
// a path names, which address a request counts under, and the access log's
// line. Pure functions, so that every rule is tested without a socket.
#pragma once

#include <string>
#include <vector>

namespace ZubrikServer {

// The endpoints the server answers.
enum class Endpoint {
    TallowScores,  // a path ending in "/tallowscores.php"
    IsUpToDate,    // a path ending in "/isuptodate.php"
    Index,         // a path ending in "/": the page leading to the tables
    Unknown,       // anything else (404)
};

// The endpoint of a request path (without its query). A path may carry a
// prefix (a reverse proxy's folder) before the endpoint's name.
Endpoint EndpointOf(const std::string& path);

// The endpoint's name as the access log shows it: a fixed text, never the
// client's path.
const char* EndpointName(Endpoint endpoint);

// The address a request counts under for the rate limits. `peer` is the
// connection's address. Only a request from `trusted_proxy` (empty: none) is
// counted under the last address of its "X-Forwarded-For" header lines
// (`forwarded`, in the order received): the proxy appends the address it
// saw after whatever the client wrote, so only the last one is not the
// client's own words. A last entry that is not an IP address keeps `peer`.
std::string ClientAddressOf(const std::string& peer, const std::string& trusted_proxy,
                            const std::vector<std::string>& forwarded);

// One request of the access log.
struct AccessRecord {
    std::string time;      // ISO 8601 UTC, e.g. "2026-12-13T16:40:00.123Z"
    std::string method;    // the request's method; logged as GET, HEAD or other
    Endpoint endpoint = Endpoint::Unknown;
    std::string command;   // the service's name for the request ("add", "xml", ...)
    int status = 0;
    double milliseconds = 0.0;  // from the request's first byte of headers to the reply
};

// The record as one line of JSON ending in "\n". Valid JSON whatever bytes
// the fields hold: every byte outside printable ASCII, '"' and '\' is
// written as a \u escape.
std::string AccessLogLine(const AccessRecord& record);

// The time `now_ms` (milliseconds since 1970) in the access log's form.
std::string LogTime(long long now_ms);

}  // namespace ZubrikServer
