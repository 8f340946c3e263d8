#pragma once
// Building blocks for screens: canvases, texts, images and buttons in canvas units.

#include "engine/render.h"
#include "engine/ui.h"

#include <functional>
#include <string>

namespace content {

namespace colors {
inline const glm::vec4 kWhite{1.0f, 1.0f, 1.0f, 1.0f};
inline const glm::vec4 kCream{1.0f, 0.95f, 0.82f, 1.0f};
inline const glm::vec4 kGold{1.0f, 0.80f, 0.25f, 1.0f};
inline const glm::vec4 kInk{0.10f, 0.06f, 0.03f, 1.0f};
inline const glm::vec4 kShade{0.05f, 0.03f, 0.02f, 0.62f};
inline const glm::vec4 kPanel{0.22f, 0.13f, 0.07f, 1.0f};
inline const glm::vec4 kButton{0.92f, 0.45f, 0.12f, 1.0f};
inline const glm::vec4 kButtonAlt{0.30f, 0.62f, 0.22f, 1.0f};
inline const glm::vec4 kOutline{0.12f, 0.05f, 0.02f, 1.0f};
} // namespace colors

// Anchors: where local (0, 0) of an element sits on the screen.
namespace anchor {
inline const glm::vec2 kCentre{0.0f, 0.0f};
inline const glm::vec2 kTopLeft{-1.0f, 1.0f};
inline const glm::vec2 kTopRight{1.0f, 1.0f};
inline const glm::vec2 kTop{0.0f, 1.0f};
inline const glm::vec2 kBottom{0.0f, -1.0f};
} // namespace anchor

mv::GameObject* canvas(mv::World& w, std::string name, int order);
mv::UiText* text(mv::GameObject& parent, std::string name, glm::vec2 pos, glm::vec2 anchorAt,
                 std::string value, float size, mv::FontFace font = mv::FontFace::Title,
                 mv::Align align = mv::Align::Center, glm::vec4 color = colors::kCream);
mv::UiImage* image(mv::GameObject& parent, std::string name, glm::vec2 pos, glm::vec2 anchorAt,
                   glm::vec2 size, mv::UiShape shape, glm::vec4 color);
// A rounded button with an icon and an optional label under it.
mv::UiButton* button(mv::GameObject& parent, const std::string& name, glm::vec2 pos,
                     glm::vec2 anchorAt, glm::vec2 size, mv::UiShape icon, std::string label,
                     glm::vec4 color, std::function<void()> onClick);
// A full-screen shade (wide enough for any aspect ratio).
mv::UiImage* shade(mv::GameObject& parent, std::string name, glm::vec4 color);

} // namespace content
