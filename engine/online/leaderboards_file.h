// KX::LeaderboardsXML — the file "leaderboards.dat" and the score service's
// replies, read into and written from a KX::Leaderboards registry.
//
// Design: one reader for two sources that are trusted differently. The file
// is the player's own: it fills the local lists, the achievements, the queued
// posts and the login. A reply comes from the network (over plain http anyone
// on the path can write it): it may only fill the online lists and carry a
// message; local lines, achievements, queued posts and the login in a reply
// are ignored. Which source a text is comes from the caller, never from the
// text.
//
// A file that exists but cannot be used is never lost: a damaged one (it
// does not unscramble, is no score file, ends before its root element
// closes, or is empty) is renamed aside to "leaderboards.dat.damaged" (or
// ".damaged-2", ...) and reported on standard error; the tables start from
// their defaults and the next save writes a new file. One that is no regular
// file (a folder, a FIFO) or cannot be read is reported and never written
// over in this run; a link to nothing is reported and written through.
//
// File text before scrambling:
//   <leaderboard>
//     <entry value="TABLE"><score value="N"/><date value="N"/><name value="TEXT"/><hash value="N"/></entry>...
//     <achievement value="ID"/>...
//     <queued_post value="BOARD" score="N" mail="TEXT" post="HEX" [secret="HEX"]/>...
//     <online_id value="MAIL"/><player value="NAME"/>
//     [<login_secret value="HEX"/>][<registration_pending/>]
//   </leaderboard><salt value="N"/>
// Older files lack the login secret and the pending mark; they load as a
// login whose registration is still to be made.
// A line of a table that is not registered in this run is kept as it was and
// written back after the registered tables' lines (Leaderboard_KeptLine), so
// a player's level pack that is missing for a while keeps its scores; a
// reader that knows no such table simply skips the line.
//
// A reply of the service:
//   <leaderboard><onlinesync/><code value="N"/><message value="TEXT"/>
//     [<no_scores_yet/>]<online_entry value="BOARD"><rank value="N"/><score value="N"/>
//     <name value="TEXT"/>[<own_score/>]</online_entry>...</leaderboard>
// Its acknowledgement of a registration or a post is a complete document
// with <onlinesync/> and code 0.
#pragma once

#include "engine/foundation/simple_xml.h"
#include "engine/foundation/tstring.h"
#include "engine/foundation/types.h"
#include "engine/online/leaderboard_table.h"

namespace KX {

class Leaderboards;

// The name of the file in the per-user folder.
extern const char* const g_leaderboards_file_name;  // "leaderboards.dat"

class LeaderboardsXML : public SimpleXML {
public:
    explicit LeaderboardsXML(Leaderboards* leaderboards) : registry(leaderboards) {}

    // Reads "leaderboards.dat" over the registry (see the top of this file
    // for what happens to a file that cannot be used). False unless a whole
    // file was read; a missing file is false without a message.
    bool Load();
    // Writes the file; on success `dirty` is cleared. A failure is reported
    // on standard error once per registry; nothing is written over a file
    // Load could not use and could not move aside.
    bool Save();
    // The text Save writes, before scrambling.
    void BuildText(TString& out) const;
    // Reads a reply of the service into the registry (only its online lists
    // and message), then removes surplus placeholders and reports a server
    // message. False for a null text.
    bool ReadDocument(const char* text);
    // Reads a file's text (already unscrambled) into the registry. False
    // for a null text or one whose root element does not close.
    bool ReadFileText(const char* text);
    // Whether `text` is the service's acknowledgement (see above). Changes
    // nothing in the registry.
    static bool IsAcknowledgement(const char* text);

    bool DoStartElement(const TString& name, const StringPairs& attributes) override;
    bool DoEndElement(const TString& name) override;
    void DoEndDocument() override;

private:
    enum class Source { File, Reply, CheckOnly };

    bool Read(const char* text, Source from);
    void ResetDocument();
    void StartFileElement(u32 hash, const TString& value, const StringPairs& attributes);
    void EndFileEntry();
    // Moves a damaged file aside and says so; `why` in a few words.
    void KeepDamagedFile(const TString& path, const char* why);

    Leaderboards* registry;
    Source source = Source::Reply;
    Leaderboard_Table* table = nullptr;
    u32 entry_table_id = 0;  // the table id of the file's entry being read
    Leaderboard_Score score;
    TString name;
    u32 rank = 0;
    u32 hash = 0;
    bool own_score = false;
    bool no_scores_yet = false;
    u32 code = 0;
    TString message;
    bool online_reply = false;
    bool complete = false;
};

// Appends `text` to `out` with "&", "<", ">" and double quotes as entities.
void AppendXMLEscaped(TString& out, const char* text);

}  // namespace KX
