// The headless audio backend: no device, a record of every play() stamped with the realtime
// of the last update(), and voices that run on that clock so is-playing answers as it would
// with sound. Asked to, it also renders the mix of those voices through the master bus, a
// frame's worth of samples at each update().

#include "backends/local/recording_audio.h"

#include "engine/audio_backend.h"
#include "engine/audio_mix.h"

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
    explicit RecordingAudio(std::shared_ptr<RenderedMix> mix) : mix_(std::move(mix)) {}

    bool available() const override { return true; }
    bool soundsClips() const override { return mix_ != nullptr; }

    ClipHandle addClip(const ClipData& clip) override {
        clips_.push_back({clip.name, static_cast<double>(clip.length()), {}});
        if (mix_) clips_.back().samples = clip.samples;
        return static_cast<ClipHandle>(clips_.size() - 1);
    }

    VoiceHandle play(ClipHandle clip, float volume, bool loop) override {
        return playPanned(clip, volume, loop, 0.0f);
    }
    VoiceHandle playPanned(ClipHandle clip, float volume, bool loop, float pan) override {
        if (clip < 0 || static_cast<std::size_t>(clip) >= clips_.size()) return -1;
        const Clip& c = clips_[static_cast<std::size_t>(clip)];
        float v = clampVolume(volume);
        pan = std::isnan(pan) ? 0.0f : std::clamp(pan, -1.0f, 1.0f);
        records_.push_back({now_, c.name, v, loop, pan});
        VoiceHandle handle = nextVoice_++;
        voices_.emplace(handle, Voice{c.length, 0.0, v, loop, false, static_cast<std::size_t>(clip),
                                      0, panGains(pan)});
        return handle;
    }

    void setVolume(VoiceHandle voice, float volume) override {
        if (Voice* v = find(voice)) v->volume = clampVolume(volume);
    }
    void setPan(VoiceHandle voice, float pan) override {
        if (Voice* v = find(voice)) v->gains = panGains(pan);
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
        if (mix_) render(realtime);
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
        double length;              // seconds
        std::vector<float> samples; // kept only when rendering
    };
    struct Voice {
        double length; // seconds of its clip
        double played; // seconds played so far, pauses excluded
        float volume;
        bool loop;
        bool paused;
        std::size_t clip;
        std::size_t at; // next sample of the clip to mix
        PanGains gains;
    };

    // Mixes every unpaused voice from the last rendered sample up to `realtime`, then limits.
    // Voices are sorted by handle so the sum is the same from run to run.
    void render(double realtime) {
        auto end = static_cast<std::size_t>(std::llround(std::max(0.0, realtime) * kSampleRate));
        std::size_t done = mix_->frames();
        if (end <= done) return;
        std::size_t n = end - done;
        block_.assign(2 * n, 0.0f);
        order_.clear();
        for (auto& [handle, v] : voices_)
            if (!v.paused) order_.push_back(handle);
        std::sort(order_.begin(), order_.end());
        for (VoiceHandle h : order_) {
            Voice& v = voices_.at(h);
            const std::vector<float>& pcm = clips_[v.clip].samples;
            if (pcm.empty()) continue;
            float l = v.gains.left * v.volume, r = v.gains.right * v.volume;
            for (std::size_t f = 0; f < n; ++f) {
                if (v.at >= pcm.size()) {
                    if (!v.loop) break;
                    v.at = 0;
                }
                float s = pcm[v.at++];
                block_[2 * f] += s * l;
                block_[2 * f + 1] += s * r;
            }
        }
        limiter_.process(block_.data(), n);
        mix_->stereo.insert(mix_->stereo.end(), block_.begin(), block_.end());
    }

    Voice* find(VoiceHandle voice) {
        auto it = voices_.find(voice);
        return it == voices_.end() ? nullptr : &it->second;
    }

    std::vector<Clip> clips_;
    std::vector<PlayRecord> records_;
    std::unordered_map<VoiceHandle, Voice> voices_; // live voices only
    VoiceHandle nextVoice_ = 0;                     // never reused, so old handles stay stale
    double now_ = 0.0;
    std::shared_ptr<RenderedMix> mix_; // null: records only
    MasterLimiter limiter_;
    std::vector<float> block_;
    std::vector<VoiceHandle> order_;
};

} // namespace

std::unique_ptr<AudioBackend> makeRecordingAudio(std::shared_ptr<RenderedMix> renderInto) {
    return std::make_unique<RecordingAudio>(std::move(renderInto));
}

} // namespace mv
