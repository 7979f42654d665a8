// SQLite store: one connection in WAL mode, used by one thread at a time
// (SQLite serialises writers anyway), statements prepared once. Writes go
// through a group commit (group_commit.h): each batch is one transaction,
// flushed to disk before any of its requests is answered, so an accepted
// score survives even a power cut.
#include <openssl/rand.h>
#include <sqlite3.h>

#include <mutex>

#include "server/group_commit.h"
#include "server/score_store.h"

namespace ZubrikServer {

namespace {

const char* const kSchema =
    "CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS players (id INTEGER PRIMARY KEY, mail_hash TEXT NOT NULL UNIQUE,"
    " name TEXT NOT NULL, created INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS scores (id INTEGER PRIMARY KEY,"
    " player_id INTEGER NOT NULL REFERENCES players(id), board TEXT NOT NULL,"
    " score INTEGER NOT NULL, created INTEGER NOT NULL, post_id TEXT,"
    " UNIQUE (player_id, post_id));"
    "CREATE INDEX IF NOT EXISTS scores_by_board ON scores (board, player_id, score);";

std::string RandomHex(int bytes) {
    std::vector<unsigned char> raw(static_cast<size_t>(bytes));
    RAND_bytes(raw.data(), bytes);
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : raw) {
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
    return out;
}

class Statement {
public:
    Statement() = default;
    ~Statement() { sqlite3_finalize(stmt); }
    bool Prepare(sqlite3* db, const char* sql) { return sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK; }
    sqlite3_stmt* Use() {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        return stmt;
    }
    sqlite3_stmt* stmt = nullptr;
};

void BindText(sqlite3_stmt* s, int i, const std::string& text) {
    sqlite3_bind_text(s, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

class SqliteStore : public ScoreStore {
public:
    SqliteStore() : writes([this](const std::vector<PendingWrite*>& batch) { RunBatch(batch); }) {}

    // close_v2 defers the close until the statements (members, destroyed
    // after this body) are finalised; the last close checkpoints the WAL.
    ~SqliteStore() override {
        if (db)
            sqlite3_close_v2(db);
    }

    bool Open(const std::string& path, std::string& error) {
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK) {
            error = "cannot open the SQLite database " + path + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
            return false;
        }
        sqlite3_busy_timeout(db, 5000);
        if (!Exec("PRAGMA journal_mode=WAL;") || !Exec("PRAGMA synchronous=FULL;") ||
            !Exec("PRAGMA foreign_keys=ON;") || !Exec(kSchema)) {
            error = std::string("cannot prepare the SQLite database: ") + sqlite3_errmsg(db);
            return false;
        }
        Statement put_salt, get_salt;
        if (!put_salt.Prepare(db, "INSERT OR IGNORE INTO meta (key, value) VALUES ('salt', ?1)") ||
            !get_salt.Prepare(db, "SELECT value FROM meta WHERE key = 'salt'")) {
            error = sqlite3_errmsg(db);
            return false;
        }
        sqlite3_stmt* s = put_salt.Use();
        BindText(s, 1, RandomHex(32));
        sqlite3_step(s);
        s = get_salt.Use();
        if (sqlite3_step(s) == SQLITE_ROW)
            salt = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        if (salt.empty()) {
            error = "the database holds no salt";
            return false;
        }
        const bool ok =
            upsert_player.Prepare(db,
                                  "INSERT INTO players (mail_hash, name, created) VALUES (?1, ?2, ?3)"
                                  " ON CONFLICT (mail_hash) DO UPDATE SET name = excluded.name") &&
            find_player.Prepare(db, "SELECT id FROM players WHERE mail_hash = ?1") &&
            insert_score.Prepare(db,
                                 "INSERT INTO scores (player_id, board, score, created, post_id)"
                                 " VALUES (?1, ?2, ?3, ?4, ?5) ON CONFLICT DO NOTHING") &&
            top.Prepare(db,
                        "SELECT p.name, b.best, b.first, p.mail_hash = ?5 FROM"
                        " (SELECT player_id, MAX(score) AS best, MIN(created) AS first FROM scores"
                        "  WHERE board = ?1 AND created >= ?2 GROUP BY player_id) AS b"
                        " JOIN players p ON p.id = b.player_id"
                        " ORDER BY b.best DESC, b.first ASC, b.player_id ASC LIMIT ?4 OFFSET ?3") &&
            count.Prepare(db, "SELECT COUNT(*) FROM scores") && begin.Prepare(db, "BEGIN IMMEDIATE") &&
            commit.Prepare(db, "COMMIT") && rollback.Prepare(db, "ROLLBACK");
        if (!ok)
            error = sqlite3_errmsg(db);
        return ok;
    }

    std::string Salt() override { return salt; }

    bool RegisterPlayer(const std::string& mail_hash, const std::string& name, long long now) override {
        PendingWrite w;
        w.kind = PendingWrite::Kind::Register;
        w.mail_hash = mail_hash;
        w.name = name;
        w.now = now;
        writes.Submit(w);
        return w.outcome == AddOutcome::Stored;
    }

    AddOutcome AddScore(const std::string& mail_hash, const std::string& board, long long score,
                        const std::string& post_id, long long now) override {
        PendingWrite w;
        w.mail_hash = mail_hash;
        w.board = board;
        w.score = score;
        w.post_id = post_id;
        w.now = now;
        writes.Submit(w);
        return w.outcome;
    }

    bool TopScores(const std::string& board, long long since, int offset, int limit, const std::string& own_hash,
                   std::vector<TopRow>& rows) override {
        std::lock_guard<std::mutex> lock(mutex);
        rows.clear();
        sqlite3_stmt* s = top.Use();
        BindText(s, 1, board);
        sqlite3_bind_int64(s, 2, since);
        sqlite3_bind_int(s, 3, offset);
        sqlite3_bind_int(s, 4, limit);
        BindText(s, 5, own_hash);
        int rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            TopRow row;
            row.name = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
            row.score = sqlite3_column_int64(s, 1);
            row.date = sqlite3_column_int64(s, 2);
            row.own = sqlite3_column_int(s, 3) != 0;
            rows.push_back(row);
        }
        return rc == SQLITE_DONE;
    }

    long long CountScores() override {
        std::lock_guard<std::mutex> lock(mutex);
        sqlite3_stmt* s = count.Use();
        return sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : -1;
    }

private:
    // One transaction for the batch; see GroupCommit::BatchFunction.
    void RunBatch(const std::vector<PendingWrite*>& batch) {
        std::lock_guard<std::mutex> lock(mutex);
        bool ok = sqlite3_step(begin.Use()) == SQLITE_DONE;
        for (size_t i = 0; ok && i < batch.size(); ++i) {
            PendingWrite& w = *batch[i];
            w.outcome = w.kind == PendingWrite::Kind::Register ? Register(w) : Add(w);
            ok = w.outcome != AddOutcome::Failed;
        }
        if (ok)
            ok = sqlite3_step(commit.Use()) == SQLITE_DONE;
        if (!ok) {
            if (!sqlite3_get_autocommit(db))
                sqlite3_step(rollback.Use());
            for (PendingWrite* w : batch)
                w->outcome = AddOutcome::Failed;
        }
    }

    AddOutcome Register(const PendingWrite& w) {
        sqlite3_stmt* s = upsert_player.Use();
        BindText(s, 1, w.mail_hash);
        BindText(s, 2, w.name);
        sqlite3_bind_int64(s, 3, w.now);
        return sqlite3_step(s) == SQLITE_DONE ? AddOutcome::Stored : AddOutcome::Failed;
    }

    AddOutcome Add(const PendingWrite& w) {
        sqlite3_stmt* s = find_player.Use();
        BindText(s, 1, w.mail_hash);
        const int found = sqlite3_step(s);
        if (found == SQLITE_DONE)
            return AddOutcome::UnknownPlayer;
        if (found != SQLITE_ROW)
            return AddOutcome::Failed;
        const sqlite3_int64 player = sqlite3_column_int64(s, 0);
        sqlite3_reset(s);
        s = insert_score.Use();
        sqlite3_bind_int64(s, 1, player);
        BindText(s, 2, w.board);
        sqlite3_bind_int64(s, 3, w.score);
        sqlite3_bind_int64(s, 4, w.now);
        if (w.post_id.empty())
            sqlite3_bind_null(s, 5);
        else
            BindText(s, 5, w.post_id);
        if (sqlite3_step(s) != SQLITE_DONE)
            return AddOutcome::Failed;
        return sqlite3_changes(db) == 0 ? AddOutcome::Duplicate : AddOutcome::Stored;
    }

    bool Exec(const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

    std::mutex mutex;
    sqlite3* db = nullptr;
    std::string salt;
    Statement upsert_player, find_player, insert_score, top, count, begin, commit, rollback;
    // Declared last: destroyed first, while the statements still exist.
    GroupCommit writes;
};

}  // namespace

std::unique_ptr<ScoreStore> OpenSqliteStore(const std::string& path, std::string& error) {
    std::unique_ptr<SqliteStore> store(new SqliteStore);
    if (!store->Open(path, error))
        return nullptr;
    return store;
}

std::unique_ptr<ScoreStore> OpenScoreStore(const std::string& spec, int connections, std::string& error) {
    if (spec.compare(0, 7, "sqlite:") == 0) {
        const std::string path = spec.substr(7);
        if (path.empty()) {
            error = "sqlite: needs a file name (sqlite:PATH)";
            return nullptr;
        }
        return OpenSqliteStore(path, error);
    }
    if (spec.compare(0, 13, "postgresql://") == 0 || spec.compare(0, 11, "postgres://") == 0)
        return OpenPostgresStore(spec, connections, error);
    error = "unknown kind of database (use sqlite:PATH or postgresql://...)";
    return nullptr;
}

}  // namespace ZubrikServer
