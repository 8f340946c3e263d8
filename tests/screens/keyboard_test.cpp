// The play screens from the keyboard alone: Escape pauses, resumes and leaves the results for the
// menu; Space and Enter resume; Tab walks the buttons of the screen on top and Enter presses the
// focused one, which the frame shows with a ring.

#include "app/Session.h"
#include "content/ui_kit.h"
#include "engine/frame_builder.h"
#include "engine/ui.h"
#include "state/globalValue.h"
#include "support/SessionDriver.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>
#include <string>

namespace {

std::unique_ptr<app::Session> classic(uint64_t seed = 3) {
    app::SessionDesc d;
    d.scene = 1;
    d.seed = seed;
    return std::make_unique<app::Session>(std::move(d));
}

bool active(app::Session& s, std::string_view name) {
    mv::GameObject* o = drive::named(s, name);
    return o && o->activeInHierarchy();
}

bool paused(app::Session& s) {
    return active(s, "pauseCanvas");
}

std::string focusName(app::Session& s) {
    mv::UiButton* b = mv::focusedButton(s.world());
    return b ? std::string(b->gameObject().name) : "<none>";
}

TEST(Keyboard, EscapePausesAndResumesSpaceAndEnterResume) {
    auto s = classic();
    drive::until(*s, 7.0);
    struct Case {
        const char* key;
        void (*press)(app::Session&);
    };
    const Case resumes[] = {
        {"Escape", [](app::Session& x) { x.back(); }},
        {"Space", [](app::Session& x) { x.space(); }},
        {"Enter", [](app::Session& x) { x.enter(); }},
    };
    for (const Case& c : resumes) {
        SCOPED_TRACE(c.key);
        s->back();
        s->frame();
        ASSERT_TRUE(paused(*s)) << "Escape opens the pause screen";
        EXPECT_EQ(s->world().timeScale(), 0.0f);
        s->frame();
        EXPECT_TRUE(paused(*s)) << "it stays until a key closes it";
        c.press(*s);
        s->frame();
        EXPECT_FALSE(paused(*s));
        EXPECT_EQ(s->world().timeScale(), 1.0f);
    }
    // Space and Enter during play do not pause.
    s->space();
    s->frame();
    s->enter();
    s->frame();
    EXPECT_FALSE(paused(*s));
}

TEST(Keyboard, TabWalksTheButtonsOnTopAndEnterPressesTheFocusedOne) {
    auto s = classic();
    drive::until(*s, 7.0);
    // In play the HUD's pause button is the only one.
    s->tab();
    s->frame();
    EXPECT_EQ(focusName(*s), "pauseButton");
    mv::RenderFrame frame;
    mv::gatherFrame(s->world(), frame);
    const size_t withRing = frame.ui.size();
    s->enter();
    s->frame();
    ASSERT_TRUE(paused(*s)) << "Enter pressed the pause button";

    // The pause screen takes the focus from the HUD beneath it: top to bottom, round again,
    // and back with Shift+Tab.
    EXPECT_EQ(focusName(*s), "<none>");
    const char* forward[] = {"Resume", "Retry", "Home", "Resume"};
    for (const char* name : forward) {
        s->tab();
        s->frame();
        EXPECT_EQ(focusName(*s), name);
    }
    s->tab(true);
    s->frame();
    EXPECT_EQ(focusName(*s), "Home");
    s->tab(true);
    s->frame();
    EXPECT_EQ(focusName(*s), "Retry");

    // The ring is drawn only while a button has the focus.
    gatherFrame(s->world(), frame);
    const size_t focused = frame.ui.size();
    s->press(5.0f, 5.0f); // a pointer press drops the focus
    s->frame();
    s->release(5.0f, 5.0f);
    s->frame();
    EXPECT_EQ(focusName(*s), "<none>");
    gatherFrame(s->world(), frame);
    EXPECT_EQ(frame.ui.size() + 1, focused);
    EXPECT_GT(withRing, 0u);

    // Enter on a focused Retry reloads the game, not a resume.
    s->tab();
    s->frame();
    s->tab();
    s->frame();
    ASSERT_EQ(focusName(*s), "Retry");
    ASSERT_EQ(drive::countNamed(*s, "SceneStarter"), 0) << "it leaves once play has begun";
    s->enter();
    s->frame();
    s->frame();
    EXPECT_EQ(s->world().activeScene(), 1);
    EXPECT_EQ(drive::countNamed(*s, "SceneStarter"), 1) << "a fresh game";
    EXPECT_FALSE(paused(*s));
}

TEST(Keyboard, EscapeLeavesTheResultsForTheMenu) {
    auto s = classic();
    // Nobody cuts: three misses end the game and the results come up.
    double limit = 60.0;
    while (!active(*s, "overCanvas") && s->world().realtime() < limit)
        s->frame();
    ASSERT_TRUE(active(*s, "overCanvas"));
    ASSERT_TRUE(globalValue::gameIsOver);
    // Tab reaches the results buttons, left to right.
    s->tab();
    s->frame();
    EXPECT_EQ(focusName(*s), "Retry");
    s->tab();
    s->frame();
    EXPECT_EQ(focusName(*s), "Home");
    s->back();
    s->frame();
    s->frame();
    EXPECT_EQ(s->world().activeScene(), 0);
}

// Tab goes in reading order over the topmost canvas only; the back key presses that canvas's
// back button, and the one beneath once the top canvas is gone.
TEST(Keyboard, TabReadsTheTopCanvasInRowsAndBackPressesItsBackButton) {
    TestWorld t;
    std::string pressed;
    mv::GameObject* top = nullptr;
    t.w().build([&] {
        mv::GameObject* under = content::canvas(t.w(), "under", 0);
        content::button(*under, {.name = "Lower",
                                 .pos = {0.0f, -300.0f},
                                 .onClick = [&] { pressed += "Lower "; },
                                 .back = true});
        top = content::canvas(t.w(), "top", 4);
        // Given out of order: the row at the top comes first, each row left to right.
        const std::pair<const char*, glm::vec2> grid[] = {{"D", {200.0f, -100.0f}},
                                                          {"B", {200.0f, 100.0f}},
                                                          {"C", {-200.0f, -100.0f}},
                                                          {"A", {-200.0f, 100.0f}}};
        for (const auto& [name, at] : grid) {
            std::string n = name;
            content::button(*top,
                            {.name = name, .pos = at, .onClick = [&, n] { pressed += n + " "; }});
        }
        content::button(*top, {.name = "Close",
                               .pos = {0.0f, -300.0f},
                               .onClick = [&] { pressed += "Close "; },
                               .back = true});
    });
    std::string order;
    for (int i = 0; i < 6; ++i) {
        t.input.tabPressed = true;
        t.frame();
        mv::UiButton* b = mv::focusedButton(t.w());
        order += b ? b->gameObject().name + " " : "<none> ";
    }
    EXPECT_EQ(order, "A B C D Close A ");
    t.input.enterPressed = true;
    t.frame();
    EXPECT_EQ(pressed, "A ");

    t.input.backReleased = true;
    t.frame();
    EXPECT_EQ(pressed, "A Close ") << "the top canvas's back button, not the one beneath";
    top->setActive(false);
    EXPECT_EQ(mv::focusedButton(t.w()), nullptr) << "the focus goes with its canvas";
    t.input.backReleased = true;
    t.frame();
    EXPECT_EQ(pressed, "A Close Lower ");
}

} // namespace
