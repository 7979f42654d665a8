// The score service's protocol, independent of the HTTP server around it.
//
// Requests:
//   tallowscores.php?package=P   P = a packed command (tallow_package.h):
//     cmd=register&mail=M&name=N[&secret=K]   registers or renames a player
//     cmd=add&leaderboard=B&score=S&mail=M[&post=ID][&secret=K]   stores a score
//     cmd=xml&leaderboard=B&start=1&count=C&timerange=T&mail=M[&secret=K]   the top list
//   tallowscores.php?cmd=show&leaderboard=B[&start=1&count=25&nav=1&css=NAME]
//     the top list as an HTML page
//   the root address (any path ending in "/"): a page leading to the tables
//   isuptodate.php?name=N&ver=V&sys=S   "Yes" or "No"
// Values inside a command are percent-encoded; "os" and "salt" (and other
// unknown keys) are ignored.
//
// A player is the pair of an address and a secret K (32 lowercase hex
// digits the game makes once per login and keeps), or an address alone for
// games that send no secret. A register or add acts only on the player of
// exactly that pair: a register with a secret never renames or takes over
// the player of the same address with another secret or none, it makes a
// new one; a request without a secret reaches only the player that has
// none. Lists mark as own the rows of the pair when K is given, else every
// row of the address. Replies of the packed commands are XML that the
// game reads (the reply format of its score tables). Every input is checked
// (lengths, characters, ranges); a request that fails a check gets status
// 400 and changes nothing. Addresses are only ever kept as salted hashes and
// never appear in a reply or a page.
//
// Thread-safe: requests may be handled on several threads at once.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "server/score_store.h"

namespace ZubrikServer {

// A leaderboard: its name in the protocol and the title players know it by.
struct Board {
    std::string id;
    std::string title;
};

struct ServiceConfig {
    std::string request_key = "pinecushion";
    unsigned latest_version = 0;  // 0: every version is up to date
    // Boards the service accepts, in the order pages show them.
    std::vector<Board> boards = {{"ZubrikEasy", "Easy"}, {"ZubrikNormal", "Normal"}, {"ZubrikHard", "Hard"}};
    // Posts (register and add) per address and minute; 0 = no limit.
    unsigned posts_per_minute = 120;
    // Lists (the game's and the pages) per address and minute; 0 = no limit.
    unsigned lists_per_minute = 120;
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
// The key of the player of `mail` and `secret`: MailHash for an empty
// secret, else the hex SHA-256 of the salt, the address in lower case and
// the secret.
std::string PlayerKey(const std::string& salt, const std::string& mail, const std::string& secret);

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
    // The root page: links to every board's table.
    Reply HandleIndex() const;

    // Splits a command text into its decoded values; false for a malformed
    // one (bad escape, a key given twice, a key or value too long, too many
    // keys).
    static bool ParseCommand(const std::string& command, std::map<std::string, std::string>& values);

private:
    Reply HandlePackage(const std::string& package, const std::string& address, long long now);
    Reply Register(const std::map<std::string, std::string>& v, long long now);
    Reply Add(const std::map<std::string, std::string>& v, long long now);
    Reply List(const std::map<std::string, std::string>& v, long long now);
    Reply Show(const QueryParams& params);
    // Rows `offset` on (at most `count`) of a list of `board` over time range
    // `range` (0 or 1 all time, 2 the last week, 3 the last day). All-time
    // rows come from the store; week and day rows from a copy of the first
    // kPeriodRows, made again when older than kPeriodSeconds (each such list
    // groups every score of its period, too much work for every request).
    bool ListRows(const std::string& board, long long range, long long now, int offset, int count,
                  std::vector<TopRow>& rows);
    // A page's links to every board's table; `extra` is added to each query.
    std::string BoardLinks(const std::string& extra) const;
    // The board named `id`; null for an unknown one.
    const Board* FindBoard(const std::string& id) const;
    // The player key and address hash of a command's "mail" and "secret";
    // false (with the reason) when either is malformed.
    bool Identify(const std::map<std::string, std::string>& v, std::string& key, std::string& address_hash,
                  const char*& why) const;

    // An allowance per address: `per_minute` requests, refilled evenly.
    class RateLimit {
    public:
        explicit RateLimit(unsigned per_minute) : per_minute(per_minute) {}
        // Takes one request from the address's allowance; false when it is
        // used up.
        bool Allow(const std::string& address, long long now);

    private:
        struct Bucket {
            double tokens = 0.0;
            long long last = 0;
        };
        const unsigned per_minute;
        std::mutex mutex;
        std::unordered_map<std::string, Bucket> buckets;
    };

    // A week or day list as made at `made` (seconds since 1970).
    struct PeriodList {
        std::mutex mutex;  // held while the list is made again
        long long made = 0;
        bool valid = false;
        std::vector<TopRow> rows;
    };

    ScoreStore& store;
    ServiceConfig config;
    std::string salt;
    RateLimit posts;
    RateLimit lists;
    std::mutex period_mutex;  // guards the map, not the lists
    std::map<std::pair<std::string, long long>, std::unique_ptr<PeriodList>> period_lists;
};

}  // namespace ZubrikServer
