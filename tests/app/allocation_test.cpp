// Twenty minutes of bot play in each mode, counted from the session's first frame: every
// allocation in a frame of play is the game's memory (engine/pool.h) growing to a new peak, and
// after the first games the peaks hardly move. Objects, components, their lists and names,
// Bullet's bodies, routines, timers, trigger events, removals, the blade's fan and the next
// game's scene all reuse room the game had before. Counted at the C heap itself (malloc and the
// rest of its family, which operator new, the pool and Bullet's allocator all end in), on this
// thread and only inside the game's frames; an allocation is the pool's growth when the pool's
// own count of the blocks it took from the heap moved on with it.
//
// MERVOLA_ALLOC_TRACE=1 prints the call stack of each allocation counted that is not the pool's
// growth, for addr2line.

// Not in sanitizer builds: their allocator must see every allocation itself.
#if !defined(__SANITIZE_ADDRESS__)

#include "app/Bot.h"
#include "app/Session.h"
#include "engine/camera.h"
#include "engine/pool.h"
#include "state/globalValue.h"
#include "state/modes.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <execinfo.h>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

// glibc's own allocator, under the names it keeps for programs that replace malloc.
extern "C" {
void* __libc_malloc(size_t size);
void __libc_free(void* p);
void* __libc_calloc(size_t n, size_t size);
void* __libc_realloc(void* p, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void* __libc_valloc(size_t size);
void* __libc_pvalloc(size_t size);
}

namespace {
thread_local bool gCounting = false;
thread_local bool gTracing = false; // inside the trace of one allocation
thread_local long gAllocations = 0;
thread_local long gGrowth = 0;            // of those, the pool taking a block from the heap
thread_local std::size_t gPoolBlocks = 0; // the pool's count at the last allocation
bool gTrace = false;

void counted() {
    if (!gCounting) return;
    ++gAllocations;
    // The pool counts a block before it asks the heap for it.
    if (const std::size_t blocks = mv::poolGrowth(); blocks != gPoolBlocks) {
        gPoolBlocks = blocks;
        ++gGrowth;
        return;
    }
    if (!gTrace || gTracing) return;
    gTracing = true;
    void* frames[24];
    const int n = backtrace(frames, 24);
    static const char kMark[] = "-- allocation in a counted frame\n";
    (void)!write(2, kMark, sizeof kMark - 1);
    backtrace_symbols_fd(frames, n, 2);
    gTracing = false;
}
} // namespace

// The whole family, so that a block is always freed by the allocator that made it.
extern "C" {
void* malloc(size_t size) {
    counted();
    return __libc_malloc(size);
}
void free(void* p) {
    __libc_free(p);
}
void* calloc(size_t n, size_t size) {
    counted();
    return __libc_calloc(n, size);
}
void* realloc(void* p, size_t size) {
    counted();
    return __libc_realloc(p, size);
}
void* reallocarray(void* p, size_t n, size_t size) {
    if (size != 0 && n > SIZE_MAX / size) {
        errno = ENOMEM;
        return nullptr;
    }
    return realloc(p, n * size);
}
void* memalign(size_t alignment, size_t size) {
    counted();
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(size_t alignment, size_t size) {
    counted();
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, size_t alignment, size_t size) {
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) return EINVAL;
    counted();
    void* p = __libc_memalign(alignment, size);
    if (!p) return ENOMEM;
    *out = p;
    return 0;
}
void* valloc(size_t size) {
    counted();
    return __libc_valloc(size);
}
void* pvalloc(size_t size) {
    counted();
    return __libc_pvalloc(size);
}
}

namespace {

// A sound output that keeps nothing: the recording backend the headless game uses by default
// logs every sound it is asked to play (that log is what the sound tests read), and that is a
// test instrument's cost, not the game's.
class QuietAudio final : public mv::AudioBackend {
  public:
    bool available() const override { return true; }
    mv::ClipHandle addClip(const mv::ClipData& /*clip*/) override { return clips_++; }
    mv::VoiceHandle play(mv::ClipHandle /*clip*/, float /*volume*/, bool /*loop*/) override {
        return voices_++;
    }
    void setVolume(mv::VoiceHandle /*voice*/, float /*volume*/) override {}
    void pause(mv::VoiceHandle /*voice*/) override {}
    void resume(mv::VoiceHandle /*voice*/) override {}
    void stop(mv::VoiceHandle /*voice*/) override {}
    void update(double /*realtime*/) override {}

  private:
    mv::ClipHandle clips_ = 0;
    mv::VoiceHandle voices_ = 0;
};

struct FrameCounts {
    long games = 0; // ended
    // Frames that neither end a game nor start one, their allocations, and of those the pool's
    // growth.
    long play = 0, playAllocations = 0, playGrowth = 0;
    // The frames from a game's end (its end screen, its score stored and reported) up to the one
    // that builds the next game's scene.
    long turns = 0, turnAllocations = 0, turnGrowth = 0;
    // Of those, the frames that end a game with a new best and keep its replay: the replay's
    // copy is made on the heap, as the replay store lets it go on a thread of its own.
    long bestTurns = 0, bestTurnAllocations = 0;
    std::vector<long> growthByGame; // in frames of play, by the game they belong to
};

// Plays `frames` frames of a bot game in `scene` from the session's first frame and counts the
// allocations of each (the bot's own look at the world is not counted). The bot plays game
// after game.
FrameCounts countFrames(int scene, int frames) {
    gTrace = std::getenv("MERVOLA_ALLOC_TRACE") != nullptr;
    if (gTrace) {
        void* frame[1];
        backtrace(frame, 1); // loads the unwinder now, not inside a counted frame
    }
    app::SessionDesc desc;
    desc.seed = 5;
    desc.scene = scene;
    desc.audio = std::make_unique<QuietAudio>();
    app::Session session(std::move(desc));
    app::Bot bot(5);
    const ModeInfo* mode = modeForScene(scene);
    int bestBefore = session.settings().getInt(mode->bestKey); // when the game began

    FrameCounts counts;
    counts.growthByGame.push_back(0);
    for (int f = 0; f < frames; ++f) {
        const mv::InputState input = bot.next(session.world());
        const mv::Camera* camera = session.world().mainCamera(); // a new one with each scene
        const bool over = globalValue::gameIsOver;
        gAllocations = 0;
        gGrowth = 0;
        gPoolBlocks = mv::poolGrowth();
        gCounting = true;
        session.step(input);
        gCounting = false;
        const bool ends = !over && globalValue::gameIsOver;
        if (over || globalValue::gameIsOver || session.world().mainCamera() != camera) {
            ++counts.turns;
            counts.turnAllocations += gAllocations;
            counts.turnGrowth += gGrowth;
            if (ends && *mode->score > bestBefore) {
                ++counts.bestTurns;
                counts.bestTurnAllocations += gAllocations - gGrowth;
            }
        } else {
            ++counts.play;
            counts.playAllocations += gAllocations;
            counts.playGrowth += gGrowth;
            counts.growthByGame.back() += gGrowth;
        }
        if (ends) {
            ++counts.games;
            counts.growthByGame.push_back(0);
            bestBefore = session.settings().getInt(mode->bestKey);
        }
    }
    return counts;
}

class TwentyMinutes : public ::testing::TestWithParam<int> {};

TEST_P(TwentyMinutes, AFrameOfPlayAllocatesOnlyToTakeThePoolToANewPeak) {
    const int scene = GetParam();
    FrameCounts c = countFrames(scene, 20 * 60 * 60);
    std::string byGame;
    for (long g : c.growthByGame)
        byGame += " " + std::to_string(g);
    std::printf("scene %d: %ld games; frames of play %ld, their allocations %ld (the pool's growth "
                "%ld, by game:%s); frames between games %ld, their allocations %ld (growth %ld; "
                "%ld ending a game with a new best, their other allocations %ld)\n",
                scene, c.games, c.play, c.playAllocations, c.playGrowth, byGame.c_str(), c.turns,
                c.turnAllocations, c.turnGrowth, c.bestTurns, c.bestTurnAllocations);
    ASSERT_GE(c.games, 5) << "the bot plays game after game";
    // Throwing fruit, cutting them into pieces, splashes, stains, stars, banners and labels,
    // their bodies, routines and sounds, and removing it all again.
    EXPECT_EQ(c.playAllocations - c.playGrowth, 0)
        << "every allocation in a frame of play is the pool growing";
    // Between two games the score is reported and stored and the next game's scene is built
    // from scratch, all of it in room the last game gave back.
    EXPECT_EQ(c.turnAllocations - c.turnGrowth - c.bestTurnAllocations, 0)
        << "nor does the turn from one game to the next, but for a new best's replay";
    // The first games take the pool to about its peaks; a later game that keeps more alive at
    // once than any before takes a few blocks more.
    constexpr size_t kFirstGames = 3;
    long later = 0;
    for (size_t g = kFirstGames; g < c.growthByGame.size(); ++g)
        later += c.growthByGame[g];
    EXPECT_LE(later, 8) << "the peaks stop rising after the first games";
}

std::string modeName(const ::testing::TestParamInfo<int>& i) {
    return i.param == 1 ? "Classic" : i.param == 2 ? "Arcade" : "Relax";
}

INSTANTIATE_TEST_SUITE_P(EachMode, TwentyMinutes, ::testing::Values(1, 2, 3), modeName);

} // namespace

#endif // !__SANITIZE_ADDRESS__
