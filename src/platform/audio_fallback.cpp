// TEMPORARY until the synthesiser lands: silent clips and a recording backend.
#include <algorithm>
#include "platform/audio_backend.h"
#include "platform/sound_bank.h"
namespace mv {
namespace {
// Makes no sound and lists what it was asked to play. A clip handle is the clip's index in names_,
// which only grows, so handles count up from 0 and stay valid.
class Rec final : public AudioBackend {
public:
    bool available() const override { return true; }
    ClipHandle addClip(const ClipData& c) override { names_.push_back(c.name); return static_cast<int>(names_.size()) - 1; }
    VoiceHandle play(ClipHandle c, float v, bool loop) override {
        // A negative handle leaves no record yet still gets a voice number; other handles must
        // come from addClip on this object. Volume is clamped, so 1.4 is recorded as 1.0, and
        // plays between two updates share the time of the earlier one.
        if (c >= 0) recs_.push_back({now_, names_[static_cast<size_t>(c)], std::clamp(v, 0.0f, 1.0f), loop});
        return next_++;
    }
    void setVolume(VoiceHandle, float) override {}
    void pause(VoiceHandle) override {}
    void resume(VoiceHandle) override {}
    void stop(VoiceHandle) override {}
    void update(double t) override { now_ = t; }
    const std::vector<PlayRecord>* records() const override { return &recs_; }
private:
    std::vector<std::string> names_;
    std::vector<PlayRecord> recs_;
    double now_ = 0;
    int next_ = 0;
};
}
std::unique_ptr<AudioBackend> makeRecordingAudio() { return std::make_unique<Rec>(); }
std::unique_ptr<AudioBackend> makeMixerAudio() { return std::make_unique<Rec>(); }
std::vector<ClipData> synthesizeClips(uint32_t) {
    std::vector<ClipData> out;
    // Length times sample rate gives the number of zero samples, so a 0.5 s clip holds half of
    // kSampleRate.
    auto add = [&](const char* n, float len) { out.push_back({n, std::vector<float>(static_cast<size_t>(len * kSampleRate), 0.0f)}); };
    for (auto n : clips::kSwish) add(n, 0.3f);
    for (auto n : clips::kSplat) add(n, 0.25f);
    for (auto n : {clips::kThrow, clips::kBombThrow, clips::kFuse, clips::kBlast, clips::kCombo, clips::kTick, clips::kFreezeIn, clips::kFreezeOut, clips::kFrenzy, clips::kDoubleScore, clips::kGameOver, clips::kLoose, clips::kBombHit, clips::kTimeUp, clips::kCheer}) add(n, 0.5f);
    add(clips::kStart, 4.0f);
    add(clips::kMusic, 16.0f);
    return out;
}
}
