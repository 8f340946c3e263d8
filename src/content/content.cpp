/*
 * Builds the registry of templates and scenes on first use and hands out that same one afterwards,
 * with small helpers for placing objects. The scenes are added first, because the loop after them
 * wraps the builders of the three play scenes so that each sets its seed before it builds.
 */
#include "content/content.h"

#include "state/gameSeed.h"

namespace content {

const mv::Registry& registry() {
    static const mv::Registry r = [] {
        mv::Registry reg;
        addFruitTemplates(reg);
        addEffectTemplates(reg);
        addTimedTemplates(reg);
        addClassicScene(reg);
        addTimedScenes(reg);
        addMenuScene(reg);
        // Every game starts from a seed of its own (see gameSeed).
        for (int scene = 1; scene <= 3; ++scene)
            if (const mv::SceneBuilder* b = reg.findScene(scene)) {
                // A copy, since addScene stores a new builder under the same number and the
                // wrapper must keep the old one to call.
                mv::SceneBuilder build = *b;
                reg.addScene(scene, [build](mv::World& w) {
                    gameSeed::startGame(w);
                    build(w);
                });
            }
        return reg;
    }();
    return r;
}

mv::GameObject* object(mv::World& w, std::string_view name, glm::vec3 position) {
    mv::GameObject* o = w.createObject(name);
    o->transform().setLocalPosition(position);
    return o;
}

mv::GameObject* child(mv::GameObject& parent, std::string_view name, glm::vec3 localPosition) {
    mv::GameObject* o = object(parent.world(), name, localPosition);
    o->transform().setParent(&parent);
    return o;
}

void setScale(mv::GameObject& o, float s) {
    o.transform().setLocalScale(glm::vec3(s));
}

} // namespace content
