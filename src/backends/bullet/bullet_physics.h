#pragma once
// The physics backend on Bullet: a discrete dynamics world stepped at the engine's fixed rate.

#include <memory>

#include "engine/physics_backend.h"

namespace mv {

std::unique_ptr<PhysicsBackend> makeBulletPhysics();

} // namespace mv
