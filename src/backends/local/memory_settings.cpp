/*
 * Keeps integer settings in a map that lasts as long as the store object; every write goes through
 * slot(), which creates a missing key at 0, while reads leave the map as it is.
 */
#include "backends/local/memory_settings.h"

#include <algorithm>
#include <limits>
#include <map>
#include <memory_resource>
#include <string>

namespace mv {

namespace {

class MemorySettings final : public SettingsStore {
  public:
    int getInt(std::string_view key) override {
        auto it = values_.find(key);
        return it == values_.end() ? 0 : it->second;
    }
    void setInt(std::string_view key, int value) override { slot(key) = value; }
    int raiseInt(std::string_view key, int value) override {
        // A key not stored yet counts as 0, so raising it to -5 stores and returns 0.
        int& v = slot(key);
        v = std::max(v, value);
        return v;
    }
    int addInt(std::string_view key, int by) override {
        int& v = slot(key);
        // Summed in 64 bits, since int overflow is undefined; 2147483647 plus 1 is then clamped
        // back to 2147483647.
        int64_t sum = static_cast<int64_t>(v) + by;
        v = static_cast<int>(std::clamp<int64_t>(sum, std::numeric_limits<int>::min(),
                                                 std::numeric_limits<int>::max()));
        return v;
    }
    std::map<std::string, int> all() override {
        std::map<std::string, int> out;
        for (const auto& [key, value] : values_)
            out.emplace(key, value);
        return out;
    }
    std::size_t flush(std::chrono::milliseconds) override { return 0; }

  private:
    int& slot(std::string_view key) {
        // The map's transparent std::less<> compares the string_view directly, so a key string is
        // built only on insertion.
        auto it = values_.find(key);
        if (it == values_.end()) it = values_.emplace(key, 0).first;
        return it->second;
    }

    // In the game's memory: a key first stored in the middle of play (a mode's first best) takes
    // its room from the pool.
    std::pmr::map<std::pmr::string, int, std::less<>> values_;
};

} // namespace

std::unique_ptr<SettingsStore> makeMemorySettings() {
    return std::make_unique<MemorySettings>();
}

} // namespace mv
