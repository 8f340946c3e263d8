#include "effects/LabelMover.h"

#include "engine/ui.h"
#include "engine/world.h"

#include <algorithm>

namespace {

struct StopLine {
    int width, height;
    float line;
};

// Compared exactly; the first match wins. Portrait sizes and anything else take the default.
constexpr StopLine kStopLines[] = {
    {800, 480, 345.0f},   {854, 480, 321.0f},   {1024, 600, 337.0f},  {1280, 720, 321.0f},
    {1920, 1080, 321.0f}, {1440, 720, 321.0f},  {2560, 1440, 321.0f}, {1334, 750, 321.0f},
    {1520, 720, 321.0f},  {2240, 1080, 322.0f}, {2244, 1080, 322.0f}, {2880, 1440, 324.0f},
    {960, 540, 324.0f},   {1136, 640, 324.0f},
};
constexpr float kDefaultStopLine = 324.0f;

} // namespace

float LabelMover::stopLine(int screenWidth, int screenHeight) {
    for (const StopLine& s : kStopLines)
        if (s.width == screenWidth && s.height == screenHeight) return s.line;
    return kDefaultStopLine;
}

LabelMover::LabelMover() {
    method("downMove", &LabelMover::downMove);
}

void LabelMover::onEnable() {
    mv::GameObject* l = label();
    if (!l) return;
    size_t before = labels ? labels->size() : 0;
    bool placed = true;
    float x = 0.0f;
    if (world().activeScene() == 1 || before == 0) {
        x = 0.0f;
    } else if (before == 1) {
        // Beside the one banner on screen: the middle if it has taken the side.
        mv::GameObject* other = (*labels)[0] ? (*labels)[0]->transform().child(0) : nullptr;
        x = other && other->transform().localPosition().x == kSideX ? 0.0f : kSideX;
    } else if (before == 2) {
        x = -kSideX;
    } else {
        placed = false; // no fourth place: it keeps where it was
    }
    // Whole from its first frame: its top on the window's top edge.
    if (placed) l->transform().setLocalPosition({x, topInside(*l), transform().localPosition().z});
    rising = false;
    if (auto* e = l->getComponent<mv::UiElement>()) e->color.a = 1.0f;
    // A banner switched on again slides once, not twice as fast.
    cancelScheduled("downMove");
    scheduleRepeating("downMove", 0.01, 0.01);
    startRoutine(backWait());
}

void LabelMover::onUpdate() {
    mv::GameObject* l = label();
    if (!l) return;
    const float stop = stopLine(world().screenWidth(), world().screenHeight());
    if (l->transform().localPosition().y <= stop) cancelScheduled("downMove");
    if (rising) fadeAtEdge(*l, stop);
}

float LabelMover::topInside(const mv::GameObject& label) {
    const auto* e = label.getComponent<mv::UiElement>();
    return e ? kStartHeight - 0.5f * e->size.y * label.transform().localScale().y : kStartHeight;
}

// Rising away, the label fades as it climbs from its line towards the edge, and is gone before
// its top would touch it.
void LabelMover::fadeAtEdge(mv::GameObject& l, float stop) {
    auto* e = l.getComponent<mv::UiElement>();
    if (!e) return;
    // The rise moves the label after this frame's fade (routines run after the updates): the
    // fade ends a few frames' climb early, so that the moved label is still inside.
    constexpr float kLead = 4.0f;
    const float top = topInside(l) - kLead;
    const float y = l.transform().localPosition().y;
    e->color.a = top > stop ? std::clamp((top - y) / (top - stop), 0.0f, 1.0f) : 0.0f;
}

void LabelMover::onDisable() {
    // A hidden label would otherwise keep sliding while nothing checks its stop line.
    cancelScheduled("downMove");
}

void LabelMover::downMove() {
    if (mv::GameObject* l = label())
        l->transform().translate({0.0f, -world().deltaTime() / 2.0f * moveSpeed, 0.0f});
}

mv::GameObject* LabelMover::label() const {
    return transform().child(0);
}

mv::Routine LabelMover::backWait() {
    co_await mv::realtimeSeconds(kRestTime);
    startRoutine(moveUp());
}

mv::Routine LabelMover::moveUp() {
    // The rise takes over from a slide that a pause kept from reaching its line: both at once
    // would hold the label still, half way in.
    cancelScheduled("downMove");
    rising = true;
    for (;;) {
        co_await mv::seconds(0.001);
        if (mv::GameObject* l = label())
            l->transform().translate({0.0f, world().deltaTime() / 2.0f * moveSpeed, 0.0f});
    }
}
