// The sound backend on SDL2_mixer. Each clip is converted once to the device's format and kept
// here for the mixer to read; each voice is a mixer channel. A voice handle names a channel and
// the generation of that channel's use, so a handle kept after its voice ended (and the channel
// went to another sound) reads as stale instead of changing the newer sound. The device runs in
// float, so the mixer's sum can go past full scale without wrapping; the master bus (bus gain
// and limiter) runs on that sum after every mixed block.

#include "backends/sdl/mixer_audio.h"

#include "engine/audio_backend.h"
#include "engine/audio_mix.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <dlfcn.h>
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

// Runs silent: what the game gets when no device opens. When SDL's audio subsystem started but
// no device opened (no sound card), it holds the subsystem and stops it when it goes, as the
// mixer backend does: stopping it waits for its device-watching thread, which looks every
// 100 ms, and that wait belongs at the end of a session, not on the way to the first frame.
class SilentAudio final : public AudioBackend {
  public:
    explicit SilentAudio(bool holdsSubsystem) : holdsSubsystem_(holdsSubsystem) {}
    ~SilentAudio() override {
        if (holdsSubsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    SilentAudio(const SilentAudio&) = delete;
    SilentAudio& operator=(const SilentAudio&) = delete;

    bool available() const override { return false; }
    ClipHandle addClip(const ClipData&) override { return clips_++; }
    VoiceHandle play(ClipHandle, float, bool) override { return -1; }
    void setVolume(VoiceHandle, float) override {}
    void pause(VoiceHandle) override {}
    void resume(VoiceHandle) override {}
    void stop(VoiceHandle) override {}
    void update(double) override {}

  private:
    bool holdsSubsystem_;
    ClipHandle clips_ = 0; // handles still count up, so content can keep its name-to-clip map
};

class MixerAudio final : public AudioBackend {
  public:
    MixerAudio(int frequency, Uint16 format, int channels)
        : frequency_(frequency), format_(format), deviceChannels_(channels),
          voices_(static_cast<std::size_t>(kChannels)) {
        Mix_AllocateChannels(kChannels);
        if (format_ == AUDIO_F32SYS && deviceChannels_ == 2)
            Mix_SetPostMix(&MixerAudio::master, this);
    }

    ~MixerAudio() override {
        Mix_SetPostMix(nullptr, nullptr);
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
        return playPanned(clip, volume, loop, 0.0f);
    }
    VoiceHandle playPanned(ClipHandle clip, float volume, bool loop, float pan) override {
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
        // A stolen channel is halted first: halting drops its effects, the panning among them.
        if (Mix_Playing(channel)) Mix_HaltChannel(channel);
        // Volume and panning first, so the first mixed block is already right.
        Mix_Volume(channel, mixerVolume(v.volume));
        setPanning(channel, pan);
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
    void setPan(VoiceHandle voice, float pan) override {
        if (int ch = channelOf(voice); ch >= 0 && Mix_Playing(ch)) setPanning(ch, pan);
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

    // The pan law of the master bus, as the mixer's 0..255 speaker levels; the bus gain is
    // applied in master().
    void setPanning(int channel, float pan) const {
        if (deviceChannels_ != 2) return;
        PanGains g = panGains(pan);
        auto level = [](float gain) {
            return static_cast<Uint8>(
                std::clamp(std::lround(gain / kVoiceGain * 255.0f), 0L, 255L));
        };
        Mix_SetPanning(channel, level(g.left), level(g.right));
    }

    // The master bus, on the audio thread after each mixed block: the bus gain, then the limiter.
    static void master(void* self, Uint8* stream, int bytes) {
        auto* me = static_cast<MixerAudio*>(self);
        auto* frames = reinterpret_cast<float*>(stream); // NOLINT: the device format is float
        std::size_t n = static_cast<std::size_t>(bytes) / (2 * sizeof(float));
        for (std::size_t i = 0; i < 2 * n; ++i)
            frames[i] *= kVoiceGain;
        me->limiter_.process(frames, n);
    }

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
    MasterLimiter limiter_; // used on the audio thread only
};

// ALSA, which SDL loads for its default driver, writes its own complaints to stderr (eight lines
// when there is no sound card) before SDL reports the failure. Its error handler is swapped,
// through the same shared library SDL will load, for one that drops them, or passes them on
// prefixed when the player asked for verbose output. No ALSA on the machine: nothing to do.
std::atomic<bool> alsaVerbose{false}; // ALSA may call from the audio thread

// ALSA's handler signature: file, line, function, errno, printf format.
void alsaMessage(const char* file, int line, const char* function, int err, const char* fmt,
                 ...) { // NOLINT(cert-dcl50-cpp): ALSA's callback is variadic
    (void)file;
    (void)line;
    (void)function;
    (void)err;
    if (!alsaVerbose || !fmt) return;
    char text[512];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args); // NOLINT: ALSA's own format
    va_end(args);
    std::fprintf(stderr, "audio: ALSA: %s\n", text);
}

void quietAlsa(bool verbose) {
    alsaVerbose = verbose;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    // Kept open for the life of the process, so SDL's own dlopen finds this copy.
    static void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
    if (!alsa) return;
    auto set = reinterpret_cast<SetHandler>( // NOLINT: dlsym hands back a plain pointer
        dlsym(alsa, "snd_lib_error_set_handler"));
    if (set) set(&alsaMessage);
}

std::unique_ptr<AudioBackend> silent(const std::string& reason, bool holdsSubsystem) {
    std::fprintf(stderr, "audio: no device (%s); running silent\n", reason.c_str());
    return std::make_unique<SilentAudio>(holdsSubsystem);
}

} // namespace

std::unique_ptr<AudioBackend> makeMixerAudio(bool verbose) {
    quietAlsa(verbose);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return silent(SDL_GetError(), false);
    if (Mix_OpenAudio(kSampleRate, AUDIO_F32SYS, 2, kChunkSamples) != 0)
        return silent(Mix_GetError(), true);
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&frequency, &format, &channels);
    return std::make_unique<MixerAudio>(frequency, format, channels);
}

} // namespace mv
