// Templates of the timed modes: the bomb launcher they create, the fruit of the frenzy stream,
// and the white flash and "-10" label of a bomb hit. (The bonus fruit are with the effects.)

#include "art/sound_bank.h"
#include "content/content.h"
#include "content/fruit_kinds.h"
#include "engine/physics.h"
#include "engine/render.h"
#include "spawn/bombSpawner.h"
#include "spawn/frenzyFruitBehave.h"
#include "state/names.h"

#include <string>

namespace content {

void addTimedTemplates(mv::Registry& r) {
    // Carries the tag the timed controller looks for before it makes another.
    r.addTemplate(paths::kBombSpawner, [](mv::GameObject& o) {
        o.tag = tags::kRespawn;
        o.addComponent<bombSpawner>()->spawnClip = o.world().clip(mv::clips::kBombThrow);
    });

    // Lighter than a launched fruit: the frenzy launchers' push of 400 to 600 carries it
    // across the screen from a lower corner.
    for (const FruitKindInfo& f : fruitKinds()) {
        r.addTemplate(std::string(frenzyFruitPath(f)), [f](mv::GameObject& o) {
            o.tag = f.name;
            o.layer = kCuttableLayer;
            setScale(o, f.size);
            o.addComponent<mv::RigidBody>()->mass = 0.45f;
            auto* col = o.addComponent<mv::CapsuleCollider>();
            col->radius = 0.5f;
            col->height = 1.1f;
            o.addComponent<mv::MeshRenderer>()->mesh = {mv::MeshShape::Fruit, f.kind};
            o.addComponent<frenzyFruitBehave>();
        });
    }

    // A white flash over the whole view, gone in half a second.
    r.addTemplate(paths::kWhiteSquare, [](mv::GameObject& o) {
        o.transform().setLocalPosition({0.0f, 0.0f, 0.5f});
        o.transform().setLocalScale({40.0f, 12.0f, 1.0f});
        auto* s = o.addComponent<mv::SpriteRenderer>();
        s->shape = mv::SpriteShape::Square;
        s->color = {1.0f, 1.0f, 1.0f, 0.85f};
        o.addComponent<mv::Animator>()->whileEnabled =
            mv::Tween{0.5f, false, [](mv::GameObject& g, float t) {
                          if (auto* sp = g.getComponent<mv::SpriteRenderer>())
                              sp->color.a = 0.85f * (1.0f - t) * (1.0f - t);
                      }};
    });
    labelTemplate(r, paths::kMinusTen, "-10", {1.0f, 0.28f, 0.2f, 1.0f});
}

} // namespace content
