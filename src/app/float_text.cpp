#include "app/float_text.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace app {

namespace {

// Wide enough for every product below; both compilers have it.
__extension__ typedef unsigned __int128 u128;

// The old way, kept for the floats the exact path below does not take (the very small and the
// very large): %g at 6, 7, 8 digits until one reads back, else 9.
char* writeFloatByPrintf(char* out, float v) {
    for (int digits = 6;; ++digits) {
        const int n = std::snprintf(out, kFloatTextMax, "%.*g", digits, static_cast<double>(v));
        // Nine significant digits always give the float back.
        if (digits == 9 || std::strtof(out, nullptr) == v) return out + n;
    }
}

constexpr uint64_t kPow10[] = {1,
                               10,
                               100,
                               1000,
                               10000,
                               100000,
                               1000000,
                               10000000,
                               100000000,
                               1000000000,
                               10000000000,
                               100000000000,
                               1000000000000,
                               10000000000000,
                               100000000000000,
                               1000000000000000,
                               10000000000000000,
                               100000000000000000,
                               1000000000000000000,
                               10000000000000000000u};

// A float's magnitude as an exact fraction m * 2^e2, scaled by 10^q: numerator and
// denominator of (x * 2^e) * 10^q for an integer x, split so that both are integers.
struct Scale {
    u128 num; // multiplies x
    u128 den;
};

Scale scaleFor(int e, int q) {
    Scale s{1, 1};
    if (e >= 0)
        s.num <<= e;
    else
        s.den <<= -e;
    if (q >= 0)
        s.num *= kPow10[q];
    else
        s.den *= kPow10[-q];
    return s;
}

// The decimal exponent of |v| = m * 2^e2's first digit: 10^e <= |v| < 10^(e+1). `guess`
// is off by at most one.
int decade(uint32_t m, int e2, int guess) {
    for (;;) {
        const Scale s = scaleFor(e2, -guess);
        const u128 a = static_cast<u128>(m) * s.num;
        if (a < s.den)
            --guess;
        else if (a >= s.den * 10)
            ++guess;
        else
            return guess;
    }
}

// |v| = m * 2^e2, whose first digit is at 10^first, rounded to `digits` significant digits,
// half to even, as printf does: the digits as an integer of exactly `digits` digits, and in
// `exp10` the decimal exponent of its first one (first + 1 when they carry to 10^digits).
uint64_t roundTo(uint32_t m, int e2, int digits, int first, int& exp10) {
    const Scale s = scaleFor(e2, digits - 1 - first);
    const u128 a = static_cast<u128>(m) * s.num;
    u128 n = a / s.den;
    const u128 rem2 = (a - n * s.den) * 2;
    if (rem2 > s.den || (rem2 == s.den && (n & 1))) ++n;
    exp10 = first;
    if (n == kPow10[digits]) {
        ++exp10;
        return kPow10[digits - 1];
    }
    return static_cast<uint64_t>(n);
}

// Whether n * 10^(exp10 - digits + 1) reads back (round to nearest, ties to even) to the float
// m * 2^e2 with its neighbours' midpoints at (4m - below) / 4 and (4m + 2) / 4 ulps.
bool readsBack(uint64_t n, int digits, int exp10, uint32_t m, int e2, int below) {
    const int q = digits - 1 - exp10;
    // The decimal scaled by 10^q is n; the float's midpoints scaled alike are x * num / den.
    const Scale s = scaleFor(e2 - 2, q);
    const u128 d = static_cast<u128>(n) * s.den;
    const u128 lo = (static_cast<u128>(m) * 4 - below) * s.num;
    const u128 hi = (static_cast<u128>(m) * 4 + 2) * s.num;
    // A tie goes to the even mantissa: then the midpoints themselves read back as this float.
    if (m % 2 == 0) return d >= lo && d <= hi;
    return d > lo && d < hi;
}

// printf's %.{digits}g of the decimal n * 10^(exp10 - digits + 1), n of exactly `digits`
// digits, without the trailing zeros %g drops.
char* writeG(char* out, uint64_t n, int digits, int exp10) {
    char d[10];
    for (int i = digits - 1; i >= 0; --i) {
        d[i] = static_cast<char>('0' + n % 10);
        n /= 10;
    }
    int len = digits;
    while (len > 1 && d[len - 1] == '0')
        --len;
    if (exp10 < -4 || exp10 >= digits) {
        *out++ = d[0];
        if (len > 1) {
            *out++ = '.';
            std::memcpy(out, d + 1, static_cast<size_t>(len - 1));
            out += len - 1;
        }
        *out++ = 'e';
        *out++ = exp10 < 0 ? '-' : '+';
        const int x = exp10 < 0 ? -exp10 : exp10;
        if (x >= 100) *out++ = static_cast<char>('0' + x / 100);
        *out++ = static_cast<char>('0' + x / 10 % 10);
        *out++ = static_cast<char>('0' + x % 10);
        return out;
    }
    if (exp10 < 0) {
        *out++ = '0';
        *out++ = '.';
        for (int i = -1; i > exp10; --i)
            *out++ = '0';
        std::memcpy(out, d, static_cast<size_t>(len));
        return out + len;
    }
    const int whole = exp10 + 1;
    if (len <= whole) {
        std::memcpy(out, d, static_cast<size_t>(len));
        out += len;
        for (int i = len; i < whole; ++i)
            *out++ = '0';
        return out;
    }
    std::memcpy(out, d, static_cast<size_t>(whole));
    out += whole;
    *out++ = '.';
    std::memcpy(out, d + whole, static_cast<size_t>(len - whole));
    return out + (len - whole);
}

} // namespace

char* writeFloat(char* out, float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    const bool negative = bits >> 31;
    const int field = static_cast<int>(bits >> 23 & 0xff);
    const uint32_t fraction = bits & 0x7fffff;
    if (field == 0 && fraction == 0) {
        if (negative) *out++ = '-';
        *out++ = '0';
        return out;
    }
    // The exact path takes 2^-30 <= |v| < 2^40, where every product below fits 128 bits; the
    // rest goes the slow way. The text is the same either way.
    constexpr int kBias = 127;
    if (field < kBias - 30 || field >= kBias + 40) return writeFloatByPrintf(out, v);
    const uint32_t m = fraction | 0x800000;
    const int e2 = field - kBias - 23;
    // The midpoint below is half as far when the float is the first of its binade.
    const int below = fraction == 0 ? 1 : 2;
    const int first =
        decade(m, e2, static_cast<int>(std::floor(std::log10(std::fabs(static_cast<double>(v))))));
    if (negative) *out++ = '-';
    for (int digits = 6;; ++digits) {
        int exp10 = 0;
        const uint64_t n = roundTo(m, e2, digits, first, exp10);
        if (digits == 9 || readsBack(n, digits, exp10, m, e2, below))
            return writeG(out, n, digits, exp10);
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
