#pragma once
// Names of the synthesised clips (see synthesizeClips). Content refers to clips by these names.

#include <array>
#include <cstddef>
#include <iterator>

namespace mv::clips {
inline constexpr const char* kSwish[] = {"swish1", "swish2", "swish3", "swish4"};
// A cut of each fruit kind, in FruitKind order (Apple .. Pineapple), in kCutTakes takes each:
// the same sound a little apart in pitch, for a cut to pick one of.
inline constexpr int kCutTakes = 3;
inline constexpr const char* kCut[][kCutTakes] = {
    {"cutApple1", "cutApple2", "cutApple3"},
    {"cutOrange1", "cutOrange2", "cutOrange3"},
    {"cutWatermelon1", "cutWatermelon2", "cutWatermelon3"},
    {"cutLemon1", "cutLemon2", "cutLemon3"},
    {"cutPeach1", "cutPeach2", "cutPeach3"},
    {"cutPear1", "cutPear2", "cutPear3"},
    {"cutCoconut1", "cutCoconut2", "cutCoconut3"},
    {"cutKiwi1", "cutKiwi2", "cutKiwi3"},
    {"cutPlum1", "cutPlum2", "cutPlum3"},
    {"cutPineapple1", "cutPineapple2", "cutPineapple3"},
};
inline constexpr const char* kThrow = "throw";         // fruit thrown: short whoosh
inline constexpr const char* kBombThrow = "bombThrow"; // bomb thrown: whoosh with fuse hiss
inline constexpr const char* kFuse = "fuse";           // loopable fuse crackle
inline constexpr const char* kBlast = "blast";         // bomb explosion
inline constexpr const char* kCombo = "combo";         // combo chime: three fruit in one stroke
inline constexpr const char* kComboBig = "comboBig";   // four or more: a bigger fanfare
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

// Every name above, in the order synthesizeClips returns them: these, then the cuts row by row.
inline constexpr const char* kAllButCuts[] = {
    kSwish[0], kSwish[1], kSwish[2], kSwish[3], kThrow,     kBombThrow, kFuse,        kBlast,
    kCombo,    kComboBig, kTick,     kFreezeIn, kFreezeOut, kFrenzy,    kDoubleScore, kGameOver,
    kLoose,    kBombHit,  kTimeUp,   kCheer,    kStart,     kMusic};
inline constexpr auto kAll = [] {
    std::array<const char*, std::size(kAllButCuts) + std::size(kCut) * kCutTakes> all{};
    std::size_t at = 0;
    for (const char* name : kAllButCuts)
        all[at++] = name;
    for (const auto& takes : kCut)
        for (const char* name : takes)
            all[at++] = name;
    return all;
}();
// Clips made to repeat seamlessly: their last sample runs on into their first.
inline constexpr const char* kLoops[] = {kFuse, kMusic};
} // namespace mv::clips
