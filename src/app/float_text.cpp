#include "app/float_text.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace app {

char* writeFloat(char* out, float v) {
    for (int digits = 6;; ++digits) {
        const int n = std::snprintf(out, kFloatTextMax, "%.*g", digits, static_cast<double>(v));
        // Nine significant digits always give the float back.
        if (digits == 9 || std::strtof(out, nullptr) == v) return out + n;
    }
}

bool readFloat(std::string_view s, float& out) {
    // strtof also takes spaces, "inf", "nan" and hexadecimal: only plain decimals get to it.
    if (s.empty() || s.size() >= kFloatTextMax) return false;
    size_t i = s[0] == '-' ? 1 : 0;
    bool digits = false, point = false;
    for (; i < s.size() && (std::isdigit(static_cast<unsigned char>(s[i])) || s[i] == '.'); ++i) {
        if (s[i] == '.') {
            if (point) return false;
            point = true;
        } else {
            digits = true;
        }
    }
    if (!digits) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        if (i == s.size()) return false;
        for (; i < s.size(); ++i)
            if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    }
    if (i != s.size()) return false;
    char buf[kFloatTextMax];
    std::memcpy(buf, s.data(), s.size());
    buf[s.size()] = '\0';
    out = std::strtof(buf, nullptr);
    return std::isfinite(out); // too large for a float reads as infinity
}

} // namespace app
