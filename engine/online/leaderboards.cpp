// The registry itself: its settings, its tables, entering scores and the
// mode that chooses between local and online lists. The other jobs of
// KX::Leaderboards live in files of their own (see leaderboards.h).
#include "engine/online/leaderboards.h"

#include <strings.h>

#include <chrono>
#include <random>

#include "engine/foundation/settings.h"

namespace KX {

const char* const g_online_score_mail = "online_score_mail";
const char* const g_online_endpoint = "online_endpoint";
const char* const g_online_request_key = "online_request_key";
const char* const g_online_timeout = "online_timeout";
const char* const g_online_ca_file = "online_ca_file";

// The keys are registered as soon as the registry exists, so IsOnlineEnabled and the request
// options can read them before any file is loaded.
Leaderboards::Leaderboards(Settings* store) : settings(store) { RegisterSettings(settings); }

void Leaderboards::RegisterSettings(Settings* store) {
    store->RegisterValue(g_online_score_mail, "");
    store->RegisterValue(g_online_endpoint, "");
    store->RegisterValue(g_online_request_key, "pinecushion");
    store->RegisterValue(g_online_timeout, "5");
    store->RegisterValue(g_online_ca_file, "");
}

// message_queue holds pointers it does not own (DeletePolicy_NoDelete), so clearing it deletes
// nothing; the achievements array frees them.
Leaderboards::~Leaderboards() { message_queue.Clear(); }

double Leaderboards::SteadySeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Each draw of std::random_device gives eight digits, so the count rounds up to a multiple of 8:
// 32 gives four groups, and 10 would give 16 digits.
TString Leaderboards::RandomHex(unsigned digits) {
    std::random_device device;
    TString out;
    for (unsigned i = 0; i < digits; i += 8)
        out.ConcatPrintf("%08x", static_cast<unsigned>(device()));
    return out;
}

Leaderboard_Table* Leaderboards::RegisterTable(u32 id, const char* name, const char* online_id,
                                               Leaderboard_ScoreFormat format, u32 name_limit) {
    Leaderboard_Table* table = new Leaderboard_Table(this, id, name, online_id, format, name_limit);
    // When the array refuses the table, it is deleted here and null is returned, so callers must
    // check.
    if (!tables.Add(table)) {
        delete table;
        return nullptr;
    }
    return table;
}

Leaderboard_Table* Leaderboards::GetTableByID(u32 id) const {
    // Tables registered with ids 0, 1, 2 in order sit at their own index, so id 2 is found at
    // tables[2] without a search; otherwise every table is scanned.
    if (id < tables.Count() && tables[id]->id == id)
        return tables[id];
    for (Leaderboard_Table* table : tables)
        if (table->id == id)
            return table;
    return nullptr;
}

Leaderboard_Table* Leaderboards::GetTableByOnlineID(const char* text) const {
    if (!text)
        return nullptr;
    for (Leaderboard_Table* table : tables)
        if (table->online_id == text)
            return table;
    return nullptr;
}

void Leaderboards::EnterScore(u32 table_id, Leaderboard_Score& s, const char* name, bool replace_same_name) {
    Leaderboard_Table* table = GetTableByID(table_id);
    if (!table)
        return;
    s.ScoreTimeCurrent();
    // The rank is taken before any same-name lines are removed, so on_enter_name is told the rank
    // among the lines as they stand.
    const u32 rank = table->RankOf(s);
    // The post is queued before the name is known, so the score reaches the queue even when
    // on_enter_name takes over and returns early.
    if (s.score != 0 && IsConnectedToOnlineService() && !table->online_id.IsEmpty())
        QueuePost(table, s.score);
    TString line_name;
    if (name && *name) {
        line_name = name;
    } else if (on_enter_name) {
        on_enter_name(table, rank, s);
        return;
    } else {
        line_name = player_name.IsEmpty() ? "You" : player_name.c_str();
    }
    if (replace_same_name && !line_name.IsEmpty()) {
        // Walking from the end lets RemoveAt run without skipping the line that slides into the
        // freed slot; names match regardless of case, so "Ann" removes "ANN".
        for (u32 i = table->local_entries.Count(); i > 0; --i) {
            Leaderboard_TableEntry* line = table->local_entries[i - 1];
            if (strcasecmp(line->name.c_str(), line_name.c_str()) == 0) {
                table->local_entries.RemoveAt(i - 1);
                delete line;
            }
        }
    }
    // InsertScore gives a positive rank only when the line went in; only that marks the registry
    // for saving.
    if (table->InsertScore(s, line_name.c_str(), true) > 0)
        dirty = true;
}

bool Leaderboards::SetLeaderboardMode(Leaderboard_Mode new_mode) {
    // Asking for the current mode keeps the online lists and the generation untouched.
    if (new_mode == mode)
        return false;
    mode = new_mode;
    // OnListResult is given a generation, so results asked for before this change can be told
    // apart from later ones.
    ++online_generation;
    for (Leaderboard_Table* table : tables)
        table->ClearOnline();
    return true;
}

bool Leaderboards::IsOnlineEnabled() const { return !settings->Get(g_online_endpoint).IsEmpty(); }

void Leaderboards::LoadFile() {
    LeaderboardsXML reader(this);
    reader.Load();
    // A login read from the file may lack a secret, so one is made after reading and before any
    // post is sent.
    EnsureLoginSecret();
    // Clearing the retry time lets the posts read from the file be sent at once instead of waiting
    // out an earlier back-off.
    post_retry_after = 0.0;
    SendNextQueuedPost();
}

void Leaderboards::SaveFile() {
    LeaderboardsXML writer(this);
    writer.Save();
}

}  // namespace KX
