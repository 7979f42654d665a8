// The score service's protocol, independent of the HTTP server around it.
//
// Requests:
//   tallowscores.php?package=P   P = a packed command (tallow_package.h):
//     cmd=register&mail=M&name=N              registers or renames a player
//     cmd=add&leaderboard=B&score=S&mail=M[&post=ID]   stores a score
//     cmd=xml&leaderboard=B&start=1&count=C&timerange=T&mail=M   the top list
//   tallowscores.php?cmd=show&leaderboard=B[&start=1&count=25&nav=1&css=NAME]
//     the top list as an HTML page
//   isuptodate.php?name=N&ver=V&sys=S   "Yes" or "No"
// Values inside a command are percent-encoded; "os" and "salt" (and other
// unknown keys) are ignored. Replies of the packed commands are XML that the
// game reads (the reply format of its score tables). Every input is checked
// (lengths, characters, ranges); a request that fails a check gets status
// 400 and changes nothing. Addresses are only ever kept as salted hashes and
// never appear in a reply or a page.
//
// Thread-safe: requests may be handled on several threads at once.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "server/score_store.h"

namespace ZubrikServer {

struct ServiceConfig {
    std::string request_key = "pinecushion";
    unsigned latest_version = 0;  // 0: every version is up to date
    // Board names the service accepts.
    std::vector<std::string> boards = {"ZubrikEasy", "ZubrikNormal", "ZubrikHard"};
    // Posts (register and add) per address and minute; 0 = no limit.
    unsigned posts_per_minute = 120;
};

struct Reply {
    int status = 200;
    std::string content_type = "text/xml; charset=utf-8";
    std::string body;
    // What the request was, for the access log ("add", "xml", "show", ...).
    std::string command;
};

using QueryParams = std::multimap<std::string, std::string>;

// Hex SHA-256 of the salt and the address in lower case.
std::string MailHash(const std::string& salt, const std::string& mail);

// Escapes "&", "<", ">", '"' and "'" for XML and HTML.
std::string EscapeMarkup(const std::string& text);

class ScoreService {
public:
    ScoreService(ScoreStore& store, ServiceConfig config);

    // "tallowscores.php" with its query parameters, from `address` (the
    // peer, for the rate limit only). `now` in seconds since 1970.
    Reply HandleTallowScores(const QueryParams& params, const std::string& address, long long now);
    // "isuptodate.php".
    Reply HandleIsUpToDate(const QueryParams& params) const;

    // Splits a command text into its decoded values; false for a malformed
    // one (bad escape, a key given twice, a key or value too long, too many
    // keys).
    static bool ParseCommand(const std::string& command, std::map<std::string, std::string>& values);

private:
    Reply HandlePackage(const std::string& package, const std::string& address, long long now);
    Reply Register(const std::map<std::string, std::string>& v, long long now);
    Reply Add(const std::map<std::string, std::string>& v, long long now);
    Reply List(const std::map<std::string, std::string>& v, long long now);
    Reply Show(const QueryParams& params, long long now);
    bool KnownBoard(const std::string& board) const;
    // Takes one post from the address's allowance; false when it is used up.
    bool AllowPost(const std::string& address, long long now);

    ScoreStore& store;
    ServiceConfig config;
    std::string salt;

    struct Bucket {
        double tokens = 0.0;
        long long last = 0;
    };
    std::mutex rate_mutex;
    std::unordered_map<std::string, Bucket> buckets;
};

}  // namespace ZubrikServer
