#pragma once
// The OpenGL 3.3 core renderer. Needs a current context (openWindow).

#include "backends/gl/gl_text.h"
#include "engine/renderer.h"

#include <chrono>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace mv {

// When each step of making the renderer ended, for the start-up profile.
struct RendererStartup {
    std::chrono::steady_clock::time_point fonts, shaders, assets, upload;
};

// A profile of the frame's passes: each pass's time in each frame drawn, in milliseconds. The
// GPU's work is waited for at the end of every pass, so a frame timed this way costs more in all
// than one drawn without: the passes' shares are what it shows.
struct RenderPassTimes {
    static constexpr const char* kNames[] = {"board",   "shadows", "meshes", "sparks",
                                             "sprites", "trails",  "ui",     "ads"};
    static constexpr size_t kCount = std::size(kNames);
    std::vector<double> ms[kCount];
};

// Where the renderer finds its two faces (FontFace::Title, FontFace::Number), and where it notes
// its start-up steps (none when null).
struct RendererDesc {
    std::string titleFont = "/usr/share/fonts/truetype/leckerli-one/LeckerliOne-Regular.ttf";
    std::string numberFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    RendererStartup* startup = nullptr;
    RenderPassTimes* passTimes = nullptr; // each pass timed apart (none when null)
    // Sprite pictures are drawn on the outline round what they can tint rather than on their
    // whole quad: the same pixels, fewer of them blended. Off draws every quad whole.
    bool fitSprites = true;
    // Each mesh is made as a frame first draws it instead of all of them before the first
    // frame; the others come from mv::makeRestOfMeshes (see art/assets.h) when made. For a
    // start-up without threads to make them beside it: the first frame then makes only its own.
    bool meshesAsDrawn = false;
};

// Uploads the meshes and the sprite atlas, opens the fonts; the board's texels are uploaded by
// the first frame that shows the board, which waits for them if they are still being made. Each
// program is built by the first frame that draws with it, and the others are warmed up for every
// kind of item over the frames after the first. Null + error on failure
// (a missing font names its path). Destroy the renderer while its window's context still exists.
std::unique_ptr<Renderer> makeGlRenderer(std::string& error);
std::unique_ptr<Renderer> makeGlRenderer(const RendererDesc& desc, std::string& error);

// The UI text of a frame, rendered ahead on worker threads (no GL context needed), for the
// renderer to take before it draws that frame: start-up renders the first frame's strings
// while the renderer is being made. What the frame then draws differently is rendered then.
struct PreparedText {
    std::vector<TextBitmap> bitmaps;
};
PreparedText prepareText(const RenderFrame& frame, const RendererDesc& desc = {});
// Hands prepared text to a renderer made by makeGlRenderer, on the thread of its context.
void adoptText(Renderer& renderer, const PreparedText& text);

// Writes RGBA rows (top row first) as a PNG. False when the file cannot be written.
bool writePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba);

} // namespace mv
