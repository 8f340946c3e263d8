// The screens in windows from tall phones to wide monitors: every place fruit and bombs are
// thrown from is on screen; the HUD's items (with the double-score display and the ad banner)
// stay apart and inside the window, also while the score and the countdown pulse; the menu's
// title keeps clear of the settings buttons, the ending's title of the ad banner, a bonus banner
// is never seen cut by the top edge, and the menu's hint stays away while a services screen is
// up.

#include "app/Session.h"
#include "content/play_ui.h"
#include "effects/LabelMover.h"
#include "engine/camera.h"
#include "engine/render.h"
#include "engine/render_frame.h"
#include "engine/ui.h"
#include "spawn/fruitBehave.h"
#include "spawn/fruitSpawner.h"
#include "state/names.h"
#include "support/SessionDriver.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

struct WindowSize {
    int w, h;
};

constexpr WindowSize kSizes[] = {{640, 480},  {1024, 768},  {1280, 720},
                                 {720, 1280}, {1080, 2400}, {2560, 1080}};

// Fruit start from here; below it a fruit has been missed and is falling away.
constexpr float kLaunchHeight = -6.0f;

std::string label(WindowSize s) {
    return std::to_string(s.w) + "x" + std::to_string(s.h);
}

std::unique_ptr<app::Session> sceneIn(int scene, WindowSize s, uint64_t seed = 5) {
    app::SessionDesc d;
    d.scene = scene;
    d.seed = seed;
    d.width = s.w;
    d.height = s.h;
    return std::make_unique<app::Session>(std::move(d));
}

std::unique_ptr<app::Session> classicIn(WindowSize s, uint64_t seed = 5) {
    return sceneIn(1, s, seed);
}

mv::PixelRect rectOf(app::Session& s, std::string_view name) {
    mv::GameObject* o = drive::named(s, name);
    auto* e = o ? o->getComponent<mv::UiElement>() : nullptr;
    return e ? e->screenRect() : mv::PixelRect{-1e6f, -1e6f, 0.0f, 0.0f};
}

bool overlaps(const mv::PixelRect& a, const mv::PixelRect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

bool inside(const mv::PixelRect& r, WindowSize s) {
    return r.x >= 0.0f && r.y >= 0.0f && r.x + r.w <= static_cast<float>(s.w) &&
           r.y + r.h <= static_cast<float>(s.h);
}

TEST(WindowShapes, EveryLaunchPlaceAndEveryThrownFruitIsInView) {
    for (WindowSize size : kSizes) {
        SCOPED_TRACE(label(size));
        auto s = classicIn(size);
        mv::Camera* cam = s->world().mainCamera();
        ASSERT_NE(cam, nullptr);
        // The band's edges, with room for the fruit's own size, at the launch height and higher.
        const float edge = kLaunchHalfWidth + kLaunchMargin;
        for (float x : {-edge, edge})
            for (float y : {-6.0f, 0.0f, 4.0f}) {
                glm::vec3 p = cam->worldToScreen({x, y, 20.0f});
                EXPECT_GE(p.x, -0.5f) << "x " << x;
                EXPECT_LE(p.x, static_cast<float>(size.w) + 0.5f) << "x " << x;
            }
        // A 16:9 or wider window keeps the phone framing: ten world units from bottom to top.
        if (size.w * 9 >= size.h * 16) {
            EXPECT_FLOAT_EQ(cam->viewHalfHeight(), 5.0f);
        }

        // The real launchers, left to throw: every regular fruit and bomb, while it is above the
        // launch height (below it, it has been missed and falls away), is inside the window from
        // left to right. (The double-score fruit flies in from beyond the side edges by design.)
        int seen = 0;
        for (int frame = 0; frame < 20 * drive::kFps; ++frame) {
            s->frame();
            s->world().forEachObject([&](mv::GameObject& o) {
                auto* b = o.getComponent<fruitBehave>();
                if (!b || !o.activeInHierarchy() || o.tag == tags::kDoubleScore) return;
                glm::vec3 p = cam->worldToScreen(o.transform().position());
                if (p.y < 0.0f || o.transform().position().y < kLaunchHeight) return;
                ++seen;
                ASSERT_GE(p.x, 0.0f) << o.name;
                ASSERT_LE(p.x, static_cast<float>(size.w)) << o.name;
            });
        }
        EXPECT_GT(seen, 0) << "nothing was thrown";
    }
}

TEST(WindowShapes, HudItemsStayApartAndInsideTheWindow) {
    for (WindowSize size : kSizes) {
        SCOPED_TRACE(label(size));
        auto s = classicIn(size);
        s->frame();
        // The double-score display, with its banner at rest where its mover stops it.
        mv::GameObject* display = drive::named(*s, "doubleCanvas");
        ASSERT_NE(display, nullptr);
        display->setActive(true);
        mv::GameObject* banner = drive::named(*s, "doubleBanner");
        ASSERT_NE(banner, nullptr);
        glm::vec3 at = banner->transform().localPosition();
        banner->transform().setLocalPosition({at.x, LabelMover::stopLine(size.w, size.h), at.z});

        struct Item {
            std::string name;
            mv::PixelRect rect;
        };
        std::vector<Item> items;
        for (const char* name : {"scoreFruit", "ScoreText", "health1", "health2", "health3",
                                 "pauseButton", "doubleBanner", "doubleTotal"}) {
            mv::GameObject* o = drive::named(*s, name);
            ASSERT_NE(o, nullptr) << name;
            auto* e = o->getComponent<mv::UiElement>();
            ASSERT_NE(e, nullptr) << name;
            items.push_back({name, e->screenRect()});
        }
        for (const Item& i : items)
            EXPECT_TRUE(inside(i.rect, size)) << i.name << " leaves the window";
        // The stars of a double-score payout burst by the score, as they do at 16:9.
        mv::GameObject* stars = drive::named(*s, "starrs");
        ASSERT_NE(stars, nullptr);
        glm::vec3 starsAt = s->world().mainCamera()->worldToScreen(stars->transform().position());
        const mv::PixelRect& badge = items[0].rect;
        const float u = mv::canvasUnitPx(size.w, size.h);
        EXPECT_NEAR(starsAt.x, badge.x + badge.w * 0.5f, 200.0f * u);
        EXPECT_NEAR(starsAt.y, badge.y + badge.h * 0.5f, 60.0f * u);
        if (size.w == 1280 && size.h == 720) {
            EXPECT_NEAR(stars->transform().position().x, -6.0f, 0.02f);
            EXPECT_NEAR(stars->transform().position().y, 3.6f, 0.02f);
        }
        // The ad banner, shown over the HUD on the pause and results screens, may cover only
        // the double-score display, which is off on those screens.
        mv::PixelRect ad = mv::bannerRect(size.w, size.h);
        EXPECT_TRUE(inside(ad, size));
        for (size_t a = 0; a < items.size(); ++a) {
            for (size_t b = a + 1; b < items.size(); ++b)
                EXPECT_FALSE(overlaps(items[a].rect, items[b].rect))
                    << items[a].name << " and " << items[b].name;
            if (items[a].name.rfind("double", 0) != 0) {
                EXPECT_FALSE(overlaps(items[a].rect, ad)) << items[a].name << " and the ad banner";
            }
        }
    }
}

TEST(WindowShapes, TheScoreAndTheCountdownPulseInsideTheWindowAndClearOfTheBadge) {
    for (WindowSize size : kSizes) {
        SCOPED_TRACE(label(size));
        auto s = sceneIn(2, size);
        s->frame();
        for (const char* name : {"ScoreText", "timeText"}) {
            mv::GameObject* o = drive::named(*s, name);
            ASSERT_NE(o, nullptr) << name;
            auto* pulse = o->getComponent<mv::Animator>();
            ASSERT_NE(pulse, nullptr) << name;
            pulse->setTrigger(name == std::string("ScoreText") ? "once" : "timeAnim");
        }
        float grew = 0.0f;
        for (int f = 0; f < 40; ++f) {
            s->frame();
            const mv::PixelRect score = rectOf(*s, "ScoreText"), clock = rectOf(*s, "timeText");
            grew = std::max(grew, drive::named(*s, "ScoreText")->transform().localScale().x);
            EXPECT_FALSE(overlaps(score, rectOf(*s, "scoreFruit"))) << "frame " << f;
            EXPECT_TRUE(inside(score, size)) << "frame " << f;
            EXPECT_TRUE(inside(clock, size)) << "frame " << f;
        }
        EXPECT_GT(grew, 1.2f) << "the score pulsed";
    }
}

TEST(WindowShapes, TheMenuTitleKeepsClearOfTheSettingsButtons) {
    for (WindowSize size : kSizes) {
        SCOPED_TRACE(label(size));
        auto s = sceneIn(0, size);
        s->run(60);
        const mv::PixelRect title = rectOf(*s, "title");
        EXPECT_TRUE(inside(title, size));
        for (const char* b : {"musicButton", "VibrateButton", "Leaderboards", "Achievements"}) {
            const mv::PixelRect r = rectOf(*s, b);
            EXPECT_TRUE(inside(r, size)) << b;
            EXPECT_FALSE(overlaps(title, r)) << "the title and " << b;
        }
    }
}

TEST(WindowShapes, TheEndingsTitleStandsClearOfTheAdBanner) {
    for (WindowSize size : kSizes) {
        SCOPED_TRACE(label(size));
        auto s = classicIn(size);
        s->frame();
        drive::named(*s, "overCanvas")->setActive(true);
        drive::named(*s, "overLable")->setActive(true);
        s->run(30); // past their pop-in
        mv::PixelRect ad = mv::bannerRect(size.w, size.h);
        // A margin of a tenth of the banner's height, so that the two never read as touching.
        ad.y -= 0.1f * ad.h;
        for (const char* name : {"overTitle", "overText"}) {
            const mv::PixelRect r = rectOf(*s, name);
            EXPECT_TRUE(inside(r, size)) << name;
            EXPECT_FALSE(overlaps(r, ad)) << name << " and the ad banner";
        }
    }
}

// Switched on, a banner's label slides in, rests and rises away; whenever any of it is seen it
// is whole inside the window.
TEST(WindowShapes, ABonusBannerIsNeverSeenCutByTheTopEdge) {
    for (WindowSize size : kSizes) {
        SCOPED_TRACE(label(size));
        auto s = sceneIn(2, size);
        s->frame();
        mv::GameObject* banner = drive::named(*s, "freezyCanvas");
        ASSERT_NE(banner, nullptr);
        banner->setActive(true);
        auto* text = banner->transform().child(0)->getComponent<mv::UiElement>();
        ASSERT_NE(text, nullptr);
        int whole = 0, cut = 0;
        for (int f = 0; f < 11 * drive::kFps; ++f) {
            s->frame();
            if (text->color.a <= 0.0f) continue;
            const bool in = inside(text->screenRect(), size);
            whole += in && text->color.a >= 1.0f;
            if (!in) {
                ++cut;
                ADD_FAILURE() << "frame " << f << ": seen at opacity " << text->color.a
                              << " past the top edge";
                break;
            }
        }
        EXPECT_GT(whole, drive::kFps) << "it rests, fully there, for a while";
        EXPECT_EQ(cut, 0);
    }
}

TEST(WindowShapes, TheMenuHintStaysAwayWhileAServicesScreenIsUp) {
    for (WindowSize size : {WindowSize{1280, 720}, WindowSize{720, 1280}}) {
        SCOPED_TRACE(label(size));
        auto s = sceneIn(0, size);
        s->run(30);
        ASSERT_TRUE(drive::tap(*s, "Achievements"));
        mv::GameObject* hand = drive::named(*s, "Hand");
        ASSERT_NE(hand, nullptr);
        // Through the hint's timers (it would show every five seconds), and a touch on the
        // screen, which shows it too over the menu itself.
        for (int f = 0; f < 7 * drive::kFps; ++f) {
            if (f == 3 * drive::kFps) s->press(100.0f, 100.0f);
            if (f == 3 * drive::kFps + 2) s->release(100.0f, 100.0f);
            s->frame();
            ASSERT_FALSE(hand->activeInHierarchy()) << "frame " << f;
        }
        ASSERT_TRUE(drive::tap(*s, "Close"));
        bool shown = false;
        for (int f = 0; f < 6 * drive::kFps && !shown; ++f) {
            s->frame();
            shown = hand->activeInHierarchy();
        }
        EXPECT_TRUE(shown) << "back over the menu, the hint comes again";
    }
}

TEST(WindowShapes, TheReplayTagIsLargeAndClearOfTheHud) {
    for (WindowSize size : kSizes) {
        SCOPED_TRACE(label(size));
        auto s = sceneIn(2, size);
        content::showReplayTag(s->world());
        s->frame();
        mv::GameObject* tag = drive::named(*s, "replayTagText");
        ASSERT_NE(tag, nullptr);
        // About the size of the HUD's own numbers: 56 pixels high at 1280 x 720.
        const float letters = tag->getComponent<mv::UiText>()->fontSize;
        const float clock = drive::named(*s, "timeText")->getComponent<mv::UiText>()->fontSize;
        EXPECT_GE(letters, 0.85f * clock);
        if (size.w == 1280 && size.h == 720) {
            EXPECT_GE(letters * mv::canvasUnitPx(size.w, size.h), 54.0f);
        }
        for (const char* part : {"replayTagPanel", "replayTagText", "replayTagLight"}) {
            const mv::PixelRect r = rectOf(*s, part);
            EXPECT_TRUE(inside(r, size)) << part;
            for (const char* hud : {"scoreFruit", "ScoreText", "timeText", "pauseButton"})
                EXPECT_FALSE(overlaps(r, rectOf(*s, hud))) << part << " and " << hud;
        }
    }
}

} // namespace
