// KX::Leaderboards — score tables, achievements and the online score service.
//
// Each table (Leaderboard_Table) holds a local list, ranked best first and
// kept in "leaderboards.dat" in the per-user folder, and an online list, the
// service's top lines fetched on demand. A player who gave a name and an
// e-mail address is registered with the service; from then on every score
// entered locally is posted too. Achievements are marked achieved,
// announced one at a time through a hook, and stored with the tables.
//
// The service. Its address is the setting "online_endpoint" (for example
// "https://scores.example.org/"; empty = online features off), the key its
// requests are scrambled with is "online_request_key", the time-out of a
// request "online_timeout" (seconds) and an optional file of trusted
// certificates "online_ca_file". A command ("cmd=add&...") travels packed
// (tallow_package.h) as "tallowscores.php?package=...". Requests run on a
// worker (online_requests.h); Update(), called by the game manager at the
// start of every frame, applies their results in the order they were made.
// While an online list is on its way, GetEntryByRank gives null and
// IsOnlineListLoading() tells the screens to show "loading".
//
// Posts that do not reach the service wait in a queue that is stored in
// "leaderboards.dat" (so they survive a restart) and are sent again, oldest
// first and one at a time, when the service answers again. Each post carries
// a random post id the service remembers, so a post whose acceptance was not
// heard is not counted twice when it is repeated. A post the service refuses
// outright (a 4xx answer other than 408 and 429) is dropped.
//
// The e-mail address is the player's identity at the service: it is stored in
// the settings and the file, sent in commands, and never logged or shown.
//
// Ownership: the registry owns its tables, achievements, queued posts and
// hooks; a table owns its lines. Main thread only (the worker only moves
// bytes).
#pragma once

#include <cstdarg>
#include <deque>
#include <functional>

#include "engine/app/app_services.h"
#include "engine/foundation/array.h"
#include "engine/foundation/simple_xml.h"
#include "engine/foundation/tstring.h"
#include "engine/foundation/types.h"
#include "engine/online/online_requests.h"

namespace KX {

class Settings;
class Leaderboards;
class Leaderboard_Table;

// Key names of the settings the registry registers.
extern const char* const g_online_score_mail;     // "online_score_mail", default ""
extern const char* const g_online_endpoint;       // "online_endpoint", default ""
extern const char* const g_online_request_key;    // "online_request_key", default "pinecushion"
extern const char* const g_online_timeout;        // "online_timeout", default "5" (seconds)
extern const char* const g_online_ca_file;        // "online_ca_file", default ""

// How a table reads the 64 bits of a score. The values are stable.
enum Leaderboard_ScoreFormat : u32 {
    Leaderboard_Unsigned32 = 0,   // low 32 bits unsigned, higher is better
    Leaderboard_Signed64 = 1,     // signed 64, higher is better
    Leaderboard_Unsigned64 = 2,   // unsigned 64, higher is better
    Leaderboard_Signed64Alt = 3,  // exactly like Signed64
    Leaderboard_FloatHigh = 4,    // float in the low 32 bits, higher is better
    Leaderboard_FloatLow = 5,     // float in the low 32 bits, lower is better
};

// 0 shows the local lists; any other value the online lists, the value being
// the service's time range (1 = all time).
using Leaderboard_Mode = u32;

// Special dates (seconds since 1970 otherwise).
constexpr u32 kScoreDateUsed = 0;             // already entered, or invalid
constexpr u32 kScoreDateDefault = 0xFFFFFFFEu; // a default line
constexpr u32 kScoreDateNone = 0xFFFFFFFFu;    // no date

struct Leaderboard_Score {
    u64 score = 0;
    u32 date = kScoreDateNone;

    // Any date from 1 to 0xFFFFFFFD becomes the current time.
    void ScoreTimeCurrent();
    // Ranking under `sort_format`: < 0 when a ranks before b (better score,
    // or equal score and earlier date), 0 when equal, > 0 otherwise.
    static int Compare(const Leaderboard_Score& a, const Leaderboard_Score& b);
    static Leaderboard_ScoreFormat sort_format;
};

// One line of a list; owned by its list.
class Leaderboard_TableEntry {
public:
    // Fills the line: double quotes of `name` become single quotes, the name
    // is cut to `limit` bytes unless `limit` is 0, and the hash is computed.
    void Set(const Leaderboard_Score& from, const char* name, u32 limit);
    // Compares hash and score only.
    bool operator==(const Leaderboard_TableEntry& other) const {
        return hash == other.hash && score == other.score;
    }
    Leaderboard_Score AsScore() const { return Leaderboard_Score{score, date}; }

    u64 score = 0;
    u32 date = 0;
    TString name;
    // GenerateHashFromString(name) + GenerateHashFromString("%llu" of score),
    // wrapping.
    u32 hash = 0;
    Leaderboard_Table* table = nullptr;
    bool no_scores_yet = false;  // placeholder of an online list without scores
    bool own_score = false;      // the service marked it as the player's own
};

// The line hash of a name and a score.
u32 LeaderboardEntryHash(const char* name, u64 score);

class Leaderboard_Table {
public:
    Leaderboard_Table(Leaderboards* owner, u32 id, const char* name, const char* online_id,
                      Leaderboard_ScoreFormat format, u32 name_limit);

    // Inserts default lines: pairs of a name and a score ending with a null
    // name. The score is an int for formats 0 to 3 (sign-extended for 1 and
    // 3) and a double (stored as float) for 4 and 5; the date is
    // kScoreDateDefault.
    void FillWithDefaults(const char* name, ...);

    // Enters `score` into the local list: 0 when its date is kScoreDateUsed
    // or a line with the same hash and score exists; otherwise the 1-based
    // rank, and `score.date` becomes kScoreDateUsed. Equal scores go after
    // the existing ones unless the new date is earlier. `replace` is unused.
    int InsertScore(Leaderboard_Score& score, const char* name, bool replace);

    // The 1-based rank `score` would get in the local list.
    u32 RankOf(const Leaderboard_Score& score) const;

    // The line at `rank` (1-based) or null. With `local_only` false in an
    // online mode, the online list: an empty one is requested (null until it
    // arrives). The pointer lives until the list changes.
    Leaderboard_TableEntry* GetEntryByRank(u32 rank, bool local_only);

    // Adds a line of a reply (see the file format in leaderboards.cpp).
    void InsertOnlineScore(u32 rank, const Leaderboard_Score& score, const char* name, bool own_score,
                           bool no_scores_yet);

    // An online list request for this table is on its way.
    bool IsOnlineListLoading() const { return online_loading; }

    // Deletes every online line and forgets that they were requested.
    void ClearOnline();
    // Sorts the online lines when they changed since the last sort.
    void SortOnlineIfNeeded();

    u32 id;
    TString name;
    TString online_id;  // empty: not at the service
    u32 name_limit;     // 0 = unlimited
    Leaderboard_ScoreFormat format;
    Array<Leaderboard_TableEntry*, DeletePolicy_Delete> local_entries;
    Array<Leaderboard_TableEntry*, DeletePolicy_Delete> online_entries;
    Leaderboards* owner;
    bool online_unsorted = false;

private:
    friend class Leaderboards;
    bool online_loading = false;
    // A failed request is not repeated before this time (steady seconds).
    double online_retry_after = 0.0;
};

struct Leaderboard_Achievement {
    u32 id = 0;
    TString name;         // locale key of the title
    TString description;  // locale key of the description
    TString online_id;
    bool achieved = false;
    bool achieved_online = false;
    Leaderboards* owner = nullptr;
};

// A score post waiting to reach the service.
struct Leaderboard_QueuedPost {
    TString board;    // the table's online id
    u64 score = 0;
    TString mail;
    TString post_id;  // 16 hexadecimal digits, unique per post
};

class Leaderboards : public LeaderboardService {
public:
    // Registers the settings keys above in `settings` (not owned; must
    // outlive the registry).
    explicit Leaderboards(Settings* settings);
    // Registers the keys above with their defaults (the constructor does).
    static void RegisterSettings(Settings* settings);
    ~Leaderboards() override;
    Leaderboards(const Leaderboards&) = delete;
    Leaderboards& operator=(const Leaderboards&) = delete;

    Leaderboard_Table* RegisterTable(u32 id, const char* name, const char* online_id,
                                     Leaderboard_ScoreFormat format, u32 name_limit);
    Leaderboard_Achievement* RegisterAchievement(u32 id, const char* name, const char* description,
                                                 const char* online_id);
    // By list position `id` first, then by search; null when absent.
    Leaderboard_Table* GetTableByID(u32 id) const;
    Leaderboard_Achievement* GetAchievementByID(u32 id) const;
    // First element whose online id equals `text` exactly; null when absent.
    Leaderboard_Table* GetTableByOnlineID(const char* text) const;
    Leaderboard_Achievement* GetAchievementByOnlineID(const char* text) const;

    // Enters a score into the table `table_id` (nothing without the table):
    // queues its post when a player is logged in and the score is not 0,
    // names it (`name`; without one on_enter_name is asked, else the player
    // name or "You"), with `replace_same_name` first deletes the lines of
    // that name, and inserts it; `dirty` is set when it went in.
    void EnterScore(u32 table_id, Leaderboard_Score& score, const char* name, bool replace_same_name);

    // Stores a new mode, drops every online line; true when it changed.
    bool SetLeaderboardMode(Leaderboard_Mode new_mode);
    Leaderboard_Mode GetLeaderboardMode() const { return mode; }

    // A player is logged in (the address is not empty) and a service
    // address is configured: without one the online parts of the screens
    // stay hidden and no score is queued for posting.
    bool IsConnectedToOnlineService() const override { return IsOnlineEnabled() && !mail.IsEmpty(); }
    // The last request that finished reached the service (any HTTP answer).
    bool IsInternetAvailable() const override { return service_answered; }
    // A service address is configured.
    bool IsOnlineEnabled() const;

    // Logs in with `name` and `mail` (registering at the service; when that
    // fails the player is logged out again) or out with an empty `mail`.
    void SetOnlinePlayerName(const char* name, const char* mail);
    // Logs out when logged in; true when it was logged out before.
    bool ToggleLogin();
    // Opens the service's page of a table in the browser, styled with the
    // current language's text "tallowscores_css" when `locale` has one.
    void ShowGameCenter(u32 table_id);
    // That text ("" without a locale or without the text). Valid until the
    // locale's next lookup.
    const char* GameCenterStyle() const;
    // The address of a table's page; `css` (may be null or empty) names the
    // page's style. Empty when there is no such table or no service.
    TString GameCenterURL(u32 table_id, const char* css) const;

    void ManuallyTriggerAchievement(u32 id);
    // Offers the oldest queued achievement to on_achievement_message; it
    // leaves the queue when that returns true.
    void TriggerAchievementMessages();

    // Prints a command from `format` and sends it. With `parse_reply` the
    // reply is read into the registry when it arrives. False when there is
    // no command or no service address; the outcome of the request itself
    // arrives later (see Update).
    bool SendTallowScoresCommand(bool parse_reply, const char* format, ...)
        __attribute__((format(printf, 3, 4)));

    // --- LeaderboardService -----------------------------------------------
    // Reads "leaderboards.dat" (see LeaderboardsXML) and sends queued posts.
    void LoadFile() override;
    // Writes "leaderboards.dat".
    void SaveFile() override;
    // Applies the results of finished requests in order and, when posts are
    // queued and the last attempt is old enough, tries the oldest again.
    void Update() override;

    // Waits for outstanding requests (at most `seconds`) and applies their
    // results; true when none is left. For shutdown and tools.
    bool Flush(double seconds);

    // Posts waiting for the service, oldest first.
    const std::deque<Leaderboard_QueuedPost>& QueuedPosts() const { return queued_posts; }

    Array<Leaderboard_Table*, DeletePolicy_Delete> tables;
    Array<Leaderboard_Achievement*, DeletePolicy_Delete> achievements;
    Array<Leaderboard_Achievement*, DeletePolicy_NoDelete> message_queue;
    TString player_name;
    TString mail;
    Leaderboard_Mode mode = 0;
    Settings* settings;
    // The texts of the current language, for ShowGameCenter (not owned;
    // null = none).
    LocaleService* locale = nullptr;
    bool dirty = false;

    // Hooks (empty = not set).
    std::function<bool(Leaderboard_Achievement*)> on_achievement_message;
    std::function<void(Leaderboard_Table*, u32 rank, const Leaderboard_Score&)> on_enter_name;
    std::function<void(Leaderboard_Table*, const Leaderboard_Score&, const char* name, bool own_score,
                       bool no_scores_yet)>
        on_online_rank;
    std::function<void(u32 code, const TString& message)> on_server_message;

private:
    friend class Leaderboard_Table;
    friend class LeaderboardsXML;

    // The request options from the settings.
    HttpOptions RequestOptions() const;
    // Packs `command` (with "&os=Linux&salt=N" appended) into a request and
    // submits it; `done` runs with the result in Update. False without a
    // service address or with an empty command.
    bool SubmitCommand(const TString& command, OnlineRequests::Completion done);
    void RequestOnlineList(Leaderboard_Table* table);
    void ApplyReply(const TString& body);
    void QueuePost(const Leaderboard_Table* table, u64 score);
    void SendNextQueuedPost();
    void OnRegisterResult(const TString& registered_mail, const OnlineResult& result);
    void StoreLogin(const char* name, const char* new_mail);

    std::deque<Leaderboard_QueuedPost> queued_posts;
    bool service_answered = false;
    bool post_in_flight = false;
    double post_retry_after = 0.0;  // steady seconds
    u32 online_generation = 0;      // grows with every mode change
    OnlineRequests requests;
};

// The file "leaderboards.dat" and the service's replies. Reading goes
// through TextCrypt::DeCrypt; writing scrambles with the header.
//
// File text before scrambling:
//   <leaderboard>
//     <entry value="TABLE"><score value="N"/><date value="N"/><name value="TEXT"/><hash value="N"/></entry>...
//     <achievement value="ID"/>...
//     <queued_post value="BOARD" score="N" mail="TEXT" post="HEX"/>...
//     <online_id value="MAIL"/><player value="NAME"/>
//   </leaderboard><salt value="N"/>
// A reply of the service:
//   <leaderboard><onlinesync/><code value="N"/><message value="TEXT"/>
//     [<no_scores_yet/>]<online_entry value="BOARD"><rank value="N"/><score value="N"/>
//     <name value="TEXT"/>[<own_score/>]</online_entry>...
//     <achievement value="ONLINE-ID"/>...</leaderboard>
class LeaderboardsXML : public SimpleXML {
public:
    explicit LeaderboardsXML(Leaderboards* leaderboards) : registry(leaderboards) {}

    // Reads "leaderboards.dat" over the registry. False for a missing, empty,
    // unscrambleable or unparsable file (what was read before an error stays).
    bool Load();
    // Writes the file; on success `dirty` is cleared.
    bool Save();
    // The text Save writes, before scrambling.
    void BuildText(TString& out) const;
    // Reads a document (a reply or a file's text) into the registry and then
    // removes surplus placeholders and reports a server message. False for a
    // null text.
    bool ReadDocument(const char* text);

    bool DoStartElement(const TString& name, const StringPairs& attributes) override;
    bool DoEndElement(const TString& name) override;

private:
    void ResetDocument();

    Leaderboards* registry;
    Leaderboard_Table* table = nullptr;
    Leaderboard_Score score;
    TString name;
    u32 rank = 0;
    u32 hash = 0;
    bool own_score = false;
    bool no_scores_yet = false;
    u32 code = 0;
    TString message;
    bool online_reply = false;
};

// Appends `text` to `out` with "&", "<", ">" and double quotes as entities.
void AppendXMLEscaped(TString& out, const char* text);

}  // namespace KX
