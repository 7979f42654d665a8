// PostgreSQL store: a small pool of connections, each with the statements
// prepared once. Several server processes may share one database: the schema
// is created under an advisory lock and every write is one statement, one
// round trip, committed on its own before the request is answered.
//
// The writes are not batched into shared transactions here (as the SQLite
// store does): PostgreSQL already lets the commits of concurrent
// connections share one flush of its log, so each connection commits alone
// and the statements of different requests still run side by side.
#include <libpq-fe.h>
#include <openssl/rand.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "server/score_store.h"

namespace ZubrikServer {

namespace {

// The first-version tables, each created with IF NOT EXISTS so that every server can run the same
// text at start. The unique (player_id, post_id) pair turns a repeated post into a duplicate. Rows
// whose post id is NULL never conflict, because PostgreSQL treats NULLs as distinct in a unique
// constraint.
const char* const kSchema =
    "CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS players (id BIGSERIAL PRIMARY KEY, mail_hash TEXT NOT NULL UNIQUE,"
    " name TEXT NOT NULL, created BIGINT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS scores (id BIGSERIAL PRIMARY KEY,"
    " player_id BIGINT NOT NULL REFERENCES players(id), board TEXT NOT NULL,"
    " score BIGINT NOT NULL, created BIGINT NOT NULL, post_id TEXT,"
    " UNIQUE (player_id, post_id));"
    "CREATE INDEX IF NOT EXISTS scores_by_board ON scores (board, player_id, score);";

// The second version (see sqlite_store.cpp): address hashes and the
// best-score table, filled from the scores of a first-version database.
// Runs in one transaction, under the schema lock.
const char* const kUpgradeToBest =
    "BEGIN;"
    "ALTER TABLE players ADD COLUMN IF NOT EXISTS address_hash TEXT;"
    "CREATE TABLE IF NOT EXISTS best (board TEXT NOT NULL, player_id BIGINT NOT NULL REFERENCES players(id),"
    " score BIGINT NOT NULL, created BIGINT NOT NULL, PRIMARY KEY (board, player_id));"
    "CREATE INDEX IF NOT EXISTS best_rank ON best (board, score DESC, created, player_id);"
    "CREATE INDEX IF NOT EXISTS scores_by_time ON scores (board, created);"
    "DELETE FROM best;"
    "INSERT INTO best (board, player_id, score, created)"
    " SELECT s.board, s.player_id, s.score, MIN(s.created) FROM scores s"
    " JOIN (SELECT board, player_id, MAX(score) AS top FROM scores GROUP BY board, player_id) m"
    "  ON m.board = s.board AND m.player_id = s.player_id AND m.top = s.score"
    " GROUP BY s.board, s.player_id, s.score;"
    "INSERT INTO meta (key, value) VALUES ('schema', '2') ON CONFLICT (key) DO UPDATE SET value = '2';"
    "COMMIT;";

// An arbitrary number all servers of this program agree on.
const char* const kSchemaLock = "SELECT pg_advisory_lock(73054217)";
// Advisory locks belong to the session, so the unlock has to run on the same connection that took
// the lock; CreateSchema issues both on one connection.
const char* const kSchemaUnlock = "SELECT pg_advisory_unlock(73054217)";

// One statement to prepare on each connection: the name that the PQexecPrepared calls use, its SQL
// text and its number of parameters.
struct Prepared {
    const char* name;
    const char* sql;
    int params;
};

// Every parameter is sent as text with no declared type, hence casts such as $3::bigint. In
// add_score, p finds the player and ins stores a score only when p has a row. ins stays empty on a
// (player_id, post_id) conflict, and raised writes best only when the new score is higher. A known
// player repeating a post id gives (1, 0, 0); an unknown player gives (0, 0, 0). The top
// statements take board, offset, limit and since as $1 to $4, the order in which TopScores fills
// them.
const Prepared kStatements[] = {
    {"upsert_player",
     "INSERT INTO players (mail_hash, name, created, address_hash) VALUES ($1, $2, $3::bigint, $4)"
     " ON CONFLICT (mail_hash) DO UPDATE SET name = excluded.name, address_hash = excluded.address_hash",
     4},
    // One row: whether the player exists, and whether the score went in. A
    // stored score raises the player's best when it beats it.
    {"add_score",
     "WITH p AS (SELECT id FROM players WHERE mail_hash = $1),"
     " ins AS (INSERT INTO scores (player_id, board, score, created, post_id)"
     "  SELECT id, $2, $3::bigint, $4::bigint, NULLIF($5, '') FROM p ON CONFLICT DO NOTHING"
     "  RETURNING player_id, board, score, created),"
     " raised AS (INSERT INTO best (board, player_id, score, created)"
     "  SELECT board, player_id, score, created FROM ins ON CONFLICT (board, player_id) DO UPDATE"
     "  SET score = excluded.score, created = excluded.created WHERE excluded.score > best.score RETURNING 1)"
     " SELECT (SELECT COUNT(*) FROM p)::int, (SELECT COUNT(*) FROM ins)::int, (SELECT COUNT(*) FROM raised)::int",
     5},
    // A first-version player has no address hash: its key is that hash.
    {"top_all",
     "SELECT p.name, b.score, b.created, p.mail_hash, COALESCE(p.address_hash, p.mail_hash)"
     " FROM best b JOIN players p ON p.id = b.player_id WHERE b.board = $1"
     " ORDER BY b.score DESC, b.created ASC, b.player_id ASC LIMIT $3::int OFFSET $2::int",
     3},
    {"top_since",
     "SELECT p.name, b.best, b.first, p.mail_hash, COALESCE(p.address_hash, p.mail_hash) FROM"
     " (SELECT player_id, MAX(score) AS best, MIN(created) AS first FROM scores"
     "  WHERE board = $1 AND created >= $4::bigint GROUP BY player_id) AS b"
     " JOIN players p ON p.id = b.player_id"
     " ORDER BY b.best DESC, b.first ASC, b.player_id ASC LIMIT $3::int OFFSET $2::int",
     4},
    {"count", "SELECT COUNT(*) FROM scores", 0},
};

// Owns one PGresult and clears it when it leaves scope, so every early return frees it; copying is
// deleted so that no result is cleared twice.
class Result {
public:
    explicit Result(PGresult* r) : result(r) {}
    ~Result() { PQclear(result); }
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;
    bool Ok() const {
        const ExecStatusType s = PQresultStatus(result);
        return s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK;
    }
    PGresult* result;
};

// all holds every connection for closing, and idle holds the ones no Lease has taken. mutex guards
// idle, and available wakes a Lease that waits for a connection.
class PostgresStore : public ScoreStore {
public:
    // Closes leased connections too, so every Lease has to end before the store does.
    ~PostgresStore() override {
        for (PGconn* c : all)
            PQfinish(c);
    }

    // Opens the connections one by one, at least one. Only the first creates or upgrades the
    // schema and reads the salt; each connection then prepares the statements. On a failure the
    // connections already kept in all stay there for the destructor to close. idle is filled only
    // at the end, so no Lease sees a half-opened pool.
    bool Open(const std::string& uri, int connections, std::string& error) {
        if (connections < 1)
            connections = 1;
        for (int i = 0; i < connections; ++i) {
            PGconn* c = PQconnectdb(uri.c_str());
            if (!c || PQstatus(c) != CONNECTION_OK) {
                error = std::string("cannot connect to PostgreSQL: ") + (c ? PQerrorMessage(c) : "out of memory");
                // A failed connection is not in all, so it is closed here.
                PQfinish(c);
                return false;
            }
            all.push_back(c);
            // On the first connection the schema comes before the statements: they name best and
            // address_hash, which a new or first-version database gets only from CreateSchema.
            if (i == 0 && !CreateSchema(c, error))
                return false;
            if (!PrepareStatements(c)) {
                error = std::string("cannot prepare a statement: ") + PQerrorMessage(c);
                return false;
            }
        }
        idle = all;
        return true;
    }

    std::string Salt() override { return salt; }

    // The player's key goes into mail_hash. Registering again under the same key replaces the name
    // and address hash but keeps the row's id and created time.
    bool RegisterPlayer(const std::string& player_key, const std::string& address_hash, const std::string& name,
                        long long now) override {
        const std::string created = std::to_string(now);
        const char* values[] = {player_key.c_str(), name.c_str(), created.c_str(), address_hash.c_str()};
        Lease lease(*this);
        Result r(PQexecPrepared(lease.conn, "upsert_player", 4, values, nullptr, nullptr, 0));
        return r.Ok();
    }

    // Reads the first two counts of add_score: no player gives UnknownPlayer, and no inserted
    // score gives Duplicate. An empty post id is stored as NULL through NULLIF, so such scores
    // never count as duplicates.
    AddOutcome AddScore(const std::string& player_key, const std::string& board, long long score,
                        const std::string& post_id, long long now) override {
        const std::string score_text = std::to_string(score);
        const std::string created = std::to_string(now);
        const char* values[] = {player_key.c_str(), board.c_str(), score_text.c_str(), created.c_str(),
                                post_id.c_str()};
        Lease lease(*this);
        Result r(PQexecPrepared(lease.conn, "add_score", 5, values, nullptr, nullptr, 0));
        if (!r.Ok() || PQntuples(r.result) != 1)
            return AddOutcome::Failed;
        if (std::atoi(PQgetvalue(r.result, 0, 0)) == 0)
            return AddOutcome::UnknownPlayer;
        return std::atoi(PQgetvalue(r.result, 0, 1)) == 0 ? AddOutcome::Duplicate : AddOutcome::Stored;
    }

    // A positive since ranks each player's best score from that time on, computed from scores;
    // otherwise the stored best table is read. Both calls pass the same array, and top_all uses
    // only its first three values. Scores and dates come back as decimal text and are parsed with
    // atoll.
    bool TopScores(const std::string& board, long long since, int offset, int limit,
                   std::vector<TopRow>& rows) override {
        rows.clear();
        const std::string since_text = std::to_string(since);
        const std::string offset_text = std::to_string(offset);
        const std::string limit_text = std::to_string(limit);
        const char* values[] = {board.c_str(), offset_text.c_str(), limit_text.c_str(), since_text.c_str()};
        Lease lease(*this);
        Result r(since > 0 ? PQexecPrepared(lease.conn, "top_since", 4, values, nullptr, nullptr, 0)
                           : PQexecPrepared(lease.conn, "top_all", 3, values, nullptr, nullptr, 0));
        if (!r.Ok())
            return false;
        for (int i = 0; i < PQntuples(r.result); ++i) {
            TopRow row;
            row.name = PQgetvalue(r.result, i, 0);
            row.score = std::atoll(PQgetvalue(r.result, i, 1));
            row.date = std::atoll(PQgetvalue(r.result, i, 2));
            row.player_key = PQgetvalue(r.result, i, 3);
            row.address_hash = PQgetvalue(r.result, i, 4);
            rows.push_back(row);
        }
        return true;
    }

    // Returns -1 when the query fails, so a caller can tell a failure from an empty table.
    long long CountScores() override {
        Lease lease(*this);
        Result r(PQexecPrepared(lease.conn, "count", 0, nullptr, nullptr, nullptr, 0));
        if (!r.Ok() || PQntuples(r.result) != 1)
            return -1;
        return std::atoll(PQgetvalue(r.result, 0, 0));
    }

private:
    static bool PrepareStatements(PGconn* c) {
        for (const Prepared& p : kStatements) {
            Result r(PQprepare(c, p.name, p.sql, p.params, nullptr));
            if (!r.Ok())
                return false;
        }
        return true;
    }

    // A connection taken from the pool for one operation; a broken one is
    // reset before it goes back.
    class Lease {
    public:
        // Blocks until a connection is idle; taking from the back reuses the connection returned
        // most recently.
        explicit Lease(PostgresStore& s) : store(s) {
            std::unique_lock<std::mutex> lock(store.mutex);
            store.available.wait(lock, [this] { return !store.idle.empty(); });
            conn = store.idle.back();
            store.idle.pop_back();
        }
        // A connection that lost its session is reset here. If the reset fails, the connection
        // still goes back to the pool, and the next Lease that ends on it tries the reset again.
        ~Lease() {
            // A new session has no prepared statements: prepare them again.
            if (PQstatus(conn) != CONNECTION_OK) {
                PQreset(conn);
                if (PQstatus(conn) == CONNECTION_OK)
                    PrepareStatements(conn);
            }
            std::lock_guard<std::mutex> lock(store.mutex);
            store.idle.push_back(conn);
            store.available.notify_one();
        }
        PostgresStore& store;
        PGconn* conn = nullptr;
    };

    // Brings a first-version database to the second; the caller holds the
    // schema lock.
    static bool Upgrade(PGconn* c) {
        // meta exists here because kSchema ran first. A row holding '2' means the upgrade is done,
        // so neither another server nor a later start rebuilds best.
        Result version(PQexec(c, "SELECT value FROM meta WHERE key = 'schema'"));
        if (!version.Ok())
            return false;
        if (PQntuples(version.result) == 1 && std::string(PQgetvalue(version.result, 0, 0)) == "2")
            return true;
        // For each board and player, best keeps the top score with the earliest time it was
        // reached: scores 50 at 10, 80 at 20 and 80 at 30 give 80 at 20.
        Result upgrade(PQexec(c, kUpgradeToBest));
        if (!upgrade.Ok()) {
            // A failed statement leaves the transaction aborted, and the connection would refuse
            // the unlock that follows until the transaction is rolled back.
            Result rollback(PQexec(c, "ROLLBACK"));
            return false;
        }
        return true;
    }

    // The notices from IF NOT EXISTS are silenced first. The advisory lock then makes servers that
    // start together run the schema and the upgrade one at a time. The salt is 32 random bytes
    // written as 64 hex digits. The insert does nothing when a salt already exists, so the first
    // server's salt stays and every server reads the stored one back.
    bool CreateSchema(PGconn* c, std::string& error) {
        Result quiet(PQexec(c, "SET client_min_messages = warning"));
        Result lock(PQexec(c, kSchemaLock));
        Result schema(PQexec(c, kSchema));
        bool ok = lock.Ok() && schema.Ok() && Upgrade(c);
        if (ok) {
            unsigned char raw[32];
            RAND_bytes(raw, sizeof raw);
            static const char kHex[] = "0123456789abcdef";
            std::string fresh;
            for (unsigned char b : raw) {
                fresh += kHex[b >> 4];
                fresh += kHex[b & 15];
            }
            const char* values[] = {fresh.c_str()};
            Result put(PQexecParams(c, "INSERT INTO meta (key, value) VALUES ('salt', $1) ON CONFLICT DO NOTHING", 1,
                                    nullptr, values, nullptr, nullptr, 0));
            Result get(PQexec(c, "SELECT value FROM meta WHERE key = 'salt'"));
            ok = put.Ok() && get.Ok() && PQntuples(get.result) == 1;
            if (ok)
                salt = PQgetvalue(get.result, 0, 0);
        }
        if (!ok)
            error = std::string("cannot prepare the PostgreSQL database: ") + PQerrorMessage(c);
        // The lock is released whether or not the steps above succeeded.
        Result unlock(PQexec(c, kSchemaUnlock));
        return ok && !salt.empty();
    }

    std::mutex mutex;
    std::condition_variable available;
    std::vector<PGconn*> all;
    std::vector<PGconn*> idle;
    std::string salt;
};

}  // namespace

// Returns null with error set when a connection or the schema fails; freeing the store closes
// whatever was opened.
std::unique_ptr<ScoreStore> OpenPostgresStore(const std::string& uri, int connections, std::string& error) {
    std::unique_ptr<PostgresStore> store(new PostgresStore);
    if (!store->Open(uri, connections, error))
        return nullptr;
    return store;
}

}  // namespace ZubrikServer
