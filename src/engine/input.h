#pragma once
// The pointer and the keys as the game sees them in one frame, and pointer scripts.

#include <glm/glm.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace mv {

struct InputState {
    glm::vec2 pointer{0.0f};   // pixels, origin bottom-left
    bool held = false;         // primary button or first finger is down
    bool pressed = false;      // went down this frame
    bool released = false;     // went up this frame
    bool backReleased = false; // back key released this frame
    bool tabPressed = false;   // Tab went down this frame: focus moves to the next button
    bool shiftHeld = false;    // with Tab: to the previous button
    bool enterPressed = false; // Enter went down this frame: the focused button is pressed
    bool spacePressed = false; // Space went down this frame
};

// One line of a pointer script: "<frame> down|move|up <x> <y>" or
// "<frame> back|tab|enter|space".
struct ScriptEvent {
    enum class Kind { Down, Move, Up, Back, Tab, Enter, Space };
    long frame = 0;
    Kind kind = Kind::Move;
    float x = 0, y = 0;
};

struct ScriptError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Parses a script; `#` starts a comment. Throws ScriptError naming the file and line.
std::vector<ScriptEvent> parsePointerScript(const std::string& text, const std::string& name);

// Replays a script frame by frame. The pointer stays where the last event put it.
class ScriptedPointer {
  public:
    explicit ScriptedPointer(std::vector<ScriptEvent> events);
    // The input of frame `frame` (1-based, the first frame the world steps is 1).
    InputState frameInput(long frame);

  private:
    std::vector<ScriptEvent> events_;
    size_t next_ = 0;
    glm::vec2 pos_{0.0f};
    bool held_ = false;
};

} // namespace mv
