/*
 * Tracks what each source is playing on the realtime clock, beside the voices it starts in the
 * output, so isPlaying() answers even with no output or a clip not yet loaded. play() starts the
 * source's own clip at once, while onEnable() only queues it for startQueued(). One-shots are kept
 * in a list with their end times, and prune() drops those that are over. onUpdate() re-pans the
 * voices and starts loops that were waiting for their clip.
 */
#include "engine/audio.h"

#include "engine/audio_mix.h"
#include "engine/camera.h"
#include "engine/world.h"

#include <algorithm>
#include <cmath>

namespace mv {

void AudioSource::setVolume(float v) {
    v = std::clamp(v, 0.0f, 1.0f);
    if (v == volume_) return;
    volume_ = v;
    AudioBackend* out = world().audio();
    if (!out) return;
    if (main_ >= 0) out->setVolume(main_, volume_);
    prune();
    for (const Voice& s : oneShots_)
        out->setVolume(s.handle, volume_ * s.scale);
}

void AudioSource::setClip(const AudioClip* c) {
    if (c == clip_) return;
    // Tests the clip last played, not the one assigned, so an idle source has nothing to stop.
    // One-shots carry on.
    if (mainClip_) stop();
    clip_ = c;
}

void AudioSource::play() {
    AudioBackend* out = world().audio();
    if (out && main_ >= 0) out->stop(main_);
    main_ = -1;
    queued_ = false;
    mainClip_ = clip_;
    mainStarted_ = world().realtime();
    mainPausedAt_ = -1.0;
    if (!clip_) return;
    mainPan_ = pan();
    // Only loops act on this flag later: a one-time clip not loaded by now stays silent, though
    // isPlaying() counts its length.
    waitedForClip_ = !clip_->loaded;
    if (out && clip_->loaded) main_ = out->playPanned(clip_->handle, volume_, loop, mainPan_);
}

void AudioSource::pause() {
    if (!mainClip_ || mainPausedAt_ >= 0.0 || !isPlaying()) return;
    mainPausedAt_ = world().realtime();
    if (AudioBackend* out = world().audio(); out && main_ >= 0) out->pause(main_);
}

void AudioSource::stop() {
    if (AudioBackend* out = world().audio(); out && main_ >= 0) out->stop(main_);
    main_ = -1;
    waitedForClip_ = false;
    mainClip_ = nullptr;
    mainPausedAt_ = -1.0;
    queued_ = false;
}

bool AudioSource::isPlaying() const {
    if (!mainClip_ || mainPausedAt_ >= 0.0) return false;
    if (loop) return true;
    // A 2 s clip started at 10 s counts as playing until just before 12 s.
    return world().realtime() - mainStarted_ < static_cast<double>(mainClip_->length);
}

void AudioSource::playOneShot(const AudioClip* oneShot, float volumeScale) {
    if (!oneShot) return;
    prune();
    Voice v;
    v.scale = std::max(0.0f, volumeScale);
    v.endsAt = world().realtime() + oneShot->length;
    v.pan = pan();
    if (AudioBackend* out = world().audio(); out && oneShot->loaded)
        v.handle = out->playPanned(oneShot->handle, std::clamp(volume_ * v.scale, 0.0f, 1.0f),
                                   false, v.pan);
    // Listed even when no voice was made; its handle is then -1, which the panning loop skips.
    oneShots_.push_back(v);
}

float AudioSource::pan() const {
    Camera* camera = world().mainCamera();
    if (!camera) return 0.0f;
    glm::vec3 screen = camera->worldToScreen(gameObject().transform().position());
    // An object three quarters of the way across gives 0.5, scaled by kPanWidth to 0.35.
    return panForScreenX(screen.x, world().screenWidth());
}

void AudioSource::onUpdate() {
    AudioBackend* out = world().audio();
    if (!out) return;
    // A loop played before its clip was made: it begins now, from its start.
    if (main_ < 0 && loop && !queued_ && mainClip_ && mainClip_->loaded && waitedForClip_ &&
        mainPausedAt_ < 0.0) {
        waitedForClip_ = false;
        mainPan_ = pan();
        main_ = out->playPanned(mainClip_->handle, volume_, loop, mainPan_);
    }
    if (main_ < 0 && oneShots_.empty()) return;
    prune();
    const float now = pan();
    // Small moves are not sent: each one costs the mixer a lock of the audio thread.
    constexpr float kStep = 0.02f;
    // Compared with the pan last sent, not last frame's, so slow drift still gets through: 0.015 a
    // frame is sent every second frame.
    if (main_ >= 0 && std::abs(now - mainPan_) >= kStep) {
        mainPan_ = now;
        out->setPan(main_, now);
    }
    for (Voice& v : oneShots_)
        if (v.handle >= 0 && std::abs(now - v.pan) >= kStep) {
            v.pan = now;
            out->setPan(v.handle, now);
        }
}

void AudioSource::prune() {
    double now = world().realtime();
    std::erase_if(oneShots_, [now](const Voice& v) { return v.endsAt <= now; });
}

void AudioSource::onEnable() {
    if (!playOnAwake || !clip_) return;
    // As play(), with the output's voice left for the end of the frame.
    if (AudioBackend* out = world().audio(); out && main_ >= 0) out->stop(main_);
    main_ = -1;
    mainClip_ = clip_;
    mainStarted_ = world().realtime();
    mainPausedAt_ = -1.0;
    queued_ = true;
    world().startSoundAtFrameEnd(this);
}

void AudioSource::startQueued() {
    // A play() or stop() since the enable has cleared the flag, so the clip is not started twice
    // or against a stop.
    if (!queued_) return;
    queued_ = false;
    AudioBackend* out = world().audio();
    if (!out || !mainClip_) return;
    mainPan_ = pan();
    waitedForClip_ = !mainClip_->loaded;
    if (mainClip_->loaded) main_ = out->playPanned(mainClip_->handle, volume_, loop, mainPan_);
    // A pause() made while the clip was queued had no voice to act on, so it is applied here.
    if (mainPausedAt_ >= 0.0) out->pause(main_);
}

void AudioSource::onDisable() {
    // stop() ends only the source's own clip; one-shots need the loop below.
    stop();
    if (AudioBackend* out = world().audio())
        for (const Voice& v : oneShots_)
            out->stop(v.handle);
    oneShots_.clear();
}

} // namespace mv
