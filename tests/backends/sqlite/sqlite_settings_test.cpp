#include "backends/local/memory_settings.h"
#include "backends/sqlite/sqlite_db.h"
#include "backends/sqlite/sqlite_settings.h"
#include "engine/settings_store.h"
#include "support/scratch_files.h"

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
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

void textValue(const std::string& path) {
    mv::sqlite::openChecked(path, "test", 1000)
        .exec("CREATE TABLE settings(key TEXT PRIMARY KEY, value INTEGER NOT NULL);"
              "INSERT INTO settings VALUES('best', 'lots')");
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
void blobTableType(const std::string& path) {
    mv::sqlite::openChecked(path, "test", 1000)
        .exec("CREATE TABLE settings(key TEXT PRIMARY KEY, vuela INTEGER NOT NULL);"
              "PRAGMA writable_schema=ON;"
              "UPDATE sqlite_master SET type = CAST('table' AS BLOB) WHERE name = 'settings';");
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
                    Damage{"WrongColumns", wrongColumns}, Damage{"TextValue", textValue},
                    Damage{"BrokenPages", brokenPages}, Damage{"BlobTableType", blobTableType}),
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

TEST(MemorySettings, ReadsZeroUntilWritten) {
    auto store = mv::makeMemorySettings();
    EXPECT_EQ(store->getInt("best"), 0);
    store->setInt("best", 9);
    store->setInt("best", 8);
    EXPECT_EQ(store->getInt("best"), 8);
    EXPECT_EQ(store->all(), (std::map<std::string, int>{{"best", 8}}));
}

} // namespace
