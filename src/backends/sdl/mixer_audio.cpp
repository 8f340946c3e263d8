// The sound backend on SDL2_mixer. Each clip is converted once to the device's format and kept
// here for the mixer to read; each voice is a mixer channel. A voice handle names a channel and
// the generation of that channel's use, so a handle kept after its voice ended (and the channel
// went to another sound) reads as stale instead of changing the newer sound.

#include "backends/sdl/mixer_audio.h"

#include "engine/audio_backend.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace mv {
namespace {

constexpr int kChannels = 48;
constexpr int kChunkSamples = 512; // device buffer: about 12 ms at 44.1 kHz
constexpr int kMaxGeneration = (1 << 30) / kChannels;

float clampVolume(float v) {
    return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
}
int mixerVolume(float v) {
    return static_cast<int>(std::lround(v * MIX_MAX_VOLUME));
} // 0..128

// Runs silent: what the game gets when no device opens.
class SilentAudio final : public AudioBackend {
  public:
    bool available() const override { return false; }
    ClipHandle addClip(const ClipData&) override { return clips_++; }
    VoiceHandle play(ClipHandle, float, bool) override { return -1; }
    void setVolume(VoiceHandle, float) override {}
    void pause(VoiceHandle) override {}
    void resume(VoiceHandle) override {}
    void stop(VoiceHandle) override {}
    void update(double) override {}

  private:
    ClipHandle clips_ = 0; // handles still count up, so content can keep its name-to-clip map
};

class MixerAudio final : public AudioBackend {
  public:
    MixerAudio(int frequency, Uint16 format, int channels)
        : frequency_(frequency), format_(format), deviceChannels_(channels),
          voices_(static_cast<std::size_t>(kChannels)) {
        Mix_AllocateChannels(kChannels);
    }

    ~MixerAudio() override {
        Mix_HaltChannel(-1);
        for (Clip& c : clips_)
            if (c.chunk) Mix_FreeChunk(c.chunk);
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    MixerAudio(const MixerAudio&) = delete;
    MixerAudio& operator=(const MixerAudio&) = delete;

    bool available() const override { return true; }

    ClipHandle addClip(const ClipData& clip) override {
        Clip c;
        c.pcm = convert(clip.samples);
        if (!c.pcm.empty())
            c.chunk = Mix_QuickLoad_RAW(c.pcm.data(), static_cast<Uint32>(c.pcm.size()));
        if (!c.chunk && !clip.samples.empty())
            std::fprintf(stderr, "audio: clip %s not loaded (%s)\n", clip.name.c_str(),
                         Mix_GetError());
        clips_.push_back(std::move(c)); // moving the vector keeps its buffer where it was
        return static_cast<ClipHandle>(clips_.size() - 1);
    }

    VoiceHandle play(ClipHandle clip, float volume, bool loop) override {
        if (clip < 0 || static_cast<std::size_t>(clip) >= clips_.size()) return -1;
        Mix_Chunk* chunk = clips_[static_cast<std::size_t>(clip)].chunk;
        if (!chunk) return -1;
        int channel = freeChannel();
        if (channel < 0) return -1;
        Voice& v = voices_[static_cast<std::size_t>(channel)];
        v.generation = v.generation % kMaxGeneration + 1;
        v.started = ++serial_;
        v.loop = loop;
        v.volume = clampVolume(volume);
        // Volume first, so the first mixed block is already at the right level.
        Mix_Volume(channel, mixerVolume(v.volume));
        if (Mix_PlayChannel(channel, chunk, loop ? -1 : 0) < 0) {
            v.generation = v.generation % kMaxGeneration + 1;
            return -1;
        }
        return v.generation * kChannels + channel;
    }

    void setVolume(VoiceHandle voice, float volume) override {
        int ch = channelOf(voice);
        if (ch < 0) return;
        float v = clampVolume(volume);
        voices_[static_cast<std::size_t>(ch)].volume = v;
        Mix_Volume(ch, mixerVolume(v));
    }
    void pause(VoiceHandle voice) override {
        if (int ch = channelOf(voice); ch >= 0) Mix_Pause(ch);
    }
    void resume(VoiceHandle voice) override {
        if (int ch = channelOf(voice); ch >= 0) Mix_Resume(ch);
    }
    void stop(VoiceHandle voice) override {
        int ch = channelOf(voice);
        if (ch < 0) return;
        Mix_HaltChannel(ch);
        // The handle dies with the voice even if the channel is not reused yet.
        Voice& v = voices_[static_cast<std::size_t>(ch)];
        v.generation = v.generation % kMaxGeneration + 1;
    }
    void update(double) override {}

    bool isPlaying(VoiceHandle voice) const override {
        int ch = channelOf(voice);
        return ch >= 0 && Mix_Playing(ch) && !Mix_Paused(ch);
    }
    float voiceVolume(VoiceHandle voice) const override {
        int ch = channelOf(voice);
        return ch < 0 || !Mix_Playing(ch) ? 0.0f : voices_[static_cast<std::size_t>(ch)].volume;
    }

  private:
    struct Clip {
        std::vector<Uint8> pcm; // device format; the chunk points into it
        Mix_Chunk* chunk = nullptr;
    };
    struct Voice {
        int generation = 0;   // bumped on every play and stop of this channel
        uint64_t started = 0; // play order, for stealing the oldest one-shot
        bool loop = false;
        float volume = 0.0f;
    };

    // Mono float at kSampleRate to the device's format, rate and channel count.
    std::vector<Uint8> convert(const std::vector<float>& samples) const {
        std::vector<Uint8> out;
        if (samples.empty()) return out;
        SDL_AudioStream* stream = SDL_NewAudioStream(
            AUDIO_F32SYS, 1, kSampleRate, format_, static_cast<Uint8>(deviceChannels_), frequency_);
        if (!stream) return out;
        if (SDL_AudioStreamPut(stream, samples.data(),
                               static_cast<int>(samples.size() * sizeof(float))) == 0 &&
            SDL_AudioStreamFlush(stream) == 0) {
            out.resize(static_cast<std::size_t>(SDL_AudioStreamAvailable(stream)));
            int got = SDL_AudioStreamGet(stream, out.data(), static_cast<int>(out.size()));
            out.resize(static_cast<std::size_t>(std::max(got, 0)));
        }
        SDL_FreeAudioStream(stream);
        return out;
    }

    // The channel a live handle names, or -1 when the handle is -1, unknown or stale.
    int channelOf(VoiceHandle voice) const {
        if (voice < 0) return -1;
        int ch = voice % kChannels, generation = voice / kChannels;
        // Generation 0 is a channel never used: no handle names it.
        if (generation == 0) return -1;
        return voices_[static_cast<std::size_t>(ch)].generation == generation ? ch : -1;
    }

    // A silent channel, else the one whose one-shot started longest ago; -1 when every channel
    // holds a loop.
    int freeChannel() const {
        int oldest = -1;
        for (int ch = 0; ch < kChannels; ++ch) {
            if (!Mix_Playing(ch)) return ch;
            const Voice& v = voices_[static_cast<std::size_t>(ch)];
            if (!v.loop &&
                (oldest < 0 || v.started < voices_[static_cast<std::size_t>(oldest)].started))
                oldest = ch;
        }
        return oldest;
    }

    int frequency_;
    Uint16 format_;
    int deviceChannels_;
    std::vector<Clip> clips_;
    std::vector<Voice> voices_; // one per mixer channel
    uint64_t serial_ = 0;
};

std::unique_ptr<AudioBackend> silent(const std::string& reason) {
    std::fprintf(stderr, "audio: no device (%s); running silent\n", reason.c_str());
    return std::make_unique<SilentAudio>();
}

} // namespace

std::unique_ptr<AudioBackend> makeMixerAudio() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return silent(SDL_GetError());
    if (Mix_OpenAudio(kSampleRate, AUDIO_S16SYS, 2, kChunkSamples) != 0) {
        std::string reason = Mix_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return silent(reason);
    }
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&frequency, &format, &channels);
    return std::make_unique<MixerAudio>(frequency, format, channels);
}

} // namespace mv
