// Where a source's sounds sit in the stereo field: by the screen x of its object through the
// main camera, as each sound starts and while it plays.

#include "engine/audio.h"
#include "engine/audio_mix.h"
#include "engine/camera.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

namespace {

TEST(AudioSourcePan, FollowsTheScreenXOfItsObjectAsItStartsAndWhileItPlays) {
    AudibleWorld t;
    const mv::AudioClip* clip = t.clip("knock", 0.5f);
    t.frame();
    mv::Camera* cam = t.w().mainCamera();
    ASSERT_NE(cam, nullptr);
    const float edge = cam->halfWidth();
    mv::AudioSource* src = nullptr;
    mv::GameObject* o = nullptr;
    t.w().build([&] {
        o = t.w().createObject("maker");
        src = o->addComponent<mv::AudioSource>();
        src->setClip(clip);
    });
    t.frame();

    struct Case {
        float x;   // world x of the object, camera at 0
        float pan; // heard at
    };
    for (Case c : {Case{-edge, -mv::kPanWidth}, Case{0.0f, 0.0f},
                   Case{0.5f * edge, 0.5f * mv::kPanWidth}, Case{3.0f * edge, mv::kPanWidth}}) {
        SCOPED_TRACE(c.x);
        o->transform().setPosition({c.x, 1.0f, 0.0f});
        src->playOneShot(clip);
        EXPECT_NEAR(t.audio.voices.back().pan, c.pan, 1e-4f) << "one-shot";
        src->play();
        EXPECT_NEAR(t.audio.voices.back().pan, c.pan, 1e-4f) << "its own clip";
    }

    // The camera moved right: the same object now sits left of centre.
    cam->gameObject().transform().setPosition({0.5f * edge, 0.0f, -10.0f});
    o->transform().setPosition({0.0f, 0.0f, 0.0f});
    src->playOneShot(clip);
    EXPECT_NEAR(t.audio.voices.back().pan, -0.5f * mv::kPanWidth, 1e-4f);

    // What is playing follows its object across the screen, the loop and the one-shot alike.
    src->loop = true;
    src->play();
    src->playOneShot(clip);
    const std::size_t looping = t.audio.voices.size() - 2, once = looping + 1;
    o->transform().setPosition({1.5f * edge, 0.0f, 0.0f}); // the right edge of the view
    t.frame();
    EXPECT_NEAR(t.audio.voices[looping].pan, mv::kPanWidth, 1e-4f);
    EXPECT_NEAR(t.audio.voices[once].pan, mv::kPanWidth, 1e-4f);
    t.frames(40); // the one-shot has ended; the loop still follows
    o->transform().setPosition({0.5f * edge, 0.0f, 0.0f});
    t.frame();
    EXPECT_NEAR(t.audio.voices[looping].pan, 0.0f, 1e-4f);
    EXPECT_NEAR(t.audio.voices[once].pan, mv::kPanWidth, 1e-4f) << "an ended sound is let be";
}

// A clip known only by name plays as silence; a loop started on it begins when the sound comes,
// at the same clip address, and a one-shot played before then is not heard late.
TEST(AudioSourceLateClip, ALoopBeginsWhenItsClipComesAndAnEarlyOneShotStaysSilent) {
    AudibleWorld t;
    const mv::AudioClip* tune = t.w().declareClip("tune");
    const mv::AudioClip* knock = t.w().declareClip("knock");
    EXPECT_EQ(t.w().declareClip("tune"), tune);
    mv::AudioSource* src = nullptr;
    t.w().build([&] {
        mv::GameObject* o = t.w().createObject("music");
        src = o->addComponent<mv::AudioSource>();
        src->setClip(tune);
        src->loop = true;
        src->playOnAwake = true;
    });
    t.frame();
    src->playOneShot(knock);
    t.frames(3);
    EXPECT_TRUE(t.audio.voices.empty());
    EXPECT_TRUE(src->isPlaying()) << "a loop counts as playing while it waits";

    EXPECT_EQ(t.clip("tune", 2.0f), tune);
    EXPECT_EQ(t.clip("knock", 0.2f), knock);
    EXPECT_FLOAT_EQ(tune->length, 2.0f);
    t.frame();
    ASSERT_EQ(t.audio.of("tune").size(), 1u);
    EXPECT_TRUE(t.audio.of("tune")[0]->loop);
    t.frames(3);
    EXPECT_EQ(t.audio.of("tune").size(), 1u) << "started once";
    EXPECT_TRUE(t.audio.of("knock").empty());

    // Stopped before its clip came: it stays stopped.
    const mv::AudioClip* late = t.w().declareClip("late");
    src->setClip(late);
    src->play();
    src->stop();
    t.clip("late", 1.0f);
    t.frames(2);
    EXPECT_TRUE(t.audio.of("late").empty());
}

} // namespace
