#pragma once
// The version of the game's rules. A replay plays back the same only under the rules that
// recorded it, so the board server refuses games of another version with this reason. Raise it
// whenever a change makes an old replay play differently (the replay tests show it).

namespace app {
inline constexpr const char* kRulesVersion = "mervola-rules-1";
} // namespace app
