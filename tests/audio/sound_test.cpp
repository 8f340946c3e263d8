// Sound as the player hears it: one-shot effects through the shared player, the music switch on
// a scene's background loop, and the volume curves of the start sound and the background music.

#include "app/Session.h"
#include "art/sound_bank.h"
#include "audio/clipManager.h"
#include "audio/musicManager.h"
#include "audio/soundManager.h"
#include "backends/local/recording_audio.h"
#include "engine/audio.h"
#include "state/globalValue.h"
#include "support/SessionDriver.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

namespace {

// A scene with the shared effects player, as every play scene has.
struct Effects : ::testing::Test {
    AudibleWorld t;
    const mv::AudioClip* chime = nullptr;

    void SetUp() override {
        chime = t.clip("chime", 2.0f);
        t.w().build([&] { t.w().createObject("soundManager")->addComponent<soundManager>(); });
        t.frame();
    }
};

TEST_F(Effects, TheVolumeIsTakenWhenTheEffectIsAskedFor) {
    struct Case {
        bool musicAtCall;
        float heardAt; // volume of the effect from its start to its end
    };
    for (Case c : {Case{false, 0.0f}, Case{true, 1.0f}}) {
        SCOPED_TRACE(c.musicAtCall ? "music on at the call" : "music off at the call");
        globalValue::isMusic = c.musicAtCall;
        size_t before = t.audio.voices.size();
        soundManager::soundFX(chime);
        ASSERT_EQ(t.audio.voices.size(), before + 1) << "played, not skipped";
        const size_t voice = before;
        t.frames(30);
        globalValue::isMusic = !c.musicAtCall; // flipped while it plays
        for (int i = 0; i < 80; ++i) {
            t.frame();
            const TrackingAudio::Voice& v = t.audio.voices[voice];
            ASSERT_TRUE(v.sounding(t.audio.now));
            ASSERT_FLOAT_EQ(v.volume, c.heardAt) << "at " << t.audio.now << " s";
        }
    }
}

TEST_F(Effects, EffectsOverlapOnTheOneSource) {
    soundManager::soundFX(chime);
    t.frames(20);
    soundManager::soundFX(chime);
    t.frame();
    auto voices = t.audio.of("chime");
    ASSERT_EQ(voices.size(), 2u);
    EXPECT_TRUE(voices[0]->audible(t.audio.now)) << "the second does not cut the first short";
    EXPECT_TRUE(voices[1]->audible(t.audio.now));
}

TEST(EffectsAcrossScenes, EachSceneLoadHandsTheEffectsToItsOwnPlayer) {
    app::Session s([] {
        app::SessionDesc d;
        d.scene = 1;
        return d;
    }());
    s.frame();
    const mv::AudioClip* combo = s.world().clip(mv::clips::kCombo);
    s.world().loadScene(1);
    s.frame(); // the old scene and its player are gone; the new player runs in the next frame
    size_t before = s.audio().records()->size();
    soundManager::soundFX(combo);
    EXPECT_EQ(s.audio().records()->size(), before) << "no player in this scene yet";
    s.frame();
    soundManager::soundFX(combo);
    ASSERT_EQ(s.audio().records()->size(), before + 1);
    EXPECT_EQ(s.audio().records()->back().clip, mv::clips::kCombo);
    EXPECT_FLOAT_EQ(s.audio().records()->back().volume, 1.0f);
}

// The background loop of a play scene follows the switch every frame.
TEST(Music, TheSceneLoopIsSilentExactlyWhileTheMusicIsOff) {
    auto audio = std::make_unique<TrackingAudio>();
    TrackingAudio* out = audio.get();
    app::SessionDesc d;
    d.scene = 1;
    d.audio = std::move(audio);
    app::Session s(std::move(d));
    s.frame();
    auto loops = out->of(mv::clips::kMusic);
    ASSERT_EQ(loops.size(), 1u);
    const size_t loop = static_cast<size_t>(loops[0] - out->voices.data());
    EXPECT_TRUE(out->voices[loop].audible(out->now));
    globalValue::isMusic = false;
    s.frame();
    EXPECT_FALSE(out->voices[loop].audible(out->now));
    EXPECT_TRUE(out->voices[loop].sounding(out->now)) << "muted, not stopped";
    drive::seconds(s, 1.0);
    globalValue::isMusic = true;
    s.frame();
    EXPECT_FLOAT_EQ(out->voices[loop].volume, 1.0f);
}

// A window's session starts before its sounds are made (SessionDesc::clipsLater): the menu runs
// silent, then its music begins, once, when the clips are given.
TEST(Music, AMenuMadeBeforeItsClipsBeginsItsMusicWhenTheyCome) {
    auto audio = std::make_unique<TrackingAudio>();
    TrackingAudio* out = audio.get();
    app::SessionDesc d;
    d.scene = 0;
    d.audio = std::move(audio);
    d.clipsLater = true;
    app::Session s(std::move(d));
    drive::seconds(s, 0.5);
    EXPECT_TRUE(out->voices.empty());
    const mv::AudioClip* music = s.world().clip(mv::clips::kMusic);
    ASSERT_NE(music, nullptr);
    EXPECT_FALSE(music->loaded);

    s.addClips();
    s.addClips(); // a second call adds nothing
    EXPECT_TRUE(music->loaded);
    EXPECT_EQ(s.world().clip(mv::clips::kMusic), music) << "the same clip, now with its sound";
    drive::seconds(s, 0.5);
    auto loops = out->of(mv::clips::kMusic);
    ASSERT_EQ(loops.size(), 1u);
    EXPECT_TRUE(loops[0]->loop);
    EXPECT_TRUE(loops[0]->audible(out->now));
}

// An output that only records what is played (the headless runs') is given every clip by its
// name and its synthesised length, with no samples: none are made for it. One that sounds them
// gets them whole.
TEST(ClipBank, AnOutputThatOnlyRecordsGetsTheLengthsButNotTheSamples) {
    const std::vector<mv::ClipData>& bank = app::Session::clipBank();
    for (bool recordsOnly : {true, false}) {
        SCOPED_TRACE(recordsOnly ? "records only" : "sounds its clips");
        auto audio = std::make_unique<TrackingAudio>();
        audio->recordsOnly = recordsOnly;
        TrackingAudio* out = audio.get();
        app::SessionDesc d;
        d.scene = 0;
        d.audio = std::move(audio);
        app::Session s(std::move(d));
        ASSERT_EQ(out->clips().size(), bank.size());
        for (std::size_t i = 0; i < bank.size(); ++i) {
            const TrackingAudio::ClipInfo& got = out->clips()[i];
            EXPECT_EQ(got.name, bank[i].name);
            EXPECT_EQ(got.length, bank[i].length()) << got.name;
            EXPECT_EQ(got.samplesGiven, recordsOnly ? 0 : bank[i].samples.size()) << got.name;
            EXPECT_EQ(s.world().clip(got.name)->length, bank[i].length()) << got.name;
        }
    }
    // A headless session's own output records only; one that renders its mix needs the sound.
    EXPECT_FALSE(mv::makeRecordingAudio()->soundsClips());
    EXPECT_TRUE(mv::makeRecordingAudio(std::make_shared<mv::RenderedMix>())->soundsClips());
}

// With the music off, no scene load lets its background loop through, not even for the frame
// before the loop's music switch first runs.
TEST(Music, WithTheMusicOffASceneLoadIsSilentFromItsFirstSample) {
    auto audio = std::make_unique<TrackingAudio>();
    TrackingAudio* out = audio.get();
    app::SessionDesc d;
    d.scene = 0;
    d.audio = std::move(audio);
    app::Session s(std::move(d));
    s.frame();
    globalValue::isMusic = false;
    for (int scene : {1, 2, 3, 0, 1}) {
        SCOPED_TRACE(scene);
        const size_t before = out->voices.size();
        s.world().loadScene(scene);
        s.frame();
        // The menu switches its music on half a second after it opens.
        if (scene == 0) drive::seconds(s, 0.55);
        auto loops = out->of(mv::clips::kMusic);
        ASSERT_GT(out->voices.size(), before);
        EXPECT_FLOAT_EQ(loops.back()->volume, 0.0f);
        for (size_t i = before; i < out->voices.size(); ++i)
            if (out->voices[i].clip == mv::clips::kMusic) {
                EXPECT_FLOAT_EQ(out->records()->at(i).volume, 0.0f) << "started audible";
            }
        drive::seconds(s, 0.5);
    }
    globalValue::isMusic = true;
    s.frame();
    EXPECT_FLOAT_EQ(out->of(mv::clips::kMusic).back()->volume, 1.0f);
}

// The volume curves of the named sound objects. Each row runs one object that plays its clip
// from the moment it is enabled, with the music switched off over [offFrom, offTo) seconds.
struct Curve {
    const char* name;
    float clipSeconds;
    bool loop;
    float sceneVolume; // the source's volume as the scene sets it
    double offFrom, offTo;
    struct Sample {
        double at; // realtime seconds
        float volume;
    };
    std::vector<Sample> heard; // volume of the sound at that time; -1: the clip has ended
    const char* story;
};

void PrintTo(const Curve& c, std::ostream* os) {
    *os << c.name << ": " << c.story;
}

class VolumeCurve : public ::testing::TestWithParam<Curve> {};

TEST_P(VolumeCurve, FollowsTheMusicSwitchAndTheClock) {
    const Curve& c = GetParam();
    AudibleWorld t;
    const mv::AudioClip* clip = t.clip("clip", c.clipSeconds);
    t.w().build([&] {
        mv::GameObject* o = t.w().createObject(c.name);
        auto* src = o->addComponent<mv::AudioSource>();
        src->setClip(clip);
        src->loop = c.loop;
        src->playOnAwake = true;
        src->setVolume(c.sceneVolume);
        o->addComponent<clipManager>();
    });
    ASSERT_EQ(t.audio.voices.size(), 1u) << "plays from the moment it is enabled";
    const TrackingAudio::Voice& v = t.audio.voices[0];
    for (const Curve::Sample& s : c.heard) {
        while (t.w().realtime() < s.at - 1e-9) {
            globalValue::isMusic =
                !(t.w().realtime() >= c.offFrom - 1e-9 && t.w().realtime() < c.offTo - 1e-9);
            t.frame();
        }
        if (s.volume < 0.0f) {
            EXPECT_FALSE(v.sounding(t.audio.now)) << "at " << s.at << " s";
        } else {
            EXPECT_TRUE(v.sounding(t.audio.now)) << "at " << s.at << " s";
            EXPECT_NEAR(v.volume, s.volume, 0.02f) << "at " << s.at << " s";
        }
    }
}

const double kNever = 1e9;

INSTANTIATE_TEST_SUITE_P(
    Sounds, VolumeCurve,
    ::testing::Values(
        Curve{"startSound",
              4.0f,
              false,
              1.0f,
              kNever,
              kNever,
              {{0.5, 1.0f}, {2.9, 1.0f}, {3.25, 0.75f}, {3.5, 0.5f}, {3.9, 0.1f}, {4.5, -1.0f}},
              "full until a second is left, then a straight fade"},
        Curve{"startSound",
              4.0f,
              false,
              1.0f,
              1.0,
              3.0,
              {{0.9, 1.0f}, {1.05, 0.0f}, {2.9, 0.0f}, {3.05, 1.0f}, {3.95, 1.0f}, {4.1, -1.0f}},
              "the count stands while muted, so the clip ends before its fade"},
        Curve{"startSound",
              0.5f,
              false,
              1.0f,
              kNever,
              kNever,
              {{0.05, 0.45f}, {0.25, 0.25f}, {0.45, 0.05f}},
              "a clip shorter than a second starts below full volume"},
        Curve{"BGPlay",
              16.0f,
              true,
              1.0f,
              2.0,
              3.0,
              {{0.02, 0.0f},
               {1.0, 0.15f},
               {2.0, 0.3f},
               {2.02, 0.0f},
               {2.9, 0.0f},
               {3.02, 0.3f},
               {4.0, 0.45f},
               {5.0, 0.5f},
               {12.0, 0.5f}},
              "rises 0.15 a second to half volume; muted at once, resumes where it was"},
        Curve{"Ambience",
              16.0f,
              true,
              0.7f,
              1.0,
              2.0,
              {{0.5, 0.7f}, {1.5, 0.7f}, {3.0, 0.7f}},
              "any other name: the volume is left as the scene set it"}),
    [](const ::testing::TestParamInfo<Curve>& i) {
        return std::string(i.param.name) + "_" + std::to_string(i.index);
    });

} // namespace
