#pragma once
// Files the player names on the command line: a pointer script, a config file, a replay.

#include <cstddef>
#include <string>

namespace app {

struct InputKind {
    const char* name;  // "script", "config file", "replay": how the messages call it
    std::size_t limit; // the most bytes a file of this kind may hold
};

inline constexpr InputKind kScriptFile{"script", std::size_t{16} << 20};
inline constexpr InputKind kConfigFile{"config file", std::size_t{1} << 20};
inline constexpr InputKind kReplayFile{"replay", std::size_t{64} << 20};

// Reads `path` into `out`: a regular file, or a pipe that brings its data within a few seconds
// (as `--script <(...)` gives). A directory, a device, a socket, a FIFO nobody writes to and
// anything above the kind's limit are refused without waiting or reading on. Returns the reason
// a file is refused, naming the path (empty when it was read).
std::string readInputFile(const std::string& path, const InputKind& kind, std::string& out);

} // namespace app
