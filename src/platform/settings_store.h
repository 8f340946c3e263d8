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

// SQLite file at `path` (the directory must exist). Reads are served from memory after the
// first load; writes go straight to the file in their own transaction. A file that is not a
// readable settings database is renamed to "<path>.damaged-<n>" and a fresh one is made.
// Throws StoreError when the file cannot be created or written.
std::unique_ptr<SettingsStore> openSqliteSettings(const std::string& path);
// In memory only (unit tests that do not care about files).
std::unique_ptr<SettingsStore> makeMemorySettings();

}  // namespace mv
