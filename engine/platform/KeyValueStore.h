#pragma once
// KeyValueStore: the game's persistent strings and integers, kept in one SQLite database file.
// (The browser build defines this class over the page's localStorage instead: web/PageStore.cpp.)
//
// Strings and integers are two separate typed tables: SetString("k") and SetInt("k") make two entries
// that never overwrite each other; GetString reads only strings, GetInt only integers. HasKey and
// DeleteKey look at both.
//
// Durability: every Set and Delete is one committed transaction (write-ahead log, synchronous FULL), so
// a write that returned true survives a crash or a power cut. A write that fails changes nothing: the
// previous value stays readable. A second store object or process on the same file waits up to
// busyTimeoutMs for a lock before a write fails.
//
// Failures (full disk, read-only file or folder, locked or corrupt database) never throw: the call
// returns false (Get returns its fallback) and lastError() says what went wrong. A failed read or flush is
// also logged, once until something succeeds again; a refused write is left to the caller to report.
// Values never appear in messages or logs, only keys and the file.
//
// Main thread only: one store object is not safe to share between threads.
#include <memory>
#include <string>
#include <string_view>

namespace engine {

class KeyValueStore {
  public:
    /// Wait for another connection's lock before a write fails, in milliseconds.
    static constexpr int kDefaultBusyTimeoutMs = 5000;

    /// Opens or creates the database at `path`, creating missing parent folders. Null when the file cannot
    /// be opened or is not a store (error says why and names the file). When the file or its folder
    /// cannot be written but the data can be read, opens read-only instead: readOnly() is true,
    /// lastError() says why, reads work, and every write first tries to open the file for writing again
    /// (room freed on a full disk, permissions restored): it fails only while that still fails.
    static std::unique_ptr<KeyValueStore> Open(const std::string& path, std::string& error);
    /// Opens an existing store without write access: every Set and Delete fails, reads work.
    static std::unique_ptr<KeyValueStore> OpenReadOnly(const std::string& path, std::string& error);
    /// A private database that lives as long as the object (tests, runs that must not save).
    static std::unique_ptr<KeyValueStore> OpenInMemory();

    /// Closes the database (pending data is already committed). Unregisters itself from Platform.
    ~KeyValueStore();
    KeyValueStore(const KeyValueStore&) = delete;
    KeyValueStore& operator=(const KeyValueStore&) = delete;

    /// True when a string or an integer is stored under `key`.
    bool HasKey(std::string_view key) const;
    /// The string under `key`; `fallback` when there is none or it cannot be read.
    std::string GetString(std::string_view key, std::string_view fallback = "") const;
    /// The integer under `key`; `fallback` when there is none or it cannot be read.
    int GetInt(std::string_view key, int fallback = 0) const;

    /// Stores and commits; false (old value kept) on failure.
    bool SetString(std::string_view key, std::string_view value);
    bool SetInt(std::string_view key, int value);
    /// Removes the string and the integer under `key` in one transaction; true when nothing was stored.
    bool DeleteKey(std::string_view key);

    /// Returns once everything committed is on permanent storage: copies the write-ahead log into the
    /// main file when no other connection is reading. False on an I/O error.
    bool Flush();

    /// Milliseconds a write waits for another connection's lock; >= 0.
    void SetBusyTimeout(int milliseconds);

    /// The message of the last failed operation; empty until one fails. Successes do not clear it.
    const std::string& lastError() const { return lastError_; }
    /// The database file ("" in memory).
    const std::string& path() const { return path_; }
    bool readOnly() const { return readOnly_; }

  private:
    struct Db;
    enum class Access : int;
    KeyValueStore(std::unique_ptr<Db> db, std::string path, bool readOnly);
    static std::unique_ptr<KeyValueStore> OpenWith(const std::string& path, Access access, std::string& error,
                                                   int& code);
    void Fail(std::string_view operation, std::string_view key, int code, bool log = true) const;
    /// A store that Open could only open read-only: true once it can be written again.
    bool RetryWritable();

    std::unique_ptr<Db> db_;
    std::string path_;
    bool readOnly_ = false;
    bool reopenWritable_ = false;  // opened read-only by Open for want of write access, not by choice
    mutable std::string lastError_;
    mutable bool failing_ = false;  // a failure was logged and no write has succeeded since
};

}  // namespace engine
