// What a cut leaves behind (pieces, splash, stain) and the effects of combos, bonuses, bombs,
// misses and best scores.

#include "art/sound_bank.h"
#include "audio/musicManager.h"
#include "blade/shadeMover.h"
#include "blade/sliceManager.h"
#include "content/content.h"
#include "content/fruit_kinds.h"
#include "content/play_ui.h"
#include "effects/LabelPlacer.h"
#include "effects/animManager.h"
#include "engine/audio.h"
#include "engine/physics.h"
#include "engine/render.h"
#include "spawn/fruitBehave.h"
#include "spawn/singleDBObj.h"
#include "spawn/singleFreezerObj.h"
#include "spawn/singleFrenzyObj.h"
#include "state/globalValue.h"
#include "state/names.h"

#include <algorithm>
#include <cmath>

namespace content {

namespace {

float ease(float t) {
    return 1.0f - (1.0f - t) * (1.0f - t);
}

mv::SpriteRenderer* sprite(mv::GameObject& o, mv::SpriteShape shape, glm::vec4 color,
                           uint32_t seed = 0) {
    auto* s = o.addComponent<mv::SpriteRenderer>();
    s->shape = shape;
    s->color = color;
    s->seed = seed;
    return s;
}

// A sound the template plays as it appears, at the volume of the music switch.
void sound(mv::GameObject& o, const char* clip) {
    auto* src = o.addComponent<mv::AudioSource>();
    src->setClip(o.world().clip(clip));
    src->playOnAwake = true;
    src->setVolume(globalValue::isMusic ? 1.0f : 0.0f);
}

void animate(mv::GameObject& o, mv::Tween t) {
    o.addComponent<mv::Animator>()->whileEnabled = std::move(t);
}

// A part of an effect that is over in `seconds`: it goes then rather than with the effect, so
// that a blast leaves no more behind it than its smoke, fire, shock ring, flash and scorch.
void brief(mv::GameObject& o, double seconds) {
    o.world().destroy(&o, seconds);
}

// Grows from `from` to `to` while fading out over `duration`, spinning by `spin` turns.
mv::Tween burst(float from, float to, float duration, float spin = 0.0f, float holdAlpha = 0.0f) {
    return {duration, false, [=](mv::GameObject& o, float t) {
                o.transform().setLocalScale(glm::vec3(from + (to - from) * ease(t)));
                o.transform().setLocalRotation(
                    glm::angleAxis(spin * 6.2831853f * t, glm::vec3(0, 0, 1)));
                if (auto* s = o.getComponent<mv::SpriteRenderer>())
                    s->color.w = t < holdAlpha ? 1.0f : 1.0f - (t - holdAlpha) / (1.0f - holdAlpha);
            }};
}

// A banana thrown as a bonus fruit; its guard keeps it single.
template <class Guard>
void bonusBanana(mv::Registry& r, const char* path, const char* tag, glm::vec4 glow,
                 glm::vec4 tint = glm::vec4(1.0f)) {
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

void addCutTemplates(mv::Registry& r, const FruitKindInfo& f) {
    const std::string name = f.name;
    r.addTemplate("Slices/" + name + "Slice", [f, name](mv::GameObject& o) {
        for (int side = 0; side < 2; ++side) {
            mv::GameObject* half =
                child(o, name + (side == 0 ? "Right" : "Left"),
                      {side == 0 ? 0.06f * f.size : -0.06f * f.size, 0.0f, 0.0f});
            half->tag = side == 0 ? tags::kPieceOne : tags::kPieceTwo;
            setScale(*half, f.size);
            half->addComponent<mv::RigidBody>();
            half->addComponent<mv::SphereCollider>()->radius = 0.4f;
            // The piece's manager lays the picture open along the stroke.
            half->addComponent<mv::MeshRenderer>()->mesh = {mv::MeshShape::FruitHalf, f.kind,
                                                            static_cast<uint8_t>(side)};
            // The piece's manager comes before its sound: it sets the volume from the music
            // switch when it is created, and the cut then starts at that volume.
            auto* manager = half->addComponent<sliceManager>();
            auto* src = half->addComponent<mv::AudioSource>();
            if (side == 0) { // one cut sound per fruit, not two
                // The fruit's own cut, one of its takes, a little louder or softer each time,
                // from the sound stream: the game's own draws stay as they were.
                mv::Random& heard = o.world().soundRandom();
                const auto& takes = mv::clips::kCut[static_cast<size_t>(f.kind)];
                src->setClip(o.world().clip(takes[heard.rangeInt(0, mv::clips::kCutTakes)]));
                manager->soundLevel = heard.rangeFloat(0.8f, 1.0f);
                src->playOnAwake = true;
            }
        }
    });
    r.addTemplate("Splash/" + name + "Splash", [f](mv::GameObject& o) {
        mv::Random& rnd = o.world().random();
        mv::GameObject* core = child(o, "core", {0.0f, 0.0f, -0.5f});
        sprite(*core, mv::SpriteShape::Burst, f.juice, rnd.next());
        animate(*core, burst(0.6f * f.size, 2.2f * f.size, 0.35f));
        for (int i = 0; i < 9; ++i) {
            mv::GameObject* drop = child(o, "drop", {0.0f, 0.0f, -0.6f});
            sprite(*drop, mv::SpriteShape::Disc, f.juice);
            float angle = rnd.rangeFloat(0.0f, 6.2831853f);
            float reach = rnd.rangeFloat(0.8f, 1.9f) * f.size;
            float size = rnd.rangeFloat(0.12f, 0.32f) * f.size;
            animate(*drop, {0.6f, false, [=](mv::GameObject& g, float t) {
                                float e = ease(t);
                                g.transform().setLocalPosition(
                                    {std::cos(angle) * reach * e,
                                     std::sin(angle) * reach * e - 0.8f * t * t, -0.6f});
                                g.transform().setLocalScale(glm::vec3(size * (1.0f - 0.6f * t)));
                                if (auto* s = g.getComponent<mv::SpriteRenderer>())
                                    s->color.w = 1.0f - t * t;
                            }});
        }
    });
    r.addTemplate("Shades/" + name + "Shade", [f](mv::GameObject& o) {
        sprite(o, mv::SpriteShape::Stain, f.stain, o.world().random().next());
        setScale(o, 2.3f * f.size);
        o.addComponent<shadeMover>();
        const float full = f.stain.a;
        animate(o, {2.5f, false, [full](mv::GameObject& g, float t) {
                        if (auto* s = g.getComponent<mv::SpriteRenderer>())
                            s->color.w = t < 0.7f ? full : full * (1.0f - t) / 0.3f;
                    }});
    });
}

} // namespace

// A world-space combo label: pops up readable on the frame it is made, holds, then rises and
// fades. In front of the fruit plane (fruit fly at z 10 to 30, the label 16 nearer than the
// fruit it names).
void labelTemplate(mv::Registry& r, const char* path, const char* text, glm::vec4 color) {
    r.addTemplate(path, [=](mv::GameObject& o) {
        o.addComponent<LabelPlacer>();
        mv::GameObject* t = child(o, "text", {0.0f, 0.6f, -16.0f});
        auto* s = t->addComponent<mv::SpriteRenderer>();
        s->shape = mv::SpriteShape::Text;
        s->color = color;
        s->text = text;
        auto* anim = t->addComponent<animManager>();
        anim->moveSpeed = 2.0f;
        anim->popFrom = 0.8f;
        setScale(*t, animManager::kFullScale * anim->popFrom);
    });
}

void addEffectTemplates(mv::Registry& r) {
    for (const FruitKindInfo& f : fruitKinds())
        addCutTemplates(r, f);

    // The blast, all at once: a short flash of the whole view, a white-hot core inside the
    // fireball, a shock ring with a ring of dust running over the wood behind it, sparks and
    // the bomb's broken shell flying out and falling, then smoke rolling out and up, and a
    // scorch on the board that outlasts the smoke. Fixed offsets, not the world's random
    // source, so that a blast draws nothing from the game's throws.
    r.addTemplate(paths::kExplode, [](mv::GameObject& o) {
        for (int i = 0; i < 9; ++i) {
            float a =
                6.2831853f * (static_cast<float>(i) + 0.37f * static_cast<float>(i % 3)) / 9.0f;
            float reach = 2.6f + 0.6f * static_cast<float>((i * 5) % 4);
            float size = 3.4f + 0.6f * static_cast<float>((i * 7) % 3);
            float delay = 0.04f * static_cast<float>(i % 4);
            float grey = 0.36f + 0.05f * static_cast<float>(i % 3);
            mv::GameObject* puff = child(o, "smoke", {0.0f, 0.0f, -0.8f});
            sprite(*puff, mv::SpriteShape::Smoke, {grey, grey * 0.95f, grey * 0.9f, 0.0f},
                   static_cast<uint32_t>(31 * i + 7));
            setScale(*puff, 0.0f);
            animate(*puff,
                    {2.2f, false, [=](mv::GameObject& g, float t) {
                         float s = std::clamp((t * 2.2f - delay) / (2.2f - delay), 0.0f, 1.0f);
                         float e = ease(s);
                         g.transform().setLocalPosition(
                             {std::cos(a) * reach * e, std::sin(a) * reach * e + 1.6f * s, -0.8f});
                         g.transform().setLocalScale(glm::vec3(size * (0.35f + 0.65f * e)));
                         if (auto* sp = g.getComponent<mv::SpriteRenderer>())
                             sp->color.w = s <= 0.0f   ? 0.0f
                                           : s < 0.12f ? 0.85f * s / 0.12f
                                                       : 0.85f * (1.0f - s) / 0.88f;
                     }});
        }
        // On the board (z 30, where the stains lie), behind the fruit: a scorch that outlasts the
        // smoke, and a ring of dust running out over the wood.
        mv::GameObject* scorch = child(o, "scorch");
        sprite(*scorch, mv::SpriteShape::Stain, {0.05f, 0.035f, 0.03f, 0.0f}, 19);
        animate(*scorch, {4.4f, false, [](mv::GameObject& g, float t) {
                              if (mv::GameObject* p = g.transform().parent()) {
                                  glm::vec3 at = p->transform().position();
                                  g.transform().setPosition({at.x, at.y, 29.9f});
                              }
                              float grow = std::min(1.0f, t * 4.4f / 0.15f);
                              g.transform().setLocalScale(glm::vec3(1.8f + 2.6f * ease(grow)));
                              if (auto* sp = g.getComponent<mv::SpriteRenderer>())
                                  sp->color.w = t < 0.6f ? 0.7f * grow : 0.7f * (1.0f - t) / 0.4f;
                          }});
        mv::GameObject* dust = child(o, "dust");
        sprite(*dust, mv::SpriteShape::Ring, {0.10f, 0.07f, 0.05f, 0.0f});
        animate(*dust, {0.8f, false, [](mv::GameObject& g, float t) {
                            if (mv::GameObject* p = g.transform().parent()) {
                                glm::vec3 at = p->transform().position();
                                g.transform().setPosition({at.x, at.y, 29.8f});
                            }
                            g.transform().setLocalScale(glm::vec3(1.5f + 16.0f * ease(t)));
                            if (auto* sp = g.getComponent<mv::SpriteRenderer>())
                                sp->color.w = 0.75f * (1.0f - t);
                        }});
        brief(*dust, 0.8);
        mv::GameObject* fire = child(o, "fire", {0.0f, 0.0f, -1.1f});
        sprite(*fire, mv::SpriteShape::Burst, {1.0f, 0.55f, 0.12f, 1.0f}, 7);
        animate(*fire, burst(0.8f, 7.5f, 0.9f, 0.15f, 0.3f));
        mv::GameObject* core = child(o, "core", {0.0f, 0.0f, -1.15f});
        sprite(*core, mv::SpriteShape::Disc, {1.0f, 0.98f, 0.85f, 1.0f});
        animate(*core, burst(1.2f, 5.0f, 0.3f, 0.0f, 0.35f));
        brief(*core, 0.3);
        mv::GameObject* glow = child(o, "ring", {0.0f, 0.0f, -1.2f});
        sprite(*glow, mv::SpriteShape::Ring, {1.0f, 0.75f, 0.35f, 1.0f});
        animate(*glow, burst(0.5f, 10.0f, 0.7f));
        brief(*glow, 0.7);
        mv::GameObject* shock = child(o, "shock", {0.0f, 0.0f, -1.25f});
        sprite(*shock, mv::SpriteShape::Ring, {1.0f, 1.0f, 0.95f, 1.0f});
        animate(*shock, burst(1.0f, 20.0f, 0.5f, 0.0f, 0.25f));
        for (int i = 0; i < 16; ++i) {
            const float a =
                6.2831853f * (static_cast<float>(i) + 0.5f * static_cast<float>(i % 2)) / 16.0f;
            const float speed = 5.0f + 1.3f * static_cast<float>((i * 7) % 5);
            const float size = 0.45f + 0.12f * static_cast<float>(i % 3);
            mv::GameObject* spark = child(o, "spark", {0.0f, 0.0f, -1.3f});
            sprite(*spark, mv::SpriteShape::Burst, {1.0f, 0.9f, 0.55f, 1.0f},
                   static_cast<uint32_t>(5 * i + 1));
            animate(*spark,
                    {0.8f, false, [=](mv::GameObject& g, float t) {
                         const float s = 0.8f * t; // seconds
                         g.transform().setLocalPosition(
                             {std::cos(a) * speed * s * (1.0f - 0.4f * t),
                              std::sin(a) * speed * s * (1.0f - 0.4f * t) - 6.0f * s * s, -1.3f});
                         g.transform().setLocalScale(glm::vec3(size * (1.0f - 0.7f * t)));
                         if (auto* sp = g.getComponent<mv::SpriteRenderer>())
                             sp->color.w = 1.0f - t * t;
                     }});
            brief(*spark, 0.8);
        }
        // The bomb's shell, in pieces: chunks of dark metal that spin out and fall.
        for (int i = 0; i < 7; ++i) {
            const float a = 6.2831853f * (static_cast<float>(i) + 0.3f) / 7.0f + 0.4f;
            const float speed = 3.2f + 0.7f * static_cast<float>((i * 3) % 4);
            const float size = 0.8f + 0.2f * static_cast<float>((i * 5) % 3);
            const float spin = (i % 2 ? 1.0f : -1.0f) * (1.5f + 0.5f * static_cast<float>(i % 3));
            mv::GameObject* piece = child(o, "shell", {0.0f, 0.0f, -1.0f});
            sprite(*piece, mv::SpriteShape::Stain, {0.30f, 0.30f, 0.35f, 1.0f},
                   static_cast<uint32_t>(13 * i + 2));
            animate(*piece, {1.3f, false, [=](mv::GameObject& g, float t) {
                                 const float s = 1.3f * t;
                                 g.transform().setLocalPosition(
                                     {std::cos(a) * speed * s,
                                      std::sin(a) * speed * s - 5.0f * s * s, -1.0f});
                                 g.transform().setLocalRotation(
                                     glm::angleAxis(spin * 6.2831853f * t, glm::vec3(0, 0, 1)));
                                 g.transform().setLocalScale(glm::vec3(size));
                                 if (auto* sp = g.getComponent<mv::SpriteRenderer>())
                                     sp->color.w = t < 0.7f ? 1.0f : (1.0f - t) / 0.3f;
                             }});
            brief(*piece, 1.3);
        }
        // The whole view, for a moment: in front of everything, and wide enough for any window
        // shape and the camera's shake.
        mv::GameObject* flash = child(o, "flash");
        sprite(*flash, mv::SpriteShape::Square, {1.0f, 0.96f, 0.86f, 0.0f}); // placed by its tween
        animate(*flash, {0.25f, false, [](mv::GameObject& g, float t) {
                             g.transform().setPosition({0.0f, 0.0f, 0.4f});
                             g.transform().setLocalScale({120.0f, 120.0f, 1.0f});
                             if (auto* sp = g.getComponent<mv::SpriteRenderer>())
                                 sp->color.w = 0.9f * (1.0f - t) * (1.0f - t);
                         }});
        sound(o, mv::clips::kBlast);
    });

    // The bonus fruit: bananas told apart by their glow, gold (double score), ice blue (freeze)
    // and red (frenzy); each guard keeps its kind single.
    bonusBanana<singleDBObj>(r, paths::kDoubleFruit, tags::kDoubleScore, {1.0f, 0.82f, 0.2f, 1.0f});
    bonusBanana<singleFreezerObj>(r, paths::kFreezer, tags::kFreezeBanana,
                                  {0.45f, 0.85f, 1.0f, 1.0f}, {0.80f, 0.95f, 1.0f, 1.0f});
    bonusBanana<singleFrenzyObj>(r, paths::kFrenzyObj, tags::kFrenzyBanana,
                                 {1.0f, 0.28f, 0.22f, 1.0f}, {1.0f, 0.80f, 0.72f, 1.0f});
    r.addTemplate(paths::kPowerParticle, [](mv::GameObject& o) {
        mv::GameObject* b = child(o, "burst", {0.0f, 0.0f, -0.5f});
        sprite(*b, mv::SpriteShape::Burst, {1.0f, 0.85f, 0.25f, 1.0f}, 3);
        animate(*b, burst(0.5f, 5.0f, 0.8f, 0.2f, 0.2f));
        mv::GameObject* ring = child(o, "ring", {0.0f, 0.0f, -0.6f});
        sprite(*ring, mv::SpriteShape::Ring, {1.0f, 0.95f, 0.6f, 1.0f});
        animate(*ring, burst(0.5f, 6.0f, 0.6f));
    });

    const glm::vec4 starColors[] = {{1.0f, 0.40f, 0.75f, 1.0f},
                                    {0.70f, 0.45f, 1.0f, 1.0f},
                                    {0.45f, 1.0f, 0.50f, 1.0f},
                                    {0.40f, 0.75f, 1.0f, 1.0f},
                                    {1.0f, 0.35f, 0.28f, 1.0f}};
    for (size_t i = 0; i < std::size(paths::kStars); ++i) {
        glm::vec4 color = starColors[i];
        r.addTemplate(paths::kStars[i], [color](mv::GameObject& o) {
            mv::GameObject* s = child(o, "star", {0.0f, 0.0f, -1.5f});
            sprite(*s, mv::SpriteShape::Star, color);
            animate(*s, burst(0.3f, 2.4f, 0.9f, 0.35f, 0.35f));
        });
    }
    labelTemplate(r, paths::kGoodJob, "Good Job!", {1.0f, 0.85f, 0.3f, 1.0f});
    labelTemplate(r, paths::kPerfect, "Perfect!", {1.0f, 0.45f, 0.8f, 1.0f});

    for (int side : {-1, 1}) {
        r.addTemplate(side < 0 ? paths::kLeftCheer : paths::kRightCheer, [side](mv::GameObject& o) {
            o.transform().setLocalPosition({7.5f * static_cast<float>(side), -4.2f, 3.0f});
            for (int i = 0; i < 3; ++i) {
                mv::GameObject* c = child(o, "confetti");
                sprite(*c, mv::SpriteShape::Confetti, {1.0f, 0.8f, 0.3f, 1.0f},
                       static_cast<uint32_t>(11 * i + side + 5));
                float lean =
                    -0.9f * static_cast<float>(side) * (0.6f + 0.4f * static_cast<float>(i));
                animate(*c, {2.2f, false, [=](mv::GameObject& g, float t) {
                                 float e = ease(t);
                                 g.transform().setLocalPosition(
                                     {lean * 3.0f * e, 6.5f * e - 3.0f * t * t, 0.0f});
                                 g.transform().setLocalScale(glm::vec3(1.5f + 2.5f * e));
                                 if (auto* s = g.getComponent<mv::SpriteRenderer>())
                                     s->color.w = t < 0.6f ? 1.0f : (1.0f - t) / 0.4f;
                             }});
            }
            if (side < 0) sound(o, mv::clips::kCheer);
        });
    }

    r.addTemplate(paths::kCross, [](mv::GameObject& o) {
        mv::GameObject* x = child(o, "mark", {0.0f, 0.0f, -2.0f});
        sprite(*x, mv::SpriteShape::Cross, {0.95f, 0.18f, 0.12f, 1.0f});
        animate(*x, {3.5f, false, [](mv::GameObject& g, float t) {
                         float pop = t < 0.05f ? t / 0.05f * 1.3f
                                               : 1.3f - 0.3f * std::min(1.0f, (t - 0.05f) / 0.05f);
                         g.transform().setLocalScale(glm::vec3(0.9f * pop));
                         if (auto* s = g.getComponent<mv::SpriteRenderer>())
                             s->color.w = t < 0.75f ? 1.0f : (1.0f - t) / 0.25f;
                     }});
    });
}

} // namespace content
