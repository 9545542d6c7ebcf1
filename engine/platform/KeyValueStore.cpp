#include "engine/platform/KeyValueStore.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <filesystem>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/platform/Platform.h"

namespace engine {

// Statements are prepared once: the save path runs every second while values change.
struct KeyValueStore::Db {
    sqlite3* db = nullptr;
    sqlite3_stmt* getString = nullptr;
    sqlite3_stmt* getInt = nullptr;
    sqlite3_stmt* hasKey = nullptr;
    sqlite3_stmt* setString = nullptr;
    sqlite3_stmt* setInt = nullptr;
    sqlite3_stmt* deleteString = nullptr;
    sqlite3_stmt* deleteInt = nullptr;

    ~Db() {
        for (sqlite3_stmt* s : {getString, getInt, hasKey, setString, setInt, deleteString, deleteInt})
            sqlite3_finalize(s);
        sqlite3_close_v2(db);
    }
};

enum class KeyValueStore::Access : int {
    ReadWrite,
    ReadOnly,
    // Trusts the main file alone: the only way to read a log-mode database in a folder where SQLite cannot
    // create its shared-memory file. Used only when the log file is absent or empty, so nothing committed is
    // missed.
    Immutable,
};

namespace {

std::string FileUri(const std::string& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string uri = "file:";
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            uri += char(c);
        } else {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    return uri + "?immutable=1";
}

// One transaction: a new store costs one synced commit, not one a table.
constexpr const char* kSchema =
    "BEGIN IMMEDIATE;"
    "CREATE TABLE IF NOT EXISTS strings(key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL) WITHOUT ROWID;"
    "CREATE TABLE IF NOT EXISTS ints(key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL) WITHOUT ROWID;"
    "COMMIT;";

// Resets on every exit path so that a failed step never leaves a statement holding a read lock.
class Use {
  public:
    explicit Use(sqlite3_stmt* s) : s_(s) {}
    ~Use() {
        sqlite3_reset(s_);
        sqlite3_clear_bindings(s_);
    }
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;

    int BindText(int i, std::string_view text) {
        if (text.size() > std::size_t(INT_MAX)) return SQLITE_TOOBIG;
        // A null pointer would bind SQL NULL; an empty view must stay an empty string.
        return sqlite3_bind_text(s_, i, text.data() ? text.data() : "", int(text.size()), SQLITE_STATIC);
    }
    int BindInt(int i, int v) { return sqlite3_bind_int64(s_, i, v); }
    int Step() { return sqlite3_step(s_); }
    sqlite3_stmt* get() const { return s_; }

  private:
    sqlite3_stmt* s_;
};

bool Prepare(sqlite3* db, const char* sql, sqlite3_stmt** out) {
    return sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, out, nullptr) == SQLITE_OK;
}

bool TablesExist(sqlite3* db, int& rc) {
    sqlite3_stmt* s = nullptr;
    rc = sqlite3_prepare_v2(
        db, "SELECT count(*) FROM sqlite_schema WHERE type='table' AND name IN ('strings','ints')", -1, &s,
        nullptr);
    if (rc != SQLITE_OK) return false;
    rc = sqlite3_step(s);
    const bool both = rc == SQLITE_ROW && sqlite3_column_int(s, 0) == 2;
    if (rc == SQLITE_ROW) rc = SQLITE_OK;
    sqlite3_finalize(s);
    return both;
}

}  // namespace

KeyValueStore::KeyValueStore(std::unique_ptr<Db> db, std::string path, bool readOnly)
    : db_(std::move(db)), path_(std::move(path)), readOnly_(readOnly) {}

KeyValueStore::~KeyValueStore() {
    if (Platform::Get().store() == this) Platform::Get().SetStore(nullptr);
}

std::unique_ptr<KeyValueStore> KeyValueStore::Open(const std::string& path, std::string& error) {
    int code = SQLITE_OK;
    auto store = OpenWith(path, Access::ReadWrite, error, code);
    if (store) {
        if (store->readOnly_) {
            store->reopenWritable_ = true;
            Log::Warning(store->lastError_);
        }
        return store;
    }
    std::error_code ec;
    if (path == ":memory:" || !std::filesystem::is_regular_file(path, ec)) return nullptr;

    // Playing on with the saved progress beats refusing to start or starting afresh; a folder without
    // write access or room for the log (a full disk) still lets the data be read. Writes report the
    // problem, and each one first tries to open the file for writing again.
    std::string readError;
    store = OpenWith(path, Access::ReadOnly, readError, code);
    // Trusting the main file alone is safe when the log holds nothing: absent, or left empty by the attempt
    // to open for writing on a disk without room.
    const std::string log = path + "-wal";
    const bool logEmpty =
        std::filesystem::exists(log, ec) ? std::filesystem::file_size(log, ec) == 0 && !ec : !ec;
    if (!store && logEmpty) store = OpenWith(path, Access::Immutable, readError, code);
    if (!store) return nullptr;  // `error` keeps the first reason
    store->lastError_ = error + " (opened read-only)";
    store->reopenWritable_ = true;
    Log::Warning(store->lastError_);
    error.clear();
    return store;
}

bool KeyValueStore::RetryWritable() {
    if (!readOnly_ || !reopenWritable_) return !readOnly_;
    std::string error;
    int code = SQLITE_OK;
    auto writable = OpenWith(path_, Access::ReadWrite, error, code);
    if (!writable || writable->readOnly_) return false;
    db_ = std::move(writable->db_);
    readOnly_ = false;
    reopenWritable_ = false;
    Log::Info(path_ + ": can be written again");
    return true;
}

std::unique_ptr<KeyValueStore> KeyValueStore::OpenReadOnly(const std::string& path, std::string& error) {
    int code = SQLITE_OK;
    return OpenWith(path, Access::ReadOnly, error, code);
}

std::unique_ptr<KeyValueStore> KeyValueStore::OpenInMemory() {
    std::string error;
    int code = SQLITE_OK;
    auto store = OpenWith(":memory:", Access::ReadWrite, error, code);
    if (!store) Log::Error("KeyValueStore: in-memory database: " + error);
    return store;
}

std::unique_ptr<KeyValueStore> KeyValueStore::OpenWith(const std::string& path, Access access,
                                                       std::string& error, int& rc) {
    const bool memory = path == ":memory:";
    const bool readOnly = access != Access::ReadWrite;
    const std::string name = memory ? std::string("in-memory store") : path;
    rc = SQLITE_OK;
    if (path.empty()) {
        error = "KeyValueStore: empty path";
        return nullptr;
    }
    if (!memory && !readOnly) {
        const std::filesystem::path parent = std::filesystem::path(path).parent_path();
        std::error_code ec;
        if (!parent.empty()) std::filesystem::create_directories(parent, ec);
        if (ec) {
            error = name + ": cannot create folder " + parent.string() + ": " + ec.message();
            return nullptr;
        }
    }

    auto db = std::make_unique<Db>();
    if (access == Access::Immutable)
        rc = sqlite3_open_v2(FileUri(path).c_str(), &db->db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    else
        rc = sqlite3_open_v2(path.c_str(), &db->db,
                             readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                             nullptr);
    auto fail = [&](std::string_view what) {
        error =
            name + ": " + std::string(what) + ": " + (db->db ? sqlite3_errmsg(db->db) : sqlite3_errstr(rc));
        return nullptr;
    };
    if (rc != SQLITE_OK) return fail("cannot open");
    sqlite3_extended_result_codes(db->db, 1);
    sqlite3_busy_timeout(db->db, kDefaultBusyTimeoutMs);

    // The first statement that reads the header is where a file that is not a database shows up.
    if (!memory && !readOnly) {
        sqlite3_stmt* s = nullptr;
        rc = sqlite3_prepare_v2(db->db, "PRAGMA journal_mode=WAL", -1, &s, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_step(s);
        const bool wal = rc == SQLITE_ROW &&
                         std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(s, 0))) == "wal";
        sqlite3_finalize(s);
        if (rc != SQLITE_ROW) return fail("cannot read database");
        if (!wal) {
            error = name + ": cannot switch to write-ahead logging (unsupported file system?)";
            return nullptr;
        }
    }
    rc = sqlite3_exec(db->db,
                      readOnly ? "PRAGMA synchronous=FULL; PRAGMA query_only=1" : "PRAGMA synchronous=FULL",
                      nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return fail("cannot configure database");

    if (!TablesExist(db->db, rc)) {
        if (rc != SQLITE_OK) return fail("cannot read database");
        if (readOnly) {
            error = name + ": not a key-value store (its tables are missing)";
            return nullptr;
        }
        rc = sqlite3_exec(db->db, kSchema, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) {
            fail("cannot create tables");
            if (!sqlite3_get_autocommit(db->db)) sqlite3_exec(db->db, "ROLLBACK", nullptr, nullptr, nullptr);
            return nullptr;
        }
    }

    const bool ok =
        Prepare(db->db, "SELECT value FROM strings WHERE key=?1", &db->getString) &&
        Prepare(db->db, "SELECT value FROM ints WHERE key=?1", &db->getInt) &&
        Prepare(
            db->db,
            "SELECT EXISTS(SELECT 1 FROM strings WHERE key=?1) OR EXISTS(SELECT 1 FROM ints WHERE key=?1)",
            &db->hasKey) &&
        Prepare(db->db, "INSERT OR REPLACE INTO strings(key, value) VALUES(?1, ?2)", &db->setString) &&
        Prepare(db->db, "INSERT OR REPLACE INTO ints(key, value) VALUES(?1, ?2)", &db->setInt) &&
        Prepare(db->db, "DELETE FROM strings WHERE key=?1", &db->deleteString) &&
        Prepare(db->db, "DELETE FROM ints WHERE key=?1", &db->deleteInt);
    if (!ok) {
        rc = sqlite3_errcode(db->db);
        return fail("not a key-value store");
    }

    // SQLite falls back to read-only by itself when the file cannot be written.
    const bool effectiveReadOnly = readOnly || sqlite3_db_readonly(db->db, "main") == 1;
    error.clear();
    auto store = std::unique_ptr<KeyValueStore>(
        new KeyValueStore(std::move(db), memory ? "" : path, effectiveReadOnly));
    if (effectiveReadOnly && !readOnly)
        store->lastError_ = name + ": the file cannot be written (opened read-only)";
    return store;
}

void KeyValueStore::Fail(std::string_view operation, std::string_view key, int code, bool log) const {
    const char* reason = sqlite3_errmsg(db_->db);
    if (!reason || !*reason) reason = sqlite3_errstr(code);
    lastError_ = "KeyValueStore " + (path_.empty() ? std::string("(in memory)") : path_) + ": " +
                 std::string(operation);
    if (!key.empty()) lastError_ += " \"" + std::string(key) + "\"";
    lastError_ += ": ";
    lastError_ += reason;
    // A refused write is the caller's to report (it knows what was lost and what happens next); reads
    // and flushes say so here, once until something succeeds again.
    if (log && !failing_) Log::Warning(lastError_);
    failing_ = true;
}

bool KeyValueStore::HasKey(std::string_view key) const {
    Use q(db_->hasKey);
    q.BindText(1, key);
    const int rc = q.Step();
    if (rc != SQLITE_ROW) {
        Fail("HasKey", key, rc);
        return false;
    }
    return sqlite3_column_int(q.get(), 0) != 0;
}

std::string KeyValueStore::GetString(std::string_view key, std::string_view fallback) const {
    Use q(db_->getString);
    q.BindText(1, key);
    const int rc = q.Step();
    if (rc == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(q.get(), 0));
        const int bytes = sqlite3_column_bytes(q.get(), 0);
        return text ? std::string(text, std::size_t(bytes)) : std::string();
    }
    if (rc != SQLITE_DONE) Fail("GetString", key, rc);
    return std::string(fallback);
}

int KeyValueStore::GetInt(std::string_view key, int fallback) const {
    Use q(db_->getInt);
    q.BindText(1, key);
    const int rc = q.Step();
    if (rc == SQLITE_ROW) {
        // Another writer of the file could have stored a wider value; saturate instead of wrapping.
        const sqlite3_int64 v = sqlite3_column_int64(q.get(), 0);
        return int(std::clamp<sqlite3_int64>(v, INT_MIN, INT_MAX));
    }
    if (rc != SQLITE_DONE) Fail("GetInt", key, rc);
    return fallback;
}

bool KeyValueStore::SetString(std::string_view key, std::string_view value) {
    // Refused below with the reason SQLite gives while the file still cannot be written.
    if (readOnly_ && reopenWritable_) RetryWritable();
    Use q(db_->setString);
    int rc = q.BindText(1, key);
    if (rc == SQLITE_OK) rc = q.BindText(2, value);
    if (rc == SQLITE_OK) rc = q.Step();
    if (rc != SQLITE_DONE) {
        Fail("SetString", key, rc, /*log=*/false);
        return false;
    }
    failing_ = false;
    return true;
}

bool KeyValueStore::SetInt(std::string_view key, int value) {
    // Refused below with the reason SQLite gives while the file still cannot be written.
    if (readOnly_ && reopenWritable_) RetryWritable();
    Use q(db_->setInt);
    int rc = q.BindText(1, key);
    if (rc == SQLITE_OK) rc = q.BindInt(2, value);
    if (rc == SQLITE_OK) rc = q.Step();
    if (rc != SQLITE_DONE) {
        Fail("SetInt", key, rc, /*log=*/false);
        return false;
    }
    failing_ = false;
    return true;
}

bool KeyValueStore::DeleteKey(std::string_view key) {
    // Refused below with the reason SQLite gives while the file still cannot be written.
    if (readOnly_ && reopenWritable_) RetryWritable();
    // IMMEDIATE takes the write lock up front (waiting on the busy timeout), so both deletes commit together.
    int rc = sqlite3_exec(db_->db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        Fail("DeleteKey", key, rc, /*log=*/false);
        return false;
    }
    for (sqlite3_stmt* s : {db_->deleteString, db_->deleteInt}) {
        Use q(s);
        q.BindText(1, key);
        rc = q.Step();
        if (rc != SQLITE_DONE) break;
        rc = SQLITE_OK;
    }
    if (rc == SQLITE_OK) rc = sqlite3_exec(db_->db, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        Fail("DeleteKey", key, rc, /*log=*/false);
        if (!sqlite3_get_autocommit(db_->db)) sqlite3_exec(db_->db, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }
    failing_ = false;
    return true;
}

bool KeyValueStore::Flush() {
    // Commits are already synced to the log (synchronous FULL); the checkpoint only folds the log into the
    // main file, and is skipped without waiting while another connection reads.
    if (readOnly_ || path_.empty()) return true;
    const int rc = sqlite3_wal_checkpoint_v2(db_->db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    if (rc != SQLITE_OK && rc != SQLITE_BUSY && rc != SQLITE_LOCKED) {
        Fail("Flush", "", rc);
        return false;
    }
    return true;
}

void KeyValueStore::SetBusyTimeout(int milliseconds) {
    sqlite3_busy_timeout(db_->db, std::max(0, milliseconds));
}

}  // namespace engine
