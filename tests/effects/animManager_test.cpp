// Combo labels pop up, hold, then rise and fade; the countdown's "60seconds" and
// "120seconds" labels reveal their child instead; every such sprite goes 7 s after its first
// frame.

#include "content/content.h"
#include "effects/animManager.h"
#include "engine/render.h"
#include "state/names.h"
#include "support/ClassicGame.h"
#include "support/TestWorld.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

TEST(animManager, AGoodJobLabelPopsHoldsThenRisesAndFades) {
    ClassicGame g;
    g.begin();
    g.strokeThrough({{0, 3}});
    mv::GameObject* label = g.world().find(names::kGoodJobClone);
    ASSERT_NE(label, nullptr);
    mv::GameObject* text = label->transform().child(0);
    auto* anim = text->getComponent<animManager>();
    auto* sprite = text->getComponent<mv::SpriteRenderer>();
    ASSERT_NE(anim, nullptr);
    const double born = g.now();
    // Readable on the frame it is made: four fifths of its full size.
    EXPECT_FLOAT_EQ(text->transform().localScale().x, 0.8f * animManager::kFullScale);
    g.lift();
    // Where it rests once placed (its first frame keeps it clear of the HUD).
    const glm::vec3 at = text->transform().position();

    // It swells past its full size and settles on it within a quarter of a second.
    float peak = 0.0f;
    while (g.now() < born + 0.3) {
        g.runFor(1.0 / 60.0);
        peak = std::max(peak, anim->scale());
        EXPECT_FLOAT_EQ(text->transform().localScale().x, anim->scale());
    }
    EXPECT_NEAR(peak, animManager::kPopPeak * animManager::kFullScale, 0.03f);
    EXPECT_FLOAT_EQ(anim->scale(), animManager::kFullScale);
    // Holding still, fully opaque, until 1.5 s.
    g.runTo(born + 1.4);
    EXPECT_EQ(text->transform().position(), at);
    EXPECT_EQ(sprite->color.a, 1.0f);

    // Then up a world unit a second (moveSpeed 2) while fading half its opacity a second.
    g.runTo(born + 2.5);
    EXPECT_NEAR(text->transform().position().y - at.y, 1.0f, 0.05f);
    EXPECT_EQ(text->transform().position().x, at.x);
    EXPECT_NEAR(sprite->color.a, 0.5f, 0.03f);
    EXPECT_FLOAT_EQ(sprite->color.a, anim->opacity());

    // The controller takes the label away at 3 s.
    g.runTo(born + 3.0 + ClassicGame::kFrames2);
    EXPECT_EQ(g.world().find(names::kGoodJobClone), nullptr);
}

// A sprite with animManager, as a scene would make it, with a hidden child.
struct Sprite {
    TestWorld t{content::registry(), 1};
    mv::Ref<mv::GameObject> o;
    mv::Ref<mv::GameObject> kid;
    explicit Sprite(const char* name) {
        t.w().build([&] {
            mv::GameObject* s = content::object(t.w(), name, {1.0f, 2.0f, 3.0f});
            s->addComponent<mv::SpriteRenderer>()->shape = mv::SpriteShape::Text;
            s->addComponent<animManager>()->moveSpeed = 4.0f;
            mv::GameObject* c = content::child(*s, "reveal", {0.5f, 0.5f, 0.0f});
            c->setActive(false);
            o = mv::Ref<mv::GameObject>(s);
            kid = mv::Ref<mv::GameObject>(c);
        });
    }
    float alpha() { return o->getComponent<mv::SpriteRenderer>()->color.a; }
};

TEST(animManager, TheCountdownLabelsShowTheirChildInsteadOfRising) {
    for (const char* name : {names::kSixtySeconds, names::kHundredTwentySeconds}) {
        SCOPED_TRACE(name);
        Sprite s(name);
        s.t.frame(); // first frame: the clock of its 7 s starts
        s.t.frames(3 * 60 + 20);
        EXPECT_FALSE(s.kid->activeSelf()) << "1.5 s hold, then 2 s";
        s.t.frames(20);
        ASSERT_TRUE(s.kid->activeSelf());
        EXPECT_EQ(s.kid->transform().position(), glm::vec3(0.0f, 0.0f, 40.0f));
        EXPECT_EQ(s.o->transform().position(), glm::vec3(1.0f, 2.0f, 3.0f));
        EXPECT_EQ(s.alpha(), 1.0f);
        s.t.frames(3 * 60 + 20);
        EXPECT_FALSE(s.o) << "gone 7 s after its first frame";
    }
}

TEST(animManager, AnyOtherSpriteRisesAndFadesToNothingAndIsGoneAfterSevenSeconds) {
    Sprite s("label");
    s.t.frame();
    s.t.frames(90 + 2);
    const float y0 = s.o->transform().position().y;
    s.t.frames(60);
    EXPECT_NEAR(s.o->transform().position().y - y0, 2.0f, 0.1f) << "moveSpeed 4: 2 units a second";
    // 2 s of fading empties it; later it stays at nothing, never negative.
    s.t.frames(2 * 60);
    EXPECT_EQ(s.alpha(), 0.0f);
    EXPECT_LT(s.o->getComponent<animManager>()->opacity(), 0.0f);
    EXPECT_FALSE(s.kid->activeSelf());
    s.t.frames(7 * 60 - 1 - 92 - 180 - 2);
    ASSERT_TRUE(s.o);
    s.t.frames(4);
    EXPECT_FALSE(s.o);
}

TEST(animManager, TheHoldRunsOnRealTimeButNothingMovesWhilePaused) {
    Sprite s("label");
    s.t.frame();
    s.t.w().setTimeScale(0.0f);
    s.t.frames(2 * 60);
    EXPECT_EQ(s.o->getComponent<animManager>()->scale(), 0.0f) << "growth waits for the game";
    EXPECT_EQ(s.o->transform().position().y, 2.0f);
    s.t.w().setTimeScale(1.0f);
    s.t.frames(30);
    // The hold is over, so it rises at once, while it grows.
    EXPECT_GT(s.o->transform().position().y, 2.0f + 0.5f);
    EXPECT_LT(s.o->getComponent<animManager>()->scale(), animManager::kFullScale);
}

} // namespace
