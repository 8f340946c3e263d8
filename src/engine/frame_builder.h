#pragma once
// Gathers what the scene shows into a RenderFrame (meshes, sprites, trails, UI, ad views).

#include "engine/render_frame.h"

namespace mv {

class World;
void gatherFrame(World& world, RenderFrame& frame);

} // namespace mv
