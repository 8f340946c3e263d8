#pragma once
// OpenGL 3.3 core renderer of a RenderFrame. Needs a current context (openWindow).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/render_frame.h"

namespace mv {

class Renderer {
public:
    virtual ~Renderer() = default;
    virtual void draw(const RenderFrame& frame) = 0;
    // The last drawn frame as RGBA rows, top row first.
    virtual bool readPixels(int width, int height, std::vector<uint8_t>& rgba) = 0;
};

// Compiles shaders, builds meshes and the board texture, opens the fonts. Null + error on failure.
std::unique_ptr<Renderer> makeGlRenderer(std::string& error);

// Writes RGBA rows (top row first) as a PNG. False when the file cannot be written.
bool writePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba);

}  // namespace mv
