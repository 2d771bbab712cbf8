/*
 * Both return the C library's text for errno or for the given code.
 */
#include <cerrno>
#include <cstring>

#include "core/files/system_error_text.h"

namespace zaz {

std::string LastErrorText() { return std::strerror(errno); }

std::string ErrorText(unsigned long code) { return std::strerror(static_cast<int>(code)); }

}  // namespace zaz
