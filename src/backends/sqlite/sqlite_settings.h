#pragma once

#include "engine/settings_store.h"

#include <memory>
#include <string>

namespace mv {

// SQLite file at `path` (the directory must exist). Reads are served from memory after the
// first load; writes go straight to the file in their own transaction. A file that is not a
// readable settings database is renamed to "<path>.damaged-<n>" and a fresh one is made.
// Throws StoreError when the file cannot be created or written.
std::unique_ptr<SettingsStore> openSqliteSettings(const std::string& path);

} // namespace mv
