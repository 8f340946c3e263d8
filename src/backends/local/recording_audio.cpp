// The headless audio backend: no device, a record of every play() stamped with the realtime
// of the last update(), and voices that run on that clock so is-playing answers as it would
// with sound.

#include "backends/local/recording_audio.h"

#include "engine/audio_backend.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace mv {
namespace {

float clampVolume(float v) {
    return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
}

class RecordingAudio final : public AudioBackend {
  public:
    bool available() const override { return true; }

    ClipHandle addClip(const ClipData& clip) override {
        clips_.push_back({clip.name, static_cast<double>(clip.length())});
        return static_cast<ClipHandle>(clips_.size() - 1);
    }

    VoiceHandle play(ClipHandle clip, float volume, bool loop) override {
        if (clip < 0 || static_cast<std::size_t>(clip) >= clips_.size()) return -1;
        const Clip& c = clips_[static_cast<std::size_t>(clip)];
        float v = clampVolume(volume);
        records_.push_back({now_, c.name, v, loop});
        VoiceHandle handle = nextVoice_++;
        voices_.emplace(handle, Voice{c.length, 0.0, v, loop, false});
        return handle;
    }

    void setVolume(VoiceHandle voice, float volume) override {
        if (Voice* v = find(voice)) v->volume = clampVolume(volume);
    }
    void pause(VoiceHandle voice) override {
        if (Voice* v = find(voice)) v->paused = true;
    }
    void resume(VoiceHandle voice) override {
        if (Voice* v = find(voice)) v->paused = false;
    }
    void stop(VoiceHandle voice) override { voices_.erase(voice); }

    // Advances every unpaused voice by the realtime passed since the last call and forgets the
    // one-shots that have reached their end.
    void update(double realtime) override {
        double dt = std::max(0.0, realtime - now_);
        now_ = realtime;
        for (auto it = voices_.begin(); it != voices_.end();) {
            Voice& v = it->second;
            if (!v.paused) v.played += dt;
            if (!v.loop && v.played >= v.length)
                it = voices_.erase(it);
            else
                ++it;
        }
    }

    const std::vector<PlayRecord>* records() const override { return &records_; }

    bool isPlaying(VoiceHandle voice) const override {
        auto it = voices_.find(voice);
        return it != voices_.end() && !it->second.paused;
    }
    float voiceVolume(VoiceHandle voice) const override {
        auto it = voices_.find(voice);
        return it == voices_.end() ? 0.0f : it->second.volume;
    }

  private:
    struct Clip {
        std::string name;
        double length; // seconds
    };
    struct Voice {
        double length; // seconds of its clip
        double played; // seconds played so far, pauses excluded
        float volume;
        bool loop;
        bool paused;
    };

    Voice* find(VoiceHandle voice) {
        auto it = voices_.find(voice);
        return it == voices_.end() ? nullptr : &it->second;
    }

    std::vector<Clip> clips_;
    std::vector<PlayRecord> records_;
    std::unordered_map<VoiceHandle, Voice> voices_; // live voices only
    VoiceHandle nextVoice_ = 0;                     // never reused, so old handles stay stale
    double now_ = 0.0;
};

} // namespace

std::unique_ptr<AudioBackend> makeRecordingAudio() {
    return std::make_unique<RecordingAudio>();
}

} // namespace mv
