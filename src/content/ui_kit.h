#pragma once
// Building blocks for screens: canvases, texts, images and buttons in canvas units. Each element
// is described by a small struct; content fills in only what differs from the defaults.

#include "engine/render.h"
#include "engine/ui.h"

#include <functional>
#include <memory_resource>
#include <string>

namespace content {

namespace colors {
inline const glm::vec4 kWhite{1.0f, 1.0f, 1.0f, 1.0f};
inline const glm::vec4 kCream{1.0f, 0.95f, 0.82f, 1.0f};
inline const glm::vec4 kGold{1.0f, 0.80f, 0.25f, 1.0f};
inline const glm::vec4 kDim{0.75f, 0.68f, 0.58f, 1.0f};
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

// Names are std::pmr strings: each game's scene makes its screens anew, in the game's memory.
struct TextDesc {
    std::pmr::string name = "text";
    glm::vec2 pos{0.0f};
    glm::vec2 anchorAt = anchor::kCentre;
    std::string value;
    float size = 48.0f; // font size in canvas units
    mv::FontFace font = mv::FontFace::Title;
    mv::Align align = mv::Align::Center;
    glm::vec4 color = colors::kCream;
    // Width of the text's box; 0 sizes it from the text (never narrower than six characters).
    float width = 0.0f;
};

struct ImageDesc {
    std::pmr::string name = "image";
    glm::vec2 pos{0.0f};
    glm::vec2 anchorAt = anchor::kCentre;
    glm::vec2 size{100.0f};
    mv::UiShape shape = mv::UiShape::Rect;
    glm::vec4 color = colors::kWhite;
};

// A rounded button with an icon; with a label the icon moves to the left of it.
struct ButtonDesc {
    std::pmr::string name;
    glm::vec2 pos{0.0f};
    glm::vec2 anchorAt = anchor::kCentre;
    glm::vec2 size{380.0f, 96.0f};
    mv::UiShape icon = mv::UiShape::Rect;
    std::string label;
    glm::vec4 color = colors::kButton;
    std::function<void()> onClick;
    bool back = false; // the back key presses it (a screen's Close)
};

mv::GameObject* canvas(mv::World& w, std::string_view name, int order);
mv::UiText* text(mv::GameObject& parent, TextDesc d);
mv::UiImage* image(mv::GameObject& parent, const ImageDesc& d);
mv::UiButton* button(mv::GameObject& parent, ButtonDesc d);
// A full-screen shade (wide enough for any aspect ratio).
mv::UiImage* shade(mv::GameObject& parent, std::pmr::string name, glm::vec4 color);

} // namespace content
