// Combo labels stay clear of the HUD: one made by a cut near the top or a side edge moves down
// and in before it shows, in every window shape; one made lower down stays where it was made.

#include "content/content.h"
#include "effects/LabelPlacer.h"
#include "engine/camera.h"
#include "engine/ui.h"
#include "state/names.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

namespace {

TEST(LabelPlacer, ALabelFromACutByTheHudEndsItsRiseBelowItAndInsideTheSides) {
    const glm::ivec2 sizes[] = {{1280, 720}, {1024, 768}, {720, 1280}, {2560, 1080}};
    for (glm::ivec2 size : sizes) {
        SCOPED_TRACE(std::to_string(size.x) + "x" + std::to_string(size.y));
        TestWorld t(content::registry(), 2);
        t.w().setScreenSize(size.x, size.y);
        mv::Camera* cam = t.w().mainCamera();
        ASSERT_NE(cam, nullptr);
        const float W = static_cast<float>(size.x), H = static_cast<float>(size.y);
        const float u = mv::canvasUnitPx(size.x, size.y);
        const glm::vec3 topLeft = cam->screenToWorld({0.0f, H, 0.0f});
        const glm::vec3 middle = cam->screenToWorld({0.5f * W, 0.4f * H, 0.0f});

        mv::Ref<mv::GameObject> high =
            t.w().create(paths::kGoodJob, {topLeft.x + 0.3f, topLeft.y - 0.3f, 20.0f});
        mv::Ref<mv::GameObject> low = t.w().create(paths::kPerfect, {middle.x, middle.y, 20.0f});
        ASSERT_TRUE(high && low);
        t.frame();
        auto* placer = high->getComponent<LabelPlacer>();
        ASSERT_NE(placer, nullptr);

        // The top of its rise, in pixels, is under the HUD band; its text is inside the sides.
        glm::vec3 p = high->transform().position();
        glm::vec3 riseEnd = cam->worldToScreen({p.x, p.y + placer->rise, p.z});
        EXPECT_LE(riseEnd.y, H - placer->hudBand * u + 1.0f);
        glm::vec3 leftEdge = cam->worldToScreen({p.x - placer->halfWidth, p.y, p.z});
        EXPECT_GE(leftEdge.x, -1.0f);
        EXPECT_EQ(low->transform().position(), glm::vec3(middle.x, middle.y, 20.0f))
            << "a label clear of the HUD is not moved";
    }
}

} // namespace
