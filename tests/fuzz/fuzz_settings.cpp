// Any bytes as the settings database file: opened (kept, set aside as damaged, or refused with
// one StoreError), read and written to. Nothing may crash, leak or read out of bounds.

#include "backends/sqlite/sqlite_settings.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// One scratch directory per fuzzing process, emptied after every input.
const fs::path& scratch() {
    static const fs::path dir = [] {
        std::string t = (fs::temp_directory_path() / "mervola-fuzz-XXXXXX").string();
        if (!mkdtemp(t.data())) std::abort();
        return fs::path(t);
    }();
    return dir;
}

struct Cleanup {
    ~Cleanup() {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(scratch(), ec))
            fs::remove_all(entry.path(), ec);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Cleanup cleanup;
    const std::string path = (scratch() / "settings.db").string();
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    try {
        auto store = mv::openSqliteSettings(path);
        const int best = store->getInt("classicScore");
        const int next = best == std::numeric_limits<int>::max() ? 0 : best + 1;
        (void)store->all();
        store->setInt("classicScore", next);
        store->setInt("down_ads", store->getInt("down_ads") / 2 + 1);
        if (store->getInt("classicScore") != next) std::abort();
    } catch (const mv::StoreError&) {
        // A file the game cannot use: refused with a message, as at start-up.
    }
    return 0;
}
