// Draws sample frames in a hidden window and checks what landed in the back buffer.
// Needs a display: run under xvfb-run -a -s "-screen 0 1280x720x24"; skipped without one.

#include "art/assets.h"
#include "art/meshes.h"
#include "backends/gl/gl_renderer.h"
#include "backends/sdl/sdl_window.h"
#include "engine/renderer.h"
#include "engine/window.h"
#include "support/display.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using mv::FruitKind;
using mv::MeshShape;

struct Rgb {
    int r, g, b;
};

// A read-back frame with helpers in the frame's own terms (pixels from the bottom left, world
// points through the default camera).
struct Shot {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;

    Rgb at(int x, int yFromBottom) const {
        x = std::clamp(x, 0, width - 1);
        int row = std::clamp(height - 1 - yFromBottom, 0, height - 1);
        const uint8_t* p =
            &rgba[(static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(x)) *
                  4];
        return {p[0], p[1], p[2]};
    }
    glm::ivec2 toPixel(glm::vec2 world) const {
        float halfH = 5.0f, halfW = halfH * static_cast<float>(width) / static_cast<float>(height);
        return {static_cast<int>((world.x / halfW * 0.5f + 0.5f) * static_cast<float>(width)),
                static_cast<int>((world.y / halfH * 0.5f + 0.5f) * static_cast<float>(height))};
    }
    Rgb atWorld(glm::vec2 world) const {
        glm::ivec2 p = toPixel(world);
        return at(p.x, p.y);
    }
    // Pixels in the box (bottom-left origin) that pass `test`.
    template <class F> int count(int x0, int y0, int x1, int y1, F test) const {
        int n = 0;
        for (int y = std::max(y0, 0); y < std::min(y1, height); ++y)
            for (int x = std::max(x0, 0); x < std::min(x1, width); ++x)
                n += test(at(x, y)) ? 1 : 0;
        return n;
    }
};

// Writes the shot to $MERVOLA_SHOT_DIR/<name> when that is set, for a look by eye.
void saveShot(const Shot& shot, const std::string& name) {
    const char* dir = std::getenv("MERVOLA_SHOT_DIR");
    if (!dir) return;
    EXPECT_TRUE(mv::writePng(std::string(dir) + "/" + name, shot.width, shot.height, shot.rgba));
}

bool woodLike(Rgb c) {
    return c.r > c.g && c.g > c.b && c.r >= 20 && c.r < 200 && c.r - c.b > 10;
}

glm::mat4 place(glm::vec2 at, float size, float yaw = 0.0f, float pitch = 0.0f, float z = 0.0f) {
    glm::mat4 m = glm::translate(glm::mat4(1.0f), glm::vec3(at, z));
    m = glm::rotate(m, pitch, glm::vec3(1, 0, 0));
    m = glm::rotate(m, yaw, glm::vec3(0, 1, 0));
    return glm::scale(m, glm::vec3(size));
}

mv::MeshDraw fruit(FruitKind kind, glm::vec2 at, float yaw = 0.3f, float pitch = 0.25f) {
    mv::MeshDraw d;
    d.mesh = {MeshShape::Fruit, kind, 0};
    d.model = place(at, 1.35f, yaw, pitch);
    return d;
}

// A cut half turned so its flat face looks mostly at the camera.
mv::MeshDraw half(FruitKind kind, uint8_t side, glm::vec2 at) {
    mv::MeshDraw d;
    d.mesh = {MeshShape::FruitHalf, kind, side};
    d.model = place(at, 1.35f, side == 0 ? -1.2f : 1.2f, 0.3f);
    return d;
}

constexpr glm::vec2 appleAt{-6.2f, 2.6f}, lemonAt{6.4f, 2.6f}, bananaAt{3.2f, -0.2f},
    melonHalfAt{-6.0f, -2.6f};
const glm::vec4 trailPink{1.0f, 0.3f, 0.7f, 1.0f};

std::vector<glm::vec3> trailPoints() {
    std::vector<glm::vec3> pts;
    for (int i = 0; i < 20; ++i) {
        float t = static_cast<float>(i) / 19.0f;
        pts.emplace_back(-3.5f + 6.0f * t, -3.4f + 1.6f * std::sin(t * 3.0f), -1.0f);
    }
    return pts;
}

mv::UiDraw scoreText(int height, const std::string& text = "1234") {
    float u = static_cast<float>(height) / 800.0f;
    mv::UiDraw d;
    d.shape = mv::UiShape::Text;
    d.text = text;
    d.font = mv::FontFace::Number;
    d.fontPx = 64.0f * u;
    d.align = mv::Align::Left;
    d.center = {40.0f * u + 150.0f * u, static_cast<float>(height) - 60.0f * u};
    d.size = {300.0f * u, 80.0f * u};
    d.color = {1.0f, 1.0f, 1.0f, 1.0f};
    d.outline = {0.1f, 0.05f, 0.0f, 1.0f};
    return d;
}

mv::RenderFrame sampleFrame(int width, int height) {
    mv::RenderFrame f;
    f.width = width;
    f.height = height;
    f.meshes = {
        fruit(FruitKind::Apple, appleAt),
        fruit(FruitKind::Orange, {-3.8f, 2.9f}),
        fruit(FruitKind::Watermelon, {-1.2f, 2.7f}, 0.5f, 0.4f),
        fruit(FruitKind::Peach, {1.4f, 2.9f}),
        fruit(FruitKind::Pear, {3.9f, 2.5f}),
        fruit(FruitKind::Lemon, lemonAt, 0.2f, 0.3f),
        fruit(FruitKind::Coconut, {-6.2f, 0.0f}),
        fruit(FruitKind::Kiwi, {-3.7f, -0.1f}, 0.4f, 0.3f),
        fruit(FruitKind::Plum, {-1.3f, 0.1f}),
        fruit(FruitKind::Pineapple, {0.9f, -0.1f}),
        half(FruitKind::Watermelon, 0, melonHalfAt),
        half(FruitKind::Orange, 1, {-3.6f, -2.6f}),
        half(FruitKind::Kiwi, 0, {5.9f, -2.5f}),
        half(FruitKind::Apple, 1, {7.6f, -0.9f}),
    };
    mv::MeshDraw banana;
    banana.mesh = {MeshShape::Fruit, FruitKind::Banana, 0};
    banana.model = place(bananaAt, 1.5f, 0.2f, 0.3f);
    banana.glow = {1.0f, 0.8f, 0.2f, 1.0f};
    f.meshes.push_back(banana);
    mv::MeshDraw bomb;
    bomb.mesh = {MeshShape::Bomb, FruitKind::Apple, 0};
    bomb.model = place({5.6f, 0.2f}, 1.4f, 0.0f, 0.1f);
    f.meshes.push_back(bomb);
    mv::MeshDraw minus = bomb;
    minus.mesh.shape = MeshShape::BombMinus;
    minus.model = place({7.7f, 1.4f}, 1.3f, -0.2f, 0.05f);
    f.meshes.push_back(minus);

    auto sprite = [](mv::SpriteShape shape, glm::vec2 at, float size, glm::vec4 color,
                     uint32_t seed = 0, float z = 0.0f) {
        mv::SpriteDraw s;
        s.shape = shape;
        s.model = place(at, size, 0.0f, 0.0f, z);
        s.color = color;
        s.seed = seed;
        return s;
    };
    f.sprites = {
        sprite(mv::SpriteShape::Stain, {-5.0f, -3.2f}, 2.6f, {0.85f, 0.1f, 0.15f, 0.8f}, 3, 8.0f),
        sprite(mv::SpriteShape::Stain, {-2.3f, -1.8f}, 2.0f, {1.0f, 0.55f, 0.05f, 0.8f}, 11, 8.0f),
        sprite(mv::SpriteShape::Stain, {4.6f, -3.4f}, 2.2f, {0.45f, 0.75f, 0.1f, 0.8f}, 5, 8.0f),
        sprite(mv::SpriteShape::Disc, {-4.9f, -1.9f}, 0.25f, {0.95f, 0.15f, 0.2f, 1.0f}),
        sprite(mv::SpriteShape::Disc, {-5.3f, -1.5f}, 0.18f, {0.95f, 0.15f, 0.2f, 1.0f}),
        sprite(mv::SpriteShape::Disc, {-6.9f, -1.7f}, 0.2f, {0.95f, 0.15f, 0.2f, 1.0f}),
        sprite(mv::SpriteShape::Star, {0.3f, 1.4f}, 0.9f, {1.0f, 0.85f, 0.2f, 1.0f}),
        sprite(mv::SpriteShape::Burst, {-1.9f, 1.45f}, 1.2f, {1.0f, 0.6f, 0.2f, 0.9f}, 4),
        sprite(mv::SpriteShape::Ring, {2.4f, 1.4f}, 1.0f, {0.4f, 0.8f, 1.0f, 0.9f}),
        sprite(mv::SpriteShape::Confetti, {-0.2f, -1.6f}, 1.5f, {1.0f, 0.4f, 0.6f, 1.0f}, 9),
        sprite(mv::SpriteShape::Cross, {7.5f, -3.3f}, 0.7f, {0.9f, 0.12f, 0.1f, 1.0f}),
    };
    mv::SpriteDraw combo =
        sprite(mv::SpriteShape::Text, {1.2f, -1.6f}, 0.8f, {1.0f, 0.85f, 0.2f, 1.0f}, 0, -2.0f);
    combo.text = "3 Fruit Combo +3";
    f.sprites.push_back(combo);

    mv::TrailDraw trail;
    trail.points = trailPoints();
    for (size_t i = 0; i < trail.points.size(); ++i)
        trail.life.push_back(static_cast<float>(i + 1) / static_cast<float>(trail.points.size()));
    trail.width = 0.35f;
    trail.color = trailPink;
    f.trails.push_back(trail);

    float u = static_cast<float>(height) / 800.0f;
    auto w = static_cast<float>(width), h = static_cast<float>(height);
    f.ui.push_back(scoreText(height));
    mv::UiDraw best;
    best.shape = mv::UiShape::BestBadge;
    best.center = {80.0f * u, h - 150.0f * u};
    best.size = {90.0f * u, 90.0f * u};
    best.color = {1.0f, 0.78f, 0.2f, 1.0f};
    f.ui.push_back(best);
    mv::UiDraw bestScore = scoreText(height, "Best 2048");
    bestScore.font = mv::FontFace::Title;
    bestScore.fontPx = 40.0f * u;
    bestScore.center = {140.0f * u + 150.0f * u, h - 150.0f * u};
    bestScore.color = {1.0f, 0.85f, 0.3f, 1.0f};
    f.ui.push_back(bestScore);
    for (int i = 0; i < 3; ++i) {
        mv::UiDraw life;
        life.shape = mv::UiShape::LifeIcon;
        life.center = {w - (60.0f + 70.0f * static_cast<float>(i)) * u, h - 60.0f * u};
        life.size = glm::vec2(56.0f * u);
        life.color =
            i == 0 ? glm::vec4(0.95f, 0.15f, 0.12f, 1.0f) : glm::vec4(0.35f, 0.3f, 0.3f, 0.8f);
        f.ui.push_back(life);
    }
    mv::UiDraw pause;
    pause.shape = mv::UiShape::PauseIcon;
    pause.center = {w * 0.5f, h - 60.0f * u};
    pause.size = glm::vec2(70.0f * u);
    pause.color = {1.0f, 1.0f, 1.0f, 0.95f};
    f.ui.push_back(pause);
    glm::vec2 buttons[] = {{w * 0.5f - 200.0f * u, 70.0f * u},
                           {w * 0.5f, 70.0f * u},
                           {w * 0.5f + 200.0f * u, 70.0f * u}};
    mv::UiShape icons[] = {mv::UiShape::HomeIcon, mv::UiShape::RetryIcon, mv::UiShape::PlayIcon};
    for (int i = 0; i < 3; ++i) {
        mv::UiDraw button;
        button.shape = mv::UiShape::Circle;
        button.center = buttons[i];
        button.size = glm::vec2(90.0f * u);
        button.color = {0.95f, 0.55f, 0.1f, 1.0f};
        button.outline = {1.0f, 0.9f, 0.7f, 1.0f};
        f.ui.push_back(button);
        button.shape = icons[i];
        button.size = glm::vec2(60.0f * u);
        button.color = {1.0f, 1.0f, 1.0f, 1.0f};
        button.outline = {};
        f.ui.push_back(button);
    }
    mv::UiDraw title;
    title.shape = mv::UiShape::Text;
    title.text = "Classic";
    title.fontPx = 44.0f * u;
    title.center = {w * 0.5f + 360.0f * u, 70.0f * u};
    title.size = {300.0f * u, 60.0f * u};
    title.color = {1.0f, 0.95f, 0.85f, 1.0f};
    title.outline = {0.3f, 0.1f, 0.05f, 1.0f};
    f.ui.push_back(title);
    return f;
}

class GlRenderer : public ::testing::Test {
  protected:
    void TearDown() override {
        renderer.reset();
        window.reset();
    }

    // False (skipped or failed) when there is no window to draw in.
    bool openAt(glm::ivec2 size) {
        std::string error;
        mv::WindowDesc desc;
        desc.width = size.x;
        desc.height = size.y;
        desc.vsync = false;
        desc.hidden = true;
        window = mv::openWindow(desc, error);
        if (!window) {
            if (error.rfind("no display", 0) == 0 && !displayRequired())
                [&] { GTEST_SKIP() << error; }();
            else
                ADD_FAILURE() << error;
            return false;
        }
        renderer = mv::makeGlRenderer(error);
        EXPECT_TRUE(renderer) << error;
        return renderer != nullptr;
    }

    void checkSampleFrame(glm::ivec2 size);

    Shot drawAndRead(const mv::RenderFrame& frame) {
        renderer->draw(frame);
        Shot shot{frame.width, frame.height, {}};
        EXPECT_TRUE(renderer->readPixels(frame.width, frame.height, shot.rgba));
        return shot;
    }

    std::unique_ptr<mv::Window> window;
    std::unique_ptr<mv::Renderer> renderer;
};

void GlRenderer::checkSampleFrame(glm::ivec2 size) {
    if (!openAt(size)) return;
    int w = window->width(), h = window->height();
    ASSERT_EQ(w, size.x);
    ASSERT_EQ(h, size.y);
    mv::RenderFrame frame = sampleFrame(w, h);
    Shot shot = drawAndRead(frame);
    ASSERT_EQ(shot.rgba.size(), static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    saveShot(shot, w == 1280 ? "gl_sample.png"
                             : "gl_sample_" + std::to_string(w) + "x" + std::to_string(h) + ".png");

    // Not blank, and the wood shows around everything drawn on it.
    int bright = shot.count(0, 0, w, h, [](Rgb c) { return c.r + c.g + c.b > 450; });
    EXPECT_GT(bright, w * h / 200);
    int wood = shot.count(0, 0, w, h, woodLike);
    EXPECT_GT(wood, w * h * 4 / 10) << "wood-coloured pixels: " << wood;

    // Fruit lands where the camera puts it: world +x to the right, +y up.
    Rgb apple = shot.atWorld(appleAt), lemon = shot.atWorld(lemonAt);
    EXPECT_GT(apple.r, 110);
    EXPECT_GT(apple.r, 2 * apple.g);
    EXPECT_GT(lemon.r, 150);
    EXPECT_GT(lemon.g, 120);
    EXPECT_LT(lemon.b, lemon.g / 2);
    // The watermelon half shows its red flesh, not the green peel.
    Rgb melon = shot.atWorld(melonHalfAt + glm::vec2(0.0f, 0.15f));
    EXPECT_GT(melon.r, 2 * melon.g) << melon.r << "," << melon.g << "," << melon.b;

    // The trail's pink appears along its newer points.
    auto pts = trailPoints();
    for (size_t i = 8; i < pts.size() - 1; i += 3) {
        glm::ivec2 p = shot.toPixel({pts[i].x, pts[i].y});
        int pink = shot.count(p.x - 8, p.y - 8, p.x + 9, p.y + 9,
                              [](Rgb c) { return c.r > 170 && c.b > 90 && c.g * 4 < c.r * 3; });
        EXPECT_GT(pink, 4) << "trail point " << i;
    }

    // The banana's gold glow lights the board just outside its outline.
    glm::ivec2 b = shot.toPixel(bananaAt);
    int glowing = shot.count(b.x - 90, b.y - 70, b.x + 90, b.y + 70,
                             [](Rgb c) { return c.r > 200 && c.g > 150 && c.b < 140; });
    EXPECT_GT(glowing, 200);

    // The score is white text inside its box.
    mv::UiDraw score = scoreText(h);
    int x0 = static_cast<int>(score.center.x - score.size.x / 2);
    int y0 = static_cast<int>(score.center.y - score.size.y / 2);
    int text =
        shot.count(x0, y0, x0 + static_cast<int>(score.size.x), y0 + static_cast<int>(score.size.y),
                   [](Rgb c) { return c.r > 225 && c.g > 225 && c.b > 225; });
    EXPECT_GT(text, static_cast<int>(score.size.x * score.size.y) / 30);
}

TEST_F(GlRenderer, SampleFrameAt1280x720ShowsBoardFruitTrailAndScore) {
    checkSampleFrame({1280, 720});
}

TEST_F(GlRenderer, SampleFrameAt800x480ShowsBoardFruitTrailAndScore) {
    checkSampleFrame({800, 480});
}

// A small frame on a plain dark background: what each test adds stands out.
mv::RenderFrame plainFrame(int w = 1280, int h = 720) {
    mv::RenderFrame f;
    f.width = w;
    f.height = h;
    f.board = false;
    return f;
}

mv::SpriteDraw square(glm::vec2 at, float z, glm::vec4 color, float size = 2.0f) {
    mv::SpriteDraw s;
    s.shape = mv::SpriteShape::Square;
    s.model = place(at, size, 0.0f, 0.0f, z);
    s.color = color;
    return s;
}

mv::UiDraw rect(glm::vec2 center, glm::vec2 size, glm::vec4 color) {
    mv::UiDraw d;
    d.shape = mv::UiShape::Rect;
    d.center = center;
    d.size = size;
    d.color = color;
    return d;
}

int largestDifference(const Shot& a, const Shot& b) {
    EXPECT_EQ(a.rgba.size(), b.rgba.size());
    int most = 0;
    for (size_t i = 0; i < std::min(a.rgba.size(), b.rgba.size()); ++i)
        most = std::max(most, std::abs(a.rgba[i] - b.rgba[i]));
    return most;
}

bool reddish(Rgb c) {
    return c.r > 150 && c.g < 80 && c.b < 80;
}
bool bluish(Rgb c) {
    return c.b > 150 && c.r < 80 && c.g < 80;
}

TEST_F(GlRenderer, SpritesDrawFarthestFirstAndHideBehindNearerMeshes) {
    if (!openAt({1280, 720})) return;
    mv::RenderFrame f = plainFrame();
    // Listed near-first: the renderer must still put the far red square underneath.
    f.sprites = {square({0, 0}, 1.0f, {0, 0, 1, 1}), square({0.8f, 0}, 5.0f, {1, 0, 0, 1})};
    // A sprite farther than a fruit is hidden by it.
    f.meshes = {fruit(FruitKind::Orange, {-5.0f, 0.0f})};
    f.sprites.push_back(square({-5.0f, 0.0f}, 3.0f, {1, 0, 0, 1}, 0.5f));
    Shot shot = drawAndRead(f);
    EXPECT_TRUE(bluish(shot.atWorld({0.4f, 0.0f}))) << "overlap shows the nearer square";
    EXPECT_TRUE(reddish(shot.atWorld({1.6f, 0.0f})));
    Rgb orange = shot.atWorld({-5.0f, 0.0f});
    EXPECT_GT(orange.g, 60) << "the orange covers the square behind it";
}

// The pictures only play draws (stains, bursts, confetti, a bomb's sparks) are not in the
// atlas the first frames get; the first frame that draws one must still show it, whether or
// not anything made them ahead.
TEST_F(GlRenderer, PlayPicturesShowFromTheFirstFrameThatDrawsThem) {
    if (!openAt({1280, 720})) return;
    mv::RenderFrame f = plainFrame();
    f.sprites = {square({4.0f, 0.0f}, 0.0f, {0, 0, 1, 1}, 1.0f)};
    drawAndRead(f); // a first frame that needs none of them
    mv::SpriteDraw stain = square({0.0f, 0.0f}, 0.0f, {1.0f, 0.1f, 0.1f, 1.0f}, 3.0f);
    stain.shape = mv::SpriteShape::Stain;
    f.sprites = {stain};
    Shot shot = drawAndRead(f);
    EXPECT_TRUE(reddish(shot.atWorld({0.0f, 0.0f}))) << "the stain is drawn";
}

// A renderer that makes each mesh as a frame first draws it (a start-up without threads) shows
// every frame as one given all of them ahead: its first frame, a frame of meshes it has not
// drawn yet, and the frames after the rest of them is made.
TEST_F(GlRenderer, MeshesMadeAsDrawnShowWhatMeshesMadeAheadShow) {
    if (!openAt({1280, 720})) return;
    std::string error;
    mv::RendererDesc asDrawn;
    asDrawn.meshesAsDrawn = true;
    std::unique_ptr<mv::Renderer> late = mv::makeGlRenderer(asDrawn, error);
    ASSERT_TRUE(late) << error;
    auto drawLate = [&](const mv::RenderFrame& f) {
        late->draw(f);
        Shot shot{f.width, f.height, {}};
        EXPECT_TRUE(late->readPixels(f.width, f.height, shot.rgba));
        return shot;
    };
    mv::RenderFrame first = plainFrame();
    first.meshes = {fruit(FruitKind::Orange, {0.0f, 0.0f})};
    mv::RenderFrame all = sampleFrame(1280, 720);
    mv::RenderFrame halves = plainFrame();
    halves.meshes = {half(FruitKind::Pear, 0, {-2.0f, 0.0f}),
                     half(FruitKind::Plum, 1, {2.0f, 0.0f})};
    const struct {
        const char* what;
        const mv::RenderFrame& frame;
        bool restMade;
    } frames[] = {{"the first frame", first, false},
                  {"meshes not drawn before", all, false},
                  {"after the rest is made", halves, true},
                  {"once all are in", all, true}};
    for (const auto& f : frames) {
        if (f.restMade) mv::makeRestOfMeshes();
        const Shot ahead = drawAndRead(f.frame);
        const Shot made = drawLate(f.frame);
        EXPECT_GT(ahead.count(0, 0, 1280, 720, [](Rgb c) { return c.r > 150; }), 1280 * 720 / 200)
            << f.what;
        EXPECT_TRUE(made.rgba == ahead.rgba) << f.what;
    }
}

// A play scene opens under an opaque black rectangle: what it hides is not drawn, and what is
// drawn over it is. A rectangle that leaves an edge uncovered, or lets the board through,
// hides nothing.
TEST_F(GlRenderer, OnlyWhatAWholeScreenOpaqueRectangleHidesIsLeftOut) {
    if (!openAt({1280, 720})) return;
    mv::RenderFrame scene = sampleFrame(1280, 720);
    scene.ui.clear();
    const Shot plain = drawAndRead(scene);
    struct Case {
        const char* what;
        float left; // the black rectangle's left edge, in pixels; it is 4000 pixels square
        float alpha;
        float sceneShows; // how much of the scene is left at the left edge
    } cases[] = {{"whole screen, opaque", -1360.0f, 1.0f, 0.0f},
                 {"two pixels short of the left edge", 2.0f, 1.0f, 1.0f},
                 {"whole screen, see-through", -1360.0f, 0.6f, 0.4f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mv::RenderFrame f = scene;
        f.ui = {rect({c.left + 2000.0f, 360.0f}, {4000.0f, 4000.0f}, {0.0f, 0.0f, 0.0f, c.alpha}),
                rect({640.0f, 360.0f}, {100.0f, 100.0f}, {1.0f, 0.0f, 0.0f, 1.0f})};
        Shot shot = drawAndRead(f);
        EXPECT_TRUE(reddish(shot.at(640, 360))) << "what is drawn over it shows";
        for (int y : {100, 300, 500}) {
            const Rgb got = shot.at(0, y), board = plain.at(0, y);
            EXPECT_NEAR(got.r, c.sceneShows * static_cast<float>(board.r), 2.0) << y;
            EXPECT_NEAR(got.g, c.sceneShows * static_cast<float>(board.g), 2.0) << y;
            EXPECT_NEAR(got.b, c.sceneShows * static_cast<float>(board.b), 2.0) << y;
        }
    }
}

// A light see-through rectangle over the whole screen (a bonus's tinted light) is folded into
// everything drawn before it. The pixels are those of the rectangle blended over the scene: on
// the first frame of a view (the board shaded straight to the screen), on the frames after it
// (the kept board, which must be kept untinted, and its tinted copy), on a frame where the tint
// comes back, and with no board at all. Only where light adds up past white beneath it may a
// pixel come out brighter, by at most the tint's alpha.
TEST_F(GlRenderer, ALightWholeScreenTintLooksBlendedOverTheScene) {
    if (!openAt({1280, 720})) return;
    const glm::vec4 tint{1.0f, 0.78f, 0.2f, 0.1f};
    // The tint lies over the score and the badge, under the lives and the buttons.
    auto tinted = [&](mv::RenderFrame f, float rotation) {
        mv::UiDraw wash = rect({640.0f, 360.0f}, {4000.0f, 4000.0f}, tint);
        wash.rotation = rotation;
        f.ui.insert(f.ui.begin() + 3, wash);
        return f;
    };
    // The channels of `got` off `want` by more than rounding, but where `want` is white under
    // the tint and `got` brighter.
    auto offBy = [&](const Shot& got, const Shot& want) {
        int off = 0;
        for (size_t i = 0; i < want.rgba.size(); ++i) {
            const int d = got.rgba[i] - want.rgba[i];
            if (i % 4 == 3 || std::abs(d) <= 3) continue;
            const float c = i % 4 == 0 ? tint.r : i % 4 == 1 ? tint.g : tint.b;
            const float whiteUnder = 255.0f * (1.0f - tint.a + tint.a * c);
            if (d < 0 || static_cast<float>(want.rgba[i]) < whiteUnder - 3.0f) ++off;
        }
        return off;
    };
    float shift = 0.0f;
    for (bool board : {true, false}) {
        SCOPED_TRACE(board ? "on the board" : "without a board");
        mv::RenderFrame view = sampleFrame(1280, 720);
        // Without what moves from frame to frame: the bombs' sparks, the bonus fruit's glow.
        std::erase_if(view.meshes, [](const mv::MeshDraw& d) {
            return d.glow.w > 0.0f || d.mesh.shape == MeshShape::Bomb ||
                   d.mesh.shape == MeshShape::BombMinus;
        });
        view.board = board;
        view.cameraPosition.x += shift += 0.2f; // a view of its own
        std::vector<Shot> folded;
        folded.push_back(drawAndRead(tinted(view, 0.0f)));
        folded.push_back(drawAndRead(tinted(view, 0.0f)));
        // Turned by a hair, the same rectangle is blended over what is drawn, as any other.
        const Shot blended = drawAndRead(tinted(view, 1e-6f));
        EXPECT_GT(largestDifference(blended, drawAndRead(view)), 10) << "the tint shows";
        folded.push_back(drawAndRead(tinted(view, 0.0f)));
        folded.push_back(drawAndRead(tinted(view, 0.0f)));
        for (size_t i = 0; i < folded.size(); ++i) {
            ASSERT_EQ(folded[i].rgba.size(), blended.rgba.size());
            EXPECT_EQ(offBy(folded[i], blended), 0) << "frame " << i;
        }
    }
}

// A play scene fades in from black: a dark see-through rectangle over the board and the UI
// alone is folded into them as a light tint is, and looks blended over them (but where the UI
// adds up past white beneath it, where a pixel may come out brighter). Over what adds light
// (sprites, glowing meshes) a dark one is blended as it is drawn.
TEST_F(GlRenderer, ADarkWholeScreenFadeOverTheBoardAndUiAloneLooksBlended) {
    if (!openAt({1280, 720})) return;
    const glm::vec4 fade{0.0f, 0.0f, 0.0f, 0.6f};
    auto faded = [&](mv::RenderFrame f, float rotation) {
        mv::UiDraw over = rect({640.0f, 360.0f}, {3600.0f, 3600.0f}, fade);
        over.rotation = rotation; // turned by a hair, it is blended as any other rectangle
        f.ui.push_back(over);
        return f;
    };
    mv::RenderFrame opening = sampleFrame(1280, 720);
    opening.meshes.clear();
    opening.sprites.clear();
    opening.trails.clear();
    const float whiteUnder = 255.0f * (1.0f - fade.a);
    for (int frame = 0; frame < 3; ++frame) { // shaded to the screen, then the kept board
        SCOPED_TRACE(frame);
        const Shot folded = drawAndRead(faded(opening, 0.0f));
        const Shot blended = drawAndRead(faded(opening, 1e-6f));
        ASSERT_EQ(folded.rgba.size(), blended.rgba.size());
        int off = 0;
        for (size_t i = 0; i < folded.rgba.size(); ++i) {
            const int d = folded.rgba[i] - blended.rgba[i];
            if (i % 4 == 3 || std::abs(d) <= 2) continue;
            off += d < 0 || static_cast<float>(blended.rgba[i]) < whiteUnder - 3.0f;
        }
        EXPECT_EQ(off, 0);
        EXPECT_LT(largestDifference(folded, drawAndRead(opening)), 255) << "the fade shows";
    }

    mv::RenderFrame play = sampleFrame(1280, 720); // less what changes from frame to frame
    std::erase_if(play.meshes, [](const mv::MeshDraw& d) {
        return d.glow.w > 0.0f || d.mesh.shape == MeshShape::Bomb ||
               d.mesh.shape == MeshShape::BombMinus;
    });
    ASSERT_FALSE(play.sprites.empty());
    EXPECT_EQ(largestDifference(drawAndRead(faded(play, 0.0f)), drawAndRead(faded(play, 1e-6f))),
              0);
}

// With every mesh opaque the shadows are drawn after the meshes, behind them in depth; a
// see-through mesh has them drawn first, over the bare board. Both show the same pixels: a
// fruit's shadow darkens the board, not a fruit farther back that it falls across.
TEST_F(GlRenderer, ShadowsShowTheSameDrawnBeforeOrAfterTheMeshes) {
    if (!openAt({1280, 720})) return;
    mv::RenderFrame opaque = plainFrame();
    opaque.board = true;
    mv::MeshDraw behind = fruit(FruitKind::Watermelon, {0.9f, -0.9f});
    behind.model[3].z = 12.0f;
    opaque.meshes = {fruit(FruitKind::Apple, {0.0f, 0.0f}), behind,
                     half(FruitKind::Orange, 0, {-3.0f, 1.0f})};
    mv::RenderFrame seeThrough = opaque;
    mv::MeshDraw faint = fruit(FruitKind::Lemon, {40.0f, 0.0f}); // off screen
    faint.tint.w = 0.5f;
    seeThrough.meshes.push_back(faint);
    const Shot before = drawAndRead(seeThrough);
    EXPECT_LE(largestDifference(drawAndRead(opaque), before), 1);
}

TEST_F(GlRenderer, TheCameraMapsWorldToPixelsWithXRightAndYUp) {
    if (!openAt({1280, 720})) return;
    mv::RenderFrame f = plainFrame();
    f.cameraPosition = {2.0f, 1.0f, -10.0f};
    f.sprites = {square({2.0f + 4.0f, 1.0f + 2.0f}, 0.0f, {1, 0, 0, 1}, 0.4f)};
    Shot shot = drawAndRead(f);
    // 4 units right and 2 up of the camera: 72 pixels a unit at 720 pixels high.
    EXPECT_TRUE(reddish(shot.at(640 + 4 * 72, 360 + 2 * 72)));
    EXPECT_FALSE(reddish(shot.at(640 - 4 * 72, 360 + 2 * 72)));
    EXPECT_FALSE(reddish(shot.at(640 + 4 * 72, 360 - 2 * 72)));
}

// The board is shaded once and kept while the view holds: the kept picture is the one shaded
// for the view, and a camera that moves (a shake) or a window that changes size gets its own.
TEST_F(GlRenderer, TheKeptBoardIsTheBoardOfTheCurrentView) {
    if (!openAt({1280, 720})) return;
    // The first frame of a view is shaded straight to the screen; the third shows the copy.
    auto shadedAndKept = [&](const mv::RenderFrame& f) {
        Shot shaded = drawAndRead(f);
        renderer->draw(f);
        Shot kept = drawAndRead(f);
        EXPECT_EQ(kept.rgba.size(), shaded.rgba.size());
        if (kept.rgba.size() == shaded.rgba.size()) {
            EXPECT_LE(largestDifference(kept, shaded), 1) << f.width << "x" << f.height;
        }
        return kept;
    };
    mv::RenderFrame still;
    Shot first = shadedAndKept(still);
    EXPECT_GT(first.count(0, 0, 1280, 720, woodLike), 1280 * 720 * 8 / 10);

    mv::RenderFrame shaken = still;
    shaken.cameraPosition.x += 0.25f;
    Shot moved = shadedAndKept(shaken);
    EXPECT_GT(largestDifference(moved, first), 20) << "the board follows the camera";

    // Back to the first view, and then a smaller window.
    EXPECT_LE(largestDifference(shadedAndKept(still), first), 1);
    mv::RenderFrame smaller;
    smaller.width = 800;
    smaller.height = 480;
    Shot small = shadedAndKept(smaller);
    EXPECT_GT(small.count(0, 0, 800, 480, woodLike), 800 * 480 * 8 / 10);
}

// A picture drawn on the outline round its ink shows the same pixels as on its whole
// quad, at every size (each mipmap level the sampler picks), turned, and stretched.
TEST_F(GlRenderer, FittedSpritesShowWhatTheirWholeQuadsShow) {
    if (!openAt({1280, 720})) return;
    std::string error;
    mv::RendererDesc whole;
    whole.fitSprites = false;
    std::unique_ptr<mv::Renderer> reference = mv::makeGlRenderer(whole, error);
    ASSERT_TRUE(reference) << error;

    mv::RenderFrame f = plainFrame();
    const mv::SpriteShape shapes[] = {mv::SpriteShape::Disc,  mv::SpriteShape::Stain,
                                      mv::SpriteShape::Star,  mv::SpriteShape::Cross,
                                      mv::SpriteShape::Burst, mv::SpriteShape::Ring,
                                      mv::SpriteShape::Smoke, mv::SpriteShape::Confetti};
    const float sizes[] = {0.04f, 0.09f, 0.2f, 0.45f, 1.0f, 2.3f, 4.2f};
    uint32_t seed = 0;
    float x = -8.3f;
    for (mv::SpriteShape shape : shapes) {
        float y = -4.6f;
        for (float size : sizes) {
            mv::SpriteDraw s;
            s.shape = shape;
            s.seed = ++seed;
            s.color = {1.0f, 0.9f, 0.6f, 1.0f};
            s.model = glm::rotate(place({x, y}, size), 0.1f * static_cast<float>(seed),
                                  glm::vec3(0, 0, 1));
            if (seed % 3 == 0) s.model = glm::scale(s.model, glm::vec3(1.0f, 0.6f, 1.0f));
            f.sprites.push_back(s);
            y += 0.6f + size;
        }
        x += 2.2f;
    }
    Shot fitted = drawAndRead(f);
    reference->draw(f);
    Shot quads{f.width, f.height, {}};
    ASSERT_TRUE(reference->readPixels(f.width, f.height, quads.rgba));
    ASSERT_EQ(fitted.rgba.size(), quads.rgba.size());
    // The interpolated texture coordinates round a little differently on other triangles; a
    // pixel left out shows the background where the whole quad tinted it.
    const Shot background = drawAndRead(plainFrame());
    int most = 0, leftOut = 0;
    for (size_t i = 0; i < fitted.rgba.size(); i += 4) {
        bool unchanged = true, tinted = false;
        for (size_t c = i; c < i + 3; ++c) {
            most = std::max(most, std::abs(fitted.rgba[c] - quads.rgba[c]));
            unchanged = unchanged && fitted.rgba[c] == background.rgba[c];
            tinted = tinted || std::abs(quads.rgba[c] - background.rgba[c]) > 2;
        }
        leftOut += unchanged && tinted;
    }
    EXPECT_LE(most, 2);
    EXPECT_EQ(leftOut, 0);
    EXPECT_GT(fitted.count(0, 0, 1280, 720, [](Rgb c) { return c.r > 100; }), 1280 * 720 / 20);
}

TEST_F(GlRenderer, UiItemsDrawInOrderAndReadBackTopRowFirst) {
    if (!openAt({800, 480})) return;
    mv::RenderFrame f = plainFrame(800, 480);
    f.ui = {rect({60, 450}, {100, 40}, {1, 0, 0, 1}), rect({100, 450}, {100, 40}, {0, 0, 1, 1})};
    Shot shot = drawAndRead(f);
    // Row 10 of the buffer is near the top of the window.
    auto row = [&](int x) {
        const uint8_t* p = &shot.rgba[(10 * 800 + static_cast<size_t>(x)) * 4];
        return Rgb{p[0], p[1], p[2]};
    };
    EXPECT_TRUE(reddish(row(30)));
    EXPECT_TRUE(bluish(row(100))) << "the later item covers the earlier one";
    EXPECT_FALSE(reddish(shot.at(30, 10))) << "nothing at the bottom";
}

// UI that holds still is drawn once over the kept board and shown with it. A frame then looks as
// one drawn in full: when a fruit, a sprite or a trail comes over an item, or an item changes.
TEST_F(GlRenderer, UiThatHoldsStillLooksTheSameKeptWithTheBoard) {
    if (!openAt({1280, 720})) return;
    std::string error;
    std::unique_ptr<mv::Renderer> reference = mv::makeGlRenderer(error);
    ASSERT_TRUE(reference) << error;
    auto drawnInFull = [&](const mv::RenderFrame& f) {
        // A renderer that has not seen the UI hold still; the third frame shows the kept board.
        for (int i = 0; i < 3; ++i)
            reference->draw(f);
        Shot shot{f.width, f.height, {}};
        EXPECT_TRUE(reference->readPixels(f.width, f.height, shot.rgba));
        return shot;
    };

    mv::RenderFrame f;
    mv::UiDraw title = scoreText(720, "Still Title");
    title.font = mv::FontFace::Title;
    title.fontPx = 90.0f;
    title.align = mv::Align::Center;
    title.center = {640.0f, 560.0f};
    title.size = {700.0f, 120.0f};
    mv::UiDraw button = rect({1000.0f, 600.0f}, {260.0f, 70.0f}, {0.3f, 0.62f, 0.22f, 1.0f});
    button.shape = mv::UiShape::RoundRect;
    button.outline = {0.1f, 0.05f, 0.0f, 1.0f};
    mv::UiDraw label = scoreText(720, "Button");
    label.center = button.center;
    label.size = button.size;
    label.align = mv::Align::Center;
    f.ui = {title, button, label};
    f.meshes = {fruit(FruitKind::Apple, {-5.0f, -3.0f})};
    for (int i = 0; i < 70; ++i) // long enough to be kept
        renderer->draw(f);
    EXPECT_LE(largestDifference(drawAndRead(f), drawnInFull(f)), 1);

    struct Case {
        const char* what;
        std::function<void(mv::RenderFrame&)> change;
    };
    const Case cases[] = {
        {"a fruit over the button",
         [](mv::RenderFrame& g) {
             g.meshes = {fruit(FruitKind::Orange, {5.0f, 3.3f})};
         }},
        {"a see-through sprite over the title",
         [](mv::RenderFrame& g) {
             g.sprites = {square({0.0f, 2.8f}, 0.0f, {0.0f, 0.0f, 0.6f, 0.6f})};
         }},
        {"a trail through the title",
         [](mv::RenderFrame& g) {
             mv::TrailDraw trail;
             trail.points = {{-3.0f, 2.5f, -1.0f}, {0.0f, 2.9f, -1.0f}, {3.0f, 2.6f, -1.0f}};
             trail.color = trailPink;
             g.trails = {trail};
         }},
        {"the button's label changed", [](mv::RenderFrame& g) { g.ui[2].text = "Pressed"; }},
        {"the title gone", [](mv::RenderFrame& g) { g.ui.erase(g.ui.begin()); }},
    };
    for (const Case& c : cases) {
        mv::RenderFrame g = f;
        c.change(g);
        EXPECT_LE(largestDifference(drawAndRead(g), drawnInFull(g)), 1) << c.what;
        // And back, with the kept UI again.
        EXPECT_LE(largestDifference(drawAndRead(f), drawnInFull(f)), 1) << "after " << c.what;
    }
}

TEST_F(GlRenderer, ScoreTextStaysReadableWhileItChangesEveryFrame) {
    if (!openAt({1280, 720})) return;
    mv::RenderFrame f = plainFrame();
    Shot shot;
    // Far more strings than the text cache holds: old textures are evicted as new ones come.
    for (int i = 0; i < 300; ++i) {
        f.ui = {scoreText(720, std::to_string(1000 + i * 7))};
        shot = drawAndRead(f);
    }
    mv::UiDraw score = scoreText(720);
    int x0 = static_cast<int>(score.center.x - score.size.x / 2);
    int y0 = static_cast<int>(score.center.y - score.size.y / 2);
    int white =
        shot.count(x0, y0, x0 + static_cast<int>(score.size.x), y0 + static_cast<int>(score.size.y),
                   [](Rgb c) { return c.r > 225 && c.g > 225 && c.b > 225; });
    EXPECT_GT(white, 300);
}

// Start-up renders the first frame's strings on worker threads: the renderer then draws those,
// the same pixels as text it renders itself, and renders on the spot what was not prepared.
TEST_F(GlRenderer, TextRenderedAheadIsWhatTheFrameDraws) {
    if (!openAt({1280, 720})) return;
    mv::RenderFrame f = plainFrame();
    mv::UiDraw title = scoreText(720, "Prepared 42");
    title.font = mv::FontFace::Title;
    mv::UiDraw plainText = scoreText(720, "9876");
    plainText.center.y -= 200.0f;
    plainText.outline.w = 0.0f;
    f.ui = {title, plainText};
    const Shot live = drawAndRead(f);

    // A renderer of its own for each case: the text cache starts empty.
    auto drawPrepared = [&](auto change) {
        renderer.reset();
        std::string error;
        renderer = mv::makeGlRenderer(error);
        EXPECT_TRUE(renderer) << error;
        mv::PreparedText text = mv::prepareText(f);
        EXPECT_EQ(text.bitmaps.size(), 2u);
        change(text);
        mv::adoptText(*renderer, text);
        return drawAndRead(f);
    };
    const Shot same = drawPrepared([](mv::PreparedText&) {});
    EXPECT_TRUE(same.rgba == live.rgba) << "prepared text drew differently";

    // Filled in, the prepared title shows as a block: it is what was drawn.
    const Shot block = drawPrepared([](mv::PreparedText& t) {
        for (mv::TextBitmap& b : t.bitmaps)
            if (b.key.find("Prepared") != std::string::npos)
                std::fill(b.rg.begin(), b.rg.end(), 255);
    });
    int x0 = static_cast<int>(title.center.x - title.size.x / 2);
    int y0 = static_cast<int>(title.center.y - title.size.y / 2);
    auto white = [](Rgb c) { return c.r > 225 && c.g > 225 && c.b > 225; };
    const int x1 = x0 + static_cast<int>(title.size.x), y1 = y0 + static_cast<int>(title.size.y);
    EXPECT_GT(block.count(x0, y0, x1, y1, white), 2 * live.count(x0, y0, x1, y1, white));
    // The digits were not touched, and still drawn.
    const int dy = static_cast<int>(plainText.center.y - plainText.size.y / 2);
    const int dy1 = dy + static_cast<int>(plainText.size.y);
    EXPECT_EQ(block.count(x0, dy, x1, dy1, white), live.count(x0, dy, x1, dy1, white));
    EXPECT_GT(live.count(x0, dy, x1, dy1, white), 100);
}

TEST_F(GlRenderer, AdViewsCoverTheBannerRectAndTheWholeScreen) {
    if (!openAt({1280, 720})) return;
    mv::RenderFrame f = sampleFrame(1280, 720);
    f.ads.banner = true;
    f.ads.bannerText = "Try Arcade mode!";
    Shot banner = drawAndRead(f);
    saveShot(banner, "gl_banner.png");
    mv::PixelRect r = mv::bannerRect(1280, 720);
    // Inside the card: its dark violet or its light text, never the board.
    int card = banner.count(static_cast<int>(r.x + 12), static_cast<int>(r.y + 8),
                            static_cast<int>(r.x + r.w - 12), static_cast<int>(r.y + r.h - 8),
                            [](Rgb c) { return c.b > c.g || c.r + c.g + c.b > 600; });
    EXPECT_GT(card, static_cast<int>((r.w - 24) * (r.h - 16) * 0.9f));

    f.ads.banner = false;
    f.ads.interstitial = true;
    f.ads.interstitialText = "Relax mode: no bombs, just fruit";
    f.ads.interstitialSeconds = 0.2f;
    Shot early = drawAndRead(f);
    f.ads.interstitialClosable = true;
    f.ads.interstitialSeconds = 1.0f;
    Shot full = drawAndRead(f);
    saveShot(full, "gl_interstitial.png");
    // The close button only once the ad's delay is over.
    mv::PixelRect close = mv::interstitialCloseRect(1280, 720);
    auto light = [](Rgb c) { return c.r + c.g + c.b > 600; };
    int cx = static_cast<int>(close.x), cy = static_cast<int>(close.y);
    int cw = static_cast<int>(close.w), ch = static_cast<int>(close.h);
    EXPECT_GT(full.count(cx, cy, cx + cw, cy + ch, light), cw * ch / 3) << "a light close button";
    EXPECT_LT(early.count(cx, cy, cx + cw, cy + ch, light), cw * ch / 20) << "no close yet";
    // The call to action: a green button across the lower middle.
    mv::PixelRect cta = mv::interstitialActionRect(1280, 720);
    int green = full.count(static_cast<int>(cta.x), static_cast<int>(cta.y),
                           static_cast<int>(cta.x + cta.w), static_cast<int>(cta.y + cta.h),
                           [](Rgb c) { return c.g > c.r + 30 && c.g > c.b + 30; });
    EXPECT_GT(green, static_cast<int>(cta.w * cta.h * 0.4f)) << "the call to action";
    // The gold title in the upper part, and the game's fruit (the watermelon's green) in the
    // middle row.
    int gold =
        full.count(300, 560, 980, 720, [](Rgb c) { return c.r > 200 && c.g > 150 && c.b < 120; });
    EXPECT_GT(gold, 3000) << "the title";
    int melon = full.count(250, 300, 500, 480, [](Rgb c) { return c.g > c.r + 25 && c.g > c.b; });
    EXPECT_GT(melon, 1500) << "the fruit";
}

TEST_F(GlRenderer, AMissingFontIsNamedInTheError) {
    if (!openAt({320, 200})) return;
    renderer.reset();
    mv::RendererDesc desc;
    desc.numberFont = "/nonexistent/Numbers.ttf";
    std::string error;
    EXPECT_EQ(mv::makeGlRenderer(desc, error), nullptr);
    EXPECT_NE(error.find("/nonexistent/Numbers.ttf"), std::string::npos) << error;
}

} // namespace
