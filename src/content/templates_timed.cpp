// Templates of the timed modes: the bomb launcher they create, the freeze and frenzy bonus
// fruit, the fruit of the frenzy stream, and the white flash and "-10" label of a bomb hit.
// The three bonus fruit are bananas told apart by their glow: gold (double score), ice blue
// (freeze) and red (frenzy).

#include "art/sound_bank.h"
#include "content/content.h"
#include "content/fruit_kinds.h"
#include "engine/physics.h"
#include "engine/render.h"
#include "spawn/bombSpawner.h"
#include "spawn/frenzyFruitBehave.h"
#include "spawn/fruitBehave.h"
#include "spawn/singleFreezerObj.h"
#include "spawn/singleFrenzyObj.h"
#include "state/names.h"

namespace content {

namespace {

// A banana that the bonus launchers throw; its guard keeps it single.
template <class Guard>
void bonusBanana(mv::Registry& r, const char* path, const char* tag, glm::vec4 glow,
                 glm::vec4 tint) {
    r.addTemplate(path, [=](mv::GameObject& o) {
        o.tag = tag;
        o.layer = kCuttableLayer;
        setScale(o, 1.6f);
        o.addComponent<mv::RigidBody>();
        auto* col = o.addComponent<mv::CapsuleCollider>();
        col->radius = 0.45f;
        col->height = 1.2f;
        col->direction = 0;
        auto* mesh = o.addComponent<mv::MeshRenderer>();
        mesh->mesh = {mv::MeshShape::Fruit, mv::FruitKind::Banana};
        mesh->glow = glow;
        mesh->tint = tint;
        o.addComponent<fruitBehave>();
        o.addComponent<Guard>();
    });
}

} // namespace

std::string frenzyFruitPath(const char* name) {
    return std::string("Frenzy/") + name;
}

void addTimedTemplates(mv::Registry& r) {
    // Carries the tag the timed controller looks for before it makes another.
    r.addTemplate(paths::kBombSpawner, [](mv::GameObject& o) {
        o.tag = tags::kRespawn;
        o.addComponent<bombSpawner>()->spawnClip = o.world().clip(mv::clips::kBombThrow);
    });

    bonusBanana<singleFreezerObj>(r, paths::kFreezer, tags::kFreezeBanana,
                                  {0.45f, 0.85f, 1.0f, 1.0f}, {0.80f, 0.95f, 1.0f, 1.0f});
    bonusBanana<singleFrenzyObj>(r, paths::kFrenzyObj, tags::kFrenzyBanana,
                                 {1.0f, 0.28f, 0.22f, 1.0f}, {1.0f, 0.80f, 0.72f, 1.0f});

    // Lighter than a launched fruit: the frenzy launchers' push of 400 to 600 carries it
    // across the screen from a lower corner.
    for (const FruitKindInfo& f : fruitKinds()) {
        r.addTemplate(frenzyFruitPath(f.name), [f](mv::GameObject& o) {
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
