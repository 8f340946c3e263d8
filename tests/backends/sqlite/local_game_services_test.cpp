/*
 * Exercises the game services kept in a SQLite file: scores and unlocks are queued by the caller
 * and written by a worker, while reads combine what has landed with what still waits. A second
 * connection to the same file plays another program holding a lock, which shows that callers do
 * not block and that failed batches are tried again. Other tests prepare the file before opening
 * it, as damaged, foreign, old or newer, and check what is kept, moved aside or migrated. Time
 * comes from a clock the fixture controls, so dates can be moved without waiting.
 */
#include "backends/sqlite/local_game_services.h"
#include "backends/sqlite/sqlite_db.h"
#include "backends/sqlite/sqlite_settings.h"
#include "engine/game_services.h"
#include "engine/settings_store.h"
#include "support/scratch_files.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <thread>

namespace {

using mv::test::readBytes;
using mv::test::writeBytes;

// 2023-11-14 22:13 UTC: no daylight-saving change within days of it in common zones.
constexpr int64_t kStart = 1700000000;
// In seconds, like kStart. Dates are shown to the minute, so this is the smallest step sure to
// change their text.
constexpr int64_t kMinute = 60;

// Every open() in a test uses the same path, so opening again after the first object is destroyed
// reads what that one left behind.
class LocalGameServices : public ::testing::Test {
  protected:
    // The game uses the names on the left; the ids on the right are what the file stores. The
    // order lists fix the positions the tests index by: achievements()[1] is "expert" and [2] is
    // "advance".
    static mv::ServiceIds ids() {
        return {
            .leaderboards = {{"classic", "lb.classic"}, {"arcade", "lb.arcade"}},
            .achievements = {{"proficient", "ach.proficient"},
                             {"expert", "ach.expert"},
                             {"advance", "ach.advance"}},
            .leaderboardOrder = {"classic", "arcade"},
            .achievementOrder = {"proficient", "expert", "advance"},
        };
    }
    // The clock captures this fixture, so the services must be destroyed before it; as locals of
    // the test body they are.
    std::unique_ptr<mv::GameServices> open() {
        return mv::openLocalGameServices(path_, ids(), [this] { return now_.load(); });
    }
    static std::vector<int64_t> scores(const std::vector<mv::LeaderboardEntry>& entries) {
        std::vector<int64_t> s;
        for (const auto& e : entries)
            s.push_back(e.score);
        return s;
    }

    mv::test::ScratchDir dir_;
    std::string path_ = dir_.file("services.db");
    // Atomic because a test moves it while the services, which have a thread of their own, may be
    // reading it.
    std::atomic<int64_t> now_{kStart};
};

TEST_F(LocalGameServices, RecordsScoresAndUnlocksMadeBeforeAndAfterInitialise) {
    auto services = open();
    EXPECT_FALSE(services->isInitialised());
    services->reportScore("classic", 120); // the game does not wait for initialise()
    services->initialise();
    EXPECT_TRUE(services->isInitialised());
    services->reportScore("classic", 340);
    services->unlock("expert");

    EXPECT_EQ(services->leaderboardId("arcade"), "lb.arcade");
    EXPECT_EQ(services->achievementId("advance"), "ach.advance");
    EXPECT_EQ(services->leaderboardNames(), (std::vector<std::string>{"classic", "arcade"}));
    // Includes the 120 reported before initialise(), ranked by score and not by arrival.
    EXPECT_EQ(scores(services->best("classic", 10)), (std::vector<int64_t>{340, 120}));
    EXPECT_TRUE(services->best("arcade", 10).empty());

    auto states = services->achievements();
    ASSERT_EQ(states.size(), 3u);
    EXPECT_EQ(states[0].name, "proficient");
    EXPECT_EQ(states[0].id, "ach.proficient");
    EXPECT_FALSE(states[0].unlocked);
    // A locked achievement has an empty date, not a placeholder.
    EXPECT_EQ(states[0].date, "");
    EXPECT_EQ(states[1].name, "expert");
    EXPECT_TRUE(states[1].unlocked);
    EXPECT_EQ(states[1].date.size(), std::string("YYYY-MM-DD HH:MM").size()) << states[1].date;
    EXPECT_EQ(states[2].name, "advance");
}

TEST_F(LocalGameServices, ReportAndUnlockReturnWhileAnotherProgramHoldsTheFile) {
    auto services = open();
    // Opened after the services, so the tables it counts below already exist.
    auto other = mv::sqlite::openChecked(path_, "test", 1000);
    other.exec("BEGIN IMMEDIATE"); // the write lock, until COMMIT

    testing::internal::CaptureStderr();
    for (int i = 0; i < 100; ++i)
        services->reportScore("classic", i);
    services->unlock("expert");
    // Nothing can have landed yet: the other connection still holds the lock.
    {
        // Lives only in this block, so the read is over before the lock is released with COMMIT.
        mv::sqlite::Statement count(other, "SELECT count(*) FROM scores");
        ASSERT_TRUE(count.step());
        EXPECT_EQ(count.integer(0), 0);
    }
    // Held past the worker's busy timeout, so it has to try again rather than drop the batch.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    other.exec("COMMIT");
    // The loop reported 0 to 99, so the top three are 99, 98 and 97; a dropped batch would leave
    // none of them.
    EXPECT_EQ(scores(services->best("classic", 3)), (std::vector<int64_t>{99, 98, 97}));
    EXPECT_TRUE(services->achievements()[1].unlocked);
    std::string log = testing::internal::GetCapturedStderr();
    // Shows that the worker really ran into the lock, without which the retry would not have been
    // tested.
    EXPECT_NE(log.find("locked"), std::string::npos) << log;
}

TEST_F(LocalGameServices, BestListsHighestFirstAndEarlierFirstOnTies) {
    auto services = open();
    const std::vector<int64_t> reported = {50, 80, 80, 10, 99, 80, 30, 70, 60, 40, 20, 90};
    for (int64_t s : reported) {
        services->reportScore("classic", s);
        // Moves on right after each report, so the strict date order checked below depends on a
        // score being stamped when it is reported, not when the worker writes it.
        now_ += kMinute;
    }
    services->reportScore("arcade", 1000);

    auto ten = services->best("classic", 10);
    // Twelve scores were reported, so the limit of ten cuts off 20 and 10. The 1000 on the other
    // board must not appear here.
    EXPECT_EQ(scores(ten), (std::vector<int64_t>{99, 90, 80, 80, 80, 70, 60, 50, 40, 30}));
    // The three 80s were reported one, two and five minutes after the start.
    EXPECT_LT(ten[2].date, ten[3].date);
    // Comparing the text works because the date runs from year down to minute with fixed widths.
    EXPECT_LT(ten[3].date, ten[4].date);
    EXPECT_EQ(scores(services->best("classic", 2)), (std::vector<int64_t>{99, 90}));
    // A limit above the number of rows returns them all, here twelve.
    EXPECT_EQ(services->best("classic", 50).size(), reported.size());
    EXPECT_TRUE(services->best("classic", 0).empty());
}

TEST_F(LocalGameServices, UnknownNamesAreIgnoredWithOneLineEach) {
    auto services = open();
    testing::internal::CaptureStderr();
    services->reportScore("leaderboard_nowhere", 5);
    services->unlock("grandmaster");
    // Lets the worker finish before the capture ends, so a further line from it would be counted
    // too.
    services->flush();
    std::string log = testing::internal::GetCapturedStderr();

    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2) << log;
    EXPECT_NE(log.find("leaderboard_nowhere"), std::string::npos) << log;
    EXPECT_NE(log.find("grandmaster"), std::string::npos) << log;
    EXPECT_EQ(services->leaderboardId("leaderboard_nowhere"), "");
    EXPECT_TRUE(services->best("leaderboard_nowhere", 10).empty());
    EXPECT_TRUE(services->best("classic", 10).empty());
    for (const auto& a : services->achievements())
        EXPECT_FALSE(a.unlocked) << a.name;
}

TEST_F(LocalGameServices, AnAchievementKeepsItsFirstUnlockDateAcrossReopen) {
    std::string first;
    {
        auto services = open();
        services->unlock("expert");
        first = services->achievements()[1].date;
        // Three days, or 259200 seconds: enough to change the date text in any time zone.
        now_ += 3 * 24 * 60 * kMinute;
        services->unlock("expert");
        services->unlock("advance");
        auto states = services->achievements();
        // The second unlock came three days later and must not replace the first date, while
        // "advance", unlocked for the first time now, gets the new one.
        EXPECT_EQ(states[1].date, first);
        EXPECT_NE(states[2].date, first);
        EXPECT_TRUE(states[2].unlocked);
    }
    // The first object is gone by now, so this date can only come from the file.
    EXPECT_EQ(open()->achievements()[1].date, first);
}

TEST_F(LocalGameServices, QueuedWritesLandBeforeDestructionAndSurviveReopen) {
    {
        auto services = open();
        for (int i = 1; i <= 200; ++i)
            services->reportScore("arcade", i);
        services->unlock("proficient");
    } // no flush: the destructor drains the queue
    auto services = open();
    // The limit is above 200, so a shortfall would mean lost rows and not a cut list.
    EXPECT_EQ(services->best("arcade", 500).size(), 200u);
    EXPECT_EQ(services->best("arcade", 1)[0].score, 200);
    EXPECT_TRUE(services->achievements()[0].unlocked);
}

TEST_F(LocalGameServices, ReportsFromSeveralThreadsAllLand) {
    auto services = open();
    std::vector<std::thread> threads;
    // Each thread has its own range, 0 to 249, 1000 to 1249 and so on, so no two scores are equal.
    // Four times 250 gives the 1000 rows, and 3 * 1000 + 249 the highest score, 3249.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 250; ++i)
                services->reportScore("classic", t * 1000 + i);
        });
    // Joined before reading, so every report has been made by the time the rows are counted.
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(services->best("classic", 2000).size(), 1000u);
    EXPECT_EQ(services->best("classic", 1)[0].score, 3249);
}

TEST_F(LocalGameServices, DamagedFileIsKeptAsideAndAFreshOneWorks) {
    writeBytes(path_, "\x01\x02 not a database");
    testing::internal::CaptureStderr();
    auto services = open();
    // Taken before any score is reported, so the damage has to be noticed while opening.
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find(path_ + ".damaged-1"), std::string::npos) << log;
    // The old bytes are moved as they were, neither repaired nor cut short.
    EXPECT_EQ(readBytes(path_ + ".damaged-1"), "\x01\x02 not a database");
    services->reportScore("classic", 7);
    EXPECT_EQ(scores(services->best("classic", 10)), (std::vector<int64_t>{7}));
}

TEST_F(LocalGameServices, SettingsFileIsNotTakenForAServicesFile) {
    // The temporary store is destroyed at the end of this statement, so it no longer has the file
    // open when the services come to it. The result is a valid SQLite file, only of another kind.
    mv::openSqliteSettings(path_)->setInt("best", 3);
    testing::internal::CaptureStderr();
    // The returned object is dropped at once; only the effect of opening matters.
    open();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("damaged"), std::string::npos);
    EXPECT_EQ(mv::openSqliteSettings(path_ + ".damaged-1")->getInt("best"), 3);
}

// The boards and achievements screens show what waits in memory too, and never wait on
// another program's lock.
TEST_F(LocalGameServices, ScreensReadAtOnceWhileAnotherProgramHoldsTheFile) {
    auto services = open();
    services->reportScore("classic", 40);
    // Puts the 40 into the file before the lock is taken, so the reads below must join a landed
    // score with the waiting 95.
    services->flush();
    auto other = mv::sqlite::openChecked(path_, "test", 1000);
    // Stronger than the BEGIN IMMEDIATE used earlier: outside WAL mode it shuts out readers as
    // well, so a screen that had to read the file now would be held up.
    other.exec("BEGIN EXCLUSIVE");
    testing::internal::CaptureStderr();
    services->reportScore("classic", 95);
    services->unlock("expert");
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(scores(services->best("classic", 10)), (std::vector<int64_t>{95, 40}));
    EXPECT_TRUE(services->achievements()[1].unlocked);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(100));
    std::this_thread::sleep_for(std::chrono::milliseconds(400)); // the worker fails at least once
    // A failed attempt must neither drop the waiting 95 nor list it twice.
    EXPECT_EQ(scores(services->best("classic", 10)), (std::vector<int64_t>{95, 40}));
    other.exec("COMMIT");
    // flush() returns how many writes are still waiting, so 0 means the batch has landed.
    EXPECT_EQ(services->flush(std::chrono::seconds(5)), 0u);
    EXPECT_EQ(scores(services->best("classic", 10)), (std::vector<int64_t>{95, 40}))
        << "a landed batch is counted once";
    // Ends the capture and drops the text, as the number of lines about the lock depends on
    // timing.
    testing::internal::GetCapturedStderr();
}

TEST_F(LocalGameServices, ExitWaitsAboutTwoSecondsForALockAndCountsWhatIsLost) {
    auto services = open();
    auto other = mv::sqlite::openChecked(path_, "test", 1000);
    other.exec("BEGIN EXCLUSIVE");
    testing::internal::CaptureStderr();
    for (int i = 1; i <= 3; ++i)
        services->reportScore("classic", i);
    auto t0 = std::chrono::steady_clock::now();
    // The lock is never released in time, so flush() uses its full two seconds and returns the
    // three scores still waiting.
    EXPECT_EQ(services->flush(std::chrono::seconds(2)), 3u);
    // Destroyed inside the measured time: the total must stay under 2.8 seconds, so the destructor
    // may not wait another two after the flush. It also has to report the three lost writes.
    services.reset();
    auto waited = std::chrono::steady_clock::now() - t0;
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_GE(waited, std::chrono::seconds(2));
    EXPECT_LT(waited, std::chrono::milliseconds(2800));
    EXPECT_NE(log.find("3 game-service writes lost"), std::string::npos) << log;
    other.exec("COMMIT");
}

// Files of version 0 kept one row per cut, with the running score.
TEST_F(LocalGameServices, AnOldFileKeepsEachGamesHighestRow) {
    {
        auto db = mv::sqlite::openChecked(path_, "test", 1000);
        // A game's rows rise on its board, so a score that does not rise starts a new game. For
        // lb.classic, 1, 2, 8 | 1, 2 | 1 leaves 8, 2 and 1; for lb.arcade, 1, 2 | 1 leaves 2 and
        // 1. The boards' rows are interleaved on purpose, so each must be followed separately.
        db.exec("CREATE TABLE scores(board TEXT NOT NULL, score INTEGER NOT NULL, "
                "time INTEGER NOT NULL);"
                "CREATE TABLE achievements(id TEXT PRIMARY KEY, unlocked INTEGER NOT NULL);"
                "INSERT INTO scores VALUES ('lb.classic', 1, 10), ('lb.classic', 2, 11),"
                "('lb.arcade', 1, 12), ('lb.classic', 8, 13), ('lb.arcade', 2, 14),"
                "('lb.classic', 1, 20), ('lb.classic', 2, 21), ('lb.classic', 1, 30),"
                "('lb.arcade', 1, 40);"
                "INSERT INTO achievements VALUES ('ach.expert', 5)");
    }
    testing::internal::CaptureStderr();
    auto services = open();
    // Migrating an old file is ordinary work and prints nothing.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(scores(services->best("classic", 10)), (std::vector<int64_t>{8, 2, 1}));
    EXPECT_EQ(scores(services->best("arcade", 10)), (std::vector<int64_t>{2, 1}));
    EXPECT_TRUE(services->achievements()[1].unlocked);
    services->reportScore("classic", 3);
    services.reset();
    // A second migration would show here. In time order the rows are now 8, 2, 1, 3, and the rise
    // from 1 to 3 would look like one game, leaving only 8, 3 and 2.
    EXPECT_EQ(scores(open()->best("classic", 10)), (std::vector<int64_t>{8, 3, 2, 1}))
        << "migrated once: new rows stay";
}

TEST_F(LocalGameServices, APlantedTriggerMakesTheFileForeign) {
    {
        // Makes a proper services file first, so the trigger is the only thing that can get it
        // refused.
        auto seeded = open();
        seeded->reportScore("classic", 50);
    }
    mv::sqlite::openChecked(path_, "test", 1000)
        .exec("CREATE TRIGGER wipe AFTER INSERT ON scores BEGIN DELETE FROM scores; END");
    testing::internal::CaptureStderr();
    auto services = open();
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("trigger wipe"), std::string::npos) << log;
    EXPECT_TRUE(std::filesystem::exists(path_ + ".damaged-1"));
    services->reportScore("classic", 7);
    services->reportScore("classic", 9);
    services->flush();
    // With the trigger still in place, each insert would empty the table. The 50 is missing
    // because it went aside with the old file.
    EXPECT_EQ(scores(services->best("classic", 10)), (std::vector<int64_t>{9, 7}));
}

TEST_F(LocalGameServices, ANewerBuildsFileIsReadAndLeftAsItIs) {
    {
        auto seeded = open();
        seeded->reportScore("classic", 50);
    }
    // Only the version number changes; the tables stay as this build made them, which is why the
    // 50 can still be read.
    mv::sqlite::openChecked(path_, "test", 1000).exec("PRAGMA user_version=9");
    const std::string before = readBytes(path_);
    testing::internal::CaptureStderr();
    {
        auto services = open();
        services->reportScore("classic", 70);
        services->flush();
        // The 70 is shown from memory beside the 50 from the file; the comparison of bytes below
        // proves it was never written.
        EXPECT_EQ(scores(services->best("classic", 10)), (std::vector<int64_t>{70, 50}));
    }
    // Read after the block, so anything the destructor prints is counted in the single line
    // allowed.
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("newer version"), std::string::npos) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_EQ(readBytes(path_), before);
}

TEST_F(LocalGameServices, FileThatCannotBeCreatedThrowsNamingThePath) {
    // The directory "missing" is never created, so this fails whatever the rights on the scratch
    // directory.
    std::string path = dir_.file("missing/services.db");
    try {
        mv::openLocalGameServices(path, ids());
        ADD_FAILURE() << "opened";
    } catch (const mv::StoreError& e) {
        EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("does not exist"), std::string::npos) << e.what();
    }
}

} // namespace
