#pragma once

#include "engine/settings_store.h"

#include <memory>
#include <string>

namespace mv {

// SQLite file at `path` (the directory must exist). Reads are served from memory after the
// first load; a write goes to the file in its own transaction when the file takes it at once,
// and otherwise waits in memory for a later try (see SettingsStore). A file that is not a
// readable settings database is renamed to "<path>.damaged-<n>" and a fresh one is made; odd
// rows are skipped one by one; a newer build's file is read and never written.
// Throws StoreError when the file cannot be created or opened.
std::unique_ptr<SettingsStore> openSqliteSettings(const std::string& path);

} // namespace mv
