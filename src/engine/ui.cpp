#include "engine/ui.h"

#include "engine/world.h"

namespace mv {

Canvas* UiElement::canvas() const {
    for (GameObject* o = &gameObject(); o; o = o->transform().parent())
        if (Canvas* c = o->getComponent<Canvas>()) return c;
    return nullptr;
}

PixelRect UiElement::screenRect() const {
    const World& w = world();
    float W = static_cast<float>(w.screenWidth()), H = static_cast<float>(w.screenHeight());
    float unitPx = canvasUnitPx(w.screenWidth(), w.screenHeight());
    glm::vec3 origin{0.0f};
    float canvasScale = kCanvasUnit;
    if (Canvas* c = canvas()) {
        origin = c->transform().position();
        canvasScale = c->transform().lossyScale().x;
    }
    glm::vec3 cpos = (transform().position() - origin) / canvasScale;
    glm::vec3 scale = transform().lossyScale() / canvasScale;
    float cx = W * 0.5f + anchor.x * W * 0.5f + cpos.x * unitPx;
    float cy = H * 0.5f + anchor.y * H * 0.5f + cpos.y * unitPx;
    float sw = size.x * scale.x * unitPx, sh = size.y * scale.y * unitPx;
    return {cx - sw * 0.5f, cy - sh * 0.5f, sw, sh};
}

void UiButton::click() {
    ++clicks_;
    if (onClick) onClick();
}

void dispatchUiClicks(World& world, glm::vec2 pressPos, glm::vec2 releasePos) {
    UiButton* top = nullptr;
    world.forEachObject([&](GameObject& o) {
        if (!o.activeInHierarchy()) return;
        auto* b = o.getComponent<UiButton>();
        auto* e = o.getComponent<UiElement>();
        if (!b || !e || !b->enabled() || !b->interactable) return;
        PixelRect r = e->screenRect();
        if (r.contains(pressPos.x, pressPos.y) && r.contains(releasePos.x, releasePos.y)) top = b;
    });
    if (top) top->click();
}

UiButton* findButton(World& world, std::string_view name) {
    UiButton* found = nullptr;
    world.forEachObject([&](GameObject& o) {
        if (found || o.name != name || !o.activeInHierarchy()) return;
        found = o.getComponent<UiButton>();
    });
    return found;
}

} // namespace mv
