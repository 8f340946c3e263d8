#pragma once
// The renderer's CPU-side pictures and geometry (board texels, sprite atlas, meshes). They need
// no GL context, so they are made on worker threads while the renderer warms up.

#include "art/atlas.h"
#include "art/meshes.h"

#include <cstdint>
#include <future>
#include <optional>
#include <utility>
#include <vector>

namespace mv {

struct RendererAssets {
    int boardWidth = 0, boardHeight = 0;
    std::vector<uint8_t> board; // RGBA, top row first; empty while boardLater is to bring it
    std::future<std::vector<uint8_t>> boardLater;
    SpriteAtlas atlas; // AtlasPart::FirstFrames: the rest comes from takeRestOfAtlas
    std::vector<std::pair<MeshKey, MeshData>> meshes;
};

// Starts making the assets on worker threads unless that is already under way.
void prefetchRendererAssets();

// The assets, waiting for them if needed; made on the spot when nothing was prefetched. Each
// call hands over one set. The board's texels take the longest to make: with `boardLater` they
// are not waited for but handed over in `boardLater`, to be waited for where they are drawn.
// With `meshesLater` no mesh is handed over: the renderer makes each as it is first drawn, and
// takes the others from takeRestOfMeshes.
RendererAssets takeRendererAssets(bool boardLater = false, bool meshesLater = false);

// The atlas's other pictures (AtlasPart::Rest), which no first frame draws. makeRestOfAtlas
// makes them on the calling thread (a worker's, after the first frame) unless they are made or
// being made already. takeRestOfAtlas hands them over once: when they are not ready, it gives
// nothing, or with `wait` waits for them, making them on the spot when nobody is.
void makeRestOfAtlas();
std::optional<SpriteAtlas> takeRestOfAtlas(bool wait);

// Every mesh, for a renderer that took its assets without them (meshesLater): makeRestOfMeshes
// makes them on the calling thread unless they are made already; takeRestOfMeshes hands them
// over once they are, and nothing before.
void makeRestOfMeshes();
std::optional<std::vector<std::pair<MeshKey, MeshData>>> takeRestOfMeshes();

} // namespace mv
