/*
 * Ranks, formats and stores the score lines of one table. CompareScores reads the 64-bit score in
 * the table's format, and Leaderboard_Score::Compare breaks ties by date; RankOf and InsertScore
 * use this to place local lines, and SortOnlineIfNeeded uses it to order online lines. Online
 * lines arrive one at a time through InsertOnlineScore, which refuses duplicates through
 * online_keys, a set that must hold the same lines as online_entries. GetEntryByRank reads either
 * list and, in an online mode, asks the owning Leaderboards for a list it does not have yet.
 */
#include "engine/online/leaderboard_table.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "engine/foundation/hash.h"
#include "engine/online/leaderboards.h"

namespace KX {

namespace {

// Takes the low 32 bits as a float's bit pattern, not as a converted integer; memcpy reinterprets
// them without breaking aliasing rules. A score of 0x3F800000 reads as 1.0f.
float LowFloat(u64 score) {
    u32 bits = static_cast<u32>(score);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// The inverse of LowFloat: the float's bits land in the low 32 bits and the high 32 bits are zero,
// so FromFloat(1.0f) is 0x3F800000.
u64 FromFloat(float f) {
    u32 bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// < 0 when a is the better score.
int CompareScores(u64 a, u64 b, Leaderboard_ScoreFormat format) {
    // Better scores sort first, so in the higher-is-better formats a larger value returns -1; only
    // FloatLow reverses this. Unsigned32 and both float formats ignore the high 32 bits, so scores
    // that differ only there compare equal.
    switch (format) {
    case Leaderboard_Unsigned32: {
        const u32 x = static_cast<u32>(a), y = static_cast<u32>(b);
        return x > y ? -1 : x < y ? 1 : 0;
    }
    case Leaderboard_Signed64:
    case Leaderboard_Signed64Alt: {
        // The same bits read as signed: 0xFFFFFFFFFFFFFFFF is -1 here and ranks below 0, while
        // Unsigned64 ranks it above every other score.
        const long long x = static_cast<long long>(a), y = static_cast<long long>(b);
        return x > y ? -1 : x < y ? 1 : 0;
    }
    case Leaderboard_Unsigned64:
        return a > b ? -1 : a < b ? 1 : 0;
    case Leaderboard_FloatHigh: {
        const float x = LowFloat(a), y = LowFloat(b);
        return x > y ? -1 : x < y ? 1 : 0;
    }
    case Leaderboard_FloatLow: {
        const float x = LowFloat(a), y = LowFloat(b);
        return x < y ? -1 : x > y ? 1 : 0;
    }
    }
    // Reached only by a format value outside the enum, for which every pair of scores compares
    // equal.
    return 0;
}

Leaderboard_TableEntry* NewLine(Leaderboard_Table* table, const Leaderboard_Score& s, const char* name, bool own,
                                bool placeholder) {
    Leaderboard_TableEntry* entry = new Leaderboard_TableEntry;
    entry->Set(s, name, table->name_limit);
    entry->table = table;
    entry->own_score = own;
    entry->no_scores_yet = placeholder;
    return entry;
}

}  // namespace

// --- scores and lines ---------------------------------------------------------

void Leaderboard_Score::ScoreTimeCurrent() {
    // Leaves kScoreDateUsed (0), kScoreDateDefault and kScoreDateNone as they are; any other date,
    // even a real past one, is replaced with the current time.
    if (date >= 1 && date <= 0xFFFFFFFDu)
        date = static_cast<u32>(std::time(nullptr));
}

int Leaderboard_Score::Compare(const Leaderboard_Score& a, const Leaderboard_Score& b,
                               Leaderboard_ScoreFormat format) {
    const int by_score = CompareScores(a.score, b.score, format);
    if (by_score != 0)
        return by_score;
    // For equal scores the earlier date ranks first. kScoreDateDefault and kScoreDateNone are the
    // largest dates, so default and undated lines rank after dated lines with the same score.
    return a.date < b.date ? -1 : a.date > b.date ? 1 : 0;
}

void FormatLeaderboardScore(u64 score, Leaderboard_ScoreFormat format, char* out, unsigned out_size) {
    switch (format) {
    case Leaderboard_Unsigned32:
        std::snprintf(out, out_size, "%u", static_cast<u32>(score));
        return;
    case Leaderboard_Signed64:
    case Leaderboard_Signed64Alt:
        std::snprintf(out, out_size, "%lld", static_cast<long long>(score));
        return;
    case Leaderboard_Unsigned64:
        std::snprintf(out, out_size, "%llu", static_cast<unsigned long long>(score));
        return;
    case Leaderboard_FloatHigh:
    case Leaderboard_FloatLow:
        std::snprintf(out, out_size, "%f", static_cast<double>(LowFloat(score)));
        return;
    }
    std::snprintf(out, out_size, "%llu", static_cast<unsigned long long>(score));
}

u32 LeaderboardEntryHash(const char* name, u64 score) {
    char number[32];
    std::snprintf(number, sizeof number, "%llu", static_cast<unsigned long long>(score));
    // The two hashes are added with u32 wrap-around. The score is always hashed as its unsigned
    // 64-bit decimal text, whatever the table's format.
    return GenerateHashFromString(name ? name : "") + GenerateHashFromString(number);
}

void Leaderboard_TableEntry::Set(const Leaderboard_Score& from, const char* new_name, u32 limit) {
    score = from.score;
    date = from.date;
    name = new_name;
    for (u32 i = 0; i < name.Length(); ++i)
        if (name[i] == '"')
            name[i] = '\'';
    if (limit != 0 && name.Length() > limit)
        name.Truncate(limit);
    // The hash is computed from the stored name after quote replacement and truncation, so two
    // names that differ only past the limit, or only in ' versus ", give equal lines.
    hash = LeaderboardEntryHash(name.c_str(), score);
}

// --- tables -------------------------------------------------------------------

Leaderboard_Table::Leaderboard_Table(Leaderboards* owner, u32 id, const char* name, const char* online_id,
                                     Leaderboard_ScoreFormat format, u32 name_limit)
    : id(id), name(name), online_id(online_id), name_limit(name_limit), format(format), owner(owner) {}

void Leaderboard_Table::FillWithDefaults(const char* first_name, ...) {
    va_list args;
    va_start(args, first_name);
    // The list ends at the first null name. Each name must be followed by exactly one score
    // argument of the type the format expects; a float passed through ... arrives as a double.
    for (const char* n = first_name; n; n = va_arg(args, const char*)) {
        Leaderboard_Score s;
        s.date = kScoreDateDefault;
        if (format == Leaderboard_FloatHigh || format == Leaderboard_FloatLow) {
            s.score = FromFloat(static_cast<float>(va_arg(args, double)));
        } else {
            const int value = va_arg(args, int);
            if (format == Leaderboard_Signed64 || format == Leaderboard_Signed64Alt)
                s.score = static_cast<u64>(static_cast<long long>(value));
            else
                s.score = static_cast<u32>(value);
        }
        InsertScore(s, n, true);
    }
    va_end(args);
}

u32 Leaderboard_Table::RankOf(const Leaderboard_Score& s) const {
    u32 position = 0;
    // Walks the sorted list from the best line. Better lines are passed, the first worse line
    // stops the walk, and among equal scores the new one goes before the first line with a later
    // date. Example: for 500, 300 (date 4), 300 (date 10), 100, a new 300 with date 5 gets rank 3.
    for (; position < local_entries.Count(); ++position) {
        const Leaderboard_TableEntry* line = local_entries[position];
        const int by_score = CompareScores(line->score, s.score, format);
        if (by_score < 0)
            continue;
        if (by_score > 0)
            break;
        if (s.date < line->date)
            break;
    }
    return position + 1;
}

int Leaderboard_Table::InsertScore(Leaderboard_Score& s, const char* new_name, bool replace) {
    (void)replace;
    // After a successful insert the score's date is set to 0, so entering the same
    // Leaderboard_Score object twice adds only one line.
    if (s.date == kScoreDateUsed)
        return 0;
    s.ScoreTimeCurrent();
    // The rank is taken after ScoreTimeCurrent, so a dated score carries the current time and
    // lands after existing equal scores.
    const u32 position = RankOf(s) - 1;
    Leaderboard_TableEntry* entry = NewLine(this, s, new_name, false, false);
    // A line with the same hash and score counts as a duplicate even when its date differs.
    for (const Leaderboard_TableEntry* line : local_entries) {
        if (*line == *entry) {
            delete entry;
            return 0;
        }
    }
    if (!local_entries.Insert(position, entry)) {
        delete entry;
        return 0;
    }
    s.date = kScoreDateUsed;
    return static_cast<int>(position + 1);
}

void Leaderboard_Table::InsertOnlineScore(u32 rank, const Leaderboard_Score& s, const char* new_name, bool own,
                                          bool placeholder) {
    // A rank-0 line is stored only as the first line of an empty list; either way it is handed to
    // on_online_rank when that hook is set.
    if (rank == 0) {
        if (online_entries.Count() == 0) {
            Leaderboard_TableEntry* entry = NewLine(this, s, new_name, own, placeholder);
            if (online_entries.Add(entry))
                online_keys.insert(OnlineKey{entry->hash, entry->score});
            else
                delete entry;
            online_unsorted = false;
        }
        if (owner->on_online_rank)
            owner->on_online_rank(this, s, new_name, own, placeholder);
        return;
    }
    if (online_entries.Count() >= kMaxOnlineLines)
        return;
    Leaderboard_TableEntry* entry = NewLine(this, s, new_name, own, placeholder);
    // The key is inserted first, so a duplicate is refused without touching the list; if Add then
    // fails, the key is erased again so that online_keys and online_entries keep the same lines.
    if (!online_keys.insert(OnlineKey{entry->hash, entry->score}).second) {
        delete entry;
        return;
    }
    if (!online_entries.Add(entry)) {
        online_keys.erase(OnlineKey{entry->hash, entry->score});
        delete entry;
        return;
    }
    // The service's rank number is not stored; the order comes from the sort before the next read.
    online_unsorted = true;
}

void Leaderboard_Table::RemoveSurplusPlaceholders() {
    if (online_entries.Count() <= 1)
        return;
    // Compacts the list in one pass, keeping the first line whatever it is.
    u32 kept = 1;
    // Placeholders after the first line are deleted and their keys erased, and the kept pointers
    // move down over the gaps. Setting count afterwards drops the tail slots without deleting the
    // moved pointers a second time.
    for (u32 i = 1; i < online_entries.Count(); ++i) {
        Leaderboard_TableEntry* line = online_entries[i];
        if (line->no_scores_yet) {
            online_keys.erase(OnlineKey{line->hash, line->score});
            delete line;
        } else {
            online_entries[kept++] = line;
        }
    }
    online_entries.count = kept;
}

void Leaderboard_Table::ClearOnline() {
    online_entries.Clear();
    online_keys.clear();
    online_unsorted = false;
    online_loading = false;
    // A retry time of 0 lets GetEntryByRank request the list again at once.
    online_retry_after = 0.0;
}

void Leaderboard_Table::SortOnlineIfNeeded() {
    if (!online_unsorted)
        return;
    online_unsorted = false;
    const Leaderboard_ScoreFormat f = format;
    // The sort is stable, so lines with equal score and date keep the order the service sent them
    // in.
    std::stable_sort(online_entries.begin(), online_entries.end(),
                     [f](const Leaderboard_TableEntry* a, const Leaderboard_TableEntry* b) {
                         return Leaderboard_Score::Compare(a->AsScore(), b->AsScore(), f) < 0;
                     });
}

Leaderboard_TableEntry* Leaderboard_Table::GetEntryByRank(u32 rank, bool local_only) {
    // In mode 0, or with local_only, the local list is read. Otherwise an empty list is requested
    // only when it is not loading, the table has an online id and the retry time has passed; this
    // call still returns null.
    if (!local_only && owner->mode != 0) {
        if (online_entries.Count() == 0 && !online_loading && !online_id.IsEmpty() &&
            owner->OnlineListMayBeRequested(online_retry_after))
            owner->RequestOnlineList(this);
        SortOnlineIfNeeded();
        if (rank == 0 || rank > online_entries.Count())
            return nullptr;
        return online_entries[rank - 1];
    }
    if (rank == 0 || rank > local_entries.Count())
        return nullptr;
    return local_entries[rank - 1];
}

}  // namespace KX
