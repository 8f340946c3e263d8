#pragma once
// The three playing modes, identified by the build index of the active scene (0 is the menu).

#include <cstdint>

enum class Mode { None, Classic, Arcade, Relax };

struct ModeInfo {
    Mode mode;
    int scene;
    const char* menuTag;
    const char* bestKey;
    const char* leaderboard;
    const char* firstAchievement;
    int firstThreshold;
    const char* secondAchievement;
    int secondThreshold;
    const char* bombTemplate;
    const char* adsCounterKey;
};

// Null for the menu or any other index.
const ModeInfo* modeForScene(int scene);
// The live score counter of the mode (cutmanager's statics); null for the menu.
int32_t* liveScore(int scene);
