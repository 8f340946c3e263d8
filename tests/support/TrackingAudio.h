#pragma once
// A sound output that keeps every voice it was asked to play with its volume as it is now, so
// that a test can ask what the player hears at this moment, not only what was started.

#include "engine/audio_backend.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct TrackingAudio final : mv::AudioBackend {
    struct Voice {
        std::string clip;
        float length = 0.0f; // seconds
        bool loop = false;
        float volume = 0.0f; // as it is now
        double started = 0.0, stoppedAt = -1.0;
        bool paused = false;
        float pan = 0.0f; // -1 left .. 1 right, as it is now
        bool stopped() const { return stoppedAt >= 0.0; }
        bool sounding(double now) const {
            return !stopped() && !paused && (loop || now < started + length);
        }
        bool audible(double now) const { return sounding(now) && volume > 0.0f; }
    };
    struct ClipInfo {
        std::string name;
        float length;             // seconds
        std::size_t samplesGiven; // how many samples came with it
    };
    std::vector<Voice> voices; // by voice handle
    double now = 0.0;          // realtime of the last update
    bool recordsOnly = false;  // answers that it needs no samples

    bool available() const override { return true; }
    bool soundsClips() const override { return !recordsOnly; }
    mv::ClipHandle addClip(const mv::ClipData& c) override {
        clips_.push_back({c.name, c.length(), c.samples.size()});
        return static_cast<mv::ClipHandle>(clips_.size()) - 1;
    }
    const std::vector<ClipInfo>& clips() const { return clips_; }
    mv::VoiceHandle play(mv::ClipHandle c, float volume, bool loop) override {
        return playPanned(c, volume, loop, 0.0f);
    }
    mv::VoiceHandle playPanned(mv::ClipHandle c, float volume, bool loop, float pan) override {
        const ClipInfo& info = clips_.at(static_cast<size_t>(c));
        voices.push_back({info.name, info.length, loop, std::clamp(volume, 0.0f, 1.0f), now});
        voices.back().pan = pan;
        records_.push_back({now, info.name, std::clamp(volume, 0.0f, 1.0f), loop, pan});
        return static_cast<mv::VoiceHandle>(voices.size()) - 1;
    }
    void setVolume(mv::VoiceHandle v, float volume) override {
        if (Voice* x = at(v)) x->volume = std::clamp(volume, 0.0f, 1.0f);
    }
    void setPan(mv::VoiceHandle v, float pan) override {
        if (Voice* x = at(v)) x->pan = pan;
    }
    void pause(mv::VoiceHandle v) override {
        if (Voice* x = at(v)) x->paused = true;
    }
    void resume(mv::VoiceHandle v) override {
        if (Voice* x = at(v)) x->paused = false;
    }
    void stop(mv::VoiceHandle v) override {
        if (Voice* x = at(v); x && !x->stopped()) x->stoppedAt = now;
    }
    void update(double realtime) override { now = realtime; }
    const std::vector<mv::PlayRecord>* records() const override { return &records_; }

    // The voices of `clip` started so far, oldest first.
    std::vector<const Voice*> of(std::string_view clip) const {
        std::vector<const Voice*> out;
        for (const Voice& v : voices)
            if (v.clip == clip) out.push_back(&v);
        return out;
    }
    int started(std::string_view prefix) const {
        return static_cast<int>(std::count_if(voices.begin(), voices.end(), [&](const Voice& v) {
            return v.clip.starts_with(prefix);
        }));
    }

  private:
    std::vector<ClipInfo> clips_;
    std::vector<mv::PlayRecord> records_;
    Voice* at(mv::VoiceHandle v) {
        return v >= 0 && static_cast<size_t>(v) < voices.size() ? &voices[static_cast<size_t>(v)]
                                                                : nullptr;
    }
};
