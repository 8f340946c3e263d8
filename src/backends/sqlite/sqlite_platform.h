#pragma once
// What the SQLite backend needs from the platform before a file is opened. Browser build: the
// WAL's shared-memory index lives on the heap (see sqlite_platform.cpp). Desktop: nothing.

namespace mv::sqlite {

// Idempotent and thread-safe; called before every open.
void preparePlatform();

} // namespace mv::sqlite
