// Scenes 2 and 3: the timed modes, Arcade (60 s) and Relax (120 s). They share one scene; the
// components read the mode from the scene index.

#include "blade/timeController.h"
#include "content/content.h"
#include "content/play_ui.h"
#include "screens/SceneStarter.h"

namespace content {

namespace {

void buildTimed(mv::World& w) {
    buildStage(w);
    PlayUi ui = buildPlayUi(w);
    mv::GameObject* launcher = buildFruitLauncher(w);
    launcher->setActive(false);
    mv::GameObject* controller = object(w, "timeController");
    auto* c = controller->addComponent<timeController>();
    c->pauseCanvas = ui.pauseCanvas;
    controller->setActive(false);
    auto* starter = object(w, "SceneStarter")->addComponent<SceneStarter>();
    starter->fruitSpawn = launcher;
    starter->controllr = controller;
    starter->fadeIn = ui.fadeIn;
}

} // namespace

void addTimedScenes(mv::Registry& r) {
    r.addScene(2, buildTimed);
    r.addScene(3, buildTimed);
}

} // namespace content
