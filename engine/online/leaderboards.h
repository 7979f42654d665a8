// KX::Leaderboards — score tables, achievements and the online score service.
//
// Each table (Leaderboard_Table, leaderboard_table.h) holds a local list,
// ranked best first and kept in "leaderboards.dat" in the per-user folder
// (leaderboards_file.h), and an online list, the service's top lines fetched
// on demand. A player who gave a name and an e-mail address is registered
// with the service; from then on every score entered locally is posted too.
// Achievements are marked achieved, announced one at a time through a hook,
// and stored with the tables.
//
// The registry's jobs live in one file each, all behind this class:
//   leaderboards.cpp             the registry: tables, entering scores, modes
//   leaderboard_table.cpp        ranking and the lines of one table
//   leaderboard_achievements.cpp achievements and their announcements
//   leaderboard_service.cpp      the service client: login, lists, requests
//   leaderboard_post_queue.cpp   the queue of score posts
//   leaderboards_file.cpp        the file and the reading of replies
//
// The service. Its address is the setting "online_endpoint" (for example
// "https://scores.example.org/"; empty = online features off), the key its
// requests are scrambled with is "online_request_key", the time-out of a
// request "online_timeout" (seconds, bounded, see http.h) and an optional
// file of trusted certificates "online_ca_file" (a regular file; anything
// else is reported and makes requests fail). A command ("cmd=add&...")
// travels packed (tallow_package.h) as "tallowscores.php?package=...".
// Requests run on a worker (online_requests.h); Update(), called by the game
// manager at the start of every frame, applies their results in the order
// they were made. While an online list is on its way, GetEntryByRank gives
// null and IsOnlineListLoading() tells the screens to show "loading".
// Destroying the registry abandons the request in progress at once.
//
// The login. SetOnlinePlayerName stores the name and the address (also in
// the setting "online_score_mail") and registers them. Each login has a
// secret: 32 random lower-case hexadecimal digits made when the address
// changes, kept in "leaderboards.dat" and sent with every registration and
// post, so that only this installation can change that player. It is never
// logged or shown. A registration the service refuses outright (a 4xx answer
// other than 408 and 429) logs out; one that does not reach the service (no
// answer, a time-out, a 5xx, a 200 that is not the service's
// acknowledgement) keeps the login and is tried again before the next post.
//
// Posts that do not reach the service wait in a queue that is stored in
// "leaderboards.dat" (so they survive a restart) and are sent again, oldest
// first and one at a time, when the service answers again. Each post carries
// a random post id the service remembers, so a post whose acceptance was not
// heard is not counted twice when it is repeated. Only the service's own
// acknowledgement (leaderboards_file.h) removes a post; a post the service
// refuses outright (a 4xx answer other than 408 and 429) is dropped.
//
// The e-mail address is the player's identity at the service: it is stored in
// the settings and the file, sent in commands, and never logged or shown.
//
// Ownership: the registry owns its tables, achievements, queued posts and
// hooks; a table owns its lines. Main thread only (the worker only moves
// bytes).
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/app/app_services.h"
#include "engine/foundation/array.h"
#include "engine/foundation/tstring.h"
#include "engine/foundation/types.h"
#include "engine/online/leaderboard_table.h"
#include "engine/online/leaderboards_file.h"
#include "engine/online/online_requests.h"

namespace KX {

class Settings;

// Key names of the settings the registry registers.
extern const char* const g_online_score_mail;     // "online_score_mail", default ""
extern const char* const g_online_endpoint;       // "online_endpoint", default ""
extern const char* const g_online_request_key;    // "online_request_key", default "pinecushion"
extern const char* const g_online_timeout;        // "online_timeout", default "5" (seconds)
extern const char* const g_online_ca_file;        // "online_ca_file", default ""

struct Leaderboard_Achievement {
    u32 id = 0;
    TString name;         // locale key of the title
    TString description;  // locale key of the description
    TString online_id;
    bool achieved = false;
    bool achieved_online = false;
    Leaderboards* owner = nullptr;
};

// A local line of "leaderboards.dat" whose table this run does not register
// (the table of a player's level pack that is missing for now): kept as it
// was read and written back, so that saving never loses it.
struct Leaderboard_KeptLine {
    u32 table_id = 0;
    u64 score = 0;
    u32 date = 0;
    TString name;
    u32 hash = 0;
};

// The most kept lines; lines beyond it are not kept.
constexpr u32 kMaxKeptLines = 4096;

// A score post waiting to reach the service.
struct Leaderboard_QueuedPost {
    TString board;    // the table's online id
    u64 score = 0;
    TString mail;
    TString post_id;  // 16 hexadecimal digits, unique per post
    TString secret;   // the login's secret when it was queued; empty in older files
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

    // Logs in with `name` and `mail` and registers them at the service (see
    // "The login" above: only a refusal, or no service address at all, logs
    // the player out again), or logs out with an empty `mail`.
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
    // Reads "leaderboards.dat" (see LeaderboardsXML; a damaged file is kept
    // aside and reported) and sends what waits for the service: a pending
    // registration first, then the queued posts.
    void LoadFile() override;
    // Writes "leaderboards.dat".
    void SaveFile() override;
    // Applies the results of finished requests in order and, when a
    // registration or posts wait and the last attempt is old enough, tries
    // again.
    void Update() override;

    // Waits for outstanding requests (at most `seconds`) and applies their
    // results; true when none is left. For shutdown and tools.
    bool Flush(double seconds);

    // Posts waiting for the service, oldest first.
    const std::deque<Leaderboard_QueuedPost>& QueuedPosts() const { return queued_posts; }
    // Lines of the file whose tables are not registered, in file order.
    const std::vector<Leaderboard_KeptLine>& KeptLines() const { return kept_lines; }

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

    // Seconds of the steady clock.
    static double SteadySeconds();
    // `digits` random lower-case hexadecimal digits (a multiple of 8) from
    // the system's random source.
    static TString RandomHex(unsigned digits);

    // The request options from the settings, parsed again only when their
    // texts change; a certificate file that cannot be used is reported then.
    const HttpOptions& RequestOptions();
    // Packs `command` (with "&os=Linux&salt=N" appended) into a request and
    // submits it; `done` runs with the result in Update. False without a
    // service address or with an empty command.
    bool SubmitCommand(const TString& command, OnlineRequests::Completion done);
    // Whether a list whose retry time is `retry_after` may be asked for now.
    bool OnlineListMayBeRequested(double retry_after) const;
    void RequestOnlineList(Leaderboard_Table* table);
    void OnListResult(u32 table_id, u32 generation, const OnlineResult& result);
    void ApplyReply(const TString& body);
    // Stores a login; a new address gets a new secret and needs a
    // registration.
    void StoreLogin(const char* name, const char* new_mail);
    // Gives a login without a secret (an older file) one.
    void EnsureLoginSecret();
    // Sends the login's registration unless one is on its way. Without a
    // service address nothing is sent, and a login being made
    // (`on_login`) is undone.
    void SendRegistration(bool on_login);
    void OnRegisterResult(const TString& registered_mail, const OnlineResult& result);

    // The post queue (leaderboard_post_queue.cpp).
    void QueuePost(const Leaderboard_Table* table, u64 score);
    // Appends a post unless one with its id is queued; false then.
    bool AddQueuedPost(const Leaderboard_QueuedPost& post);
    void SendNextQueuedPost();
    void OnPostResult(const TString& post_id, const OnlineResult& result);

    std::deque<Leaderboard_QueuedPost> queued_posts;
    std::vector<Leaderboard_KeptLine> kept_lines;
    std::unordered_set<std::string> queued_post_ids;
    // The login's secret (see the top of this header); empty = none yet.
    TString login_secret;
    bool registration_pending = false;
    bool registration_in_flight = false;
    bool service_answered = false;
    bool post_in_flight = false;
    double post_retry_after = 0.0;  // steady seconds
    u32 online_generation = 0;      // grows with every mode change
    // "leaderboards.dat" could not be used and could not be moved aside: it
    // is never written over in this run.
    bool file_protected = false;
    bool save_failure_reported = false;
    // RequestOptions' cache and the setting texts it was made from.
    HttpOptions options;
    TString options_timeout_text;
    TString options_ca_text;
    bool options_made = false;
    OnlineRequests requests;
};

}  // namespace KX
