#pragma once
// The game's scenes (0 menu, 1 Classic, 2 Arcade, 3 Relax) and every object template, built in
// code.

#include "engine/world.h"

namespace content {

// Scenes and templates, registered once.
const mv::Registry& registry();

// Parts of the registry, one per content file.
void addFruitTemplates(mv::Registry& r);
void addEffectTemplates(mv::Registry& r);
void addTimedTemplates(mv::Registry& r); // the bonus fruit, frenzy fruit and bomb hit of 2 and 3
void addClassicScene(mv::Registry& r);
void addTimedScenes(mv::Registry& r); // scenes 2 (Arcade) and 3 (Relax)
void addMenuScene(mv::Registry& r);   // scene 0 and the templates of its cuts

// Small helpers that keep scene code reading as a list of statements.
mv::GameObject* object(mv::World& w, std::string_view name, glm::vec3 position = glm::vec3(0.0f));
mv::GameObject* child(mv::GameObject& parent, std::string_view name,
                      glm::vec3 localPosition = glm::vec3(0.0f));
void setScale(mv::GameObject& o, float s);
// The regular fruit launcher of every play scene, named "fruitSpawner"; active.
mv::GameObject* buildFruitLauncher(mv::World& w);
// A ring of gold stars around the score, shown when a double-score total is paid out.
mv::GameObject* buildStarrs(mv::World& w);
// A world-space label at `path` that pops in, rises and fades; drawn in front of the fruit.
void labelTemplate(mv::Registry& r, const char* path, const char* text, glm::vec4 color);

} // namespace content
