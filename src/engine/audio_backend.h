#pragma once
// The sound output behind AudioSource. Clips are mono float PCM at 44100 Hz, made at
// start-up by the synthesiser; voices are playing instances of a clip.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace mv {

constexpr int kSampleRate = 44100;

struct ClipData {
    std::string name;
    std::vector<float> samples; // mono, -1..1, kSampleRate
    // A clip given without its samples (for an output that never sounds it) is this many
    // samples long; unused when `samples` holds the clip.
    std::size_t frames = 0;
    float length() const {
        return static_cast<float>(samples.empty() ? frames : samples.size()) / kSampleRate;
    }
};

using ClipHandle = int;  // index into the backend's clips; -1 for none
using VoiceHandle = int; // -1 for none

// One event of the recording backend: what was started, when (realtime seconds), how loud.
struct PlayRecord {
    double time = 0.0;
    std::string clip;
    float volume = 0.0f;
    bool loop = false;
    float pan = 0.0f; // -1 left .. 1 right
};

class AudioBackend {
  public:
    virtual ~AudioBackend() = default;
    // False when no device could be opened: the game runs silent.
    virtual bool available() const = 0;
    // False for an output that only records what is played: it needs each clip's name and
    // length, not its samples, so the clips need not be synthesised for it.
    virtual bool soundsClips() const { return true; }
    virtual ClipHandle addClip(const ClipData& clip) = 0;
    virtual VoiceHandle play(ClipHandle clip, float volume, bool loop) = 0;
    // play() placed in the stereo field: pan -1 is left, 0 centre, 1 right. An output without
    // stereo plays it centred.
    virtual VoiceHandle playPanned(ClipHandle clip, float volume, bool loop, float pan) {
        (void)pan;
        return play(clip, volume, loop);
    }
    virtual void setVolume(VoiceHandle voice, float volume) = 0; // 0..1
    // Moves a playing voice in the stereo field (-1..1); nothing on an output without stereo.
    virtual void setPan(VoiceHandle voice, float pan) {
        (void)voice;
        (void)pan;
    }
    virtual void pause(VoiceHandle voice) = 0;
    virtual void resume(VoiceHandle voice) = 0;
    virtual void stop(VoiceHandle voice) = 0;
    // Called once a frame with the realtime clock; a recording backend stamps events with it.
    virtual void update(double realtime) = 0;
    virtual const std::vector<PlayRecord>* records() const { return nullptr; }

    // True while the voice is sounding: started, not yet at the end of a one-shot, not stopped
    // and not paused. False for -1, stale and unknown handles.
    virtual bool isPlaying(VoiceHandle voice) const {
        (void)voice;
        return false;
    }
    // The voice's current volume (0..1); 0 for stale, finished and unknown handles.
    virtual float voiceVolume(VoiceHandle voice) const {
        (void)voice;
        return 0.0f;
    }
};

} // namespace mv
