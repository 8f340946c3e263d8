// Screenshots as PNG (stb_image_write; its implementation lives in this file only).

#include "engine/renderer.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include "backends/gl/gl_renderer.h"

#include <stb_image_write.h>

namespace mv {

bool writePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba) {
    if (width <= 0 || height <= 0 ||
        rgba.size() < static_cast<size_t>(width) * static_cast<size_t>(height) * 4)
        return false;
    return stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4) != 0;
}

} // namespace mv
