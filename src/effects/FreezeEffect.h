#pragma once
// The frost overlay of the freeze bonus, on the freeze banner: each time the banner is shown
// the frost text and border fade in, snow starts to fall and game time runs at half speed;
// later the text and border fade out, the snow stops, the countdown resumes and time runs at
// full speed again. The durations are seconds of game time.

#include "engine/object.h"
#include "engine/render.h"

#include <memory_resource>
#include <vector>

class FreezeEffect final : public mv::Component {
  public:
    static inline mv::Ref<FreezeEffect> instance; // the overlay last switched on
    static void resetStatics() { instance.reset(); }

    // Set in the scene.
    mv::Ref<mv::GameObject> snowEffectObject;
    std::pmr::vector<mv::Ref<mv::SpriteRenderer>> freezeScreenSprites; // 0: frost text, 1: border
    float textFadeInSpeed = 0.5f; // also the delay of the snow and of the slow-down
    float textFadeOutSpeed = 0.5f;
    float textFreezeDuration = 2.0f;
    float borderFadeInSpeed = 0.5f;
    float borderFadeOutSpeed = 0.6f;
    float borderFreezeDuration = 3.0f; // plus 1 s: from the snow's start to the slow-down's end

    bool freezeEffectIsOn = false; // the slow-down has not ended yet

    FreezeEffect();
    void onEnable() override;
    void onUpdate() override;
    void onDisable() override;

    void StartEffect();
    void EndEffect();
    void StartSnowEffect();
    void StartTimeSlowdownEffect();
    void EndSnowEffect();
    void EndTimeSlowDownEffect();

  private:
    mv::Routine FadeImages(mv::Ref<mv::SpriteRenderer> img, float initFadeDelay, float aValue,
                           float aTime);
    mv::SpriteRenderer* sprite(size_t i) const;
};
