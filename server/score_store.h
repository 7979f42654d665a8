// Where the score server keeps players and scores: SQLite or PostgreSQL.
//
// Players are known by the salted hash of their e-mail address only (see
// MailHash in score_service.h); the address itself is never stored. Every
// statement is parameterised. Implementations are safe to call from the
// server's worker threads at once.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace ZubrikServer {

struct TopRow {
    std::string name;
    long long score = 0;
    long long date = 0;  // seconds since 1970 of the player's first post of that score
    bool own = false;    // the row of the player who asked
};

enum class AddOutcome {
    Stored,         // a new score
    Duplicate,      // this post id of this player was stored before
    UnknownPlayer,  // no player registered with that address
    Failed,         // the database failed
};

class ScoreStore {
public:
    virtual ~ScoreStore() = default;

    // The secret that salts the address hashes, made once when the database
    // is created and kept in it (so several servers on one database agree).
    virtual std::string Salt() = 0;
    // Creates the player or renames it. False when the database failed.
    virtual bool RegisterPlayer(const std::string& mail_hash, const std::string& name, long long now) = 0;
    // Stores a score; `post_id` empty = no duplicate detection.
    virtual AddOutcome AddScore(const std::string& mail_hash, const std::string& board, long long score,
                                const std::string& post_id, long long now) = 0;
    // The best score of each player on `board` among posts since `since`,
    // best first (equal scores: earlier first), skipping `offset` rows, at
    // most `count` rows. `own_hash` marks the asking player's row. False when
    // the database failed.
    virtual bool TopScores(const std::string& board, long long since, int offset, int count,
                           const std::string& own_hash, std::vector<TopRow>& rows) = 0;
    // Every stored score; -1 when the database failed.
    virtual long long CountScores() = 0;
};

// Opens "sqlite:PATH" (the file is created with its tables on first use) or
// "postgresql://..." / "postgres://..." (a libpq connection URI;
// `connections` connections are opened for the worker threads). Null with a
// message in `error` on failure.
std::unique_ptr<ScoreStore> OpenScoreStore(const std::string& spec, int connections, std::string& error);

std::unique_ptr<ScoreStore> OpenSqliteStore(const std::string& path, std::string& error);
std::unique_ptr<ScoreStore> OpenPostgresStore(const std::string& uri, int connections, std::string& error);

}  // namespace ZubrikServer
