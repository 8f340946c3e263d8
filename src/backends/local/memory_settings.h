#pragma once

#include "engine/settings_store.h"

#include <memory>

namespace mv {

// In memory only (unit tests that do not care about files).
std::unique_ptr<SettingsStore> makeMemorySettings();

} // namespace mv
