// Any bytes as a replay file: read into a replay or refused with a printable reason. One that
// is read writes back to text that reads to the same replay, and maps to another screen.

#include "app/Replay.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    std::optional<app::Replay> r = app::parseReplay(text, error);
    if (!r) {
        if (error.empty()) std::abort();
        return 0;
    }
    if (r->frames.empty() || r->width < 64 || r->height < 64 || r->width > 16384 ||
        r->height > 16384)
        std::abort();
    const std::string again = app::replayText(*r);
    std::optional<app::Replay> back = app::parseReplay(again, error);
    if (!back || app::replayText(*back) != again) std::abort();
    const app::Replay shown = app::scaledTo(*r, 1280, 720);
    if (shown.frames.size() != r->frames.size() || shown.width != 1280) std::abort();
    return 0;
}
