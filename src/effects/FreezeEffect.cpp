/*
 * Runs a timed sequence of alpha fades, snow and half-speed time each time its object is enabled.
 * The fades are routines, while the snow and the time scale are driven by methods scheduled by
 * name. StartEffect queues the beginning and both fade-outs at once; StartSnowEffect then queues
 * the ends. freezeEffectIsOn stays set until the time scale is back at 1, which tells onDisable
 * whether anything is left to undo.
 */
#include "effects/FreezeEffect.h"

#include "engine/world.h"
#include "rules/downCol.h"
#include "rules/timeCounter.h"
#include "state/statics.h"

namespace {
const StaticsReset kReset(&FreezeEffect::resetStatics);
} // namespace

// schedule() finds methods by these strings, so a renamed method must change here and at its
// calls.
FreezeEffect::FreezeEffect() {
    method("StartSnowEffect", &FreezeEffect::StartSnowEffect);
    method("StartTimeSlowdownEffect", &FreezeEffect::StartTimeSlowdownEffect);
    method("EndSnowEffect", &FreezeEffect::EndSnowEffect);
    method("EndTimeSlowDownEffect", &FreezeEffect::EndTimeSlowDownEffect);
}

void FreezeEffect::onEnable() {
    instance = this;
    freezeEffectIsOn = true;
    StartEffect();
}

void FreezeEffect::onUpdate() {
    if (downCol::invokeCancel) gameObject().setActive(false);
}

void FreezeEffect::onDisable() {
    // The frost goes with its banner, also when a bomb hides the banner in mid-fade (the fades
    // stop with this object).
    for (size_t i = 0; i < freezeScreenSprites.size(); ++i)
        if (mv::SpriteRenderer* s = sprite(i)) s->color.a = 0.0f;
    // Switched off because the game is over: no half-speed results screen, no snow over it.
    if (!downCol::invokeCancel || !freezeEffectIsOn) return;
    // Cancel first: a start still pending would otherwise halve the time again after the reset
    // below. On an ordinary switch-off the early return leaves the scheduled ends to run.
    cancelScheduled();
    EndSnowEffect();
    EndTimeSlowDownEffect();
}

mv::SpriteRenderer* FreezeEffect::sprite(size_t i) const {
    return i < freezeScreenSprites.size() ? freezeScreenSprites[i].get() : nullptr;
}

void FreezeEffect::StartEffect() {
    freezeEffectIsOn = true;
    startRoutine(FadeImages(sprite(0), 0.0f, 1.0f, textFadeInSpeed));
    schedule("StartSnowEffect", textFadeInSpeed);
    schedule("StartTimeSlowdownEffect", textFadeInSpeed);
    startRoutine(FadeImages(sprite(1), 0.0f, 1.0f, borderFadeInSpeed));
    // Called at once because the fade-outs carry their own delays, counted from this moment. With
    // the defaults the text fades in over 0 to 0.5 s and out from 2 to 2.5 s. A delay shorter than
    // the fade-in would have two routines writing one alpha.
    EndEffect();
}

void FreezeEffect::EndEffect() {
    startRoutine(FadeImages(sprite(0), textFreezeDuration, 0.0f, textFadeOutSpeed));
    startRoutine(FadeImages(sprite(1), borderFreezeDuration, 0.0f, borderFadeOutSpeed));
}

void FreezeEffect::StartSnowEffect() {
    if (snowEffectObject) snowEffectObject->setActive(true);
    // With the defaults both ends come 4 s of game time later, about 8 s of real time at half
    // speed. They are queued even when no snow object is set.
    schedule("EndSnowEffect", borderFreezeDuration + 1.0f);
    schedule("EndTimeSlowDownEffect", borderFreezeDuration + 1.0f);
}

void FreezeEffect::StartTimeSlowdownEffect() {
    world().setTimeScale(0.5f);
}

void FreezeEffect::EndSnowEffect() {
    if (snowEffectObject) snowEffectObject->setActive(false);
}

void FreezeEffect::EndTimeSlowDownEffect() {
    if (auto* countdown = world().findObjectOfType<timeCounter>()) countdown->stop = false;
    world().setTimeScale(1.0f);
    freezeEffectIsOn = false;
}

mv::Routine FreezeEffect::FadeImages(mv::Ref<mv::SpriteRenderer> img, float initFadeDelay,
                                     float aValue, float aTime) {
    co_await mv::seconds(initFadeDelay);
    // The sprite may be gone after any wait, so the reference is tested again after each one.
    if (!img) co_return;
    if (aTime <= 0.0f) {
        img->color.a = aValue <= 0.1f ? 0.0f : aValue;
        co_return;
    }
    const glm::vec3 rgb(img->color);
    // Read after the delay, so the fade starts from the opacity the sprite has by then.
    const float from = img->color.a;
    // The last write comes before t reaches 1: fading from 1 to 0 in steps of 1/30 ends near 0.03,
    // which the cut-off below turns into 0.
    for (float t = 0.0f; t < 1.0f; t += world().deltaTime() / aTime) {
        img->color = glm::vec4(rgb, from + (aValue - from) * t);
        // Anything this faint is shown as nothing.
        if (img->color.a <= 0.1f) img->color.a = 0.0f;
        co_await mv::nextFrame();
        if (!img) co_return;
    }
}
