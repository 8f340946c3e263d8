#include "app/Bot.h"

#include "engine/ad_sdk.h"
#include "engine/camera.h"
#include "engine/physics.h"
#include "engine/render_frame.h"
#include "engine/ui.h"
#include "engine/world.h"
#include "spawn/frenzyFruitBehave.h"
#include "spawn/fruitBehave.h"
#include "state/globalValue.h"
#include "state/names.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace app {

namespace {

struct Seen {
    glm::vec2 at;     // pixels
    glm::vec2 moving; // pixels per frame
    bool bomb;
};

std::vector<Seen> look(mv::World& w) {
    std::vector<Seen> out;
    mv::Camera* cam = w.mainCamera();
    if (!cam) return out;
    float pxPerUnit = static_cast<float>(w.screenHeight()) / (2.0f * cam->viewHalfHeight());
    w.forEachObject([&](mv::GameObject& o) {
        auto* b = o.getComponent<fruitBehave>();
        // Fruit of a frenzy stream are cut like any other.
        auto* streamed = b ? nullptr : o.getComponent<frenzyFruitBehave>();
        bool uncut = b ? b->loopOnce : streamed && streamed->onTimeBool;
        if (!uncut || !o.activeInHierarchy()) return;
        glm::vec3 s = cam->worldToScreen(o.transform().position());
        bool bomb = o.tag == tags::kBomb;
        // Fruit only once it shows; bombs are watched from below the edge, as they come fast.
        if (s.y < (bomb ? -400.0f : 10.0f) || s.x < 0.0f ||
            s.x > static_cast<float>(w.screenWidth()))
            return;
        glm::vec3 v{0.0f};
        if (auto* rb = o.getComponent<mv::RigidBody>()) v = rb->velocity();
        out.push_back({{s.x, s.y}, glm::vec2(v.x, v.y) * pxPerUnit / 60.0f, bomb});
    });
    return out;
}

// Distance from p to the segment a-b.
float segmentDistance(glm::vec2 p, glm::vec2 a, glm::vec2 b) {
    glm::vec2 ab = b - a;
    float len2 = glm::dot(ab, ab);
    float t = len2 > 0.0f ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
    return glm::distance(p, a + t * ab);
}

glm::vec2 centreOf(const mv::PixelRect& r) {
    return {r.x + r.w * 0.5f, r.y + r.h * 0.5f};
}

} // namespace

Bot::Bot(uint64_t seed, bool viaMenu) : rng_(seed * 7919u + 17u), viaMenu_(viaMenu) {}

mv::InputState Bot::menu(mv::World& w) {
    if (state_ == State::Stroke) return stroke();
    mv::InputState idle;
    idle.pointer = pointer_;
    if (held_) {
        held_ = false;
        idle.released = true;
        return idle;
    }
    // The mode is chosen: its scene loads by itself.
    if (globalValue::trailStopper) return idle;
    static constexpr const char* kModeFruit[] = {"classicMoving", "arcadeMoving", "relaxMoving"};
    mv::GameObject* target = w.find("start");
    if (!target) target = w.find(kModeFruit[nextMode_]);
    mv::Camera* cam = w.mainCamera();
    // A look at the screen first, as a person would.
    if (!target || !cam || ++menuWait_ < 50) return idle;
    menuWait_ = 0;
    if (target->name != "start") nextMode_ = (nextMode_ + 1) % 3;
    glm::vec3 at = cam->worldToScreen(target->transform().position());
    float across = rng_.rangeFloat(120.0f, 170.0f), tilt = rng_.rangeFloat(-40.0f, 40.0f);
    from_ = {at.x - across, at.y - tilt};
    to_ = {at.x + across, at.y + tilt};
    length_ = 8;
    frame_ = 0;
    state_ = State::Stroke;
    pointer_ = from_;
    held_ = true;
    mv::InputState in;
    in.pointer = pointer_;
    in.pressed = true;
    in.held = true;
    return in;
}

mv::InputState Bot::stroke() {
    mv::InputState in;
    ++frame_;
    pointer_ = from_ + (to_ - from_) * (static_cast<float>(frame_) / static_cast<float>(length_));
    if (frame_ >= length_) {
        held_ = false;
        in.released = true;
        state_ = State::Rest;
        frame_ = 0;
        length_ = rng_.rangeInt(3, 12);
    }
    in.pointer = pointer_;
    in.held = held_;
    return in;
}

mv::InputState Bot::tap(glm::vec2 at) {
    mv::InputState in;
    in.pointer = pointer_ = at;
    in.pressed = true;
    in.released = true; // down and up within the frame
    held_ = false;
    return in;
}

bool Bot::planStroke(mv::World& w) {
    // New bombs rise fast out of the bottom edge: the bot keeps its strokes above this line.
    constexpr float kLowest = 190.0f;
    std::vector<Seen> fruit, bombs;
    for (const Seen& s : look(w)) {
        if (s.bomb)
            bombs.push_back(s);
        else if (s.at.y + s.moving.y * 3.0f >= kLowest + 20.0f)
            fruit.push_back(s);
    }
    if (fruit.empty()) return false;
    // A lapse now and then: the bot looks away and a fruit or two go by.
    if (rng_.rangeFloat(0.0f, 1.0f) < 0.06f) {
        length_ = rng_.rangeInt(30, 80);
        return false;
    }
    // The most urgent fruit: the lowest one on its way down.
    auto urgency = [](const Seen& s) { return s.at.y + (s.moving.y < 0.0f ? 0.0f : 300.0f); };
    std::sort(fruit.begin(), fruit.end(),
              [&](const Seen& a, const Seen& b) { return urgency(a) < urgency(b); });
    int frames = 6;
    length_ = 0;
    if (fruit.size() >= 3 && rng_.rangeFloat(0.0f, 1.0f) < 0.4f) {
        // A long stroke through the row, for a combo.
        std::sort(fruit.begin(), fruit.end(),
                  [](const Seen& a, const Seen& b) { return a.at.x < b.at.x; });
        glm::vec2 a = fruit.front().at + fruit.front().moving * 4.0f;
        glm::vec2 b = fruit.back().at + fruit.back().moving * 4.0f;
        glm::vec2 dir = glm::distance(a, b) > 1.0f ? glm::normalize(b - a) : glm::vec2(1.0f, 0.0f);
        from_ = a - dir * 70.0f;
        to_ = b + dir * 70.0f;
        frames = 8;
    } else {
        const Seen& f = fruit.front();
        glm::vec2 centre = f.at + f.moving * 3.0f;
        float angle = rng_.rangeFloat(-0.6f, 0.6f);
        glm::vec2 dir{std::cos(angle), std::sin(angle)};
        float reach = rng_.rangeFloat(110.0f, 180.0f);
        from_ = centre - dir * reach;
        to_ = centre + dir * reach;
    }
    // A bomb anywhere near the stroke while it is drawn or while its tail still cuts
    // (about a quarter of a second after the release).
    from_.y = std::max(from_.y, kLowest);
    to_.y = std::max(to_.y, kLowest);
    auto blocked = [&] {
        for (const Seen& b : bombs)
            for (int k = 0; k <= frames + 18; k += 2) {
                float t = static_cast<float>(k);
                glm::vec2 at = b.at + b.moving * t + glm::vec2(0.0f, -0.098f * t * t);
                if (segmentDistance(at, from_, to_) < 110.0f) return true;
            }
        return false;
    };
    if (blocked()) {
        // Turn the stroke a quarter; if a bomb is still in the way, wait (most of the time).
        glm::vec2 mid = (from_ + to_) * 0.5f, half = (to_ - from_) * 0.5f;
        from_ = mid - glm::vec2(-half.y, half.x);
        to_ = mid + glm::vec2(-half.y, half.x);
        if (blocked() && rng_.rangeFloat(0.0f, 1.0f) > 0.03f) return false;
    }
    length_ = frames;
    return true;
}

mv::InputState Bot::next(mv::World& w) {
    mv::InputState idle;
    idle.pointer = pointer_;
    // A full-screen ad: look at it for a moment, then close it.
    if (mv::AdSdk* ads = w.services().ads)
        if (mv::InterstitialAd* ad = ads->interstitial(); ad && ad->showing()) {
            if (held_) {
                held_ = false;
                idle.released = true;
                return idle;
            }
            if (++waited_ < 45) return idle;
            waited_ = 0;
            return tap(centreOf(mv::interstitialCloseRect(w.screenWidth(), w.screenHeight())));
        }
    if (w.activeScene() == 0) return menu(w);
    menuWait_ = 0;
    // The results screen: a moment to look at it, then Retry (or Home, from the menu).
    if (globalValue::gameIsOver) {
        state_ = State::Idle;
        if (held_) {
            held_ = false;
            idle.released = true;
            return idle;
        }
        mv::UiButton* retry = mv::findButton(w, viaMenu_ ? "Home" : "Retry");
        if (!retry || ++waited_ < 75) return idle;
        waited_ = 0;
        return tap(centreOf(retry->gameObject().getComponent<mv::UiElement>()->screenRect()));
    }
    waited_ = 0;

    mv::InputState in;
    switch (state_) {
    case State::Idle:
        if (planStroke(w)) {
            state_ = State::Stroke;
            frame_ = 0;
            pointer_ = from_;
            held_ = true;
            in.pressed = true;
        } else {
            state_ = State::Rest;
            frame_ = 0;
            if (length_ < 30) length_ = rng_.rangeInt(2, 6);
        }
        break;
    case State::Stroke:
        return stroke();
    case State::Rest:
        if (++frame_ >= length_) state_ = State::Idle;
        break;
    }
    in.pointer = pointer_;
    in.held = held_;
    return in;
}

} // namespace app
