// Any bytes as the config file: read into a Config or refused with one ConfigError that names
// the file and a line.

#include "backends/local/config.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    try {
        mv::Config config = mv::parseConfig(text, "fuzz.toml");
        if (config.bannerUnitId.empty() || config.interstitialUnitId.empty()) std::abort();
    } catch (const mv::ConfigError& e) {
        if (std::string(e.what()).rfind("fuzz.toml:", 0) != 0) std::abort();
    }
    return 0;
}
