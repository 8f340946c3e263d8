#pragma once

#include "engine/replay_store.h"

#include <memory>
#include <string>

namespace mv {

// The best game of each mode in the SQLite file at `path` (the directory must exist), one row a
// mode. Offers are written by a worker thread, each in its own transaction that keeps the row
// with the higher score, so a process killed at any moment keeps the last best it committed
// and never a torn one. An offer that cannot be written waits in memory and is tried again;
// the WAL is emptied after every write. A damaged file, found at the start or later, is moved
// aside as the other stores do.
// Throws StoreError when the file cannot be created or opened.
std::unique_ptr<ReplayStore> openSqliteReplays(const std::string& path);

} // namespace mv
