#include "engine/online/leaderboards.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <strings.h>
#include <cstring>
#include <ctime>
#include <random>

#include "engine/foundation/encodings.h"
#include "engine/foundation/files.h"
#include "engine/foundation/hash.h"
#include "engine/foundation/process.h"
#include "engine/foundation/random.h"
#include "engine/foundation/settings.h"
#include "engine/foundation/text_crypt.h"
#include "engine/online/tallow_package.h"
#include "engine/online/url.h"

namespace KX {

const char* const g_online_score_mail = "online_score_mail";
const char* const g_online_endpoint = "online_endpoint";
const char* const g_online_request_key = "online_request_key";
const char* const g_online_timeout = "online_timeout";
const char* const g_online_ca_file = "online_ca_file";

Leaderboard_ScoreFormat Leaderboard_Score::sort_format = Leaderboard_Unsigned32;

namespace {

constexpr const char* kFileName = "leaderboards.dat";
constexpr const char* kPlatformName = "Linux";
// After a failed list request or post, the next try waits this long unless
// another request reaches the service first.
constexpr double kRetryDelaySeconds = 30.0;

double SteadySeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

float LowFloat(u64 score) {
    u32 bits = static_cast<u32>(score);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

u64 FromFloat(float f) {
    u32 bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// < 0 when a is the better score.
int CompareScores(u64 a, u64 b, Leaderboard_ScoreFormat format) {
    switch (format) {
    case Leaderboard_Unsigned32: {
        const u32 x = static_cast<u32>(a), y = static_cast<u32>(b);
        return x > y ? -1 : x < y ? 1 : 0;
    }
    case Leaderboard_Signed64:
    case Leaderboard_Signed64Alt: {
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
    return 0;
}

TString NewPostId() {
    static std::random_device device;
    TString id;
    id.Printf("%08x%08x", static_cast<unsigned>(device()), static_cast<unsigned>(device()));
    return id;
}

u64 ParseU64(const TString& text) {
    u64 value = 0;
    for (const char* p = text.c_str(); *p >= '0' && *p <= '9'; ++p)
        value = value * 10 + static_cast<u64>(*p - '0');
    return value;
}

u32 ParseU32(const TString& text) { return static_cast<u32>(ParseU64(text)); }

}  // namespace

// --- scores and lines ---------------------------------------------------------

void Leaderboard_Score::ScoreTimeCurrent() {
    if (date >= 1 && date <= 0xFFFFFFFDu)
        date = static_cast<u32>(std::time(nullptr));
}

int Leaderboard_Score::Compare(const Leaderboard_Score& a, const Leaderboard_Score& b) {
    const int by_score = CompareScores(a.score, b.score, sort_format);
    if (by_score != 0)
        return by_score;
    return a.date < b.date ? -1 : a.date > b.date ? 1 : 0;
}

u32 LeaderboardEntryHash(const char* name, u64 score) {
    char number[32];
    std::snprintf(number, sizeof number, "%llu", static_cast<unsigned long long>(score));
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
    hash = LeaderboardEntryHash(name.c_str(), score);
}

// --- tables -------------------------------------------------------------------

Leaderboard_Table::Leaderboard_Table(Leaderboards* owner, u32 id, const char* name, const char* online_id,
                                     Leaderboard_ScoreFormat format, u32 name_limit)
    : id(id), name(name), online_id(online_id), name_limit(name_limit), format(format), owner(owner) {}

void Leaderboard_Table::FillWithDefaults(const char* first_name, ...) {
    va_list args;
    va_start(args, first_name);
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
    if (s.date == kScoreDateUsed)
        return 0;
    s.ScoreTimeCurrent();
    const u32 position = RankOf(s) - 1;
    Leaderboard_TableEntry* entry = new Leaderboard_TableEntry;
    entry->Set(s, new_name, name_limit);
    entry->table = this;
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

void Leaderboard_Table::InsertOnlineScore(u32 rank, const Leaderboard_Score& s, const char* new_name,
                                          bool own, bool placeholder) {
    if (rank == 0) {
        if (online_entries.Count() == 0) {
            Leaderboard_TableEntry* entry = new Leaderboard_TableEntry;
            entry->Set(s, new_name, name_limit);
            entry->table = this;
            entry->own_score = own;
            entry->no_scores_yet = placeholder;
            if (!online_entries.Add(entry))
                delete entry;
            online_unsorted = false;
        }
        if (owner->on_online_rank)
            owner->on_online_rank(this, s, new_name, own, placeholder);
        return;
    }
    Leaderboard_TableEntry* entry = new Leaderboard_TableEntry;
    entry->Set(s, new_name, name_limit);
    entry->table = this;
    entry->own_score = own;
    entry->no_scores_yet = placeholder;
    for (const Leaderboard_TableEntry* line : online_entries) {
        if (*line == *entry) {
            delete entry;
            return;
        }
    }
    if (!online_entries.Add(entry)) {
        delete entry;
        return;
    }
    online_unsorted = true;
}

void Leaderboard_Table::ClearOnline() {
    online_entries.Clear();
    online_unsorted = false;
    online_loading = false;
    online_retry_after = 0.0;
}

void Leaderboard_Table::SortOnlineIfNeeded() {
    if (!online_unsorted)
        return;
    online_unsorted = false;
    Leaderboard_Score::sort_format = format;
    // Insertion sort: the lists hold at most a few dozen lines, and equal
    // lines keep the service's order.
    for (u32 i = 1; i < online_entries.Count(); ++i) {
        Leaderboard_TableEntry* moving = online_entries[i];
        u32 j = i;
        while (j > 0 && Leaderboard_Score::Compare(moving->AsScore(), online_entries[j - 1]->AsScore()) < 0) {
            online_entries[j] = online_entries[j - 1];
            --j;
        }
        online_entries[j] = moving;
    }
}

Leaderboard_TableEntry* Leaderboard_Table::GetEntryByRank(u32 rank, bool local_only) {
    if (!local_only && owner->mode != 0) {
        if (online_entries.Count() == 0 && !online_loading && !online_id.IsEmpty() &&
            SteadySeconds() >= online_retry_after)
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

// --- registry -----------------------------------------------------------------

Leaderboards::Leaderboards(Settings* store) : settings(store) { RegisterSettings(settings); }

void Leaderboards::RegisterSettings(Settings* store) {
    store->RegisterValue(g_online_score_mail, "");
    store->RegisterValue(g_online_endpoint, "");
    store->RegisterValue(g_online_request_key, "pinecushion");
    store->RegisterValue(g_online_timeout, "5");
    store->RegisterValue(g_online_ca_file, "");
}

Leaderboards::~Leaderboards() { message_queue.Clear(); }

Leaderboard_Table* Leaderboards::RegisterTable(u32 id, const char* name, const char* online_id,
                                               Leaderboard_ScoreFormat format, u32 name_limit) {
    Leaderboard_Table* table = new Leaderboard_Table(this, id, name, online_id, format, name_limit);
    if (!tables.Add(table)) {
        delete table;
        return nullptr;
    }
    return table;
}

Leaderboard_Achievement* Leaderboards::RegisterAchievement(u32 id, const char* name, const char* description,
                                                           const char* online_id) {
    Leaderboard_Achievement* a = new Leaderboard_Achievement;
    a->id = id;
    a->name = name;
    a->description = description;
    a->online_id = online_id;
    a->owner = this;
    if (!achievements.Add(a)) {
        delete a;
        return nullptr;
    }
    return a;
}

namespace {

template <typename T>
T* FindById(const Array<T*, DeletePolicy_Delete>& list, u32 id) {
    if (id < list.Count() && list[id]->id == id)
        return list[id];
    for (T* element : list)
        if (element->id == id)
            return element;
    return nullptr;
}

template <typename T>
T* FindByOnlineId(const Array<T*, DeletePolicy_Delete>& list, const char* text) {
    if (!text)
        return nullptr;
    for (T* element : list)
        if (element->online_id == text)
            return element;
    return nullptr;
}

}  // namespace

Leaderboard_Table* Leaderboards::GetTableByID(u32 id) const { return FindById(tables, id); }
Leaderboard_Achievement* Leaderboards::GetAchievementByID(u32 id) const { return FindById(achievements, id); }
Leaderboard_Table* Leaderboards::GetTableByOnlineID(const char* text) const {
    return FindByOnlineId(tables, text);
}
Leaderboard_Achievement* Leaderboards::GetAchievementByOnlineID(const char* text) const {
    return FindByOnlineId(achievements, text);
}

void Leaderboards::EnterScore(u32 table_id, Leaderboard_Score& s, const char* name, bool replace_same_name) {
    Leaderboard_Table* table = GetTableByID(table_id);
    if (!table)
        return;
    s.ScoreTimeCurrent();
    const u32 rank = table->RankOf(s);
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
        for (u32 i = table->local_entries.Count(); i > 0; --i) {
            Leaderboard_TableEntry* line = table->local_entries[i - 1];
            if (strcasecmp(line->name.c_str(), line_name.c_str()) == 0) {
                table->local_entries.RemoveAt(i - 1);
                delete line;
            }
        }
    }
    if (table->InsertScore(s, line_name.c_str(), true) > 0)
        dirty = true;
}

bool Leaderboards::SetLeaderboardMode(Leaderboard_Mode new_mode) {
    if (new_mode == mode)
        return false;
    mode = new_mode;
    ++online_generation;
    for (Leaderboard_Table* table : tables)
        table->ClearOnline();
    return true;
}

bool Leaderboards::IsOnlineEnabled() const { return !settings->Get(g_online_endpoint).IsEmpty(); }

void Leaderboards::StoreLogin(const char* name, const char* new_mail) {
    player_name = name;
    mail = new_mail;
    settings->Set(g_online_score_mail, mail);
}

void Leaderboards::SetOnlinePlayerName(const char* name, const char* new_mail) {
    const TString clean_name(name);
    const TString clean_mail(new_mail);
    const bool unchanged = clean_name == player_name && clean_mail == mail;
    if (!unchanged)
        StoreLogin(clean_name.c_str(), clean_mail.c_str());
    MakeXMLConform(player_name);
    MakeXMLConform(mail);
    // The same login again sends nothing.
    if (unchanged || mail.IsEmpty())
        return;
    TString command("cmd=register&mail=");
    AppendPercentEncoded(command, mail.c_str());
    command += "&name=";
    AppendPercentEncoded(command, player_name.c_str());
    const TString registered = mail;
    if (!SubmitCommand(command, [this, registered](const OnlineResult& r) { OnRegisterResult(registered, r); }))
        StoreLogin(player_name.c_str(), "");
}

void Leaderboards::OnRegisterResult(const TString& registered_mail, const OnlineResult& result) {
    if (result.succeeded) {
        ApplyReply(result.body);
        return;
    }
    // Only the login this registration was for is undone.
    if (mail == registered_mail)
        StoreLogin(player_name.c_str(), "");
}

bool Leaderboards::ToggleLogin() {
    const bool was_logged_out = mail.IsEmpty();
    if (!was_logged_out)
        SetOnlinePlayerName(player_name.c_str(), "");
    return was_logged_out;
}

TString Leaderboards::GameCenterURL(u32 table_id, const char* css) const {
    TString url;
    const Leaderboard_Table* table = GetTableByID(table_id);
    const TString& endpoint = settings->Get(g_online_endpoint);
    if (!table || endpoint.IsEmpty())
        return url;
    url = endpoint;
    url += "tallowscores.php?cmd=show&leaderboard=";
    AppendPercentEncoded(url, table->online_id.c_str());
    url += "&start=1&count=25&nav=1";
    if (css && *css) {
        url += "&css=";
        AppendPercentEncoded(url, css);
    }
    return url;
}

const char* Leaderboards::GameCenterStyle() const {
    return locale ? locale->GetByNameDirect("tallowscores_css").c_str() : "";
}

void Leaderboards::ShowGameCenter(u32 table_id) {
    const TString url = GameCenterURL(table_id, GameCenterStyle());
    if (!url.IsEmpty())
        OpenURL(url.c_str());
}

void Leaderboards::ManuallyTriggerAchievement(u32 id) {
    Leaderboard_Achievement* a = GetAchievementByID(id);
    if (!a || a->achieved)
        return;
    a->achieved = true;
    if (on_achievement_message && message_queue.IndexOf(a) < 0)
        message_queue.Add(a);
    dirty = true;
}

void Leaderboards::TriggerAchievementMessages() {
    if (message_queue.Count() == 0 || !on_achievement_message)
        return;
    if (on_achievement_message(message_queue[0]))
        message_queue.RemoveAt(0);
}

// --- requests -----------------------------------------------------------------

HttpOptions Leaderboards::RequestOptions() const {
    HttpOptions options;
    options.timeout_seconds = std::atof(settings->Get(g_online_timeout).c_str());
    options.ca_file = settings->Get(g_online_ca_file);
    return options;
}

bool Leaderboards::SubmitCommand(const TString& command, OnlineRequests::Completion done) {
    const TString& endpoint = settings->Get(g_online_endpoint);
    if (command.IsEmpty() || endpoint.IsEmpty())
        return false;
    TString full(command);
    full.ConcatPrintf("&os=%s&salt=%u", kPlatformName, BuiltInRandomGenerator.Rand());
    TString package;
    EncodeTallowPackage(full.c_str(), settings->Get(g_online_request_key).c_str(), package);
    TString url(endpoint);
    url += "tallowscores.php?package=";
    url += package;
    requests.Submit(url, RequestOptions(), [this, done](const OnlineResult& r) {
        service_answered = r.status != 0;
        if (done)
            done(r);
    });
    return true;
}

bool Leaderboards::SendTallowScoresCommand(bool parse_reply, const char* format, ...) {
    if (!format)
        return false;
    TString command;
    va_list args;
    va_start(args, format);
    command.VPrintf(format, args);
    va_end(args);
    if (!parse_reply)
        return SubmitCommand(command, nullptr);
    return SubmitCommand(command, [this](const OnlineResult& r) {
        if (r.succeeded)
            ApplyReply(r.body);
    });
}

void Leaderboards::ApplyReply(const TString& body) {
    LeaderboardsXML reader(this);
    reader.ReadDocument(body.c_str());
}

void Leaderboards::RequestOnlineList(Leaderboard_Table* table) {
    TString command("cmd=xml&leaderboard=");
    AppendPercentEncoded(command, table->online_id.c_str());
    command.ConcatPrintf("&start=1&count=25&timerange=%u&mail=", mode);
    AppendPercentEncoded(command, mail.c_str());
    const u32 generation = online_generation;
    const u32 table_id = table->id;
    const bool sent = SubmitCommand(command, [this, generation, table_id](const OnlineResult& r) {
        Leaderboard_Table* t = GetTableByID(table_id);
        if (!t || generation != online_generation)
            return;  // the mode changed meanwhile: the lines are stale
        t->online_loading = false;
        if (r.succeeded) {
            ApplyReply(r.body);
            t->online_unsorted = true;
            // The service answers again: queued posts may go now.
            post_retry_after = 0.0;
            SendNextQueuedPost();
        } else {
            t->online_unsorted = false;
            t->online_retry_after = SteadySeconds() + kRetryDelaySeconds;
        }
    });
    if (sent)
        table->online_loading = true;
}

void Leaderboards::QueuePost(const Leaderboard_Table* table, u64 score) {
    Leaderboard_QueuedPost post;
    post.board = table->online_id;
    post.score = score;
    post.mail = mail;
    post.post_id = NewPostId();
    queued_posts.push_back(post);
    dirty = true;
    // A post must survive a crash before it reached the service.
    SaveFile();
    post_retry_after = 0.0;
    SendNextQueuedPost();
}

void Leaderboards::SendNextQueuedPost() {
    if (post_in_flight || queued_posts.empty() || SteadySeconds() < post_retry_after)
        return;
    const Leaderboard_QueuedPost& post = queued_posts.front();
    TString command("cmd=add&leaderboard=");
    AppendPercentEncoded(command, post.board.c_str());
    command.ConcatPrintf("&score=%llu&mail=", static_cast<unsigned long long>(post.score));
    AppendPercentEncoded(command, post.mail.c_str());
    command += "&post=";
    command += post.post_id;
    const TString post_id = post.post_id;
    const bool sent = SubmitCommand(command, [this, post_id](const OnlineResult& r) {
        post_in_flight = false;
        // A refusal that no repetition can change (malformed, unknown
        // player) drops the post; time-outs, rate limits, server errors and
        // no connection keep it for later.
        const bool refused = r.status >= 400 && r.status < 500 && r.status != 408 && r.status != 429;
        if (r.succeeded || refused) {
            if (!queued_posts.empty() && queued_posts.front().post_id == post_id)
                queued_posts.pop_front();
            dirty = true;
            SaveFile();
            SendNextQueuedPost();
        } else {
            post_retry_after = SteadySeconds() + kRetryDelaySeconds;
        }
    });
    if (sent)
        post_in_flight = true;
}

void Leaderboards::Update() {
    requests.ApplyResults();
    SendNextQueuedPost();
}

bool Leaderboards::Flush(double seconds) {
    const double end = SteadySeconds() + seconds;
    for (;;) {
        requests.ApplyResults();
        if (requests.Outstanding() == 0)
            return true;
        const double left = end - SteadySeconds();
        if (left <= 0.0)
            return false;
        requests.WaitIdle(left);
    }
}

void Leaderboards::LoadFile() {
    LeaderboardsXML reader(this);
    reader.Load();
    post_retry_after = 0.0;
    SendNextQueuedPost();
}

void Leaderboards::SaveFile() {
    LeaderboardsXML writer(this);
    writer.Save();
}

// --- the file and the replies ---------------------------------------------------

void AppendXMLEscaped(TString& out, const char* text) {
    if (!text)
        return;
    for (const char* p = text; *p; ++p) {
        switch (*p) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += *p; break;
        }
    }
}

void LeaderboardsXML::BuildText(TString& out) const {
    out = "<leaderboard>";
    for (const Leaderboard_Table* table : registry->tables) {
        for (const Leaderboard_TableEntry* line : table->local_entries) {
            out.ConcatPrintf("<entry value=\"%u\"><score value=\"%llu\"/><date value=\"%u\"/><name value=\"",
                             table->id, static_cast<unsigned long long>(line->score), line->date);
            AppendXMLEscaped(out, line->name.c_str());
            out.ConcatPrintf("\"/><hash value=\"%u\"/></entry>", line->hash);
        }
    }
    for (const Leaderboard_Achievement* a : registry->achievements)
        if (a->achieved)
            out.ConcatPrintf("<achievement value=\"%u\"/>", a->id);
    for (const Leaderboard_QueuedPost& post : registry->queued_posts) {
        out += "<queued_post value=\"";
        AppendXMLEscaped(out, post.board.c_str());
        out.ConcatPrintf("\" score=\"%llu\" mail=\"", static_cast<unsigned long long>(post.score));
        AppendXMLEscaped(out, post.mail.c_str());
        out += "\" post=\"";
        AppendXMLEscaped(out, post.post_id.c_str());
        out += "\"/>";
    }
    out += "<online_id value=\"";
    AppendXMLEscaped(out, registry->mail.c_str());
    out += "\"/><player value=\"";
    AppendXMLEscaped(out, registry->player_name.c_str());
    out += "\"/></leaderboard>";
    out.ConcatPrintf("<salt value=\"%u\"/>", BuiltInRandomGenerator.Rand());
}

bool LeaderboardsXML::Save() {
    TString text;
    BuildText(text);
    TextCrypt::EnCrypt(text, false);
    if (!SaveFile(kFileName, reinterpret_cast<const unsigned char*>(text.c_str()), text.Length(),
                  PathID::UserData))
        return false;
    registry->dirty = false;
    return true;
}

bool LeaderboardsXML::Load() {
    unsigned char* data = nullptr;
    unsigned size = 0;
    if (!LoadFile(kFileName, data, size, PathID::UserData, true))
        return false;
    TString text(reinterpret_cast<const char*>(data), size);
    delete[] data;
    if (!TextCrypt::DeCrypt(text))
        return false;
    if (std::strstr(text.c_str(), "<leaderboard") == nullptr)
        return false;
    ReadDocument(text.c_str());
    registry->dirty = false;
    return true;
}

void LeaderboardsXML::ResetDocument() {
    table = nullptr;
    code = 0;
    message.Clear();
    no_scores_yet = false;
    online_reply = false;
}

bool LeaderboardsXML::ReadDocument(const char* text) {
    if (!text)
        return false;
    ResetDocument();
    Parse(text);
    if (online_reply) {
        for (Leaderboard_Table* t : registry->tables) {
            if (t->online_entries.Count() <= 1)
                continue;
            for (u32 i = t->online_entries.Count() - 1; i > 0; --i) {
                Leaderboard_TableEntry* line = t->online_entries[i];
                if (line->no_scores_yet) {
                    t->online_entries.RemoveAt(i);
                    delete line;
                }
            }
        }
    }
    if (registry->on_server_message && (code != 0 || !message.IsEmpty()))
        registry->on_server_message(code, message);
    return true;
}

bool LeaderboardsXML::DoStartElement(const TString& element, const StringPairs& attributes) {
    const TString& value = GetValueAttribute();
    switch (GenerateHashFromString(element.c_str())) {
    case HashOf("entry"):
        table = registry->GetTableByID(ParseU32(value));
        name.Clear();
        score = Leaderboard_Score{0, 0};
        rank = 0;
        hash = 0;
        own_score = false;
        break;
    case HashOf("online_entry"):
        table = registry->GetTableByOnlineID(value.c_str());
        name.Clear();
        score = Leaderboard_Score{0, 0};
        rank = 0;
        hash = 0;
        own_score = false;
        break;
    case HashOf("score"): score.score = ParseU64(value); break;
    case HashOf("date"): score.date = ParseU32(value); break;
    case HashOf("name"): name = value; break;
    case HashOf("hash"): hash = ParseU32(value); break;
    case HashOf("rank"): rank = ParseU32(value); break;
    case HashOf("own_score"): own_score = true; break;
    case HashOf("no_scores_yet"): no_scores_yet = true; break;
    case HashOf("achievement"): {
        Leaderboard_Achievement* a = online_reply ? registry->GetAchievementByOnlineID(value.c_str())
                                                  : registry->GetAchievementByID(ParseU32(value));
        if (a) {
            a->achieved = true;
            if (online_reply)
                a->achieved_online = true;
        }
        break;
    }
    case HashOf("queued_post"): {
        Leaderboard_QueuedPost post;
        post.board = value;
        post.score = ParseU64(attributes.ValueByNameI("score"));
        post.mail = attributes.ValueByNameI("mail");
        post.post_id = attributes.ValueByNameI("post");
        bool known = false;
        for (const Leaderboard_QueuedPost& q : registry->queued_posts)
            known = known || q.post_id == post.post_id;
        if (!online_reply && !known && !post.board.IsEmpty() && !post.post_id.IsEmpty())
            registry->queued_posts.push_back(post);
        break;
    }
    case HashOf("online_id"): registry->mail = value; break;
    case HashOf("player"): registry->player_name = value; break;
    case HashOf("code"): code = ParseU32(value); break;
    case HashOf("message"): message = value; break;
    case HashOf("onlinesync"): online_reply = true; break;
    default: break;
    }
    return true;
}

bool LeaderboardsXML::DoEndElement(const TString& element) {
    switch (GenerateHashFromString(element.c_str())) {
    case HashOf("entry"):
        if (table && score.score != 0 && score.date != 0) {
            Leaderboard_Score s = score;
            const int rank_in = table->InsertScore(s, name.c_str(), false);
            if (rank_in > 0) {
                Leaderboard_TableEntry* line = table->local_entries[static_cast<u32>(rank_in - 1)];
                if (line->hash != hash) {
                    table->local_entries.RemoveAt(static_cast<u32>(rank_in - 1));
                    delete line;
                }
            }
        }
        table = nullptr;
        break;
    case HashOf("online_entry"):
        if (table)
            table->InsertOnlineScore(rank, score, name.c_str(), own_score, no_scores_yet);
        table = nullptr;
        break;
    default: break;
    }
    return true;
}

}  // namespace KX
