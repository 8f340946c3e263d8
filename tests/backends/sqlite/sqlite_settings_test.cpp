#include "backends/local/memory_settings.h"
#include "backends/sqlite/sqlite_db.h"
#include "backends/sqlite/sqlite_settings.h"
#include "engine/settings_store.h"
#include "support/scratch_files.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using mv::test::fileSize;
using mv::test::readBytes;
using mv::test::writeBytes;

class SqliteSettings : public ::testing::Test {
  protected:
    mv::test::ScratchDir dir_;
    std::string path_ = dir_.file("settings.db");
};

TEST_F(SqliteSettings, KeysReadZeroUntilWrittenAndSurviveReopen) {
    // Keys go into the statement as bound text: quotes and semicolons are just characters.
    const std::string odd = "it's; DROP TABLE settings; --";
    {
        auto store = mv::openSqliteSettings(path_);
        EXPECT_EQ(store->getInt("best"), 0);
        EXPECT_TRUE(store->all().empty());
        store->setInt("best", 41);
        store->setInt("best", 42);
        store->setInt("volume", -3);
        store->setInt(odd, 7);
        EXPECT_EQ(store->getInt("best"), 42);
    }
    auto store = mv::openSqliteSettings(path_);
    std::map<std::string, int> expected = {{"best", 42}, {"volume", -3}, {odd, 7}};
    EXPECT_EQ(store->all(), expected);
    EXPECT_EQ(store->getInt(odd), 7);
    EXPECT_EQ(store->getInt("never"), 0);
}

TEST_F(SqliteSettings, WritingAnUnchangedValueLeavesTheFileAlone) {
    auto store = mv::openSqliteSettings(path_);
    store->setInt("best", 10);
    const auto walSize = fileSize(path_ + "-wal");
    ASSERT_GT(walSize, 0u);
    for (int i = 0; i < 5; ++i)
        store->setInt("best", 10);
    EXPECT_EQ(fileSize(path_ + "-wal"), walSize);
    store->setInt("best", 11);
    EXPECT_GT(fileSize(path_ + "-wal"), walSize);
}

// Runs `child` in a forked process that the child ends itself (the parent waits). The parent
// must have no connection open across fork().
template <class F> int inChild(F child) {
    pid_t pid = fork();
    if (pid == 0) {
        int code = 0;
        try {
            code = child();
        } catch (...) {
            code = 99;
        }
        _exit(code);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFSIGNALED(status)) return -WTERMSIG(status);
    return WEXITSTATUS(status);
}

TEST_F(SqliteSettings, WriteIsKeptWhenTheProcessIsKilledRightAfterIt) {
    int outcome = inChild([&] {
        auto store = mv::openSqliteSettings(path_);
        store->setInt("best", 1234);
        kill(getpid(), SIGKILL);
        return 1;
    });
    ASSERT_EQ(outcome, -SIGKILL);
    EXPECT_EQ(mv::openSqliteSettings(path_)->getInt("best"), 1234);
}

TEST_F(SqliteSettings, KillAtAnyMomentKeepsEveryCompletedWrite) {
    int acks[2];
    ASSERT_EQ(pipe(acks), 0);
    pid_t pid = fork();
    if (pid == 0) {
        close(acks[0]);
        try {
            auto store = mv::openSqliteSettings(path_);
            for (int i = 1;; ++i) {
                store->setInt("counter", i);
                if (write(acks[1], &i, sizeof i) != sizeof i) _exit(2);
            }
        } catch (...) {
            _exit(99);
        }
    }
    close(acks[1]);
    // The kill lands wherever the child is: inside a commit, between two, in the pipe write.
    int last = 0, got = 0;
    while (last < 200 && read(acks[0], &got, sizeof got) == sizeof got)
        last = got;
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    while (read(acks[0], &got, sizeof got) == sizeof got)
        last = got;
    close(acks[0]);
    ASSERT_TRUE(WIFSIGNALED(status)) << "child ended with " << WEXITSTATUS(status);

    testing::internal::CaptureStderr();
    int stored = mv::openSqliteSettings(path_)->getInt("counter");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "the file was not left damaged";
    EXPECT_GE(last, 200);
    // Every acknowledged write is there; at most the one in flight got in without its ack.
    EXPECT_GE(stored, last);
    EXPECT_LE(stored, last + 1);
}

struct Damage {
    const char* name;
    void (*make)(const std::string& path);
};

void garbageBytes(const std::string& path) {
    writeBytes(path, "this is not a database, just some text the player's editor saved\n");
}

void foreignTables(const std::string& path) {
    mv::sqlite::openChecked(path, "test", 1000).exec("CREATE TABLE scores(name TEXT, n INTEGER)");
}

void wrongColumns(const std::string& path) {
    mv::sqlite::openChecked(path, "test", 1000)
        .exec("CREATE TABLE settings(key TEXT PRIMARY KEY, value TEXT)");
}

// Someone else's statement that would run on the game's own writes.
void plantedTrigger(const std::string& path) {
    mv::sqlite::openChecked(path, "test", 1000)
        .exec("CREATE TABLE settings(key TEXT PRIMARY KEY, value INTEGER NOT NULL);"
              "INSERT INTO settings VALUES('best', 40);"
              "CREATE TRIGGER wipe AFTER UPDATE ON settings BEGIN DELETE FROM settings; END");
}

void plantedView(const std::string& path) {
    mv::sqlite::openChecked(path, "test", 1000)
        .exec("CREATE TABLE settings(key TEXT PRIMARY KEY, value INTEGER NOT NULL);"
              "CREATE VIEW everything AS SELECT * FROM settings");
}

// A real settings file whose every page after the first is overwritten: the header and the
// schema still read, the tables do not.
void brokenPages(const std::string& path) {
    {
        auto store = mv::openSqliteSettings(path);
        for (int i = 0; i < 400; ++i)
            store->setInt("key-" + std::to_string(i), i);
    }
    std::string bytes = readBytes(path);
    ASSERT_GT(bytes.size(), 8192u);
    for (std::size_t i = 4096; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(0xA5);
    writeBytes(path, bytes);
}

// A table of the wrong columns whose schema row gives its type as a blob: SQLite still has the
// table, and it must be found (a shape check that asked for type = 'table' passed it as a new
// file, and the first statement then failed outside the damage check; found by fuzzing).
// The game's own connections are defensive and refuse to write the schema, so this file is made
// through a plain one.
void blobTableType(const std::string& path) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE settings(key TEXT PRIMARY KEY, vuela INTEGER NOT NULL);"
                           "PRAGMA writable_schema=ON;"
                           "UPDATE sqlite_master SET type = CAST('table' AS BLOB) "
                           "WHERE name = 'settings';",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
}

// A header whose text-encoding field holds no valid value (found by fuzzing): the file passes
// quick_check, but the store's statements then fail to prepare.
void badTextEncoding(const std::string& path) {
    mv::openSqliteSettings(path)->setInt("best", 40);
    std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(56);
    const char value[4] = {0, 0, 0x18, 0};
    f.write(value, 4);
}

class DamagedSettings : public SqliteSettings, public testing::WithParamInterface<Damage> {};

TEST_P(DamagedSettings, IsKeptAsideAndAFreshStoreWorks) {
    GetParam().make(path_);
    const std::string before = readBytes(path_);

    testing::internal::CaptureStderr();
    auto store = mv::openSqliteSettings(path_);
    std::string log = testing::internal::GetCapturedStderr();

    EXPECT_EQ(readBytes(path_ + ".damaged-1"), before);
    EXPECT_NE(log.find(path_), std::string::npos) << log;
    EXPECT_NE(log.find("damaged"), std::string::npos) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;

    EXPECT_TRUE(store->all().empty());
    store->setInt("best", 5);
    store.reset();
    EXPECT_EQ(mv::openSqliteSettings(path_)->getInt("best"), 5);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, DamagedSettings,
    testing::Values(Damage{"GarbageBytes", garbageBytes}, Damage{"ForeignTables", foreignTables},
                    Damage{"WrongColumns", wrongColumns}, Damage{"PlantedTrigger", plantedTrigger},
                    Damage{"PlantedView", plantedView}, Damage{"BrokenPages", brokenPages},
                    Damage{"BlobTableType", blobTableType},
                    Damage{"BadTextEncoding", badTextEncoding}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SqliteSettings, EachDamagedFileGetsItsOwnName) {
    writeBytes(path_ + ".damaged-1", "kept from last week");
    writeBytes(path_ + ".damaged-2-wal", "a stray log"); // the name is taken by its WAL
    garbageBytes(path_);
    testing::internal::CaptureStderr();
    mv::openSqliteSettings(path_);
    writeBytes(path_, "damaged again");
    mv::openSqliteSettings(path_);
    testing::internal::GetCapturedStderr();

    EXPECT_EQ(readBytes(path_ + ".damaged-1"), "kept from last week");
    EXPECT_EQ(readBytes(path_ + ".damaged-2-wal"), "a stray log");
    EXPECT_FALSE(std::filesystem::exists(path_ + ".damaged-2"));
    EXPECT_EQ(readBytes(path_ + ".damaged-3").substr(0, 12), "this is not ");
    EXPECT_EQ(readBytes(path_ + ".damaged-4"), "damaged again");
}

// A WAL left beside the fresh file would be replayed into it; it belongs to the kept copy.
TEST_F(SqliteSettings, DamagedFilesWalGoesWithIt) {
    garbageBytes(path_);
    writeBytes(path_ + "-wal", "the log of the damaged file");
    testing::internal::CaptureStderr();
    mv::openSqliteSettings(path_)->setInt("best", 1);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(readBytes(path_ + ".damaged-1-wal"), "the log of the damaged file");
    EXPECT_EQ(mv::openSqliteSettings(path_)->getInt("best"), 1);
}

TEST_F(SqliteSettings, FileThatCannotBeCreatedThrowsNamingPathAndReason) {
    writeBytes(dir_.file("plain-file"), "x");
    std::filesystem::create_directory(dir_.file("a-directory"));
    struct Case {
        std::string path, reason;
    };
    for (const Case& c : {Case{dir_.file("missing/settings.db"), "does not exist"},
                          Case{dir_.file("plain-file/settings.db"), "is not a directory"},
                          Case{dir_.file("a-directory"), "it is a directory"}}) {
        try {
            mv::openSqliteSettings(c.path);
            ADD_FAILURE() << c.path << " opened";
        } catch (const mv::StoreError& e) {
            EXPECT_NE(std::string(e.what()).find(c.path), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
    }
}

TEST_F(SqliteSettings, UnwritableDirectoryThrowsNamingPathAndReason) {
    // The scratch directory is private to its owner; the user below must be able to enter it.
    std::filesystem::permissions(dir_.file(""), std::filesystem::perms::others_exec,
                                 std::filesystem::perm_options::add);
    std::string locked = dir_.file("locked");
    std::filesystem::create_directory(locked);
    std::filesystem::permissions(
        locked, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
                    std::filesystem::perms::others_read | std::filesystem::perms::others_exec);
    std::string path = locked + "/settings.db";
    // Root writes anywhere, so the attempt runs as an unprivileged user in a child.
    int outcome = inChild([&] {
        if (geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
            return 3;
        try {
            mv::openSqliteSettings(path);
            return 1;
        } catch (const mv::StoreError& e) {
            std::string m = e.what();
            return m.find(path) != std::string::npos &&
                           m.find("Permission denied") != std::string::npos
                       ? 0
                       : 2;
        }
    });
    EXPECT_EQ(outcome, 0) << "1: opened, 2: message lacks the path or the reason, 3: setuid";
    EXPECT_FALSE(std::filesystem::exists(path));
}

// --- odd rows and newer files ----------------------------------------------------------------

// A settings file as an older or newer build (or a hand edit) may leave it.
void makeFile(const std::string& path, const char* sql) {
    mv::sqlite::openChecked(path, "test", 1000).exec(sql);
}

TEST_F(SqliteSettings, OddRowsAreSkippedOneLineEachAndEveryValidOneKept) {
    makeFile(path_, "CREATE TABLE settings(key TEXT PRIMARY KEY, value INTEGER NOT NULL);"
                    "INSERT INTO settings VALUES('classicScore', 759), ('down_ads', 12),"
                    "('music', 'on'), ('huge', 9999999999), ('tiny', -9999999999),"
                    "('half', 1.5), (x'07', 3)");
    testing::internal::CaptureStderr();
    auto store = mv::openSqliteSettings(path_);
    std::string log = testing::internal::GetCapturedStderr();

    EXPECT_EQ(store->all(), (std::map<std::string, int>{{"classicScore", 759}, {"down_ads", 12}}));
    EXPECT_FALSE(std::filesystem::exists(path_ + ".damaged-1")) << "the file is not set aside";
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 5) << log;
    for (const char* named : {"\"music\"", "\"huge\" is out of range", "\"tiny\"", "\"half\""})
        EXPECT_NE(log.find(named), std::string::npos) << named << " in " << log;
    EXPECT_EQ(log.find('\x07'), std::string::npos) << "control bytes are escaped: " << log;

    // An odd row gives way to the game's next write of that key.
    EXPECT_EQ(store->raiseInt("huge", 5), 5);
    EXPECT_EQ(store->addInt("music", 1), 1);
    store.reset();
    testing::internal::CaptureStderr();
    store = mv::openSqliteSettings(path_);
    log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(store->getInt("huge"), 5);
    EXPECT_EQ(store->getInt("music"), 1);
    EXPECT_EQ(store->getInt("classicScore"), 759);
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 3) << log;
}

TEST_F(SqliteSettings, AFileOfTheOldVersionOpensAndIsMarkedWithTheCurrentOne) {
    makeFile(path_, "CREATE TABLE settings(key TEXT PRIMARY KEY, value INTEGER NOT NULL);"
                    "INSERT INTO settings VALUES('classicScore', 105)");
    testing::internal::CaptureStderr();
    EXPECT_EQ(mv::openSqliteSettings(path_)->getInt("classicScore"), 105);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    mv::sqlite::Connection db = mv::sqlite::openChecked(path_, "test", 1000);
    mv::sqlite::Statement version(db, "PRAGMA user_version");
    ASSERT_TRUE(version.step());
    EXPECT_EQ(version.integer(0), 1);
}

struct NewerFile {
    const char* name;
    const char* sql;
};

class NewerSettings : public SqliteSettings, public testing::WithParamInterface<NewerFile> {};

TEST_P(NewerSettings, IsReadNeverWrittenAndNeverSetAside) {
    makeFile(path_, GetParam().sql);
    const std::string before = readBytes(path_);
    testing::internal::CaptureStderr();
    {
        auto store = mv::openSqliteSettings(path_);
        EXPECT_EQ(store->getInt("classicScore"), 300);
        EXPECT_EQ(store->raiseInt("classicScore", 400), 400) << "this run still sees its best";
        EXPECT_EQ(store->addInt("down_ads", 1), 1);
        store->flush(std::chrono::milliseconds(100));
    }
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(readBytes(path_), before);
    EXPECT_FALSE(std::filesystem::exists(path_ + ".damaged-1"));
    EXPECT_NE(log.find("newer version"), std::string::npos) << log;
    EXPECT_NE(log.find(path_), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, NewerSettings,
    testing::Values(NewerFile{"ExtraColumn",
                              "CREATE TABLE settings(key TEXT PRIMARY KEY, value INTEGER NOT NULL, "
                              "changed INTEGER);"
                              "INSERT INTO settings VALUES('classicScore', 300, 17)"},
                    NewerFile{
                        "HigherVersion",
                        "CREATE TABLE settings(key TEXT PRIMARY KEY, value INTEGER NOT NULL);"
                        "INSERT INTO settings VALUES('classicScore', 300); PRAGMA user_version=7"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- two copies of the game, and writes that fail -----------------------------------------------

// Two copies of the game on one file, their writes interleaved: each opened the file before
// the other wrote, so each holds a stale copy of every value.
TEST_F(SqliteSettings, TwoStoresOnOneFileKeepTheGreaterBestAndEveryIncrement) {
    auto a = mv::openSqliteSettings(path_);
    auto b = mv::openSqliteSettings(path_);
    EXPECT_EQ(a->raiseInt("classicScore", 300), 300);
    EXPECT_EQ(b->raiseInt("classicScore", 200), 300) << "the shown best is the stored one";
    EXPECT_EQ(a->raiseInt("classicScore", 759), 759);
    EXPECT_EQ(b->raiseInt("classicScore", 376), 759);
    for (int i = 0; i < 6; ++i) {
        a->addInt("down_ads", 1);
        b->addInt("down_ads", 1);
    }
    EXPECT_EQ(b->getInt("down_ads"), 12);
    a.reset();
    b.reset();
    auto reopened = mv::openSqliteSettings(path_);
    EXPECT_EQ(reopened->getInt("classicScore"), 759);
    EXPECT_EQ(reopened->getInt("down_ads"), 12);
}

// Another program holds the write lock: every write fails until it lets go.
struct HeldLock {
    explicit HeldLock(const std::string& path) : db(mv::sqlite::openChecked(path, "test", 1000)) {
        db.exec("BEGIN EXCLUSIVE");
    }
    void release() { db.exec("COMMIT"); }
    mv::sqlite::Connection db;
};

int storedValue(const std::string& path, const char* key) {
    mv::sqlite::Connection db = mv::sqlite::openChecked(path, "test", 1000);
    mv::sqlite::Statement q(db, "SELECT value FROM settings WHERE key = ?1");
    q.bind(1, std::string_view(key));
    int v = q.step() ? static_cast<int>(q.integer(0)) : 0;
    q.reset();
    return v;
}

TEST_F(SqliteSettings, WritesRefusedByTheFileStayInMemoryWithOneLineAndLandLater) {
    auto store = mv::openSqliteSettings(path_);
    store->raiseInt("classicScore", 10);
    HeldLock other(path_);
    testing::internal::CaptureStderr();
    auto slowest = std::chrono::steady_clock::duration::zero();
    // Past the second after which a lock that stays is reported.
    const auto began = std::chrono::steady_clock::now();
    int score = 10, adds = 0;
    while (std::chrono::steady_clock::now() - began < std::chrono::milliseconds(1500)) {
        ++score;
        ++adds;
        auto t0 = std::chrono::steady_clock::now();
        EXPECT_EQ(store->raiseInt("classicScore", score), score);
        store->addInt("down_ads", 1);
        store->getInt("classicScore");
        slowest = std::max(slowest, std::chrono::steady_clock::now() - t0);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_NE(log.find(path_), std::string::npos) << log;
    EXPECT_NE(log.find("locked"), std::string::npos) << "the reason: " << log;
    EXPECT_LT(slowest, std::chrono::milliseconds(20));
    EXPECT_EQ(store->getInt("down_ads"), adds);

    other.release();
    EXPECT_EQ(storedValue(path_, "classicScore"), 10);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    store->getInt("classicScore"); // the game reads every frame; a due retry rides on that
    EXPECT_EQ(storedValue(path_, "classicScore"), score);
    EXPECT_EQ(storedValue(path_, "down_ads"), adds);
}

TEST_F(SqliteSettings, FlushWaitsABoundedTimeAndCountsWhatIsNotStored) {
    auto store = mv::openSqliteSettings(path_);
    HeldLock other(path_);
    testing::internal::CaptureStderr();
    store->raiseInt("classicScore", 50);
    store->addInt("down_ads", 1);
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(store->flush(std::chrono::milliseconds(300)), 2u);
    auto waited = std::chrono::steady_clock::now() - t0;
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_GE(waited, std::chrono::milliseconds(300));
    EXPECT_LT(waited, std::chrono::milliseconds(600));
    EXPECT_NE(log.find("2 settings writes not stored"), std::string::npos) << log;
    other.release();
    EXPECT_EQ(store->flush(std::chrono::milliseconds(300)), 0u);
    EXPECT_EQ(storedValue(path_, "classicScore"), 50);
}

TEST_F(SqliteSettings, AFileLockedByAnotherProgramStillOpensAndIsRead) {
    mv::openSqliteSettings(path_)->raiseInt("classicScore", 77);
    HeldLock other(path_);
    auto t0 = std::chrono::steady_clock::now();
    testing::internal::CaptureStderr();
    auto store = mv::openSqliteSettings(path_);
    EXPECT_EQ(store->getInt("classicScore"), 77);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(500));
    EXPECT_EQ(store->raiseInt("classicScore", 80), 80);
    other.release();
    EXPECT_EQ(store->flush(std::chrono::seconds(1)), 0u);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(storedValue(path_, "classicScore"), 80);
}

// The frame never checkpoints; the store's own thread does, so the log starts over after every
// few writes instead of growing with every best a session stores (a small disk has room).
TEST_F(SqliteSettings, TheWalStaysSmallOverThousandsOfWrites) {
    auto store = mv::openSqliteSettings(path_);
    // Bursts of a hundred bests, far faster than any player scores, with a pause between.
    for (int i = 1; i <= 3000; ++i) {
        store->raiseInt("classicScore", i);
        if (i % 100 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // A page per write: a burst or two's worth (a slow disk may hold a checkpoint up), not
    // the 12 MB of all 3000.
    EXPECT_LT(fileSize(path_ + "-wal"), 2u * 1024u * 1024u);
    EXPECT_EQ(storedValue(path_, "classicScore"), 3000);
}

void removeStoreFiles(const std::string& path) {
    for (const char* suffix : {"", "-wal", "-shm"})
        std::filesystem::remove(path + suffix);
}

// Writes into a file removed under the game would vanish with it at exit.
TEST_F(SqliteSettings, AFileRemovedUnderTheGameIsMadeAfreshWithEveryValue) {
    auto store = mv::openSqliteSettings(path_);
    store->raiseInt("classicScore", 50);
    store->addInt("down_ads", 3);
    removeStoreFiles(path_);
    testing::internal::CaptureStderr();
    EXPECT_EQ(store->raiseInt("classicScore", 60), 60);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("removed"), std::string::npos) << log;
    EXPECT_EQ(storedValue(path_, "classicScore"), 60);
    EXPECT_EQ(storedValue(path_, "down_ads"), 3);
    EXPECT_EQ(store->addInt("down_ads", 1), 4);
    store.reset();
    EXPECT_EQ(mv::openSqliteSettings(path_)->getInt("down_ads"), 4);
}

TEST_F(SqliteSettings, ADirectoryRemovedUnderTheGameKeepsEveryValueUntilItIsBack) {
    const std::string sub = dir_.file("data");
    std::filesystem::create_directory(sub);
    const std::string path = sub + "/settings.db";
    auto store = mv::openSqliteSettings(path);
    store->raiseInt("classicScore", 50);
    std::filesystem::remove_all(sub);
    testing::internal::CaptureStderr();
    EXPECT_EQ(store->raiseInt("classicScore", 70), 70);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_NE(log.find("does not exist"), std::string::npos) << log;
    std::filesystem::create_directory(sub);
    testing::internal::CaptureStderr();
    EXPECT_EQ(store->flush(std::chrono::seconds(1)), 0u);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(storedValue(path, "classicScore"), 70);
}

TEST(MemorySettings, ReadsZeroUntilWritten) {
    auto store = mv::makeMemorySettings();
    EXPECT_EQ(store->getInt("best"), 0);
    store->setInt("best", 9);
    store->setInt("best", 8);
    EXPECT_EQ(store->getInt("best"), 8);
    EXPECT_EQ(store->all(), (std::map<std::string, int>{{"best", 8}}));
}

} // namespace
