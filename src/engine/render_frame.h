#pragma once
// What one rendered frame shows, gathered from the scene by the engine layer and handed to the
// renderer. World-space items use the orthographic main camera; UI items are already in pixels
// (origin bottom-left), in draw order.

#include <cstdint>
#include <glm/glm.hpp>
#include <string>
#include <vector>

namespace mv {

enum class FruitKind : uint8_t {
    Apple,
    Orange,
    Watermelon,
    Lemon,
    Peach,
    Pear,
    Coconut,
    Kiwi,
    Plum,
    Pineapple,
    Banana, // bonus fruit body (double score, freeze, frenzy): glow colour comes from MeshDraw
    Count
};

enum class MeshShape : uint8_t {
    Fruit,     // whole fruit of `fruit`
    FruitHalf, // one cut half of `fruit`: flat flesh-coloured face; side 0 = right half, 1 = left
    Bomb,      // dark sphere with fuse; the spark is drawn by the renderer
    BombMinus, // timed-mode bomb with a "-10" mark
};

struct MeshKey {
    MeshShape shape = MeshShape::Fruit;
    FruitKind fruit = FruitKind::Apple;
    uint8_t side = 0;
    bool operator==(const MeshKey&) const = default;
};

struct MeshDraw {
    MeshKey mesh;
    glm::mat4 model{1.0f}; // world transform (unit-size mesh: radius about 0.5 before scale)
    glm::vec4 tint{1.0f};  // multiplies the mesh's own colours; alpha fades it
    glm::vec4 glow{0.0f};  // outline glow colour (bonus fruit); alpha 0 = none
};

enum class SpriteShape : uint8_t {
    Disc,     // soft round blob (juice drop)
    Stain,    // irregular flat splat on the board
    Star,     // five-pointed star
    Cross,    // an X (missed fruit marker)
    Burst,    // radial rays (explosion, power burst)
    Ring,     // expanding ring
    Smoke,    // soft lumpy puff (a blast's smoke)
    Confetti, // scattered small squares (cheers)
    Square,   // plain quad (flashes, overlays)
    Text,     // `text` in `font`
};

enum class FontFace : uint8_t { Title, Number }; // Leckerli One, DejaVu Sans Bold

struct SpriteDraw {
    SpriteShape shape = SpriteShape::Disc;
    glm::mat4 model{1.0f}; // world transform of a unit quad centred on the origin
    glm::vec4 color{1.0f};
    std::string text; // SpriteShape::Text
    FontFace font = FontFace::Title;
    uint32_t seed = 0; // varies the look of Stain, Burst, Confetti
};

struct TrailDraw {
    std::vector<glm::vec3> points; // world points, oldest first
    std::vector<float> life;       // per point, 1 = just added, 0 = about to drop
    float width = 0.3f;            // world units at the newest point; tapers to 0 at the oldest
    glm::vec4 color{1.0f};
};

enum class UiShape : uint8_t {
    Rect,
    RoundRect,
    Circle,
    Text,
    PauseIcon, // two bars
    LifeIcon,  // an X as a life marker; color tells lost (red) or kept (outline)
    HomeIcon,
    RetryIcon,
    PlayIcon,
    BestBadge, // ribbon/star badge
};

enum class Align : uint8_t { Left, Center, Right };

struct UiDraw {
    UiShape shape = UiShape::Rect;
    glm::vec2 center{0.0f}; // pixels
    glm::vec2 size{0.0f};   // pixels
    float rotation = 0.0f;  // radians
    glm::vec4 color{1.0f};
    std::string text;
    FontFace font = FontFace::Title;
    float fontPx = 32.0f;
    Align align = Align::Center;
    glm::vec4 outline{0.0f}; // text outline / shape border; alpha 0 = none
};

// The local ad SDK's views, drawn over everything.
struct AdDraw {
    bool banner = false; // 320 x 50 units at the top centre
    std::string bannerText;
    bool interstitial = false; // full screen, with a close button at the top right
    std::string interstitialText;
    bool interstitialClosable = false; // the close button shows once the ad's delay is over
    float interstitialSeconds = 0.0f;  // how long it has been up (its art moves)
};

struct RenderFrame {
    int width = 1280, height = 720; // pixels
    glm::vec3 cameraPosition{0.0f, 0.0f, -10.0f};
    float orthoHalfHeight = 5.0f;
    float nearPlane = 0.01f, farPlane = 200.0f;
    bool board = true; // the wooden board background
    std::vector<MeshDraw> meshes;
    std::vector<SpriteDraw> sprites; // drawn after meshes, back to front by the renderer
    std::vector<TrailDraw> trails;
    std::vector<UiDraw> ui;
    AdDraw ads;
};

// The interstitial's close button, in pixels (origin bottom-left), for a window of w x h.
// The app routes a click inside it to InterstitialAd::close().
struct PixelRect {
    float x, y, w, h;
    bool contains(float px, float py) const {
        return px >= x && px <= x + w && py >= y && py <= y + h;
    }
};
PixelRect interstitialCloseRect(int width, int height);
// The interstitial's call-to-action button ("Play now"): it takes the player back to the game.
PixelRect interstitialActionRect(int width, int height);
PixelRect bannerRect(int width, int height);

} // namespace mv
