#pragma once
// Opens a play scene: plays the fade and, six seconds after the scene has loaded, switches on
// the objects that start play. Removes itself afterwards.

#include "engine/object.h"

class SceneStarter final : public mv::Component {
  public:
    mv::Ref<mv::GameObject> fruitSpawn;  // the fruit launcher's object
    mv::Ref<mv::GameObject> controllr;   // the blade controller's object
    mv::Ref<mv::GameObject> timeControl; // the countdown's object (timed modes only)
    mv::Ref<mv::GameObject> fadeIn;      // the fade overlay with its animation controller

    void onStart() override;
    void fadeInOut();

  private:
    mv::Routine fadeOutWait();
    mv::Routine starter();
};
