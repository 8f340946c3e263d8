#pragma once
// Strings rendered by SDL2_ttf into two-channel textures (red = glyph coverage, green = outline
// coverage), kept in a small least-recently-used cache keyed by string, face, size and outline.

#include "engine/render_frame.h"

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace mv {

struct TextTexture {
    uint32_t texture = 0; // GL_RG8, top row first
    int width = 0, height = 0;
    // The texels with any coverage, [x0, x1) x [y0, y1) from the top left: a quad over them
    // alone draws the same string as one over the whole texture.
    int inkX0 = 0, inkY0 = 0, inkX1 = 0, inkY1 = 0;
};

// A string to render: what TextCache::get is asked for.
struct TextRequest {
    std::string text;
    FontFace face = FontFace::Title;
    int px = 0, outlinePx = 0, wrapPx = 0;
};

// A string rendered to coverage, red the glyphs and green the outline, top row first; not yet
// a texture, so made on any thread. Empty when the string cannot be rendered.
struct TextBitmap {
    std::string key; // the cache's key of its request
    int width = 0, height = 0;
    std::vector<uint8_t> rg;
};

std::string textKey(const TextRequest& request);

class TextCache {
  public:
    static constexpr size_t capacity = 96;

    TextCache();
    ~TextCache();
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    // Opens both faces once to check them; false with `error` naming the path that failed.
    bool open(const std::string& titlePath, const std::string& numberPath, std::string& error);

    // The cached texture of `text` at `px` pixels (the em size), with an outline `outlinePx`
    // wide (0 = none). Lines break at '\n' and, when `wrapPx` > 0, at that width. Null for an
    // empty or unrenderable string. The pointer stays valid until the next call.
    const TextTexture* get(const std::string& text, FontFace face, int px, int outlinePx = 0,
                           int wrapPx = 0);

    // Rendered once, outside the cache; the caller deletes the texture.
    TextTexture render(const std::string& text, FontFace face, int px, int outlinePx = 0,
                       int wrapPx = 0);

    // Texture height over em size for the face, to size text to a given height.
    float lineHeightRatio(FontFace face) const;

    // Renders `requests` on up to `threads` threads, each with fonts of its own; any thread,
    // no GL context needed. What adopt() takes.
    static std::vector<TextBitmap> renderAhead(const std::string& titlePath,
                                               const std::string& numberPath,
                                               const std::vector<TextRequest>& requests,
                                               int threads);
    // Makes textures of strings rendered ahead and caches them, as if get() had rendered them.
    void adopt(const std::vector<TextBitmap>& bitmaps);

    struct Fonts;

  private:
    struct Entry {
        std::string key;
        TextTexture texture;
    };
    void insert(const std::string& key, const TextTexture& texture);

    std::unique_ptr<Fonts> fonts_;
    std::list<Entry> lru_; // most recent first
    std::unordered_map<std::string, std::list<Entry>::iterator> index_;
};

} // namespace mv
