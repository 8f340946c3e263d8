#pragma once

#include "engine/online.h"

#include <memory>
#include <string>

namespace mv {

// The online boards' outbox in an SQLite file of its own. Throws StoreError when the file
// cannot be opened; a damaged one is moved aside as the other stores do.
std::unique_ptr<Outbox> openSqliteOutbox(const std::string& path);

} // namespace mv
