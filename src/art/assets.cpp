#include "art/assets.h"

#include "art/board.h"
#include "engine/threads.h"

#include <condition_variable>
#include <future>
#include <mutex>
#include <optional>
#include <utility>

namespace mv {

namespace {

constexpr int boardTexWidth = 1024, boardTexHeight = 512;

struct Pending {
    std::future<std::vector<uint8_t>> board;
    std::future<SpriteAtlas> atlas;
    std::future<std::vector<std::pair<MeshKey, MeshData>>> meshes;
};

std::mutex pendingMutex;
std::optional<Pending> pending;

std::vector<std::pair<MeshKey, MeshData>> buildAllMeshes() {
    std::vector<std::pair<MeshKey, MeshData>> built;
    for (const MeshKey& key : allMeshKeys())
        built.emplace_back(key, buildMesh(key));
    return built;
}

Pending start() {
    Pending p;
    p.board = runBeside([] { return buildBoardTexture(boardTexWidth, boardTexHeight); });
    p.atlas = runBeside([] { return buildSpriteAtlas(AtlasPart::FirstFrames); });
    p.meshes = runBeside(buildAllMeshes);
    return p;
}

// The rest of the atlas: not asked for, being made, or made and not yet taken.
struct Rest {
    std::mutex mutex;
    std::condition_variable made;
    bool making = false;
    std::optional<SpriteAtlas> atlas;
};

Rest& rest() {
    static Rest r;
    return r;
}

// The meshes of a renderer that makes each as it is first drawn: made and not yet taken.
struct RestOfMeshes {
    std::mutex mutex;
    std::optional<std::vector<std::pair<MeshKey, MeshData>>> meshes;
};

RestOfMeshes& restOfMeshes() {
    static RestOfMeshes r;
    return r;
}

} // namespace

void makeRestOfMeshes() {
    RestOfMeshes& r = restOfMeshes();
    std::lock_guard lock(r.mutex);
    if (!r.meshes) r.meshes = buildAllMeshes();
}

std::optional<std::vector<std::pair<MeshKey, MeshData>>> takeRestOfMeshes() {
    RestOfMeshes& r = restOfMeshes();
    std::lock_guard lock(r.mutex);
    return std::exchange(r.meshes, std::nullopt);
}

void makeRestOfAtlas() {
    Rest& r = rest();
    {
        std::lock_guard lock(r.mutex);
        if (r.making || r.atlas) return;
        r.making = true;
    }
    SpriteAtlas atlas = buildSpriteAtlas(AtlasPart::Rest);
    std::lock_guard lock(r.mutex);
    r.atlas = std::move(atlas);
    r.making = false;
    r.made.notify_all();
}

std::optional<SpriteAtlas> takeRestOfAtlas(bool wait) {
    Rest& r = rest();
    std::unique_lock lock(r.mutex);
    if (!r.atlas && wait) {
        if (!r.making) {
            lock.unlock();
            makeRestOfAtlas();
            lock.lock();
        }
        r.made.wait(lock, [&] { return !r.making; });
    }
    if (!r.atlas) return std::nullopt;
    std::optional<SpriteAtlas> atlas = std::move(r.atlas);
    r.atlas.reset(); // the next renderer of the process (a test's second one) makes its own
    return atlas;
}

void prefetchRendererAssets() {
    std::lock_guard lock(pendingMutex);
    if (!pending) pending = start();
}

RendererAssets takeRendererAssets(bool boardLater, bool meshesLater) {
    Pending p;
    {
        std::lock_guard lock(pendingMutex);
        p = pending ? std::move(*pending) : start();
        pending.reset();
    }
    RendererAssets assets;
    assets.boardWidth = boardTexWidth;
    assets.boardHeight = boardTexHeight;
    // The meshes and the atlas first: they are made sooner. Meshes to be made later are not
    // taken (deferred, as without threads, they are never made here).
    if (!meshesLater) assets.meshes = p.meshes.get();
    assets.atlas = p.atlas.get();
    if (boardLater)
        assets.boardLater = std::move(p.board);
    else
        assets.board = p.board.get();
    return assets;
}

} // namespace mv
