#include "backends/gl/gl_text.h"

#include "backends/gl/gl_api.h"
#include "engine/threads.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>
#include <algorithm>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>
#include <tuple>
#include <vector>

namespace mv {

namespace {

// SDL_ttf's start and stop and FreeType's making and dropping of faces and strokers share one
// FreeType library, which is not to be used from two threads at once for those; drawing with
// fonts of one's own is. Text is rendered on worker threads at start-up (prepareText).
std::mutex& ttfMutex() {
    static std::mutex m;
    return m;
}

// The bytes of a font file, read once for the whole process and kept: every font opened from
// it reads memory, not the file. FreeType reads a face's glyphs from its stream as they are
// drawn, which, from a file, is a system call for each; in the browser a worker thread's calls
// to the file system are each handed to the page's thread and waited for. Empty when the file
// cannot be read.
const std::vector<uint8_t>& fontBytes(const std::string& path) {
    static std::mutex m;
    static std::map<std::string, std::vector<uint8_t>> files;
    std::lock_guard lock(m);
    auto [it, added] = files.try_emplace(path);
    if (added) {
        if (SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rb")) {
            const Sint64 size = SDL_RWsize(rw);
            if (size > 0) {
                it->second.resize(static_cast<size_t>(size));
                if (SDL_RWread(rw, it->second.data(), 1, it->second.size()) != it->second.size())
                    it->second.clear();
            }
            SDL_RWclose(rw);
        }
        if (it->second.empty()) { // not kept: a later look may find it
            files.erase(it);
            static const std::vector<uint8_t> none;
            return none;
        }
    }
    return it->second;
}

} // namespace

// Open TTF fonts per (face, em size, outline): SDL_ttf flushes a font's glyph cache whenever
// its outline changes, so outlined and plain text keep fonts of their own. One thread's.
struct TextCache::Fonts {
    static constexpr size_t maxOpen = 32;

    std::string paths[2];
    float ratio[2] = {1.2f, 1.2f};
    bool ttfStarted = false;
    std::map<std::tuple<int, int, int>, TTF_Font*> open;

    Fonts() = default;
    Fonts(const Fonts&) = delete;
    Fonts& operator=(const Fonts&) = delete;
    ~Fonts() {
        closeAll();
        std::lock_guard lock(ttfMutex());
        if (ttfStarted) TTF_Quit();
    }

    bool start() {
        std::lock_guard lock(ttfMutex());
        ttfStarted = TTF_Init() == 0;
        return ttfStarted;
    }

    void closeAll() {
        std::lock_guard lock(ttfMutex());
        for (auto& [key, font] : open)
            TTF_CloseFont(font);
        open.clear();
    }

    TTF_Font* font(FontFace face, int px, int outline) {
        int f = face == FontFace::Title ? 0 : 1;
        auto key = std::make_tuple(f, px, outline);
        if (auto it = open.find(key); it != open.end()) return it->second;
        if (open.size() >= maxOpen) closeAll();
        std::lock_guard lock(ttfMutex());
        const std::vector<uint8_t>& bytes = fontBytes(paths[f]);
        TTF_Font* font =
            bytes.empty()
                ? TTF_OpenFont(paths[f].c_str(), px) // names the file in its error
                : TTF_OpenFontRW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())),
                                 1, px);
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
    if (!fonts_->start()) {
        error = std::string("cannot start SDL_ttf: ") + TTF_GetError();
        fonts_.reset();
        return false;
    }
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

namespace {

// The coverage of `text` (red: glyph, green: outline), rendered with `fonts`; empty when it
// cannot be rendered.
TextBitmap rasterize(TextCache::Fonts& fonts, const std::string& text, FontFace face, int px,
                     int outlinePx, int wrapPx) {
    TextBitmap b;
    if (text.empty()) return b;
    px = std::clamp(px, 4, 512);
    outlinePx = std::clamp(outlinePx, 0, px / 2);
    bool multiline = wrapPx > 0 || text.find('\n') != std::string::npos;
    auto draw = [&](int outline) -> SDL_Surface* {
        TTF_Font* font = fonts.font(face, px, outline);
        if (!font) return nullptr;
        SDL_Color white{255, 255, 255, 255};
        SDL_Surface* s =
            multiline ? TTF_RenderUTF8_Blended_Wrapped(font, text.c_str(), white,
                                                       static_cast<Uint32>(std::max(wrapPx, 0)))
                      : TTF_RenderUTF8_Blended(font, text.c_str(), white);
        return toArgb(s);
    };
    SDL_Surface* fill = draw(0);
    if (!fill) return b;
    SDL_Surface* outline = outlinePx > 0 ? draw(outlinePx) : nullptr;
    int w = std::max(fill->w, outline ? outline->w : 0);
    int h = std::max(fill->h, outline ? outline->h : 0);
    b.width = w;
    b.height = h;
    b.rg.assign(static_cast<size_t>(w) * static_cast<size_t>(h) * 2, 0);
    auto blit = [&](SDL_Surface* s, int channel) {
        SDL_LockSurface(s);
        int ox = (w - s->w) / 2, oy = (h - s->h) / 2;
        for (int y = 0; y < s->h; ++y)
            for (int x = 0; x < s->w; ++x)
                b.rg[(static_cast<size_t>(y + oy) * static_cast<size_t>(w) +
                      static_cast<size_t>(x + ox)) *
                         2 +
                     static_cast<size_t>(channel)] = coverage(s, x, y);
        SDL_UnlockSurface(s);
    };
    blit(fill, 0);
    if (outline) blit(outline, 1);
    SDL_FreeSurface(fill);
    if (outline) SDL_FreeSurface(outline);
    return b;
}

TextTexture upload(const TextBitmap& b) {
    TextTexture t;
    if (b.rg.empty()) return t;
    t.width = b.width;
    t.height = b.height;
    t.inkX0 = b.width;
    t.inkY0 = b.height;
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x) {
            size_t i =
                (static_cast<size_t>(y) * static_cast<size_t>(b.width) + static_cast<size_t>(x)) *
                2;
            if (b.rg[i] == 0 && b.rg[i + 1] == 0) continue;
            t.inkX0 = std::min(t.inkX0, x);
            t.inkY0 = std::min(t.inkY0, y);
            t.inkX1 = std::max(t.inkX1, x + 1);
            t.inkY1 = std::max(t.inkY1, y + 1);
        }
    glGenTextures(1, &t.texture);
    glBindTexture(GL_TEXTURE_2D, t.texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // One level, said before it is given: otherwise the GL makes room for a whole mipmap chain
    // and moves the texture into a one-level one the first time it is drawn.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RG8, b.width, b.height, 0, GL_RG, GL_UNSIGNED_BYTE,
                 b.rg.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return t;
}

} // namespace

std::string textKey(const TextRequest& r) {
    return std::to_string(static_cast<int>(r.face)) + ':' + std::to_string(r.px) + ':' +
           std::to_string(r.outlinePx) + ':' + std::to_string(r.wrapPx) + ':' + r.text;
}

TextTexture TextCache::render(const std::string& text, FontFace face, int px, int outlinePx,
                              int wrapPx) {
    if (text.empty() || !fonts_) return {};
    return upload(rasterize(*fonts_, text, face, px, outlinePx, wrapPx));
}

std::vector<TextBitmap> TextCache::renderAhead(const std::string& titlePath,
                                               const std::string& numberPath,
                                               const std::vector<TextRequest>& requests,
                                               int threads) {
    std::vector<TextBitmap> out(requests.size());
    // Longest first, dealt out in turn: the threads finish at about the same time.
    std::vector<size_t> order(requests.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return requests[a].text.size() * static_cast<size_t>(requests[a].px) >
               requests[b].text.size() * static_cast<size_t>(requests[b].px);
    });
    const size_t n = kHasThreads ? std::clamp<size_t>(static_cast<size_t>(std::max(threads, 1)), 1,
                                                      std::max<size_t>(order.size(), 1))
                                 : 1;
    runOnWorkers(static_cast<unsigned>(n), [&](unsigned t) {
        Fonts fonts;
        if (!fonts.start()) return;
        fonts.paths[0] = titlePath;
        fonts.paths[1] = numberPath;
        for (size_t k = t; k < order.size(); k += n) {
            const TextRequest& r = requests[order[k]];
            out[order[k]] = rasterize(fonts, r.text, r.face, r.px, r.outlinePx, r.wrapPx);
            out[order[k]].key = textKey(r);
        }
    });
    return out;
}

void TextCache::adopt(const std::vector<TextBitmap>& bitmaps) {
    for (const TextBitmap& b : bitmaps) {
        if (b.rg.empty() || index_.count(b.key)) continue;
        insert(b.key, upload(b));
    }
}

void TextCache::insert(const std::string& key, const TextTexture& t) {
    lru_.push_front({key, t});
    index_[key] = lru_.begin();
    while (lru_.size() > capacity) {
        glDeleteTextures(1, &lru_.back().texture.texture);
        index_.erase(lru_.back().key);
        lru_.pop_back();
    }
}

const TextTexture* TextCache::get(const std::string& text, FontFace face, int px, int outlinePx,
                                  int wrapPx) {
    if (text.empty()) return nullptr;
    std::string key = textKey({text, face, px, outlinePx, wrapPx});
    if (auto it = index_.find(key); it != index_.end()) {
        lru_.splice(lru_.begin(), lru_, it->second);
        return &lru_.front().texture;
    }
    TextTexture t = render(text, face, px, outlinePx, wrapPx);
    if (!t.texture) return nullptr;
    insert(key, t);
    return &lru_.front().texture;
}

} // namespace mv
