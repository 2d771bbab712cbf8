#pragma once
// The window program's --help and --version, in the chosen language. They
// are printed before any window exists, so they work without a display.
#include <string>

namespace zaz {

// The usage, the options and the environment, as --help prints them.
std::string WindowHelpText();

// "zazodur 5.40"
std::string WindowVersionText();

}  // namespace zaz
