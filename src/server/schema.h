#pragma once

#include <string>

namespace boards {

class Connection;

// Makes the tables when they are missing; safe to run from several servers at once (it takes
// an advisory lock). Plain SQL that PostgreSQL-compatible distributed engines also run: no
// triggers, no sequences, every key chosen by the client or derived from one.
void ensureSchema(Connection& db);

} // namespace boards
