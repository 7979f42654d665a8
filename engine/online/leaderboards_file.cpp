/*
 * Saves and restores the registry's state in "leaderboards.dat", and reads the service's replies
 * with the same element handlers. BuildText writes the local lines of the tables, the kept lines,
 * the achievements, the queued posts and the login as flat XML. Save scrambles that text with
 * TextCrypt before writing it, and Load unscrambles it and hands it to ReadFileText. Read resets
 * the state of each document and parses it, and the Do* callbacks collect one line's score, date,
 * name and hash until its end element, where a file line is inserted or kept and a reply line
 * becomes an online line. A file that cannot be used is moved aside or, failing that, marked
 * file_protected so that Save never writes over it.
 */
#include "engine/online/leaderboards_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine/foundation/files.h"
#include "engine/foundation/hash.h"
#include "engine/foundation/path_builder.h"
#include "engine/foundation/random.h"
#include "engine/foundation/text_crypt.h"
#include "engine/online/leaderboards.h"

namespace KX {

const char* const g_leaderboards_file_name = "leaderboards.dat";

namespace {

// How many ".damaged-N" names are tried before giving up.
constexpr unsigned kMaxDamagedCopies = 100;

// Reads leading decimal digits only: "42x" gives 42, and an empty text, a sign or a leading space
// gives 0.
u64 ParseU64(const TString& text) {
    u64 value = 0;
    for (const char* p = text.c_str(); *p >= '0' && *p <= '9'; ++p)
        value = value * 10 + static_cast<u64>(*p - '0');
    return value;
}

// Keeps the low 32 bits of the parsed value.
u32 ParseU32(const TString& text) { return static_cast<u32>(ParseU64(text)); }

TString FilePath() { return TString(PathBuilder::Access()->BuildCPath(g_leaderboards_file_name, PathID::UserData)); }

}  // namespace

// Every value is written inside double quotes, so &, <, > and " are replaced and other bytes are
// copied as they are; a null text appends nothing.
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

// --- writing ---------------------------------------------------------------------

void LeaderboardsXML::BuildText(TString& out) const {
    out = "<leaderboard>";
    // Lines of registered tables come first, each tagged with its table id, then the kept lines in
    // the same form, so one reader handles both.
    for (const Leaderboard_Table* t : registry->tables) {
        for (const Leaderboard_TableEntry* line : t->local_entries) {
            out.ConcatPrintf("<entry value=\"%u\"><score value=\"%llu\"/><date value=\"%u\"/><name value=\"", t->id,
                             static_cast<unsigned long long>(line->score), line->date);
            AppendXMLEscaped(out, line->name.c_str());
            out.ConcatPrintf("\"/><hash value=\"%u\"/></entry>", line->hash);
        }
    }
    for (const Leaderboard_KeptLine& line : registry->kept_lines) {
        out.ConcatPrintf("<entry value=\"%u\"><score value=\"%llu\"/><date value=\"%u\"/><name value=\"",
                         line.table_id, static_cast<unsigned long long>(line.score), line.date);
        AppendXMLEscaped(out, line.name.c_str());
        out.ConcatPrintf("\"/><hash value=\"%u\"/></entry>", line.hash);
    }
    // Only achieved ones are written; on reading, the presence of an id is what marks it achieved.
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
        // The secret attribute is left out when empty, and reading a post without it gives an
        // empty secret.
        if (!post.secret.IsEmpty()) {
            out += "\" secret=\"";
            AppendXMLEscaped(out, post.secret.c_str());
        }
        out += "\"/>";
    }
    out += "<online_id value=\"";
    AppendXMLEscaped(out, registry->mail.c_str());
    out += "\"/><player value=\"";
    AppendXMLEscaped(out, registry->player_name.c_str());
    out += "\"/>";
    if (!registry->login_secret.IsEmpty()) {
        out += "<login_secret value=\"";
        AppendXMLEscaped(out, registry->login_secret.c_str());
        out += "\"/>";
    }
    // The element's presence alone stands for true.
    if (registry->registration_pending)
        out += "<registration_pending/>";
    out += "</leaderboard>";
    // The salt follows the closing tag, outside the root element, and takes a new random value on
    // every save.
    out.ConcatPrintf("<salt value=\"%u\"/>", BuiltInRandomGenerator.Rand());
}

bool LeaderboardsXML::Save() {
    // A damaged file that could not be moved aside is never overwritten in this run; the caller
    // gets false and dirty stays set.
    if (registry->file_protected)
        return false;
    TString text;
    BuildText(text);
    TextCrypt::EnCrypt(text, false);
    TString why;
    if (!SaveFile(g_leaderboards_file_name, reinterpret_cast<const unsigned char*>(text.c_str()), text.Length(),
                  PathID::UserData, &why)) {
        // Printed once per run however many saves fail; dirty stays set.
        if (!registry->save_failure_reported)
            std::fprintf(stderr, "%s: the score tables cannot be saved: %s\n", FilePath().c_str(), why.c_str());
        registry->save_failure_reported = true;
        return false;
    }
    registry->dirty = false;
    return true;
}

// --- reading the file ----------------------------------------------------------------

void LeaderboardsXML::KeepDamagedFile(const TString& path, const char* why) {
    TString aside;
    // Tries "leaderboards.dat.damaged", then "-2" up to "-100", taking the first name that lstat
    // reports as absent: with the first two taken, the file becomes ".damaged-3". A name that
    // lstat fails on for any other reason counts as taken.
    for (unsigned n = 1; n <= kMaxDamagedCopies; ++n) {
        aside = path;
        aside += ".damaged";
        if (n > 1)
            aside.ConcatPrintf("-%u", n);
        struct stat status;
        if (lstat(aside.c_str(), &status) != 0 && errno == ENOENT)
            break;
        // Clearing it means a loop that runs out leaves aside empty, which is reported below as no
        // free name.
        aside.Clear();
    }
    if (!aside.IsEmpty() && std::rename(path.c_str(), aside.c_str()) == 0) {
        std::fprintf(stderr, "%s: damaged (%s); kept as %s; the score tables start from their defaults\n",
                     path.c_str(), why, aside.c_str());
        return;
    }
    // Without a new name the damaged file stays in place, and Save is blocked so that it is not
    // replaced by the defaults.
    registry->file_protected = true;
    std::fprintf(stderr,
                 "%s: damaged (%s) and cannot be moved aside (%s); it is left as it is and the score tables "
                 "are not saved\n",
                 path.c_str(), why, aside.IsEmpty() ? "no free name" : std::strerror(errno));
}

bool LeaderboardsXML::Load() {
    const TString path = FilePath();
    struct stat link_status;
    // lstat looks at a link itself; a missing name is a first run and leaves saving allowed, while
    // any other failure blocks saving.
    if (lstat(path.c_str(), &link_status) != 0) {
        if (errno == ENOENT)
            return false;  // no file yet
        registry->file_protected = true;
        std::fprintf(stderr, "%s: cannot be read (%s); the score tables start from their defaults and are not "
                     "saved\n", path.c_str(), std::strerror(errno));
        return false;
    }
    unsigned char* data = nullptr;
    unsigned size = 0;
    TString why;
    if (!LoadFile(g_leaderboards_file_name, data, size, PathID::UserData, true, &why)) {
        struct stat status;
        // A link whose target is missing is left unprotected, so a later save may write the file.
        const bool dangling = S_ISLNK(link_status.st_mode) && stat(path.c_str(), &status) != 0;
        // An empty regular file holds nothing to lose, so it is moved aside like a damaged one;
        // any other read failure blocks saving.
        const bool empty = S_ISREG(link_status.st_mode) && link_status.st_size == 0;
        if (empty) {
            KeepDamagedFile(path, "it is empty");
        } else if (dangling) {
            std::fprintf(stderr, "%s: a link to a missing file; the score tables start from their defaults and "
                         "are saved where it points\n", path.c_str());
        } else {
            registry->file_protected = true;
            std::fprintf(stderr, "%s: cannot be read (%s); the score tables start from their defaults and are "
                         "not saved\n", path.c_str(), why.c_str());
        }
        return false;
    }
    TString text(reinterpret_cast<const char*>(data), size);
    // The loaded buffer is released once its bytes are copied into text.
    delete[] data;
    if (!TextCrypt::DeCrypt(text)) {
        KeepDamagedFile(path, "it does not unscramble");
        return false;
    }
    // Text that unscrambles but holds no root element is treated as damaged, not as an empty
    // registry.
    if (std::strstr(text.c_str(), "<leaderboard") == nullptr) {
        KeepDamagedFile(path, "it holds no score tables");
        return false;
    }
    // ReadFileText is true only when the parser reached the document's end; lines and posts read
    // before a cut stay in the registry.
    if (!ReadFileText(text.c_str())) {
        KeepDamagedFile(path, "it ends early");
        return false;
    }
    // Reading only puts back what the file already holds, so the registry starts with nothing to
    // save.
    registry->dirty = false;
    return true;
}

// --- reading documents ---------------------------------------------------------------

void LeaderboardsXML::ResetDocument() {
    // Clears what one document collects, so a reply never inherits the table, code or flags of the
    // document read before it.
    table = nullptr;
    code = 0;
    message.Clear();
    no_scores_yet = false;
    online_reply = false;
    complete = false;
}

bool LeaderboardsXML::Read(const char* text, Source from) {
    if (!text)
        return false;
    source = from;
    ResetDocument();
    Parse(text);
    // A check reads only code, message and onlinesync and reaches neither the tables nor the
    // hooks, which is why IsAcknowledgement can run it without a registry.
    if (source == Source::CheckOnly)
        return complete;
    // Once a document carried onlinesync, every table drops its surplus placeholders, whichever
    // boards the reply listed.
    if (online_reply)
        for (Leaderboard_Table* t : registry->tables)
            t->RemoveSurplusPlaceholders();
    // The hook hears any document that set a code or a message, including one that ended early.
    if (registry->on_server_message && (code != 0 || !message.IsEmpty()))
        registry->on_server_message(code, message);
    return complete;
}

bool LeaderboardsXML::ReadDocument(const char* text) {
    if (!text)
        return false;
    // Read's result is dropped: any non-null text counts as read, whether complete or not.
    Read(text, Source::Reply);
    return true;
}

bool LeaderboardsXML::ReadFileText(const char* text) {
    // Kept lines are replaced rather than added to, so reading the file again does not double
    // them; a null text leaves them as they are.
    if (text)
        registry->kept_lines.clear();
    return Read(text, Source::File);
}

bool LeaderboardsXML::IsAcknowledgement(const char* text) {
    LeaderboardsXML reader(nullptr);
    // An acknowledgement is a complete document with onlinesync and code 0; a reply with code 3,
    // or one cut before its end, is not one.
    return reader.Read(text, Source::CheckOnly) && reader.online_reply && reader.code == 0;
}

// complete is set only when the parser reaches the end of the document.
void LeaderboardsXML::DoEndDocument() { complete = true; }

void LeaderboardsXML::StartFileElement(u32 element, const TString& value, const StringPairs& attributes) {
    switch (element) {
    case HashOf("entry"):
        // The id is kept even when no table has it, so that EndFileEntry can keep the line under
        // that id.
        entry_table_id = ParseU32(value);
        table = registry->GetTableByID(entry_table_id);
        break;
    case HashOf("hash"): hash = ParseU32(value); break;
    // An id that no registered achievement has is ignored, and BuildText writes only registered
    // achievements.
    case HashOf("achievement"):
        if (Leaderboard_Achievement* a = registry->GetAchievementByID(ParseU32(value)))
            a->achieved = true;
        break;
    case HashOf("queued_post"): {
        Leaderboard_QueuedPost post;
        post.board = value;
        post.score = ParseU64(attributes.ValueByNameI("score"));
        post.mail = attributes.ValueByNameI("mail");
        post.post_id = attributes.ValueByNameI("post");
        post.secret = attributes.ValueByNameI("secret");
        // A post needs both its board and its id; AddQueuedPost also turns away an id that is
        // already queued, so duplicates in the file collapse to one.
        if (!post.board.IsEmpty() && !post.post_id.IsEmpty())
            registry->AddQueuedPost(post);
        break;
    }
    case HashOf("online_id"): registry->mail = value; break;
    case HashOf("player"): registry->player_name = value; break;
    case HashOf("login_secret"): registry->login_secret = value; break;
    // Presence alone sets the flag; nothing in the file clears it.
    case HashOf("registration_pending"): registry->registration_pending = true; break;
    default: break;
    }
}

bool LeaderboardsXML::DoStartElement(const TString& element, const StringPairs& attributes) {
    const TString& value = GetValueAttribute();
    const u32 element_hash = GenerateHashFromString(element.c_str());
    switch (element_hash) {
    // Both kinds of line start with cleared fields, then reach the second switch, where "entry"
    // goes to StartFileElement and "online_entry" looks up its table.
    case HashOf("entry"):
    case HashOf("online_entry"):
        table = nullptr;
        name.Clear();
        score = Leaderboard_Score{0, 0};
        rank = 0;
        hash = 0;
        own_score = false;
        break;
    // These three are read in every source, checks included, and are done here.
    case HashOf("code"): code = ParseU32(value); return true;
    case HashOf("message"): message = value; return true;
    case HashOf("onlinesync"): online_reply = true; return true;
    default: break;
    }
    // A check stops here, so nothing below touches the registry.
    if (source == Source::CheckOnly)
        return true;
    switch (element_hash) {
    case HashOf("score"): score.score = ParseU64(value); break;
    case HashOf("date"): score.date = ParseU32(value); break;
    case HashOf("name"): name = value; break;
    case HashOf("rank"): rank = ParseU32(value); break;
    case HashOf("own_score"): own_score = true; break;
    default:
        // In a file every other element goes to StartFileElement; in a reply only online_entry and
        // no_scores_yet count, and anything else is skipped.
        if (source == Source::File)
            StartFileElement(element_hash, value, attributes);
        else if (element_hash == HashOf("online_entry"))
            table = registry->GetTableByOnlineID(value.c_str());
        else if (element_hash == HashOf("no_scores_yet"))
            no_scores_yet = true;
        break;
    }
    return true;
}

void LeaderboardsXML::EndFileEntry() {
    // A line with a zero score or a zero date is dropped, also for unregistered tables.
    if (score.score == 0 || score.date == 0)
        return;
    if (!table) {
        // Lines of unregistered tables are kept as read, up to kMaxKeptLines; the 4097th and later
        // are dropped and are missing from the next save.
        if (registry->kept_lines.size() < kMaxKeptLines)
            registry->kept_lines.push_back(Leaderboard_KeptLine{entry_table_id, score.score, score.date, name, hash});
        return;
    }
    Leaderboard_Score s = score;
    // InsertScore gives the line's rank counted from 1, or 0 or less when it did not get in; rank
    // 3 is local_entries[2].
    const int rank_in = table->InsertScore(s, name.c_str(), false);
    if (rank_in <= 0)
        return;
    // A line whose name or score was edited does not survive.
    Leaderboard_TableEntry* line = table->local_entries[static_cast<u32>(rank_in - 1)];
    // Compares the hash read from the file with the inserted line's own hash, and takes the line
    // out again on a mismatch.
    if (line->hash != hash) {
        table->local_entries.RemoveAt(static_cast<u32>(rank_in - 1));
        delete line;
    }
}

bool LeaderboardsXML::DoEndElement(const TString& element) {
    if (source == Source::CheckOnly)
        return true;
    switch (GenerateHashFromString(element.c_str())) {
    case HashOf("entry"):
        // Only a file entry reaches EndFileEntry; an "entry" in a reply is discarded.
        if (source == Source::File)
            EndFileEntry();
        table = nullptr;
        break;
    case HashOf("online_entry"):
        // A reply line goes in only when its board matched a table; no_scores_yet is the flag as
        // read so far in this document.
        if (table && source == Source::Reply)
            table->InsertOnlineScore(rank, score, name.c_str(), own_score, no_scores_yet);
        table = nullptr;
        break;
    default: break;
    }
    return true;
}

}  // namespace KX
