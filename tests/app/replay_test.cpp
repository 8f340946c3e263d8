// Replays: the best game of each mode, played by the bot through the menu, is stored and plays
// back to exactly its score; the text form reads back what it wrote and refuses damaged files.

#include "app/Bot.h"
#include "app/Replay.h"
#include "app/Session.h"
#include "content/services_screens.h"
#include "engine/ui.h"
#include "screens/basicUI.h"
#include "state/globalValue.h"
#include "state/modes.h"
#include "support/scratch_files.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

TEST(Replays, TheBestGameOfEveryModePlaysBackToItsScore) {
    mv::test::ScratchDir dir;
    std::map<int, int> bests;
    {
        app::SessionDesc d;
        d.scene = 0;
        d.seed = 5;
        d.dataDir = dir.file("data");
        app::Session s(std::move(d));
        app::Bot bot(5, true);
        for (long f = 0; f < 60L * 60 * 12; ++f)
            s.step(bot.next(s.world()));
        for (const ModeInfo* m = modesBegin(); m != modesEnd(); ++m)
            bests[m->scene] = s.settings().getInt(m->bestKey);
    }
    // Read back from the file by a later run.
    std::map<int, std::string> kept;
    {
        app::SessionDesc d;
        d.dataDir = dir.file("data");
        app::Session s(std::move(d));
        for (int scene = 1; scene <= 3; ++scene)
            if (auto text = s.replays().best(scene)) kept[scene] = *text;
    }
    ASSERT_EQ(kept.size(), 3u) << "a best game in every mode";
    for (const auto& [scene, text] : kept) {
        SCOPED_TRACE(scene);
        std::string error;
        std::optional<app::Replay> r = app::parseReplay(text, error);
        ASSERT_TRUE(r) << error;
        EXPECT_EQ(r->scene, scene);
        EXPECT_EQ(r->score, bests[scene]) << "the replay is of the game that set the best";
        EXPECT_EQ(app::replayText(*r), text) << "the text reads back to itself";
        app::ReplayOutcome out = app::verifyReplay(*r);
        EXPECT_TRUE(out.ended);
        EXPECT_EQ(out.score, r->score);
        EXPECT_TRUE(out.reproduced);
    }
}

// A game played at the screen's own pace (each frame stepped by the time it took, as the window
// and the page do) plays back to its score from its text, which keeps each frame's step; played
// at 1/60 s a frame instead, the same input is another game.
TEST(Replays, AGameSteppedAtTheScreensPacePlaysBackToItsScore) {
    mv::test::ScratchDir dir;
    {
        app::SessionDesc d;
        d.scene = 1;
        d.gameSeed = 7;
        d.dataDir = dir.file("data");
        app::Session s(std::move(d));
        app::Bot bot(7);
        // Frames of 13 to 21 ms, as a busy screen gives them, in floats as the window steps.
        for (long f = 0; f < 60L * 60 * 3 && !globalValue::gameIsOver; ++f)
            s.step(bot.next(s.world()),
                   static_cast<float>(0.013 + 0.001 * static_cast<double>((f * 7) % 9)));
        ASSERT_TRUE(globalValue::gameIsOver) << "the bot's game ends";
    }
    std::optional<std::string> text;
    {
        app::SessionDesc d;
        d.dataDir = dir.file("data");
        app::Session s(std::move(d));
        text = s.replays().best(1);
    }
    ASSERT_TRUE(text) << "the game that set the best is kept";
    std::string error;
    std::optional<app::Replay> r = app::parseReplay(*text, error);
    ASSERT_TRUE(r) << error;
    ASSERT_EQ(r->steps.size(), r->frames.size());
    EXPECT_GT(r->score, 0);
    EXPECT_TRUE(app::replayText(*r) == *text) << "the text reads back to itself";
    EXPECT_TRUE(app::verifyReplay(*r).reproduced);
    r->steps.clear();
    EXPECT_FALSE(app::verifyReplay(*r).reproduced) << "the steps are what makes it the same game";
}

TEST(Replays, DamagedOrForeignTextIsRefusedWithAReason) {
    app::Replay r;
    r.scene = 2;
    r.seed = 18446744073709551615u;
    r.score = 42;
    mv::InputState a;
    a.pointer = {0.1f, 719.99f};
    a.held = a.pressed = true;
    mv::InputState b;
    b.pointer = {1.0f / 3.0f, 2.5e-7f};
    b.released = b.backReleased = true;
    r.frames = {a, b};
    r.steps = {1.0 / 60.0, static_cast<float>(0.0171)}; // the second frame's time stated
    const std::string good = app::replayText(r);
    std::string error;
    std::optional<app::Replay> back = app::parseReplay(good, error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->seed, r.seed);
    ASSERT_EQ(back->frames.size(), 2u);
    EXPECT_EQ(back->frames[1].pointer.x, b.pointer.x) << "floats read back exactly";
    EXPECT_EQ(back->frames[1].pointer.y, b.pointer.y);
    EXPECT_TRUE(back->frames[0].pressed && back->frames[0].held && !back->frames[0].released);
    EXPECT_TRUE(back->frames[1].released && back->frames[1].backReleased);
    EXPECT_EQ(back->steps, r.steps) << "each frame's step reads back, the default one too";
    EXPECT_NE(good.find("719.99 3\n"), std::string::npos) << "a default step is not written";

    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string t = good;
        t.replace(t.find(from), from.size(), to);
        return t;
    };
    // A file moved through another system may come back with CRLF line ends.
    std::string crlf;
    for (char c : good)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    std::optional<app::Replay> fromCrlf = app::parseReplay(crlf, error);
    ASSERT_TRUE(fromCrlf) << error;
    EXPECT_EQ(app::replayText(*fromCrlf), good);

    const struct {
        std::string text;
        const char* reason;
    } bad[] = {
        {"", "the file is empty"},
        {"PK\x03\x04 a zip", "not a Mervola replay (it does not begin with 'mervola-replay 1')"},
        {replaced("mervola-replay 1", "mervola-replay 2"), "newer format (version 2)"},
        // A count of frames the text cannot hold gets no room made for it.
        {replaced("frames 2", "frames 5000000"), "ends before its 5000000 frames"},
        {replaced("scene 2", "scene 0"), "header is damaged"},
        {replaced("scene 2", "scene 2x"), "header is damaged"},
        {replaced("frames 2", "frames 3"), "ends after 2 of its 3 frames"},
        {replaced("frames 2", "frames 1"), "more lines than its frames"},
        {replaced("frames 2", "frames 99999999999"), "header is damaged"},
        {replaced(" 3\n", " 16\n"), "frame 1 of the replay is damaged"},
        {replaced("0.1 ", "nan "), "frame 1 of the replay is damaged"},
        {replaced(" 0.0171\n", " 0\n"), "frame 2 of the replay is damaged"},
        {replaced(" 0.0171\n", " 1.5\n"), "frame 2 of the replay is damaged"},
        {replaced(" 0.0171\n", " inf\n"), "frame 2 of the replay is damaged"},
        {replaced(" 0.0171\n", " 0.0171 \n"), "frame 2 of the replay is damaged"},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.text.substr(0, 40));
        error.clear();
        EXPECT_FALSE(app::parseReplay(c.text, error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

// The replay store's file is damaged under a running game (a disk fault): the leaderboard
// screen opens all the same, with its boards and without a Watch button for the lost game; the
// file is kept aside, and the next best game goes into a fresh one.
TEST(Replays, ADamagedStoreUnderTheBoardsScreenIsSetAsideAndPlayGoesOn) {
    mv::test::ScratchDir dir;
    app::SessionDesc d;
    d.scene = 0;
    d.dataDir = dir.file("data");
    app::Session s(std::move(d));
    app::Replay game;
    game.scene = 1;
    game.score = 120;
    // More pages than the connection keeps in memory, even compressed: reading it back goes to
    // the disk.
    game.frames.resize(400000);
    uint32_t noise = 1;
    for (mv::InputState& f : game.frames) {
        noise = noise * 1664525u + 1013904223u;
        f.pointer = {static_cast<float>(noise >> 8) / 13.0f, static_cast<float>(noise & 0xffff)};
    }
    const std::string text = app::replayText(game);
    s.replays().offer(1, 120, [text] { return text; });
    ASSERT_EQ(s.replays().flush(std::chrono::seconds(5)), 0u);
    s.gameServices().reportScore("leaderboard_mervola_classic", 120);
    s.gameServices().flush();

    const std::string file = dir.file("data/replays.db");
    for (const std::string& part : {file, file + "-wal"}) {
        const auto size = std::filesystem::file_size(part);
        std::fstream(part, std::ios::in | std::ios::out | std::ios::binary)
            << std::string(static_cast<size_t>(size), '\xa5');
    }
    // As the window sets the screen's hooks.
    mv::setReplayWatch({.available = [&](int scene) { return s.replays().best(scene).has_value(); },
                        .watch = [](int) {}});
    testing::internal::CaptureStderr();
    mv::showLeaderboardScreen(s.world());
    s.frame();
    const std::string log = testing::internal::GetCapturedStderr();
    mv::setReplayWatch({});

    EXPECT_TRUE(servicesScreenOpen(s.world()));
    EXPECT_EQ(mv::findButton(s.world(), "Watch Classic"), nullptr);
    EXPECT_NE(mv::findButton(s.world(), "Close"), nullptr);
    EXPECT_NE(log.find("replays.db is damaged"), std::string::npos) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_TRUE(std::filesystem::exists(file + ".damaged-1"));

    s.replays().offer(1, 130, [text] { return text; });
    ASSERT_EQ(s.replays().flush(std::chrono::seconds(5)), 0u);
    EXPECT_EQ(s.replays().best(1), text) << "a fresh file takes the next best game";
}

} // namespace
