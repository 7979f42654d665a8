// Where the score server keeps players and scores: SQLite or PostgreSQL.
//
// A player is found by its key: the salted hash of its e-mail address (see
// PlayerKey in score_service.h), which for a player registered with a secret
// also covers that secret; the address and the secret themselves are never
// stored. Every player also keeps the hash of its address alone, so a list
// can mark the asking player's rows. Every statement is parameterised.
//
// Lists read a table of each player's best score per board that every
// stored score keeps up to date, so a list costs an index walk of the rows
// it shows, not a pass over every score. Lists read on connections of their
// own and never wait for a write to commit.
//
// Implementations are safe to call from the server's worker threads at once.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace ZubrikServer {

struct TopRow {
    std::string name;    // empty when the stored name cannot be read
    long long score = 0;
    long long date = 0;  // seconds since 1970 of the player's first post of that score
    std::string player_key;    // the player's key
    std::string address_hash;  // the hash of the player's address alone
};

enum class AddOutcome {
    Stored,         // a new score
    Duplicate,      // this post id of this player was stored before
    UnknownPlayer,  // no player with that key
    Failed,         // the database failed
};

class ScoreStore {
public:
    virtual ~ScoreStore() = default;

    // The secret that salts the address hashes, made once when the database
    // is created and kept in it (so several servers on one database agree).
    virtual std::string Salt() = 0;
    // Creates the player with `player_key` or renames it; `address_hash` is
    // the hash of its address alone. False when the database failed.
    virtual bool RegisterPlayer(const std::string& player_key, const std::string& address_hash,
                                const std::string& name, long long now) = 0;
    // Stores a score of the player with `player_key`; `post_id` empty = no
    // duplicate detection.
    virtual AddOutcome AddScore(const std::string& player_key, const std::string& board, long long score,
                                const std::string& post_id, long long now) = 0;
    // The best score of each player on `board` among posts since `since`
    // (0: all time), best first (equal scores: earlier first), skipping
    // `offset` rows, at most `count` rows. False when the database failed.
    virtual bool TopScores(const std::string& board, long long since, int offset, int count,
                           std::vector<TopRow>& rows) = 0;
    // Every stored score; -1 when the database failed.
    virtual long long CountScores() = 0;
};

// Opens "sqlite:PATH" (the file is created with its tables on first use) or
// "postgresql://..." / "postgres://..." (a libpq connection URI). An older
// database is brought to the current tables on opening, keeping every row.
// `connections`: connections (or SQLite readers) for the worker threads.
// Null with a message in `error` on failure, among them a database that
// cannot be written.
std::unique_ptr<ScoreStore> OpenScoreStore(const std::string& spec, int connections, std::string& error);

std::unique_ptr<ScoreStore> OpenSqliteStore(const std::string& path, int readers, std::string& error);
std::unique_ptr<ScoreStore> OpenPostgresStore(const std::string& uri, int connections, std::string& error);

}  // namespace ZubrikServer
