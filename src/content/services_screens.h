#pragma once
// The local game services' own screens, shown over the game: every leaderboard's best ten with
// their dates (the newest game marked) and a Watch button for each mode whose best game is kept
// as a replay, and every achievement with what it asks and how far the player's best has come
// towards it, or the date it was unlocked. A Close button or the back key removes the overlay.
// The overlay is named names::kServicesScreen: the menu's components find it by that name
// (servicesScreenOpen in screens/basicUI.h), as they sit below the content.
// With online boards the leaderboard screen has a second view, "Everyone": each mode's top ten
// of all players of all time, this week or today, and a Watch button for the leader's game. One
// line says when the online boards are off or cannot be reached. The achievement screen then
// shows the server's verdicts too, in a column of their own, while the server answers.

#include <functional>
#include <string>

namespace mv {

class World;

// How the leaderboard screen reaches the replays: whether a mode's best game can be watched, and
// watching it. Set by the program that shows a window; without it no Watch button shows.
struct ReplayWatch {
    std::function<bool(int scene)> available;
    std::function<void(int scene)> watch;
    // Watching a replay given as its text: a ranked game fetched from the board server.
    std::function<void(int scene, std::string text)> watchText;
};
void setReplayWatch(ReplayWatch hooks);
void showLeaderboardScreen(World& w);
void showAchievementScreen(World& w);

} // namespace mv
