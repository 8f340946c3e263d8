#pragma once
// Audio clips and sources. A source plays its own clip (looping or not) and any number of
// one-shots over it; one-shots sound at source volume x their volume scale.

#include "engine/audio_backend.h"
#include "engine/object.h"

#include <string>
#include <vector>

namespace mv {

struct AudioClip {
    std::string name;
    float length = 0.0f; // seconds
    ClipHandle handle = -1;
};

class AudioSource final : public Component {
  public:
    bool loop = false;
    bool playOnAwake = false; // plays its clip whenever it is enabled

    const AudioClip* clip() const { return clip_; }
    // Changing the clip stops what the source was playing of its own clip.
    void setClip(const AudioClip* c);
    float volume() const { return volume_; }
    void setVolume(float v); // clamped to 0..1
    void play();
    void pause();
    void stop();
    bool isPlaying() const;
    void playOneShot(const AudioClip* oneShot, float volumeScale = 1.0f);

    void onEnable() override;
    void onDisable() override;

  private:
    struct Voice {
        VoiceHandle handle = -1;
        float scale = 1.0f;
        double endsAt = 0.0; // realtime
    };
    const AudioClip* clip_ = nullptr;
    float volume_ = 1.0f;
    VoiceHandle main_ = -1;
    const AudioClip* mainClip_ = nullptr;
    double mainStarted_ = 0.0, mainPausedAt_ = -1.0;
    std::vector<Voice> oneShots_;
    void prune();
};

} // namespace mv
