// A combo label is read in the frames it lives: the next cut of a combo takes it away, often a
// few frames after it appeared, so it must be full-sized and on screen from its first frame.

#include "app/Bot.h"
#include "app/Session.h"
#include "engine/camera.h"
#include "state/modes.h"
#include "state/names.h"
#include "support/SessionDriver.h"

#include <gtest/gtest.h>

namespace {

// The height of the label's text on screen, in pixels (its line is one world unit at scale 1).
float textHeightPx(app::Session& s, mv::GameObject& label) {
    mv::Transform& text = label.transform().child(0)->transform();
    mv::Camera* cam = s.world().mainCamera();
    const glm::vec3 at = text.position();
    const float half = 0.5f * text.localScale().y;
    return cam->worldToScreen(at + glm::vec3(0.0f, half, 0.0f)).y -
           cam->worldToScreen(at - glm::vec3(0.0f, half, 0.0f)).y;
}

// Arcade with seed 1: the bot's cut at frame 2313 pays a "Good Job!" (84 to 90), and its next
// cut takes the label away ten frames later.
TEST(ComboLabels, AGoodJobThatLivesTenFramesIsReadableInEachOfThem) {
    app::SessionDesc d;
    d.scene = 2;
    d.seed = 1;
    app::Session s(std::move(d));
    app::Bot bot(1);
    for (long f = 1; f < 2313; ++f)
        s.step(bot.next(s.world()));
    ASSERT_EQ(modeState::timerScore, 84);
    ASSERT_EQ(drive::named(s, names::kGoodJobClone), nullptr);

    s.step(bot.next(s.world()));
    ASSERT_EQ(modeState::timerScore, 90);
    int shown = 0;
    for (long f = 2313; f <= 2390; ++f) {
        if (f > 2313) s.step(bot.next(s.world()));
        mv::GameObject* label = drive::named(s, names::kGoodJobClone);
        if (!label) continue;
        SCOPED_TRACE("frame " + std::to_string(f));
        ++shown;
        // 1280 x 720: 72 pixels a world unit; the number of the score is about 60 high.
        EXPECT_GE(textHeightPx(s, *label), 60.0f);
        const glm::vec3 at = s.world().mainCamera()->worldToScreen(
            label->transform().child(0)->transform().position());
        EXPECT_GT(at.x, 0.0f);
        EXPECT_LT(at.x, 1280.0f);
        EXPECT_GT(at.y, 0.0f);
        EXPECT_LT(at.y, 720.0f);
    }
    EXPECT_GE(shown, 5) << "the label is taken by the next cut, not at once";
}

} // namespace
