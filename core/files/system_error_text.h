#pragma once
// The text of a failed system call, for messages that say why a file could
// not be read or written.
#include <string>

namespace zaz {

// The last failure of this thread: errno on POSIX systems (the C library's
// text), GetLastError() on Windows (a translated text of our own for the
// common file errors, the system's text with its number otherwise).
std::string LastErrorText();

// The text of one error code of the same kind.
std::string ErrorText(unsigned long code);

}  // namespace zaz
