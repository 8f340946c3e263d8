// Must not compile as a component: the components sit below the content that builds the scenes
// out of them; what a component needs from a scene it is handed (a setting, a hook).
#include "content/ui_kit.h"

int probe() {
    return content::anchor::kTopLeft.x > 0.0f ? 1 : 0;
}
