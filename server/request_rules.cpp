/*
 * Decides from a request's bytes alone which endpoint a path names, which address the request
 * counts under and what its access-log line holds. It does so with suffix tests, address parsing,
 * trimming and JSON escaping, and no function keeps state.
 */
#include "server/request_rules.h"

#include <arpa/inet.h>

#include <cstdio>
#include <ctime>

namespace ZubrikServer {

namespace {

bool EndsWith(const std::string& text, const char* tail) {
    const std::string t(tail);
    return text.size() >= t.size() && text.compare(text.size() - t.size(), t.size(), t) == 0;
}

// Accepts only the exact text forms of IPv4 or IPv6 addresses; the buffer is large enough for
// either.
bool IsIpAddress(const std::string& text) {
    unsigned char buffer[sizeof(in6_addr)];
    return inet_pton(AF_INET, text.c_str(), buffer) == 1 || inet_pton(AF_INET6, text.c_str(), buffer) == 1;
}

// Strips spaces and tabs at both ends; a text made only of those becomes empty.
std::string Trim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

void AppendJsonString(std::string& out, const std::string& text) {
    out += '"';
    for (char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c >= 0x7F || c == '"' || c == '\\') {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else {
            out += ch;
        }
    }
    out += '"';
}

}  // namespace

// The endpoint names are tested before the bare slash, and only suffixes count.
// "/games/isuptodate.php" is IsUpToDate, while "/tallowscores.php/" ends in a slash and is Index.
Endpoint EndpointOf(const std::string& path) {
    if (path.empty() || path[0] != '/')
        return Endpoint::Unknown;
    if (EndsWith(path, "/tallowscores.php"))
        return Endpoint::TallowScores;
    if (EndsWith(path, "/isuptodate.php"))
        return Endpoint::IsUpToDate;
    if (EndsWith(path, "/"))
        return Endpoint::Index;
    return Endpoint::Unknown;
}

const char* EndpointName(Endpoint endpoint) {
    switch (endpoint) {
    case Endpoint::TallowScores: return "tallowscores.php";
    case Endpoint::IsUpToDate: return "isuptodate.php";
    case Endpoint::Index: return "/";
    case Endpoint::Unknown: break;
    }
    return "other";
}

std::string ClientAddressOf(const std::string& peer, const std::string& trusted_proxy,
                            const std::vector<std::string>& forwarded) {
    if (trusted_proxy.empty() || peer != trusted_proxy || forwarded.empty())
        return peer;
    const std::string& line = forwarded.back();
    const size_t comma = line.rfind(',');
    const std::string last = Trim(comma == std::string::npos ? line : line.substr(comma + 1));
    return IsIpAddress(last) ? last : peer;
}

std::string AccessLogLine(const AccessRecord& record) {
    std::string line = "{\"time\":";
    AppendJsonString(line, record.time);
    line += ",\"method\":";
    AppendJsonString(line, record.method == "GET" || record.method == "HEAD" ? record.method : "other");
    line += ",\"path\":";
    AppendJsonString(line, EndpointName(record.endpoint));
    line += ",\"cmd\":";
    AppendJsonString(line, record.command.empty() ? "-" : record.command);
    char tail[64];
    std::snprintf(tail, sizeof tail, ",\"status\":%d,\"ms\":%.2f}\n", record.status, record.milliseconds);
    return line + tail;
}

// The seconds go through gmtime_r and the milliseconds come from the remainder: 1500 gives
// 1970-01-01T00:00:01.500Z.
std::string LogTime(long long now_ms) {
    const std::time_t t = static_cast<std::time_t>(now_ms / 1000);
    std::tm utc{};
    gmtime_r(&t, &utc);
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    char full[48];
    std::snprintf(full, sizeof full, "%s.%03lldZ", text, now_ms % 1000);
    return full;
}

}  // namespace ZubrikServer
