// OpenGL 3.3 core renderer: board, lit procedural meshes, sprites, blade trails, UI, ad views.

#include "backends/gl/gl_renderer.h"

#include "art/assets.h"
#include "art/board.h"
#include "art/ink_outline.h"
#include "art/looks.h"
#include "art/meshes.h"
#include "backends/gl/gl_api.h"
#include "backends/gl/gl_shaders.h"
#include "backends/gl/gl_text.h"
#include "engine/renderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <future>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <map>
#include <numeric>
#include <optional>

namespace mv {

namespace {

constexpr int fruitKinds = static_cast<int>(FruitKind::Count);

// The string a UI text item is drawn from.
TextRequest uiTextRequest(const UiDraw& item) {
    TextRequest r;
    r.text = item.text;
    r.face = item.font;
    r.px = std::max(4, static_cast<int>(std::lround(item.fontPx)));
    r.outlinePx =
        item.outline.w > 0.0f ? std::max(1, static_cast<int>(std::lround(r.px * 0.07f))) : 0;
    return r;
}

// A mesh key as a small array index.
int meshSlot(const MeshKey& key) {
    return (static_cast<int>(key.shape) * 16 + static_cast<int>(key.fruit)) * 2 + key.side;
}
constexpr int meshSlots = 4 * 16 * 2;

uint32_t mixHash(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    return x ^ (x >> 16);
}

float unitHash(uint32_t x) {
    return static_cast<float>(mixHash(x) & 0xffffu) / 65535.0f;
}

bool isBomb(const MeshKey& key) {
    return key.shape == MeshShape::Bomb || key.shape == MeshShape::BombMinus;
}

// A mesh drawn see-through (blended over what lies behind it); none at all is not drawn.
bool fading(const MeshDraw& d) {
    return d.tint.w > 0.0f && d.tint.w < 0.999f;
}

struct MeshGpu {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei skinCount = 0, fleshCount = 0; // the cut face follows the rest in the index buffer
    GLuint lastVertex = 0;
    glm::vec3 sparkAt{0.0f};
    float radius = 0.5f;
};

struct TrailVertex {
    glm::vec3 position;
    glm::vec2 local;
    float alpha;
};

// Uniform locations of the two mesh surface programs and the glow program.
struct MeshProgram {
    GLuint id = 0;
    GLint viewProj = -1, model = -1, normalMat = -1, inflate = -1, tint = -1, glow = -1, time = -1,
          look = -1, hasDecal = -1;
    void locate() {
        viewProj = glGetUniformLocation(id, "uViewProj");
        model = glGetUniformLocation(id, "uModel");
        normalMat = glGetUniformLocation(id, "uNormalMat");
        inflate = glGetUniformLocation(id, "uInflate");
        tint = glGetUniformLocation(id, "uTint");
        glow = glGetUniformLocation(id, "uGlow");
        time = glGetUniformLocation(id, "uTime");
        look = glGetUniformLocation(id, "uSkin[0]");
        if (look < 0) look = glGetUniformLocation(id, "uFlesh[0]");
        hasDecal = glGetUniformLocation(id, "uHasDecal");
    }
};

class GlRenderer final : public Renderer {
  public:
    ~GlRenderer() override;
    bool init(const RendererDesc& desc, std::string& error);
    void draw(const RenderFrame& frame) override;
    void finish() override { glWaitForGpu(); }
    bool readPixels(int width, int height, std::vector<uint8_t>& rgba) override;
    void adopt(const PreparedText& text) { text_.adopt(text.bitmaps); }

  private:
    // The programs, each compiled on its first use: the first frame waits only for those it
    // draws with, and the warm-up frames after it build the others.
    enum class Program : uint8_t {
        Board,
        Skin,         // a fruit's peel, leaves and stem
        SkinPatterns, // ... with stripes or scales
        SkinBomb,     // a bomb's parts
        Flesh,
        Glow,
        Sprite,      // the atlas's pictures as they are
        SpriteModes, // ... and confetti, text, plain colour (SpriteMode)
        Trail,
        UiBox,
        UiIcon,
        Text,
        Count
    };
    bool ready(Program p);
    bool build(Program p, std::string& error);
    void upload(const RendererAssets& assets);
    void uploadMesh(const MeshKey& key, const MeshData& data);
    void addMeshes(const RenderFrame& frame);
    void completeBoard();
    void completeAtlas(bool wait);
    void warmUp();
    void warmUpCopy();

    // The part of the board a frame sees: its picture changes only when this does.
    struct BoardView {
        int width = 0, height = 0;
        glm::vec2 camera{0.0f}, halfView{0.0f};
        bool operator==(const BoardView&) const = default;
    };
    void drawBoard(const RenderFrame& frame, bool withStillUi = false);
    bool stillUi(const RenderFrame& frame);
    bool keptUiServes(const RenderFrame& frame) const;
    std::vector<size_t> stillUiToKeep() const;
    bool keepStillUi(const RenderFrame& frame, const std::vector<size_t>& items);
    bool uiOverlaps(size_t a, size_t b) const;
    void shadeBoard(const RenderFrame& frame);
    bool keepBoard(const RenderFrame& frame, const BoardView& view);
    bool boardTarget(GLuint& fbo, GLuint& texture, int width, int height, bool remake);
    bool keepWashedBoard();
    void drawBoardCopy();
    bool copyToScreen(GLuint fbo);
    void drawShadows(const RenderFrame& frame, bool underMeshes);
    void drawMeshes(const RenderFrame& frame, bool withShadows = false);
    void drawSparks(const RenderFrame& frame);
    void drawSprites(const RenderFrame& frame);
    void drawTrail(const TrailDraw& trail);
    void drawUi(const UiDraw& item);
    void drawUiText(const UiDraw& item);
    void drawAds(const RenderFrame& frame);
    void drawInterstitial(const RenderFrame& frame);

    bool useSprite();
    void spriteQuad(SpriteMode mode, const AtlasCell& cell, const glm::mat4& model,
                    const glm::vec4& color, float angle = 0.0f, float glowScale = 1.0f,
                    glm::vec2 quadScale = glm::vec2(1.0f));
    bool useUi(UiKind kind);
    void uiBox(glm::vec2 center, glm::vec2 size, float radius, float rotation,
               const glm::vec4& color, const glm::vec4& outline, float shadow);
    void uiIcon(IconPicture icon, glm::vec2 center, glm::vec2 size, float rotation,
                const glm::vec4& color, const glm::vec4& outline, float shadow,
                const glm::vec4& accent = glm::vec4(0.0f));
    void uiTextQuad(const TextTexture& t, glm::vec2 center, float rotation, const glm::vec4& color,
                    const glm::vec4& outline, float shadow);
    void uiQuad(UiKind kind, glm::vec2 center, glm::vec2 size, glm::vec2 quad, float rotation,
                const glm::vec4& color, const glm::vec4& outline, float shadow);
    const TextTexture* fitText(const std::string& text, FontFace face, int px, float maxWidth,
                               int outlinePx, int wrapPx = 0);
    const MeshGpu* mesh(const MeshKey& key) const;
    // Where a sprite's vertices lie in spriteVbo_: its quad's four corners, or the strip round
    // the ink that a draw of its size can show (count 0: none).
    struct SpriteShapeRange {
        GLint first = 0;
        GLsizei count = 4;
    };
    SpriteShapeRange spriteShape(const AtlasCell& cell, const glm::mat4& model,
                                 glm::vec2 quadScale);

    struct {
        GLuint id = 0;
        GLint halfView, camera, boardSize, board, aspect, columns, copy;
    } board_;
    // By Program: Skin, SkinPatterns, SkinBomb. llvmpipe runs every branch of a program for
    // every pixel: the peels that need neither patterns nor a bomb's parts are spared them.
    std::array<MeshProgram, 3> skins_{};
    MeshProgram flesh_, glow_;
    struct SpriteProgram {
        GLuint id = 0;
        GLint viewProj, model, quadScale, mode, color, cell, glowScale, outline, tex;
    };
    // By Program: Sprite, SpriteModes. Most sprites are the atlas's pictures, spared the other
    // modes' work, which llvmpipe would do for every pixel.
    std::array<SpriteProgram, 2> sprites_{};
    size_t spriteInUse_ = 0;
    bool useSpriteProgram(size_t k);
    struct {
        GLuint id = 0;
        GLint viewProj, color;
    } trail_;
    struct UiProgram {
        GLuint id = 0;
        GLint screen, center, quad, rotation, kind, size, radius, cell, icon, color, outline,
            accent, shadow, tex;
    };
    // By UiKind: boxes, made without the atlas fetch they never use, and icons.
    std::array<UiProgram, 2> ui_{};
    struct {
        GLuint id = 0;
        GLint screen, center, size, ink, drop, rotation, color, outline, shadow, tex;
    } uiText_;
    enum class UiPass { None, Boxes, Icons, Text } uiPass_ = UiPass::None;
    // A light see-through rectangle over the whole screen (a bonus's tinted light) costs
    // llvmpipe more than the board to blend. It is folded instead into everything drawn before
    // it (see washingUi): with premultiplied blending, drawing each colour c (alpha a) as
    // c (1 - w.a) + a w.rgb and leaving the rectangle out gives the same pixels.
    // The wash (premultiplied) that the draws now take, and the one each program was last
    // given (its uniform starts at zero: no wash).
    glm::vec4 wash_{0.0f};
    std::array<glm::vec4, static_cast<size_t>(Program::Count)> washOf_{};
    void useWash(Program p, GLuint id); // after glUseProgram(id)
    // Per program: 0 not built yet, 1 built, -1 failed to build (its draws are skipped).
    std::array<int8_t, static_cast<size_t>(Program::Count)> built_{};

    std::vector<MeshGpu> meshes_;
    std::array<int, meshSlots> meshIndex_{};
    // Made as drawn (RendererDesc::meshesAsDrawn): the meshes there are to make, by slot, until
    // the rest of them is in.
    bool meshesWhole_ = true;
    std::array<bool, meshSlots> meshToMake_{};
    std::array<std::array<glm::vec4, skinLookSize>, fruitKinds + 1> skinLooks_{};
    std::array<bool, fruitKinds + 1> patterned_{}; // a peel with stripes or scales
    std::array<std::array<glm::vec4, fleshLookSize>, fruitKinds> fleshLooks_{};
    // Cell rectangles, and the texels of every level as uploaded: until the rest of the atlas is
    // in, those of the first frames' part, to which the rest is added.
    SpriteAtlas atlas_;
    bool atlasWhole_ = false;
    // Per atlas cell (by its corner) and mipmap level: the strip round its ink in spriteVbo_,
    // made on the cell's first draw. The buffer starts with the whole quad's corners.
    std::map<std::pair<float, float>, std::vector<SpriteShapeRange>> spriteShapes_;
    std::vector<glm::vec2> spriteVertices_;
    size_t spriteVerticesUploaded_ = 0;
    GLuint spriteVao_ = 0, spriteVbo_ = 0;
    bool fitSprites_ = true;
    GLuint atlasTexture_ = 0, boardTexture_ = 0;
    GLint boardWrap_ = GL_MIRRORED_REPEAT; // how the board's texture wraps now (see shadeBoard)
    int boardWidth_ = 1, boardHeight_ = 1;
    std::future<std::vector<uint8_t>> boardLater_; // the board's texels, while still to come
    GLuint quadVao_ = 0, quadVbo_ = 0;
    GLuint emptyVao_ = 0;
    GLuint nearest_ = 0; // a sampler: the nearest texel, clamped
    GLuint trailVao_ = 0, trailVbo_ = 0;
    // The shaded board as the screen last saw it, copied to the screen while the view holds.
    GLuint boardFbo_ = 0, boardCopy_ = 0;
    BoardView keptView_, lastView_;
    // The copy under a wash that holds still (the double-score light lasts seconds), made from
    // the copy on the wash's second frame and copied to the screen as the copy is.
    GLuint washedFbo_ = 0, washedCopy_ = 0;
    BoardView washedView_;
    glm::vec4 washedBy_{0.0f};  // the wash it was made under; zero: none
    glm::vec4 frameWash_{0.0f}; // the wash of the frame drawn
    bool washHolds_ = false;    // ... and whether the frame before had the same
    bool canKeepBoard_ = true;  // false once the copy turned out unusable
    // The UI that holds still (a menu's title and buttons) drawn over the kept board into a copy
    // of its own, copied to the screen in the board's place while the frame still has those
    // items and nothing drawn before them reaches them: they are then not drawn again.
    static constexpr uint32_t uiHoldFrames = 60; // how long items hold still before they are kept
    struct PixelBox {
        glm::vec2 low, high;
        bool meets(const PixelBox& o) const {
            return low.x < o.high.x && o.low.x < high.x && low.y < o.high.y && o.low.y < high.y;
        }
    };
    GLuint uiFbo_ = 0, uiCopy_ = 0;
    std::vector<size_t> uiKeptItems_; // the items drawn into it, by their place in the UI
    std::vector<UiDraw> uiKept_;      // ... and as they were
    BoardView uiKeptView_;            // the board's view it was drawn over
    uint32_t uiKeptAt_ = 0;           // the frame it was drawn in
    std::vector<UiDraw> lastUi_;      // the UI of the frame before
    // Per item of the frame's UI: for how many frames it has held still, whether it may be drawn
    // with the board (held still long enough, and nothing else the frame draws reaches it), the
    // pixels it can reach, and whether the board's copy brought it this frame.
    std::vector<uint32_t> uiHeld_;
    std::vector<uint8_t> uiStill_, uiWithBoard_;
    std::vector<PixelBox> uiBoxes_;
    bool copyChecked_ = false;
    TextCache text_;
    RenderPassTimes* passTimes_ = nullptr;
    std::chrono::steady_clock::time_point passStart_;
    // Under a pass profile: the time since the last mark, the GPU's work waited for.
    void passEnded(size_t pass);
    std::vector<TrailVertex> trailVertices_;
    std::vector<size_t> order_;

    glm::mat4 viewProj_{1.0f};
    float halfWidth_ = 5.0f, halfHeight_ = 5.0f;
    int width_ = 1, height_ = 1;
    uint32_t frameCount_ = 0;
    float time_ = 0.0f;
    static constexpr int warmUpSteps = 8; // the kinds of item in warmUpFrame()
    int warmUpStep_ = 0;                  // the next one to warm up
    bool warming_ = false;
};

GlRenderer::~GlRenderer() {
    for (MeshGpu& m : meshes_) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
    }
    GLuint buffers[] = {quadVbo_, trailVbo_, spriteVbo_};
    glDeleteBuffers(3, buffers);
    GLuint arrays[] = {quadVao_, emptyVao_, trailVao_, spriteVao_};
    glDeleteVertexArrays(4, arrays);
    glDeleteSamplers(1, &nearest_);
    GLuint textures[] = {boardTexture_, atlasTexture_, boardCopy_, washedCopy_, uiCopy_};
    glDeleteTextures(5, textures);
    if (boardFbo_) glDeleteFramebuffers(1, &boardFbo_);
    if (uiFbo_) glDeleteFramebuffers(1, &uiFbo_);
    if (washedFbo_) glDeleteFramebuffers(1, &washedFbo_);
    for (GLuint p : {board_.id, skins_[0].id, skins_[1].id, skins_[2].id, flesh_.id, glow_.id,
                     sprites_[0].id, sprites_[1].id, trail_.id, ui_[0].id, ui_[1].id, uiText_.id})
        if (p) glDeleteProgram(p);
}

bool GlRenderer::init(const RendererDesc& desc, std::string& error) {
    // The CPU-side assets are made on other threads (started by openWindow when it could)
    // while the fonts open here. The programs are built as the first frame draws with them.
    using Clock = std::chrono::steady_clock;
    RendererStartup ignored;
    RendererStartup& at = desc.startup ? *desc.startup : ignored;
    fitSprites_ = desc.fitSprites;
    bool ok = text_.open(desc.titleFont, desc.numberFont, error);
    at.fonts = Clock::now();
    at.shaders = Clock::now();
    passTimes_ = desc.passTimes;
    // The board's texels come last, into the texture made for them: the first frame that shows
    // the board waits for them (a play scene's first frames are black).
    RendererAssets assets = takeRendererAssets(true, desc.meshesAsDrawn);
    at.assets = Clock::now();
    if (desc.meshesAsDrawn) {
        meshesWhole_ = false;
        for (const MeshKey& key : allMeshKeys())
            meshToMake_[static_cast<size_t>(meshSlot(key))] = true;
    }
    if (!ok) return false;

    for (int f = 0; f <= fruitKinds; ++f) {
        const SkinLook look = skinLook(static_cast<FruitKind>(f));
        skinLooks_[static_cast<size_t>(f)] = packSkinLook(look);
        patterned_[static_cast<size_t>(f)] = look.stripes > 0.0f || look.scales > 0.0f;
    }
    for (int f = 0; f < fruitKinds; ++f)
        fleshLooks_[static_cast<size_t>(f)] = packFleshLook(fleshLook(static_cast<FruitKind>(f)));
    upload(assets);
    boardLater_ = std::move(assets.boardLater);
    atlas_ = std::move(assets.atlas);
    at.upload = Clock::now();
    if (GLenum e = glGetError(); e != GL_NO_ERROR) {
        error = "OpenGL error " + std::to_string(e) + " while setting up the renderer";
        return false;
    }
    return true;
}

bool GlRenderer::ready(Program p) {
    int8_t& state = built_[static_cast<size_t>(p)];
    if (state == 0) {
        std::string error;
        state = build(p, error) ? 1 : -1;
        if (state < 0) std::fprintf(stderr, "renderer: %s\n", error.c_str());
    }
    return state > 0;
}

bool GlRenderer::build(Program p, std::string& error) {
    const char* const v = glslVersion;
    auto loc = [](GLuint id, const char* name) { return glGetUniformLocation(id, name); };
    auto make = [&](GLuint& id, const char* name, std::initializer_list<const char*> vs,
                    std::initializer_list<const char*> fs) {
        id = buildProgram(name, vs, fs, error);
        return id != 0;
    };
    switch (p) {
    case Program::Board:
        if (!make(board_.id, "board", {v, boardVertexShader}, {v, boardFragmentShader}))
            return false;
        board_.halfView = loc(board_.id, "uHalfView");
        board_.camera = loc(board_.id, "uCamera");
        board_.boardSize = loc(board_.id, "uBoardSize");
        board_.board = loc(board_.id, "uBoard");
        board_.aspect = loc(board_.id, "uAspect");
        board_.columns = loc(board_.id, "uColumns");
        board_.copy = loc(board_.id, "uCopy");
        return true;
    case Program::Skin:
    case Program::SkinPatterns:
    case Program::SkinBomb: {
        const auto k = static_cast<size_t>(p) - static_cast<size_t>(Program::Skin);
        const char* const names[] = {"skin", "patterned skin", "bomb skin"};
        const char* const defines[] = {"", "#define SKIN_PATTERNS\n", "#define SKIN_BOMB\n"};
        if (!make(skins_[k].id, names[k], {v, meshVertexShader},
                  {v, defines[k], glslNoise, glslMeshLighting, skinFragmentShader}))
            return false;
        skins_[k].locate();
        return true;
    }
    case Program::Flesh:
        if (!make(flesh_.id, "flesh", {v, meshVertexShader},
                  {v, glslNoise, glslMeshLighting, fleshFragmentShader}))
            return false;
        flesh_.locate();
        return true;
    case Program::Glow:
        if (!make(glow_.id, "glow", {v, meshVertexShader}, {v, glowFragmentShader})) return false;
        glow_.locate();
        return true;
    case Program::Sprite:
    case Program::SpriteModes: {
        const bool modes = p == Program::SpriteModes;
        SpriteProgram& sp = sprites_[modes ? 1 : 0];
        if (!make(sp.id, modes ? "sprite modes" : "sprite", {v, spriteVertexShader},
                  {v, modes ? spriteModesDefine : "", spriteFragmentShader}))
            return false;
        sp.viewProj = loc(sp.id, "uViewProj");
        sp.model = loc(sp.id, "uModel");
        sp.quadScale = loc(sp.id, "uQuadScale");
        sp.mode = loc(sp.id, "uMode");
        sp.color = loc(sp.id, "uColor");
        sp.cell = loc(sp.id, "uCell");
        sp.glowScale = loc(sp.id, "uGlowScale");
        sp.outline = loc(sp.id, "uOutline");
        sp.tex = loc(sp.id, "uTex");
        return true;
    }
    case Program::Trail:
        if (!make(trail_.id, "trail", {v, trailVertexShader}, {v, trailFragmentShader}))
            return false;
        trail_.viewProj = loc(trail_.id, "uViewProj");
        trail_.color = loc(trail_.id, "uColor");
        return true;
    case Program::UiBox:
    case Program::UiIcon: {
        const bool box = p == Program::UiBox;
        UiProgram& u = ui_[static_cast<size_t>(box ? UiKind::Box : UiKind::Icon)];
        if (box ? !make(u.id, "ui box", {v, uiVertexShader}, {v, uiBoxDefine, uiFragmentShader})
                : !make(u.id, "ui icon", {v, uiVertexShader}, {v, uiFragmentShader}))
            return false;
        u.screen = loc(u.id, "uScreen");
        u.center = loc(u.id, "uCenter");
        u.quad = loc(u.id, "uQuad");
        u.rotation = loc(u.id, "uRotation");
        u.kind = loc(u.id, "uKind");
        u.size = loc(u.id, "uSize");
        u.radius = loc(u.id, "uRadius");
        u.cell = loc(u.id, "uCell");
        u.icon = loc(u.id, "uIcon");
        u.color = loc(u.id, "uColor");
        u.outline = loc(u.id, "uOutline");
        u.accent = loc(u.id, "uAccent");
        u.shadow = loc(u.id, "uShadow");
        u.tex = loc(u.id, "uTex");
        return true;
    }
    case Program::Text:
        if (!make(uiText_.id, "text", {v, textVertexShader}, {v, textFragmentShader})) return false;
        uiText_.screen = loc(uiText_.id, "uScreen");
        uiText_.center = loc(uiText_.id, "uCenter");
        uiText_.size = loc(uiText_.id, "uSize");
        uiText_.ink = loc(uiText_.id, "uInk");
        uiText_.drop = loc(uiText_.id, "uDrop");
        uiText_.rotation = loc(uiText_.id, "uRotation");
        uiText_.color = loc(uiText_.id, "uColor");
        uiText_.outline = loc(uiText_.id, "uOutline");
        uiText_.shadow = loc(uiText_.id, "uShadow");
        uiText_.tex = loc(uiText_.id, "uTex");
        return true;
    case Program::Count:
        break;
    }
    return false;
}

void GlRenderer::upload(const RendererAssets& assets) {
    const SpriteAtlas& atlas = assets.atlas;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glGenTextures(1, &boardTexture_);
    glBindTexture(GL_TEXTURE_2D, boardTexture_);
    boardWidth_ = assets.boardWidth;
    boardHeight_ = assets.boardHeight;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR); // one level, likewise
    // Texels that come later are given with the texture's storage (completeBoard): making it
    // empty now and filling it then would go over its 2 MB twice on the way to the first frame.
    if (!assets.board.empty())
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, boardWidth_, boardHeight_, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, assets.board.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, boardWrap_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, boardWrap_);

    glGenTextures(1, &atlasTexture_);
    glBindTexture(GL_TEXTURE_2D, atlasTexture_);
    // The levels there are, said before the first is given: otherwise the GL makes room for a
    // chain down to 1 x 1 and moves the texture into a smaller one on its first draw.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL,
                    static_cast<GLint>(atlas.levels.size()) - 1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    for (size_t level = 0; level < atlas.levels.size(); ++level)
        glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), GL_RGBA8, atlas.width >> level,
                     atlas.height >> level, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     atlas.levels[level].data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    meshIndex_.fill(-1);
    for (const auto& [key, data] : assets.meshes)
        uploadMesh(key, data);

    const float corners[] = {-0.5f, -0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f};
    glGenVertexArrays(1, &quadVao_);
    glGenBuffers(1, &quadVbo_);
    glBindVertexArray(quadVao_);
    glBindBuffer(GL_ARRAY_BUFFER, quadVbo_);
    glBufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);

    // The sprites' buffer: the quad, then the strips round the pictures as they are first drawn.
    spriteVertices_.assign({{-0.5f, -0.5f}, {0.5f, -0.5f}, {-0.5f, 0.5f}, {0.5f, 0.5f}});
    glGenVertexArrays(1, &spriteVao_);
    glGenBuffers(1, &spriteVbo_);
    glBindVertexArray(spriteVao_);
    glBindBuffer(GL_ARRAY_BUFFER, spriteVbo_);
    glBufferData(GL_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(spriteVertices_.size() * sizeof(glm::vec2)),
                 spriteVertices_.data(), GL_DYNAMIC_DRAW);
    spriteVerticesUploaded_ = spriteVertices_.size();
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);

    glGenVertexArrays(1, &trailVao_);
    glGenBuffers(1, &trailVbo_);
    glBindVertexArray(trailVao_);
    glBindBuffer(GL_ARRAY_BUFFER, trailVbo_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(TrailVertex),
                          reinterpret_cast<const void*>(offsetof(TrailVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(TrailVertex),
                          reinterpret_cast<const void*>(offsetof(TrailVertex, local)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 1, GL_FLOAT, GL_FALSE, sizeof(TrailVertex),
                          reinterpret_cast<const void*>(offsetof(TrailVertex, alpha)));

    glGenVertexArrays(1, &emptyVao_);
    glGenSamplers(1, &nearest_);
    glSamplerParameteri(nearest_, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glSamplerParameteri(nearest_, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glSamplerParameteri(nearest_, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(nearest_, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindVertexArray(0);
}

void GlRenderer::uploadMesh(const MeshKey& key, const MeshData& data) {
    MeshGpu m;
    glGenVertexArrays(1, &m.vao);
    glGenBuffers(1, &m.vbo);
    glGenBuffers(1, &m.ibo);
    glBindVertexArray(m.vao);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    glBufferData(GL_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)),
                 data.vertices.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(data.indices.size() * sizeof(uint32_t)),
                 data.indices.data(), GL_STATIC_DRAW);
    auto attrib = [](GLuint index, GLint size, size_t offset) {
        glEnableVertexAttribArray(index);
        glVertexAttribPointer(index, size, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                              reinterpret_cast<const void*>(offset));
    };
    attrib(0, 3, offsetof(MeshVertex, position));
    attrib(1, 3, offsetof(MeshVertex, normal));
    attrib(2, 3, offsetof(MeshVertex, color));
    attrib(3, 4, offsetof(MeshVertex, surface));
    attrib(4, 3, offsetof(MeshVertex, cut));
    m.lastVertex = static_cast<GLuint>(data.vertices.size() - 1);
    m.skinCount = static_cast<GLsizei>(data.fleshStart);
    m.fleshCount = static_cast<GLsizei>(data.indices.size() - data.fleshStart);
    m.sparkAt = data.sparkAt;
    m.radius = data.radius;
    meshIndex_[static_cast<size_t>(meshSlot(key))] = static_cast<int>(meshes_.size());
    meshes_.push_back(m);
}

// Without the meshes made ahead: the rest once it is made, and until then each mesh a frame
// draws, made as it first does.
void GlRenderer::addMeshes(const RenderFrame& frame) {
    if (std::optional<std::vector<std::pair<MeshKey, MeshData>>> rest = takeRestOfMeshes()) {
        for (const auto& [key, data] : *rest)
            if (!mesh(key)) uploadMesh(key, data);
        meshesWhole_ = true;
        glBindVertexArray(0);
        return;
    }
    for (const MeshDraw& d : frame.meshes) {
        const MeshKey key = canonicalMeshKey(d.mesh);
        const int slot = meshSlot(key);
        if (slot < 0 || slot >= meshSlots || !meshToMake_[static_cast<size_t>(slot)] || mesh(key))
            continue;
        uploadMesh(key, buildMesh(key));
    }
    glBindVertexArray(0);
}

// llvmpipe compiles each program for the state it is drawn with on first use. Small frames with
// every kind of item, one kind before each of the frames after the first, move that cost away
// from the frames of play (the first cut, the first bomb) a few milliseconds at a time. The
// first frame is not kept waiting for them: it compiles only what it shows.
RenderFrame warmUpFrame(int step) {
    const std::string one(1, '1');
    RenderFrame f;
    f.width = f.height = 8;
    MeshDraw half;
    half.mesh = {MeshShape::FruitHalf, FruitKind::Apple, 0};
    switch (step) {
    case 0: {
        MeshDraw striped = half; // the peel program with patterns
        striped.mesh.fruit = FruitKind::Watermelon;
        f.meshes = {half, striped};
        break;
    }
    case 1: {
        MeshDraw bonus;
        bonus.mesh = {MeshShape::Fruit, FruitKind::Banana, 0};
        bonus.glow = glm::vec4(1.0f);
        f.meshes = {bonus};
        break;
    }
    case 2: {
        MeshDraw bomb;
        bomb.mesh = {MeshShape::BombMinus, FruitKind::Apple, 0};
        f.meshes = {bomb};
        break;
    }
    case 3: {
        MeshDraw fading = half;
        fading.tint.w = 0.5f;
        f.meshes = {fading};
        break;
    }
    case 4:
        for (auto shape :
             {SpriteShape::Disc, SpriteShape::Confetti, SpriteShape::Square, SpriteShape::Text}) {
            SpriteDraw s;
            s.shape = shape;
            s.text = one;
            f.sprites.push_back(s);
        }
        break;
    case 5: {
        TrailDraw trail;
        trail.points = {{0, 0, 0}, {1, 0, 0}};
        f.trails.push_back(trail);
        break;
    }
    case 6:
        for (auto shape : {UiShape::RoundRect, UiShape::PlayIcon, UiShape::Text}) {
            UiDraw u;
            u.shape = shape;
            u.size = {4, 4};
            u.text = one;
            u.fontPx = 8;
            f.ui.push_back(u);
        }
        break;
    default:
        f.ads.banner = true;
        f.ads.bannerText = one;
        // A view past the board's edge, so that the board mirrored there (see shadeBoard) is
        // made ready here and not on the first shake that shows it.
        f.cameraPosition.x = 2.0f * boardWorldHeight;
        break;
    }
    return f;
}

// Whether two UI items draw the same pixels.
bool sameUi(const UiDraw& a, const UiDraw& b) {
    return a.shape == b.shape && a.center == b.center && a.size == b.size &&
           a.rotation == b.rotation && a.color == b.color && a.text == b.text && a.font == b.font &&
           a.fontPx == b.fontPx && a.align == b.align && a.outline == b.outline;
}

// Whether a UI item is a plain rectangle, not turned, without an outline, that reaches well past
// every edge of the screen (so that its smoothed edges lie off screen and every pixel takes its
// colour at its alpha).
bool spansScreen(const UiDraw& u, const RenderFrame& frame) {
    constexpr float margin = 4.0f; // pixels
    if (u.shape != UiShape::Rect || u.rotation != 0.0f || u.outline.w > 0.0f) return false;
    const glm::vec2 low = u.center - 0.5f * u.size, high = u.center + 0.5f * u.size;
    return low.x <= -margin && low.y <= -margin &&
           high.x >= static_cast<float>(frame.width) + margin &&
           high.y >= static_cast<float>(frame.height) + margin;
}

// The last UI item that hides the whole screen: one that spans it at full alpha.
std::optional<size_t> coveringUi(const RenderFrame& frame) {
    for (size_t i = frame.ui.size(); i-- > 0;) {
        const UiDraw& u = frame.ui[i];
        if (u.color.w >= 1.0f && spansScreen(u, frame)) return i;
    }
    return std::nullopt;
}

// The last UI item from `from` on that lays a light see-through colour over the whole screen.
// Folded into what lies beneath it, it gives the same pixels but where light beneath it adds up
// past white: the screen then keeps that white, which the rectangle would have dimmed by its
// alpha. Under a light tint that cannot be seen; darker shades are blended as they are drawn,
// but over the board and the UI alone (a play scene fading in), where no light adds up.
std::optional<size_t> washingUi(const RenderFrame& frame, size_t from) {
    const float darkest =
        frame.meshes.empty() && frame.sprites.empty() && frame.trails.empty() ? 1.0f : 0.15f;
    for (size_t i = frame.ui.size(); i-- > from;) {
        const UiDraw& u = frame.ui[i];
        if (u.color.w > 0.0f && u.color.w < 1.0f && u.color.w <= darkest && spansScreen(u, frame))
            return i;
    }
    return std::nullopt;
}

// Whether a frame draws any of the pictures that are not in the first frames' atlas.
bool drawsRestOfAtlas(const RenderFrame& frame) {
    for (const SpriteDraw& s : frame.sprites)
        switch (s.shape) {
        case SpriteShape::Stain:
        case SpriteShape::Star:
        case SpriteShape::Cross:
        case SpriteShape::Burst:
        case SpriteShape::Smoke:
        case SpriteShape::Confetti:
            return true;
        case SpriteShape::Disc:
        case SpriteShape::Ring:
        case SpriteShape::Square:
        case SpriteShape::Text:
            break;
        }
    // A bomb's fuse throws sparks.
    return std::any_of(frame.meshes.begin(), frame.meshes.end(),
                       [](const MeshDraw& d) { return isBomb(d.mesh); });
}

// Adds the rest of the atlas to the first frames' part once it is made, texel by texel (the
// two parts paint disjoint texels), and uploads the whole.
void GlRenderer::completeAtlas(bool wait) {
    std::optional<SpriteAtlas> rest = takeRestOfAtlas(wait);
    if (!rest) return;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glBindTexture(GL_TEXTURE_2D, atlasTexture_);
    const size_t levels = std::min(rest->levels.size(), atlas_.levels.size());
    for (size_t level = 0; level < levels; ++level) {
        std::vector<uint8_t>& texels = rest->levels[level];
        const std::vector<uint8_t>& first = atlas_.levels[level];
        for (size_t i = 0; i < std::min(texels.size(), first.size()); ++i)
            texels[i] |= first[i];
        glTexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), 0, 0, atlas_.width >> level,
                        atlas_.height >> level, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    }
    rest->levels.resize(levels);
    atlas_.levels = std::move(rest->levels);
    // An outline read near a cell of the rest may have seen its neighbours still blank.
    spriteShapes_.clear();
    spriteVertices_.resize(4);
    atlasWhole_ = true;
}

// The board's texels, once made, into its texture, given its storage with them.
void GlRenderer::completeBoard() {
    const std::vector<uint8_t> texels = boardLater_.get();
    const bool whole =
        texels.size() >= static_cast<size_t>(boardWidth_) * static_cast<size_t>(boardHeight_) * 4;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glBindTexture(GL_TEXTURE_2D, boardTexture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, boardWidth_, boardHeight_, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, whole ? texels.data() : nullptr);
}

void GlRenderer::warmUp() {
    warming_ = true;
    const uint32_t frames = frameCount_;
    if (warmUpStep_ == 0) warmUpCopy();
    draw(warmUpFrame(warmUpStep_++));
    frameCount_ = frames;
    warming_ = false;
}

// The first copy of the kept board to the screen costs llvmpipe several frames' worth, and so
// does the first after its picture is made anew. A play scene fades in with the kept board drawn
// under the fade, so that first copy would come once the fade is gone, among play's frames.
// Copying a picture of the screen's size into the frame about to be drawn (which covers it)
// pays for both now; the kept board then keeps that picture.
void GlRenderer::warmUpCopy() {
    if (!canKeepBoard_ || !boardTarget(boardFbo_, boardCopy_, width_, height_, false)) return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, boardFbo_);
    glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glGetError(); // a screen that takes no copy is found on the first real one
    // The copy keeps its size, not yet any view of the board.
    keptView_ = BoardView{width_, height_, glm::vec2(0.0f), glm::vec2(0.0f)};
}

const MeshGpu* GlRenderer::mesh(const MeshKey& key) const {
    int slot = meshSlot(canonicalMeshKey(key));
    if (slot < 0 || slot >= meshSlots) return nullptr;
    int i = meshIndex_[static_cast<size_t>(slot)];
    return i < 0 ? nullptr : &meshes_[static_cast<size_t>(i)];
}

void GlRenderer::draw(const RenderFrame& frame) {
    if (!warming_ && warmUpStep_ < warmUpSteps && frameCount_ > 0) warmUp();
    if (!meshesWhole_) addMeshes(frame);
    // The play pictures of the atlas come after the first frames (the warm-up's tiny frames
    // need none of them): one that draws them waits for them.
    if (!atlasWhole_ && !warming_) completeAtlas(drawsRestOfAtlas(frame));
    ++frameCount_;
    time_ = static_cast<float>(frameCount_) / 60.0f;
    width_ = std::max(frame.width, 1);
    height_ = std::max(frame.height, 1);
    halfHeight_ = frame.orthoHalfHeight > 0 ? frame.orthoHalfHeight : 5.0f;
    halfWidth_ = halfHeight_ * static_cast<float>(width_) / static_cast<float>(height_);

    // The camera looks along +z with +x to the right and +y up; depth is the distance in
    // front of it, mapped from [near, far] to the clip range.
    float range = std::max(frame.farPlane - frame.nearPlane, 1e-3f);
    glm::vec3 cam = frame.cameraPosition;
    viewProj_ = glm::mat4(1.0f);
    viewProj_[0][0] = 1.0f / halfWidth_;
    viewProj_[1][1] = 1.0f / halfHeight_;
    viewProj_[2][2] = 2.0f / range;
    viewProj_[3][0] = -cam.x / halfWidth_;
    viewProj_[3][1] = -cam.y / halfHeight_;
    viewProj_[3][2] = -2.0f * (cam.z + frame.nearPlane) / range - 1.0f;

    glViewport(0, 0, width_, height_);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    // An opaque item over the whole screen (a play scene opens black, fading in) hides all that
    // is drawn before it: none of that is drawn.
    const std::optional<size_t> cover = coveringUi(frame);
    const std::optional<size_t> wash = washingUi(frame, cover.value_or(0));
    wash_ = glm::vec4(0.0f);
    if (wash) {
        const glm::vec4& c = frame.ui[*wash].color;
        wash_ = glm::vec4(glm::vec3(c) * c.w, c.w);
    }
    if (!warming_) {
        washHolds_ = wash_ == frameWash_;
        frameWash_ = wash_;
    }
    const glm::vec3 clear = glm::vec3(0.07f, 0.045f, 0.035f) * (1.0f - wash_.w) + glm::vec3(wash_);
    glClearColor(clear.r, clear.g, clear.b, 1.0f);
    glClearDepthValue(1.0f);
    // The board covers every pixel, so only the depth needs clearing under it.
    glClear(frame.board && !cover ? GL_DEPTH_BUFFER_BIT
                                  : GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA); // every shader writes premultiplied colour
    glFrontFace(GL_CW); // the view mirrors z, so outward faces turn clockwise on screen
    glCullFace(GL_BACK);
    glActiveTexture(GL_TEXTURE0);

    passEnded(RenderPassTimes::kCount); // the frames before it: no pass's

    uiWithBoard_.assign(frame.ui.size(), 0);
    const bool uiStill = stillUi(frame);
    // A flush hands what is queued so far to the rasterising threads and lets this thread go
    // on preparing the next part: with llvmpipe the two then overlap instead of taking turns.
    if (!cover) {
        if (frame.board) drawBoard(frame, uiStill && !wash);
        passEnded(0);
        // With every mesh opaque, the shadows are drawn after them, behind them in depth: the
        // parts of each that its own fruit hides are then not shaded at all.
        const bool shadowsUnder = std::all_of(frame.meshes.begin(), frame.meshes.end(),
                                              [](const MeshDraw& d) { return !fading(d); });
        // The board is a frame's largest fill: when shadows come first, its pixels go to the
        // rasterising threads while this thread readies them (on a first frame, their
        // program's first draw).
        if (frame.board && !shadowsUnder) glFlush();
        if (!shadowsUnder) drawShadows(frame, false);
        passEnded(1);
        glFlush();
        drawMeshes(frame, shadowsUnder);
        passEnded(2);
        if (!frame.meshes.empty()) glFlush();
        drawSparks(frame);
        passEnded(3);
        drawSprites(frame);
        passEnded(4);
        if (!frame.sprites.empty()) glFlush();
    }
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    if (!cover && !frame.trails.empty() && ready(Program::Trail)) {
        glUseProgram(trail_.id);
        useWash(Program::Trail, trail_.id);
        glUniformMatrix4fv(trail_.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj_));
        for (const TrailDraw& t : frame.trails)
            drawTrail(t);
    }
    passEnded(5);
    uiPass_ = UiPass::None;
    for (size_t i = cover.value_or(0); i < frame.ui.size(); ++i) {
        if (uiWithBoard_[i]) continue;
        if (i == wash) { // folded into all that came before; what follows lies over it
            wash_ = glm::vec4(0.0f);
            uiPass_ = UiPass::None;
            continue;
        }
        drawUi(frame.ui[i]);
    }
    wash_ = glm::vec4(0.0f);
    passEnded(6);
    drawAds(frame);
    glBindVertexArray(0);
    passEnded(7);
}

void GlRenderer::useWash(Program p, GLuint id) {
    glm::vec4& given = washOf_[static_cast<size_t>(p)];
    if (given == wash_) return;
    glUniform4fv(glGetUniformLocation(id, "uWash"), 1, glm::value_ptr(wash_));
    given = wash_;
}

void GlRenderer::passEnded(size_t pass) {
    if (!passTimes_) return; // pass times are kept only when asked for: each waits for the GPU
    glWaitForGpu();
    const auto now = std::chrono::steady_clock::now();
    if (pass < RenderPassTimes::kCount)
        passTimes_->ms[pass].push_back(
            std::chrono::duration<double, std::milli>(now - passStart_).count());
    passStart_ = now;
}

// The board is the one item that covers every pixel, and the costliest to shade: a filtered
// fetch per pixel. Its picture depends only on the view, which holds still for all but a
// shake's frames, so it is shaded once into a copy that is then copied to the screen each
// frame. A view that moves is shaded straight to the screen, as a copy would go stale at once.
void GlRenderer::drawBoard(const RenderFrame& frame, bool withStillUi) {
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    // The warm-up's tiny frames are no view of the game's: they neither use nor move the copy.
    if (warming_) {
        shadeBoard(frame);
        return;
    }
    const BoardView view{width_, height_, glm::vec2(frame.cameraPosition),
                         glm::vec2(halfWidth_, halfHeight_)};
    const bool steady = view == lastView_;
    lastView_ = view;
    if (canKeepBoard_ && (view == keptView_ || (steady && keepBoard(frame, view)))) {
        // Under a wash the copy is drawn with it, as a blit cannot change its colours: once
        // into a copy of its own when the wash holds, to the screen when it does not.
        if (wash_ != glm::vec4(0.0f)) {
            const bool made = washedBy_ == wash_ && washedView_ == keptView_;
            if ((made || (washHolds_ && keepWashedBoard())) && copyToScreen(washedFbo_)) return;
            if (canKeepBoard_ && ready(Program::Board)) {
                drawBoardCopy();
                return;
            }
        } else {
            // The kept UI is drawn anew, at most once a hold, when it holds other items than
            // those that could be kept now; until then it serves while it can.
            const std::vector<size_t> keep = withStillUi ? stillUiToKeep() : std::vector<size_t>{};
            const bool serves = withStillUi && keptUiServes(frame);
            const bool due = frameCount_ - uiKeptAt_ >= uiHoldFrames;
            const bool fromKept = serves && (keep == uiKeptItems_ || !due);
            if (fromKept || (!keep.empty() && due && keepStillUi(frame, keep))) {
                if (copyToScreen(uiFbo_)) {
                    for (size_t i : uiKeptItems_)
                        uiWithBoard_[i] = 1;
                    return;
                }
            }
            if (copyToScreen(boardFbo_)) return;
        }
    }
    shadeBoard(frame);
}

bool GlRenderer::uiOverlaps(size_t a, size_t b) const {
    return uiBoxes_[a].meets(uiBoxes_[b]);
}

// Whether the kept UI can stand for its items in this frame: each is there as it was, may be
// drawn with the board, and is reached by none of the items drawn before it that it lacks.
bool GlRenderer::keptUiServes(const RenderFrame& frame) const {
    if (uiKeptItems_.empty() || !(uiKeptView_ == keptView_)) return false;
    std::vector<uint8_t> kept(frame.ui.size(), 0);
    for (size_t k = 0; k < uiKeptItems_.size(); ++k) {
        const size_t i = uiKeptItems_[k];
        if (i >= frame.ui.size() || !uiStill_[i] || !sameUi(frame.ui[i], uiKept_[k])) return false;
        kept[i] = 1;
    }
    for (size_t j : uiKeptItems_)
        for (size_t i = 0; i < j; ++i)
            if (!kept[i] && uiOverlaps(i, j)) return false;
    return true;
}

// The items to draw with the board: each that may be, in order, unless an item before it that
// is drawn later reaches it.
std::vector<size_t> GlRenderer::stillUiToKeep() const {
    std::vector<size_t> keep;
    std::vector<uint8_t> kept(uiStill_.size(), 0);
    for (size_t j = 0; j < uiStill_.size(); ++j) {
        if (!uiStill_[j]) continue;
        bool reached = false;
        for (size_t i = 0; i < j && !reached; ++i)
            reached = !kept[i] && uiOverlaps(i, j);
        if (reached) continue;
        kept[j] = 1;
        keep.push_back(j);
    }
    return keep;
}

// Marks the UI items that may be drawn with the board, under everything else the frame draws:
// those that have held still for uiHoldFrames and that nothing else drawn reaches; true if any.
bool GlRenderer::stillUi(const RenderFrame& frame) {
    if (warming_) return false;
    const size_t n = frame.ui.size();
    uiHeld_.resize(n);
    uiStill_.assign(n, 0);
    bool any = false;
    for (size_t i = 0; i < n; ++i) {
        const bool held = i < lastUi_.size() && sameUi(frame.ui[i], lastUi_[i]);
        uiHeld_[i] = held ? uiHeld_[i] + 1 : 0;
        uiStill_[i] = uiHeld_[i] >= uiHoldFrames;
        any = any || uiStill_[i];
    }
    lastUi_ = frame.ui;
    if (!any || frame.ads.interstitial) return false;

    // The pixels each item can reach (its edge, shadow and halo included, turned or not).
    uiBoxes_.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const UiDraw& u = frame.ui[i];
        const float side = std::min(u.size.x, u.size.y);
        // A shape, with its edge and its shadow's halo; a badge's label lies inside it.
        glm::vec2 low = u.center - 0.5f * glm::max(u.size, glm::vec2(side * iconCellSpan));
        glm::vec2 high = 2.0f * u.center - low;
        float margin = 0.12f * side + 8.0f;
        if (u.shape == UiShape::Text) {
            const TextRequest r = uiTextRequest(u);
            // Its ink and the shadow below it, wherever the alignment puts its texture.
            if (const TextTexture* t = text_.get(r.text, r.face, r.px, r.outlinePx, r.wrapPx)) {
                const auto w = static_cast<float>(t->width), h = static_cast<float>(t->height);
                const float room = std::max(0.0f, 0.5f * u.size.x - 0.5f * w);
                const float top = u.center.y + 0.5f * h;
                low = glm::vec2(u.center.x - 0.5f * w - room + static_cast<float>(t->inkX0),
                                top - static_cast<float>(t->inkY1) - std::round(0.04f * h) - 1.0f);
                high = glm::vec2(u.center.x - 0.5f * w + room + static_cast<float>(t->inkX1),
                                 top - static_cast<float>(t->inkY0));
                margin = 3.0f; // the pixel grid it is snapped to, and the filter's reach
            }
        }
        if (u.rotation != 0.0f) { // as far as its corners reach, turned any way
            const float reach = 0.5f * glm::length(high - low);
            low = u.center - reach;
            high = u.center + reach;
        }
        uiBoxes_[i] = {low - margin, high + margin};
    }

    // What the scene draws, generously.
    std::vector<PixelBox> scene;
    const float pxPerUnit = static_cast<float>(height_) / (2.0f * halfHeight_);
    const glm::vec2 middle(0.5f * static_cast<float>(width_), 0.5f * static_cast<float>(height_));
    auto around = [&](glm::vec3 world, glm::vec2 reach) {
        const glm::vec2 at =
            (glm::vec2(world) - glm::vec2(frame.cameraPosition)) * pxPerUnit + middle;
        scene.push_back({at - reach * pxPerUnit - 3.0f, at + reach * pxPerUnit + 3.0f});
    };
    for (const MeshDraw& d : frame.meshes) {
        const MeshGpu* m = mesh(d.mesh);
        if (!m) continue;
        const float scale =
            std::max({glm::length(glm::vec3(d.model[0])), glm::length(glm::vec3(d.model[1])),
                      glm::length(glm::vec3(d.model[2]))});
        // The body with its glow, and its shadow below and right of it (see drawShadows).
        const float shadow = scale * std::min(m->radius, 0.6f);
        float reach = std::max(1.2f * scale * m->radius, 0.52f * (0.5f + shadow) + shadow);
        if (isBomb(d.mesh)) // the fuse's sparks (see drawSparks)
            reach = std::max(reach, (glm::length(m->sparkAt) + 1.2f) * scale);
        around(glm::vec3(d.model[3]), glm::vec2(reach));
    }
    for (const SpriteDraw& sd : frame.sprites) {
        if (sd.shape == SpriteShape::Text) return false; // as wide as its string
        const glm::vec2 x(sd.model[0]), y(sd.model[1]);
        // Pictures the seed turns reach as far as their corners; the others lie in their quads.
        const bool turned = sd.shape == SpriteShape::Stain || sd.shape == SpriteShape::Burst ||
                            sd.shape == SpriteShape::Smoke || sd.shape == SpriteShape::Confetti;
        const glm::vec2 reach = turned
                                    ? glm::vec2(0.5f * std::hypot(glm::length(x), glm::length(y)))
                                    : 0.5f * (glm::abs(x) + glm::abs(y));
        around(glm::vec3(sd.model[3]), reach);
    }
    for (const TrailDraw& t : frame.trails)
        for (const glm::vec3& p : t.points)
            around(p, glm::vec2(t.width * 1.7f));

    any = false;
    for (size_t i = 0; i < n; ++i) {
        for (const PixelBox& b : scene)
            if (uiStill_[i] && uiBoxes_[i].meets(b)) uiStill_[i] = 0;
        any = any || uiStill_[i];
    }
    return any;
}

// Draws the kept board and the frame's UI `items` over it into the UI's copy.
bool GlRenderer::keepStillUi(const RenderFrame& frame, const std::vector<size_t>& items) {
    if (!boardTarget(uiFbo_, uiCopy_, keptView_.width, keptView_.height,
                     uiKeptView_.width != keptView_.width ||
                         uiKeptView_.height != keptView_.height))
        return false;
    uiKeptItems_.clear();
    uiKept_.clear();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, boardFbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, uiFbo_);
    glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
    glEnable(GL_BLEND);
    uiPass_ = UiPass::None;
    for (size_t i : items) {
        drawUi(frame.ui[i]);
        uiKept_.push_back(frame.ui[i]);
    }
    uiPass_ = UiPass::None;
    glDisable(GL_BLEND);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    uiKeptItems_ = items;
    uiKeptView_ = keptView_;
    uiKeptAt_ = frameCount_;
    return true;
}

// Copies a kept picture of the screen's size to the screen. The first copy is checked: a
// screen that cannot take one (a multisampled one, in GLES) gets the board shaded every frame
// instead, and false.
bool GlRenderer::copyToScreen(GLuint fbo) {
    if (!copyChecked_) glGetError();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    if (copyChecked_) return true;
    copyChecked_ = true;
    if (glGetError() == GL_NO_ERROR) return true;
    std::fprintf(stderr, "renderer: the board's copy cannot be copied to the screen; "
                         "shading it every frame\n");
    canKeepBoard_ = false;
    return false;
}

// The kept board drawn through the board program, under the wash.
void GlRenderer::drawBoardCopy() {
    glUseProgram(board_.id);
    useWash(Program::Board, board_.id);
    glUniform1i(board_.copy, 1);
    glUniform1i(board_.columns, 1);
    glBindTexture(GL_TEXTURE_2D, boardCopy_);
    glUniform1i(board_.board, 0);
    glBindVertexArray(emptyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    glUniform1i(board_.copy, 0);
}

// Draws the kept board under the wash into a copy of its own; false when it cannot.
bool GlRenderer::keepWashedBoard() {
    if (!ready(Program::Board) ||
        !boardTarget(washedFbo_, washedCopy_, keptView_.width, keptView_.height,
                     washedView_.width != keptView_.width ||
                         washedView_.height != keptView_.height))
        return false;
    glBindFramebuffer(GL_FRAMEBUFFER, washedFbo_);
    drawBoardCopy();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    washedBy_ = wash_;
    washedView_ = keptView_;
    return true;
}

// Makes `fbo` draw into `texture`, a picture of width x height (made, or remade when asked);
// false when it cannot be drawn to (the board is then shaded to the screen every frame).
bool GlRenderer::boardTarget(GLuint& fbo, GLuint& texture, int width, int height, bool remake) {
    if (!fbo) glGenFramebuffers(1, &fbo);
    if (texture && !remake) return true;
    if (!texture) glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (complete) return true;
    std::fprintf(stderr, "renderer: the board's copy cannot be drawn to; shading it every frame\n");
    canKeepBoard_ = false;
    return false;
}

// Shades the board for `view` into the copy, made or resized to the screen; false when the
// copy cannot be drawn to (the board is then shaded to the screen every frame).
bool GlRenderer::keepBoard(const RenderFrame& frame, const BoardView& view) {
    if (!ready(Program::Board) ||
        !boardTarget(boardFbo_, boardCopy_, view.width, view.height,
                     view.width != keptView_.width || view.height != keptView_.height))
        return false;
    glBindFramebuffer(GL_FRAMEBUFFER, boardFbo_);
    const glm::vec4 wash = wash_; // the copy is kept without it: a wash comes and goes
    wash_ = glm::vec4(0.0f);
    shadeBoard(frame);
    wash_ = wash;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    keptView_ = view;
    return true;
}

void GlRenderer::shadeBoard(const RenderFrame& frame) {
    if (!ready(Program::Board)) return;
    // The first frame that shows the board waits for its texels, with its program built (a
    // warm-up's frame is never seen).
    if (boardLater_.valid() && !warming_) completeBoard();
    glUseProgram(board_.id);
    useWash(Program::Board, board_.id);
    glUniform2f(board_.halfView, halfWidth_, halfHeight_);
    glUniform2f(board_.camera, frame.cameraPosition.x, frame.cameraPosition.y);
    float aspect = static_cast<float>(boardWidth_) / static_cast<float>(std::max(boardHeight_, 1));
    const glm::vec2 boardSize(boardWorldHeight * aspect, boardWorldHeight);
    glUniform2fv(board_.boardSize, 1, glm::value_ptr(boardSize));
    glUniform1f(board_.aspect, halfWidth_ / halfHeight_);
    constexpr int columns = 6;
    glUniform1i(board_.columns, columns);
    glBindTexture(GL_TEXTURE_2D, boardTexture_);
    // A view within the board fetches no texel beyond its edges (the filter's neighbour of an
    // edge texel is the edge texel itself either way), so there the texture is clamped instead
    // of mirrored: llvmpipe then shades the board a fifth faster, its filter rounding some
    // texels' blend a level of 255 the other way. A wider view (21:9) or a taller one shows the
    // board mirrored past its edges.
    const glm::vec2 reach =
        glm::abs(glm::vec2(frame.cameraPosition)) + glm::vec2(halfWidth_, halfHeight_);
    const GLint wrap = glm::all(glm::lessThanEqual(reach, 0.5f * boardSize)) ? GL_CLAMP_TO_EDGE
                                                                             : GL_MIRRORED_REPEAT;
    if (wrap != boardWrap_) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
        boardWrap_ = wrap;
    }
    glUniform1i(board_.board, 0);
    glBindVertexArray(emptyVao_);
    glDrawArrays(GL_TRIANGLES, 0, columns * columns * 6);
}

bool GlRenderer::useSprite() {
    if (!useSpriteProgram(0)) return false;
    glBindTexture(GL_TEXTURE_2D, atlasTexture_);
    glBindVertexArray(spriteVao_);
    return true;
}

// Makes sprites_[k] the program the sprites are drawn with; false when it cannot be built.
bool GlRenderer::useSpriteProgram(size_t k) {
    const auto which = k == 0 ? Program::Sprite : Program::SpriteModes;
    if (!ready(which)) return false;
    const SpriteProgram& sp = sprites_[k];
    glUseProgram(sp.id);
    useWash(which, sp.id);
    glUniformMatrix4fv(sp.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj_));
    glUniform1i(sp.tex, 0);
    spriteInUse_ = k;
    return true;
}

void GlRenderer::spriteQuad(SpriteMode mode, const AtlasCell& cell, const glm::mat4& model,
                            const glm::vec4& color, float angle, float glowScale,
                            glm::vec2 quadScale) {
    // The pictures are round, so turning the quad turns the picture.
    glm::mat4 turned = angle != 0.0f ? glm::rotate(model, angle, glm::vec3(0, 0, 1)) : model;
    // Blending costs llvmpipe per pixel, seen or not: a picture is drawn on the strip round
    // what it can tint, which leaves out only pixels it would not change.
    const SpriteShapeRange shape =
        fitSprites_ && (mode == SpriteMode::Atlas || mode == SpriteMode::Confetti)
            ? spriteShape(cell, turned, quadScale)
            : SpriteShapeRange{};
    if (shape.count == 0) return;
    const size_t k = mode == SpriteMode::Atlas ? 0 : 1;
    if (k != spriteInUse_ && !useSpriteProgram(k)) return;
    const SpriteProgram& sp = sprites_[k];
    glUniformMatrix4fv(sp.model, 1, GL_FALSE, glm::value_ptr(turned));
    glUniform2f(sp.quadScale, quadScale.x, quadScale.y);
    glUniform1i(sp.mode, static_cast<int>(mode));
    glUniform4fv(sp.color, 1, glm::value_ptr(color));
    glUniform4f(sp.cell, cell.x, cell.y, cell.w, cell.h);
    glUniform1f(sp.glowScale, glowScale);
    glDrawArrays(GL_TRIANGLE_STRIP, shape.first, shape.count);
}

// The strip round the picture at the mipmap levels a sprite of this size samples, made from
// the cell's texels on its first draw; the whole quad when that is not known.
GlRenderer::SpriteShapeRange GlRenderer::spriteShape(const AtlasCell& cell, const glm::mat4& model,
                                                     glm::vec2 quadScale) {
    const auto levels = static_cast<int>(atlas_.levels.size());
    if (levels == 0 || cell.w <= 0.0f || cell.h <= 0.0f) return {};
    const float pxPerUnit = static_cast<float>(height_) / (2.0f * halfHeight_);
    const glm::vec2 px(glm::length(glm::vec2(model[0])) * quadScale.x * pxPerUnit,
                       glm::length(glm::vec2(model[1])) * quadScale.y * pxPerUnit);
    if (px.x <= 0.0f || px.y <= 0.0f) return {};
    std::vector<SpriteShapeRange>& shapes = spriteShapes_[{cell.x, cell.y}];
    if (shapes.empty()) {
        for (const InkOutline& outline : inkOutlines(atlas_, cell)) {
            SpriteShapeRange range;
            if (!outline.wholeQuad) {
                range.first = static_cast<GLint>(spriteVertices_.size());
                range.count = static_cast<GLsizei>(outline.strip.size());
                spriteVertices_.insert(spriteVertices_.end(), outline.strip.begin(),
                                       outline.strip.end());
            }
            shapes.push_back(range);
        }
        shapes.resize(static_cast<size_t>(levels));
        if (spriteVertices_.size() != spriteVerticesUploaded_) {
            // Draws queued before keep the buffer's former contents, which this one extends.
            glBindBuffer(GL_ARRAY_BUFFER, spriteVbo_);
            glBufferData(GL_ARRAY_BUFFER,
                         static_cast<GLsizeiptr>(spriteVertices_.size() * sizeof(glm::vec2)),
                         spriteVertices_.data(), GL_DYNAMIC_DRAW);
            spriteVerticesUploaded_ = spriteVertices_.size();
        }
    }
    // The sampler picks the level nearest to log2 of texels per pixel; llvmpipe estimates it
    // roughly, so the next coarser one is counted too (each level's strip holds the finer ones).
    const float rho = std::max(cell.w * static_cast<float>(atlas_.width) / px.x,
                               cell.h * static_cast<float>(atlas_.height) / px.y);
    const int top = rho > 1.0f ? static_cast<int>(std::floor(std::log2(rho))) + 1 : 0;
    return shapes[static_cast<size_t>(std::min(top, levels - 1))];
}

// A soft blot on the board below and right of each mesh: the key light is at the top left.
// Drawn over the board before the meshes, or `underMeshes`, after the opaque ones and behind
// every mesh in depth (at the far end of the view), which gives the same pixels.
void GlRenderer::drawShadows(const RenderFrame& frame, bool underMeshes) {
    if (frame.meshes.empty()) return;
    if (underMeshes) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        glDepthMask(GL_FALSE);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    if (!useSprite()) return;
    const float farthest = frame.cameraPosition.z + 0.999f * frame.farPlane;
    for (const MeshDraw& d : frame.meshes) {
        const MeshGpu* m = mesh(d.mesh);
        if (!m || d.tint.w <= 0.01f) continue;
        float scale =
            std::max({glm::length(glm::vec3(d.model[0])), glm::length(glm::vec3(d.model[1])),
                      glm::length(glm::vec3(d.model[2]))}) *
            std::min(m->radius, 0.6f);
        glm::vec3 c(d.model[3]);
        if (underMeshes) c.z = farthest;
        glm::mat4 model =
            glm::translate(glm::mat4(1.0f), c + glm::vec3(0.3f, -0.42f, 0.0f) * (0.5f + scale));
        model = glm::scale(model, glm::vec3(scale * 2.0f, scale * 1.8f, 1.0f));
        spriteQuad(SpriteMode::Atlas, atlas_.shadow, model, glm::vec4(0, 0, 0, 0.34f * d.tint.w));
    }
}

void GlRenderer::drawMeshes(const RenderFrame& frame, bool withShadows) {
    if (frame.meshes.empty()) return;
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glEnable(GL_BLEND);

    auto fruitIndex = [](const MeshDraw& d) {
        return isBomb(d.mesh) ? fruitKinds : std::min(static_cast<int>(d.mesh.fruit), fruitKinds);
    };
    // Which of skins_ draws its peel.
    auto skinOf = [&](const MeshDraw& d) -> size_t {
        if (isBomb(d.mesh)) return 2;
        return patterned_[static_cast<size_t>(fruitIndex(d))] ? 1 : 0;
    };

    // Opaque meshes first, by skin program and nearest first so that the depth test spares the
    // shading of what they hide; then fading ones back to front.
    order_.resize(frame.meshes.size());
    std::iota(order_.begin(), order_.end(), size_t{0});
    std::stable_sort(order_.begin(), order_.end(), [&](size_t a, size_t b) {
        const MeshDraw &da = frame.meshes[a], &db = frame.meshes[b];
        bool fa = fading(da), fb = fading(db);
        if (fa != fb) return fb;
        if (fa) return da.model[3].z > db.model[3].z;
        const size_t sa = skinOf(da), sb = skinOf(db);
        return sa != sb ? sa < sb : da.model[3].z < db.model[3].z;
    });

    auto begin = [&](const MeshProgram& p, Program which) {
        glUseProgram(p.id);
        useWash(which, p.id);
        glUniformMatrix4fv(p.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj_));
        glUniform1f(p.time, time_);
        glUniform1f(p.inflate, 0.0f);
    };
    auto setModel = [&](const MeshProgram& p, const MeshDraw& d) {
        glm::mat3 linear(d.model);
        if (std::abs(glm::determinant(linear)) < 1e-12f) return false;
        glm::mat3 normalMat = glm::transpose(glm::inverse(linear));
        glUniformMatrix4fv(p.model, 1, GL_FALSE, glm::value_ptr(d.model));
        glUniformMatrix3fv(p.normalMat, 1, GL_FALSE, glm::value_ptr(normalMat));
        glUniform4fv(p.tint, 1, glm::value_ptr(d.tint));
        glUniform4fv(p.glow, 1, glm::value_ptr(d.glow));
        return true;
    };
    // Peels first with the skin programs, then the cut faces with the flesh program: switching
    // programs per mesh costs llvmpipe more than the second pass over the list.
    // Opaque meshes overwrite what is behind them: no blending, which llvmpipe does per pixel.
    bool anyGlow = false, anyFlesh = false;
    glDisable(GL_BLEND);
    size_t current = skins_.size(); // the skin program in use; none yet
    for (size_t i : order_) {
        const MeshDraw& d = frame.meshes[i];
        const MeshGpu* m = mesh(d.mesh);
        if (fading(d)) glEnable(GL_BLEND);
        if (!m || d.tint.w <= 0.0f) continue;
        const size_t k = skinOf(d);
        const auto which = static_cast<Program>(static_cast<size_t>(Program::Skin) + k);
        if (k != current) {
            if (!ready(which)) continue;
            begin(skins_[k], which);
            current = k;
        }
        const MeshProgram& skin = skins_[k];
        if (!setModel(skin, d)) continue;
        glUniform4fv(skin.look, skinLookSize,
                     glm::value_ptr(skinLooks_[static_cast<size_t>(fruitIndex(d))][0]));
        if (k == 2) glUniform1i(skin.hasDecal, d.mesh.shape == MeshShape::BombMinus ? 1 : 0);
        glBindVertexArray(m->vao);
        glDrawRangeElements(GL_TRIANGLES, 0, m->lastVertex, m->skinCount, GL_UNSIGNED_INT, nullptr);
        anyGlow = anyGlow || d.glow.w > 0.0f;
        anyFlesh = anyFlesh || m->fleshCount > 0;
    }
    if (anyFlesh && ready(Program::Flesh)) {
        begin(flesh_, Program::Flesh);
        glDisable(GL_BLEND);
        for (size_t i : order_) {
            const MeshDraw& d = frame.meshes[i];
            const MeshGpu* m = mesh(d.mesh);
            if (fading(d)) glEnable(GL_BLEND);
            if (!m || m->fleshCount == 0 || d.tint.w <= 0.0f || !setModel(flesh_, d)) continue;
            int f = std::min(fruitIndex(d), fruitKinds - 1);
            glUniform4fv(flesh_.look, fleshLookSize,
                         glm::value_ptr(fleshLooks_[static_cast<size_t>(f)][0]));
            glBindVertexArray(m->vao);
            glDrawRangeElements(GL_TRIANGLES, 0, m->lastVertex, m->fleshCount, GL_UNSIGNED_INT,
                                reinterpret_cast<const void*>(static_cast<size_t>(m->skinCount) *
                                                              sizeof(uint32_t)));
        }
    }

    glEnable(GL_BLEND);
    if (withShadows) {
        drawShadows(frame, true);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        glDepthMask(GL_TRUE);
        glEnable(GL_CULL_FACE);
    }

    // Glow: the back faces of an inflated copy, added on top, hidden where the body is.
    if (anyGlow && ready(Program::Glow)) {
        glDepthMask(GL_FALSE);
        glCullFace(GL_FRONT);
        begin(glow_, Program::Glow);
        glUniform1f(glow_.inflate, 0.13f);
        for (const MeshDraw& d : frame.meshes) {
            const MeshGpu* m = mesh(d.mesh);
            if (!m || d.glow.w <= 0.0f || d.tint.w <= 0.0f || !setModel(glow_, d)) continue;
            glm::vec4 glow = d.glow;
            glow.w *= d.tint.w;
            glUniform4fv(glow_.glow, 1, glm::value_ptr(glow));
            glBindVertexArray(m->vao);
            glDrawRangeElements(GL_TRIANGLES, 0, m->lastVertex, m->skinCount, GL_UNSIGNED_INT,
                                nullptr);
        }
        glCullFace(GL_BACK);
        glDepthMask(GL_TRUE);
    }
}

void GlRenderer::drawSparks(const RenderFrame& frame) {
    if (std::none_of(frame.meshes.begin(), frame.meshes.end(),
                     [](const MeshDraw& d) { return isBomb(d.mesh); }))
        return;
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    if (!useSprite()) return;
    const glm::vec4 fire(1.0f, 0.75f, 0.3f, 1.0f);
    for (size_t i = 0; i < frame.meshes.size(); ++i) {
        const MeshDraw& d = frame.meshes[i];
        const MeshGpu* m = isBomb(d.mesh) ? mesh(d.mesh) : nullptr;
        if (!m || d.tint.w <= 0.0f) continue;
        glm::vec3 tip(d.model * glm::vec4(m->sparkAt, 1.0f));
        float scale = glm::length(glm::vec3(d.model[1]));
        uint32_t h = frameCount_ * 7919u + static_cast<uint32_t>(i) * 104729u;
        float flicker = 0.75f + 0.5f * unitHash(h);
        glm::vec4 c = fire;
        // A warm halo round the burning end, then the spark itself.
        glm::mat4 halo = glm::scale(glm::translate(glm::mat4(1.0f), tip),
                                    glm::vec3(1.1f * scale * (0.9f + 0.2f * flicker)));
        c.w = 0.35f * d.tint.w;
        spriteQuad(SpriteMode::Atlas, atlas_.spark, halo, c, 0.0f, 1.5f);
        glm::mat4 model = glm::translate(glm::mat4(1.0f), tip);
        model = glm::scale(model, glm::vec3(0.6f * scale * flicker));
        c.w = d.tint.w;
        spriteQuad(SpriteMode::Atlas, atlas_.spark, model, c, unitHash(h + 1) * 6.2832f, 1.5f);
        // Sparks spraying off the tip: each lives a short cycle, flying out and falling as it
        // shrinks, and comes back in a new direction.
        constexpr uint32_t sparks = 8;
        for (uint32_t k = 0; k < sparks; ++k) {
            float cycle = static_cast<float>(frameCount_) / 14.0f + static_cast<float>(k) / sparks;
            auto round = static_cast<uint32_t>(cycle);
            float age = cycle - static_cast<float>(round);
            uint32_t seed = round * 2654435761u + k * 40503u + static_cast<uint32_t>(i) * 977u;
            float a = 0.35f + 2.45f * unitHash(seed); // mostly upwards
            float speed = (0.35f + 0.45f * unitHash(seed + 1)) * scale;
            glm::vec3 at = tip + glm::vec3(std::cos(a), std::sin(a), 0) * (speed * age) +
                           glm::vec3(0.0f, -0.35f * scale * age * age, 0.0f);
            glm::mat4 ember = glm::translate(glm::mat4(1.0f), at);
            ember = glm::scale(ember, glm::vec3((0.16f - 0.1f * age) * scale));
            c.w = (1.0f - age * age) * d.tint.w;
            spriteQuad(SpriteMode::Atlas, atlas_.spark, ember, c, a, 1.5f);
        }
    }
}

void GlRenderer::drawSprites(const RenderFrame& frame) {
    if (frame.sprites.empty()) return;
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    if (!useSprite()) return;

    // Back to front: a larger z is farther from the camera.
    order_.resize(frame.sprites.size());
    std::iota(order_.begin(), order_.end(), size_t{0});
    std::stable_sort(order_.begin(), order_.end(), [&](size_t a, size_t b) {
        return frame.sprites[a].model[3].z > frame.sprites[b].model[3].z;
    });
    const float pxPerUnit = static_cast<float>(height_) / (2.0f * halfHeight_);
    const AtlasCell flipped{0.0f, 1.0f, 1.0f, -1.0f};
    bool atlasBound = true;
    for (size_t i : order_) {
        const SpriteDraw& s = frame.sprites[i];
        if (s.color.w <= 0.0f) continue;
        if (s.shape != SpriteShape::Text) {
            if (!atlasBound) glBindTexture(GL_TEXTURE_2D, atlasTexture_);
            atlasBound = true;
            // The seed picks one of several pictures and turns it.
            uint32_t h = mixHash(s.seed * 2654435761u + 17u);
            float angle = static_cast<float>(h & 0xffffu) / 65535.0f * 6.2831853f;
            auto pick = [&](const std::vector<AtlasCell>& cells) {
                return cells[(h >> 16) % cells.size()];
            };
            switch (s.shape) {
            case SpriteShape::Disc:
                spriteQuad(SpriteMode::Atlas, atlas_.disc, s.model, s.color);
                break;
            case SpriteShape::Stain:
                spriteQuad(SpriteMode::Atlas, pick(atlas_.stains), s.model, s.color, angle);
                break;
            case SpriteShape::Star:
                spriteQuad(SpriteMode::Atlas, atlas_.star, s.model, s.color);
                break;
            case SpriteShape::Cross:
                spriteQuad(SpriteMode::Atlas, atlas_.cross, s.model, s.color);
                break;
            case SpriteShape::Burst:
                spriteQuad(SpriteMode::Atlas, pick(atlas_.bursts), s.model, s.color, angle);
                break;
            case SpriteShape::Ring:
                spriteQuad(SpriteMode::Atlas, atlas_.ring, s.model, s.color);
                break;
            case SpriteShape::Smoke:
                spriteQuad(SpriteMode::Atlas, pick(atlas_.smoke), s.model, s.color, angle);
                break;
            case SpriteShape::Confetti:
                spriteQuad(SpriteMode::Confetti, pick(atlas_.confetti), s.model, s.color, angle);
                break;
            case SpriteShape::Square:
            case SpriteShape::Text:
                spriteQuad(SpriteMode::Plain, atlas_.disc, s.model, s.color);
                break;
            }
            continue;
        }
        // Render at about the size it covers on screen, in steps so a growing label does not
        // make a new texture every frame.
        float screenPx = glm::length(glm::vec3(s.model[1])) * pxPerUnit;
        float em = screenPx / text_.lineHeightRatio(s.font);
        int step = em < 48 ? 4 : em < 128 ? 8 : 16;
        int px =
            std::clamp(static_cast<int>(std::lround(em / static_cast<float>(step))) * step, 8, 256);
        const TextTexture* t = text_.get(s.text, s.font, px);
        if (!t) continue;
        glBindTexture(GL_TEXTURE_2D, t->texture);
        atlasBound = false;
        glm::vec2 scale(static_cast<float>(t->width) / static_cast<float>(t->height), 1.0f);
        glm::mat4 shadow = s.model;
        shadow[3] += s.model[1] * -0.05f + s.model[0] * 0.03f;
        spriteQuad(SpriteMode::TextShadow, flipped, shadow, glm::vec4(0, 0, 0, 0.5f * s.color.w),
                   0.0f, 1.0f, scale);
        glUniform4f(sprites_[1].outline, 0, 0, 0, 0); // the text's shadow made it the one in use
        spriteQuad(SpriteMode::Text, flipped, s.model, s.color, 0.0f, 1.0f, scale);
    }
    glDepthMask(GL_TRUE);
}
void GlRenderer::drawTrail(const TrailDraw& trail) {
    const auto& pts = trail.points;
    size_t n = pts.size();
    if (n < 2 || trail.width <= 0.0f || trail.color.w <= 0.0f) return;
    auto lifeAt = [&](size_t i) { return i < trail.life.size() ? trail.life[i] : 1.0f; };

    // Smooth the sampled points with a Catmull-Rom spline.
    constexpr int sub = 4;
    struct Sample {
        glm::vec3 p;
        float life;
    };
    std::vector<Sample> samples;
    samples.reserve((n - 1) * sub + 1);
    for (size_t i = 0; i + 1 < n; ++i) {
        glm::vec3 p0 = pts[i > 0 ? i - 1 : i], p1 = pts[i], p2 = pts[i + 1],
                  p3 = pts[i + 2 < n ? i + 2 : i + 1];
        for (int k = 0; k < sub; ++k) {
            float t = static_cast<float>(k) / sub, t2 = t * t, t3 = t2 * t;
            glm::vec3 p = 0.5f * ((2.0f * p1) + (-p0 + p2) * t +
                                  (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t2 +
                                  (-p0 + 3.0f * p1 - 3.0f * p2 + p3) * t3);
            samples.push_back({p, lifeAt(i) + (lifeAt(i + 1) - lifeAt(i)) * t});
        }
    }
    samples.push_back({pts[n - 1], lifeAt(n - 1)});

    // A strip facing the camera (the view is along z, so "across" lies in the x-y plane);
    // the glow extends past the nominal width, which the core roughly fills.
    trailVertices_.clear();
    size_t m = samples.size();
    glm::vec2 lastDir(1.0f, 0.0f);
    auto dirAt = [&](size_t i) {
        glm::vec3 a = samples[i > 0 ? i - 1 : i].p, b = samples[i + 1 < m ? i + 1 : i].p;
        glm::vec2 d(b.x - a.x, b.y - a.y);
        float len = glm::length(d);
        if (len > 1e-6f) lastDir = d / len;
        return lastDir;
    };
    glm::vec3 prevL{}, prevR{};
    float prevAlpha = 0.0f;
    glm::vec2 headDir(1.0f, 0.0f);
    float headHalf = 0.0f;
    for (size_t i = 0; i < m; ++i) {
        float along = static_cast<float>(i) / static_cast<float>(m - 1);
        float half = 0.5f * trail.width * 1.7f * std::pow(along, 0.8f);
        glm::vec2 dir = dirAt(i);
        glm::vec3 across(-dir.y * half, dir.x * half, 0.0f);
        glm::vec3 l = samples[i].p + across, r = samples[i].p - across;
        float alpha = std::clamp(samples[i].life, 0.0f, 1.0f);
        if (i > 0) {
            trailVertices_.push_back({prevL, {0, 1}, prevAlpha});
            trailVertices_.push_back({prevR, {0, -1}, prevAlpha});
            trailVertices_.push_back({l, {0, 1}, alpha});
            trailVertices_.push_back({prevR, {0, -1}, prevAlpha});
            trailVertices_.push_back({r, {0, -1}, alpha});
            trailVertices_.push_back({l, {0, 1}, alpha});
        }
        prevL = l;
        prevR = r;
        prevAlpha = alpha;
        headDir = dir;
        headHalf = half;
    }
    // A round cap past the newest point.
    glm::vec3 ahead(headDir.x * headHalf, headDir.y * headHalf, 0.0f);
    glm::vec3 l2 = prevL + ahead, r2 = prevR + ahead;
    trailVertices_.push_back({prevL, {0, 1}, prevAlpha});
    trailVertices_.push_back({prevR, {0, -1}, prevAlpha});
    trailVertices_.push_back({l2, {1, 1}, prevAlpha});
    trailVertices_.push_back({prevR, {0, -1}, prevAlpha});
    trailVertices_.push_back({r2, {1, -1}, prevAlpha});
    trailVertices_.push_back({l2, {1, 1}, prevAlpha});

    glUniform4fv(trail_.color, 1, glm::value_ptr(trail.color));
    glBindVertexArray(trailVao_);
    glBindBuffer(GL_ARRAY_BUFFER, trailVbo_);
    glBufferData(GL_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(trailVertices_.size() * sizeof(TrailVertex)),
                 trailVertices_.data(), GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(trailVertices_.size()));
}

bool GlRenderer::useUi(UiKind kind) {
    const bool box = kind == UiKind::Box;
    const UiPass pass = box ? UiPass::Boxes : UiPass::Icons;
    if (uiPass_ == pass) return true;
    if (!ready(box ? Program::UiBox : Program::UiIcon)) return false;
    uiPass_ = pass;
    const UiProgram& u = ui_[static_cast<size_t>(kind)];
    glUseProgram(u.id);
    useWash(box ? Program::UiBox : Program::UiIcon, u.id);
    glUniform2f(u.screen, static_cast<float>(width_), static_cast<float>(height_));
    glUniform2f(u.icon, iconCellSpan, iconDistanceRange);
    glUniform1i(u.tex, 0);
    glBindTexture(GL_TEXTURE_2D, atlasTexture_);
    glBindVertexArray(quadVao_);
    return true;
}

void GlRenderer::uiQuad(UiKind kind, glm::vec2 center, glm::vec2 size, glm::vec2 quad,
                        float rotation, const glm::vec4& color, const glm::vec4& outline,
                        float shadow) {
    const UiProgram& u = ui_[static_cast<size_t>(kind)];
    glUniform1i(u.kind, static_cast<int>(kind));
    glUniform2f(u.center, center.x, center.y);
    glUniform2f(u.size, size.x, size.y);
    glUniform2f(u.quad, quad.x, quad.y);
    glUniform1f(u.rotation, rotation);
    glUniform4fv(u.color, 1, glm::value_ptr(color));
    glUniform4fv(u.outline, 1, glm::value_ptr(outline));
    glUniform1f(u.shadow, shadow);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

void GlRenderer::uiBox(glm::vec2 center, glm::vec2 size, float radius, float rotation,
                       const glm::vec4& color, const glm::vec4& outline, float shadow) {
    if (!useUi(UiKind::Box)) return;
    // Room round the box for what the shader draws outside it: the antialiased edge, and the
    // shadow's halo as far as it reaches (see uiFragmentShader).
    const float s = std::min(size.x, size.y);
    const float pad =
        shadow > 0.0f ? std::ceil(std::max(3.0f, 0.09f * s) + 0.03f * s) + 1.0f : 2.0f;
    const UiProgram& u = ui_[static_cast<size_t>(UiKind::Box)];
    glUniform1f(u.radius, std::min(radius, 0.5f * s));
    glUniform4f(u.accent, 0, 0, 0, 0);
    uiQuad(UiKind::Box, center, size, size + 2.0f * pad, rotation, color, outline, shadow);
}

void GlRenderer::uiIcon(IconPicture icon, glm::vec2 center, glm::vec2 size, float rotation,
                        const glm::vec4& color, const glm::vec4& outline, float shadow,
                        const glm::vec4& accent) {
    if (!useUi(UiKind::Icon)) return;
    const AtlasCell& cell = atlas_.icons[static_cast<int>(icon)];
    float s = std::min(size.x, size.y);
    const UiProgram& u = ui_[static_cast<size_t>(UiKind::Icon)];
    glUniform4f(u.cell, cell.x, cell.y, cell.w, cell.h);
    glUniform4fv(u.accent, 1, glm::value_ptr(accent));
    uiQuad(UiKind::Icon, center, size, glm::vec2(s * iconCellSpan), rotation, color, outline,
           shadow);
}

// UI text is one quad of the text program in pixel space, its drop shadow included.
void GlRenderer::uiTextQuad(const TextTexture& t, glm::vec2 center, float rotation,
                            const glm::vec4& color, const glm::vec4& outline, float shadow) {
    if (t.inkX1 <= t.inkX0 || t.inkY1 <= t.inkY0) return; // nothing to see
    if (uiPass_ != UiPass::Text) {
        if (!ready(Program::Text)) return;
        uiPass_ = UiPass::Text;
        glUseProgram(uiText_.id);
        useWash(Program::Text, uiText_.id);
        glUniform2f(uiText_.screen, static_cast<float>(width_), static_cast<float>(height_));
        glUniform1i(uiText_.tex, 0);
        glBindVertexArray(quadVao_);
    }
    glm::vec2 size(static_cast<float>(t.width), static_cast<float>(t.height));
    if (rotation == 0.0f) {
        // Whole texels on whole pixels keep small text sharp.
        center = glm::floor(center - 0.5f * size + 0.5f) + 0.5f * size;
    }
    // A whole number of pixels, so the shadow's texels land on whole pixels too.
    float drop = shadow > 0.0f ? std::max(1.0f, std::round(0.04f * size.y)) : 0.0f;
    glBindTexture(GL_TEXTURE_2D, t.texture);
    glUniform2f(uiText_.center, center.x, center.y);
    glUniform2f(uiText_.size, size.x, size.y);
    glUniform4f(uiText_.ink, static_cast<float>(t.inkX0), static_cast<float>(t.inkY0),
                static_cast<float>(t.inkX1), static_cast<float>(t.inkY1));
    glUniform1f(uiText_.drop, drop);
    glUniform1f(uiText_.rotation, rotation);
    glUniform4fv(uiText_.color, 1, glm::value_ptr(color));
    glUniform4fv(uiText_.outline, 1, glm::value_ptr(outline));
    glUniform1f(uiText_.shadow, shadow);
    // Upright text lies texel on pixel: the nearest texel is the filtered one, at a quarter of
    // the fetches.
    if (rotation == 0.0f) glBindSampler(0, nearest_);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    if (rotation == 0.0f) glBindSampler(0, 0);
}

void GlRenderer::drawUi(const UiDraw& item) {
    if (item.color.w <= 0.0f && item.outline.w <= 0.0f) return;
    if (item.shape == UiShape::Text) {
        drawUiText(item);
        return;
    }
    float s = std::min(item.size.x, item.size.y);
    if (s <= 0.0f) return;
    float buttonShadow = item.color.w > 0.9f ? 0.35f * item.color.w : 0.0f;
    float iconShadow = 0.35f * item.color.w;
    switch (item.shape) {
    case UiShape::Rect:
        uiBox(item.center, item.size, 0.0f, item.rotation, item.color, item.outline, 0.0f);
        break;
    case UiShape::RoundRect:
        uiBox(item.center, item.size, 0.2f * s, item.rotation, item.color, item.outline,
              buttonShadow);
        break;
    case UiShape::Circle:
        uiBox(item.center, glm::vec2(s), 0.5f * s, item.rotation, item.color, item.outline,
              buttonShadow);
        break;
    case UiShape::PauseIcon:
    case UiShape::LifeIcon:
    case UiShape::HomeIcon:
    case UiShape::RetryIcon:
    case UiShape::PlayIcon: {
        static constexpr IconPicture pictures[] = {IconPicture::Pause, IconPicture::Life,
                                                   IconPicture::Home, IconPicture::Retry,
                                                   IconPicture::Play};
        int k = static_cast<int>(item.shape) - static_cast<int>(UiShape::PauseIcon);
        uiIcon(pictures[k], item.center, item.size, item.rotation, item.color, item.outline,
               iconShadow);
        break;
    }
    case UiShape::BestBadge: {
        glm::vec4 ribbon(glm::vec3(item.color) * glm::vec3(0.95f, 0.45f, 0.35f), 1.0f);
        uiIcon(IconPicture::Badge, item.center, item.size, item.rotation, item.color, item.outline,
               iconShadow, ribbon);
        UiDraw label;
        label.shape = UiShape::Text;
        label.text = item.text.empty() ? "BEST" : item.text;
        label.font = FontFace::Title;
        label.fontPx = 0.2f * s;
        float c = std::cos(item.rotation), sn = std::sin(item.rotation);
        label.center = item.center + glm::vec2(-sn, c) * (0.1f * s);
        label.rotation = item.rotation;
        label.color = glm::vec4(1.0f, 1.0f, 1.0f, item.color.w);
        label.outline = glm::vec4(0.45f, 0.2f, 0.02f, item.color.w);
        label.size = glm::vec2(0.62f * s, 0.3f * s);
        drawUiText(label);
        break;
    }
    case UiShape::Text:
        break;
    }
}

void GlRenderer::drawUiText(const UiDraw& item) {
    const TextRequest r = uiTextRequest(item);
    const TextTexture* t = text_.get(r.text, r.face, r.px, r.outlinePx, r.wrapPx);
    if (!t) return;
    float w = static_cast<float>(t->width);
    float dx = 0.0f;
    if (item.align == Align::Left) dx = -0.5f * item.size.x + 0.5f * w;
    if (item.align == Align::Right) dx = 0.5f * item.size.x - 0.5f * w;
    glm::vec2 center =
        item.center + glm::vec2(std::cos(item.rotation), std::sin(item.rotation)) * dx;
    uiTextQuad(*t, center, item.rotation, item.color, item.outline, 0.4f * item.color.w);
}

const TextTexture* GlRenderer::fitText(const std::string& text, FontFace face, int px,
                                       float maxWidth, int outlinePx, int wrapPx) {
    const TextTexture* t = text_.get(text, face, px, outlinePx, wrapPx);
    if (t && static_cast<float>(t->width) > maxWidth && maxWidth > 0) {
        int smaller =
            static_cast<int>(static_cast<float>(px) * maxWidth / static_cast<float>(t->width));
        t = text_.get(text, face, std::max(smaller, 6), outlinePx, wrapPx);
    }
    return t;
}

void GlRenderer::drawAds(const RenderFrame& frame) {
    const AdDraw& ads = frame.ads;
    if (!ads.banner && !ads.interstitial) return;
    const glm::vec4 gold(1.0f, 0.78f, 0.25f, 1.0f), ink(0.2f, 0.1f, 0.25f, 1.0f), none(0.0f);
    auto label = [&](const TextTexture* t, glm::vec2 center, const glm::vec4& color,
                     const glm::vec4& outline) {
        if (t) uiTextQuad(*t, center, 0.0f, color, outline, 0.0f);
    };
    if (ads.banner) {
        PixelRect r = bannerRect(frame.width, frame.height);
        glm::vec2 c(r.x + 0.5f * r.w, r.y + 0.5f * r.h), size(r.w, r.h);
        uiBox(c, size, 0.2f * r.h, 0.0f, glm::vec4(0.16f, 0.09f, 0.24f, 0.97f), gold, 0.4f);
        glm::vec2 tag(r.x + 0.46f * r.h, c.y), tagSize = glm::vec2(0.6f, 0.38f) * r.h;
        uiBox(tag, tagSize, 0.2f * tagSize.y, 0.0f, gold, none, 0.0f);
        label(text_.get("AD", FontFace::Number, std::max(6, static_cast<int>(0.24f * r.h))), tag,
              ink, none);
        float left = tag.x + 0.4f * r.h, right = r.x + r.w - 0.25f * r.h;
        int px = std::max(6, static_cast<int>(0.44f * r.h));
        label(fitText(ads.bannerText, FontFace::Title, px, right - left, 0),
              glm::vec2(0.5f * (left + right), c.y), glm::vec4(1.0f, 0.95f, 0.85f, 1.0f), none);
    }
    if (ads.interstitial) drawInterstitial(frame);
}

// The house ad as a full-screen picture: the board, a title, the game's fruit turning, the
// promoted line, a call to action and, once the ad's delay is over, the close button.
void GlRenderer::drawInterstitial(const RenderFrame& frame) {
    const AdDraw& ads = frame.ads;
    const glm::vec4 gold(1.0f, 0.78f, 0.25f, 1.0f), ink(0.2f, 0.1f, 0.25f, 1.0f), none(0.0f);
    auto w = static_cast<float>(frame.width), h = static_cast<float>(frame.height);
    const float u = std::min(w / 1280.0f, h / 800.0f);
    const glm::vec2 mid(0.5f * w, 0.5f * h);
    const float t = ads.interstitialSeconds;

    drawBoard(frame);
    glEnable(GL_BLEND);
    uiPass_ = UiPass::None;
    uiBox(mid, glm::vec2(w, h), 0.0f, 0.0f, glm::vec4(0.10f, 0.04f, 0.14f, 0.55f), none, 0.0f);
    // A warm glow behind the fruit.
    uiBox(mid + glm::vec2(0.0f, 40.0f * u), glm::vec2(980.0f, 300.0f) * u, 150.0f * u, 0.0f,
          glm::vec4(0.55f, 0.28f, 0.10f, 0.45f), none, 0.0f);

    // Four fruit in a row, bobbing and turning, drawn with the game's own meshes.
    RenderFrame art;
    art.cameraPosition = frame.cameraPosition;
    const float pxPerUnit = h / (2.0f * halfHeight_);
    constexpr FruitKind kinds[] = {FruitKind::Watermelon, FruitKind::Orange, FruitKind::Pineapple,
                                   FruitKind::Apple};
    for (int i = 0; i < 4; ++i) {
        float fi = static_cast<float>(i);
        glm::vec2 px = mid + glm::vec2((fi - 1.5f) * 230.0f * u,
                                       40.0f * u + 14.0f * u * std::sin(2.2f * t + fi * 1.7f));
        glm::vec3 at(frame.cameraPosition.x + (px.x - mid.x) / pxPerUnit,
                     frame.cameraPosition.y + (px.y - mid.y) / pxPerUnit, 30.0f);
        float size = 170.0f * u / pxPerUnit;
        glm::mat4 m = glm::translate(glm::mat4(1.0f), at);
        m = glm::rotate(m, 0.6f * t + fi, glm::normalize(glm::vec3(0.3f, 1.0f, 0.2f)));
        m = glm::scale(m, glm::vec3(size));
        art.meshes.push_back({{MeshShape::Fruit, kinds[i]}, m, glm::vec4(1.0f), glm::vec4(0.0f)});
    }
    glClear(GL_DEPTH_BUFFER_BIT);
    drawMeshes(art);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    uiPass_ = UiPass::None;

    auto label = [&](const TextTexture* tex, glm::vec2 center, const glm::vec4& color,
                     const glm::vec4& outline) {
        if (tex) uiTextQuad(*tex, center, 0.0f, color, outline, 0.4f);
    };
    // The "AD" tag at the top left.
    glm::vec2 tagSize = glm::vec2(78.0f, 40.0f) * u;
    glm::vec2 tag(28.0f * u + 0.5f * tagSize.x, h - 28.0f * u - 0.5f * tagSize.y);
    uiBox(tag, tagSize, 0.2f * tagSize.y, 0.0f, gold, none, 0.0f);
    label(text_.get("AD", FontFace::Number, std::max(6, static_cast<int>(24.0f * u))), tag, ink,
          none);

    // The title and the line it promotes.
    int titlePx = std::max(10, static_cast<int>(150.0f * u));
    label(fitText("Mervola", FontFace::Title, titlePx, 1100.0f * u, std::max(1, titlePx / 14)),
          mid + glm::vec2(0.0f, 255.0f * u), glm::vec4(1.0f, 0.86f, 0.32f, 1.0f),
          glm::vec4(0.35f, 0.1f, 0.05f, 1.0f));
    int linePx = std::max(8, static_cast<int>(54.0f * u));
    label(fitText(ads.interstitialText, FontFace::Title, linePx, 1150.0f * u,
                  std::max(1, linePx / 14)),
          mid + glm::vec2(0.0f, -135.0f * u), glm::vec4(1.0f, 0.96f, 0.88f, 1.0f),
          glm::vec4(0.2f, 0.08f, 0.05f, 1.0f));

    // The call to action, breathing gently.
    PixelRect a = interstitialActionRect(frame.width, frame.height);
    glm::vec2 ac(a.x + 0.5f * a.w, a.y + 0.5f * a.h);
    float breath = 1.0f + 0.03f * std::sin(4.0f * t);
    glm::vec2 asz = glm::vec2(a.w, a.h) * breath;
    uiBox(ac, asz, 0.3f * asz.y, 0.0f, glm::vec4(0.30f, 0.62f, 0.22f, 1.0f),
          glm::vec4(0.12f, 0.05f, 0.02f, 1.0f), 0.35f);
    glm::vec2 icon(ac.x - 0.5f * asz.x + 0.55f * asz.y, ac.y);
    uiIcon(IconPicture::Play, icon, glm::vec2(0.5f * asz.y), 0.0f, glm::vec4(1.0f), none, 0.3f);
    int ctaPx = std::max(8, static_cast<int>(0.44f * asz.y));
    label(fitText("Play now", FontFace::Title, ctaPx, asz.x - 1.4f * asz.y, 1),
          glm::vec2(ac.x + 0.25f * asz.y, ac.y), glm::vec4(1.0f),
          glm::vec4(0.12f, 0.05f, 0.02f, 1.0f));

    // The close button, only once it can be used; a faint ring holds its place until then.
    PixelRect r = interstitialCloseRect(frame.width, frame.height);
    glm::vec2 c(r.x + 0.5f * r.w, r.y + 0.5f * r.h), size(r.w, r.h);
    float s = std::min(r.w, r.h);
    if (ads.interstitialClosable) {
        uiBox(c, glm::vec2(s), 0.5f * s, 0.0f, glm::vec4(0.96f, 0.94f, 0.98f, 1.0f), none, 0.4f);
        uiIcon(IconPicture::Close, c, size, 0.0f, ink, none, 0.0f);
    } else {
        uiBox(c, glm::vec2(s), 0.5f * s, 0.0f, glm::vec4(0.96f, 0.94f, 0.98f, 0.18f), none, 0.0f);
    }
}

bool GlRenderer::readPixels(int width, int height, std::vector<uint8_t>& rgba) {
    if (width <= 0 || height <= 0) return false;
    std::vector<uint8_t> raw(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    if (glGetError() != GL_NO_ERROR) return false;
    size_t row = static_cast<size_t>(width) * 4;
    rgba.resize(raw.size());
    for (int y = 0; y < height; ++y)
        std::copy_n(raw.data() + static_cast<size_t>(height - 1 - y) * row, row,
                    rgba.data() + static_cast<size_t>(y) * row);
    return true;
}

} // namespace

std::unique_ptr<Renderer> makeGlRenderer(const RendererDesc& desc, std::string& error) {
    auto renderer = std::make_unique<GlRenderer>();
    if (!renderer->init(desc, error)) return nullptr;
    return renderer;
}

std::unique_ptr<Renderer> makeGlRenderer(std::string& error) {
    return makeGlRenderer(RendererDesc{}, error);
}

PreparedText prepareText(const RenderFrame& frame, const RendererDesc& desc) {
    // A handful of threads: a menu's dozen strings take a few milliseconds each.
    constexpr int threads = 4;
    std::vector<TextRequest> requests;
    for (const UiDraw& item : frame.ui)
        if (item.shape == UiShape::Text && !item.text.empty())
            requests.push_back(uiTextRequest(item));
    return {TextCache::renderAhead(desc.titleFont, desc.numberFont, requests, threads)};
}

void adoptText(Renderer& renderer, const PreparedText& text) {
    if (auto* gl = dynamic_cast<GlRenderer*>(&renderer)) gl->adopt(text);
}

} // namespace mv
