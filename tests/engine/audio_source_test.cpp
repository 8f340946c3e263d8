// Where a source's sounds sit in the stereo field: by the screen x of its object through the
// main camera, taken as each sound starts.

#include "engine/audio.h"
#include "engine/audio_mix.h"
#include "engine/camera.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

namespace {

TEST(AudioSourcePan, FollowsTheScreenXOfItsObjectAsEachSoundStarts) {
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
}

} // namespace
