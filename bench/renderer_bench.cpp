// The renderer's start-up and a busy frame, and the art that start-up builds for it. The
// renderer's benchmarks need a display: run them under a virtual one,
//   xvfb-run -a -s "-screen 0 1280x720x24" build/mervola_bench --benchmark_filter=BM_Gl
// Without one they report "no display" and the others run as usual.

#include "app/Bot.h"
#include "app/Session.h"
#include "art/atlas.h"
#include "art/board.h"
#include "art/meshes.h"
#include "backends/gl/gl_renderer.h"
#include "backends/sdl/sdl_window.h"
#include "engine/frame_builder.h"
#include "engine/render_frame.h"
#include "engine/renderer.h"
#include "engine/window.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <memory>
#include <string>
#include <vector>

namespace {

using mv::FruitKind;
using mv::MeshShape;
using Clock = std::chrono::steady_clock;

struct GlWindow {
    std::unique_ptr<mv::Window> window;
    std::unique_ptr<mv::Renderer> renderer;
};

// A hidden 1280x720 window with the GL renderer; on failure skips the benchmark and is empty.
GlWindow open(benchmark::State& state) {
    std::string error;
    mv::WindowDesc desc;
    desc.vsync = false;
    desc.hidden = true;
    GlWindow gl;
    gl.window = mv::openWindow(desc, error);
    if (gl.window) gl.renderer = mv::makeGlRenderer(error);
    if (!gl.renderer) {
        gl.window.reset();
        state.SkipWithError(error.c_str());
    }
    return gl;
}

glm::mat4 place(glm::vec2 at, float size, float yaw, float pitch, float z = 0.0f) {
    glm::mat4 m = glm::translate(glm::mat4(1.0f), glm::vec3(at, z));
    m = glm::rotate(m, pitch, glm::vec3(1, 0, 0));
    m = glm::rotate(m, yaw, glm::vec3(0, 1, 0));
    return glm::scale(m, glm::vec3(size));
}

// The frame the renderer is sized for: 30 fruit (some cut, two bombs, a bonus banana), 20
// sprites, one 20-point trail and 15 UI items with a score that changes every frame.
mv::RenderFrame busyFrame(int frameIndex) {
    mv::RenderFrame f;
    for (int i = 0; i < 30; ++i) {
        mv::MeshDraw m;
        auto kind = static_cast<FruitKind>(i % 11);
        m.mesh = {i % 3 == 2 ? MeshShape::FruitHalf : MeshShape::Fruit, kind,
                  static_cast<uint8_t>(i & 1)};
        if (i == 7) m.mesh.shape = MeshShape::Bomb;
        if (i == 19) m.mesh.shape = MeshShape::BombMinus;
        if (kind == FruitKind::Banana) m.glow = {1.0f, 0.8f, 0.2f, 1.0f};
        m.model = place(
            {-7.5f + static_cast<float>(i % 10) * 1.65f, 3.2f - static_cast<float>(i / 10) * 3.0f},
            1.4f, 0.3f * static_cast<float>(i + frameIndex) * 0.05f, 0.3f);
        f.meshes.push_back(m);
    }
    for (int i = 0; i < 20; ++i) {
        mv::SpriteDraw s;
        s.shape = static_cast<mv::SpriteShape>(i % 8);
        s.seed = static_cast<uint32_t>(i);
        float size = s.shape == mv::SpriteShape::Stain ? 2.2f : 0.8f;
        s.model = place({-7.0f + static_cast<float>(i) * 0.7f, -3.6f + static_cast<float>(i % 3)},
                        size, 0.0f, 0.0f, s.shape == mv::SpriteShape::Stain ? 8.0f : -1.0f);
        s.color = {1.0f, 0.4f, 0.3f, 0.9f};
        f.sprites.push_back(s);
    }
    f.sprites[19].shape = mv::SpriteShape::Text;
    f.sprites[19].text = "+3";
    mv::TrailDraw t;
    for (int i = 0; i < 20; ++i) {
        t.points.emplace_back(-4.0f + static_cast<float>(i) * 0.4f,
                              -1.0f + std::sin(static_cast<float>(i) * 0.3f), -1.0f);
        t.life.push_back(static_cast<float>(i + 1) / 20.0f);
    }
    t.color = {1.0f, 0.3f, 0.7f, 1.0f};
    f.trails.push_back(t);
    for (int i = 0; i < 15; ++i) {
        mv::UiDraw u;
        u.shape = static_cast<mv::UiShape>(i % 10);
        u.center = {80.0f + static_cast<float>(i) * 80.0f, 650.0f};
        u.size = {64.0f, 64.0f};
        u.text = "Best";
        u.fontPx = 36.0f;
        u.outline = {0.1f, 0.05f, 0.0f, 1.0f};
        f.ui.push_back(u);
    }
    mv::UiDraw score;
    score.shape = mv::UiShape::Text;
    score.text = std::to_string(1000 + frameIndex);
    score.font = mv::FontFace::Number;
    score.fontPx = 57.6f;
    score.align = mv::Align::Left;
    score.center = {171.0f, 666.0f};
    score.size = {270.0f, 72.0f};
    score.color = {1.0f, 1.0f, 1.0f, 1.0f};
    score.outline = {0.1f, 0.05f, 0.0f, 1.0f};
    f.ui.push_back(score);
    return f;
}

// Opening the window, its GL context and the renderer (shaders, meshes, atlas, fonts), until
// the GPU is done with it.
void BM_GlStartUp(benchmark::State& state) {
    for (auto _ : state) {
        auto t0 = Clock::now();
        GlWindow gl = open(state);
        if (!gl.renderer) return;
        gl.renderer->finish();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
    }
}
BENCHMARK(BM_GlStartUp)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// One busy frame drawn at 1280x720, from the start of the draw until the GPU has finished it
// (the swap is left out: under Xvfb it measures the virtual display).
void BM_GlBusyFrame(benchmark::State& state) {
    GlWindow gl = open(state);
    if (!gl.renderer) return;
    int frame = 0;
    for (; frame < 20; ++frame) { // warm up: the first frames compile and upload
        gl.renderer->draw(busyFrame(frame));
        gl.window->swap();
    }
    for (auto _ : state) {
        mv::RenderFrame f = busyFrame(frame++);
        gl.renderer->finish();
        auto t0 = Clock::now();
        gl.renderer->draw(f);
        gl.renderer->finish();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
        gl.window->swap();
    }
}
BENCHMARK(BM_GlBusyFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

// The frames a scene shows from `from` for `count` frames at 1280x720, gathered from a headless
// session: the menu's start screen as it waits, or a Classic game the bot plays.
std::vector<mv::RenderFrame> sceneFrames(int scene, int from, int count) {
    app::SessionDesc desc;
    desc.scene = scene;
    desc.seed = 1;
    app::Session session(std::move(desc));
    app::Bot bot(1);
    std::vector<mv::RenderFrame> frames;
    for (int f = 0; f < from + count; ++f) {
        session.step(scene > 0 ? bot.next(session.world()) : mv::InputState{});
        if (f < from) continue;
        mv::gatherFrame(session.world(), frames.emplace_back());
    }
    return frames;
}

// A scene's frames drawn at 1280x720, each timed from the start of the draw until the GPU has
// finished it; median and p99 over the frames as counters. Every frame is drawn once before,
// so that the text the run shows is in the renderer's cache, as it is after a few seconds of
// play.
void BM_GlScene(benchmark::State& state) {
    const int scene = static_cast<int>(state.range(0));
    GlWindow gl = open(state);
    if (!gl.renderer) return;
    const std::vector<mv::RenderFrame> frames = sceneFrames(scene, 600, 600);
    for (const mv::RenderFrame& f : frames) {
        gl.renderer->draw(f);
        gl.window->swap();
    }
    std::vector<double> ms;
    size_t next = 0;
    for (auto _ : state) {
        const mv::RenderFrame& f = frames[next++ % frames.size()];
        gl.renderer->finish();
        auto t0 = Clock::now();
        gl.renderer->draw(f);
        gl.renderer->finish();
        const double s = std::chrono::duration<double>(Clock::now() - t0).count();
        state.SetIterationTime(s);
        ms.push_back(s * 1e3);
        gl.window->swap();
    }
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p99_ms"] = ms[(ms.size() - 1) * 99 / 100];
}
BENCHMARK(BM_GlScene)
    ->ArgName("scene")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(600)
    ->Unit(benchmark::kMillisecond);

// The art the renderer builds at start-up.
void BM_BoardTexture(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(mv::buildBoardTexture(1024, 512));
}
BENCHMARK(BM_BoardTexture)->Unit(benchmark::kMillisecond);

void BM_SpriteAtlas(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(mv::buildSpriteAtlas());
}
BENCHMARK(BM_SpriteAtlas)->Unit(benchmark::kMillisecond);

void BM_AllMeshes(benchmark::State& state) {
    size_t vertices = 0;
    for (auto _ : state) {
        vertices = 0;
        for (const mv::MeshKey& key : mv::allMeshKeys())
            vertices += mv::buildMesh(key).vertices.size();
        benchmark::DoNotOptimize(vertices);
    }
    state.counters["vertices"] = static_cast<double>(vertices);
}
BENCHMARK(BM_AllMeshes)->Unit(benchmark::kMillisecond);

} // namespace
