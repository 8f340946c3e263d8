/*
 * Places interface elements in window pixels and turns pointer and key input into button clicks.
 * An element's rectangle is worked out afresh from its transform, anchor and canvas whenever it is
 * asked for, so hit tests and focus order follow the current layout and window size. World::step
 * sends a release through the pointer path first, then runs the key path, which keeps its one
 * piece of lasting state, the focused object, in the world.
 */
#include "engine/ui.h"

#include "engine/world.h"

#include <algorithm>
#include <cmath>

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
    // World units become canvas units: at a canvas scale of 0.0125, an offset of 1 becomes 80. The
    // canvas's x scale serves for both axes.
    glm::vec3 cpos = (transform().position() - origin) / canvasScale;
    glm::vec3 scale = transform().lossyScale() / canvasScale;
    // In a 1280 x 720 window unitPx is 0.9, so anchor x -1 with cpos.x 100 gives 640 - 640 + 90 =
    // 90 pixels from the left edge.
    float cx = W * 0.5f + anchor.x * W * 0.5f + cpos.x * unitPx;
    float cy = H * 0.5f + anchor.y * H * 0.5f + cpos.y * unitPx;
    float sw = size.x * scale.x * unitPx, sh = size.y * scale.y * unitPx;
    return {cx - sw * 0.5f, cy - sh * 0.5f, sw, sh};
}

void UiButton::click() {
    // Counted before the callback, and even when there is none.
    ++clicks_;
    if (onClick) onClick();
}

void dispatchUiClicks(World& world, glm::vec2 pressPos, glm::vec2 releasePos) {
    UiButton* top = nullptr;
    world.forEachObject([&](GameObject& o) {
        if (!o.activeInHierarchy()) return;
        // The element only where there is a button: most objects have none.
        auto* b = o.getComponent<UiButton>();
        if (!b || !b->enabled() || !b->interactable) return;
        auto* e = o.getComponent<UiElement>();
        if (!e) return;
        PixelRect r = e->screenRect();
        if (r.contains(pressPos.x, pressPos.y) && r.contains(releasePos.x, releasePos.y)) top = b;
    });
    // Clicked only after the walk, so the handler does not run in the middle of it.
    if (top) top->click();
}

std::vector<UiButton*> focusableButtons(World& world) {
    struct Candidate {
        UiButton* button;
        int order;
        PixelRect rect;
    };
    std::vector<Candidate> all;
    int top = 0;
    world.forEachObject([&](GameObject& o) {
        if (!o.activeInHierarchy()) return;
        // The element only where there is a button: most objects have none.
        auto* b = o.getComponent<UiButton>();
        if (!b || !b->enabled() || !b->interactable) return;
        auto* e = o.getComponent<UiElement>();
        if (!e) return;
        Canvas* c = e->canvas();
        if (!c) return;
        // The first candidate sets the top whatever its order, so canvases with only negative
        // orders work too.
        if (all.empty() || c->order > top) top = c->order;
        all.push_back({b, c->order, e->screenRect()});
    });
    std::erase_if(all, [top](const Candidate& c) { return c.order != top; });
    // Rows: centres within half a button's height count as one row.
    std::stable_sort(all.begin(), all.end(), [](const Candidate& a, const Candidate& b) {
        float ay = a.rect.y + a.rect.h * 0.5f, by = b.rect.y + b.rect.h * 0.5f;
        float tolerance = 0.5f * std::min(a.rect.h, b.rect.h);
        if (std::abs(ay - by) > tolerance) return ay > by;
        return a.rect.x < b.rect.x;
    });
    std::vector<UiButton*> out;
    out.reserve(all.size());
    for (const Candidate& c : all)
        out.push_back(c.button);
    return out;
}

UiButton* focusedButton(World& world) {
    GameObject* o = world.uiFocus().get();
    if (!o) return nullptr;
    // A focused object may still exist but be hidden, disabled or under a higher canvas, so it
    // must be in a fresh list.
    for (UiButton* b : focusableButtons(world))
        if (&b->gameObject() == o) return b;
    return nullptr;
}

void dispatchUiKeys(World& world, const InputState& input) {
    if (input.pressed) world.uiFocus() = nullptr;
    if (input.tabPressed) {
        std::vector<UiButton*> buttons = focusableButtons(world);
        if (buttons.empty()) {
            world.uiFocus() = nullptr;
        } else {
            UiButton* current = focusedButton(world);
            auto at = std::find(buttons.begin(), buttons.end(), current);
            auto n = static_cast<long>(buttons.size());
            long i = 0;
            // No valid focus: Tab starts at the first button, Shift+Tab at the last. Otherwise,
            // stepping back adds n - 1 to stay non-negative: from 0 of 3, (0 + 2) % 3 = 2.
            if (at == buttons.end())
                i = input.shiftHeld ? n - 1 : 0;
            else
                i = ((at - buttons.begin()) + (input.shiftHeld ? n - 1 : 1)) % n;
            world.uiFocus() = &buttons[static_cast<size_t>(i)]->gameObject();
        }
    }
    if (input.enterPressed)
        if (UiButton* b = focusedButton(world)) b->click();
    if (input.backReleased) {
        for (UiButton* b : focusableButtons(world))
            if (b->back) {
                b->click();
                // One release presses one button; the click may also have changed what the list
                // points to.
                break;
            }
    }
}

UiButton* findButton(World& world, std::string_view name) {
    UiButton* found = nullptr;
    world.forEachObject([&](GameObject& o) {
        if (found || o.name != name || !o.activeInHierarchy()) return;
        // Stays null when the named object has no button, and the search goes on.
        found = o.getComponent<UiButton>();
    });
    return found;
}

} // namespace mv
