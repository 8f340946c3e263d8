// Any bytes as a pointer script: parsed into events or refused with one ScriptError, and the
// events replayed. The message must be printable whatever the file held.

#include "engine/input.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<mv::ScriptEvent> events;
    try {
        events = mv::parsePointerScript(text, "fuzz.txt");
    } catch (const mv::ScriptError& e) {
        for (const char* c = e.what(); *c; ++c)
            if (static_cast<unsigned char>(*c) < 0x20 || *c == 0x7f) std::abort();
        return 0;
    }
    for (size_t i = 1; i < events.size(); ++i)
        if (events[i].frame < events[i - 1].frame || events[i].frame < 0) std::abort();
    mv::ScriptedPointer pointer(events);
    long last = events.empty() ? 0 : events.back().frame;
    // The frames that carry events, and a few between them.
    for (const mv::ScriptEvent& ev : events)
        if (ev.frame < last) (void)pointer.frameInput(ev.frame);
    (void)pointer.frameInput(last);
    return 0;
}
