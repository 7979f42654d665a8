// The score service's client side of KX::Leaderboards: packing and
// submitting commands, the login and its registration, the online lists and
// the service's page.
//
// Every request runs on the worker of OnlineRequests; its completion runs in
// Update on the main thread. Completions find their table again by id and
// check the mode generation and the login they were made for, so a reply
// that arrives after the player moved on changes nothing it should not.
#include <cstdarg>
#include <cstdio>

#include "engine/foundation/encodings.h"
#include "engine/foundation/process.h"
#include "engine/foundation/random.h"
#include "engine/foundation/settings.h"
#include "engine/online/leaderboards.h"
#include "engine/online/tallow_package.h"
#include "engine/online/url.h"

namespace KX {

namespace {

constexpr const char* kPlatformName = "Linux";
constexpr unsigned kLoginSecretDigits = 32;

}  // namespace

// --- requests -----------------------------------------------------------------

const HttpOptions& Leaderboards::RequestOptions() {
    const TString& timeout_text = settings->Get(g_online_timeout);
    const TString& ca_text = settings->Get(g_online_ca_file);
    if (options_made && timeout_text == options_timeout_text && ca_text == options_ca_text)
        return options;
    options_made = true;
    options_timeout_text = timeout_text;
    options_ca_text = ca_text;
    options.timeout_seconds = TimeoutFromText(timeout_text.c_str());
    options.ca_file = ca_text;
    options.user_agent = ProgramUserAgent();
    TString why;
    if (!ca_text.IsEmpty() && !CheckCertificateFile(ca_text.c_str(), why))
        std::fprintf(stderr, "%s \"%s\": %s; online requests fail until it names a certificate file\n",
                     g_online_ca_file, ca_text.c_str(), why.c_str());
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

// --- online lists ----------------------------------------------------------------

bool Leaderboards::OnlineListMayBeRequested(double retry_after) const {
    return retry_after == 0.0 || SteadySeconds() >= retry_after;
}

void Leaderboards::RequestOnlineList(Leaderboard_Table* table) {
    TString command("cmd=xml&leaderboard=");
    AppendPercentEncoded(command, table->online_id.c_str());
    command.ConcatPrintf("&start=1&count=25&timerange=%u&mail=", mode);
    AppendPercentEncoded(command, mail.c_str());
    const u32 generation = online_generation;
    const u32 table_id = table->id;
    const bool sent = SubmitCommand(command, [this, generation, table_id](const OnlineResult& r) {
        OnListResult(table_id, generation, r);
    });
    if (sent)
        table->online_loading = true;
}

void Leaderboards::OnListResult(u32 table_id, u32 generation, const OnlineResult& r) {
    Leaderboard_Table* t = GetTableByID(table_id);
    if (!t || generation != online_generation)
        return;  // the mode changed meanwhile: the lines are stale
    t->online_loading = false;
    // Whatever came back, the list is not asked for again before the retry
    // time unless it has lines (then not before the mode changes).
    t->online_retry_after = SteadySeconds() + kOnlineRetrySeconds;
    if (!r.succeeded || r.body.Length() > kMaxListReplyBytes) {
        t->online_unsorted = false;
        return;
    }
    ApplyReply(r.body);
    t->online_unsorted = true;
    if (LeaderboardsXML::IsAcknowledgement(r.body.c_str())) {
        // The service answers again: what waits for it may go now.
        post_retry_after = 0.0;
        SendNextQueuedPost();
    }
}

// --- the login ----------------------------------------------------------------------

void Leaderboards::StoreLogin(const char* name, const char* new_mail) {
    const bool new_address = !(mail == new_mail);
    player_name = name;
    mail = new_mail;
    settings->Set(g_online_score_mail, mail);
    if (new_address)
        login_secret = mail.IsEmpty() ? TString() : RandomHex(kLoginSecretDigits);
    registration_pending = !mail.IsEmpty();
    dirty = true;
}

void Leaderboards::EnsureLoginSecret() {
    if (mail.IsEmpty() || !login_secret.IsEmpty())
        return;
    login_secret = RandomHex(kLoginSecretDigits);
    registration_pending = true;
    dirty = true;
}

void Leaderboards::SetOnlinePlayerName(const char* name, const char* new_mail) {
    const TString clean_name(name);
    const TString clean_mail(new_mail);
    const bool unchanged = clean_name == player_name && clean_mail == mail;
    if (!unchanged)
        StoreLogin(clean_name.c_str(), clean_mail.c_str());
    MakeXMLConform(player_name);
    MakeXMLConform(mail);
    EnsureLoginSecret();
    // The same login again sends nothing unless its registration is still
    // to be made.
    if (mail.IsEmpty() || (unchanged && !registration_pending))
        return;
    SendRegistration(true);
}

void Leaderboards::SendRegistration(bool on_login) {
    if (registration_in_flight || mail.IsEmpty())
        return;
    TString command("cmd=register&mail=");
    AppendPercentEncoded(command, mail.c_str());
    command += "&name=";
    AppendPercentEncoded(command, player_name.c_str());
    command += "&secret=";
    command += login_secret;
    const TString registered = mail;
    if (SubmitCommand(command, [this, registered](const OnlineResult& r) { OnRegisterResult(registered, r); }))
        registration_in_flight = true;
    else if (on_login)
        StoreLogin(player_name.c_str(), "");  // no service to register with
    // A login read from the file waits for a service address instead.
}

void Leaderboards::OnRegisterResult(const TString& registered_mail, const OnlineResult& result) {
    registration_in_flight = false;
    // Only the login this registration was for is concerned; a login made
    // while it was on its way registers now.
    if (!(mail == registered_mail)) {
        if (registration_pending)
            SendRegistration(false);
        return;
    }
    if (result.succeeded && LeaderboardsXML::IsAcknowledgement(result.body.c_str())) {
        ApplyReply(result.body);
        registration_pending = false;
        dirty = true;
        post_retry_after = 0.0;
        SendNextQueuedPost();
        return;
    }
    if (result.Refused()) {
        // The service will never take this login (a malformed address).
        StoreLogin(player_name.c_str(), "");
        return;
    }
    // Not heard: the login stays, scores wait, and the registration goes
    // again before the next post.
    post_retry_after = SteadySeconds() + kOnlineRetrySeconds;
}

bool Leaderboards::ToggleLogin() {
    const bool was_logged_out = mail.IsEmpty();
    if (!was_logged_out)
        SetOnlinePlayerName(player_name.c_str(), "");
    return was_logged_out;
}

// --- the service's page -----------------------------------------------------------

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

}  // namespace KX
