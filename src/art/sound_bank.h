#pragma once
// Names of the synthesised clips (see synthesizeClips). Content refers to clips by these names.

namespace mv::clips {
inline constexpr const char* kSwish[] = {"swish1", "swish2", "swish3", "swish4"};
inline constexpr const char* kSplat[] = {"splat1", "splat2", "splat3"};
inline constexpr const char* kThrow = "throw";         // fruit thrown: short whoosh
inline constexpr const char* kBombThrow = "bombThrow"; // bomb thrown: whoosh with fuse hiss
inline constexpr const char* kFuse = "fuse";           // loopable fuse crackle
inline constexpr const char* kBlast = "blast";         // bomb explosion
inline constexpr const char* kCombo = "combo";         // combo chime
inline constexpr const char* kTick = "tick";           // last-seconds tick
inline constexpr const char* kFreezeIn = "freezeIn";
inline constexpr const char* kFreezeOut = "freezeOut";
inline constexpr const char* kFrenzy = "frenzy";
inline constexpr const char* kDoubleScore = "doubleScore";
inline constexpr const char* kGameOver = "gameOver";
inline constexpr const char* kLoose = "loose";     // a fruit missed
inline constexpr const char* kBombHit = "bombHit"; // timed-mode bomb hit
inline constexpr const char* kTimeUp = "timeUp";
inline constexpr const char* kCheer = "cheer";
inline constexpr const char* kStart = "start"; // start sound of the menu, about 4 s
inline constexpr const char* kMusic = "music"; // looping background tune

// Every name above, in the order synthesizeClips returns them.
inline constexpr const char* kAll[] = {
    kSwish[0],    kSwish[1], kSwish[2], kSwish[3], kSplat[0], kSplat[1], kSplat[2],  kThrow,
    kBombThrow,   kFuse,     kBlast,    kCombo,    kTick,     kFreezeIn, kFreezeOut, kFrenzy,
    kDoubleScore, kGameOver, kLoose,    kBombHit,  kTimeUp,   kCheer,    kStart,     kMusic};
// Clips made to repeat seamlessly: their last sample runs on into their first.
inline constexpr const char* kLoops[] = {kFuse, kMusic};
} // namespace mv::clips
