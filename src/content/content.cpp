#include "content/content.h"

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
        return reg;
    }();
    return r;
}

mv::GameObject* object(mv::World& w, std::string name, glm::vec3 position) {
    mv::GameObject* o = w.createObject(std::move(name));
    o->transform().setLocalPosition(position);
    return o;
}

mv::GameObject* child(mv::GameObject& parent, std::string name, glm::vec3 localPosition) {
    mv::GameObject* o = object(parent.world(), std::move(name), localPosition);
    o->transform().setParent(&parent);
    return o;
}

void setScale(mv::GameObject& o, float s) {
    o.transform().setLocalScale(glm::vec3(s));
}

} // namespace content
