#pragma once
// Floats as text that every build of the game writes and reads alike (replay files travel
// between the desktop and the browser build, whose C++ libraries differ): the fewest significant
// digits, from 6 to 9, that read back to the same float, in printf's %g form. The C libraries
// round both ways correctly, so the text is the same wherever it is made.

#include <string_view>

namespace app {

// Longest text writeFloat makes, with room to spare: "-1.23456789e-38".
inline constexpr int kFloatTextMax = 20;

// Writes `v` (finite) at `out`, which has kFloatTextMax chars of room; returns the end.
char* writeFloat(char* out, float v);

// The whole of `s` as a float written by writeFloat (or any plain decimal number: digits, one
// point, an exponent). No spaces, signs of infinity, NaN or hexadecimal.
bool readFloat(std::string_view s, float& out);

} // namespace app
