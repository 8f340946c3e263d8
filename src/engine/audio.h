#pragma once
// Audio clips and sources. A source plays its own clip (looping or not) and any number of
// one-shots over it; one-shots sound at source volume x their volume scale. Each sound is
// panned by where its object is on screen, and follows it across; a source that plays on enable
// is heard from the end of that frame, after its creator has moved it into place.

#include "engine/audio_backend.h"
#include "engine/object.h"
#include "engine/pool.h"

#include <string>
#include <vector>

namespace mv {

struct AudioClip {
    std::string name;
    float length = 0.0f; // seconds
    ClipHandle handle = -1;
    bool loaded = true; // false while only declared (World::declareClip)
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
    // Where in the stereo field the source plays now (-1 left .. 1 right): from the screen x
    // of its object through the main camera, centred when there is no camera.
    float pan() const;

    void onEnable() override;
    void onDisable() override;
    // Keeps what is playing panned where its object is as it moves, and starts a loop whose
    // clip has come since it was played.
    void onUpdate() override;

  private:
    friend class World;
    struct Voice {
        VoiceHandle handle = -1;
        float scale = 1.0f;
        double endsAt = 0.0; // realtime
        float pan = 0.0f;    // as last sent to the output
    };
    const AudioClip* clip_ = nullptr;
    float volume_ = 1.0f;
    VoiceHandle main_ = -1;
    float mainPan_ = 0.0f; // as last sent to the output
    const AudioClip* mainClip_ = nullptr;
    double mainStarted_ = 0.0, mainPausedAt_ = -1.0;
    bool queued_ = false;        // started on enable; sounds from the end of the frame
    bool waitedForClip_ = false; // a loop started while its clip was only declared
    PoolVector<Voice> oneShots_; // pooled, as the source: made with many template copies
    void prune();
    void startQueued();
};

} // namespace mv
