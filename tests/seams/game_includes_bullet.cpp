// Must not compile as part of the game: physics is the engine's PhysicsBackend, never Bullet.
#include <btBulletDynamicsCommon.h>

int probe() {
    return static_cast<int>(btVector3(1, 2, 3).length());
}
