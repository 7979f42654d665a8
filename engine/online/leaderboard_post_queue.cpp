// The queue of score posts of KX::Leaderboards.
//
// A post is queued (and the file saved, so that it survives a crash) when a
// score is entered while logged in. One post is in flight at a time, the
// oldest; it leaves the queue only when the service acknowledged it or
// refused it outright, and everything else (no answer, a time-out, a 5xx, a
// 200 that is no acknowledgement such as a captive portal's page) keeps it
// for a retry after kOnlineRetrySeconds. While the login's registration is
// still to be made, it goes first and the posts wait for it.
//
// Post ids are kept in a hash set beside the queue, so reading a file with
// many queued posts takes time in proportion to their number.
#include "engine/online/leaderboards.h"
#include "engine/online/url.h"

namespace KX {

namespace {

constexpr unsigned kPostIdDigits = 16;

}  // namespace

void Leaderboards::QueuePost(const Leaderboard_Table* table, u64 score) {
    Leaderboard_QueuedPost post;
    post.board = table->online_id;
    post.score = score;
    post.mail = mail;
    post.post_id = RandomHex(kPostIdDigits);
    post.secret = login_secret;
    AddQueuedPost(post);
    dirty = true;
    // A post must survive a crash before it reached the service.
    SaveFile();
    post_retry_after = 0.0;
    SendNextQueuedPost();
}

bool Leaderboards::AddQueuedPost(const Leaderboard_QueuedPost& post) {
    if (!queued_post_ids.insert(std::string(post.post_id.c_str(), post.post_id.Length())).second)
        return false;
    queued_posts.push_back(post);
    return true;
}

void Leaderboards::SendNextQueuedPost() {
    if (post_in_flight || SteadySeconds() < post_retry_after)
        return;
    if (registration_pending && !mail.IsEmpty()) {
        SendRegistration(false);
        return;
    }
    if (queued_posts.empty())
        return;
    const Leaderboard_QueuedPost& post = queued_posts.front();
    TString command("cmd=add&leaderboard=");
    AppendPercentEncoded(command, post.board.c_str());
    command.ConcatPrintf("&score=%llu&mail=", static_cast<unsigned long long>(post.score));
    AppendPercentEncoded(command, post.mail.c_str());
    command += "&post=";
    command += post.post_id;
    // A post of an older file carries no secret: the current login's serves
    // when it is the same player.
    const TString& secret = !post.secret.IsEmpty() ? post.secret : post.mail == mail ? login_secret : post.secret;
    if (!secret.IsEmpty()) {
        command += "&secret=";
        command += secret;
    }
    const TString post_id = post.post_id;
    if (SubmitCommand(command, [this, post_id](const OnlineResult& r) { OnPostResult(post_id, r); }))
        post_in_flight = true;
}

void Leaderboards::OnPostResult(const TString& post_id, const OnlineResult& r) {
    post_in_flight = false;
    const bool acknowledged = r.succeeded && LeaderboardsXML::IsAcknowledgement(r.body.c_str());
    if (!acknowledged && !r.Refused()) {
        post_retry_after = SteadySeconds() + kOnlineRetrySeconds;
        return;
    }
    if (!queued_posts.empty() && queued_posts.front().post_id == post_id) {
        queued_post_ids.erase(std::string(post_id.c_str(), post_id.Length()));
        queued_posts.pop_front();
    }
    dirty = true;
    SaveFile();
    SendNextQueuedPost();
}

}  // namespace KX
