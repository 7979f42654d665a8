// KX::Leaderboard_Table — one score table: its ranked local list and the
// online list the score service sends.
//
// Design: a table only ranks and keeps lines; it knows nothing of files or
// the network. The one thing it asks of its registry is to request the online
// list when a screen reads a line of an empty one (GetEntryByRank). Ranking
// is a pure function of the table's score format (Leaderboard_Score::Compare
// takes it as a parameter), so no state is shared between tables.
//
// Online lists come from outside the program: every line of a reply costs
// constant time (duplicates are found through a hash set, not by a scan),
// a list keeps at most kMaxOnlineLines lines, and it is sorted once, with a
// stable O(n log n) sort, before the first read.
//
// Ownership: a table owns its lines; its registry owns the table. Main thread
// only.
#pragma once

#include <cstddef>
#include <unordered_set>

#include "engine/foundation/array.h"
#include "engine/foundation/tstring.h"
#include "engine/foundation/types.h"

namespace KX {

class Leaderboards;
class Leaderboard_Table;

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

// A list request that failed or brought no line, and a post that did not
// reach the service, are tried again after this many seconds at the earliest.
constexpr double kOnlineRetrySeconds = 30.0;

// The most lines an online list keeps; the service is asked for 25, and the
// lines of a reply beyond this are ignored.
constexpr u32 kMaxOnlineLines = 100;
// The longest list reply that is read, in bytes (kMaxOnlineLines lines with
// the longest names take about 60 KiB); a longer one is no reply of the
// service and counts as a failed request, so that reading a reply never
// holds up a frame.
constexpr u32 kMaxListReplyBytes = 256u << 10;

struct Leaderboard_Score {
    u64 score = 0;
    u32 date = kScoreDateNone;

    // Any date from 1 to 0xFFFFFFFD becomes the current time.
    void ScoreTimeCurrent();
    // Ranking of two scores of a table of `format`: < 0 when a ranks before b
    // (better score, or equal score and earlier date), 0 when equal, > 0
    // otherwise.
    static int Compare(const Leaderboard_Score& a, const Leaderboard_Score& b, Leaderboard_ScoreFormat format);
};

// The text of `score` in `format`: "%u" of the low 32 bits, "%lld", "%llu" or
// "%f" of the low 32 bits as a float. `out` holds at least 48 bytes.
void FormatLeaderboardScore(u64 score, Leaderboard_ScoreFormat format, char* out, unsigned out_size);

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
    // arrives). A list the service sent, even an empty one, is requested
    // again only after the mode changed or kOnlineRetrySeconds passed.
    // The pointer lives until the list changes.
    Leaderboard_TableEntry* GetEntryByRank(u32 rank, bool local_only);

    // Adds a line of a reply (see the reply format in leaderboards_file.h).
    // A line equal to one already listed (hash and score) and every line past
    // kMaxOnlineLines are ignored.
    void InsertOnlineScore(u32 rank, const Leaderboard_Score& score, const char* name, bool own_score,
                           bool no_scores_yet);
    // Deletes the placeholder lines except the first line (after a reply
    // with real lines).
    void RemoveSurplusPlaceholders();

    // An online list request for this table is on its way.
    bool IsOnlineListLoading() const { return online_loading; }

    // Deletes every online line and forgets that they were requested.
    void ClearOnline();
    // Sorts the online lines when they changed since the last sort (stable:
    // equal lines keep the service's order).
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
    // What makes two online lines the same: hash and score.
    struct OnlineKey {
        u32 hash;
        u64 score;
        bool operator==(const OnlineKey& other) const { return hash == other.hash && score == other.score; }
    };
    struct OnlineKeyHash {
        size_t operator()(const OnlineKey& key) const { return key.hash ^ (key.score * 0x9E3779B97F4A7C15ull); }
    };

    bool online_loading = false;
    // The list was requested and is not asked for again before this time
    // (steady seconds); 0 = may be asked at once.
    double online_retry_after = 0.0;
    std::unordered_set<OnlineKey, OnlineKeyHash> online_keys;
};

}  // namespace KX
