#pragma once
// Draws a RenderFrame; the backend behind it owns the GPU side.

#include "engine/render_frame.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace mv {

class Renderer {
  public:
    virtual ~Renderer() = default;
    virtual void draw(const RenderFrame& frame) = 0;
    // Waits until everything drawn so far has reached the back buffer (for timing).
    virtual void finish() {}
    // The last drawn frame as RGBA rows, top row first. Call it before the window's swap.
    virtual bool readPixels(int width, int height, std::vector<uint8_t>& rgba) = 0;
};

} // namespace mv
