/*
 * Checks a key-value store kept in SQLite: strings and ints are written, read back, deleted, and
 * found again after reopening. Most of the file-based tests open a store in a scratch folder and
 * then disturb it with a second connection, a dying process, withdrawn permissions or a file of
 * another kind. The common rule is that a successful write is already committed, while a refused
 * one returns false, leaves the old value and explains itself in lastError. A failed open returns
 * null and fills the error string instead.
 */
#include "engine/platform/KeyValueStore.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <fstream>
#include <thread>

#include "engine/core/Log.h"
#include "tests/engine/platform/TestSupport.h"

namespace engine {
namespace {

using test::ScratchDir;

class KeyValueStoreTest : public ::testing::Test {
  protected:
    // Stderr logging is off for the length of each test, because many of them provoke errors on
    // purpose; TearDown turns it on again for the tests that follow.
    void SetUp() override { Log::SetStderr(false); }
    void TearDown() override { Log::SetStderr(true); }

    // Returns null after recording a failure. It uses EXPECT because the ASSERT macros need a
    // function that returns void, so a caller should check the pointer before using it.
    std::unique_ptr<KeyValueStore> OpenOrFail(const std::string& path) {
        std::string error;
        auto store = KeyValueStore::Open(path, error);
        EXPECT_NE(store, nullptr) << error;
        return store;
    }

    ScratchDir dir;
};

// A second connection that the test drives directly, to hold locks the way another process would.
class RawConnection {
  public:
    explicit RawConnection(const std::string& path) {
        // A constructor cannot use ASSERT either, so a failed open shows up here and again in the
        // result of the first Exec.
        EXPECT_EQ(sqlite3_open(path.c_str(), &db_), SQLITE_OK);
    }
    // Closing rolls back a transaction that is still open, so a test that leaves early does not
    // keep the file locked.
    ~RawConnection() { sqlite3_close(db_); }
    // Owns the handle; a copy would close it a second time.
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;
    int Exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }

  private:
    sqlite3* db_ = nullptr;
};

TEST_F(KeyValueStoreTest, ValuesRoundTripInMemoryAndInAFile) {
    const std::string big(1 << 20, 'x');
    // The length is given because building from the literal alone would stop at the NUL and keep
    // only "a".
    const std::string withNul("a\0b", 3);
    struct StringCase {
        const char* key;
        std::string value;
    };
    const StringCase strings[] = {{"Data", R"({"Game":{"Level":{"Value":3}}})"},
                                  {"empty", ""},
                                  {"utf8", "Stufe \xc3\xbc \xe2\x9c\x93"},
                                  {"nul", withNul},
                                  {"big", big},
                                  {"", "empty key"}};
    const std::pair<const char*, int> ints[] = {
        {"AH_GA_Level", 1}, {"zero", 0}, {"min", INT_MIN}, {"max", INT_MAX}};

    // The same checks run against memory and a file, so the two kinds of store cannot drift apart.
    std::vector<std::unique_ptr<KeyValueStore>> stores;
    stores.push_back(KeyValueStore::OpenInMemory());
    stores.push_back(OpenOrFail(dir / "save.db"));
    for (auto& store : stores) {
        ASSERT_NE(store, nullptr);
        SCOPED_TRACE(store->path().empty() ? "in memory" : store->path());
        for (const auto& c : strings) {
            // Each key must be absent before its first write, so a key may appear only once in the
            // list.
            EXPECT_FALSE(store->HasKey(c.key)) << c.key;
            EXPECT_EQ(store->GetString(c.key, "fallback"), "fallback") << c.key;
            ASSERT_TRUE(store->SetString(c.key, c.value)) << store->lastError();
            EXPECT_TRUE(store->HasKey(c.key)) << c.key;
            EXPECT_EQ(store->GetString(c.key, "fallback"), c.value) << c.key;
        }
        for (const auto& [key, value] : ints) {
            // -7 is not among the stored values, so a fallback cannot be mistaken for a stored
            // number.
            EXPECT_EQ(store->GetInt(key, -7), -7) << key;
            ASSERT_TRUE(store->SetInt(key, value)) << store->lastError();
            EXPECT_EQ(store->GetInt(key, -7), value) << key;
        }
        // A default view has a null data pointer, and SQLite binds a null text pointer as NULL;
        // the store must still keep it as an empty string.
        ASSERT_TRUE(store->SetString("null view", std::string_view())) << "an empty view is an empty string";
        EXPECT_EQ(store->GetString("null view", "fallback"), "");
        ASSERT_TRUE(store->SetString("Data", "second"));
        EXPECT_EQ(store->GetString("Data"), "second");
        ASSERT_TRUE(store->SetInt("AH_GA_Level", 2));
        EXPECT_EQ(store->GetInt("AH_GA_Level"), 2);
        // Deleting a key that does not exist counts as success and leaves no error.
        EXPECT_TRUE(store->DeleteKey("never-set"));
        EXPECT_TRUE(store->lastError().empty()) << store->lastError();
    }
}

TEST_F(KeyValueStoreTest, StringAndIntUnderOneKeyAreSeparateEntries) {
    auto store = KeyValueStore::OpenInMemory();
    ASSERT_TRUE(store->SetString("k", "text"));
    EXPECT_EQ(store->GetInt("k", 42), 42) << "a string is not read as an int";
    ASSERT_TRUE(store->SetInt("k", 5));
    EXPECT_EQ(store->GetString("k"), "text") << "setting the int must not overwrite the string";
    EXPECT_EQ(store->GetInt("k"), 5);

    // One DeleteKey removes both the string and the int entry.
    ASSERT_TRUE(store->DeleteKey("k"));
    EXPECT_FALSE(store->HasKey("k"));
    EXPECT_EQ(store->GetString("k", "gone"), "gone");
    EXPECT_EQ(store->GetInt("k", -1), -1);

    ASSERT_TRUE(store->SetInt("n", 1));
    EXPECT_TRUE(store->HasKey("n")) << "HasKey sees ints too";
}

TEST_F(KeyValueStoreTest, ReopeningTheFileKeepsDataAndCreatesMissingFolders) {
    // None of the folders a, b and c is created by the test.
    const std::string path = dir / "a/b/c/save.db";
    {
        // The inner scope closes the first store, so the values below come from the file.
        auto store = OpenOrFail(path);
        ASSERT_NE(store, nullptr);
        ASSERT_TRUE(store->SetString("Data", "{}"));
        ASSERT_TRUE(store->SetInt("AH_GA_Level", 4));
        ASSERT_TRUE(store->SetString("temp", "x"));
        ASSERT_TRUE(store->DeleteKey("temp"));
    }
    auto store = OpenOrFail(path);
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->GetString("Data"), "{}");
    EXPECT_EQ(store->GetInt("AH_GA_Level"), 4);
    EXPECT_FALSE(store->HasKey("temp"));
}

TEST_F(KeyValueStoreTest, SecondStoreOnTheSameFileSeesCommittedWrites) {
    const std::string path = dir / "save.db";
    auto a = OpenOrFail(path);
    auto b = OpenOrFail(path);
    ASSERT_TRUE(a && b);
    ASSERT_TRUE(a->SetString("Data", "from a"));
    // Both stores stay open, so neither may answer from values it remembered before the other one
    // wrote.
    EXPECT_EQ(b->GetString("Data"), "from a");
    ASSERT_TRUE(b->SetInt("AH_GA_Level", 9));
    EXPECT_EQ(a->GetInt("AH_GA_Level"), 9);
    ASSERT_TRUE(b->DeleteKey("Data"));
    EXPECT_FALSE(a->HasKey("Data"));
}

TEST_F(KeyValueStoreTest, CommitIsDoneWhenSetReturnsEvenIfTheProcessDiesRightAfter) {
    const std::string path = dir / "save.db";
    // The fork comes before any store is opened, because a SQLite connection must not be carried
    // across a fork.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::string error;
        auto store = KeyValueStore::Open(path, error);
        const bool ok =
            store && store->SetString("Data", "written before the crash") && store->SetInt("n", 3);
        store.release();  // never closed: the process dies with the connection open
        // Leaves without exit handlers, so the child does not run the test program's own shutdown.
        // The exit code tells the parent whether both writes reported success.
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    auto store = OpenOrFail(path);
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->GetString("Data"), "written before the crash");
    EXPECT_EQ(store->GetInt("n"), 3);
}

TEST_F(KeyValueStoreTest, FlushFoldsTheLogIntoTheMainFile) {
    const std::string path = dir / "save.db";
    auto store = OpenOrFail(path);
    ASSERT_NE(store, nullptr);
    ASSERT_TRUE(store->SetString("Data", "durable"));
    ASSERT_TRUE(store->Flush()) << store->lastError();
    // The main file alone, without its write-ahead log, must now hold the value.
    std::filesystem::copy_file(path, dir / "copy.db");
    // SQLite derives the log's name from the database's name, so the copy cannot pick up the
    // original's log. If Flush had left the value there, this read would come back without it.
    auto copy = OpenOrFail(dir / "copy.db");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetString("Data"), "durable");
    // An in-memory store has no main file to fold into, yet Flush must still report success.
    EXPECT_TRUE(KeyValueStore::OpenInMemory()->Flush());
}

TEST_F(KeyValueStoreTest, WriteWaitsForAnotherConnectionsLock) {
    const std::string path = dir / "save.db";
    auto store = OpenOrFail(path);
    ASSERT_NE(store, nullptr);
    RawConnection other(path);
    // IMMEDIATE takes the write lock at once, so the lock is held before the thread starts.
    ASSERT_EQ(other.Exec("BEGIN IMMEDIATE; INSERT OR REPLACE INTO strings VALUES('other','1')"), SQLITE_OK);
    // The store's default busy timeout has to outlast these 200 ms. Until the join, only the
    // thread uses the other connection.
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        other.Exec("COMMIT");
    });
    const bool ok = store->SetString("Data", "after the wait");
    // Joined before any check, since leaving the test with a joinable thread would end the whole
    // program.
    release.join();
    EXPECT_TRUE(ok) << store->lastError();
    EXPECT_EQ(store->GetString("Data"), "after the wait");
    // The waiting write must not have displaced the one it waited for.
    EXPECT_EQ(store->GetString("other"), "1");
}

TEST_F(KeyValueStoreTest, WritesFailWhileLockedAndOldValuesStay) {
    const std::string path = dir / "save.db";
    auto store = OpenOrFail(path);
    ASSERT_NE(store, nullptr);
    ASSERT_TRUE(store->SetString("Data", "old"));
    ASSERT_TRUE(store->SetInt("n", 1));
    // Keeps the three refused writes below from each waiting out the default timeout.
    store->SetBusyTimeout(20);

    RawConnection other(path);
    ASSERT_EQ(other.Exec("BEGIN IMMEDIATE"), SQLITE_OK);
    EXPECT_FALSE(store->SetString("Data", "value-kept-out-of-logs"));
    EXPECT_NE(store->lastError().find("locked"), std::string::npos) << store->lastError();
    EXPECT_NE(store->lastError().find("\"Data\""), std::string::npos) << "the message names the key";
    EXPECT_EQ(store->lastError().find("value-kept-out-of-logs"), std::string::npos)
        << "values never appear in messages";
    EXPECT_FALSE(store->SetInt("n", 2));
    EXPECT_FALSE(store->DeleteKey("Data"));
    // With a write-ahead log, a reader sees the last committed state even while another connection
    // holds the write lock.
    EXPECT_EQ(store->GetString("Data"), "old") << "readers are not blocked by a writer";
    EXPECT_EQ(store->GetInt("n"), 1);
    ASSERT_EQ(other.Exec("ROLLBACK"), SQLITE_OK);

    EXPECT_TRUE(store->SetString("Data", "new")) << "the store recovers once the lock is gone";
    EXPECT_TRUE(store->DeleteKey("n"));
    // Closed first, so the reopened store reads what really reached the file.
    store.reset();
    auto reopened = OpenOrFail(path);
    EXPECT_EQ(reopened->GetString("Data"), "new");
    EXPECT_FALSE(reopened->HasKey("n"));
}

TEST_F(KeyValueStoreTest, ReadOnlyFilesAndFoldersRefuseWritesAndKeepOldValues) {
    namespace fs = std::filesystem;
    // Execute permission is what lets the test still enter the folder; only write access is
    // withdrawn.
    constexpr auto kReadOnly = fs::perms::owner_read | fs::perms::owner_exec;
    struct Case {
        const char* name;
        bool file;    // take write access from the file
        bool folder;  // take write access from its folder
        bool openReadOnly;
    };
    const Case cases[] = {
        {"opened read-only", false, false, true},
        {"read-only file", true, false, false},
        {"read-only folder", false, true, false},
        {"read-only file and folder", true, true, false},
    };
    // Permissions do not bind root; opening read-only is the part that still runs then.
    const bool permissionsBind = geteuid() != 0;
    for (const auto& c : cases) {
        // Root would write regardless of the permissions, so these cases could not show a refusal.
        if ((c.file || c.folder) && !permissionsBind) continue;
        SCOPED_TRACE(c.name);
        const fs::path folder = dir.path() / c.name;
        const std::string path = (folder / "save.db").string();
        {
            // The file is made and filled while writing is still allowed, and closed before its
            // permissions change.
            auto store = OpenOrFail(path);
            ASSERT_NE(store, nullptr);
            ASSERT_TRUE(store->SetString("Data", "old"));
            ASSERT_TRUE(store->SetInt("n", 1));
        }
        if (c.file) fs::permissions(path, kReadOnly);
        // Without write access here SQLite cannot create its log files beside the database, even
        // though the file itself is writable.
        if (c.folder) fs::permissions(folder, kReadOnly);
        {
            std::string error;
            // Open is expected to fall back to a read-only store rather than fail, so the player's
            // data can still be read.
            auto store =
                c.openReadOnly ? KeyValueStore::OpenReadOnly(path, error) : KeyValueStore::Open(path, error);
            ASSERT_NE(store, nullptr) << error;
            EXPECT_TRUE(store->readOnly());
            // A store that Open had to make read-only says so at once; OpenReadOnly was asked for
            // that, so its message is not checked.
            if (!c.openReadOnly) {
                EXPECT_NE(store->lastError().find("read-only"), std::string::npos) << store->lastError();
            }
            EXPECT_FALSE(store->SetString("Data", "new"));
            EXPECT_NE(store->lastError().find("SetString \"Data\""), std::string::npos) << store->lastError();
            // "readonly" is SQLite's own spelling, so this checks that its reason is passed on,
            // while "read-only" above is the store's wording.
            EXPECT_NE(store->lastError().find("readonly"), std::string::npos) << store->lastError();
            EXPECT_FALSE(store->SetInt("n", 2));
            EXPECT_FALSE(store->DeleteKey("Data"));
            EXPECT_EQ(store->GetString("Data"), "old");
            EXPECT_EQ(store->GetInt("n"), 1);
            EXPECT_TRUE(store->HasKey("Data"));
            // Nothing is waiting to be written, so Flush succeeds even here.
            EXPECT_TRUE(store->Flush());
        }
        // SQLite gives its log files the database file's mode, so they are restored as well.
        fs::permissions(folder, fs::perms::owner_all);
        for (const auto& entry : fs::directory_iterator(folder))
            fs::permissions(entry.path(), fs::perms::owner_read | fs::perms::owner_write);
        auto reopened = OpenOrFail(path);
        ASSERT_NE(reopened, nullptr);
        EXPECT_EQ(reopened->GetString("Data"), "old") << "the refused writes left the file intact";
        // With permissions back, a plain Open must give a writable store again.
        EXPECT_TRUE(reopened->SetString("Data", "new")) << reopened->lastError();
    }
}

TEST_F(KeyValueStoreTest, FilesThatAreNotStoresGiveAClearError) {
    {
        // The first file is a valid database without the store's tables; the second has tables of
        // the right names but the wrong columns. Both connections close with this scope.
        RawConnection foreign(dir / "foreign.db");
        ASSERT_EQ(foreign.Exec("CREATE TABLE other(x); INSERT INTO other VALUES(1)"), SQLITE_OK);
        RawConnection wrongSchema(dir / "wrong.db");
        ASSERT_EQ(wrongSchema.Exec("CREATE TABLE strings(a); CREATE TABLE ints(b)"), SQLITE_OK);
    }
    std::ofstream(dir / "text.db") << std::string(4096, 'z');
    // A correct 16-byte header, its NUL included, followed by 4080 bytes of 0xff: the file passes
    // a look at the header and must fail later. The message expected for it is therefore looser
    // than for plain text.
    std::ofstream(dir / "header.db", std::ios::binary)
        << std::string("SQLite format 3\0", 16) << std::string(4096 - 16, '\xff');
    std::filesystem::create_directories(dir / "folder.db");

    struct Case {
        const char* file;
        bool readOnly;
        const char* message;  // empty: must open
    };
    // Order matters for foreign.db: it is first refused read-only, where the tables cannot be
    // added, and only the last case opens it for writing and adds them. Swapped, the read-only
    // open would find a proper store.
    const Case cases[] = {
        {"text.db", false, "not a database"},
        {"text.db", true, "not a database"},
        {"header.db", false, "database"},
        {"folder.db", false, "cannot open"},
        {"missing.db", true, "cannot open"},
        {"foreign.db", true, "not a key-value store"},
        {"wrong.db", false, "not a key-value store"},
        {"foreign.db", false, ""},  // our tables are added next to the others
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.readOnly ? " read-only" : ""));
        const std::string path = dir / c.file;
        // Starts out filled, so a successful open has to clear it, and a failed one has to replace
        // it to pass the checks below.
        std::string error = "stale";
        auto store = c.readOnly ? KeyValueStore::OpenReadOnly(path, error) : KeyValueStore::Open(path, error);
        if (*c.message == 0) {
            ASSERT_NE(store, nullptr) << error;
            EXPECT_TRUE(error.empty());
            EXPECT_TRUE(store->SetString("Data", "x"));
            continue;
        }
        EXPECT_EQ(store, nullptr);
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_NE(error.find(path), std::string::npos) << "the message names the file: " << error;
    }
    std::string error;
    EXPECT_EQ(KeyValueStore::Open("", error), nullptr);
    EXPECT_FALSE(error.empty());
}

TEST_F(KeyValueStoreTest, FolderThatCannotBeCreatedGivesAnError) {
    // A regular file takes the place of the first folder in the path, so creating sub beneath it
    // fails whatever the user's permissions.
    std::ofstream(dir / "file") << "x";
    std::string error;
    EXPECT_EQ(KeyValueStore::Open(dir / "file/sub/save.db", error), nullptr);
    EXPECT_NE(error.find("cannot create folder"), std::string::npos) << error;
}

}  // namespace
}  // namespace engine
