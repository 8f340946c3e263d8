#pragma once
// Stored settings: integers under string keys, 0 when a key was never written. Every write is
// committed before setInt returns, so a process killed at any moment keeps what was written.

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace mv {

// A store that cannot be opened or written: the message names the file and the reason.
struct StoreError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class SettingsStore {
  public:
    virtual ~SettingsStore() = default;
    virtual int getInt(std::string_view key) = 0;
    virtual void setInt(std::string_view key, int value) = 0;
    // Every key and value, in key order (for --summary).
    virtual std::map<std::string, int> all() = 0;
};

} // namespace mv
