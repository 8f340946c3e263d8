#pragma once
// Stored settings: integers under string keys, 0 when a key was never written. A write is
// committed before it returns when the file can take it, so a process killed at any moment
// keeps what was written. When it cannot (a full disk, a lock held by another program), the
// value stays in memory, reads see it, and it is written again later and at exit.

#include <chrono>
#include <cstddef>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace mv {

// A store that cannot be opened: the message names the file and the reason.
struct StoreError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class SettingsStore {
  public:
    virtual ~SettingsStore() = default;
    virtual int getInt(std::string_view key) = 0;
    virtual void setInt(std::string_view key, int value) = 0;
    // A best score: stores `value` only where it is greater than what the file holds (another
    // copy of the game may have stored more meanwhile). Returns the stored value read back.
    virtual int raiseInt(std::string_view key, int value) = 0;
    // A counter: adds `by` to what the file holds. Returns the stored value read back.
    virtual int addInt(std::string_view key, int by) = 0;
    // Every key and value, in key order (for --summary).
    virtual std::map<std::string, int> all() = 0;
    // Writes what earlier failures left in memory, trying for at most `limit`. Returns how
    // many writes are still not stored (with one line saying so when there are any).
    virtual std::size_t flush(std::chrono::milliseconds limit) = 0;
};

} // namespace mv
