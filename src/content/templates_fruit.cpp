// Launched objects: the fruit and the bombs.

#include "content/content.h"
#include "content/fruit_kinds.h"
#include "engine/physics.h"
#include "engine/render.h"
#include "spawn/fruitBehave.h"
#include "state/names.h"

namespace content {

namespace {

// Body, collider and launch behaviour shared by everything the launchers throw.
void makeLaunched(mv::GameObject& o, std::string_view tag, float size) {
    // The tag and layer are what other code can tell a launched object by; the collider, mesh and
    // fruitBehave are left to each template.
    o.tag.assign(tag);
    o.layer = kCuttableLayer;
    setScale(o, size);
    // The body keeps its default mass here, unlike the frenzy fruit, which set 0.45.
    o.addComponent<mv::RigidBody>();
}

} // namespace

void addFruitTemplates(mv::Registry& r) {
    for (const FruitKindInfo& f : fruitKinds()) {
        // The kind is captured by value, so the stored function owns its copy and does not refer
        // to the loop variable.
        r.addTemplate(std::string(fruitPath(f)), [f](mv::GameObject& o) {
            makeLaunched(o, f.name, f.size);
            auto* col = o.addComponent<mv::CapsuleCollider>();
            col->radius = 0.5f;
            col->height = 1.1f;
            o.addComponent<mv::MeshRenderer>()->mesh = {mv::MeshShape::Fruit, f.kind};
            o.addComponent<fruitBehave>();
        });
    }

    r.addTemplate(paths::kClassicBomb, [](mv::GameObject& o) {
        makeLaunched(o, tags::kBomb, 1.35f);
        o.addComponent<mv::SphereCollider>()->radius = 0.5f;
        o.addComponent<mv::MeshRenderer>()->mesh = {mv::MeshShape::Bomb};
        o.addComponent<fruitBehave>();
    });
    // Shares its tag, scale and collider with the classic bomb; only the path and the mesh tell
    // the two apart.
    r.addTemplate(paths::kTimedBomb, [](mv::GameObject& o) {
        makeLaunched(o, tags::kBomb, 1.35f);
        o.addComponent<mv::SphereCollider>()->radius = 0.5f;
        o.addComponent<mv::MeshRenderer>()->mesh = {mv::MeshShape::BombMinus};
        o.addComponent<fruitBehave>();
    });
}

} // namespace content
