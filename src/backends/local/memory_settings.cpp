#include "backends/local/memory_settings.h"

#include <map>
#include <string>

namespace mv {

namespace {

class MemorySettings final : public SettingsStore {
  public:
    int getInt(std::string_view key) override {
        auto it = values_.find(key);
        return it == values_.end() ? 0 : it->second;
    }
    void setInt(std::string_view key, int value) override {
        auto it = values_.find(key);
        if (it != values_.end())
            it->second = value;
        else
            values_.emplace(key, value);
    }
    std::map<std::string, int> all() override { return {values_.begin(), values_.end()}; }

  private:
    std::map<std::string, int, std::less<>> values_;
};

} // namespace

std::unique_ptr<SettingsStore> makeMemorySettings() {
    return std::make_unique<MemorySettings>();
}

} // namespace mv
