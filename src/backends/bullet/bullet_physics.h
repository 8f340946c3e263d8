#pragma once
// The physics backend on Bullet: a discrete dynamics world stepped at the engine's fixed rate.

#include "engine/physics_backend.h"

#include <memory>

namespace mv {

std::unique_ptr<PhysicsBackend> makeBulletPhysics();

} // namespace mv
