// TEMPORARY until the window and renderer land.
#include "platform/renderer.h"
#include "platform/window.h"
namespace mv {
// Null is the failure result and error carries the reason, so callers must test the pointer first.
std::unique_ptr<Window> openWindow(const WindowDesc&, std::string& error) { error = "no display: not built yet"; return nullptr; }
std::unique_ptr<Renderer> makeGlRenderer(std::string& error) { error = "no renderer"; return nullptr; }
bool writePng(const std::string&, int, int, const std::vector<uint8_t>&) { return false; }
}
