// The online boards' outbox: a game is kept until the server's verdict, across runs, and tried
// again at once by a new run; the refusal the boards screen shows gives way to a later rank.

#include "backends/sqlite/sqlite_outbox.h"
#include "support/scratch_files.h"

#include <gtest/gtest.h>

namespace {

TEST(SqliteOutbox, KeepsEachGameUntilItsVerdictAndANewRunTriesAgainAtOnce) {
    mv::test::ScratchDir dir;
    const std::string path = dir.file("outbox.db");
    {
        auto box = mv::openSqliteOutbox(path);
        ASSERT_TRUE(box->put("a", "{\"game\":\"a\"}"));
        ASSERT_TRUE(box->put("b", "{\"game\":\"b\"}"));
        EXPECT_TRUE(box->put("a", "{\"other\":1}")) << "a second put of an id changes nothing";
        std::vector<mv::OutboxItem> due = box->due(100, 10);
        ASSERT_EQ(due.size(), 2u);
        EXPECT_EQ(due[0].id, "a");
        EXPECT_EQ(due[0].body, "{\"game\":\"a\"}");
        box->retryAt("a", 1000);
        box->retryAt("b", 1000);
        EXPECT_TRUE(box->due(999, 10).empty()) << "both wait for their retry";
        EXPECT_EQ(box->waiting(), 2);
    }
    auto box = mv::openSqliteOutbox(path); // the next run
    std::vector<mv::OutboxItem> due = box->due(100, 10);
    ASSERT_EQ(due.size(), 2u) << "a new run tries again at once";
    EXPECT_EQ(due[0].tries, 1);
    box->sent("a");
    box->sent("b");
    EXPECT_EQ(box->waiting(), 0);
    EXPECT_EQ(box->awaitingVerdict(), (std::vector<std::string>{"a", "b"}));
    box->settle("a", "refused", "the replay stops before its game ends");
    EXPECT_EQ(box->lastRefusal(), "the replay stops before its game ends");
    box->settle("b", "ranked", "");
    EXPECT_EQ(box->lastRefusal(), "") << "a later game ranked: the refusal is old news";
    EXPECT_TRUE(box->awaitingVerdict().empty());
}

} // namespace
