#include "server/score_service.h"

#include <openssl/evp.h>

#include <cctype>
#include <cstring>
#include <ctime>

#include "engine/foundation/tstring.h"
#include "engine/online/tallow_package.h"
#include "engine/online/url.h"

namespace ZubrikServer {

namespace {

constexpr size_t kMaxNameBytes = 64;
constexpr size_t kMaxMailBytes = 254;
constexpr size_t kMaxPostIdBytes = 32;
constexpr unsigned kMaxCount = 25;
constexpr long long kMaxStart = 1000000;
constexpr size_t kMaxCommandKeys = 16;
constexpr size_t kMaxValueBytes = 512;

Reply Bad(const std::string& command, const char* why) {
    Reply r;
    r.status = 400;
    r.content_type = "text/plain; charset=utf-8";
    r.body = std::string(why) + "\n";
    r.command = command;
    return r;
}

Reply Ok(const std::string& command, const std::string& content) {
    Reply r;
    r.command = command;
    r.body = "<leaderboard><onlinesync/><code value=\"0\"/>" + content + "</leaderboard>";
    return r;
}

// Well-formed UTF-8 without control characters.
bool IsCleanText(const std::string& text) {
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F)
            return false;
        int follow = 0;
        if (c < 0x80)
            follow = 0;
        else if (c >= 0xC2 && c <= 0xDF)
            follow = 1;
        else if (c >= 0xE0 && c <= 0xEF)
            follow = 2;
        else if (c >= 0xF0 && c <= 0xF4)
            follow = 3;
        else
            return false;
        if (i + static_cast<size_t>(follow) >= text.size())
            return false;
        for (int k = 1; k <= follow; ++k)
            if ((static_cast<unsigned char>(text[i + static_cast<size_t>(k)]) & 0xC0) != 0x80)
                return false;
        i += static_cast<size_t>(follow) + 1;
    }
    return true;
}

bool ValidName(const std::string& name) {
    if (name.empty() || name.size() > kMaxNameBytes || !IsCleanText(name))
        return false;
    return name.find_first_not_of(' ') != std::string::npos;
}

bool ValidMail(const std::string& mail) {
    if (mail.size() < 3 || mail.size() > kMaxMailBytes || !IsCleanText(mail))
        return false;
    if (mail.find(' ') != std::string::npos)
        return false;
    const size_t at = mail.find('@');
    return at != std::string::npos && at > 0 && at + 1 < mail.size();
}

// A decimal number of at most `max` without sign or spaces.
bool ParseNumber(const std::string& text, long long max, long long& out) {
    if (text.empty() || text.size() > 19)
        return false;
    unsigned long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value > static_cast<unsigned long long>(max))
        return false;
    out = static_cast<long long>(value);
    return true;
}

bool ValidPostId(const std::string& id) {
    if (id.size() > kMaxPostIdBytes)
        return false;
    for (char c : id)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

const std::string& Value(const std::map<std::string, std::string>& v, const char* key) {
    static const std::string empty;
    auto it = v.find(key);
    return it == v.end() ? empty : it->second;
}

// The first value of `key` in the query; empty when absent.
std::string Param(const QueryParams& params, const char* key) {
    auto it = params.find(key);
    return it == params.end() ? std::string() : it->second;
}

// Seconds covered by a time range: 0 or 1 all time, 2 the last week, 3 the
// last day.
bool SinceForRange(const std::string& text, long long now, long long& since) {
    long long range = 1;
    if (!text.empty() && !ParseNumber(text, 3, range))
        return false;
    since = range == 2 ? now - 7 * 86400 : range == 3 ? now - 86400 : 0;
    return true;
}

const char* const kStyles[][2] = {
    {"default",
     "body{font-family:sans-serif;background:#10162b;color:#e8ecff;margin:2em auto;max-width:40em}"
     "h1{font-size:1.6em;color:#ffd34d}table{border-collapse:collapse;width:100%}"
     "td,th{padding:.35em .6em;text-align:left}th{border-bottom:2px solid #ffd34d}"
     "tr:nth-child(even){background:#1b2442}td.score{text-align:right;font-variant-numeric:tabular-nums}"
     "nav a{color:#8fb4ff;margin-right:1em}p.empty{font-style:italic}"},
    {"light",
     "body{font-family:sans-serif;background:#fafafa;color:#222;margin:2em auto;max-width:40em}"
     "h1{font-size:1.6em}table{border-collapse:collapse;width:100%}td,th{padding:.35em .6em;text-align:left}"
     "th{border-bottom:2px solid #444}tr:nth-child(even){background:#eee}td.score{text-align:right}"
     "nav a{margin-right:1em}p.empty{font-style:italic}"},
    {"dark",
     "body{font-family:sans-serif;background:#000;color:#ddd;margin:2em auto;max-width:40em}"
     "h1{font-size:1.6em;color:#fff}table{border-collapse:collapse;width:100%}"
     "td,th{padding:.35em .6em;text-align:left}th{border-bottom:2px solid #888}"
     "tr:nth-child(even){background:#181818}td.score{text-align:right}nav a{color:#9cf;margin-right:1em}"
     "p.empty{font-style:italic}"},
};

const char* StyleFor(const std::string& name) {
    for (const auto& style : kStyles)
        if (name == style[0])
            return style[1];
    return kStyles[0][1];
}

std::string FormatDate(long long seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm utc{};
    gmtime_r(&t, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d", &utc);
    return text;
}

}  // namespace

std::string MailHash(const std::string& salt, const std::string& mail) {
    std::string input = salt;
    input += '\n';
    for (char c : mail)
        input += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(input.data(), input.size(), digest, &length, EVP_sha256(), nullptr);
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned i = 0; i < length; ++i) {
        out += kHex[digest[i] >> 4];
        out += kHex[digest[i] & 15];
    }
    return out;
}

std::string EscapeMarkup(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c; break;
        }
    }
    return out;
}

ScoreService::ScoreService(ScoreStore& s, ServiceConfig c) : store(s), config(std::move(c)), salt(s.Salt()) {}

bool ScoreService::ParseCommand(const std::string& command, std::map<std::string, std::string>& values) {
    values.clear();
    size_t start = 0;
    while (start <= command.size()) {
        size_t end = command.find('&', start);
        if (end == std::string::npos)
            end = command.size();
        const std::string pair = command.substr(start, end - start);
        start = end + 1;
        if (pair.empty()) {
            if (end == command.size())
                break;
            continue;
        }
        const size_t eq = pair.find('=');
        const std::string key = pair.substr(0, eq);
        const std::string raw = eq == std::string::npos ? std::string() : pair.substr(eq + 1);
        if (key.empty() || key.size() > 32 || raw.size() > kMaxValueBytes || values.count(key) ||
            values.size() >= kMaxCommandKeys)
            return false;
        KX::TString decoded;
        if (!KX::PercentDecode(raw.data(), static_cast<unsigned>(raw.size()), decoded))
            return false;
        values[key] = std::string(decoded.c_str(), decoded.Length());
        if (end == command.size())
            break;
    }
    return !values.empty();
}

bool ScoreService::KnownBoard(const std::string& board) const {
    for (const std::string& b : config.boards)
        if (b == board)
            return true;
    return false;
}

bool ScoreService::AllowPost(const std::string& address, long long now) {
    if (config.posts_per_minute == 0)
        return true;
    const double capacity = config.posts_per_minute;
    const double per_second = capacity / 60.0;
    std::lock_guard<std::mutex> lock(rate_mutex);
    // Forget full buckets now and then so that the table stays small.
    if (buckets.size() > 100000) {
        for (auto it = buckets.begin(); it != buckets.end();) {
            if (it->second.tokens + (now - it->second.last) * per_second >= capacity)
                it = buckets.erase(it);
            else
                ++it;
        }
    }
    auto found = buckets.find(address);
    if (found == buckets.end())
        found = buckets.emplace(address, Bucket{capacity, now}).first;
    Bucket& b = found->second;
    if (now > b.last) {
        b.tokens = std::min(capacity, b.tokens + (now - b.last) * per_second);
        b.last = now;
    }
    if (b.tokens < 1.0)
        return false;
    b.tokens -= 1.0;
    return true;
}

Reply ScoreService::HandleTallowScores(const QueryParams& params, const std::string& address, long long now) {
    if (params.count("package") == 1)
        return HandlePackage(Param(params, "package"), address, now);
    if (Param(params, "cmd") == "show")
        return Show(params, now);
    return Bad("?", "expected a package or cmd=show");
}

Reply ScoreService::HandlePackage(const std::string& package, const std::string& address, long long now) {
    KX::TString command;
    if (!KX::DecodeTallowPackage(package.data(), package.size(), config.request_key.c_str(), command))
        return Bad("?", "malformed package");
    std::map<std::string, std::string> values;
    if (!ParseCommand(std::string(command.c_str(), command.Length()), values))
        return Bad("?", "malformed command");
    const std::string& cmd = Value(values, "cmd");
    if (cmd == "xml")
        return List(values, now);
    if (cmd == "register" || cmd == "add") {
        if (!AllowPost(address, now)) {
            Reply r = Bad(cmd, "too many posts; try again later");
            r.status = 429;
            return r;
        }
        return cmd == "add" ? Add(values, now) : Register(values, now);
    }
    return Bad("?", "unknown command");
}

Reply ScoreService::Register(const std::map<std::string, std::string>& v, long long now) {
    const std::string& mail = Value(v, "mail");
    const std::string& name = Value(v, "name");
    if (!ValidMail(mail))
        return Bad("register", "invalid mail");
    if (!ValidName(name))
        return Bad("register", "invalid name");
    if (!store.RegisterPlayer(MailHash(salt, mail), name, now)) {
        Reply r = Bad("register", "storage failed");
        r.status = 503;
        return r;
    }
    return Ok("register", "");
}

Reply ScoreService::Add(const std::map<std::string, std::string>& v, long long now) {
    const std::string& board = Value(v, "leaderboard");
    const std::string& mail = Value(v, "mail");
    const std::string& post = Value(v, "post");
    long long score = 0;
    if (!KnownBoard(board))
        return Bad("add", "unknown leaderboard");
    if (!ParseNumber(Value(v, "score"), 0x7FFFFFFFFFFFFFFFll, score))
        return Bad("add", "invalid score");
    if (!ValidMail(mail))
        return Bad("add", "invalid mail");
    if (!ValidPostId(post))
        return Bad("add", "invalid post id");
    switch (store.AddScore(MailHash(salt, mail), board, score, post, now)) {
    case AddOutcome::Stored:
    case AddOutcome::Duplicate:
        return Ok("add", "");
    case AddOutcome::UnknownPlayer:
        return Bad("add", "unknown player");
    case AddOutcome::Failed:
        break;
    }
    Reply r = Bad("add", "storage failed");
    r.status = 503;
    return r;
}

Reply ScoreService::List(const std::map<std::string, std::string>& v, long long now) {
    const std::string& board = Value(v, "leaderboard");
    const std::string& mail = Value(v, "mail");
    long long start = 1, count = kMaxCount, since = 0;
    if (!KnownBoard(board))
        return Bad("xml", "unknown leaderboard");
    if (!Value(v, "start").empty() && (!ParseNumber(Value(v, "start"), kMaxStart, start) || start < 1))
        return Bad("xml", "invalid start");
    if (!Value(v, "count").empty() && (!ParseNumber(Value(v, "count"), kMaxCount, count) || count < 1))
        return Bad("xml", "invalid count");
    if (!SinceForRange(Value(v, "timerange"), now, since))
        return Bad("xml", "invalid time range");
    if (!mail.empty() && !ValidMail(mail))
        return Bad("xml", "invalid mail");
    std::vector<TopRow> rows;
    if (!store.TopScores(board, since, static_cast<int>(start - 1), static_cast<int>(count),
                         mail.empty() ? std::string() : MailHash(salt, mail), rows)) {
        Reply r = Bad("xml", "storage failed");
        r.status = 503;
        return r;
    }
    const std::string b = EscapeMarkup(board);
    std::string content;
    if (rows.empty()) {
        content = "<no_scores_yet/><online_entry value=\"" + b +
                  "\"><rank value=\"1\"/><score value=\"0\"/><name value=\"\"/></online_entry>";
    }
    long long rank = start;
    for (const TopRow& row : rows) {
        content += "<online_entry value=\"" + b + "\"><rank value=\"" + std::to_string(rank++) +
                   "\"/><score value=\"" + std::to_string(row.score) + "\"/><date value=\"" +
                   std::to_string(row.date) + "\"/><name value=\"" + EscapeMarkup(row.name) + "\"/>" +
                   (row.own ? "<own_score/>" : "") + "</online_entry>";
    }
    return Ok("xml", content);
}

Reply ScoreService::Show(const QueryParams& params, long long now) {
    const std::string board = Param(params, "leaderboard");
    if (!KnownBoard(board))
        return Bad("show", "unknown leaderboard");
    long long start = 1, count = kMaxCount;
    const std::string start_text = Param(params, "start"), count_text = Param(params, "count");
    if (!start_text.empty() && (!ParseNumber(start_text, kMaxStart, start) || start < 1))
        return Bad("show", "invalid start");
    if (!count_text.empty() && (!ParseNumber(count_text, kMaxCount, count) || count < 1))
        return Bad("show", "invalid count");
    (void)now;
    std::vector<TopRow> rows;
    if (!store.TopScores(board, 0, static_cast<int>(start - 1), static_cast<int>(count), std::string(), rows)) {
        Reply r = Bad("show", "storage failed");
        r.status = 503;
        return r;
    }
    const std::string css = Param(params, "css");
    std::string page =
        "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
        "<title>Zubrik high scores: " + EscapeMarkup(board) + "</title><style>" + StyleFor(css) +
        "</style></head><body><h1>Zubrik high scores: " + EscapeMarkup(board) + "</h1>\n";
    if (Param(params, "nav") == "1") {
        page += "<nav>";
        for (const std::string& b : config.boards) {
            std::string link = "tallowscores.php?cmd=show&amp;leaderboard=";
            KX::TString encoded;
            KX::AppendPercentEncoded(encoded, b.c_str());
            link += encoded.c_str();
            link += "&amp;start=1&amp;count=25&amp;nav=1";
            if (StyleFor(css) != kStyles[0][1])
                link += "&amp;css=" + css;  // css is one of the fixed names here
            page += "<a href=\"" + link + "\">" + EscapeMarkup(b) + "</a>";
        }
        page += "</nav>\n";
    }
    if (rows.empty()) {
        page += "<p class=\"empty\">No scores yet.</p>\n";
    } else {
        page += "<table><thead><tr><th>Rank</th><th>Name</th><th>Score</th><th>Date</th></tr></thead><tbody>\n";
        long long rank = start;
        for (const TopRow& row : rows)
            page += "<tr><td>" + std::to_string(rank++) + "</td><td>" + EscapeMarkup(row.name) +
                    "</td><td class=\"score\">" + std::to_string(row.score) + "</td><td>" + FormatDate(row.date) +
                    "</td></tr>\n";
        page += "</tbody></table>\n";
    }
    page += "</body></html>\n";
    Reply r;
    r.command = "show";
    r.content_type = "text/html; charset=utf-8";
    r.body = page;
    return r;
}

Reply ScoreService::HandleIsUpToDate(const QueryParams& params) const {
    long long version = 0;
    const std::string name = Param(params, "name");
    if (name.empty() || name.size() > 64 || !IsCleanText(name) || !ParseNumber(Param(params, "ver"), 0xFFFFFFFFll, version))
        return Bad("isuptodate", "expected name and ver");
    Reply r;
    r.command = "isuptodate";
    r.content_type = "text/plain; charset=utf-8";
    r.body = (config.latest_version != 0 && version < config.latest_version) ? "No" : "Yes";
    return r;
}

}  // namespace ZubrikServer
