// SQLite store: one writing connection in WAL mode and a pool of reading
// connections, statements prepared once on each. Writes go through a group
// commit (group_commit.h): each batch is one transaction, flushed to disk
// before any of its requests is answered, so an accepted score survives even
// a power cut. In WAL mode a reader sees the last commit and neither waits
// for the writer nor holds it up, so lists never delay posts.
//
// Tables (see score_store.h): meta (the salt and the schema's version),
// players, scores, and best (each player's best score per board, kept by
// every stored score). A database of the first version (no best table, no
// address hashes) is brought up to date on opening, in one transaction.
#include <openssl/rand.h>
#include <sqlite3.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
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

// The second version: address hashes for the own-row mark of players with a
// secret, and the best-score table with its ranking index.
const char* const kUpgradeToBest =
    "CREATE TABLE IF NOT EXISTS best (board TEXT NOT NULL, player_id INTEGER NOT NULL REFERENCES players(id),"
    " score INTEGER NOT NULL, created INTEGER NOT NULL, PRIMARY KEY (board, player_id));"
    "CREATE INDEX IF NOT EXISTS best_rank ON best (board, score DESC, created, player_id);"
    "CREATE INDEX IF NOT EXISTS scores_by_time ON scores (board, created);"
    "DELETE FROM best;"
    "INSERT INTO best (board, player_id, score, created)"
    " SELECT s.board, s.player_id, s.score, MIN(s.created) FROM scores s"
    " JOIN (SELECT board, player_id, MAX(score) AS top FROM scores GROUP BY board, player_id) m"
    "  ON m.board = s.board AND m.player_id = s.player_id AND m.top = s.score"
    " GROUP BY s.board, s.player_id;"
    "INSERT OR REPLACE INTO meta (key, value) VALUES ('schema', '2');";

// A first-version player has no address hash: its key is that hash.
const char* const kTopAllTime =
    "SELECT p.name, b.score, b.created, p.mail_hash, COALESCE(p.address_hash, p.mail_hash)"
    " FROM best b JOIN players p ON p.id = b.player_id WHERE b.board = ?1"
    " ORDER BY b.score DESC, b.created ASC, b.player_id ASC LIMIT ?3 OFFSET ?2";

const char* const kTopSince =
    "SELECT p.name, b.best, b.first, p.mail_hash, COALESCE(p.address_hash, p.mail_hash) FROM"
    " (SELECT player_id, MAX(score) AS best, MIN(created) AS first FROM scores"
    "  WHERE board = ?1 AND created >= ?4 GROUP BY player_id) AS b"
    " JOIN players p ON p.id = b.player_id"
    " ORDER BY b.best DESC, b.first ASC, b.player_id ASC LIMIT ?3 OFFSET ?2";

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
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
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

// A text column; empty for NULL (a damaged row must not stop the server).
std::string ColumnText(sqlite3_stmt* s, int i) {
    const unsigned char* text = sqlite3_column_text(s, i);
    return text ? std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(sqlite3_column_bytes(s, i)))
                : std::string();
}

// Opens `path` for reading and writing with a busy time-out; the message of
// a failure in `error`. `path` is a "file:" URI when `uri` is set, else
// always a file name.
sqlite3* OpenConnection(const std::string& path, bool uri, std::string& error) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | (uri ? SQLITE_OPEN_URI : 0),
                        nullptr) != SQLITE_OK) {
        error = "cannot open the SQLite database " + path + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, 5000);
    return db;
}

// A reading connection with its statements.
struct Reader {
    // close_v2 waits for the statements, finalised after this body.
    ~Reader() {
        if (db)
            sqlite3_close_v2(db);
    }
    sqlite3* db = nullptr;
    Statement top_all, top_since, count;
};

class SqliteStore : public ScoreStore {
public:
    SqliteStore() : writes([this](const std::vector<PendingWrite*>& batch) { RunBatch(batch); }) {}

    // close_v2 defers the close until the statements (members, destroyed
    // after this body) are finalised; the last close checkpoints the WAL.
    ~SqliteStore() override {
        if (db)
            sqlite3_close_v2(db);
    }

    bool Open(const std::string& file, int reader_count, std::string& error) {
        // A database in memory (for tests and fuzzers) is one per
        // connection: the readers then share the writer's, by a name of
        // their own.
        const bool memory = file == ":memory:";
        const std::string path = memory ? "file:zubrik-" + RandomHex(8) + "?mode=memory&cache=shared" : file;
        db = OpenConnection(path, memory, error);
        if (!db)
            return false;
        if (sqlite3_db_readonly(db, "main") == 1) {
            error = "the SQLite database " + path + " is read-only: scores could not be stored";
            return false;
        }
        if (!Exec("PRAGMA journal_mode=WAL;") || !Exec("PRAGMA synchronous=FULL;") ||
            !Exec("PRAGMA foreign_keys=ON;") || !Exec(kSchema) || !Upgrade(error)) {
            error = "cannot prepare the SQLite database " + path + ": " + (error.empty() ? sqlite3_errmsg(db) : error);
            return false;
        }
        if (!ReadSalt(error) || !PrepareWriter(error))
            return false;
        for (int i = 0; i < std::max(1, reader_count); ++i) {
            std::unique_ptr<Reader> reader(new Reader);
            reader->db = OpenConnection(path, memory, error);
            if (!reader->db)
                return false;
            if (!reader->top_all.Prepare(reader->db, kTopAllTime) ||
                !reader->top_since.Prepare(reader->db, kTopSince) ||
                !reader->count.Prepare(reader->db, "SELECT COUNT(*) FROM scores")) {
                error = std::string("cannot prepare a statement: ") + sqlite3_errmsg(reader->db);
                return false;
            }
            idle.push_back(reader.get());
            readers.push_back(std::move(reader));
        }
        return true;
    }

    std::string Salt() override { return salt; }

    bool RegisterPlayer(const std::string& player_key, const std::string& address_hash, const std::string& name,
                        long long now) override {
        PendingWrite w;
        w.kind = PendingWrite::Kind::Register;
        w.player_key = player_key;
        w.address_hash = address_hash;
        w.name = name;
        w.now = now;
        writes.Submit(w);
        return w.outcome == AddOutcome::Stored;
    }

    AddOutcome AddScore(const std::string& player_key, const std::string& board, long long score,
                        const std::string& post_id, long long now) override {
        PendingWrite w;
        w.player_key = player_key;
        w.board = board;
        w.score = score;
        w.post_id = post_id;
        w.now = now;
        writes.Submit(w);
        return w.outcome;
    }

    bool TopScores(const std::string& board, long long since, int offset, int limit,
                   std::vector<TopRow>& rows) override {
        rows.clear();
        Lease lease(*this);
        sqlite3_stmt* s = since > 0 ? lease.reader->top_since.Use() : lease.reader->top_all.Use();
        BindText(s, 1, board);
        sqlite3_bind_int(s, 2, offset);
        sqlite3_bind_int(s, 3, limit);
        if (since > 0)
            sqlite3_bind_int64(s, 4, since);
        int rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            TopRow row;
            row.name = ColumnText(s, 0);
            row.score = sqlite3_column_int64(s, 1);
            row.date = sqlite3_column_int64(s, 2);
            row.player_key = ColumnText(s, 3);
            row.address_hash = ColumnText(s, 4);
            rows.push_back(row);
        }
        sqlite3_reset(s);
        return rc == SQLITE_DONE;
    }

    long long CountScores() override {
        Lease lease(*this);
        sqlite3_stmt* s = lease.reader->count.Use();
        const long long n = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : -1;
        sqlite3_reset(s);
        return n;
    }

private:
    // A reader taken from the pool for one read.
    class Lease {
    public:
        explicit Lease(SqliteStore& s) : store(s) {
            std::unique_lock<std::mutex> lock(store.reader_mutex);
            store.reader_free.wait(lock, [this] { return !store.idle.empty(); });
            reader = store.idle.back();
            store.idle.pop_back();
        }
        ~Lease() {
            std::lock_guard<std::mutex> lock(store.reader_mutex);
            store.idle.push_back(reader);
            store.reader_free.notify_one();
        }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        SqliteStore& store;
        Reader* reader = nullptr;
    };

    // Brings a first-version database to the second, in one transaction;
    // the database's reason in `error` when that fails.
    bool Upgrade(std::string& error) {
        Statement version;
        if (!version.Prepare(db, "SELECT value FROM meta WHERE key = 'schema'"))
            return false;
        sqlite3_stmt* s = version.Use();
        const int rc = sqlite3_step(s);
        if (rc == SQLITE_ROW && ColumnText(s, 0) == "2")
            return true;
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            return false;
        sqlite3_reset(s);
        if (!Exec("BEGIN IMMEDIATE"))
            return false;
        bool ok = HasColumn("players", "address_hash") || Exec("ALTER TABLE players ADD COLUMN address_hash TEXT");
        ok = ok && Exec(kUpgradeToBest) && Exec("COMMIT");
        if (!ok) {
            error = sqlite3_errmsg(db);
            if (!sqlite3_get_autocommit(db))
                Exec("ROLLBACK");
        }
        return ok;
    }

    bool HasColumn(const char* table, const char* column) {
        Statement info;
        if (!info.Prepare(db, (std::string("PRAGMA table_info(") + table + ")").c_str()))
            return false;
        sqlite3_stmt* s = info.Use();
        while (sqlite3_step(s) == SQLITE_ROW)
            if (ColumnText(s, 1) == column)
                return true;
        return false;
    }

    // Makes the salt on the first start and reads it; every failure is
    // reported with the database's own reason.
    bool ReadSalt(std::string& error) {
        Statement put_salt, get_salt;
        if (!put_salt.Prepare(db, "INSERT OR IGNORE INTO meta (key, value) VALUES ('salt', ?1)") ||
            !get_salt.Prepare(db, "SELECT value FROM meta WHERE key = 'salt'")) {
            error = std::string("cannot read the salt: ") + sqlite3_errmsg(db);
            return false;
        }
        sqlite3_stmt* s = put_salt.Use();
        BindText(s, 1, RandomHex(32));
        if (sqlite3_step(s) != SQLITE_DONE) {
            error = std::string("cannot store the salt: ") + sqlite3_errmsg(db);
            return false;
        }
        s = get_salt.Use();
        const int rc = sqlite3_step(s);
        if (rc == SQLITE_ROW)
            salt = ColumnText(s, 0);
        else if (rc != SQLITE_DONE) {
            error = std::string("cannot read the salt: ") + sqlite3_errmsg(db);
            return false;
        }
        if (salt.empty()) {
            error = "the database holds no salt (its meta table is damaged)";
            return false;
        }
        return true;
    }

    bool PrepareWriter(std::string& error) {
        const bool ok =
            upsert_player.Prepare(db,
                                  "INSERT INTO players (mail_hash, name, created, address_hash) VALUES (?1, ?2, ?3, ?4)"
                                  " ON CONFLICT (mail_hash) DO UPDATE SET name = excluded.name,"
                                  " address_hash = excluded.address_hash") &&
            find_player.Prepare(db, "SELECT id FROM players WHERE mail_hash = ?1") &&
            insert_score.Prepare(db,
                                 "INSERT INTO scores (player_id, board, score, created, post_id)"
                                 " VALUES (?1, ?2, ?3, ?4, ?5) ON CONFLICT DO NOTHING") &&
            raise_best.Prepare(db,
                               "INSERT INTO best (board, player_id, score, created) VALUES (?1, ?2, ?3, ?4)"
                               " ON CONFLICT (board, player_id) DO UPDATE SET score = excluded.score,"
                               " created = excluded.created WHERE excluded.score > best.score") &&
            begin.Prepare(db, "BEGIN IMMEDIATE") && commit.Prepare(db, "COMMIT") &&
            rollback.Prepare(db, "ROLLBACK");
        if (!ok)
            error = std::string("cannot prepare a statement: ") + sqlite3_errmsg(db);
        return ok;
    }

    // One transaction for the batch; see GroupCommit::BatchFunction.
    void RunBatch(const std::vector<PendingWrite*>& batch) {
        std::lock_guard<std::mutex> lock(write_mutex);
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
        BindText(s, 1, w.player_key);
        BindText(s, 2, w.name);
        sqlite3_bind_int64(s, 3, w.now);
        BindText(s, 4, w.address_hash);
        return sqlite3_step(s) == SQLITE_DONE ? AddOutcome::Stored : AddOutcome::Failed;
    }

    AddOutcome Add(const PendingWrite& w) {
        sqlite3_stmt* s = find_player.Use();
        BindText(s, 1, w.player_key);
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
        if (sqlite3_changes(db) == 0)
            return AddOutcome::Duplicate;
        s = raise_best.Use();
        BindText(s, 1, w.board);
        sqlite3_bind_int64(s, 2, player);
        sqlite3_bind_int64(s, 3, w.score);
        sqlite3_bind_int64(s, 4, w.now);
        return sqlite3_step(s) == SQLITE_DONE ? AddOutcome::Stored : AddOutcome::Failed;
    }

    bool Exec(const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

    std::mutex write_mutex;
    sqlite3* db = nullptr;
    std::string salt;
    Statement upsert_player, find_player, insert_score, raise_best, begin, commit, rollback;

    std::mutex reader_mutex;
    std::condition_variable reader_free;
    std::vector<std::unique_ptr<Reader>> readers;
    std::vector<Reader*> idle;

    // Declared last: destroyed first, while the statements still exist.
    GroupCommit writes;
};

}  // namespace

std::unique_ptr<ScoreStore> OpenSqliteStore(const std::string& path, int readers, std::string& error) {
    std::unique_ptr<SqliteStore> store(new SqliteStore);
    if (!store->Open(path, readers, error))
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
        return OpenSqliteStore(path, connections, error);
    }
    if (spec.compare(0, 13, "postgresql://") == 0 || spec.compare(0, 11, "postgres://") == 0)
        return OpenPostgresStore(spec, connections, error);
    error = "unknown kind of database (use sqlite:PATH or postgresql://...)";
    return nullptr;
}

}  // namespace ZubrikServer
