// Banner labels: the Classic double-score banner slides in from the top edge, rests at the line
// its screen size calls for and rises away 6.5 s of real time later, pause or no pause, fading
// before it reaches the edge; in the timed modes banners that are on together stand side by
// side.

#include "content/content.h"
#include "effects/LabelMover.h"
#include "engine/ui.h"
#include "state/names.h"
#include "support/ClassicGame.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// One frame's step of the slide, in canvas units (half a world unit a second at 60 frames).
constexpr float kStep = 0.5f / 60.0f / mv::kCanvasUnit;

struct DoubleBanner {
    ClassicGame g;
    mv::GameObject* banner = nullptr;
    explicit DoubleBanner(glm::ivec2 screen = {1280, 720}) {
        g.world().setScreenSize(screen.x, screen.y);
        g.begin();
        banner = g.c->doubleCanvas.get();
    }
    glm::vec3 label() { return banner->transform().child(0)->transform().localPosition(); }
    // Cuts the double-score fruit in the middle of the screen: the banner comes on.
    void cutDouble() {
        const float w = static_cast<float>(g.world().screenWidth());
        const float h = static_cast<float>(g.world().screenHeight());
        g.cutAt({w * 0.5f, h * 0.5f}, paths::kDoubleFruit);
        ASSERT_TRUE(banner->activeInHierarchy());
    }
};

TEST(LabelMover, TheDoubleScoreBannerSlidesInRestsAndRisesAway) {
    DoubleBanner d;
    EXPECT_FALSE(d.banner->activeInHierarchy());
    d.cutDouble();
    const double on = d.g.now();
    // Placed whole at the top edge (its top on it), centred, fully seen, and on its way down.
    mv::GameObject* label = d.banner->transform().child(0);
    auto* text = label->getComponent<mv::UiElement>();
    const float top = LabelMover::topInside(*label);
    EXPECT_NEAR(top, LabelMover::kStartHeight - 0.5f * text->size.y, 1e-3f);
    EXPECT_EQ(d.label().x, 0.0f);
    EXPECT_LE(d.label().y, top);
    EXPECT_GT(d.label().y, top - 3.0f * kStep);
    EXPECT_EQ(text->color.a, 1.0f);

    d.g.runFor(0.5);
    const float midway = d.label().y;
    EXPECT_LT(midway, top - 15.0f);
    EXPECT_GT(midway, 321.0f);
    EXPECT_EQ(text->color.a, 1.0f);

    // From there to 321 takes about a second; then it rests on the line until 6.5 s after it
    // came on.
    d.g.runTo(on + 3.0);
    EXPECT_LE(d.label().y, 321.0f);
    EXPECT_GT(d.label().y, 321.0f - kStep - 1e-3f);
    const float rest = d.label().y;
    d.g.runTo(on + 6.4);
    EXPECT_FLOAT_EQ(d.label().y, rest);

    d.g.runTo(on + 6.9);
    EXPECT_GT(d.label().y, rest + 10.0f) << "rising again";
    EXPECT_EQ(d.label().x, 0.0f);
    EXPECT_LT(text->color.a, 1.0f) << "fading as it nears the edge";
    // Until the bonus ends and takes the banner away, it is never seen past the edge.
    while (d.banner->activeInHierarchy() && d.g.now() < on + 15.0) {
        if (text->color.a > 0.0f) {
            ASSERT_LT(d.label().y, top) << "seen with its top past the edge";
        }
        d.g.runFor(1.0 / 60.0);
    }
}

// Screen size (exact match, first wins) -> the line the label rests on.
struct StopCase {
    glm::ivec2 screen;
    float line;
};

TEST(LabelMover, TheRestingHeightFollowsTheScreenSize) {
    const StopCase cases[] = {
        {{800, 480}, 345.0f},   {{854, 480}, 321.0f},   {{1024, 600}, 337.0f},
        {{1920, 1080}, 321.0f}, {{2244, 1080}, 322.0f}, {{1136, 640}, 324.0f},
        {{480, 800}, 324.0f}, // portrait: not in the table
        {{1366, 768}, 324.0f},
    };
    for (const StopCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.screen.x << "x" << c.screen.y);
        DoubleBanner d(c.screen);
        d.cutDouble();
        d.g.runFor(3.5);
        EXPECT_LE(d.label().y, c.line);
        EXPECT_GT(d.label().y, c.line - kStep - 1e-3f);
    }
}

TEST(LabelMover, APauseHoldsTheSlideButNotTheWaitBeforeTheRise) {
    DoubleBanner d;
    d.cutDouble();
    d.g.runFor(0.5);
    d.g.ui()->pause();
    d.g.s.frame();
    const float held = d.label().y;
    ASSERT_GT(held, 330.0f) << "paused mid-slide";

    // Seven real seconds on the pause screen: nothing moves, but the 6.5 s have gone by.
    d.g.s.run(7 * 60);
    EXPECT_FLOAT_EQ(d.label().y, held);

    // Back in the game the label rises at once from where it stopped.
    d.g.ui()->Resume();
    d.g.runFor(0.3);
    EXPECT_GT(d.label().y, held);
    d.g.runFor(0.3);
    EXPECT_GT(d.label().y, held + 5.0f);
}

TEST(LabelMover, ABannerShownAgainStartsOverFromTheTop) {
    DoubleBanner d;
    d.cutDouble();
    d.g.runFor(0.5);
    d.banner->setActive(false);
    d.g.runFor(1.0);
    d.banner->setActive(true);
    d.g.s.frame();
    EXPECT_GT(d.label().y, LabelMover::topInside(*d.banner->transform().child(0)) - 3.0f * kStep);
    // One slide, at the normal speed: the same second covers the same distance as before.
    const float from = d.label().y;
    d.g.runFor(1.0);
    EXPECT_NEAR(from - d.label().y, 60.0f * kStep, 2.0f * kStep);
}

// The timed modes' banners, side by side in the order they are shown, as the timed controller
// lists them: switched on first, added to the list right after.
struct TimedBanners {
    TestWorld t{content::registry(), 2};
    BannerList labels;
    mv::GameObject* hud = nullptr;

    TimedBanners() {
        t.frame();
        hud = t.w().find("HUD");
    }
    mv::GameObject* make(const char* name) {
        mv::GameObject* banner = nullptr;
        t.w().build([&] {
            banner = content::child(*hud, name);
            content::child(*banner, std::string(name) + " label");
            banner->addComponent<LabelMover>()->labels = &labels;
            banner->setActive(false);
        });
        return banner;
    }
    void show(mv::GameObject* banner) {
        banner->setActive(true);
        labels.emplace_back(banner);
    }
    static float x(mv::GameObject* banner) {
        return banner->transform().child(0)->transform().localPosition().x;
    }
};

TEST(LabelMover, TimedBannersStandSideBySideInTheOrderShown) {
    TimedBanners b;
    mv::GameObject* freeze = b.make("freezyCanvas");
    mv::GameObject* frenzy = b.make("frenzyCanvas");
    mv::GameObject* dbl = b.make("doubleCanvas");
    b.show(freeze);
    b.show(frenzy);
    b.show(dbl);
    EXPECT_EQ(TimedBanners::x(freeze), 0.0f);
    EXPECT_EQ(TimedBanners::x(frenzy), LabelMover::kSideX);
    EXPECT_EQ(TimedBanners::x(dbl), -LabelMover::kSideX);
    for (mv::GameObject* banner : {freeze, frenzy, dbl})
        EXPECT_EQ(banner->transform().child(0)->transform().localPosition().y,
                  LabelMover::kStartHeight);

    // The first has gone and the one left stands at the side: the next takes the middle.
    freeze->setActive(false);
    dbl->setActive(false);
    b.labels = {mv::Ref<mv::GameObject>(frenzy)};
    b.show(freeze);
    EXPECT_EQ(TimedBanners::x(freeze), 0.0f);
    // With the one left in the middle, the next goes to the side.
    b.labels = {mv::Ref<mv::GameObject>(freeze)};
    b.show(dbl);
    EXPECT_EQ(TimedBanners::x(dbl), LabelMover::kSideX);
}

TEST(LabelMover, AFourthBannerKeepsItsPlace) {
    TimedBanners b;
    mv::GameObject* banners[] = {b.make("a"), b.make("b"), b.make("c"), b.make("d")};
    banners[3]->transform().child(0)->transform().setLocalPosition({55.0f, 300.0f, 0.0f});
    for (mv::GameObject* banner : banners)
        b.show(banner);
    EXPECT_EQ(banners[3]->transform().child(0)->transform().localPosition(),
              glm::vec3(55.0f, 300.0f, 0.0f));
}

TEST(LabelMover, InClassicEveryBannerIsCentred) {
    DoubleBanner d;
    // Even with other banners listed as on screen.
    BannerList others{mv::Ref<mv::GameObject>(d.g.c->overCanvas.get())};
    d.banner->getComponent<LabelMover>()->labels = &others;
    d.cutDouble();
    EXPECT_EQ(d.label().x, 0.0f);
}

} // namespace
