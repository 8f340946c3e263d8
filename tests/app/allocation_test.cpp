// A Classic bot game in its steady state allocates nothing in its frames: objects, components,
// their lists and names, Bullet's bodies, timers, routines, trigger events, removals, the
// blade's fan and the next game's scene all reuse what they had; in the timed modes a frame of
// play allocates only to take its pools to a new peak. Counted at the C heap itself (malloc and the
// rest of its family, which operator new and Bullet's allocator both end in), on this thread and
// only inside the game's frames.
//
// MERVOLA_ALLOC_TRACE=1 prints the call stack of each allocation counted, for addr2line.

// Not in sanitizer builds: their allocator must see every allocation itself.
#if !defined(__SANITIZE_ADDRESS__)

#include "app/Bot.h"
#include "app/Session.h"
#include "engine/camera.h"
#include "engine/pool.h"
#include "state/globalValue.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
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
bool gTrace = false;

void counted() {
    if (!gCounting) return;
    ++gAllocations;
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
    std::vector<long> perFrame;
    long total = 0;
    long quiet = 0, quietAllocations = 0;   // frames that create no object or component
    long inGame = 0, inGameAllocations = 0; // frames that neither end a game nor start one
    long inGameGrowth = 0; // of those allocations, the blocks the pool took to reach a new peak
    long turns = 0, turnAllocations = 0, turnMost = 0; // between two games
};

// Plays `warmFrames` of a bot game in `scene`, then counts the allocations of each of the next
// `frames` (the bot's own look at the world is not counted). The bot plays game after game: the
// frames from a game's end (its end screen, its score stored and reported) up to the one that
// builds the next game's scene are told apart from the frames of play.
FrameCounts countFrames(int scene, int warmFrames, int frames) {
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
    for (int f = 0; f < warmFrames; ++f)
        session.step(bot.next(session.world()));

    FrameCounts counts;
    counts.perFrame.reserve(static_cast<size_t>(frames));
    for (int f = 0; f < frames; ++f) {
        const mv::InputState input = bot.next(session.world());
        const uint64_t created = session.world().createdCount();
        const mv::Camera* camera = session.world().mainCamera(); // a new one with each scene
        const bool over = globalValue::gameIsOver;
        const std::size_t grownBefore = mv::poolGrowth();
        gAllocations = 0;
        gCounting = true;
        session.step(input);
        gCounting = false;
        const long n = gAllocations;
        const auto grown = static_cast<long>(mv::poolGrowth() - grownBefore);
        counts.total += n;
        counts.perFrame.push_back(n);
        if (session.world().createdCount() == created) {
            ++counts.quiet;
            counts.quietAllocations += n;
        }
        if (over || globalValue::gameIsOver || session.world().mainCamera() != camera) {
            ++counts.turns;
            counts.turnAllocations += n;
            counts.turnMost = std::max(counts.turnMost, n);
        } else {
            ++counts.inGame;
            counts.inGameAllocations += n;
            counts.inGameGrowth += grown;
        }
    }
    return counts;
}

TEST(FrameAllocations, ASteadyClassicBotGameAllocatesNothingInItsFrames) {
    // Three minutes warm every pool and list; two more are counted.
    FrameCounts c = countFrames(1, 3 * 60 * 60, 120 * 60);
    std::vector<long> sorted = c.perFrame;
    std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
    std::printf("frames %zu, allocations %ld (%.3f a frame, median %ld); frames creating nothing "
                "%ld, their allocations %ld; frames of play %ld, their allocations %ld; frames "
                "between games %ld, their allocations %ld (most %ld)\n",
                c.perFrame.size(), c.total, static_cast<double>(c.total) / c.perFrame.size(),
                sorted[sorted.size() / 2], c.quiet, c.quietAllocations, c.inGame,
                c.inGameAllocations, c.turns, c.turnAllocations, c.turnMost);
    EXPECT_GT(c.quiet, 60 * 60) << "most frames create nothing";
    EXPECT_EQ(sorted[sorted.size() / 2], 0);
    // Throwing fruit, cutting them into pieces, splashes, stains, stars and labels, their bodies
    // and sounds, and removing it all again: nothing of it reaches the heap once warm.
    EXPECT_EQ(c.inGameAllocations, 0) << "a frame of play allocates nothing";
    // Between two games the score is reported to the board and the next game's scene is built
    // from scratch (its spawner's fruit list, the blade's trail, the buttons), all of it in room
    // the last game gave back.
    EXPECT_GT(c.turns, 0) << "the window holds the end of a game and the start of the next";
    EXPECT_EQ(c.turnAllocations, 0) << "nor does the turn from one game to the next";
    EXPECT_EQ(c.total, 0);
}

// Arcade and Relax keep more in the air (the frenzy stream, the bonus banners side by side, the
// frost and its snow). Their pools take longer to reach their peaks, and a rare frame still
// sets a new one; a frame of play allocates nothing else.
TEST(FrameAllocations, TheTimedModesAllocateInPlayOnlyToGrowTheirPools) {
    for (int scene : {2, 3}) {
        SCOPED_TRACE("scene " + std::to_string(scene));
        FrameCounts c = countFrames(scene, 10 * 60 * 60, 120 * 60);
        std::printf("scene %d: frames of play %ld, their allocations %ld (the pool's growth %ld); "
                    "frames between games %ld, their allocations %ld\n",
                    scene, c.inGame, c.inGameAllocations, c.inGameGrowth, c.turns,
                    c.turnAllocations);
        EXPECT_GT(c.inGame, 60 * 60);
        EXPECT_EQ(c.inGameAllocations - c.inGameGrowth, 0) << "a frame of play churns nothing";
        EXPECT_LE(c.inGameGrowth, 4) << "and its pools are near their peaks";
    }
}

} // namespace

#endif // !__SANITIZE_ADDRESS__
