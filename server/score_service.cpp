/*
 * Answers the score requests. A package is decoded with the request key, split into key/value
 * pairs, rate-limited per address and checked field by field before the ScoreStore is called.
 * Posts (register, add) and lists (xml, show) draw on separate token buckets. Players are known
 * only by salted SHA-256 hashes of the lowercased mail, plus an optional secret, and the salt is
 * read from the store once. XML replies share one envelope, errors are plain text with status 400,
 * 429 or 503, and show and the index are HTML pages. Week and day lists are cached per board and
 * range for a short time.
 */
#include "server/score_service.h"

#include <openssl/evp.h>

#include <algorithm>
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
// A secret is exactly 32 lowercase hex digits.
constexpr size_t kSecretDigits = 32;
constexpr unsigned kMaxCount = 25;
// Bounds start so that start - 1 + count stays well inside an int.
constexpr long long kMaxStart = 1000000;
// Limits on one command: at most 16 keys, and at most 512 encoded bytes per value.
constexpr size_t kMaxCommandKeys = 16;
constexpr size_t kMaxValueBytes = 512;
// Week and day lists: rows kept, and their age in seconds before they are
// made again.
constexpr int kPeriodRows = 100;
constexpr long long kPeriodSeconds = 2;

// A plain-text error holding the reason and a newline, with status 400; the command is kept for
// the access log.
Reply Bad(const std::string& command, const char* why) {
    Reply r;
    r.status = 400;
    r.content_type = "text/plain; charset=utf-8";
    r.body = std::string(why) + "\n";
    r.command = command;
    return r;
}

// Wraps the content in the leaderboard envelope with result code 0; status and content type are
// not set here.
Reply Ok(const std::string& command, const std::string& content) {
    Reply r;
    r.command = command;
    r.body = "<leaderboard><onlinesync/><code value=\"0\"/>" + content + "</leaderboard>";
    return r;
}

// Code points a name or address may not hold: controls (C0, DEL, C1),
// the marks and overrides that turn text around (a name could reverse the
// line it is shown in), and the non-characters U+FFFE and U+FFFF.
bool ForbiddenCodePoint(unsigned long cp) {
    return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0x061C || cp == 0x200E || cp == 0x200F ||
           (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069) || cp == 0xFFFE || cp == 0xFFFF;
}

// Decodes one UTF-8 sequence at `i`; false for a malformed one (a stray or
// missing continuation byte, an overlong form, a surrogate, beyond U+10FFFF).
bool DecodeUtf8(const std::string& text, size_t& i, unsigned long& cp) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    int follow = 0;
    unsigned long min = 0;
    if (c < 0x80) {
        cp = c;
    } else if (c >= 0xC2 && c <= 0xDF) {
        cp = c & 0x1F, follow = 1, min = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
        cp = c & 0x0F, follow = 2, min = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
        cp = c & 0x07, follow = 3, min = 0x10000;
    } else {
        return false;
    }
    // All continuation bytes must lie inside the text: a lone 0xC3 at the end has i + 1 equal to
    // the size, so it fails.
    if (i + static_cast<size_t>(follow) >= text.size())
        return false;
    for (int k = 1; k <= follow; ++k) {
        const unsigned char next = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
        if ((next & 0xC0) != 0x80)
            return false;
        // Each continuation byte adds six bits: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
        cp = (cp << 6) | (next & 0x3F);
    }
    i += static_cast<size_t>(follow) + 1;
    // min rejects overlong forms: E0 80 80 decodes to 0, which is below 0x800.
    return cp >= min && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
}

// Well-formed UTF-8 of code points that may be shown.
bool IsCleanText(const std::string& text) {
    // An empty text counts as clean.
    size_t i = 0;
    while (i < text.size()) {
        unsigned long cp = 0;
        if (!DecodeUtf8(text, i, cp) || ForbiddenCodePoint(cp))
            return false;
    }
    return true;
}

// One to 64 bytes and not all spaces; IsCleanText already refuses tabs and other controls.
bool ValidName(const std::string& name) {
    if (name.empty() || name.size() > kMaxNameBytes || !IsCleanText(name))
        return false;
    return name.find_first_not_of(' ') != std::string::npos;
}

// Checks only a minimal shape: at least 3 bytes, no space, and a first '@' that is neither the
// first nor the last byte, so "a@b" passes.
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
    // At most 19 digits stay below 10^19, which fits in unsigned long long, so the loop cannot
    // overflow before the check against max. Leading zeros are allowed: "007" gives 7.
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

// Only lowercase hex is accepted; ValidPostId accepts either case.
bool ValidSecret(const std::string& secret) {
    if (secret.size() != kSecretDigits)
        return false;
    for (char c : secret)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

// Returns the digest as lowercase hex, which is 64 digits for SHA-256.
std::string HexSha256(const std::string& input) {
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

// Lowers byte by byte, so "A@B" and "a@b" hash alike.
std::string Lower(const std::string& text) {
    std::string out;
    for (char c : text)
        out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

Reply Unavailable(const std::string& command) {
    Reply r = Bad(command, "storage failed");
    r.status = 503;
    return r;
}

Reply TooMany(const std::string& command) {
    Reply r = Bad(command, "too many requests; try again later");
    r.status = 429;
    return r;
}

// Up to 32 hex digits in either case; an empty id is accepted for a score without a post.
bool ValidPostId(const std::string& id) {
    if (id.size() > kMaxPostIdBytes)
        return false;
    for (char c : id)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

// A missing key yields a static empty string, so the returned reference stays valid after the
// call.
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

// A time range: 0 or 1 all time, 2 the last week, 3 the last day.
bool ParseRange(const std::string& text, long long& range) {
    range = 1;
    return text.empty() || ParseNumber(text, 3, range);
}

// The first second of time range `range` (0: all time).
long long SinceForRange(long long range, long long now) {
    // Ranges 0 and 1 give 0, which sets no lower bound. With now = 1000000, range 3 gives 913600
    // and range 2 gives 395200.
    return range == 2 ? now - 7 * 86400 : range == 3 ? now - 86400 : 0;
}

// Pairs of a style name and its CSS; the first pair is the default.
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

// Unknown names get the default. The pointer returned is the table's own, so Show can compare it
// by address.
const char* StyleFor(const std::string& name) {
    for (const auto& style : kStyles)
        if (name == style[0])
            return style[1];
    return kStyles[0][1];
}

// The start of a page up to its heading.
std::string PageHead(const std::string& title, const char* style) {
    // The title is escaped both in the title element and in the heading; the style is inserted as
    // it is.
    return "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
           "<title>" + EscapeMarkup(title) + "</title><style>" + style + "</style></head><body><h1>" +
           EscapeMarkup(title) + "</h1>\n";
}

Reply HtmlReply(const char* command, const std::string& page) {
    Reply r;
    r.command = command;
    r.content_type = "text/html; charset=utf-8";
    r.body = page;
    return r;
}

// Only the date, in UTC.
std::string FormatDate(long long seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm utc{};
    gmtime_r(&t, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d", &utc);
    return text;
}

}  // namespace

// The salt comes first, and a newline separates it from the lowercased mail.
std::string MailHash(const std::string& salt, const std::string& mail) {
    return HexSha256(salt + "\n" + Lower(mail));
}

// Without a secret the key equals the mail hash, the same value that Identify stores as the
// address hash.
std::string PlayerKey(const std::string& salt, const std::string& mail, const std::string& secret) {
    if (secret.empty())
        return MailHash(salt, mail);
    // An address holds no line break (IsCleanText), so no address alone
    // hashes like an address and a secret.
    return HexSha256(salt + "\n" + Lower(mail) + "\n" + secret);
}

// Covers the five characters that matter in text and in quoted attribute values.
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

// Keeps a reference to the store, which must outlive the service, and reads the store's salt once
// here.
ScoreService::ScoreService(ScoreStore& s, ServiceConfig c)
    : store(s), config(std::move(c)), salt(s.Salt()), posts(config.posts_per_minute), lists(config.lists_per_minute) {}

// Splits on '&' and skips empty pairs. The key is the text before the first '=', a pair without
// '=' has an empty value, and only values are percent-decoded. The whole command fails on a
// repeated key, a key over 32 bytes, a value over the limit, a 17th key or bad encoding. It also
// fails when it holds no key at all. "cmd=add&&score=5&" gives two keys.
bool ScoreService::ParseCommand(const std::string& command, std::map<std::string, std::string>& values) {
    values.clear();
    size_t start = 0;
    while (start <= command.size()) {
        size_t end = command.find('&', start);
        if (end == std::string::npos)
            end = command.size();
        const std::string pair = command.substr(start, end - start);
        start = end + 1;
        // An empty pair ends the loop only when it is the last one; otherwise parsing moves on to
        // the next pair.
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

// Returns a pointer into config.boards, or null for an unknown id.
const Board* ScoreService::FindBoard(const std::string& id) const {
    for (const Board& b : config.boards)
        if (b.id == id)
            return &b;
    return nullptr;
}

// The mail is checked first, then the secret if that key is present; a present but empty secret
// fails because it is not 32 digits. address_hash is always the mail hash. key is the secret-based
// hash when a secret is given.
bool ScoreService::Identify(const std::map<std::string, std::string>& v, std::string& key, std::string& address_hash,
                            const char*& why) const {
    const std::string& mail = Value(v, "mail");
    const auto secret = v.find("secret");
    if (!ValidMail(mail)) {
        why = "invalid mail";
        return false;
    }
    if (secret != v.end() && !ValidSecret(secret->second)) {
        why = "invalid secret";
        return false;
    }
    address_hash = MailHash(salt, mail);
    key = secret == v.end() ? address_hash : PlayerKey(salt, mail, secret->second);
    return true;
}

// One token bucket per address: at most per_minute tokens, refilled at per_minute / 60 a second,
// with one token spent per request. At 6 per minute, an empty bucket earns a token in 10 seconds.
// A new address starts with a full bucket, a clock that goes back adds nothing, and zero turns the
// limit off.
bool ScoreService::RateLimit::Allow(const std::string& address, long long now) {
    if (per_minute == 0)
        return true;
    const double capacity = per_minute;
    const double per_second = capacity / 60.0;
    std::lock_guard<std::mutex> lock(mutex);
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

// A single package parameter takes precedence; a repeated one falls through to the cmd=show test.
Reply ScoreService::HandleTallowScores(const QueryParams& params, const std::string& address, long long now) {
    if (params.count("package") == 1)
        return HandlePackage(Param(params, "package"), address, now);
    if (Param(params, "cmd") == "show")
        return lists.Allow(address, now) ? Show(params) : TooMany("show");
    return Bad("?", "expected a package or cmd=show");
}

// The limit applies only after decoding and parsing, so malformed packages spend no tokens;
// register and add share the posts bucket.
Reply ScoreService::HandlePackage(const std::string& package, const std::string& address, long long now) {
    KX::TString command;
    if (!KX::DecodeTallowPackage(package.data(), package.size(), config.request_key.c_str(), command))
        return Bad("?", "malformed package");
    std::map<std::string, std::string> values;
    if (!ParseCommand(std::string(command.c_str(), command.Length()), values))
        return Bad("?", "malformed command");
    const std::string& cmd = Value(values, "cmd");
    if (cmd == "xml")
        return lists.Allow(address, now) ? List(values, now) : TooMany(cmd);
    if (cmd == "register" || cmd == "add") {
        if (!posts.Allow(address, now))
            return TooMany(cmd);
        return cmd == "add" ? Add(values, now) : Register(values, now);
    }
    return Bad("?", "unknown command");
}

// Mail and secret are checked before the name, so their errors are reported first.
Reply ScoreService::Register(const std::map<std::string, std::string>& v, long long now) {
    const std::string& name = Value(v, "name");
    std::string key, address_hash;
    const char* why = "";
    if (!Identify(v, key, address_hash, why))
        return Bad("register", why);
    if (!ValidName(name))
        return Bad("register", "invalid name");
    if (!store.RegisterPlayer(key, address_hash, name, now))
        return Unavailable("register");
    return Ok("register", "");
}

// The checks run in the order board, score, identity, post id. A duplicate post gets the same
// reply as a stored one, so a client that repeats a post is answered as it was the first time.
Reply ScoreService::Add(const std::map<std::string, std::string>& v, long long now) {
    const std::string& board = Value(v, "leaderboard");
    const std::string& post = Value(v, "post");
    long long score = 0;
    std::string key, address_hash;
    const char* why = "";
    if (!FindBoard(board))
        return Bad("add", "unknown leaderboard");
    if (!ParseNumber(Value(v, "score"), 0x7FFFFFFFFFFFFFFFll, score))
        return Bad("add", "invalid score");
    if (!Identify(v, key, address_hash, why))
        return Bad("add", why);
    if (!ValidPostId(post))
        return Bad("add", "invalid post id");
    switch (store.AddScore(key, board, score, post, now)) {
    case AddOutcome::Stored:
    case AddOutcome::Duplicate:
        return Ok("add", "");
    case AddOutcome::UnknownPlayer:
        return Bad("add", "unknown player");
    case AddOutcome::Failed:
        break;
    }
    return Unavailable("add");
}

// start and count default to 1 and 25, and ranks count on from start. A mail is optional; when one
// is given, rows whose player key or address hash equals the requester's key get own_score. With
// no rows, a placeholder entry at rank 1 with score 0 follows no_scores_yet.
Reply ScoreService::List(const std::map<std::string, std::string>& v, long long now) {
    const std::string& board = Value(v, "leaderboard");
    const std::string& mail = Value(v, "mail");
    long long start = 1, count = kMaxCount, range = 1;
    if (!FindBoard(board))
        return Bad("xml", "unknown leaderboard");
    if (!Value(v, "start").empty() && (!ParseNumber(Value(v, "start"), kMaxStart, start) || start < 1))
        return Bad("xml", "invalid start");
    if (!Value(v, "count").empty() && (!ParseNumber(Value(v, "count"), kMaxCount, count) || count < 1))
        return Bad("xml", "invalid count");
    if (!ParseRange(Value(v, "timerange"), range))
        return Bad("xml", "invalid time range");
    std::string key, address_hash;
    const char* why = "";
    if (!mail.empty() && !Identify(v, key, address_hash, why))
        return Bad("xml", why);
    std::vector<TopRow> rows;
    // start - 1 and count fit in an int, since start is at most 1000000 and count at most 25.
    if (!ListRows(board, range, now, static_cast<int>(start - 1), static_cast<int>(count), rows))
        return Unavailable("xml");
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
                   (!key.empty() && (row.player_key == key || row.address_hash == key) ? "<own_score/>" : "") +
                   "</online_entry>";
    }
    return Ok("xml", content);
}

// Always ranks all time and reads the store directly, without the period cache.
Reply ScoreService::Show(const QueryParams& params) {
    const Board* board = FindBoard(Param(params, "leaderboard"));
    if (!board)
        return Bad("show", "unknown leaderboard");
    long long start = 1, count = kMaxCount;
    const std::string start_text = Param(params, "start"), count_text = Param(params, "count");
    if (!start_text.empty() && (!ParseNumber(start_text, kMaxStart, start) || start < 1))
        return Bad("show", "invalid start");
    if (!count_text.empty() && (!ParseNumber(count_text, kMaxCount, count) || count < 1))
        return Bad("show", "invalid count");
    std::vector<TopRow> rows;
    if (!store.TopScores(board->id, 0, static_cast<int>(start - 1), static_cast<int>(count), rows))
        return Unavailable("show");
    const std::string css = Param(params, "css");
    std::string page = PageHead("Zubrik high scores: " + board->title, StyleFor(css));
    // An explicit "default" also returns the first entry, so it is not passed on either, and the
    // pages look the same.
    if (Param(params, "nav") == "1") {
        // css is one of the fixed names when it is passed on.
        page += BoardLinks(StyleFor(css) != kStyles[0][1] ? "&amp;css=" + css : std::string());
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
    return HtmlReply("show", page + "</body></html>\n");
}

Reply ScoreService::HandleIndex() const {
    std::string page = PageHead("Zubrik high scores", kStyles[0][1]);
    page += BoardLinks(std::string());
    return HtmlReply("index", page + "</body></html>\n");
}

// Only week and day ranges within the first kPeriodRows rows use the cache: offset 90 with count
// 25 reaches 115 and goes to the store. Map slots are never removed, so the pointer taken under
// period_mutex stays valid after that lock is released.
bool ScoreService::ListRows(const std::string& board, long long range, long long now, int offset, int count,
                            std::vector<TopRow>& rows) {
    if (range < 2 || offset + count > kPeriodRows)
        return store.TopScores(board, SinceForRange(range, now), offset, count, rows);
    PeriodList* list;
    {
        std::lock_guard<std::mutex> lock(period_mutex);
        std::unique_ptr<PeriodList>& slot = period_lists[std::make_pair(board, range)];
        if (!slot)
            slot.reset(new PeriodList);
        list = slot.get();
    }
    // Requests for the same list meanwhile wait for this one's copy.
    std::lock_guard<std::mutex> lock(list->mutex);
    // The copy is made again after a failed attempt, once it is at least kPeriodSeconds old, or
    // when the clock went back. The range's start is taken at this moment and shared by every
    // reader of the copy.
    if (!list->valid || now - list->made >= kPeriodSeconds || now < list->made) {
        list->valid = store.TopScores(board, SinceForRange(range, now), 0, kPeriodRows, list->rows);
        list->made = now;
    }
    if (!list->valid)
        return false;
    // An offset past the cached rows gives an empty page, not an error.
    const size_t first = std::min(list->rows.size(), static_cast<size_t>(offset));
    const size_t last = std::min(list->rows.size(), first + static_cast<size_t>(count));
    rows.assign(list->rows.begin() + static_cast<std::ptrdiff_t>(first),
                list->rows.begin() + static_cast<std::ptrdiff_t>(last));
    return true;
}

// The id is percent-encoded and the title escaped; extra is appended as it is, so callers pass
// markup that is already escaped.
std::string ScoreService::BoardLinks(const std::string& extra) const {
    std::string links = "<nav>";
    for (const Board& b : config.boards) {
        KX::TString encoded;
        KX::AppendPercentEncoded(encoded, b.id.c_str());
        links += "<a href=\"tallowscores.php?cmd=show&amp;leaderboard=" + std::string(encoded.c_str()) +
                 "&amp;start=1&amp;count=25&amp;nav=1" + extra + "\">" + EscapeMarkup(b.title) + "</a>";
    }
    return links + "</nav>\n";
}

// The name is checked, but the answer depends only on ver: "No" only when a nonzero latest_version
// is above it.
Reply ScoreService::HandleIsUpToDate(const QueryParams& params) const {
    long long version = 0;
    const std::string name = Param(params, "name");
    if (name.empty() || name.size() > 64 || !IsCleanText(name) ||
        !ParseNumber(Param(params, "ver"), 0xFFFFFFFFll, version))
        return Bad("isuptodate", "expected name and ver");
    Reply r;
    r.command = "isuptodate";
    r.content_type = "text/plain; charset=utf-8";
    r.body = (config.latest_version != 0 && version < config.latest_version) ? "No" : "Yes";
    return r;
}

}  // namespace ZubrikServer
