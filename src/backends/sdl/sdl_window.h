#pragma once

#include "engine/window.h"

#include <memory>
#include <string>

namespace mv {

// Opens the window. On failure returns null and sets `error` ("no display: ..." when there is
// no display to open).
std::unique_ptr<Window> openWindow(const WindowDesc& desc, std::string& error);

} // namespace mv
