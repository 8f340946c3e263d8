#pragma once
// The local game services' own screens, shown over the game: every leaderboard's best ten with
// their dates, and every achievement locked or unlocked with its date. A Close button removes
// the overlay.

namespace mv {

class World;
void showLeaderboardScreen(World& w);
void showAchievementScreen(World& w);
bool servicesScreenOpen(World& w);

} // namespace mv
