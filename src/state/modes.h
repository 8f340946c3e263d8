#pragma once
// The three playing modes, identified by the build index of the active scene (0 is the menu).
// Everything that differs by mode is one row of one table: the code asks the row of the active
// scene rather than switching on the scene index.

#include <cstdint>

enum class Mode { None, Classic, Arcade, Relax };

// The live counters and flags that differ by mode. The components name them through their own
// statics (`cutmanager::Score`, `Controller::rayDetect`, ...), which refer to these.
namespace modeState {
inline int32_t classicScore = 0;
inline int32_t timerScore = 0;
inline int32_t relaxScore = 0;
inline bool classicJustCut = false;
inline bool timerJustCut = false;
inline bool relaxJustCut = false;
inline bool classicDouble = false; // Classic's double-score bonus is running
inline bool timedDouble = false;   // the timed modes' double-score bonus is running
// The highest score the current game's stored best was offered (UIManager::storeBest): the
// score of the game's board row, which a bomb taken later in a timed game does not lower.
inline int32_t gamePeak = 0;
} // namespace modeState

struct ModeInfo {
    Mode mode;
    int scene;
    const char* menuTag; // the tag of the menu's fruit that starts the mode
    int32_t* score;      // the live score counter
    bool* justCut;       // a fruit was just cut: its first piece takes the point
    bool* doubleRunning; // the mode's double-score bonus is running
    const char* bestKey; // stored best score
    const char* leaderboard;
    const char* firstAchievement;
    int firstThreshold;
    const char* secondAchievement;
    int secondThreshold;
    const char* bombTemplate;
    const char* adsCounterKey; // stored count of games for the interstitial
    float countdown;           // seconds of a game; 0 for a game without a countdown
};

// Null for the menu or any other index.
const ModeInfo* modeForScene(int scene);
// The rows, in scene order.
const ModeInfo* modesBegin();
const ModeInfo* modesEnd();

// Puts the counters and flags above back to their values at process start.
void resetModeState();
