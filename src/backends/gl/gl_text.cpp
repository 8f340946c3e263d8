#include "backends/gl/gl_text.h"

#include <GL/glcorearb.h>
#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>
#include <algorithm>
#include <map>
#include <tuple>
#include <vector>

namespace mv {

// Open TTF fonts per (face, em size, outline): SDL_ttf flushes a font's glyph cache whenever
// its outline changes, so outlined and plain text keep fonts of their own.
struct TextCache::Fonts {
    static constexpr size_t maxOpen = 32;

    std::string paths[2];
    float ratio[2] = {1.2f, 1.2f};
    bool ttfStarted = false;
    std::map<std::tuple<int, int, int>, TTF_Font*> open;

    ~Fonts() {
        closeAll();
        if (ttfStarted) TTF_Quit();
    }

    void closeAll() {
        for (auto& [key, font] : open)
            TTF_CloseFont(font);
        open.clear();
    }

    TTF_Font* font(FontFace face, int px, int outline) {
        int f = face == FontFace::Title ? 0 : 1;
        auto key = std::make_tuple(f, px, outline);
        if (auto it = open.find(key); it != open.end()) return it->second;
        if (open.size() >= maxOpen) closeAll();
        TTF_Font* font = TTF_OpenFont(paths[f].c_str(), px);
        if (!font) return nullptr;
        TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
        TTF_SetFontWrappedAlign(font, TTF_WRAPPED_ALIGN_CENTER);
        if (outline > 0) TTF_SetFontOutline(font, outline);
        open.emplace(key, font);
        return font;
    }
};

TextCache::TextCache() = default;

TextCache::~TextCache() {
    for (Entry& e : lru_)
        glDeleteTextures(1, &e.texture.texture);
}

bool TextCache::open(const std::string& titlePath, const std::string& numberPath,
                     std::string& error) {
    fonts_ = std::make_unique<Fonts>();
    if (TTF_Init() != 0) {
        error = std::string("cannot start SDL_ttf: ") + TTF_GetError();
        fonts_.reset();
        return false;
    }
    fonts_->ttfStarted = true;
    fonts_->paths[0] = titlePath;
    fonts_->paths[1] = numberPath;
    for (int f = 0; f < 2; ++f) {
        TTF_Font* font = fonts_->font(f == 0 ? FontFace::Title : FontFace::Number, 64, 0);
        if (!font) {
            error = "cannot open font " + fonts_->paths[f] + ": " + TTF_GetError();
            fonts_.reset();
            return false;
        }
        fonts_->ratio[f] = static_cast<float>(TTF_FontHeight(font)) / 64.0f;
    }
    return true;
}

float TextCache::lineHeightRatio(FontFace face) const {
    if (!fonts_) return 1.2f;
    return fonts_->ratio[face == FontFace::Title ? 0 : 1];
}

namespace {

// Glyph coverage of a surface rendered white on transparent.
SDL_Surface* toArgb(SDL_Surface* s) {
    if (!s || s->format->format == SDL_PIXELFORMAT_ARGB8888) return s;
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(s);
    return converted;
}

uint8_t coverage(const SDL_Surface* s, int x, int y) {
    const auto* row = static_cast<const uint8_t*>(s->pixels) + static_cast<ptrdiff_t>(y) * s->pitch;
    uint32_t argb = reinterpret_cast<const uint32_t*>(row)[x];
    return static_cast<uint8_t>(argb >> 24);
}

} // namespace

TextTexture TextCache::render(const std::string& text, FontFace face, int px, int outlinePx,
                              int wrapPx) {
    if (text.empty() || !fonts_) return {};
    px = std::clamp(px, 4, 512);
    outlinePx = std::clamp(outlinePx, 0, px / 2);
    bool multiline = wrapPx > 0 || text.find('\n') != std::string::npos;
    auto draw = [&](int outline) -> SDL_Surface* {
        TTF_Font* font = fonts_->font(face, px, outline);
        if (!font) return nullptr;
        SDL_Color white{255, 255, 255, 255};
        SDL_Surface* s =
            multiline ? TTF_RenderUTF8_Blended_Wrapped(font, text.c_str(), white,
                                                       static_cast<Uint32>(std::max(wrapPx, 0)))
                      : TTF_RenderUTF8_Blended(font, text.c_str(), white);
        return toArgb(s);
    };
    SDL_Surface* fill = draw(0);
    if (!fill) return {};
    SDL_Surface* outline = outlinePx > 0 ? draw(outlinePx) : nullptr;
    int w = std::max(fill->w, outline ? outline->w : 0);
    int h = std::max(fill->h, outline ? outline->h : 0);
    std::vector<uint8_t> rg(static_cast<size_t>(w) * static_cast<size_t>(h) * 2, 0);
    auto blit = [&](SDL_Surface* s, int channel) {
        SDL_LockSurface(s);
        int ox = (w - s->w) / 2, oy = (h - s->h) / 2;
        for (int y = 0; y < s->h; ++y)
            for (int x = 0; x < s->w; ++x)
                rg[(static_cast<size_t>(y + oy) * static_cast<size_t>(w) +
                    static_cast<size_t>(x + ox)) *
                       2 +
                   static_cast<size_t>(channel)] = coverage(s, x, y);
        SDL_UnlockSurface(s);
    };
    blit(fill, 0);
    if (outline) blit(outline, 1);
    SDL_FreeSurface(fill);
    if (outline) SDL_FreeSurface(outline);

    TextTexture t;
    t.width = w;
    t.height = h;
    glGenTextures(1, &t.texture);
    glBindTexture(GL_TEXTURE_2D, t.texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RG8, w, h, 0, GL_RG, GL_UNSIGNED_BYTE, rg.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return t;
}

const TextTexture* TextCache::get(const std::string& text, FontFace face, int px, int outlinePx,
                                  int wrapPx) {
    if (text.empty()) return nullptr;
    std::string key = std::to_string(static_cast<int>(face)) + ':' + std::to_string(px) + ':' +
                      std::to_string(outlinePx) + ':' + std::to_string(wrapPx) + ':' + text;
    if (auto it = index_.find(key); it != index_.end()) {
        lru_.splice(lru_.begin(), lru_, it->second);
        return &lru_.front().texture;
    }
    TextTexture t = render(text, face, px, outlinePx, wrapPx);
    if (!t.texture) return nullptr;
    lru_.push_front({key, t});
    index_[key] = lru_.begin();
    while (lru_.size() > capacity) {
        glDeleteTextures(1, &lru_.back().texture.texture);
        index_.erase(lru_.back().key);
        lru_.pop_back();
    }
    return &lru_.front().texture;
}

} // namespace mv
