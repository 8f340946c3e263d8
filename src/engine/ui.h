#pragma once
// The user-interface canvas: 1280 x 800 reference units with the origin at its centre, scaled so
// that the reference area fits the window (by its height on a wide window, by its width on a
// narrow one); anchored elements keep to the window's edges. The canvas object stands in the world
// with scale 0.0125 (800 units span the view's 10 world units), so a UI element's world move of 1
// unit is 80 canvas units.

#include "engine/object.h"
#include "engine/render_frame.h"

#include <functional>
#include <string>
#include <vector>

namespace mv {

constexpr float kCanvasHeight = 800.0f;
constexpr float kCanvasWidth = 1280.0f;
constexpr float kCanvasUnit = 10.0f / kCanvasHeight; // world units per canvas unit

// Pixels per canvas unit in a window of w x h pixels.
inline float canvasUnitPx(int w, int h) {
    float byHeight = static_cast<float>(h) / kCanvasHeight;
    float byWidth = static_cast<float>(w) / kCanvasWidth;
    return byWidth < byHeight ? byWidth : byHeight;
}

// Marks the root of a canvas. Its object's scale should be kCanvasUnit.
class Canvas final : public Component {
  public:
    int order = 0; // canvases with a higher order draw on top
};

class UiElement : public Component {
  public:
    glm::vec2 size{100.0f, 40.0f}; // canvas units
    // Where local (0, 0) sits: -1..1 of the canvas half-extents ((-1, 1) = top-left corner).
    glm::vec2 anchor{0.0f};
    glm::vec4 color{1.0f};

    // Centre and size in pixels (origin bottom-left) for the current screen.
    PixelRect screenRect() const;
    Canvas* canvas() const;
};

class UiText final : public UiElement {
  public:
    std::string text;
    FontFace font = FontFace::Title;
    float fontSize = 40.0f; // canvas units
    Align align = Align::Center;
    glm::vec4 outline{0.0f};
};

class UiImage final : public UiElement {
  public:
    UiShape shape = UiShape::RoundRect;
    glm::vec4 outline{0.0f};
};

// A click (press and release inside the same element on this object) calls onClick.
class UiButton final : public Component {
  public:
    std::function<void()> onClick;
    bool interactable = true;
    // The screen's way back (a Close button): the back key presses it while its canvas is the
    // topmost one with buttons.
    bool back = false;
    int clicks() const { return clicks_; }
    void click();

  private:
    int clicks_ = 0;
};

class World;
struct InputState;
// Routes this frame's release to the topmost button under both press and release points.
void dispatchUiClicks(World& world, glm::vec2 pressPos, glm::vec2 releasePos);
// The keyboard: Tab moves the focus to the next button on screen (Shift+Tab to the previous),
// Enter presses the focused one, a pointer press drops the focus; the back key presses the
// back button among them, if there is one. Only the buttons of the
// topmost canvas that has any take the focus (an open pause screen keeps it from the HUD),
// in reading order: top row first, left to right.
void dispatchUiKeys(World& world, const InputState& input);
// The buttons Tab goes through, in order.
std::vector<UiButton*> focusableButtons(World& world);
// The focused button, when it is still on screen and can be pressed; otherwise null.
UiButton* focusedButton(World& world);

// The first active button whose object bears `name` (tests and the bot press buttons by name).
UiButton* findButton(World& world, std::string_view name);

} // namespace mv
