#include "backends/sqlite/sqlite_platform.h"

#ifdef __EMSCRIPTEN__
#include <cstdlib>
#include <sqlite3.h>
#include <sys/mman.h>
#include <sys/types.h>

namespace {

// A WAL database keeps its index in the "-shm" file, mapped shared by every connection of the
// process (SQLite shares one mapping per file among them). The browser's C library maps a file
// by copying it and cannot reliably unmap that copy (an unmap can hang for good), so the index
// regions are plain zeroed memory instead. That is what the mapping would hold: SQLite clears
// the index file when its first connection opens it, and nothing outside this process reads it.
void* heapMap(void*, size_t size, int, int, int, off_t) {
    void* p = std::calloc(1, size);
    return p ? p : MAP_FAILED;
}

int heapUnmap(void* p, size_t) {
    std::free(p);
    return 0;
}

} // namespace

namespace mv::sqlite {

void preparePlatform() {
    static const bool ready = [] {
        sqlite3_initialize();
        sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
        // NOLINTBEGIN(cppcoreguidelines-pro-type-reinterpret-cast): SQLite's syscall slots
        vfs->xSetSystemCall(vfs, "mmap", reinterpret_cast<sqlite3_syscall_ptr>(&heapMap));
        vfs->xSetSystemCall(vfs, "munmap", reinterpret_cast<sqlite3_syscall_ptr>(&heapUnmap));
        // NOLINTEND(cppcoreguidelines-pro-type-reinterpret-cast)
        return true;
    }();
    (void)ready;
}

} // namespace mv::sqlite
#else
namespace mv::sqlite {

void preparePlatform() {}

} // namespace mv::sqlite
#endif
