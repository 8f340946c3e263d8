#include "art/assets.h"

#include "art/board.h"

#include <future>
#include <mutex>
#include <optional>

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

Pending start() {
    Pending p;
    p.board = std::async(std::launch::async,
                         [] { return buildBoardTexture(boardTexWidth, boardTexHeight); });
    p.atlas = std::async(std::launch::async, [] { return buildSpriteAtlas(); });
    p.meshes = std::async(std::launch::async, [] {
        std::vector<std::pair<MeshKey, MeshData>> built;
        for (const MeshKey& key : allMeshKeys())
            built.emplace_back(key, buildMesh(key));
        return built;
    });
    return p;
}

} // namespace

void prefetchRendererAssets() {
    std::lock_guard lock(pendingMutex);
    if (!pending) pending = start();
}

RendererAssets takeRendererAssets() {
    Pending p;
    {
        std::lock_guard lock(pendingMutex);
        p = pending ? std::move(*pending) : start();
        pending.reset();
    }
    RendererAssets assets;
    assets.boardWidth = boardTexWidth;
    assets.boardHeight = boardTexHeight;
    assets.board = p.board.get();
    assets.atlas = p.atlas.get();
    assets.meshes = p.meshes.get();
    return assets;
}

} // namespace mv
