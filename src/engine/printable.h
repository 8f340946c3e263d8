#pragma once
// Text from outside (a script line, a file name, a config value) made safe to print on a
// terminal: control bytes and bytes that are not valid UTF-8 become \xNN.

#include <string>
#include <string_view>

namespace mv {

std::string printable(std::string_view text);

} // namespace mv
